/*
 * Tests report windows and views in an MDI area. It covers default column layouts per kind, stored
 * layouts, side-bar dock state that outlives a closed window, and the choice of kind and database.
 * It also checks cell texts and images from the record cache, age highlighting under a fake clock,
 * column fitting over all rows, unsigned keys, and application start-up. The main fixture clears
 * every kind's on and order lists and the bar state in a volatile profile, turns updating on for
 * both databases and shows a fixed-size area. OpenWindow adds a report frame as a maximised
 * subwindow deleted on close, then runs posted events so the frame's first load is done. A
 * separate fixture starts the whole application from prepared exclusion and query files.
 */
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportFrame.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ListModel.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The All Data columns with no stored layout; they are also the fallback when none of the stored
// titles belong to the kind.
const QStringList ALL_DEFAULT_COLUMNS = {"From", "Timestamp", "Record Type", "Severity", "Text"};

class CReportViewGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Every test starts from a profile without layouts and bar state.
        CClientSettings* pSettings = CClientSettings::GetInstance();
        // Every kind's lists are emptied so a layout stored by one test cannot reach the next.
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS}) {
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
            pSettings->SetStringArray(CReportView::OrderListName(nPlatform), {});
        }
        // An empty bar state means a new frame docks its side bar on the left.
        pSettings->SetString(QString::fromUtf16(CReportFrame::BAR_STATE_NAME), {});
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        CDatabaseSettings::Get()->SetSecondaryUpdate(TRUE);
        // With no layout source, a new view starts as All Data.
        CReportView::SetDefaultLayoutSource({});
        m_area.resize(760, 420);
        m_area.show();
    }

    void TearDown() override { CReportView::SetDefaultLayoutSource({}); }

    // A report window in the MDI area, as the report template opens it.
    CReportFrame* OpenWindow()
    {
        // The subwindow owns the frame; WA_DeleteOnClose deletes both on close, which is what
        // stores the frame's state for the next window.
        auto* pFrame = new CReportFrame;
        QMdiSubWindow* pChild = m_area.addSubWindow(pFrame);
        pChild->setAttribute(Qt::WA_DeleteOnClose);
        pChild->setWindowTitle(pFrame->windowTitle());
        pChild->showMaximized();
        // Posted events are run so the maximise and the first load have finished before the caller
        // checks the frame.
        ProcessPostedEvents();
        return pFrame;
    }

    // Stores the All Data "on" list, which a view reads as its column titles on its first load.
    static void StoreAllDataLayout(const QStringList& astrTitles)
    {
        CClientSettings::GetInstance()->SetStringArray(CReportView::OnListName(PLATFORM_ALL), astrTitles);
    }

    QMdiArea m_area;
};

TEST_F(CReportViewGuiTest, NewWindowShowsTheAllDataDefaults)
{
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    EXPECT_EQ(pView->GetColumnTitles(), ALL_DEFAULT_COLUMNS);
    EXPECT_EQ(pView->GetPlatform(), PLATFORM_ALL);
    EXPECT_EQ(pView->GetLoadedPlatform(), PLATFORM_ALL);
    EXPECT_TRUE(pView->IsLive());
    EXPECT_FALSE(pView->HasGridLines());
    EXPECT_FALSE(pView->IsExclude());
    EXPECT_FALSE(pView->IsHighlight());
    EXPECT_EQ(pView->GetShowRead(), 0);
    EXPECT_EQ(pView->GetDatabase(), CDatabaseSettings::PRIMARY);
    // The loading names the window after its kind and query.
    EXPECT_EQ(pFrame->GetCaption(), "All Data: Default Query  ");
    EXPECT_EQ(pFrame->GetSideBar()->windowTitle(), "Selection");
    EXPECT_EQ(pFrame->GetSideBar()->GetView(), pView);
    EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetSideBar()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(pFrame->IsSelectionWindowVisible());
    // The other kinds start from their defaults; the order lists stay as read.
    EXPECT_EQ(pView->GetKindState(PLATFORM_SYSLOG).astrOn,
              QStringList({"From", "Timestamp", "Hostname", "Facility", "Severity", "Process", "Message"}));
    EXPECT_TRUE(pView->GetKindState(PLATFORM_SYSLOG).astrOrder.isEmpty());
    Screenshot(&m_area);
}

TEST_F(CReportViewGuiTest, StoredAllDataLayoutLosesTitlesTheKindLacks)
{
    const struct
    {
        QStringList astrStored;
        QStringList astrShown;
    } CASES[] = {
        {{"Text", "Hostname", "From"}, {"Text", "From"}},
        // Only vanished titles: the defaults.
        {{"Hostname", "Message"}, ALL_DEFAULT_COLUMNS},
        {{"Severity", "Prime Key"}, {"Severity", "Prime Key"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.astrStored.join(u',').toStdString());
        StoreAllDataLayout(c.astrStored);
        CReportView view;
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetColumnTitles(), c.astrShown);
        EXPECT_EQ(view.GetKindState(PLATFORM_ALL).astrOn, c.astrShown);
    }
}

TEST_F(CReportViewGuiTest, ReopenedWindowHasTheSideBarAndLayoutOfTheClosedOne)
{
    StoreAllDataLayout({"Severity", "Text"});
    CReportFrame* pFirst = OpenWindow();
    EXPECT_EQ(pFirst->GetView()->GetColumnTitles(), QStringList({"Severity", "Text"}));
    pFirst->addDockWidget(Qt::RightDockWidgetArea, pFirst->GetSideBar());
    // The measured width is kept instead of 230, since the dock can settle at another width.
    pFirst->resizeDocks({pFirst->GetSideBar()}, {230}, Qt::Horizontal);
    ProcessPostedEvents();
    const int nWidth = pFirst->GetSideBar()->width();
    QPointer<QMdiSubWindow> pChild = m_area.subWindowList().first();
    ASSERT_TRUE(pChild->close());
    ProcessPostedEvents();
    // Delivering DeferredDelete destroys the closed frame; the null QPointer proves this happened
    // before the second window opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pChild.isNull());

    CReportFrame* pSecond = OpenWindow();
    EXPECT_EQ(pSecond->dockWidgetArea(pSecond->GetSideBar()), Qt::RightDockWidgetArea);
    EXPECT_EQ(pSecond->GetSideBar()->width(), nWidth);
    EXPECT_TRUE(pSecond->IsSelectionWindowVisible());
    EXPECT_EQ(pSecond->GetView()->GetColumnTitles(), QStringList({"Severity", "Text"}));

    // A hidden bar stays hidden in the next window.
    pSecond->OnDisplaySelectionWindow();
    EXPECT_FALSE(pSecond->IsSelectionWindowVisible());
    m_area.subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CReportFrame* pThird = OpenWindow();
    EXPECT_FALSE(pThird->IsSelectionWindowVisible());
    pThird->OnDisplaySelectionWindow();
    EXPECT_TRUE(pThird->IsSelectionWindowVisible());
}

TEST_F(CReportViewGuiTest, DamagedBarStateLeavesTheBarOnTheLeft)
{
    // A stored bar state that does not restore; the frame falls back to a visible bar on the left.
    CClientSettings::GetInstance()->SetString(QString::fromUtf16(CReportFrame::BAR_STATE_NAME),
                                              QStringLiteral("bm90IGEgc3RhdGU="));
    CReportFrame* pFrame = OpenWindow();
    EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetSideBar()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(pFrame->IsSelectionWindowVisible());
}

TEST_F(CReportViewGuiTest, DefaultLayoutPicksTheKindAfterTheFirstLoad)
{
    const struct
    {
        int nLayout;
        ReportPlatform nPlatform;
    } CASES[] = {{0, PLATFORM_ALL}, {7, PLATFORM_ALL},     {10, PLATFORM_ALL},
                 {9, PLATFORM_ALL}, {1, PLATFORM_WINDOWS}, {5, PLATFORM_OTHER}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.nLayout);
        // The lambda refers to this iteration's c and stays stored after the loop; TearDown clears
        // it.
        CReportView::SetDefaultLayoutSource([&] { return c.nLayout; });
        CReportView view;
        view.OnInitialUpdate();
        // Layouts map to kinds as the table lists, and the loaded kind matches the chosen one.
        EXPECT_EQ(view.GetPlatform(), c.nPlatform);
        EXPECT_EQ(view.GetLoadedPlatform(), c.nPlatform);
    }
}

TEST_F(CReportViewGuiTest, KindColumnsCarryTheirAlignment)
{
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
    CReportView view;
    view.OnInitialUpdate();
    const QStringList astrTitles = view.GetColumnTitles();
    EXPECT_EQ(astrTitles,
              QStringList({"From", "Computer", "Logfile", "Generated", "Source", "Category", "ID", "Text"}));
    CListModel* pModel = view.GetList()->Model();
    // Of the Windows columns, only "ID" is right-aligned.
    for (int i = 0; i < astrTitles.size(); ++i)
        EXPECT_EQ(pModel->Format(i), astrTitles[i] == "ID" ? LVCFMT_RIGHT : LVCFMT_LEFT)
            << astrTitles[i].toStdString();

    // An Other view has no columns and so no cells.
    view.SetPlatform(PLATFORM_OTHER);
    EXPECT_EQ(view.GetList()->GetColumnCount(), 0);
    CLogRecordOther other;
    other.GetPrimeKey() = 3;
    view.InsertRecord(-1, other);
    EXPECT_EQ(view.GetList()->GetItemText(0, 0), "");
}

TEST_F(CReportViewGuiTest, WithoutUpdatingDatabasesTheViewReadsTheComplete)
{
    const struct
    {
        BOOL bPrimary;
        BOOL bSecondary;
        int nDatabase;
    } CASES[] = {{TRUE, TRUE, 0}, {TRUE, FALSE, 0}, {FALSE, TRUE, 1}, {FALSE, FALSE, 2}};
    for (const auto& c : CASES) {
        CDatabaseSettings::Get()->SetPrimaryUpdate(c.bPrimary);
        CDatabaseSettings::Get()->SetSecondaryUpdate(c.bSecondary);
        CReportView view;
        EXPECT_EQ(view.GetDatabase(), c.nDatabase) << c.bPrimary << c.bSecondary;
        EXPECT_EQ(view.GetDataSource(), CDatabaseSettings::Get()->GetDsn(c.nDatabase));
    }
}

// Cells are texts of the cached records, asked for only when shown; the row image follows the
// severity text as stored.
TEST_F(CReportViewGuiTest, CellsComeFromTheRecordCache)
{
    // A stored order of Severity, Text and Prime Key fixes column indices 0, 1 and 2 below.
    StoreAllDataLayout({"Severity", "Text", "Prime Key"});
    CReportView view;
    view.OnInitialUpdate();
    const struct
    {
        int nKey;
        const char* pszSeverity;
        int nImage;
    } ROWS[] = {{11, "Error", 4}, {12, "Audit Failure", 8}, {13, "warning", 0}};
    for (const auto& r : ROWS) {
        CLogRecordALL record;
        record.GetPrimeKey() = r.nKey;
        record.GetSeverity() = QString::fromUtf8(r.pszSeverity);
        record.GetRecordText() = QStringLiteral("text %1").arg(r.nKey);
        view.InsertRecord(-1, record);
    }
    CReportListCtrl* pList = view.GetList();
    ASSERT_EQ(pList->GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pList->GetItemData(i), DWORD(ROWS[i].nKey));
        EXPECT_EQ(pList->GetItemText(i, 0), QString::fromUtf8(ROWS[i].pszSeverity));
        EXPECT_EQ(pList->GetItemText(i, 1), QStringLiteral("text %1").arg(ROWS[i].nKey));
        EXPECT_EQ(pList->GetItemText(i, 2), QString::number(ROWS[i].nKey));
        EXPECT_EQ(pList->GetItemImage(i, 0), ROWS[i].nImage);
    }
    // One code per shown column, in column order.
    EXPECT_EQ(view.GetKindState(PLATFORM_ALL).anCodeCache, std::vector<int>({0x3A, 0x3C, 0x33}));

    // A new load empties the list and the kind's rows.
    view.LoadRecords(QString(), QString(), 10);
    EXPECT_EQ(pList->GetItemCount(), 0);
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_ALL), 0);
}

// ---- Cell display and highlighting ------------------------------------------------------------------

const QDateTime HIGHLIGHT_NOW(QDate(2026, 1, 15), QTime(12, 0, 0));
// Above 2^31, this key is negative as an int and shows as 2147483653 when read unsigned.
constexpr DWORD KEY_HIGH = 0x80000005u;

// The cell's model background, as a COLORREF, for comparison with the table's colours.
COLORREF Background(CReportListCtrl* pList, int nRow, int nCol = 0)
{
    return ColorrefFromColor(
        pList->Model()->data(pList->Model()->index(nRow, nCol), Qt::BackgroundRole).value<QColor>());
}

// The highlighting values of the profile for one test; the defaults again afterwards.
class CHighlightProfile
{
public:
    // Writes both highlight settings for the object's lifetime; the destructor writes FALSE, not
    // the earlier values.
    CHighlightProfile(BOOL bNew, BOOL bOld)
    {
        CClientSettings::GetInstance()->SetBool(QStringLiteral("Highlight::New"), bNew);
        CClientSettings::GetInstance()->SetBool(QStringLiteral("Highlight::Old"), bOld);
    }
    ~CHighlightProfile()
    {
        CClientSettings::GetInstance()->SetBool(QStringLiteral("Highlight::New"), FALSE);
        CClientSettings::GetInstance()->SetBool(QStringLiteral("Highlight::Old"), FALSE);
    }
};

void TickHighlightBox(CReportView* pView, bool bTicked)
{
    // ASSERT_NE returns only from this helper, so a missing box leaves the test running.
    auto* pBox = qobject_cast<QAbstractButton*>(ControlId::Find(pView->Form(), CReportView::IDC_HIGHLIGHT));
    ASSERT_NE(pBox, nullptr);
    // setChecked changes the state without a click, so OnHighlightNew is called by hand to make
    // the view react.
    pBox->setChecked(bTicked);
    pView->OnHighlightNew();
}

// A filled Syslog window as a user sees it: texts of the cached records, the images of their
// severities, new rows green, old rows yellow, the rest in grey bands; a row whose date could not
// be read is shown like any other and never coloured by age.
TEST_F(CReportViewGuiTest, FilledWindowShowsTextsImagesAndAgeColours)
{
    // The fixed clock makes every age an exact number of minutes.
    CFakeClock clock(HIGHLIGHT_NOW);
    CHighlightProfile profile(TRUE, TRUE);
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    pView->SetPlatform(PLATFORM_SYSLOG);
    ASSERT_EQ(pView->GetColumnTitles(),
              QStringList({"From", "Timestamp", "Hostname", "Facility", "Severity", "Process", "Message"}));

    const COLORREF PLAIN = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
    const struct
    {
        DWORD dwKey;
        int nAgeMinutes; // -1: a date that could not be read
        int nSeverity;
        int nImage;
        COLORREF crBackground;
    } ROWS[] = {
        {KEY_HIGH, 2, 3, 4, 0x00FF00}, {1000, 4, 4, 2, 0x00FF00}, {999, 10, 6, 0, 0x00FFFF},
        {998, -1, 2, 4, 0xEFEFEF},     {997, 40, 5, 0, PLAIN},    {996, 60, 0, 4, PLAIN},
        {995, 29, 7, 0, 0x00FFFF},     {994, 90, 4, 2, 0xEFEFEF},
    };
    // Ticking the box reloads; the rows come in afterwards, as from a load.
    TickHighlightBox(pView, true);
    for (const auto& r : ROWS) {
        CLogRecordSyslog record;
        record.GetPrimeKey() = int(r.dwKey);
        record.GetSeverity() = r.nSeverity;
        record.GetSeverityName() = CLogRecordALL::GetSyslogSeverityName(r.nSeverity);
        record.GetFacilityName() = QStringLiteral("daemon");
        record.GetHostname() = QStringLiteral("web%1").arg(r.dwKey % 100);
        record.GetReceivedName() = QStringLiteral("collector");
        record.GetProcess() = QStringLiteral("sshd");
        record.GetMessage() = QStringLiteral("session %1 closed").arg(r.dwKey);
        if (r.nAgeMinutes < 0)
            record.GetTimestamp().SetStatus(COleDateTime::invalid);
        else
            record.GetTimestamp() = COleDateTime(HIGHLIGHT_NOW.addSecs(-60 * r.nAgeMinutes));
        pView->InsertRecord(-1, record);
    }
    // Colours are worked out against the clock once all rows are in.
    pView->ApplyHighlighting(pView->GetList());

    CReportListCtrl* pList = pView->GetList();
    ASSERT_EQ(pList->GetItemCount(), int(std::size(ROWS)));
    for (int i = 0; i < int(std::size(ROWS)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pList->GetItemData(i), ROWS[i].dwKey);
        EXPECT_EQ(pList->GetItemText(i, 6), QStringLiteral("session %1 closed").arg(ROWS[i].dwKey));
        EXPECT_EQ(pList->GetItemImage(i, 0), ROWS[i].nImage);
        // Whole rows take the colour.
        EXPECT_EQ(Background(pList, i, 0), ROWS[i].crBackground);
        EXPECT_EQ(Background(pList, i, 6), ROWS[i].crBackground);
    }
    // The row whose date could not be read shows an empty Timestamp column.
    EXPECT_EQ(pList->GetItemText(3, 1), "");
    QString strText;
    pView->GetCellTextOnly(0, 0x14, strText);
    // Row 0 holds KEY_HIGH, so the text only reads it as unsigned.
    EXPECT_EQ(strText, "2147483653");
    // As after a load: the columns fit their texts.
    pView->AutoSizeColumns();
    Screenshot(&m_area);

    // Four minutes on, the 2-minute row is old; with the box cleared no row has an age colour.
    clock.AdvanceSeconds(4 * 60);
    pView->ApplyHighlighting(pList);
    EXPECT_EQ(Background(pList, 0), 0x00FFFFu);
    EXPECT_EQ(Background(pList, 1), 0x00FFFFu);
    TickHighlightBox(pView, false);
    for (int i = 0; i < int(std::size(ROWS)); ++i)
        EXPECT_EQ(Background(pList, i), (i / 2) % 2 ? 0xEFEFEFu : PLAIN) << i;
}

// Fit Column Widths measures every row of the window's records, not only those around the view: a
// long message far below the first screen widens the message column to its text.
TEST_F(CReportViewGuiTest, FitColumnWidthsTakesTheWidestMessageOfAllRows)
{
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    pView->SetPlatform(PLATFORM_SYSLOG);
    constexpr int nRows = 3000;
    // The long message sits far below the first screen, and scrollToTop keeps it out of view while
    // fitting.
    constexpr int nLongRow = 2800;
    const QString strLong =
        QStringLiteral("sshd[4242]: Accepted publickey for operator from 192.168.100.200 port 52022 ssh2");
    for (int i = 0; i < nRows; ++i) {
        CLogRecordSyslog record;
        record.GetPrimeKey() = i + 1;
        record.GetHostname() = QStringLiteral("web%1").arg(i % 10);
        record.GetMessage() = i == nLongRow ? strLong : QStringLiteral("session %1 closed").arg(i);
        pView->InsertRecord(-1, record);
    }
    CReportListCtrl* pList = pView->GetList();
    ASSERT_EQ(pList->GetItemText(nLongRow, 6), strLong);
    pList->scrollToTop();

    pView->OnFitColumnWidths();
    // The width must exceed the text's advance and stay within the screen's usable width.
    EXPECT_GT(pList->GetColumnWidth(6), pList->fontMetrics().horizontalAdvance(strLong));
    EXPECT_LE(pList->GetColumnWidth(6), pList->screen()->availableGeometry().width());
}

// Keys are unsigned: a key of 2^31 or more shows as such and sorts after the smaller ones; the
// copy and compare texts give the full text of a text column.
TEST_F(CReportViewGuiTest, HighKeysShowAndSortAsUnsigned)
{
    CClientSettings::GetInstance()->SetStringArray(CReportView::OnListName(PLATFORM_WINDOWS),
                                                   {"Prime Key", "Text"});
    CReportView view;
    view.OnInitialUpdate();
    view.SetPlatform(PLATFORM_WINDOWS);
    for (const DWORD dwKey : {DWORD(42), KEY_HIGH, DWORD(7)}) {
        CLogRecordWindows record;
        record.GetPrimeKey() = int(dwKey);
        // A tab shows as a space and a line break as a comma in the cell.
        record.GetText() = QStringLiteral("line\tone\r\nline two");
        view.InsertRecord(-1, record);
    }
    CReportListCtrl* pList = view.GetList();
    EXPECT_EQ(pList->GetItemText(1, 0), "2147483653");
    EXPECT_EQ(pList->GetItemText(1, 1), "line one,line two");

    // Header buttons are turned on before the ascending sort on the key column; read unsigned,
    // KEY_HIGH sorts last.
    pList->SetHeaderButtons(true);
    pList->SortRows(0, true);
    std::vector<DWORD> adwKeys;
    for (int i = 0; i < pList->GetItemCount(); ++i)
        adwKeys.push_back(pList->GetItemData(i));
    EXPECT_EQ(adwKeys, std::vector<DWORD>({7, 42, KEY_HIGH}));

    QString strText;
    QString strFull;
    // After the sort, row 2 is KEY_HIGH; the full text keeps the tab and CRLF that the shown text
    // replaces.
    view.GetCellText(2, 0x12, strText, strFull);
    EXPECT_EQ(strText, "line one,line two");
    EXPECT_EQ(strFull, "line\tone\r\nline two");
    view.GetCellText(2, 0x00, strText, strFull);
    EXPECT_EQ(strText, "2147483653");
    EXPECT_EQ(strFull, "2147483653");
    // Codes past the Other record text, or of no row, give nothing.
    view.GetCellText(2, 0x54, strText, strFull);
    EXPECT_EQ(strText, "");
    // Only rows 0 to 2 exist, so row 3 gives an empty text.
    view.GetCellText(3, 0x00, strText, strFull);
    EXPECT_EQ(strText, "");
}

} // namespace

namespace {

// The start-up: the list is the application's, read from the common data folder; a damaged
// exclusion list keeps what came before the damage, a damaged query file every query but the
// damaged one, and both say where; the first window is a report frame.
class CReportStartupGuiTest : public CGuiTest
{
};

TEST_F(CReportStartupGuiTest, StartReadsTheSharedListAndOpensAReportFrame)
{
    // Held log lines are discarded so the checks see only this start-up's lines.
    CCapturedLog::DiscardHeld();
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
    // The folder has to exist before the list file can be written into it.
    CAppPaths::GetInstance().CreateCommonDataFolder();
    const QString strPath = CExclusionList::GetFilePath();
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# Exclusion List\r\n105 1\r\n100 1\r\n103 2\r\n104 6100\r\n-@-\r\n104 6Z00\r\n-@-\r\n");
    }
    // A query whose filter an earlier version wrote with its line break, before another query.
    const QString strQueries = CLogQueryDefsALL::GetQueryDefs().GetDataPath();
    {
        QFile file(strQueries);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first query's filter holds a bare LF; that query, "multi", is skipped, and "pct
        // test" is still read.
        file.write("# All Queries\r\n100 multi\r\n108 line1\nline2\r\n-@-\r\n100 pct test\r\n-@-\r\n");
    }
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());

    CExclusionList* pList = app.GetExclusionList();
    ASSERT_EQ(pList->GetSize(), 1);
    EXPECT_EQ(pList->GetAt(0).m_strText, "a");
    // The logfile window is the log's reader once the frame exists.
    const QStringList astrLines = app.GetMainFrame()->GetLogfileForm()->Lines();
    EXPECT_TRUE(std::any_of(astrLines.cbegin(), astrLines.cend(), [&](const QString& strLine) {
        return strLine.contains(strPath) && strLine.contains(QStringLiteral("line 7"));
    })) << astrLines.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(astrLines.cbegin(), astrLines.cend(), [&](const QString& strLine) {
        return strLine.contains(strQueries) && strLine.contains(QStringLiteral("\"multi\" was skipped"));
    })) << astrLines.join(u'\n').toStdString();
    const CLogQueryDefsALL& queries = CLogQueryDefsALL::GetQueryDefs();
    ASSERT_EQ(queries.GetCount(), 1);
    EXPECT_EQ(queries.GetAt(0)->GetName(), "pct test");

    // The active subwindow is a child frame whose view is the report frame, opened from the report
    // template.
    auto* pChild = static_cast<CMDIChildFrame*>(app.GetMainFrame()->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->GetTemplateId(), CVantrelConsoleApp::IDR_REPORT);
    auto* pFrame = qobject_cast<CReportFrame*>(pChild->GetView());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pChild->windowTitle(), "All Data: Default Query  ");
    EXPECT_EQ(pFrame->GetView()->GetColumnTitles(), ALL_DEFAULT_COLUMNS);

    // Changes of the shared list name the console user.
    app.SetUserName(QStringLiteral("nightshift"));
    pList->Add(PLATFORM_ALL, TRUE, TRUE, FALSE, QStringLiteral("b"));
    EXPECT_TRUE(app.GetMainFrame()->GetLogfileForm()->Lines().last().contains(
        QStringLiteral("logged on as nightshift")));
    // The main frame is deleted here, while app still exists.
    app.DeleteMainFrame();
}

} // namespace
