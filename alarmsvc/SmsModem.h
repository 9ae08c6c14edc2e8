// A short message through a GSM modem on a serial port: AT commands in PDU mode, SMS-SUBMIT
// PDUs built here in the GSM 7-bit default alphabet or in UCS-2, long texts as concatenated
// parts. Every step goes into a log that the caller copies into the alarm's log.
#pragma once

#include "platform/serial/SerialPort.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CSmsModem
{
public:
    // Each recipient entry may hold several numbers separated by colons, commas, blanks or
    // semicolons.
    CSmsModem(const QString& strPort, const QStringList& astrRecipients, const QString& strText);
    ~CSmsModem();
    CSmsModem(const CSmsModem&) = delete;
    CSmsModem& operator=(const CSmsModem&) = delete;

    // Sends the text to every recipient, in 7-bit when every character has a GSM form, else in
    // UCS-2. TRUE only when the modem accepted every part for every recipient.
    BOOL Send();
    BOOL SendPdu7Bit();
    BOOL SendPduUcs2();
    const QStringList& GetLog() const { return m_astrLog; }
    const QStringList& GetRecipients() const { return m_astrRecipients; }
    // The concatenation reference of the last send; each message takes the next one.
    std::uint8_t GetReferenceNumber() const { return m_nReference; }

    BOOL OpenPort();
    void ClosePort();
    BOOL CreatePort();
    BOOL SetBufferSizes();
    BOOL ConfigurePort();
    BOOL SetTimeouts();
    BOOL SetDeviceControl();
    BOOL SetEventMask();
    BOOL Purge();

    enum class Answer
    {
        Expected, // the answer ended with the expected text
        Error,    // it ended with the error text
        None,     // write or read failure, time-out, or an answer that never ended
    };
    Answer Command(const QByteArray& strCommand, const QByteArray& strExpected, const QByteArray& strError,
                   int nTimeoutMs, bool bEcho);

    // GSM default-alphabet codes of the text, an escaped character as 27 and its code;
    // bAllMapped is false when a character has no GSM form (it becomes "?").
    static QList<std::uint8_t> MapToGsmAlphabet(QStringView text, bool& bAllMapped);
    // Septets packed behind one fill bit, as user data that follows the 6-octet header, in
    // upper-case hexadecimal.
    static QByteArray PackSeptetsHex(const QList<std::uint8_t>& anCodes, qsizetype nCount);
    static QByteArray EncodeText7Bit(QStringView text, qsizetype& nLength, bool& bAllMapped);

    // Parts of at most 150 septets; an escape pair stays in one part.
    static QList<QList<std::uint8_t>> SplitSeptets(const QList<std::uint8_t>& anCodes);
    // Parts of at most 67 UTF-16 units; a surrogate pair stays in one part.
    static QStringList SplitUcs2(const QString& strText);
    // The PDU of one part, from the destination number on, without Ctrl-Z. Number: "+" or "00"
    // first is international.
    static QByteArray BuildPdu7Bit(const QString& strNumber, const QList<std::uint8_t>& anSeptets,
                                   std::uint8_t nReference, int nParts, int nPart);
    static QByteArray BuildPduUcs2(const QString& strNumber, QStringView part, std::uint8_t nReference,
                                   int nParts, int nPart);
    // The octets after the service-centre field: the length that AT+CMGS announces.
    static int PduLength(const QByteArray& strPdu) { return static_cast<int>((strPdu.size() - 2) / 2); }

    // Every line split at line feeds, non-printing characters as blanks, trimmed, runs of blanks
    // shortened, empty pieces dropped.
    static QStringList CleanLog(const QStringList& astrLog);

private:
    // The dialogue of both senders; buildPdu gives the PDU of a part (from 1) for a number.
    BOOL SendParts(bool bUcs2, int nParts, const std::function<QByteArray(const QString&, int)>& buildPdu);
    void Log(const QString& strLine) { m_astrLog.append(strLine); }
    BOOL LogSystemError();

    QString m_strPort;
    QStringList m_astrRecipients;
    QString m_strText;
    CSerialPort m_port;
    QStringList m_astrLog;
    std::uint8_t m_nReference = 0;
};
