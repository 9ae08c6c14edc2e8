// Save As Web Report of a report window that loads from a real database on both drivers, and the
// SQL text and column numbers that the dialog is given.
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportColumns.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportViewQueries.h"
#include "console/ui/ReportListCtrl.h"
#include "console/webreports/WebReportDefns.h"
#include "console/webreports/ui/WebReportSaveDlg.h"
#include "platform/odbc/Database.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A report frame held in an MDI area, whose view is used by every test; each test runs once per
// backend.
class CReportViewWebReportGuiTest : public CGuiTest,
                                    public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CAppPaths::GetInstance().CreateCommonDataFolder();
        // While set, views take their default layout from the Syslog platform; TearDown clears it.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        const QString strDsn = TestDataSources::Add(GetParam());
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(db);
        CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);
        // Save As Web Report adds its definitions to this fixture's m_defns, so the tests can
        // inspect them. The lambda captures this, so TearDown clears the source before the fixture
        // is destroyed.
        CReportView::SetWebReportDefnsSource([this] { return &m_defns; });

        m_area.resize(760, 420);
        m_area.show();
        m_pFrame = new CReportFrame;
        // The frame goes into the area as a maximized sub-window; processing the posted events
        // lets the frame build its view before GetView is called.
        m_area.addSubWindow(m_pFrame)->showMaximized();
        ProcessPostedEvents();
        m_pView = m_pFrame->GetView();
    }
    void TearDown() override
    {
        CReportView::SetWebReportDefnsSource({});
        CReportView::SetDefaultLayoutSource({});
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // The SQL text that Save As Web Report offers; the dialog is closed without saving.
    QString OfferedSql()
    {
        QString strSQL;
        // A zero timer fires inside the modal dialog's event loop. It reads the SQL text and
        // rejects the dialog; if no such dialog is active, the result stays empty.
        QTimer::singleShot(0, [&] {
            if (auto* pDlg = qobject_cast<CWebReportSaveDlg*>(QApplication::activeModalWidget())) {
                strSQL = pDlg->GetSqlEdit()->toPlainText();
                pDlg->reject();
            }
        });
        // Returns only after the dialog has closed, by which point the timer has filled strSQL.
        m_pView->OnSaveAsWebReport();
        return strSQL;
    }

    CWebReportDefns m_defns;
    QMdiArea m_area;
    CReportFrame* m_pFrame = nullptr;
    CReportView* m_pView = nullptr;
};

TEST_P(CReportViewWebReportGuiTest, AllDataWithTheDefaultQueryAddsOneEnabledDefinitionOfTheWindowsDatabase)
{
    // Update before trigger, so the action's enabled state is current when it runs; the posted
    // events then carry out the load.
    m_pView->QueryCommands().Update(CReportViewQueries::ID_ALL_RECORDS);
    m_pView->QueryCommands().Action(CReportViewQueries::ID_ALL_RECORDS)->trigger();
    ProcessPostedEvents();
    ASSERT_EQ(m_pView->GetLoadedPlatform(), PLATFORM_ALL);

    QString strTitle;
    QString strSQL;
    // Unlike OfferedSql, this timer clicks OK, so the definition is saved.
    QTimer::singleShot(0, [&] {
        if (auto* pDlg = qobject_cast<CWebReportSaveDlg*>(QApplication::activeModalWidget())) {
            strTitle = pDlg->GetTitleEdit()->text();
            strSQL = pDlg->GetSqlEdit()->toPlainText();
            Screenshot(pDlg);
            pDlg->GetOkButton()->click();
        }
    });
    m_pView->OnSaveAsWebReport();

    EXPECT_EQ(strTitle, "Default Query");
    EXPECT_TRUE(strSQL.startsWith("SELECT TOP ")) << strSQL.toStdString();
    // Saving asked the user nothing.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    ASSERT_EQ(m_defns.GetCount(), 1);
    const CWebReportDefn& defn = *m_defns.GetAt(0);
    EXPECT_TRUE(defn.IsEnabled());
    EXPECT_EQ(defn.GetPlatform(), 9);
    EXPECT_EQ(defn.GetTitle(), "Default Query");
    EXPECT_EQ(defn.GetDatabase(), m_pView->GetDatabase());
    EXPECT_FALSE(defn.GetQueryLines().isEmpty());
    // A fresh set read back from storage holds the definition, so OK also stored it and did not
    // only add it to m_defns.
    CWebReportDefns saved;
    saved.Load();
    ASSERT_EQ(saved.GetCount(), 1);
    EXPECT_EQ(saved.GetAt(0)->GetTitle(), "Default Query");
}

// The SQL text is the query's own, as the dialogs and files write it, not the statement written for
// the database at hand; it stays so when the load could not reach the database.
TEST_P(CReportViewWebReportGuiTest, TheSqlTextIsTheQuerysOwnTextAlsoAfterAFailedLoad)
{
    {
        // The seeding connection lives only in this block and closes before the view loads.
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + m_pView->GetDataSource() + ";", CDatabase::noOdbcDialog));
        LogRows::Add<CODBCOmbrixRecordALL>(db, [](auto& rs) {
            rs.m_FLD_PRIME_KEY = 1;
            // The text holds a percent sign, which the filter below must match literally.
            rs.m_FLD_RECORD_TEXT = QStringLiteral("disk at 50% of its size");
        });
    }
    m_pView->QueryCommands().Update(CReportViewQueries::ID_ALL_RECORDS);
    m_pView->QueryCommands().Action(CReportViewQueries::ID_ALL_RECORDS)->trigger();
    ProcessPostedEvents();
    CLogQueryCore& query = m_pView->QueryOf(PLATFORM_ALL);
    // Filter 1 is set to "50%"; the refresh below loads with it and finds the single row.
    query.Filter(1) = QStringLiteral("50%");
    query.AddFlags(8);
    m_pView->OnRefresh();
    ASSERT_EQ(m_pView->GetList()->GetItemCount(), 1);
    // The WHERE text ends in a blank, and one more stands before ORDER BY.
    const QString strExpected =
        "SELECT TOP 1000 * from TAB_ALL_999 WHERE ([FLD_RECORD_TEXT] LIKE '%50[%]%')  "
        "ORDER BY FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC";
    EXPECT_EQ(OfferedSql(), strExpected);

    const CShortOpenSettings shortOpens;
    // The primary DSN now names a source that cannot be reached, so the refresh loads no rows.
    CDatabaseSettings::Get()->SetPrimaryDsn(TestDataSources::AddUnreachable());
    m_pView->OnRefresh();
    EXPECT_EQ(m_pView->GetList()->GetItemCount(), 0);
    // The offered SQL is unchanged after the failed load.
    EXPECT_EQ(OfferedSql(), strExpected);
    // OfferedSql rejects the dialog each time, so no definition was added.
    EXPECT_EQ(m_defns.GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewWebReportGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewWebReportGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

TEST(ReportViewWebReport, TheSqlTextHasOneBlankBeforeOrderByAndUnknownHeadingsGetZero)
{
    // Each case gives the row limit, the WHERE text and the statement expected, with the table
    // name and order fixed in the loop.
    const struct
    {
        unsigned nMax;
        const char* pszWhere;
        const char* pszSQL;
    } cases[] = {
        {200, "", "SELECT TOP 200 * from Syslog ORDER BY ID DESC"},
        {50, "Hostname = 'gw'", "SELECT TOP 50 * from Syslog WHERE Hostname = 'gw' ORDER BY ID DESC"},
    };
    // An empty WHERE text leaves out the WHERE clause, and exactly one blank stands before ORDER
    // BY in both cases.
    for (const auto& test : cases)
        EXPECT_EQ(CReportView::WebReportSQL(test.nMax, QStringLiteral("Syslog"),
                                            QString::fromLatin1(test.pszWhere), QStringLiteral("ID DESC")),
                  test.pszSQL);

    // A heading that no column has gives 0.
    EXPECT_EQ(CReportView::WebReportColumnNumber(PLATFORM_SYSLOG, QStringLiteral("No such heading")), 0);
    // Only the first Syslog column in the table is checked: its title must map back to its own
    // code, and the loop then stops.
    for (const REPORT_COLUMN& column : GetReportColumns()) {
        if (GetColumnPlatform(column.nCode) != PLATFORM_SYSLOG)
            continue;
        EXPECT_EQ(CReportView::WebReportColumnNumber(PLATFORM_SYSLOG, GetReportColumnTitle(column)),
                  int(column.nCode));
        break;
    }
}

} // namespace
