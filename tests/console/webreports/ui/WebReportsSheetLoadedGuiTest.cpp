// The Web Reports sheet and the Save As Web Report dialog over a real database (both drivers):
// "&Generate" with and without a working upload, and the test pages of "&Test".
#include "console/webreports/ui/WebReportSaveDlg.h"
#include "console/webreports/ui/WebReportsSheet.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQuery.h"
#include "console/records/LogRecords.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/QueryCommands.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/OwnListCtrl.h"
#include "console/webreports/WebReportFtp.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/TestDataSources.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the whole file as UTF-8 and gives an empty string when it cannot be opened, so a missing
// page makes the later contains() checks fail instead of stopping the test.
QString ReadText(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The files below a folder, relative to it.
QStringList Tree(const QString& strFolder)
{
    QStringList astrFiles;
    // Walks every nested folder for plain files; the paths are made relative so checks like
    // "WebReports/report.htm" hold whatever the temporary folder is called.
    QDirIterator it(strFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        astrFiles.append(QDir(strFolder).relativeFilePath(it.next()));
    return astrFiles;
}

// One enabled Syslog definition with a comment, over two rows of which the exclusion list
// drops one.
class CWebReportsSheetLoadedGuiTest : public CGuiTest,
                                      public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    // The PostgreSQL run is skipped when no test server is configured; the SQLite run always
    // proceeds.
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CAppPaths::GetInstance().CreateCommonDataFolder();
        // Each test gets its own data source for the backend; its log tables are created before
        // the collector writes to it.
        m_strDsn = TestDataSources::Add(GetParam());
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        // Definitions that name the primary database now read this data source; TearDown points it
        // back at the default.
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        CWebReportDefn::SetTimeFrameReader(&QueryLinesTimeFrame);
        // The retry pause is replaced by one that returns at once, so the failed upload does not
        // wait between attempts.
        CWebReportFtp::SetRetryPause([](int) {});
        // This exclusion is what drops "noise from the gateway" when excluding is switched on, as
        // the switch test checks.
        m_exclusion.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("noise"));
        // The shared list points at a member of the fixture, so TearDown must clear it before the
        // member is destroyed.
        CSharedExclusionList::Get().SetList(&m_exclusion);
        CCollectorSimulator collector(m_strDsn);
        // Two rows from the same sender: one the exclusion matches, one it keeps.
        for (const char* pszMessage : {"noise from the gateway", "kept from the gateway"}) {
            CLogRecordSyslog record;
            record.GetReceivedName() = QStringLiteral("gateway");
            record.GetMessage() = QString::fromLatin1(pszMessage);
            collector.Write(record);
        }
        // The temporary folder must exist, since it becomes the site's root folder below and the
        // generated pages land in it.
        ASSERT_TRUE(m_site.isValid());
        CWebReportDefn defn;
        defn.SetPlatform(PLATFORM_SYSLOG);
        defn.SetTitle(QStringLiteral("Gateway"));
        defn.SetComment(QStringLiteral("Stored comment"));
        defn.SetEnable(TRUE);
        defn.SetDatabase(CDatabaseSettings::PRIMARY);
        // The stored query lines come from a fresh query for the platform, so the page lists every
        // row of the table.
        defn.SetQueryLines(QueryToLines(PLATFORM_SYSLOG, *NewQueryOf(PLATFORM_SYSLOG)));
        m_defns.Add(defn);
        m_defns.SetRootFolder(m_site.path());
    }
    void TearDown() override
    {
        // Undoes every process-wide setting SetUp made, so the next test, possibly on the other
        // backend, starts from the defaults.
        CSharedExclusionList::Get().SetList(nullptr);
        CWebReportFtp::SetRetryPause({});
        CWebReportDefn::SetTimeFrameReader({});
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // Turns on the upload for the definitions; the directory is left empty, so the pages go under
    // the login's home, which the first test reads through server.Home().
    void SetFtp(const QString& strHost, const QString& strUser, const QString& strPassword)
    {
        m_defns.SetFTPEnable(TRUE);
        m_defns.SetFTPPlainAllowed(TRUE);
        m_defns.SetFTPHostname(strHost);
        m_defns.SetFTPUsername(strUser);
        m_defns.SetFTPPassword(strPassword);
        m_defns.SetFTPDirectory(QString());
    }

    QString m_strDsn;
    // Opened only so the log tables can be created; the sheet reaches the data through the primary
    // DSN.
    CDatabase m_db;
    CExclusionList m_exclusion;
    QTemporaryDir m_site;
    CWebReportDefns m_defns;
};

TEST_P(CWebReportsSheetLoadedGuiTest, GenerateWritesTheSiteUploadsItAndOpensTheWebAddress)
{
    CFakeFtpServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    SetFtp(server.HostAndPort(), server.User(), server.Password());
    CWebReportsSheet sheet(nullptr, m_defns);
    sheet.show();
    sheet.GetPageDefn()->GetButton(CWebReportsPageDefn::IDC_GENERATE)->click();

    // On failure, the text of the first prompt is printed to show what went wrong.
    EXPECT_TRUE(Prompter().Prompts().isEmpty()) << Prompter().Prompts().value(0).strText.toStdString();
    const QStringList astrLocal = Tree(m_site.path());
    const QStringList astrRemote = Tree(server.Home());
    // Exactly one root page, at any depth, on each side: generation wrote the site locally and the
    // upload copied it.
    EXPECT_TRUE(astrLocal.filter(QStringLiteral("/index.htm")).size() == 1)
        << astrLocal.join(' ').toStdString();
    EXPECT_TRUE(astrRemote.filter(QStringLiteral("/index.htm")).size() == 1)
        << astrRemote.join(' ').toStdString();
    EXPECT_TRUE(astrRemote.contains(QStringLiteral("WebReports/report.htm")))
        << astrRemote.join(' ').toStdString();
    // A working upload opens only the report's web address on the server's host and port, not a
    // local file.
    EXPECT_EQ(Prompter().Opened(),
              QStringList({QStringLiteral("http://%1/WebReports/report.htm").arg(server.HostAndPort())}));
    // Column 1 of the FTP page's log holds the lines of the exchange; the server's transfer reply
    // must be among them while the password never appears.
    const COwnListCtrl* pLog = sheet.GetPageFTP()->GetLogList();
    QStringList astrTexts;
    for (int nRow = 0; nRow < pLog->GetItemCount(); ++nRow)
        astrTexts.append(pLog->GetItemText(nRow, 1));
    EXPECT_TRUE(astrTexts.contains("226 Transfer complete.")) << astrTexts.join(u'\n').toStdString();
    EXPECT_FALSE(astrTexts.join(u'\n').contains(server.Password()));
    // The FTP page is brought forward so the screenshot shows its log.
    sheet.GetTabs()->setCurrentWidget(sheet.GetPageFTP());
    Screenshot(&sheet);
}

TEST_P(CWebReportsSheetLoadedGuiTest, AFailedUploadIsSaidTheLogStaysAndTheLocalRootPageOpens)
{
    // A port where nothing listens: the server's own, after it has gone.
    QString strHost;
    {
        // The server is started only to get a free port; leaving the block destroys it, so nothing
        // listens on that port afterwards.
        CFakeFtpServer gone;
        ASSERT_TRUE(gone.Start()) << gone.Error().toStdString();
        strHost = gone.HostAndPort();
    }
    SetFtp(strHost, QStringLiteral("webuser"), QStringLiteral("Upl0ad-pass"));
    CWebReportsSheet sheet(nullptr, m_defns);
    sheet.show();
    sheet.GetPageDefn()->GetButton(CWebReportsPageDefn::IDC_GENERATE)->click();

    // A failed upload gives exactly one prompt, which points at the FTP page's log, and that log
    // keeps its lines.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "The upload failed; the FTP page shows its log.");
    EXPECT_GT(sheet.GetPageFTP()->GetLogList()->GetItemCount(), 0);
    // Instead of a web address, the local root page is opened: a path under the site folder that
    // exists.
    ASSERT_EQ(Prompter().Opened().size(), 1);
    EXPECT_TRUE(Prompter().Opened()[0].startsWith(m_site.path())) << Prompter().Opened()[0].toStdString();
    EXPECT_TRUE(QFile::exists(Prompter().Opened()[0]));
}

// A page whose query failed is written all the same: the box names its query and what the
// database said, and calls no page unwritten; the site opens.
TEST_P(CWebReportsSheetLoadedGuiTest, GenerateNamesAFailedQueryAndDoesNotCallItsPageUnwritten)
{
    // The second data source is added without LogTables::Create, so its query fails with the
    // database's own error.
    CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
    // The second database exists but has no log tables.
    pDatabases->SetSecondaryDsn(TestDataSources::Add(GetParam()));
    // A copy of the stored definition that differs only in title and in reading the secondary
    // database.
    CWebReportDefn missingTable = *m_defns.GetAt(0);
    missingTable.SetTitle(QStringLiteral("Missing table"));
    missingTable.SetDatabase(CDatabaseSettings::SECONDARY);
    m_defns.Add(missingTable);
    CWebReportsSheet sheet(nullptr, m_defns);
    sheet.show();
    sheet.GetPageDefn()->GetButton(CWebReportsPageDefn::IDC_GENERATE)->click();
    // The secondary DSN is restored right after generation, before any ASSERT could end the test
    // and leave it changed.
    pDatabases->SetSecondaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::SECONDARY));

    ASSERT_EQ(Prompter().Prompts().size(), 1);
    const QString strText = Prompter().Prompts()[0].strText;
    EXPECT_TRUE(
        strText.startsWith(QStringLiteral("The query of the page \"Missing table\" could not be run: ")))
        << strText.toStdString();
    // The wording of the missing-table error differs between the two backends, so each run looks
    // for its own.
    EXPECT_TRUE(strText.contains(GetParam() == TestDataSources::Backend::Pg
                                     ? QStringLiteral("does not exist")
                                     : QStringLiteral("no such table")))
        << strText.toStdString();
    EXPECT_FALSE(strText.contains(QStringLiteral("could not be written"))) << strText.toStdString();
    // The box carries the button's name as its caption.
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Generate");
    ASSERT_EQ(Prompter().Opened().size(), 1);
    EXPECT_TRUE(QFile::exists(Prompter().Opened()[0]));
    // Both pages are there.
    EXPECT_EQ(Tree(m_site.path()).filter(QStringLiteral("/van_trel_report_")).size(), 2)
        << Tree(m_site.path()).join(' ').toStdString();
}

TEST_P(CWebReportsSheetLoadedGuiTest, AStoredDefinitionsTestFollowsTheExclusionSwitch)
{
    CWebReportsSheet sheet(nullptr, m_defns);
    sheet.show();
    CWebReportsPageDefn* pPage = sheet.GetPageDefn();
    // The first row is selected so that Test acts on the stored definition.
    pPage->GetList()->SelectItem(0, true);
    // Each click opens one more page; last() is the one the click just wrote.
    for (const bool bExclude : {true, false}) {
        SCOPED_TRACE(bExclude ? "excluding" : "not excluding");
        pPage->GetExcludeBox()->setChecked(bExclude);
        pPage->GetButton(CWebReportsPageDefn::IDC_TEST)->click();
        ASSERT_FALSE(Prompter().Opened().isEmpty());
        const QString strPage = ReadText(Prompter().Opened().last());
        EXPECT_TRUE(strPage.contains(QStringLiteral("kept from the gateway")));
        // The excluded row is on the page only when the exclusion box is unchecked.
        EXPECT_EQ(strPage.contains(QStringLiteral("noise from the gateway")), !bExclude);
        // A stored definition's page carries its comment.
        EXPECT_TRUE(
            strPage.contains(QRegularExpression(QStringLiteral("<blockquote>\\s*<p>\\s*Stored comment"))));
    }
    // Neither run raised a message box.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

TEST_P(CWebReportsSheetLoadedGuiTest, TheDialogsTestPageHasNoCommentBlock)
{
    CWebReportSaveDlg dlg(nullptr, *m_defns.GetAt(0), FALSE);
    dlg.show();
    // The dialog shows the stored comment in its edit box, yet its test page must leave it out.
    EXPECT_EQ(dlg.GetCommentEdit()->toPlainText(), "Stored comment");
    dlg.GetTestButton()->click();
    ASSERT_EQ(Prompter().Opened().size(), 1);
    const QString strPage = ReadText(Prompter().Opened()[0]);
    EXPECT_TRUE(strPage.contains(QStringLiteral("kept from the gateway")));
    // The comment block is a quoted paragraph; the quoted <pre> below it is the page's facts.
    EXPECT_FALSE(strPage.contains(QRegularExpression(QStringLiteral("<blockquote>\\s*<p>"))));
    EXPECT_FALSE(strPage.contains(QStringLiteral("Stored comment")));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CWebReportsSheetLoadedGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
// This instantiation runs every test again on PostgreSQL; SetUp skips each one when no server is
// configured.
INSTANTIATE_TEST_SUITE_P(Pg, CWebReportsSheetLoadedGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
