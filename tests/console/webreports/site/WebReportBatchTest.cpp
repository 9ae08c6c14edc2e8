// The unattended run "VantrelConsole -web_reports" as cron starts it: no display, a test root, a
// SQLite data source, and the site uploaded to a loopback FTP server.
#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"
#include "console/webreports/ScheduledTask.h"
#include "console/webreports/WebReportDefns.h"
#include "platform/registry/RegKey.h"
#include "platform/scheduler/TaskScheduler.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/LogTables.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CWebReportBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(db);
        db.Close();
        CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);
        CCollectorSimulator collector(strDsn);
        CLogRecordSyslog record;
        record.GetReceivedName() = QStringLiteral("gateway");
        record.GetMessage() = QStringLiteral("disk full");
        collector.Write(record);

        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
        ASSERT_TRUE(m_siteRoot.isValid());
        CLogQuerySyslog query;
        query.SetName(QStringLiteral("all"));
        query.SetFlags(0);
        query.SetMaxRecords(50);
        QStringList astrQuery;
        CLogQueryDefsSyslog(query).ToLines(astrQuery);
        CWebReportDefn defn;
        defn.SetEnable(TRUE);
        defn.SetTitle(QStringLiteral("Gateway"));
        defn.SetPlatform(PLATFORM_SYSLOG);
        defn.SetQueryLines(astrQuery);
        CAppPaths::GetInstance().CreateCommonDataFolder();
        m_defns.Add(defn);
        m_defns.SetRootFolder(m_siteRoot.path());
        m_defns.SetFTPEnable(TRUE);
        m_defns.SetFTPPlainAllowed(TRUE);
        m_defns.SetFTPHostname(m_server.HostAndPort());
        m_defns.SetFTPDirectory(QStringLiteral("/"));
        m_defns.SetFTPUsername(m_server.User());
        m_defns.SetFTPPassword(m_server.Password());
    }

    // The batch as cron runs it: no display at all.
    int RunBatch(QString& strError)
    {
        QProcess console;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* pszName : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(pszName));
        console.setProcessEnvironment(environment);
        console.start(QStringLiteral(VANTREL_CONSOLE_PROGRAM), {QStringLiteral("-web_reports")});
        EXPECT_TRUE(console.waitForFinished(120000));
        strError = QString::fromLocal8Bit(console.readAllStandardError());
        return console.exitStatus() == QProcess::NormalExit ? console.exitCode() : -1;
    }

    // The one site folder below the root; empty when there is none.
    QString SiteFolder() const
    {
        QDirIterator it(m_siteRoot.filePath(QStringLiteral("WebReports")), {QStringLiteral("index.htm")},
                        QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
    }

    CFakeFtpServer m_server;
    QTemporaryDir m_siteRoot;
    CWebReportDefns m_defns;
};

TEST_F(CWebReportBatchTest, TheBatchBuildsTheSiteUploadsItAndStampsTheRun)
{
    ASSERT_TRUE(m_defns.Save());
    QString strError;
    EXPECT_EQ(RunBatch(strError), 0) << strError.toStdString();

    const QString strSite = SiteFolder();
    ASSERT_FALSE(strSite.isEmpty()) << strError.toStdString();
    const QString strRelative = QDir(m_siteRoot.path()).relativeFilePath(strSite);
    // What the server's side holds: the run's folder with every page and picture, and report.htm.
    const QDir remote(m_server.Home());
    for (const char* pszFile : {"index.htm", "main.htm", "side.htm", "van_trel_report_00000.htm",
                                "Tarvex_info_icon.gif", "Tarvex_vantrel_small.jpg"}) {
        const QString strFile = strRelative + u'/' + QString::fromLatin1(pszFile);
        EXPECT_TRUE(remote.exists(strFile)) << strFile.toStdString() << "\n"
                                            << m_server.ServerOutput().toStdString();
    }
    QFile remotePicture(remote.filePath(strRelative + QStringLiteral("/Tarvex_vantrel_small.jpg")));
    QFile localPicture(strSite + QStringLiteral("/Tarvex_vantrel_small.jpg"));
    ASSERT_TRUE(remotePicture.open(QIODevice::ReadOnly) && localPicture.open(QIODevice::ReadOnly));
    EXPECT_EQ(remotePicture.readAll(), localPicture.readAll());
    EXPECT_TRUE(remote.exists(QStringLiteral("WebReports/report.htm")));
    // The log stays local and names no password.
    EXPECT_FALSE(remote.exists(strRelative + QStringLiteral("/FTPUpload.txt")));
    QFile log(strSite + QStringLiteral("/FTPUpload.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Copying report.htm")) << text.toStdString();
    EXPECT_FALSE(text.contains(m_server.Password().toUtf8()));
    EXPECT_TRUE(CTaskScheduler::LastRun(QString::fromUtf16(CWebReportSchedule::JOB_NAME)).has_value());
}

TEST_F(CWebReportBatchTest, AWrongPasswordFailsTheRunAndTheLogSaysWhy)
{
    m_defns.SetFTPPassword(QStringLiteral("wrong"));
    ASSERT_TRUE(m_defns.Save());
    QString strError;
    const int nExitCode = RunBatch(strError);
    EXPECT_NE(nExitCode, 0);
    EXPECT_TRUE(strError.contains(QStringLiteral("upload failed"))) << strError.toStdString();
    QFile log(SiteFolder() + QStringLiteral("/FTPUpload.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Error: ")) << text.toStdString();
    EXPECT_FALSE(text.contains("Copying"));
    EXPECT_FALSE(text.contains("wrong"));
}

// The password as an administrator sets it from a shell, with the registry tool's protected form.
TEST_F(CWebReportBatchTest, APasswordSetWithTheRegistryToolUploads)
{
    m_defns.SetFTPPassword(QString());
    ASSERT_TRUE(m_defns.Save());
    QProcess reg;
    reg.start(QStringLiteral(TARVEX_REG_PROGRAM),
              {QStringLiteral("user"), QStringLiteral("set"), CClientSettings::SectionPath(),
               QStringLiteral("CWebReportDefns::m_strFTPPassword"), QStringLiteral("protected"),
               QStringLiteral("-")});
    reg.write(m_server.Password().toUtf8() + "\n");
    reg.closeWriteChannel();
    ASSERT_TRUE(reg.waitForFinished(30000));
    ASSERT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();

    QString strError;
    EXPECT_EQ(RunBatch(strError), 0) << strError.toStdString();
    const QString strSite = SiteFolder();
    ASSERT_FALSE(strSite.isEmpty()) << strError.toStdString();
    EXPECT_TRUE(QDir(m_server.Home()).exists(QStringLiteral("WebReports/report.htm")))
        << strError.toStdString();
}

// A stored password that the machine key no longer opens (a profile copied from another machine)
// fails the run with the reason, and the server never sees a log-in.
TEST_F(CWebReportBatchTest, APasswordThatCannotBeReadFailsTheUploadWithoutALogIn)
{
    ASSERT_TRUE(m_defns.Save());
    ReplaceMachineKey();
    QString strError;
    EXPECT_EQ(RunBatch(strError), 3) << strError.toStdString();
    const QString SAID =
        QStringLiteral("the FTP password cannot be read - CWebReportDefns::m_strFTPPassword is "
                       "not a protected value of this machine (The data is invalid.)");
    EXPECT_TRUE(strError.contains(SAID)) << strError.toStdString();
    QFile log(SiteFolder() + QStringLiteral("/FTPUpload.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString strLog = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(strLog.contains(QStringLiteral("\tError: ") + SAID + QStringLiteral("\r\n")))
        << strLog.toStdString();
    EXPECT_FALSE(strLog.contains(QStringLiteral("Connecting")));
    EXPECT_FALSE(m_server.ServerOutput().contains(QStringLiteral("logged in")));
}

// A page whose stored query cannot be read, or fails on its database, fails the run: the summary
// counts it and the exit status says that the site is incomplete.
TEST_F(CWebReportBatchTest, PagesWhoseQueryCannotBeReadOrRunFailTheRun)
{
    // A list value split into lines of its own, as files were once read.
    CWebReportDefn unreadable = *m_defns.GetAt(0);
    unreadable.SetTitle(QStringLiteral("Split"));
    unreadable.SetQueryLines({"100 Errors", "112 0", "1", "2", "-@-"});
    m_defns.Add(unreadable);
    // The second database exists but has no log tables.
    CDatabaseSettings::Get()->SetSecondaryDsn(TestDataSources::Add(TestDataSources::Backend::Sqlite));
    CWebReportDefn missingTable = *m_defns.GetAt(0);
    missingTable.SetTitle(QStringLiteral("Missing table"));
    missingTable.SetDatabase(CDatabaseSettings::SECONDARY);
    m_defns.Add(missingTable);
    m_defns.SetFTPEnable(FALSE);
    ASSERT_TRUE(m_defns.Save());

    QString strError;
    // The site is incomplete (CVantrelConsoleApp::EXIT_SITE_INCOMPLETE).
    EXPECT_EQ(RunBatch(strError), 2) << strError.toStdString();
    EXPECT_TRUE(strError.contains(QStringLiteral(" 2 failed,"))) << strError.toStdString();
    EXPECT_TRUE(strError.contains(QStringLiteral("Web report \"Split\"")));
    EXPECT_TRUE(strError.contains(QStringLiteral("Web report \"Missing table\"")));
    // The site is there all the same.
    EXPECT_FALSE(SiteFolder().isEmpty());
}

// Another account planted links where the run makes its folders, in a root folder it could write:
// at WebReports, and at the year's folders below a WebReports of the run's own. The run writes
// nothing through them, fails, and says which folder is a link.
TEST_F(CWebReportBatchTest, ALinkAtAFolderOfTheSiteFailsTheRunAndTheFolderItPointsAtStaysAsItWas)
{
    m_defns.SetFTPEnable(FALSE);
    ASSERT_TRUE(m_defns.Save());
    const QString strWebReports = m_siteRoot.filePath(QStringLiteral("WebReports"));
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    QFile page(target.filePath(QStringLiteral("report.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("the owner's page\n");
    page.close();
    // The run's year, and the next one should the run start after midnight on New Year's Eve.
    const int nYear = QDate::currentDate().year();
    const struct
    {
        const char* pszWhat;
        QStringList astrLinks;
    } cases[] = {
        {"at WebReports", {strWebReports}},
        {"at the year's folder",
         {strWebReports + u'/' + QString::number(nYear), strWebReports + u'/' + QString::number(nYear + 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A link is removed, never the folder it points at.
        ASSERT_TRUE(QFileInfo(strWebReports).isSymLink() ? QFile::remove(strWebReports)
                                                         : QDir(strWebReports).removeRecursively());
        for (const QString& strLink : c.astrLinks) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(strLink).path()));
            ASSERT_TRUE(QFile::link(target.path(), strLink));
        }

        QString strError;
        // The site is incomplete (CVantrelConsoleApp::EXIT_SITE_INCOMPLETE).
        EXPECT_EQ(RunBatch(strError), 2) << strError.toStdString();
        EXPECT_TRUE(strError.contains(QStringLiteral("nothing was generated"))) << strError.toStdString();
        EXPECT_TRUE(std::any_of(c.astrLinks.begin(), c.astrLinks.end(), [&](const QString& strLink) {
            return strError.contains(strLink + QStringLiteral(" is a link"));
        })) << strError.toStdString();
        EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("report.htm")});
        QFile kept(target.filePath(QStringLiteral("report.htm")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "the owner's page\n");
    }
}

} // namespace
