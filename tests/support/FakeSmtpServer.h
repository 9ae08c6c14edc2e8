// An SMTP server on a loopback port for tests: it answers a mail dialogue (EHLO or HELO,
// STARTTLS when given a certificate, AUTH LOGIN, MAIL, RCPT, DATA, QUIT), records every line
// the client sent and every message, and can be told to answer a command with another reply
// (an error, or nothing at all). One session at a time, on its own thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CFakeSmtpServer
{
public:
    CFakeSmtpServer();
    ~CFakeSmtpServer();
    CFakeSmtpServer(const CFakeSmtpServer&) = delete;
    CFakeSmtpServer& operator=(const CFakeSmtpServer&) = delete;

    // Set before Start.
    void SetGreeting(const QByteArray& strReply) { m_strGreeting = strReply; }
    // Without EHLO the server refuses it as an unknown command, as an old server does.
    void SetEhloEnabled(bool bEnabled) { m_bEhlo = bEnabled; }
    // Offers STARTTLS with this certificate and key (PEM files).
    void SetStartTls(const QString& strCertificateFile, const QString& strKeyFile);
    // The reply to every command with this verb ("RCPT", "DATA" for the reply after the data,
    // "DATA-START" for the one before it, "AUTH-USER" and "AUTH-PASSWORD" for the answers to
    // the credentials, "GREETING"); an empty reply means no answer at all, CLOSE that the server
    // closes the connection in place of answering.
    static inline const QByteArray CLOSE = "<close>";
    void SetReply(const QByteArray& strVerb, const QByteArray& strReply)
    {
        m_replies.insert(strVerb, strReply);
    }
    // Sends each reply line by line in small pieces, so that the client gets it in several reads.
    void SetSplitReplies(bool bSplit) { m_bSplit = bSplit; }

    // Listens on 127.0.0.1 and a free port.
    bool Start();
    std::uint16_t Port() const { return m_nPort; }

    // Waits until that many sessions have ended (at most a generous guard time).
    bool WaitForSessions(int nCount);

    // What the clients sent, in order: command lines without their CR LF (data lines excluded).
    QList<QByteArray> Lines() const;
    // Each message as received after DATA, dot-stuffing undone, without the closing ".".
    QList<QByteArray> Messages() const;
    // The credentials of the last AUTH LOGIN, decoded.
    QByteArray AuthUser() const;
    QByteArray AuthPassword() const;
    // The number of command lines that had arrived when TLS began; -1 when it never did.
    int TlsStartLine() const;

private:
    class CSession;
    void Run();
    void Serve(int nSocket);

    QByteArray m_strGreeting = "220 fake.smtp ESMTP ready\r\n";
    bool m_bEhlo = true;
    QString m_strCertificateFile;
    QString m_strKeyFile;
    QHash<QByteArray, QByteArray> m_replies;
    bool m_bSplit = false;

    int m_nListener = -1;
    std::uint16_t m_nPort = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_sessionEnded;
    int m_nSessions = 0;
    QList<QByteArray> m_astrLines;
    QList<QByteArray> m_astrMessages;
    QByteArray m_strAuthUser;
    QByteArray m_strAuthPassword;
    int m_nTlsStartLine = -1;
};
