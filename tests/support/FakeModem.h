// A GSM modem on a pseudo-terminal for tests: the program under test opens PortPath() as its
// serial port. The modem echoes what it receives (as with ATE1), answers AT commands, takes a
// PDU after the "> " prompt of AT+CMGS up to Ctrl-Z, and records every command and PDU.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class CFakeModem
{
public:
    CFakeModem();
    ~CFakeModem();
    CFakeModem(const CFakeModem&) = delete;
    CFakeModem& operator=(const CFakeModem&) = delete;

    // The device path of the modem's end (a /dev/pts path); empty when no pty could be made.
    QString PortPath() const { return m_strPortPath; }

    void SetEcho(bool bEcho) { m_bEcho = bEcho; }
    // Answers nothing at all.
    void SetSilent(bool bSilent) { m_bSilent = bSilent; }
    // The answer to commands that begin with the prefix ("AT+CMGS"), in place of the usual one;
    // "PDU" stands for the answer to a PDU. An empty answer is no answer.
    void SetAnswer(const QByteArray& strPrefix, const QByteArray& strAnswer);

    // Command lines as received, without CR and LF.
    QList<QByteArray> Commands() const;
    // PDUs as received, without Ctrl-Z.
    QList<QByteArray> Pdus() const;

private:
    void Run();
    void Handle(char ch);
    QByteArray AnswerFor(const QByteArray& strCommand);
    void Write(const QByteArray& strData);

    int m_nMaster = -1;
    int m_nSlave = -1; // held open, so that the pty lives between the program's opens
    QString m_strPortPath;
    std::atomic<bool> m_bEcho{true};
    std::atomic<bool> m_bSilent{false};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    QList<QPair<QByteArray, QByteArray>> m_answers;
    QList<QByteArray> m_astrCommands;
    QList<QByteArray> m_astrPdus;
    QByteArray m_strLine;
    bool m_bPduMode = false;
};
