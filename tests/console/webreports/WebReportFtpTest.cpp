/*
 * Tests the FTP upload of a generated web report site, and the access test, against a loopback
 * fake FTP server with its own home folder. The fixture replaces the retry pause with a recorder,
 * builds accounts from the server's user and password, and writes the site's files into a
 * temporary folder. Each log entry holds a prefix, a tab and a message, and Messages keeps only
 * the messages. The tests compare the files that reach the server's home byte for byte with the
 * local ones. They also check the logged FTP dialogue, the saved root address and that no password
 * reaches the log.
 */
#include "console/webreports/WebReportFtp.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "console/webreports/WebReportDefns.h"

#include "tests/support/FakeFtpServer.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives "<missing>" when the file cannot be opened, so a failed comparison shows that the file
// never arrived rather than that it was empty.
QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class WebReportFtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records each pause in milliseconds instead of sleeping, so retries run at once and a
        // test can check how often and how long the upload waited.
        CWebReportFtp::SetRetryPause([this](int nMs) { m_anPauses.append(nMs); });
        ASSERT_TRUE(m_local.isValid());
    }
    // Clears the hook set in SetUp, so the recorder, which captures this fixture, is not left
    // behind once the fixture is gone.
    void TearDown() override { CWebReportFtp::SetRetryPause({}); }

    void StartServer() { ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString(); }

    // The loopback server offers no TLS unless SetTls was called, so an account must allow plain
    // FTP for most tests to log in at all.
    FTP_ACCOUNT Account(const QString& strDirectory = {}) const
    {
        FTP_ACCOUNT account;
        account.strHost = m_server.HostAndPort();
        account.strDirectory = strDirectory;
        account.strUser = m_server.User();
        account.strPassword = m_server.Password();
        account.bAllowPlain = true;
        return account;
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function and so
    // work only in functions returning void.
    QString WriteLocal(const QString& strName, const QByteArray& data)
    {
        const QString strPath = m_local.filePath(strName);
        QFile file(strPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return strPath;
    }

    // A site of one run: two pages, a JPEG and a GIF with CR LF bytes that only a binary
    // transfer keeps, and the root page.
    WEB_SITE_FILES SmallSite()
    {
        WEB_SITE_FILES site;
        site.astrFolderChain = {QStringLiteral("WebReports"), QStringLiteral("2026"),
                                QStringLiteral("December-05-0100")};
        site.astrWrittenFiles = {WriteLocal("index.htm", "<html>\nindex\n</html>\n"),
                                 WriteLocal("page 1.htm", "<html>\npage\n</html>\n"),
                                 WriteLocal("Tarvex_logo.jpg", QByteArray("\xFF\xD8\r\n\x00\r\x1A", 8)),
                                 WriteLocal("ARROW.GIF", QByteArray("GIF89a\r\n\x00", 9))};
        site.strRootPage = WriteLocal("root.htm", "<html>\nroot\n</html>\n");
        return site;
    }

    // Strips everything up to the first tab, for example "stamp\tCopying index.htm" gives "Copying
    // index.htm". An entry with no tab, or with the tab first, fails the check but is still kept:
    // mid(0) returns the whole entry.
    static QStringList Messages(const QStringList& astrLog)
    {
        QStringList astrMessages;
        for (const QString& strEntry : astrLog) {
            const qsizetype nTab = strEntry.indexOf(u'\t');
            EXPECT_GT(nTab, 0) << strEntry.toStdString();
            astrMessages.append(strEntry.mid(nTab + 1));
        }
        return astrMessages;
    }

    // Searches the whole entry, prefix included, so the password may not appear in either part.
    void ExpectNoSecret(const QStringList& astrLog) const
    {
        for (const QString& strEntry : astrLog)
            EXPECT_FALSE(strEntry.contains(m_server.Password())) << strEntry.toStdString();
    }

    CFakeFtpServer m_server;
    QTemporaryDir m_local;
    // Durations passed to the retry pause hook, in the order the upload asked for them.
    QList<int> m_anPauses;
};

TEST_F(WebReportFtpTest, ASmallSiteArrivesFileByFileWithEveryStepLogged)
{
    StartServer();
    // An old address is saved first so that the test can see the upload replace it.
    CWebReportFtp::SaveRemoteRoot(QStringLiteral("http://old.example.org/report.htm"));
    const WEB_SITE_FILES site = SmallSite();
    // The log starts with an entry of its own, which the second run must have cleared.
    QStringList astrLog{QStringLiteral("left over")};
    QString strRemoteRoot;
    // A directory of only spaces counts as none, so the site goes below the server's home folder.
    ASSERT_TRUE(CWebReportFtp::UploadFTP(Account(QStringLiteral("  ")), site, astrLog, strRemoteRoot))
        << Messages(astrLog).join(u'\n').toStdString();

    // The folder chain becomes the path of the run's folder below the home.
    const QString strRun = m_server.Home() + "/WebReports/2026/December-05-0100/";
    EXPECT_EQ(QDir(strRun).entryList(QDir::Files, QDir::Name),
              QStringList({"ARROW.GIF", "Tarvex_logo.jpg", "index.htm", "page 1.htm"}));
    EXPECT_EQ(ReadBytes(strRun + "index.htm"), "<html>\nindex\n</html>\n");
    EXPECT_EQ(ReadBytes(strRun + "page 1.htm"), "<html>\npage\n</html>\n");
    EXPECT_EQ(ReadBytes(strRun + "Tarvex_logo.jpg"), QByteArray("\xFF\xD8\r\n\x00\r\x1A", 8));
    EXPECT_EQ(ReadBytes(strRun + "ARROW.GIF"), QByteArray("GIF89a\r\n\x00", 9));
    // The root page is stored as report.htm in the first folder of the chain, not in the run's
    // folder.
    EXPECT_EQ(ReadBytes(m_server.Home() + "/WebReports/report.htm"), "<html>\nroot\n</html>\n");

    // The returned address uses http with the same host and port and the path of report.htm.
    const QString strAddress = QStringLiteral("http://%1/WebReports/report.htm").arg(m_server.HostAndPort());
    EXPECT_EQ(strRemoteRoot, strAddress);
    EXPECT_EQ(CWebReportFtp::GetRemoteRoot(), strAddress);

    const QStringList astrMessages = Messages(astrLog);
    ExpectNoSecret(astrLog);
    EXPECT_EQ(astrMessages.value(0),
              QStringLiteral("Connecting to %1 as webuser").arg(m_server.HostAndPort()));
    EXPECT_TRUE(astrMessages.contains("> USER ***"));
    EXPECT_TRUE(astrMessages.contains("> PASS ***"));
    EXPECT_TRUE(astrMessages.contains("230 Login successful."));
    EXPECT_TRUE(astrMessages.contains(QStringLiteral("Current URL is ftp://%1").arg(m_server.HostAndPort())));
    EXPECT_TRUE(astrMessages.contains("> MKD /WebReports/2026/December-05-0100"));
    for (const char* pszName : {"index.htm", "page 1.htm", "Tarvex_logo.jpg", "ARROW.GIF", "report.htm"})
        EXPECT_EQ(astrMessages.count(QStringLiteral("Copying %1").arg(pszName)), 1) << pszName;
    // Five transfers: the four site files and the root page.
    EXPECT_EQ(astrMessages.count("226 Transfer complete."), 5);
    // The QUIT reply ends the log, so "Closing" is third from last.
    EXPECT_EQ(astrMessages.value(astrMessages.size() - 3), "Closing");
    EXPECT_TRUE(astrMessages.last().startsWith("221")) << astrMessages.join(u'\n').toStdString();
    // Pictures go in binary mode, pages in ASCII.
    const qsizetype nLogo = astrMessages.indexOf("> STOR /WebReports/2026/December-05-0100/Tarvex_logo.jpg");
    const qsizetype nIndex = astrMessages.indexOf("> STOR /WebReports/2026/December-05-0100/index.htm");
    ASSERT_GT(nLogo, 0);
    ASSERT_GT(nIndex, 0);
    EXPECT_TRUE(astrMessages.mid(0, nLogo).lastIndexOf("> TYPE I") > nIndex);
    EXPECT_TRUE(astrMessages.mid(0, nIndex).contains("> TYPE A"));

    // A second run of the same minute finds the folders and replaces the files.
    QString strAgain;
    // The same log list is passed again; it must be replaced, not appended to.
    ASSERT_TRUE(CWebReportFtp::UploadFTP(Account(), site, astrLog, strAgain));
    EXPECT_FALSE(Messages(astrLog).join(u'\n').contains("> MKD"));
    EXPECT_FALSE(astrLog.contains("left over"));
    // Still four files, because each upload overwrote the file of the same name.
    EXPECT_EQ(QDir(strRun).entryList(QDir::Files).size(), 4);
}

TEST_F(WebReportFtpTest, AWrongPasswordEndsWithTheServersRefusalAndNoSecret)
{
    StartServer();
    CWebReportFtp::SaveRemoteRoot(QStringLiteral("http://old.example.org/report.htm"));
    FTP_ACCOUNT account = Account();
    account.strPassword = QStringLiteral("wrong-Pa55word");
    QStringList astrLog;
    // A failing upload must leave the output address, and the saved one, as they were.
    QString strRemoteRoot = QStringLiteral("kept");
    EXPECT_FALSE(CWebReportFtp::UploadFTP(account, SmallSite(), astrLog, strRemoteRoot));

    const QStringList astrMessages = Messages(astrLog);
    ASSERT_GE(astrMessages.size(), 3);
    EXPECT_TRUE(astrMessages[0].startsWith("Connecting to "));
    // The error comes straight after the connecting line, before any other dialogue.
    EXPECT_TRUE(astrMessages[1].startsWith("Error: ")) << astrMessages[1].toStdString();
    EXPECT_TRUE(astrMessages.contains("530 Authentication failed."))
        << astrMessages.join(u'\n').toStdString();
    EXPECT_FALSE(astrMessages.join(u'\n').contains("Copying"));
    for (const QString& strEntry : astrLog)
        EXPECT_FALSE(strEntry.contains("wrong-Pa55word")) << strEntry.toStdString();
    EXPECT_EQ(strRemoteRoot, "kept");
    EXPECT_EQ(CWebReportFtp::GetRemoteRoot(), "http://old.example.org/report.htm");

    // The log list is reused; TestAccess logs the same refusal from the server.
    EXPECT_FALSE(CWebReportFtp::TestAccess(account, astrLog));
    EXPECT_TRUE(Messages(astrLog).contains("530 Authentication failed."));
}

TEST_F(WebReportFtpTest, UnreadableFilesAreRetriedThriceAndTheRestGoesOn)
{
    StartServer();
    CWebReportFtp::SaveRemoteRoot(QStringLiteral("http://old.example.org/report.htm"));
    WEB_SITE_FILES site = SmallSite();
    // A file that does not exist is put first, so the failure comes before any good file.
    site.astrWrittenFiles.insert(0, m_local.filePath("gone.htm"));
    // Without the root page on the server, the address of the last good upload stays.
    site.strRootPage = m_local.filePath("gone-root.htm");
    QStringList astrLog;
    QString strRemoteRoot = QStringLiteral("kept");
    EXPECT_FALSE(CWebReportFtp::UploadFTP(Account(), site, astrLog, strRemoteRoot));

    const QStringList astrMessages = Messages(astrLog);
    // Three attempts per unreadable file with one pause between attempts: two pauses each for
    // gone.htm and report.htm, four of 500 ms in all.
    EXPECT_EQ(astrMessages.count("Copying gone.htm"), 3);
    EXPECT_EQ(astrMessages.count("Copying report.htm"), 3);
    EXPECT_EQ(m_anPauses, (QList<int>{500, 500, 500, 500}));
    // The good files after the failing one are still sent.
    EXPECT_TRUE(QFile::exists(m_server.Home() + "/WebReports/2026/December-05-0100/index.htm"));
    EXPECT_FALSE(QFile::exists(m_server.Home() + "/WebReports/report.htm"));
    EXPECT_EQ(strRemoteRoot, "kept");
    EXPECT_EQ(CWebReportFtp::GetRemoteRoot(), "http://old.example.org/report.htm");
}

TEST_F(WebReportFtpTest, TestAccessShowsTheBaseDirectoryAndChangesNothing)
{
    StartServer();
    ASSERT_TRUE(QDir(m_server.Home()).mkpath("pub/site"));
    QStringList astrLog;
    // The trailing space is trimmed before the CWD is sent.
    ASSERT_TRUE(CWebReportFtp::TestAccess(Account(QStringLiteral("/pub/site ")), astrLog));
    const QStringList astrMessages = Messages(astrLog);
    EXPECT_TRUE(astrMessages.contains("> CWD /pub/site"));
    EXPECT_TRUE(astrMessages.contains(
        QStringLiteral("Current URL is ftp://%1/pub/site").arg(m_server.HostAndPort())));
    EXPECT_TRUE(astrMessages.contains("Closing"));
    EXPECT_FALSE(astrMessages.join(u'\n').contains("STOR"));
    ExpectNoSecret(astrLog);
}

// No text of the settings or the site may add a command or change where the session goes.
TEST_F(WebReportFtpTest, NamesThatWouldAddCommandsAreRefused)
{
    StartServer();
    ASSERT_TRUE(QDir(m_server.Home()).mkpath("victim"));
    WEB_SITE_FILES site;
    // A CR LF in a folder name, and in the base directory, must not start a second command.
    site.astrFolderChain = {QStringLiteral("WebReports\r\nRMD /victim")};
    QStringList astrLog;
    QString strRemoteRoot;
    CWebReportFtp::UploadFTP(Account(QStringLiteral("/\r\nRMD /victim")), site, astrLog, strRemoteRoot);
    // The folder must still exist and no RMD may appear in the log, so the injected command was
    // never sent.
    EXPECT_TRUE(QDir(m_server.Home() + "/victim").exists());
    EXPECT_FALSE(Messages(astrLog).join(u'\n').contains("> RMD"));

    FTP_ACCOUNT account = Account();
    account.strHost = QStringLiteral("evil.example.org/x@127.0.0.1:%1").arg(m_server.Port());
    EXPECT_FALSE(CWebReportFtp::TestAccess(account, astrLog));
    EXPECT_TRUE(Messages(astrLog).value(1).startsWith("Error: ")) << astrLog.join(u'\n').toStdString();
}

// A base directory that never reaches the server (a line break in it) gets no reply that says why:
// the log says it, and where the site went instead.
TEST_F(WebReportFtpTest, ABaseDirectoryThatIsRefusedIsLoggedWithWhereTheSiteWent)
{
    StartServer();
    QStringList astrLog;
    QString strRemoteRoot;
    ASSERT_TRUE(
        CWebReportFtp::UploadFTP(Account(QStringLiteral("/pub\nsite")), SmallSite(), astrLog, strRemoteRoot))
        << astrLog.join(u'\n').toStdString();
    const QStringList astrMessages = Messages(astrLog);
    const QString strHome = QStringLiteral("ftp://%1").arg(m_server.HostAndPort());
    EXPECT_TRUE(astrMessages.contains(QStringLiteral("Failed: A name holds a line break: \"CWD /pub site\"")))
        << astrMessages.join(u'\n').toStdString();
    EXPECT_TRUE(astrMessages.contains(
        QStringLiteral("The base directory \"/pub site\" was not entered: the site goes below %1")
            .arg(strHome)));
    EXPECT_TRUE(QFile::exists(m_server.Home() + "/WebReports/2026/December-05-0100/index.htm"));
    EXPECT_EQ(strRemoteRoot, QStringLiteral("http://%1/WebReports/report.htm").arg(m_server.HostAndPort()));

    // TestAccess also succeeds and logs the same note about where the site would go.
    EXPECT_TRUE(CWebReportFtp::TestAccess(Account(QStringLiteral("/pub\nsite")), astrLog));
    EXPECT_TRUE(Messages(astrLog).contains(
        QStringLiteral("The base directory \"/pub site\" was not entered: the site goes below %1")
            .arg(strHome)));
}

TEST_F(WebReportFtpTest, PlainFtpOnlyWhenTheSettingsAllowIt)
{
    StartServer();
    FTP_ACCOUNT account = Account();
    // With plain FTP refused and a server that offers no TLS, the session stops before the
    // password is sent.
    account.bAllowPlain = false;
    QStringList astrLog;
    EXPECT_FALSE(CWebReportFtp::TestAccess(account, astrLog));
    const QStringList astrMessages = Messages(astrLog);
    EXPECT_TRUE(astrMessages.value(1).startsWith("Error: ")) << astrMessages.join(u'\n').toStdString();
    EXPECT_FALSE(astrMessages.contains("> PASS ***"));
}

// The log-in and the dialogue only: the loopback server's TLS on data connections (pyftpdlib
// 1.5 on pyOpenSSL) resets the handshake that libcurl starts before STOR, so transfers over TLS
// are not tried here.
TEST_F(WebReportFtpTest, TlsIsUsedWhenTheServerOffersIt)
{
    QTemporaryDir certificates;
    const CTestCertificate certificate =
        CTestCertificate::Create(certificates.path(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(certificate.IsValid());
    m_server.SetTls(certificate.strCertificateFile, certificate.strKeyFile);
    StartServer();

    // Runs once with plain FTP refused and once allowed: when the server offers TLS it is used
    // either way.
    for (const bool bAllowPlain : {false, true}) {
        FTP_ACCOUNT account = Account();
        account.bAllowPlain = bAllowPlain;
        account.strCaFile = certificate.strCertificateFile;
        QStringList astrLog;
        ASSERT_TRUE(CWebReportFtp::TestAccess(account, astrLog))
            << Messages(astrLog).join(u'\n').toStdString() << m_server.ServerOutput().toStdString();
        const QStringList astrMessages = Messages(astrLog);
        const qsizetype nAuth = astrMessages.indexOf("> AUTH TLS");
        ASSERT_GE(nAuth, 0) << bAllowPlain;
        // 234 is the server's acceptance of AUTH TLS, and it must come before USER.
        EXPECT_TRUE(astrMessages.value(nAuth + 1).startsWith("234"))
            << astrMessages.join(u'\n').toStdString();
        EXPECT_LT(nAuth, astrMessages.indexOf("> USER ***"));
        // Transfers would be protected too.
        EXPECT_TRUE(astrMessages.contains("> PROT P"));
        ExpectNoSecret(astrLog);
    }

    // A certificate that chains to nothing known is refused before the password is sent.
    FTP_ACCOUNT account = Account();
    account.bAllowPlain = false;
    QStringList astrLog;
    EXPECT_FALSE(CWebReportFtp::TestAccess(account, astrLog));
    EXPECT_FALSE(Messages(astrLog).contains("> PASS ***"));
}

} // namespace

// An FTP password that is stored but cannot be opened (the machine key gone or replaced) is
// reported by name with the reason; neither the upload nor the test logs in in its place, and the
// sheet's empty field does not replace it.
TEST_F(WebReportFtpTest, AStoredPasswordThatCannotBeReadLogsInNeverAndStaysStored)
{
    StartServer();
    CAppPaths::GetInstance().CreateCommonDataFolder();
    // Each error message starts with this setting name and a space.
    const QString NAME = QStringLiteral("CWebReportDefns::m_strFTPPassword");
    // One way of storing the password: through the settings class, or through the registry tool
    // reading it from standard input.
    struct Form
    {
        const char* pWhat;
        void (*store)(const QString& strPassword);
    };
    const Form forms[] = {
        {"saved by the Web Reports sheet",
         [](const QString& strPassword) {
             CWebReportDefns defns;
             defns.Load();
             defns.SetFTPPassword(strPassword);
             ASSERT_TRUE(defns.Save());
         }},
        {"set with tarvex-reg ... protected -",
         [](const QString& strPassword) {
             QProcess reg;
             reg.start(ToolPath(QStringLiteral("tarvex-reg")),
                       {QStringLiteral("user"), QStringLiteral("set"), CClientSettings::SectionPath(),
                        QStringLiteral("CWebReportDefns::m_strFTPPassword"), QStringLiteral("protected"),
                        QStringLiteral("-")});
             reg.write(strPassword.toUtf8() + "\n");
             reg.closeWriteChannel();
             // The tool gets up to 60 seconds to finish and must exit with 0.
             ASSERT_TRUE(reg.waitForFinished(60000));
             ASSERT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();
         }},
    };
    // Every kind of key loss is tried with every way of storing the password.
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(loss.pWhat) + ", " + form.pWhat);
            form.store(m_server.Password());
            loss.lose();

            CWebReportDefns defns;
            defns.Load();
            // The password then reads as empty and the error says why.
            EXPECT_EQ(defns.GetFTPPassword(), QString());
            const QString strError = defns.GetFTPPasswordError();
            EXPECT_TRUE(strError.startsWith(NAME + u' ')) << strError.toStdString();
            EXPECT_TRUE(strError.endsWith(QString::fromLatin1(loss.pSaid))) << strError.toStdString();

            // The account carries the empty password together with its error.
            FTP_ACCOUNT account = Account();
            account.strPassword = defns.GetFTPPassword();
            account.strPasswordError = strError;
            QStringList astrLog;
            QString strRemoteRoot;
            EXPECT_FALSE(CWebReportFtp::UploadFTP(account, SmallSite(), astrLog, strRemoteRoot));
            const QStringList astrRefused{QStringLiteral("Error: the FTP password cannot be read - ") +
                                          strError};
            // The whole log is the one refusal, with no connecting line, so no session was opened.
            EXPECT_EQ(Messages(astrLog), astrRefused);
            EXPECT_FALSE(CWebReportFtp::TestAccess(account, astrLog));
            EXPECT_EQ(Messages(astrLog), astrRefused);
            // A refused upload gives back no address.
            EXPECT_EQ(strRemoteRoot, QString());

            // What the sheet gives back when nobody typed a new one.
            defns.SetFTPPassword(QString());
            ASSERT_TRUE(defns.Save());
            CWebReportDefns reloaded;
            reloaded.Load();
            EXPECT_EQ(reloaded.GetFTPPasswordError(), strError);
        }
    }
    // After all the cases the server saw no log-in, and its home holds nothing.
    EXPECT_FALSE(m_server.ServerOutput().contains(QStringLiteral("logged in")))
        << m_server.ServerOutput().toStdString();
    EXPECT_TRUE(QDir(m_server.Home()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
