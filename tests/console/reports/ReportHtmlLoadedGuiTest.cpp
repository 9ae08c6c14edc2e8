// Display As HTML as a user reaches it: a Windows report window loaded from a real database (both
// drivers) in the main frame, and the frame's HTML button.
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/reports/ReportFrame.h"
#include "console/shell/MainFrame.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A fixed time that the fake clock reports and from which every row's timestamps are counted back.
const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

TIMESTAMP_STRUCT MinutesBeforeNow(int nMinutes)
{
    // Counts back whole minutes and drops seconds and fractions; 1 gives 11:59:00 on the same day.
    const QDateTime time = NOW.addSecs(-60LL * nMinutes);
    return TIMESTAMP_STRUCT{std::int16_t(time.date().year()),
                            std::uint16_t(time.date().month()),
                            std::uint16_t(time.date().day()),
                            std::uint16_t(time.time().hour()),
                            std::uint16_t(time.time().minute()),
                            0,
                            0};
}

// Runs each test once per database backend, as instantiated at the end of the file.
class CReportHtmlLoadedGuiTest : public CGuiTest,
                                 public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // The PostgreSQL run needs a configured server; without one it is skipped rather than
        // failed.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Empties the setting stored under the Windows list name, so nothing from an earlier run
        // shapes the view.
        CClientSettings::GetInstance()->SetStringArray(CReportView::OnListName(PLATFORM_WINDOWS), {});
        // New views take their layout from this source, so the report window opened later is a
        // Windows view.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
        CAppPaths::GetInstance().CreateUserDataFolder();
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // The test's data source is created, opened for inserting rows, given the log tables, and
        // only then made the primary source that the report loads from.
        m_strDsn = TestDataSources::Add(GetParam());
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
    }

    void TearDown() override
    {
        // Both sources are static hooks of CReportView, so they are reset to keep later tests from
        // calling these lambdas; the primary source goes back to its default.
        CReportView::SetDefaultLayoutSource({});
        CReportView::SetHtmlOptionsSource({});
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // An error, a warning and an information event, the newest first.
    void AddWindowsRows()
    {
        const struct
        {
            int nType;
            const char* pszComputer;
            const char* pszText;
        } ROWS[] = {
            {1, "SRV-01", "The disk is full.\nFree  some space."},
            {2, "Zürich-Ω", "<script>alert(1)</script>"},
            {4, "DOMAIN\\admin & co", "Backup done"},
        };
        LogRows::AddMany<CODBCOmbrixRecordWindows>(m_db, 3, [&](auto& rs, int i) {
            // Keys run 3, 2, 1 while timestamps run one, two and three minutes back, so the
            // highest key is also the newest row, which the list shows first.
            rs.m_FLD_PRIME_KEY = 3 - i;
            rs.m_FLD_READ = 1;
            rs.m_FLD_RECEIVED_NAME = QStringLiteral("collector");
            rs.m_FLD_MACHINE_NAME = QString::fromUtf8(ROWS[i].pszComputer);
            rs.m_FLD_LOGFILE = QStringLiteral("System");
            rs.m_FLD_SOURCE_NAME = QStringLiteral("Disk");
            rs.m_FLD_EVENT_CATEGORY = QStringLiteral("None");
            rs.m_FLD_EVENT_ID = 7000 + i;
            rs.m_FLD_EVENT_TYPE = ROWS[i].nType;
            rs.m_FLD_TIME_GENERATED = MinutesBeforeNow(i + 1);
            rs.m_FLD_TIME_WRITTEN = MinutesBeforeNow(i + 1);
            rs.m_FLD_TEXT = QString::fromUtf8(ROWS[i].pszText);
        });
        // Stores 3, the highest key inserted, under the volatile value named after this data
        // source.
        CRegistry::GetInstance()->SetVolatileDWORD(m_strDsn + "::LastWindowsPrimeKeyWritten", 3);
    }

    // The main frame with one report window, loaded as it opens.
    CReportView* OpenReport(CMainFrame& frame)
    {
        // The frame must be created and shown before a report window can be added to its MDI area.
        EXPECT_TRUE(frame.OnCreate());
        frame.resize(900, 500);
        frame.show();
        // After addSubWindow the MDI area owns the report frame. The caption's two trailing blanks
        // are what the page heading later shows as " &nbsp;".
        auto* pReport = new CReportFrame;
        pReport->SetCaption(QStringLiteral("Windows: Default  "));
        frame.GetMdiArea()->addSubWindow(pReport)->showMaximized();
        // Running the posted events lets the view load its rows. UpdateAll then recomputes which
        // commands are enabled, which the tests read from the actions.
        ProcessPostedEvents();
        frame.GetCommands().UpdateAll();
        return pReport->GetView();
    }

    static QString PagePath()
    {
        // The page is written to the user data folder that CreateUserDataFolder made in SetUp.
        return QDir(CAppPaths::GetInstance().GetUserDataFolder()).filePath("TarvexVantrelReport.html");
    }

    // Constructed before the test body runs, so every time the view reads is NOW.
    CFakeClock m_clock{NOW};
    QString m_strDsn;
    CDatabase m_db;
};

TEST_P(CReportHtmlLoadedGuiTest, TheHtmlButtonWritesTheLoadedRowsAsTheListShowsThem)
{
    AddWindowsRows();
    CMainFrame frame;
    CReportView* pView = OpenReport(frame);
    ASSERT_EQ(pView->GetList()->GetItemCount(), 3);
    QAction* pHtml = frame.GetCommands().Action(CReportView::ID_DISPLAY_AS_HTML);
    ASSERT_NE(pHtml, nullptr);
    EXPECT_TRUE(pHtml->isEnabled());
    EXPECT_EQ(frame.GetCommands().Table().PromptTip(CReportView::ID_DISPLAY_AS_HTML),
              "Display entries as HTML\nDisplay As HTML");

    // Replaces the source of HTML options with one that returns a fixed choice, so no user input
    // is needed.
    CReportView::SetHtmlOptionsSource([](CReportView*, bool) {
        return std::optional<HTML_OUTPUT_CHOICE>(HTML_OUTPUT_CHOICE{true, 0, true});
    });
    pHtml->trigger();

    // The prompter records pages instead of opening them; exactly one open, of the written page,
    // is expected.
    ASSERT_EQ(Prompter().Opened(), QStringList({PagePath()}));
    EXPECT_EQ(pView->GetStatusText(), "Displaying...");
    const QString strPage = QString::fromUtf8(ReadBytes(PagePath()));
    EXPECT_TRUE(strPage.contains("<h1>Windows: Default &nbsp;</h1>"));
    // The newest first, each with the picture of its event type; the text whole in its own row.
    const qsizetype nError = strPage.indexOf("Tarvex_bitmap_154.bmp");
    const qsizetype nWarning = strPage.indexOf("Tarvex_bitmap_156.bmp");
    const qsizetype nInformation = strPage.indexOf("Tarvex_bitmap_155.bmp");
    // The error, warning and information rows were inserted newest first, so their pictures must
    // appear in that order.
    EXPECT_TRUE(nError > 0 && nError < nWarning && nWarning < nInformation);
    // A newline becomes <br />, and the second of two blanks becomes &nbsp;.
    EXPECT_TRUE(strPage.contains("The disk is full.<br />Free &nbsp;some space.</td>"));
    EXPECT_TRUE(strPage.contains("&lt;script&gt;alert(1)&lt;/script&gt;</td>"));
    EXPECT_FALSE(strPage.contains("<script>alert"));
    EXPECT_TRUE(strPage.contains(QString::fromUtf8(">Zürich-Ω</td>")));
    EXPECT_TRUE(strPage.contains(">DOMAIN\\admin &amp; co</td>"));
    // Every heading except Text appears three times, once per record, so the heading row is
    // repeated before each of the three records.
    for (const QString& strHeading : pView->GetColumnTitles()) {
        if (strHeading != "Text")
            EXPECT_EQ(strPage.count(Format(">%s</th>", strHeading)), 3) << strHeading.toStdString();
    }
    Screenshot(&frame);
}

TEST_P(CReportHtmlLoadedGuiTest, TheHtmlButtonIsOffWithoutRowsOrWithoutAReportInFront)
{
    CMainFrame frame;
    CReportView* pView = OpenReport(frame);
    // No rows were inserted, so the list is empty and the command is off.
    EXPECT_EQ(pView->GetList()->GetItemCount(), 0);
    QAction* pHtml = frame.GetCommands().Action(CReportView::ID_DISPLAY_AS_HTML);
    EXPECT_FALSE(pHtml->isEnabled());

    frame.GetMdiArea()->closeAllSubWindows();
    ProcessPostedEvents();
    frame.GetCommands().UpdateAll();
    // With no report window in front, the command stays off even after an update.
    EXPECT_FALSE(pHtml->isEnabled());
    // Triggering a disabled QAction does nothing, so no page is opened.
    pHtml->trigger();
    EXPECT_TRUE(Prompter().Opened().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportHtmlLoadedGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportHtmlLoadedGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
