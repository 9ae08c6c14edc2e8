// One plain-text mail over SMTP: connect and greet, optional AUTH LOGIN, the mail transaction
// and QUIT, on a blocking socket, with a transcript of every line sent ("=>   ") and received
// ("  <= "). All texts are 8-bit text in the ANSI code page; the caller converts.
//
// When the server offers STARTTLS the mailer switches to TLS before anything else is sent, and
// checks the server's certificate and name. The user name and password go only over TLS unless
// unencrypted authentication is allowed, and the transcript shows "***" in their place.
#pragma once

#include "platform/net/Socket.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CTlsChannel;

// RFC 4648 Base64 with "=" padding and without line breaks.
QByteArray Base64Encode(QByteArrayView data);

class CFastSmtp
{
public:
    CFastSmtp();
    ~CFastSmtp();
    CFastSmtp(const CFastSmtp&) = delete;
    CFastSmtp& operator=(const CFastSmtp&) = delete;

    // Connects to the server's first IPv4 address and greets it; port 0 is the "mail" service's
    // port, else 25. A failure leaves no connection behind.
    BOOL Hello(const QByteArray& strServer, std::uint16_t nPort = 0);
    BOOL IsConnected() const { return m_bConnected; }
    // The mail transaction; the caller disconnects afterwards, whatever the result.
    BOOL Send();
    // QUIT and close; FALSE when not connected.
    BOOL Disconnect();

    // Header values lose their CR and LF characters, so that no value can add a header line or
    // a command.
    void SetUserName(const QByteArray& strUserName);
    void SetPassword(const QByteArray& strPassword);
    void SetSenderName(const QByteArray& strName);
    void SetSenderEmail(const QByteArray& strAddress);
    void SetSubject(const QByteArray& strSubject);
    void SetMessageBody(const QByteArray& strBody);
    void SetXMailer(const QByteArray& strMailer);
    // FALSE for an empty address; otherwise one more To recipient.
    BOOL AddRecipient(const QByteArray& strAddress, const QByteArray& strName = {});

    // A PEM file of the certificates to trust in place of the system's (empty: the system's).
    void SetTrustedCertificates(const QString& strCaFile) { m_strCaFile = strCaFile; }
    // Allows AUTH LOGIN over a connection without TLS (off by default).
    void SetAllowUnencryptedAuth(bool bAllow) { m_bAllowUnencryptedAuth = bAllow; }
    // Receive and send time-outs in seconds (120 and 60 unless set; CSocketOptions' range).
    void SetTimeouts(unsigned nReceiveSeconds, unsigned nSendSeconds);
    bool IsEncrypted() const;

    // The header, or none without a To recipient.
    std::optional<QByteArray> FormatHeader() const;

    void TraceSend(QByteArrayView text);
    void TraceReceive(QByteArrayView text);
    // TRUE when a send or receive result is the socket error value; the error code and text then
    // say why, and the text is added to the transcript as a received line.
    BOOL GetSocketErrorText(bool bSending, int nResult);
    // TRUE for a reply whose code is in the 400s or 500s; the error text is then its first line.
    BOOL IsErrorReply(QByteArrayView reply);

    // A Winsock code, or -1 after an error reply.
    int GetLastErrorCode() const { return m_nLastError; }
    const QByteArray& GetLastErrorText() const { return m_strLastError; }
    const QByteArray& GetTranscript() const { return m_strTranscript; }
    // The server's replies of the last successful transaction.
    const QByteArray& GetReply() const { return m_strReply; }

private:
    struct Recipient
    {
        QByteArray strAddress;
        QByteArray strEntry; // "%s<%s>": display name and address
    };

    void AppendTranscript(QByteArrayView prefix, QByteArrayView text);
    void SetError(int nCode, const QByteArray& strText);
    // The error text of a failure that no line of the dialogue shows, added to the transcript.
    void FailLocally(int nCode, const QByteArray& strText);
    bool SendText(QByteArrayView text, QByteArrayView trace);
    bool SendCommand(QByteArrayView command) { return SendText(command, command); }
    bool ReadReply(QByteArray* pReply = nullptr, bool bCheck = true);
    bool Ehlo(const QByteArray& strServer, bool& bStartTls);
    bool StartTls(const QByteArray& strServer);
    void CloseSocket();
    int SendRaw(const char* pData, int nLength);
    int ReceiveRaw(char* pBuffer, int nLength);

    SOCKET m_socket = INVALID_SOCKET;
    bool m_bConnected = false;
    std::unique_ptr<CTlsChannel> m_pTls;
    QString m_strCaFile;
    bool m_bAllowUnencryptedAuth = false;
    unsigned m_nReceiveTimeout = 120;
    unsigned m_nSendTimeout = 60;

    int m_nLastError = 0;
    QByteArray m_strLastError;

    QByteArray m_strUserName;
    QByteArray m_strPassword;
    QByteArray m_strSenderEmail;
    std::optional<QByteArray> m_strSenderName;
    QByteArray m_strSubject;
    QByteArray m_strBody;
    QByteArray m_strXMailer;
    QList<Recipient> m_aTo;
    QList<Recipient> m_aCc;
    QList<Recipient> m_aBcc;

    QByteArray m_strPending; // received bytes behind the last complete reply
    QByteArray m_strStepReplies;
    QByteArray m_strReply;
    QByteArray m_strTranscript;
};
