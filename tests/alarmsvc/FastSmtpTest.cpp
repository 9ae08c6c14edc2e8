/*
 * Drives CFastSmtp against a local fake SMTP server and checks three views of each dialogue side
 * by side: the command lines the server received, the messages it stored, and the client's
 * transcript. In the transcript, sent lines start with "=>   " and received lines or local errors
 * start with "  <= ". The fixture owns one server and a fake clock fixed at one moment, so the
 * Date header can be compared exactly; tests that need their own certificates or replies start one
 * server per case. Every dialogue runs Hello, then filling, Send and Disconnect, and calls
 * WaitForSessions before it reads the server's records. The FastSmtpText tests call the text
 * helpers directly, with no connection.
 */
#include "alarmsvc/FastSmtp.h"

#include "tests/support/FakeClock.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestCertificate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Lines = QList<QByteArray>;

// The transcript's lines without their CR LF.
Lines TranscriptLines(const CFastSmtp& mailer)
{
    // Split at LF, then each CR is chopped, so every CR LF pair gives one clean entry. The
    // transcript ends with a line break, which leaves an empty last piece that is dropped below.
    Lines astrLines = mailer.GetTranscript().split('\n');
    for (QByteArray& strLine : astrLines) {
        if (strLine.endsWith('\r'))
            strLine.chop(1);
    }
    if (!astrLines.isEmpty() && astrLines.last().isEmpty())
        astrLines.removeLast();
    return astrLines;
}

// An environment variable set for as long as the object lives.
class CEnvironmentScope
{
public:
    // Whether the variable was set, and its old value, are taken before it is overwritten, so the
    // destructor can restore the value or unset the variable. A variable that was set but empty
    // comes back empty, not unset.
    CEnvironmentScope(const char* pName, const QString& strValue)
        : m_pName(pName), m_previous(qgetenv(pName)), m_bWasSet(qEnvironmentVariableIsSet(pName))
    {
        qputenv(pName, QFile::encodeName(strValue));
    }
    ~CEnvironmentScope()
    {
        if (m_bWasSet)
            qputenv(m_pName, m_previous);
        else
            qunsetenv(m_pName);
    }
    // Copying is deleted so that two destructors cannot both restore the same variable.
    CEnvironmentScope(const CEnvironmentScope&) = delete;
    CEnvironmentScope& operator=(const CEnvironmentScope&) = delete;

private:
    const char* m_pName;
    QByteArray m_previous;
    bool m_bWasSet;
};

class FastSmtp : public ::testing::Test
{
protected:
    // ASSERT inside a void helper returns only from the helper, so a failed start is recorded but
    // the calling test goes on.
    void StartServer() { ASSERT_TRUE(m_server.Start()); }

    // A mailer filled as the E-Mail action fills it.
    void Fill(CFastSmtp& mailer)
    {
        mailer.SetSenderName("Alarm Service");
        mailer.SetSenderEmail("alarms@example.com");
        mailer.SetSubject("[Tarvex Alarm] Disk full (web01)");
        mailer.SetMessageBody("[From]\r\nweb01\r\n\r\n[Alarm]\r\nDisk full");
        ASSERT_TRUE(mailer.AddRecipient("ops@example.com", ""));
    }

    // The expected Date header in the first test depends on this fixed clock and on its UTC zone.
    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 34, 56), Qt::UTC)};
    CFakeSmtpServer m_server;
};

} // namespace

TEST_F(FastSmtp, PlainDialogueWithoutAuthentication)
{
    StartServer();
    CFastSmtp mailer;
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port())) << mailer.GetLastErrorText().constData();
    EXPECT_TRUE(mailer.IsConnected());
    EXPECT_FALSE(mailer.IsEncrypted());
    mailer.SetSenderName("Alarm Service");
    mailer.SetSenderEmail("alarms@example.com");
    mailer.SetSubject("[Tarvex Alarm] Disk full");
    // The body's second line starts with a dot. The server stores it with one dot, while the
    // transcript further down shows it doubled on the wire.
    mailer.SetMessageBody("first line\r\n.starts with a dot\r\nlast line");
    ASSERT_TRUE(mailer.AddRecipient("a@example.com", ""));
    ASSERT_TRUE(mailer.AddRecipient("b@example.com", ""));
    ASSERT_TRUE(mailer.Send()) << mailer.GetLastErrorText().constData();
    // GetReply holds every reply since MAIL FROM, not only the last one: it starts with MAIL's 250
    // and ends with DATA's 354 and the final 250.
    EXPECT_TRUE(mailer.GetReply().startsWith("250 2.1.0 Ok\r\n"));
    EXPECT_TRUE(mailer.GetReply().endsWith(
        "354 End data with <CR><LF>.<CR><LF>\r\n250 2.0.0 Ok: queued as 4711\r\n"));
    EXPECT_TRUE(mailer.Disconnect());
    EXPECT_FALSE(mailer.IsConnected());
    ASSERT_TRUE(m_server.WaitForSessions(1));

    EXPECT_EQ(m_server.Lines(),
              (Lines{"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>", "RCPT TO: <a@example.com>",
                     "RCPT TO: <b@example.com>", "DATA", "QUIT"}));
    ASSERT_EQ(m_server.Messages().size(), 1);
    // The header carries an empty Cc line even when there are no copies, and the stored body gains
    // a final CR LF that the body set above does not have.
    EXPECT_EQ(m_server.Messages().at(0), QByteArray("Date: Thu, 15 Jan 2026 12:34:56 +0000\r\n"
                                                    "From: Alarm Service <alarms@example.com>\r\n"
                                                    "To: <a@example.com>,<b@example.com>\r\n"
                                                    "Cc: \r\n"
                                                    "Subject: [Tarvex Alarm] Disk full\r\n"
                                                    "X-Mailer: Tarvex AG - SMTP Mailer v1.0\r\n"
                                                    "MIME-Version: 1.0\r\n"
                                                    "Content-type: text/plain; charset=US-ASCII\r\n"
                                                    "\r\n"
                                                    "first line\r\n"
                                                    ".starts with a dot\r\n"
                                                    "last line\r\n"));

    const Lines astrTranscript = TranscriptLines(mailer);
    const Lines astrStart{"  <= 220 fake.smtp ESMTP ready",
                          "=>   EHLO 127.0.0.1",
                          "  <= 250-fake.smtp greets you",
                          "  <= 250-SIZE 10240000",
                          "  <= 250 AUTH LOGIN",
                          "=>   MAIL FROM: <alarms@example.com>",
                          "  <= 250 2.1.0 Ok"};
    // Only the start and the end of the transcript are compared; the lines between them are not
    // checked.
    EXPECT_EQ(astrTranscript.mid(0, astrStart.size()), astrStart);
    const Lines astrEnd{"=>   ..starts with a dot",          "=>   last line", "=>   .",
                        "  <= 250 2.0.0 Ok: queued as 4711", "=>   QUIT",      "  <= 221 2.0.0 Bye"};
    EXPECT_EQ(astrTranscript.mid(astrTranscript.size() - astrEnd.size()), astrEnd);
}

TEST_F(FastSmtp, RepliesArrivingInPiecesAreReadWhole)
{
    // With split replies the server sends each reply in pieces. The three EHLO lines must still
    // appear in the transcript whole, as entries 2 to 4.
    m_server.SetSplitReplies(true);
    StartServer();
    CFastSmtp mailer;
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port())) << mailer.GetLastErrorText().constData();
    Fill(mailer);
    ASSERT_TRUE(mailer.Send()) << mailer.GetLastErrorText().constData();
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(1));
    EXPECT_EQ(m_server.Lines(), (Lines{"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>",
                                       "RCPT TO: <ops@example.com>", "DATA", "QUIT"}));
    EXPECT_EQ(TranscriptLines(mailer).mid(2, 3),
              (Lines{"  <= 250-fake.smtp greets you", "  <= 250-SIZE 10240000", "  <= 250 AUTH LOGIN"}));
}

TEST_F(FastSmtp, OldServerIsGreetedWithHelo)
{
    // Once the server refuses EHLO, the client falls back to HELO, so the server sees both
    // greetings before MAIL FROM.
    m_server.SetEhloEnabled(false);
    StartServer();
    CFastSmtp mailer;
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port())) << mailer.GetLastErrorText().constData();
    Fill(mailer);
    ASSERT_TRUE(mailer.Send());
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(1));
    EXPECT_EQ(m_server.Lines().mid(0, 3),
              (Lines{"EHLO 127.0.0.1", "HELO 127.0.0.1", "MAIL FROM: <alarms@example.com>"}));
}

TEST_F(FastSmtp, AuthenticationGoesOverStartTlsAndIsMasked)
{
    QTemporaryDir folder;
    const CTestCertificate certificate = CTestCertificate::Create(folder.path());
    ASSERT_TRUE(certificate.IsValid());
    m_server.SetStartTls(certificate.strCertificateFile, certificate.strKeyFile);
    StartServer();

    CFastSmtp mailer;
    // The test certificate is the only trusted one. The host is "localhost" because a certificate
    // made without a name is checked against it, as the hostname-mismatch case further down shows.
    mailer.SetTrustedCertificates(certificate.strCertificateFile);
    ASSERT_TRUE(mailer.Hello("localhost", m_server.Port())) << mailer.GetLastErrorText().constData();
    EXPECT_TRUE(mailer.IsEncrypted());
    Fill(mailer);
    mailer.SetUserName("alice");
    mailer.SetPassword("s3cret pass");
    ASSERT_TRUE(mailer.Send()) << mailer.GetLastErrorText().constData();
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(1));

    // EHLO is sent again after STARTTLS. The expected TlsStartLine of 2 ties the start of TLS to
    // the position right after STARTTLS in this list, so AUTH LOGIN and both credentials come
    // after it.
    EXPECT_EQ(m_server.Lines(),
              (Lines{"EHLO localhost", "STARTTLS", "EHLO localhost", "AUTH LOGIN", Base64Encode("alice"),
                     Base64Encode("s3cret pass"), "MAIL FROM: <alarms@example.com>",
                     "RCPT TO: <ops@example.com>", "DATA", "QUIT"}));
    EXPECT_EQ(m_server.TlsStartLine(), 2);
    EXPECT_EQ(m_server.AuthUser(), "alice");
    EXPECT_EQ(m_server.AuthPassword(), "s3cret pass");
    ASSERT_EQ(m_server.Messages().size(), 1);

    const QByteArray strTranscript = mailer.GetTranscript();
    // The user name and password lines each appear only as "***". The loop then checks that
    // neither the plain values nor their Base64 forms occur anywhere in the transcript.
    EXPECT_TRUE(strTranscript.contains("=>   AUTH LOGIN\r\n  <= 334 VXNlcm5hbWU6\r\n=>   ***\r\n"
                                       "  <= 334 UGFzc3dvcmQ6\r\n=>   ***\r\n  <= 235 "));
    for (const QByteArray& strSecret :
         {QByteArray("alice"), QByteArray("s3cret"), Base64Encode("alice"), Base64Encode("s3cret pass")})
        EXPECT_FALSE(strTranscript.contains(strSecret)) << strSecret.constData();
}

TEST_F(FastSmtp, AuthenticationIsNotSentInTheClearUnlessAllowed)
{
    StartServer();
    {
        CFastSmtp mailer;
        ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port()));
        Fill(mailer);
        mailer.SetUserName("alice");
        mailer.SetPassword("s3cret");
        // With an unencrypted link and no SetAllowUnencryptedAuth, Send stops before AUTH and
        // records the refusal as a local "  <= " line, so the server sees only EHLO and the QUIT
        // from Disconnect.
        EXPECT_FALSE(mailer.Send());
        EXPECT_EQ(mailer.GetLastErrorText(),
                  "AUTH LOGIN not sent: the connection to the server is not encrypted");
        EXPECT_TRUE(mailer.GetTranscript().endsWith(
            "  <= AUTH LOGIN not sent: the connection to the server is not encrypted\r\n"));
        mailer.Disconnect();
    }
    ASSERT_TRUE(m_server.WaitForSessions(1));
    EXPECT_EQ(m_server.Lines(), (Lines{"EHLO 127.0.0.1", "QUIT"}));

    CFastSmtp mailer;
    mailer.SetAllowUnencryptedAuth(true);
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port()));
    Fill(mailer);
    mailer.SetUserName("alice");
    mailer.SetPassword("s3cret");
    EXPECT_TRUE(mailer.Send()) << mailer.GetLastErrorText().constData();
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(2));
    EXPECT_EQ(m_server.AuthPassword(), "s3cret");
    // Even when unencrypted AUTH is allowed, the Base64 form of the password stays masked in the
    // transcript.
    EXPECT_FALSE(mailer.GetTranscript().contains(Base64Encode("s3cret")));
}

TEST_F(FastSmtp, UntrustedServerCertificateEndsTheGreeting)
{
    QTemporaryDir folder;
    const CTestCertificate trusted = CTestCertificate::Create(folder.path());
    QTemporaryDir otherFolder;
    // There are two refusals. Without a trust file, the self-signed certificate fails. When a
    // certificate made for another name is trusted, the hostname check against "localhost" fails.
    const CTestCertificate otherName =
        CTestCertificate::Create(otherFolder.path(), QStringLiteral("mail.example.org"));
    ASSERT_TRUE(trusted.IsValid() && otherName.IsValid());

    struct Case
    {
        const CTestCertificate* pServer;
        QString strTrusted;
        const char* pReason;
    };
    const Case cases[] = {
        {&trusted, QString(), "TLS error: certificate verify failed (self-signed certificate)"},
        {&otherName, otherName.strCertificateFile,
         "TLS error: certificate verify failed (hostname mismatch)"},
    };
    // Each case gets its own server because the STARTTLS certificate differs between the cases.
    for (const Case& c : cases) {
        CFakeSmtpServer server;
        server.SetStartTls(c.pServer->strCertificateFile, c.pServer->strKeyFile);
        ASSERT_TRUE(server.Start());
        CFastSmtp mailer;
        mailer.SetTrustedCertificates(c.strTrusted);
        EXPECT_FALSE(mailer.Hello("localhost", server.Port()));
        // A failed TLS setup leaves the client disconnected, with the reason as the last
        // transcript line; the server saw only EHLO and STARTTLS.
        EXPECT_FALSE(mailer.IsConnected());
        EXPECT_EQ(mailer.GetLastErrorText(), c.pReason);
        EXPECT_TRUE(mailer.GetTranscript().endsWith(QByteArray("  <= ") + c.pReason + "\r\n"));
        ASSERT_TRUE(server.WaitForSessions(1));
        EXPECT_EQ(server.Lines(), (Lines{"EHLO localhost", "STARTTLS"}));
    }
}

TEST_F(FastSmtp, TheCaFileTakesThePlaceOfTheSystemsCertificates)
{
    // A relay with a certificate of the site's own CA, and a server whose certificate stands in
    // for one of a public CA: SSL_CERT_FILE puts it among the system's trusted certificates.
    QTemporaryDir folder;
    const CTestCertificate authority = CTestCertificate::Create(folder.path(), QStringLiteral("Site CA"));
    const CTestCertificate relay = CTestCertificate::CreateSigned(folder.path(), authority);
    QTemporaryDir publicFolder;
    const CTestCertificate publicServer = CTestCertificate::Create(publicFolder.path());
    ASSERT_TRUE(authority.IsValid() && relay.IsValid() && publicServer.IsValid());
    // SSL_CERT_FILE stays set for every case and is restored when the test ends. With no CA file
    // the public server passes through the system store; a given CA file replaces that store, so
    // the same server is refused.
    const CEnvironmentScope systemStore("SSL_CERT_FILE", publicServer.strCertificateFile);

    struct Case
    {
        const char* pWhat;
        const CTestCertificate* pServer;
        QString strCaFile;
        QByteArray strRefusal; // empty: the mail goes
    };
    const Case cases[] = {
        {"own CA, with its file", &relay, authority.strCertificateFile, {}},
        {"own CA, without its file", &relay, QString(),
         "TLS error: certificate verify failed (unable to get local issuer certificate)"},
        {"system's CA, without a file", &publicServer, QString(), {}},
        {"system's CA, with another file", &publicServer, authority.strCertificateFile,
         "TLS error: certificate verify failed (self-signed certificate)"},
        {"a file that cannot be read", &publicServer, folder.filePath(QStringLiteral("missing.pem")),
         "TLS error: cannot load the trusted certificates " +
             QFile::encodeName(folder.filePath("missing.pem"))},
    };
    for (const Case& c : cases) {
        CFakeSmtpServer server;
        server.SetStartTls(c.pServer->strCertificateFile, c.pServer->strKeyFile);
        ASSERT_TRUE(server.Start());
        CFastSmtp mailer;
        mailer.SetTrustedCertificates(c.strCaFile);
        const BOOL bGreeted = mailer.Hello("localhost", server.Port());
        if (c.strRefusal.isEmpty()) {
            ASSERT_TRUE(bGreeted) << c.pWhat << ": " << mailer.GetLastErrorText().constData();
            EXPECT_TRUE(mailer.IsEncrypted()) << c.pWhat;
            Fill(mailer);
            EXPECT_TRUE(mailer.Send()) << c.pWhat << ": " << mailer.GetLastErrorText().constData();
            mailer.Disconnect();
        } else {
            EXPECT_FALSE(bGreeted) << c.pWhat;
            // The refusal is compared by prefix, so any text that follows it does not fail the
            // case.
            EXPECT_TRUE(mailer.GetLastErrorText().startsWith(c.strRefusal))
                << c.pWhat << ": " << mailer.GetLastErrorText().constData();
        }
        ASSERT_TRUE(server.WaitForSessions(1)) << c.pWhat;
        // A refused greeting must leave the server with no stored message.
        EXPECT_EQ(server.Messages().size(), c.strRefusal.isEmpty() ? 1 : 0) << c.pWhat;
    }
}

TEST_F(FastSmtp, ErrorRepliesEndTheStep)
{
    struct Case
    {
        QByteArray strVerb;
        QByteArray strReply;
        bool bFailsInHello;
        QByteArray strError;
        Lines astrServerLines;
        // bAuthenticate defaults to false, so only the last case sends credentials, and it allows
        // them unencrypted.
        bool bAuthenticate = false;
    };
    // SetReply replaces the server's answer at the named step. A reply of several lines reports
    // only its first line as the error. Every case after the greeting still ends with the QUIT
    // from Disconnect.
    const Case cases[] = {
        {"GREETING", "554 5.7.1 No service here\r\n", true, "554 5.7.1 No service here", {}},
        {"RCPT",
         "451 4.3.0 Try again later\r\n",
         false,
         "451 4.3.0 Try again later",
         {"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>", "RCPT TO: <ops@example.com>", "QUIT"}},
        {"MAIL",
         "550-5.1.0 Sender rejected\r\n550 5.1.0 See the policy\r\n",
         false,
         "550-5.1.0 Sender rejected",
         {"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>", "QUIT"}},
        {"DATA",
         "552 5.3.4 Message too big\r\n",
         false,
         "552 5.3.4 Message too big",
         {"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>", "RCPT TO: <ops@example.com>", "DATA", "QUIT"}},
        {"AUTH-PASSWORD",
         "535 5.7.8 Authentication credentials invalid\r\n",
         false,
         "535 5.7.8 Authentication credentials invalid",
         {"EHLO 127.0.0.1", "AUTH LOGIN", Base64Encode("alice"), Base64Encode("s3cret"), "QUIT"},
         true},
    };
    for (const Case& c : cases) {
        CFakeSmtpServer server;
        server.SetReply(c.strVerb, c.strReply);
        ASSERT_TRUE(server.Start());
        CFastSmtp mailer;
        const BOOL bHello = mailer.Hello("127.0.0.1", server.Port());
        // The GREETING case fails inside Hello, so neither Send nor Disconnect runs, and the
        // server records no command at all.
        EXPECT_EQ(bHello, c.bFailsInHello ? FALSE : TRUE) << c.strVerb.constData();
        if (bHello) {
            Fill(mailer);
            if (c.bAuthenticate) {
                mailer.SetAllowUnencryptedAuth(true);
                mailer.SetUserName("alice");
                mailer.SetPassword("s3cret");
            }
            EXPECT_FALSE(mailer.Send()) << c.strVerb.constData();
            mailer.Disconnect();
        }
        // An SMTP error reply gives code -1; the socket failures in the next test give other
        // codes.
        EXPECT_EQ(mailer.GetLastErrorCode(), -1);
        EXPECT_EQ(mailer.GetLastErrorText(), c.strError);
        ASSERT_TRUE(server.WaitForSessions(1));
        EXPECT_EQ(server.Lines(), c.astrServerLines) << c.strVerb.constData();
    }
}

TEST_F(FastSmtp, SocketFailuresAreReportedWithTheirWinsockText)
{
    // A port that nobody listens on.
    const SOCKET probe = CreateTcpSocket();
    // Binding to port 0 takes a free port from the system. Closing the socket at once leaves that
    // port with no listener, so the connection is refused. A failed lookup falls back to port 0.
    ASSERT_EQ(BindSocket(probe, IPV4_LOOPBACK, 0), 0);
    const std::uint16_t nClosedPort = GetLocalPort(probe).value_or(0);
    CloseSocket(probe);
    {
        CFastSmtp mailer;
        EXPECT_FALSE(mailer.Hello("127.0.0.1", nClosedPort));
        // The code and the text are checked together. The transcript's only line is the error
        // itself, because nothing was sent.
        EXPECT_EQ(mailer.GetLastErrorCode(), 10061);
        EXPECT_EQ(mailer.GetLastErrorText(), "Invalid socket - 127.0.0.1: Connection refused.");
        EXPECT_EQ(TranscriptLines(mailer), Lines{"  <= Invalid socket - 127.0.0.1: Connection refused."});
    }

    // A server that closes the connection instead of answering, and one whose reply does not
    // end within the reply buffer.
    struct Case
    {
        QByteArray strReply;
        int nCode;
        QByteArray strError;
    };
    // Both cases fail at MAIL, after a successful greeting, so the error comes from Send rather
    // than Hello.
    const Case cases[] = {
        {CFakeSmtpServer::CLOSE, 10101, "Recv error: Connection closed by the server."},
        {"250-" + QByteArray(5000, 'x') + "\r\n250 Ok\r\n", 10040, "Recv error: Message too long."},
    };
    for (const Case& c : cases) {
        CFakeSmtpServer server;
        server.SetReply("MAIL", c.strReply);
        ASSERT_TRUE(server.Start());
        CFastSmtp mailer;
        ASSERT_TRUE(mailer.Hello("127.0.0.1", server.Port()));
        Fill(mailer);
        EXPECT_FALSE(mailer.Send());
        EXPECT_EQ(mailer.GetLastErrorCode(), c.nCode);
        EXPECT_EQ(mailer.GetLastErrorText(), c.strError);
        // Each failure is also the last line of the transcript, marked as received.
        EXPECT_EQ(TranscriptLines(mailer).last(), "  <= " + c.strError);
    }
}

TEST_F(FastSmtp, ServerThatStaysSilentRunsIntoTheReceiveTimeout)
{
    m_server.SetReply("EHLO", "");
    StartServer();
    CFastSmtp mailer;
    // An empty EHLO reply means the server answers nothing, and the small timeouts keep the wait
    // short.
    mailer.SetTimeouts(2, 2);
    EXPECT_FALSE(mailer.Hello("127.0.0.1", m_server.Port()));
    EXPECT_EQ(mailer.GetLastErrorCode(), 10060);
    EXPECT_EQ(mailer.GetLastErrorText(), "Recv error: Connection timed out.");
    EXPECT_EQ(TranscriptLines(mailer).last(), "  <= Recv error: Connection timed out.");
}

TEST_F(FastSmtp, ValuesCannotAddHeaderLinesOrCommands)
{
    StartServer();
    CFastSmtp mailer;
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port()));
    mailer.SetSenderName("Alarm\r\nBcc: victim@example.net");
    mailer.SetSenderEmail("alarms@example.com");
    mailer.SetSubject("Disk full\r\nX-Injected: yes");
    ASSERT_TRUE(mailer.AddRecipient("ops@example.com>\r\nRCPT TO: <victim@example.net", ""));
    // Bare line feeds and a lone dot must not end the data early.
    mailer.SetMessageBody("text\n.\nMAIL FROM: <evil@example.net>\r.\rend");
    // CR and LF inside values are removed: the expected From, Subject and RCPT lines show the
    // parts joined with nothing between them, so no extra header line or command appears. In the
    // body, a bare LF or CR becomes CR LF, and the message still ends after "end", so the lone
    // dots did not end the data early.
    ASSERT_TRUE(mailer.Send()) << mailer.GetLastErrorText().constData();
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(1));

    EXPECT_EQ(m_server.Lines(),
              (Lines{"EHLO 127.0.0.1", "MAIL FROM: <alarms@example.com>",
                     "RCPT TO: <ops@example.com>RCPT TO: <victim@example.net>", "DATA", "QUIT"}));
    ASSERT_EQ(m_server.Messages().size(), 1);
    const QByteArray strMessage = m_server.Messages().at(0);
    EXPECT_TRUE(strMessage.contains("\r\nFrom: AlarmBcc: victim@example.net <alarms@example.com>\r\n"));
    EXPECT_TRUE(strMessage.contains("\r\nSubject: Disk fullX-Injected: yes\r\n"));
    EXPECT_TRUE(strMessage.endsWith("\r\n\r\ntext\r\n.\r\nMAIL FROM: <evil@example.net>\r\n.\r\nend\r\n"));
}

TEST_F(FastSmtp, MissingSenderOrRecipient)
{
    StartServer();
    CFastSmtp mailer;
    ASSERT_TRUE(mailer.Hello("127.0.0.1", m_server.Port()));
    EXPECT_FALSE(mailer.AddRecipient("", "Nobody"));
    // With no recipient accepted, FormatHeader has no value. Send checks for the sender first and
    // for the header second, as the two error texts show.
    EXPECT_FALSE(mailer.FormatHeader().has_value());
    EXPECT_FALSE(mailer.Send());
    EXPECT_EQ(mailer.GetLastErrorText(), "Please specifiy a sender email address");
    mailer.SetSenderEmail("alarms@example.com");
    EXPECT_FALSE(mailer.Send());
    EXPECT_EQ(mailer.GetLastErrorText(), "Failed to format message header");
    mailer.Disconnect();
    ASSERT_TRUE(m_server.WaitForSessions(1));
    EXPECT_EQ(m_server.Lines(), (Lines{"EHLO 127.0.0.1", "QUIT"}));

    // Without a sender name there is no From line; a name, also an empty one, gives one.
    ASSERT_TRUE(mailer.AddRecipient("x@example.com", "Ops Team"));
    // FormatHeader now has a value because a recipient exists. The recipient's name is written
    // directly before the angle bracket.
    EXPECT_FALSE(mailer.FormatHeader()->contains("From:"));
    EXPECT_TRUE(mailer.FormatHeader()->contains("\r\nTo: Ops Team<x@example.com>\r\n"));
    mailer.SetSenderName("");
    // An empty sender name still produces a From line, with two spaces before the address.
    EXPECT_TRUE(mailer.FormatHeader()->contains("\r\nFrom:  <alarms@example.com>\r\n"));
}

TEST(FastSmtpText, TranscriptCutsLinesAtLineBreakPairs)
{
    struct Case
    {
        QByteArray strText;
        QByteArray strSent;
    };
    // Only CR LF ends a transcript entry: LF CR and a bare LF stay inside one entry. A text
    // without a final CR LF gets one added, even a lone dot.
    const Case cases[] = {
        {"HELO x\r\n", "=>   HELO x\r\n"},
        {"A\r\nB", "=>   A\r\n=>   B\r\n"},
        {"A\n\rB\r\n", "=>   A\n\r=>   B\r\n"},
        {"A\nB", "=>   A\nB\r\n"},
        {".", "=>   .\r\n"},
    };
    for (const Case& c : cases) {
        CFastSmtp mailer;
        mailer.TraceSend(c.strText);
        EXPECT_EQ(mailer.GetTranscript(), c.strSent) << c.strText.constData();
    }
    CFastSmtp mailer;
    mailer.TraceReceive("250-a\r\n250 b\r\n");
    EXPECT_EQ(mailer.GetTranscript(), "  <= 250-a\r\n  <= 250 b\r\n");
}

TEST(FastSmtpText, ErrorRepliesAreThoseOfTheFourHundredsAndFiveHundreds)
{
    struct Case
    {
        QByteArray strReply;
        bool bError;
    };
    // Only a reply whose leading number lies from 400 to 599 counts as an error. An error also
    // sets the code to -1 and sets the error text to the reply's first line without its CR LF.
    const Case cases[] = {{"451 4.3.0 Later\r\nmore", true},
                          {"599", true},
                          {"400 x", true},
                          {"250 Ok\r\n", false},
                          {"354 go", false},
                          {"600 odd", false},
                          {"399 odd", false},
                          {"no number", false},
                          {"", false}};
    for (const Case& c : cases) {
        CFastSmtp mailer;
        EXPECT_EQ(mailer.IsErrorReply(c.strReply), c.bError ? TRUE : FALSE) << c.strReply.constData();
        EXPECT_EQ(mailer.GetLastErrorCode(), c.bError ? -1 : 0);
    }
    CFastSmtp mailer;
    mailer.IsErrorReply("451 4.3.0 Later\r\nmore");
    EXPECT_EQ(mailer.GetLastErrorText(), "451 4.3.0 Later");
}

TEST(FastSmtpText, Base64OfTheRfcVectors)
{
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [pIn, pOut] : cases)
        EXPECT_EQ(Base64Encode(QByteArray(pIn)), QByteArray(pOut)) << pIn;
    // Input with a high byte and a NUL byte checks that encoding works on raw bytes, not on text.
    EXPECT_EQ(Base64Encode(QByteArray("\xFF\xFE\x00", 3)), "//4A");
}
