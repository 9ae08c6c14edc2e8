/*
 * Listens on a loopback port and serves one connection at a time on a thread of its own. Run
 * accepts each connection, and Serve holds the SMTP dialogue through a CSession; each ended
 * session raises a counter that wakes WaitForSessions. Serve takes each reply from the test's
 * table by verb and otherwise uses a built-in one. Lines, messages, credentials and the point
 * where TLS began are stored under the mutex for tests to read. Options must be set before Start,
 * because the thread reads them without the lock.
 */
#include "tests/support/FakeSmtpServer.h"

#include "platform/net/Socket.h"
#include "platform/net/TlsChannel.h"

#include <chrono>
#include <memory>
#include <optional>

namespace {

// Socket waits last this long, which bounds how late the threads notice the stop flag.
constexpr int POLL_MS = 50;

} // namespace

// One connection: lines in, replies out, over the socket or TLS.
class CFakeSmtpServer::CSession
{
public:
    // Reads wait a short while at a time, so that the session notices when the server stops.
    CSession(SOCKET socket, bool bSplit) : m_socket(socket), m_bSplit(bSplit) { SetReceiveTimeout(POLL_MS); }

    // The handshake gets a 10-second timeout in place of the short polling one, which is restored
    // afterwards; from then on, reads and writes go through TLS.
    bool StartTls(const QString& strCertificate, const QString& strKey)
    {
        m_pTls = std::make_unique<CTlsChannel>();
        SetReceiveTimeout(10000);
        const bool bOk = m_pTls->Accept(m_socket, strCertificate.toStdString(), strKey.toStdString());
        SetReceiveTimeout(POLL_MS);
        return bOk;
    }

    bool Reply(const QByteArray& strReply)
    {
        // Split mode writes five bytes at a time with 2 ms pauses, so a 12-byte reply goes out as
        // 5, 5 and 2 bytes.
        if (!m_bSplit)
            return Write(strReply);
        // A few bytes at a time, with a pause, so that the reply crosses several reads.
        for (qsizetype i = 0; i < strReply.size(); i += 5) {
            if (!Write(strReply.mid(i, 5)))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // A line without its CR LF; none when the client has gone.
    std::optional<QByteArray> ReadLine(const std::atomic<bool>& bStop)
    {
        while (true) {
            // Lines already buffered are returned before any new read, so several lines that
            // arrived in one read come out one by one.
            const qsizetype nEnd = m_strBuffer.indexOf('\n');
            if (nEnd >= 0) {
                QByteArray strLine = m_strBuffer.left(nEnd);
                m_strBuffer.remove(0, nEnd + 1);
                // A bare LF also ends a line; a CR just before it is removed.
                if (strLine.endsWith('\r'))
                    strLine.chop(1);
                return strLine;
            }
            // Stop is checked only when no whole line is buffered.
            if (bStop)
                return std::nullopt;
            char buffer[4096];
            const int nRead = m_pTls ? m_pTls->Receive(buffer, sizeof(buffer))
                                     : ReceiveSocket(m_socket, buffer, sizeof(buffer));
            // That error code loops back for another short wait instead of ending the session.
            if (nRead == SOCKET_ERROR && WSAGetLastError() == 10060)
                continue;
            if (nRead <= 0)
                return std::nullopt;
            m_strBuffer.append(buffer, nRead);
        }
    }

private:
    void SetReceiveTimeout(int nMilliseconds)
    {
        SetSocketOption(m_socket, SocketOption::ReceiveTimeout, &nMilliseconds, sizeof(nMilliseconds));
    }

    // Loops over partial sends; a failed or zero-length send returns false, and Serve then ends
    // the session.
    bool Write(const QByteArray& strData)
    {
        qsizetype nDone = 0;
        while (nDone < strData.size()) {
            const int nChunk = static_cast<int>(strData.size() - nDone);
            const int nSent = m_pTls ? m_pTls->Send(strData.constData() + nDone, nChunk)
                                     : SendSocket(m_socket, strData.constData() + nDone, nChunk);
            if (nSent <= 0)
                return false;
            nDone += nSent;
        }
        return true;
    }

    SOCKET m_socket;
    bool m_bSplit;
    std::unique_ptr<CTlsChannel> m_pTls;
    QByteArray m_strBuffer;
};

CFakeSmtpServer::CFakeSmtpServer() = default;

CFakeSmtpServer::~CFakeSmtpServer()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The listener is closed only after the thread that waits on it has ended.
    CloseSocket(m_nListener);
}

void CFakeSmtpServer::SetStartTls(const QString& strCertificateFile, const QString& strKeyFile)
{
    m_strCertificateFile = strCertificateFile;
    m_strKeyFile = strKeyFile;
}

bool CFakeSmtpServer::Start()
{
    m_nListener = CreateTcpSocket();
    if (m_nListener == INVALID_SOCKET || BindSocket(m_nListener, IPV4_LOOPBACK, 0) != 0 ||
        ListenSocket(m_nListener, 4) != 0)
        return false;
    // Binding to port 0 let the system choose a free port; this reads which one it gave.
    m_nPort = GetLocalPort(m_nListener).value_or(0);
    m_thread = std::thread([this] { Run(); });
    return m_nPort != 0;
}

void CFakeSmtpServer::Run()
{
    while (!m_bStop) {
        // Waits up to 50 ms for a connection so that the loop rechecks the stop flag.
        if (WaitForSocket(m_nListener, false, POLL_MS) != 1)
            continue;
        const SOCKET socket = AcceptSocket(m_nListener);
        if (socket == INVALID_SOCKET)
            continue;
        Serve(socket);
        // A session is counted only after its socket is closed, so a waiting test sees the
        // connection fully ended.
        ShutdownSocket(socket, SocketShutdown::Both);
        CloseSocket(socket);
        {
            std::lock_guard lock(m_mutex);
            ++m_nSessions;
        }
        m_sessionEnded.notify_all();
    }
}

void CFakeSmtpServer::Serve(int nSocket)
{
    CSession session(nSocket, m_bSplit);
    bool bTls = false;
    // The reply to a verb, unless the test set another one; an empty one is not sent.
    auto reply = [&](const QByteArray& strVerb, const QByteArray& strDefault) {
        // The helper returns false only for CLOSE or a failed send; an empty reply counts as
        // success without sending anything.
        const QByteArray strReply = m_replies.value(strVerb, strDefault);
        if (strReply == CLOSE)
            return false;
        return strReply.isEmpty() || session.Reply(strReply);
    };
    auto record = [&](const QByteArray& strLine) {
        std::lock_guard lock(m_mutex);
        m_astrLines.append(strLine);
    };
    if (!reply("GREETING", m_strGreeting))
        return;
    while (true) {
        const std::optional<QByteArray> strLine = session.ReadLine(m_bStop);
        if (!strLine)
            return;
        record(*strLine);
        // The verb is the first space-separated word in upper case, so "ehlo client" matches EHLO.
        const QByteArray strVerb = strLine->split(' ').value(0).toUpper();
        bool bOk = true;
        // With EHLO disabled, the verb falls to the last branch and gets 500, unless a reply for
        // EHLO was set.
        if (strVerb == "EHLO" && m_bEhlo) {
            QByteArray strReply = "250-fake.smtp greets you\r\n250-SIZE 10240000\r\n";
            // STARTTLS is offered only with a certificate and only before TLS has begun; otherwise
            // the verb gets the unknown-command reply.
            if (!m_strCertificateFile.isEmpty() && !bTls)
                strReply += "250-STARTTLS\r\n";
            strReply += "250 AUTH LOGIN\r\n";
            bOk = reply(strVerb, strReply);
        } else if (strVerb == "HELO") {
            bOk = reply(strVerb, "250 fake.smtp\r\n");
        } else if (strVerb == "STARTTLS" && !m_strCertificateFile.isEmpty() && !bTls) {
            if (!reply(strVerb, "220 2.0.0 Ready to start TLS\r\n"))
                return;
            {
                std::lock_guard lock(m_mutex);
                // The count includes the STARTTLS line itself, so after EHLO and STARTTLS it is 2.
                m_nTlsStartLine = static_cast<int>(m_astrLines.size());
            }
            // A failed handshake ends the session without a reply.
            if (!session.StartTls(m_strCertificateFile, m_strKeyFile))
                return;
            bTls = true;
        } else if (strVerb == "AUTH") {
            // Each prompt that is not a 334 ends the exchange, as the client then stops too.
            const QByteArray strUserPrompt = m_replies.value("AUTH", "334 VXNlcm5hbWU6\r\n");
            if (!reply("AUTH", strUserPrompt))
                return;
            // A prompt that is not 334 goes back to reading commands without waiting for
            // credentials.
            if (!strUserPrompt.startsWith("334"))
                continue;
            const std::optional<QByteArray> strUser = session.ReadLine(m_bStop);
            if (!strUser)
                return;
            record(*strUser);
            const QByteArray strPasswordPrompt = m_replies.value("AUTH-USER", "334 UGFzc3dvcmQ6\r\n");
            if (!reply("AUTH-USER", strPasswordPrompt))
                return;
            if (!strPasswordPrompt.startsWith("334"))
                continue;
            const std::optional<QByteArray> strPassword = session.ReadLine(m_bStop);
            if (!strPassword)
                return;
            record(*strPassword);
            {
                std::lock_guard lock(m_mutex);
                // Both answers are decoded from Base64 only after both have arrived.
                m_strAuthUser = QByteArray::fromBase64(*strUser);
                m_strAuthPassword = QByteArray::fromBase64(*strPassword);
            }
            bOk = reply("AUTH-PASSWORD", "235 2.7.0 Authentication successful\r\n");
        } else if (strVerb == "MAIL" || strVerb == "RCPT" || strVerb == "RSET" || strVerb == "NOOP") {
            bOk = reply(strVerb, "250 2.1.0 Ok\r\n");
        } else if (strVerb == "DATA") {
            const QByteArray strStart =
                m_replies.value("DATA-START", "354 End data with <CR><LF>.<CR><LF>\r\n");
            if (!reply("DATA-START", strStart))
                return;
            // Only a 3xx start reply leads into reading data; otherwise the next line is read as a
            // command.
            if (!strStart.startsWith('3'))
                continue;
            QByteArray strMessage;
            while (true) {
                const std::optional<QByteArray> strDataLine = session.ReadLine(m_bStop);
                if (!strDataLine)
                    return;
                // A line holding just a dot ends the data. Other lines lose one leading dot, so
                // "..x" is stored as ".x", and get CR LF back; they never go into Lines.
                if (*strDataLine == ".")
                    break;
                strMessage += (strDataLine->startsWith('.') ? strDataLine->mid(1) : *strDataLine) + "\r\n";
            }
            {
                std::lock_guard lock(m_mutex);
                m_astrMessages.append(strMessage);
            }
            bOk = reply("DATA", "250 2.0.0 Ok: queued as 4711\r\n");
        } else if (strVerb == "QUIT") {
            // The session ends after QUIT whether or not the reply was sent.
            reply(strVerb, "221 2.0.0 Bye\r\n");
            return;
        } else {
            bOk = reply(strVerb, "500 5.5.2 Error: command not recognized\r\n");
        }
        if (!bOk)
            return;
    }
}

bool CFakeSmtpServer::WaitForSessions(int nCount)
{
    std::unique_lock lock(m_mutex);
    // Counts add up from Start onwards; returns false if fewer than nCount sessions have ended
    // within 30 seconds.
    return m_sessionEnded.wait_for(lock, std::chrono::seconds(30), [&] { return m_nSessions >= nCount; });
}

QList<QByteArray> CFakeSmtpServer::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_astrLines;
}

QList<QByteArray> CFakeSmtpServer::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_astrMessages;
}

QByteArray CFakeSmtpServer::AuthUser() const
{
    std::lock_guard lock(m_mutex);
    return m_strAuthUser;
}

QByteArray CFakeSmtpServer::AuthPassword() const
{
    std::lock_guard lock(m_mutex);
    return m_strAuthPassword;
}

int CFakeSmtpServer::TlsStartLine() const
{
    std::lock_guard lock(m_mutex);
    return m_nTlsStartLine;
}
