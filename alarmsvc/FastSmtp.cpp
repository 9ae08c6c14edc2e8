/*
 * Sends one plain-text mail over SMTP on a blocking socket. Hello resolves and connects, sets the
 * time-outs, reads the greeting, sends EHLO (HELO when EHLO is refused) and switches to TLS when
 * the server offers STARTTLS. Send then runs the optional AUTH LOGIN, MAIL FROM, one RCPT TO per
 * To, Cc and Bcc address, and DATA with the header and the dot-stuffed body; Disconnect sends QUIT
 * and closes. Every exchange passes through SendText and ReadReply, which use the TLS channel once
 * it is open and append to the transcript. Errors end up in one code and text, with -1 marking a
 * refusal by the server.
 */
#include "alarmsvc/FastSmtp.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/SocketError.h"
#include "Common/SocketOptions.h"
#include "platform/net/TlsChannel.h"

#include <QLocale>

#include <algorithm>
#include <cctype>

#include <cstdio>

namespace {

// The receive buffer's size and also the most that one reply may take: ReadReply gives up when
// this many bytes are pending and no reply is complete yet.
constexpr int REPLY_BUFFER_SIZE = 4096;
constexpr qsizetype MAX_ERROR_TEXT = 1023;
constexpr std::uint16_t DEFAULT_SMTP_PORT = 25;
// Winsock codes set when a reply outgrows the buffer or when the server closes the connection.
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEDISCON = 10101;

// Removes every CR and LF, not only trailing ones: "a\r\nb" becomes "ab".
QByteArray WithoutLineBreaks(const QByteArray& strText)
{
    QByteArray strClean = strText;
    strClean.replace('\r', QByteArray()).replace('\n', QByteArray());
    return strClean;
}

// Every line break becomes CR LF and a line that begins with "." gets a second one, so that
// nothing in the body can end the DATA block early, however its lines are broken.
QByteArray PrepareBody(const QByteArray& strBody)
{
    QByteArray strLines = strBody;
    // CR LF goes first, so that it does not turn into two breaks. "a\r\n.b\rc" becomes "a\n.b\nc"
    // and then "a\r\n..b\r\nc".
    strLines.replace("\r\n", "\n").replace('\r', '\n');
    QByteArray strOut;
    // Only a size hint; the output grows as needed.
    strOut.reserve(strLines.size() + strLines.size() / 16 + 2);
    bool bLineStart = true;
    for (const char ch : strLines) {
        if (bLineStart && ch == '.')
            strOut += '.';
        if (ch == '\n')
            strOut += "\r\n";
        else
            strOut += ch;
        bLineStart = ch == '\n';
    }
    return strOut;
}

// The length of the first complete reply at the start of the data, or 0 when it has not all
// arrived. A reply is complete with the line whose code is not followed by "-".
qsizetype CompleteReplyLength(const QByteArray& strData)
{
    qsizetype nStart = 0;
    while (true) {
        const qsizetype nEnd = strData.indexOf('\n', nStart);
        if (nEnd < 0)
            return 0;
        // A line continues the reply only if it has three digits and "-" before its LF. For
        // "250-SIZE\r\n250 OK\r\n" the first line continues, the second ends the reply, and the
        // result is 18. A line without a code also ends the reply.
        const bool bContinued = nEnd - nStart >= 4 && strData.at(nStart + 3) == '-' &&
                                std::isdigit(static_cast<unsigned char>(strData.at(nStart))) &&
                                std::isdigit(static_cast<unsigned char>(strData.at(nStart + 1))) &&
                                std::isdigit(static_cast<unsigned char>(strData.at(nStart + 2)));
        if (!bContinued)
            return nEnd + 1;
        nStart = nEnd + 1;
    }
}

// Does a multi-line EHLO reply offer the extension (a line "250-NAME" or "250 NAME")?
bool OffersExtension(const QByteArray& strReply, QByteArrayView name)
{
    for (const QByteArray& strLine : strReply.split('\n')) {
        // mid(4) skips the code and its separator; trimmed drops the CR, so "250-STARTTLS\r"
        // yields "STARTTLS".
        const QByteArray strKeyword = strLine.mid(4).trimmed().split(' ').value(0);
        if (strLine.size() > 4 && strKeyword.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray Base64Encode(QByteArrayView data)
{
    return data.toByteArray().toBase64();
}

CFastSmtp::CFastSmtp() : m_strXMailer("Tarvex AG - SMTP Mailer v1.0") {}

// Sends QUIT when still connected, closes whatever is left (TLS included) and overwrites the
// password's bytes.
CFastSmtp::~CFastSmtp()
{
    if (m_bConnected)
        Disconnect();
    CloseSocket();
    m_strPassword.fill('\0');
}

void CFastSmtp::SetUserName(const QByteArray& strUserName)
{
    m_strUserName = WithoutLineBreaks(strUserName);
}

void CFastSmtp::SetPassword(const QByteArray& strPassword)
{
    // The old password's bytes are overwritten before the new one replaces them.
    m_strPassword.fill('\0');
    m_strPassword = WithoutLineBreaks(strPassword);
}

void CFastSmtp::SetSenderName(const QByteArray& strName)
{
    m_strSenderName = WithoutLineBreaks(strName);
}

void CFastSmtp::SetSenderEmail(const QByteArray& strAddress)
{
    m_strSenderEmail = WithoutLineBreaks(strAddress);
}

void CFastSmtp::SetSubject(const QByteArray& strSubject)
{
    m_strSubject = WithoutLineBreaks(strSubject);
}

void CFastSmtp::SetMessageBody(const QByteArray& strBody)
{
    m_strBody = strBody;
}

void CFastSmtp::SetXMailer(const QByteArray& strMailer)
{
    m_strXMailer = WithoutLineBreaks(strMailer);
}

BOOL CFastSmtp::AddRecipient(const QByteArray& strAddress, const QByteArray& strName)
{
    const QByteArray strCleanAddress = WithoutLineBreaks(strAddress);
    if (strCleanAddress.isEmpty())
        return FALSE;
    // The name is joined to "<address>" with no blank; an empty name gives just "<address>".
    m_aTo.append({strCleanAddress, WithoutLineBreaks(strName) + '<' + strCleanAddress + '>'});
    return TRUE;
}

void CFastSmtp::SetTimeouts(unsigned nReceiveSeconds, unsigned nSendSeconds)
{
    m_nReceiveTimeout = nReceiveSeconds;
    m_nSendTimeout = nSendSeconds;
}

bool CFastSmtp::IsEncrypted() const
{
    return m_pTls && m_pTls->IsOpen();
}

// "250 OK\r\nX" received adds "  <= 250 OK\r\n" and then "  <= X\r\n".
void CFastSmtp::AppendTranscript(QByteArrayView prefix, QByteArrayView text)
{
    // A line ends after each CR LF or LF CR pair; a last piece without one gets CR LF.
    qsizetype nStart = 0;
    const qsizetype nSize = text.size();
    qsizetype i = 0;
    while (i < nSize) {
        const char ch = text.at(i);
        const bool bPair = i + 1 < nSize &&
                           ((ch == '\r' && text.at(i + 1) == '\n') || (ch == '\n' && text.at(i + 1) == '\r'));
        if (bPair) {
            m_strTranscript += prefix;
            m_strTranscript += text.sliced(nStart, i + 2 - nStart);
            i += 2;
            nStart = i;
        } else {
            ++i;
        }
    }
    if (nStart < nSize) {
        m_strTranscript += prefix;
        m_strTranscript += text.sliced(nStart);
        m_strTranscript += "\r\n";
    }
}

void CFastSmtp::TraceSend(QByteArrayView text)
{
    AppendTranscript("=>   ", text);
}

void CFastSmtp::TraceReceive(QByteArrayView text)
{
    AppendTranscript("  <= ", text);
}

void CFastSmtp::SetError(int nCode, const QByteArray& strText)
{
    m_nLastError = nCode;
    m_strLastError = strText.left(MAX_ERROR_TEXT);
}

void CFastSmtp::FailLocally(int nCode, const QByteArray& strText)
{
    SetError(nCode, strText);
    TraceReceive(m_strLastError);
}

// Any result other than SOCKET_ERROR returns FALSE, so callers may pass every result. The TLS
// channel's own error text is appended when it has one.
BOOL CFastSmtp::GetSocketErrorText(bool bSending, int nResult)
{
    if (nResult != SOCKET_ERROR)
        return FALSE;
    const int nCode = WSAGetLastError();
    QByteArray strText =
        QByteArray(bSending ? "Send error: " : "Recv error: ") + ToAnsi(CSocketError(nCode).GetText());
    if (m_pTls && !m_pTls->GetErrorText().isEmpty())
        strText += " (" + ToAnsi(m_pTls->GetErrorText()) + ')';
    SetError(nCode, strText);
    TraceReceive(m_strLastError);
    return TRUE;
}

// The leading digits divided by 100 give the class: "550 denied\r\n" is class 5, with error -1 and
// the text "550 denied". Only a reply's first line is kept, and a reply without digits is class 0
// and no error.
BOOL CFastSmtp::IsErrorReply(QByteArrayView reply)
{
    qsizetype nDigits = 0;
    while (nDigits < reply.size() && std::isdigit(static_cast<unsigned char>(reply.at(nDigits))))
        ++nDigits;
    const int nClass = nDigits > 0 ? reply.first(nDigits).toInt() / 100 : 0;
    if (nClass != 4 && nClass != 5)
        return FALSE;
    qsizetype nLineEnd = 0;
    while (nLineEnd < reply.size() && reply.at(nLineEnd) != '\r' && reply.at(nLineEnd) != '\n')
        ++nLineEnd;
    SetError(-1, reply.first(nLineEnd).toByteArray());
    return TRUE;
}

int CFastSmtp::SendRaw(const char* pData, int nLength)
{
    // The TLS channel is used only while it is open; after a failed handshake it is reset, so the
    // plain socket is used again.
    return IsEncrypted() ? m_pTls->Send(pData, nLength) : SendSocket(m_socket, pData, nLength);
}

int CFastSmtp::ReceiveRaw(char* pBuffer, int nLength)
{
    return IsEncrypted() ? m_pTls->Receive(pBuffer, nLength) : ReceiveSocket(m_socket, pBuffer, nLength);
}

// The trace may differ from the text, which keeps credentials out of the transcript. Chunks of at
// most 1 MiB keep each length within an int, and the loop resends what a partial send left.
bool CFastSmtp::SendText(QByteArrayView text, QByteArrayView trace)
{
    TraceSend(trace);
    qsizetype nDone = 0;
    while (nDone < text.size()) {
        const int nChunk = static_cast<int>(std::min<qsizetype>(text.size() - nDone, 1 << 20));
        const int nSent = SendRaw(text.data() + nDone, nChunk);
        if (GetSocketErrorText(true, nSent))
            return false;
        nDone += nSent;
    }
    return true;
}

bool CFastSmtp::ReadReply(QByteArray* pReply, bool bCheck)
{
    // A reply may come in several pieces, and a multi-line reply ends only with its last line.
    qsizetype nLength = CompleteReplyLength(m_strPending);
    while (nLength == 0) {
        // The buffer is full and no reply is complete: the pending bytes are traced and dropped,
        // and the message-size code is reported as a receive error.
        if (m_strPending.size() >= REPLY_BUFFER_SIZE) {
            TraceReceive(m_strPending);
            m_strPending.clear();
            WSASetLastError(WSAEMSGSIZE);
            GetSocketErrorText(false, SOCKET_ERROR);
            return false;
        }
        char buffer[REPLY_BUFFER_SIZE];
        // Asks only for the room left, so the pending bytes never exceed REPLY_BUFFER_SIZE.
        const int nReceived = ReceiveRaw(buffer, REPLY_BUFFER_SIZE - static_cast<int>(m_strPending.size()));
        if (nReceived == 0) {
            // The server has closed the connection: no reply is not a good reply.
            if (!m_strPending.isEmpty())
                TraceReceive(m_strPending);
            m_strPending.clear();
            FailLocally(WSAEDISCON, "Recv error: Connection closed by the server.");
            return false;
        }
        if (nReceived == SOCKET_ERROR) {
            if (!m_strPending.isEmpty())
                TraceReceive(m_strPending);
            m_strPending.clear();
            GetSocketErrorText(false, nReceived);
            return false;
        }
        m_strPending.append(buffer, nReceived);
        nLength = CompleteReplyLength(m_strPending);
    }
    // Only the first complete reply is taken; bytes of a following reply stay pending for the next
    // call.
    const QByteArray strReply = m_strPending.left(nLength);
    m_strPending.remove(0, nLength);
    TraceReceive(strReply);
    // Collects every reply since Hello or Send cleared it; Send copies the result to m_strReply
    // only on success.
    m_strStepReplies += strReply;
    if (pReply)
        *pReply = strReply;
    // With bCheck false, as for QUIT, any reply code counts as success.
    return !bCheck || !IsErrorReply(strReply);
}

// Closes TLS before the socket below it. Each step is skipped when its part is already gone, so it
// may run again after a close.
void CFastSmtp::CloseSocket()
{
    if (m_pTls) {
        m_pTls->Shutdown();
        m_pTls.reset();
    }
    if (m_socket != INVALID_SOCKET) {
        ShutdownSocket(m_socket, SocketShutdown::Both);
        ::CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    m_strPending.clear();
    m_bConnected = false;
}

bool CFastSmtp::Ehlo(const QByteArray& strServer, bool& bStartTls)
{
    // EHLO first, to learn whether the server offers TLS; a server that does not know it gets
    // HELO. The greeting names the server as it was given.
    QByteArray strReply;
    bStartTls = false;
    if (!SendCommand("EHLO " + strServer + "\r\n"))
        return false;
    if (ReadReply(&strReply)) {
        bStartTls = OffersExtension(strReply, "STARTTLS");
        return true;
    }
    // Only IsErrorReply sets -1, so any other code means a socket failure or a closed connection,
    // and HELO is not tried.
    if (m_nLastError != -1)
        return false; // a socket error, not a refusal
    return SendCommand("HELO " + strServer + "\r\n") && ReadReply();
}

bool CFastSmtp::StartTls(const QByteArray& strServer)
{
    if (!SendCommand("STARTTLS\r\n") || !ReadReply())
        return false;
    // Bytes that came in the clear behind the reply must not pass for replies under TLS.
    m_strPending.clear();
    m_pTls = std::make_unique<CTlsChannel>();
    // The channel gets the server name to check and the CA file; on failure it is dropped before
    // the error is recorded.
    if (!m_pTls->Connect(m_socket, strServer.toStdString(), m_strCaFile.toStdString())) {
        const QByteArray strReason = ToAnsi(m_pTls->GetErrorText());
        m_pTls.reset();
        FailLocally(WSAGetLastError(), "TLS error: " + strReason);
        return false;
    }
    // The session starts anew under TLS, so EHLO is sent again; a second STARTTLS offer is
    // ignored.
    bool bOfferedAgain = false;
    return Ehlo(strServer, bOfferedAgain);
}

BOOL CFastSmtp::Hello(const QByteArray& strServer, std::uint16_t nPort)
{
    // Any earlier connection is dropped first, and the error is reset so that a success leaves
    // none.
    if (m_bConnected)
        Disconnect();
    CloseSocket();
    SetError(0, {});
    if (nPort == 0)
        nPort = GetServicePort("mail").value_or(DEFAULT_SMTP_PORT);

    const std::optional<std::uint32_t> address = ResolveIPv4(strServer.toStdString());
    if (!address) {
        std::fputs("Invalid socket\r\n", stdout);
        FailLocally(WSAGetLastError(), "Invalid socket - " + strServer + ": " +
                                           ToAnsi(CSocketError(WSAGetLastError()).GetText()));
        return FALSE;
    }
    m_socket = CreateTcpSocket();
    if (m_socket == INVALID_SOCKET) {
        std::fputs("Invalid socket\r\n", stdout);
        FailLocally(WSAGetLastError(), "Invalid socket");
        return FALSE;
    }
    if (ConnectSocket(m_socket, *address, nPort) == SOCKET_ERROR) {
        const int nCode = WSAGetLastError();
        CloseSocket();
        std::fputs("Invalid socket\r\n", stdout);
        FailLocally(nCode, "Invalid socket - " + strServer + ": " + ToAnsi(CSocketError(nCode).GetText()));
        return FALSE;
    }
    // The time-outs apply from the greeting on, so a silent server cannot block ReadReply for
    // ever.
    CSocketOptions options(m_socket);
    options.SetReceiveTimeout(m_nReceiveTimeout);
    options.SetSendTimeout(m_nSendTimeout);

    // The step replies of a connection start with the greeting.
    m_strStepReplies.clear();
    bool bStartTls = false;
    // Greeting, then EHLO, then STARTTLS; any failure closes the socket, and m_bConnected is set
    // only after all of them succeed.
    if (!ReadReply() || !Ehlo(strServer, bStartTls) || (bStartTls && !StartTls(strServer))) {
        CloseSocket();
        return FALSE;
    }
    m_bConnected = true;
    return TRUE;
}

std::optional<QByteArray> CFastSmtp::FormatHeader() const
{
    if (m_aTo.isEmpty()) {
        std::fputs("Please add a message recipient!\r\n", stdout);
        return std::nullopt;
    }
    // Entries are joined with a bare comma, no blank.
    auto join = [](const QList<Recipient>& list) {
        QByteArray strJoined;
        for (const Recipient& recipient : list) {
            if (!strJoined.isEmpty())
                strJoined += ',';
            strJoined += recipient.strEntry;
        }
        return strJoined;
    };
    // The date as RFC 5322 has it: English names whatever the system's language.
    const QDateTime now = CClock::Get().Now().toUTC();
    // The C locale keeps day and month names in English. The time is in UTC, which the fixed
    // "+0000" states.
    const QLocale c = QLocale::c();
    QByteArray strHeader =
        "Date: " + c.toString(now.date(), QStringLiteral("ddd',' dd MMM yyyy")).toLatin1() + ' ' +
        c.toString(now.time(), QStringLiteral("HH':'mm':'ss")).toLatin1() + " +0000\r\n";
    // SetSenderName always sets the optional, so even an empty name writes a From line; without
    // the call there is none.
    if (m_strSenderName)
        strHeader += "From: " + *m_strSenderName + " <" + m_strSenderEmail + ">\r\n";
    strHeader += "To: " + join(m_aTo) + "\r\n";
    // Cc is written even when there are no Cc recipients.
    strHeader += "Cc: " + join(m_aCc) + "\r\n";
    if (!m_strSubject.isEmpty())
        strHeader += "Subject: " + m_strSubject + "\r\n";
    if (!m_strXMailer.isEmpty())
        strHeader += "X-Mailer: " + m_strXMailer + "\r\n";
    // The blank line ends the header; what follows in DATA is the body.
    strHeader += "MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n\r\n";
    return strHeader;
}

BOOL CFastSmtp::Send()
{
    SetError(0, {});
    if (!m_bConnected) {
        SetError(10057, "Send error: " + ToAnsi(CSocketError(10057).GetText()));
        return FALSE;
    }
    if (m_strSenderEmail.isEmpty()) {
        // "specifiy" is the mailer's exact error text, spelled so on purpose: do not correct it.
        SetError(0, "Please specifiy a sender email address");
        return FALSE;
    }
    const std::optional<QByteArray> strHeader = FormatHeader();
    if (!strHeader) {
        SetError(0, "Failed to format message header");
        return FALSE;
    }
    m_strStepReplies.clear();

    // AUTH runs only with a user name set, and it is refused before any byte is sent when the link
    // is not encrypted and this is not allowed.
    if (!m_strUserName.isEmpty()) {
        if (!IsEncrypted() && !m_bAllowUnencryptedAuth) {
            FailLocally(0, "AUTH LOGIN not sent: the connection to the server is not encrypted");
            return FALSE;
        }
        if (!SendCommand("AUTH LOGIN\r\n") || !ReadReply())
            return FALSE;
        if (!SendText(Base64Encode(m_strUserName) + "\r\n", "***\r\n") || !ReadReply())
            return FALSE;
        QByteArray strPassword = Base64Encode(m_strPassword) + "\r\n";
        const bool bSent = SendText(strPassword, "***\r\n");
        // The encoded password is overwritten whether or not the send succeeded.
        strPassword.fill('\0');
        if (!bSent || !ReadReply())
            return FALSE;
    }

    if (!SendCommand("MAIL FROM: <" + m_strSenderEmail + ">\r\n") || !ReadReply())
        return FALSE;
    // Bcc addresses get RCPT TO but appear in no header line.
    for (const QList<Recipient>* pList : {&m_aTo, &m_aCc, &m_aBcc}) {
        for (const Recipient& recipient : *pList) {
            if (!SendCommand("RCPT TO: <" + recipient.strAddress + ">\r\n") || !ReadReply())
                return FALSE;
        }
    }
    if (!SendCommand("DATA\r\n") || !ReadReply())
        return FALSE;
    const QByteArray strBody = PrepareBody(m_strBody);
    // The leading CR LF ends the body's last line, so a body that already ends with one gains a
    // blank line. The transcript shows only "." for the terminator.
    if (!SendCommand(*strHeader) || !SendCommand(strBody) || !SendText("\r\n.\r\n", ".") || !ReadReply())
        return FALSE;
    m_strReply = m_strStepReplies;
    return TRUE;
}

BOOL CFastSmtp::Disconnect()
{
    if (!m_bConnected)
        return FALSE;
    // The QUIT reply is read unchecked, and the socket is closed whatever happens.
    if (SendCommand("QUIT\r\n"))
        ReadReply(nullptr, false);
    CloseSocket();
    return TRUE;
}
