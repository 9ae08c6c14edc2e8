// The side bar offscreen, in frames of a main window, with a stand-in view that answers the
// kind question and records what the bar hands it.
#include "console/reports/ReportSideBar.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/RegisteredMessages.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixed entries of the Queries group, in the order the bar shows them. Saved queries come
// after these seven, as the delete test shows when it expects this list plus "Kernel".
const QStringList QUERIES_FIXED = {"Create New",       "Edit Query",        "- Default -",      "- Today -",
                                   "- Last 6 Hours -", "- Last 12 Hours -", "- Last 24 Hours -"};

// What the view got through nMsgApplyQuery.
struct APPLIED
{
    int nKind = 0;
    int nPick = 0;
    // An owned copy of the query record. It stays null when the message carried no record, which
    // the tests expect for every command item and for a saved query's pick.
    std::unique_ptr<CLogQueryCore> pQuery;
    // Left default unless the message carried a system audit pick; only the audit test reads it.
    SYSAUDIT_PICK pick;
};

// Stands in for the report view. The bar asks it for the kind through nMsgGetPlatform and sends it
// nMsgApplyQuery on a click. Both messages are answered here and marked handled.
class CStandInView : public QWidget
{
public:
    explicit CStandInView(int nPlatform) : m_nPlatform(nPlatform) {}

    bool event(QEvent* pEvent) override
    {
        // A non-null result means the event is this registered message. Returning true keeps it
        // away from QWidget::event.
        if (auto* pAsk = MessageParams<GET_PLATFORM>(pEvent, RegisteredMessage::nMsgGetPlatform)) {
            // The bar builds its groups from this answer, so a test that changes m_nPlatform and
            // then sends a reload switches the groups.
            pAsk->nPlatform = m_nPlatform;
            return true;
        }
        if (auto* pApply = MessageParams<APPLY_QUERY>(pEvent, RegisteredMessage::nMsgApplyQuery)) {
            APPLIED applied;
            applied.nKind = pApply->nKind;
            applied.nPick = pApply->nPick;
            // The record lives only during the send: keep a copy.
            if (pApply->pQuery)
                applied.pQuery = std::make_unique<CLogQueryCore>(*pApply->pQuery);
            // The audit pick is copied by value for the same reason as the record: it lives only
            // during the send.
            if (pApply->pSysAuditPick)
                applied.pick = *pApply->pSysAuditPick;
            m_applied.push_back(std::move(applied));
            return true;
        }
        // Any other event, including other registered messages, gets the default handling.
        return QWidget::event(pEvent);
    }

    // Public so a test can change the kind between reloads without opening a new frame.
    int m_nPlatform;
    // One entry per apply message, in order of arrival. The tests clear it before each click, so
    // entry 0 belongs to that click.
    std::vector<APPLIED> m_applied;
};

// A report frame as far as the bar needs one: it rebuilds the bar on nMsgReloadQuery.
class CStandInFrame : public QMainWindow
{
public:
    explicit CStandInFrame(int nPlatform)
    {
        // The bar docks on the left and the view is central. SetView runs after both exist and
        // links the bar to the view it asks and sends to.
        m_pBar = new CReportSideBar(this);
        addDockWidget(Qt::LeftDockWidgetArea, m_pBar);
        m_pView = new CStandInView(nPlatform);
        setCentralWidget(m_pView);
        m_pBar->SetView(m_pView);
    }

    // Rebuilds the bar when nMsgReloadQuery reaches the frame. The tests send that message to
    // every descendant of m_main, so each open frame rebuilds.
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() == RegisteredMessage::nMsgReloadQuery) {
            m_pBar->RebuildGroups();
            return true;
        }
        return QMainWindow::event(pEvent);
    }

    CReportSideBar* m_pBar;
    CStandInView* m_pView;
};

// Each test gets the registry opened under "Volatile", empty saved-query lists and a shown host
// widget. Frames are then added to that widget one by one.
class CReportSideBarGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // The saved queries are those the test adds.
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
        // Frames opened later are placed inside this 700 by 500 area.
        m_main.resize(700, 500);
        m_main.show();
    }

    CStandInFrame* OpenFrame(int nPlatform)
    {
        // The frame is built for one kind and is not deleted here. It becomes a child of m_main
        // and lives as long as m_main does.
        auto* pFrame = new CStandInFrame(nPlatform);
        // Qt::Widget embeds the main window as a plain child instead of a separate top-level
        // window.
        pFrame->setParent(&m_main, Qt::Widget);
        // The x offset counts m_main's children, and that count already includes this frame. With
        // no other children the first frame lands at x = 10 and the second at x = 20.
        pFrame->setGeometry(int(m_main.children().size()) * 10, 0, 400, 480);
        pFrame->show();
        return pFrame;
    }

    // Finds the item by its exact text, requires exactly one match and calls the bar's click
    // handler with that row. Posted events are then processed, so whatever the bar posted reaches
    // the view before the caller asserts. An ASSERT failure here leaves only this helper; the test
    // goes on.
    static void Click(CReportSideBar* pBar, const QString& strGroup, const QString& strItem)
    {
        QListWidget* pList = pBar->GetGroupList(strGroup);
        ASSERT_NE(pList, nullptr) << strGroup.toStdString();
        const QList<QListWidgetItem*> aFound = pList->findItems(strItem, Qt::MatchExactly);
        ASSERT_EQ(aFound.size(), 1) << strItem.toStdString();
        pBar->OnItemClicked(pList, pList->row(aFound.front()));
        ProcessPostedEvents();
    }

    QWidget m_main;
};

TEST_F(CReportSideBarGuiTest, GroupsFollowTheKindOfTheView)
{
    const struct
    {
        int nPlatform;
        QStringList astrGroups;
    } CASES[] = {
        {PLATFORM_ALL, {"Queries", "Computer", "Severity"}},
        {PLATFORM_OPENVMS, {"Queries", "Nodename", "Event", "Type"}},
        {PLATFORM_SNMP, {"Queries", "Agent", "Contact", "Trap"}},
        {PLATFORM_SYSLOG, {"Queries", "From", "Facility", "Severity"}},
        {PLATFORM_WINDOWS, {"Queries", "Category", "Computer", "Source", "User"}},
        {PLATFORM_OTHER, {"Queries"}},
        {PLATFORM_SYSAUDIT, {"Computer", "Category"}},
        // No view answers: the bar still offers the query commands.
        {0, {"Queries"}},
    };
    // One frame serves all cases, so each case also checks the rebuild from the kind before it to
    // the next.
    CStandInFrame* pFrame = OpenFrame(PLATFORM_ALL);
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.nPlatform);
        // The kind changes; the frame's reload makes the bar follow.
        pFrame->m_pView->m_nPlatform = c.nPlatform;
        // Reaches the frame's event handler, which rebuilds the bar for the view's new kind.
        SendMessageToDescendants(&m_main, RegisteredMessage::nMsgReloadQuery);
        EXPECT_EQ(pFrame->m_pBar->GetGroupTitles(), c.astrGroups);
        // The system audit kind has no Queries group, so for it the check is that the first group
        // is current.
        if (c.nPlatform != PLATFORM_SYSAUDIT)
            EXPECT_EQ(pFrame->m_pBar->GetItemTexts(QStringLiteral("Queries")), QUERIES_FIXED);
        else
            EXPECT_EQ(pFrame->m_pBar->GetToolBox()->currentIndex(), 0);
    }
    // Back to Windows to inspect a value group and take a screenshot.
    pFrame->m_pView->m_nPlatform = PLATFORM_WINDOWS;
    SendMessageToDescendants(&m_main, RegisteredMessage::nMsgReloadQuery);
    // Before any refresh a value group holds only its two commands.
    EXPECT_EQ(pFrame->m_pBar->GetItemTexts(QStringLiteral("User")), QStringList({"Refresh", "- Default -"}));
    // Opens the first group so the screenshot shows it.
    pFrame->m_pBar->GetToolBox()->setCurrentIndex(0);
    Screenshot(pFrame);
}

TEST_F(CReportSideBarGuiTest, ClicksHandPicksAndQueryRecordsToTheView)
{
    // Values stored under the From group's setting before the frame opens, so the bar lists them
    // as items. "a|b" and "=a" are checked further down.
    CClientSettings::GetInstance()->SetStringArray(QStringLiteral("ReportQueryList::SyslogFrom"),
                                                   {"a|b", "=a", "a"});
    // A saved Syslog query "Mail". It is listed after the fixed entries and its click arrives as
    // pick 0 with no record.
    CLogQuerySyslog saved;
    saved.SetName(QStringLiteral("Mail"));
    CLogQueryDefsSyslog::GetQueryDefs().Add(saved);
    CStandInFrame* pFrame = OpenFrame(PLATFORM_SYSLOG);
    CReportSideBar* pBar = pFrame->m_pBar;
    std::vector<APPLIED>& applied = pFrame->m_pView->m_applied;

    const struct
    {
        const char* pGroup;
        const char* pItem;
        int nPick;
    } POSTED[] = {
        {"Queries", "Create New", PICK_NEW_QUERY},          {"Queries", "Edit Query", PICK_EDIT_QUERY},
        {"Queries", "- Default -", PICK_DEFAULT_QUERY},     {"Queries", "- Today -", PICK_TODAY},
        {"Queries", "- Last 6 Hours -", PICK_LAST_6_HOURS}, {"Queries", "Mail", 0},
        {"From", "- Default -", PICK_DEFAULT_QUERY},        {"Facility", "- Default -", PICK_DEFAULT_QUERY},
    };
    // Every command item, the saved query and each group's "- Default -" reach the view as a plain
    // pick. That pick has kind APPLY_QUERY_PICK, the item's pick number and no query record.
    for (const auto& c : POSTED) {
        SCOPED_TRACE(c.pItem);
        applied.clear();
        Click(pBar, c.pGroup, c.pItem);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].nKind, APPLY_QUERY_PICK);
        EXPECT_EQ(applied[0].nPick, c.nPick);
        EXPECT_FALSE(applied[0].pQuery);
    }

    // A value that looks like two values, and one that looks like the exact-match marker.
    for (const QString& strValue : {QStringLiteral("a|b"), QStringLiteral("=a")}) {
        applied.clear();
        Click(pBar, QStringLiteral("From"), strValue);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].nKind, APPLY_QUERY_SYSLOG);
        ASSERT_TRUE(applied[0].pQuery);
        EXPECT_EQ(applied[0].pQuery->GetName(), "From = " + strValue);
        const FILTER_TEXT filter = ParseFilterText(applied[0].pQuery->Filter(0));
        EXPECT_TRUE(filter.bExact);
        ASSERT_EQ(filter.values.size(), 1u);
        EXPECT_EQ(filter.values[0].strValue, strValue);
    }

    applied.clear();
    // A Facility item is sent as a number list on filter 0 instead of text:
    // "Security/authorization" gives {4}.
    Click(pBar, QStringLiteral("Facility"), QStringLiteral("Security/authorization"));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].pQuery->NumberList(0), CUIntArray({4}));

    // Enter on the current item, for who works without a mouse.
    applied.clear();
    // Row 3 of the Queries group is "- Today -": Create New is row 0, Edit Query 1, Default 2.
    QListWidget* pQueries = pBar->GetGroupList(QStringLiteral("Queries"));
    pQueries->setCurrentRow(3);
    QTest::keyClick(pQueries, Qt::Key_Return);
    ProcessPostedEvents();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].nPick, PICK_TODAY);
}

TEST_F(CReportSideBarGuiTest, SystemAuditPicksCarryTheComputer)
{
    // A stored computer name, so the audit Computer group lists "host7".
    CClientSettings::GetInstance()->SetStringArray(QStringLiteral("ReportQueryList::SysAuditComputer"),
                                                   {"host7"});
    CStandInFrame* pFrame = OpenFrame(PLATFORM_SYSAUDIT);
    Click(pFrame->m_pBar, QStringLiteral("Computer"), QStringLiteral("host7"));
    ASSERT_EQ(pFrame->m_pView->m_applied.size(), 1u);
    const APPLIED& applied = pFrame->m_pView->m_applied[0];
    // An audit click sends the computer and the COMPUTER selector in the pick rather than in a
    // query record.
    EXPECT_EQ(applied.nKind, APPLY_QUERY_SYSAUDIT);
    EXPECT_EQ(applied.pick.strComputer, "host7");
    EXPECT_EQ(applied.pick.nSelector, SYSAUDIT_PICK::COMPUTER);
}

TEST_F(CReportSideBarGuiTest, RefreshReachesEveryWindowAndTheCacheFillsNewOnesWithoutARead)
{
    // Two SQLite sources, each with the log tables created, to serve as primary and secondary.
    const QString strPrimary = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    const QString strSecondary = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    for (const QString& strDsn : {strPrimary, strSecondary}) {
        CDatabase db;
        db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn));
        LogTables::Create(db);
    }
    // Writes one Syslog record per given name, with that name as the sender.
    auto write = [](const QString& strDsn, const QStringList& astrFrom) {
        CCollectorSimulator collector(strDsn);
        collector.WriteMany<CLogRecordSyslog>(int(astrFrom.size()), [&](int i) {
            CLogRecordSyslog record;
            record.GetReceivedName() = astrFrom[i];
            return record;
        });
    };
    // "router" is in both databases, while "Switch" and "switch" differ only in case.
    write(strPrimary, {"router", "Switch"});
    write(strSecondary, {"switch", "router"});
    CDatabaseSettings* pSettings = CDatabaseSettings::Get();
    pSettings->SetDsn(CDatabaseSettings::PRIMARY, strPrimary);
    pSettings->SetDsn(CDatabaseSettings::SECONDARY, strSecondary);
    // The complete source is the primary one, so the refresh reads the same database under two
    // roles.
    pSettings->SetDsn(CDatabaseSettings::COMPLETE, strPrimary);

    CStandInFrame* pFirst = OpenFrame(PLATFORM_SYSLOG);
    CStandInFrame* pSecond = OpenFrame(PLATFORM_SYSLOG);
    // One refresh fills the From list of both open bars. "router" appears once, and the two case
    // forms are kept apart. The refresh itself sends nothing to the view.
    Click(pFirst->m_pBar, QStringLiteral("From"), QStringLiteral("Refresh"));
    const QStringList astrExpected = {"Refresh", "- Default -", "router", "Switch", "switch"};
    EXPECT_EQ(pFirst->m_pBar->GetItemTexts(QStringLiteral("From")), astrExpected);
    EXPECT_EQ(pSecond->m_pBar->GetItemTexts(QStringLiteral("From")), astrExpected);
    EXPECT_TRUE(pFirst->m_pView->m_applied.empty());

    // A new window shows the values at once, from the profile.
    CScriptedOpener opener(-1);
    CStandInFrame* pThird = OpenFrame(PLATFORM_SYSLOG);
    EXPECT_EQ(pThird->m_pBar->GetItemTexts(QStringLiteral("From")), astrExpected);
    EXPECT_EQ(opener.Opens(), 0);
    // Opens the From group so the screenshot shows the values.
    pThird->m_pBar->GetToolBox()->setCurrentWidget(pThird->m_pBar->GetGroupList(QStringLiteral("From")));
    Screenshot(pThird);
}

TEST_F(CReportSideBarGuiTest, IconSizeGoesToEveryBarAndToNewOnes)
{
    CStandInFrame* pFirst = OpenFrame(PLATFORM_SNMP);
    CStandInFrame* pSecond = OpenFrame(PLATFORM_ALL);
    EXPECT_EQ(pFirst->m_pBar->GetIconSize(), CSideBarGroups::ICONS_LARGE);
    // Builds the context menu of the Trap list. Triggering its second action switches to small
    // icons, as the checks below expect; the caller owns the menu and deletes it.
    QMenu* pMenu = pFirst->m_pBar->MakeContextMenu(pFirst->m_pBar->GetGroupList(QStringLiteral("Trap")), {});
    pMenu->actions().at(1)->trigger();
    delete pMenu;
    // The change reaches every bar, not only the one whose menu was used. Its lists switch to 16
    // by 16 icons in list mode.
    for (CStandInFrame* pFrame : {pFirst, pSecond}) {
        EXPECT_EQ(pFrame->m_pBar->GetIconSize(), CSideBarGroups::ICONS_SMALL);
        EXPECT_EQ(pFrame->m_pBar->GetGroupList(QStringLiteral("Queries"))->iconSize(), QSize(16, 16));
        EXPECT_EQ(pFrame->m_pBar->GetGroupList(QStringLiteral("Queries"))->viewMode(), QListView::ListMode);
    }
    // A frame opened after the change starts with small icons.
    EXPECT_EQ(OpenFrame(PLATFORM_SYSLOG)->m_pBar->GetIconSize(), CSideBarGroups::ICONS_SMALL);
}

TEST_F(CReportSideBarGuiTest, DeleteIsOfferedOnSavedQueriesOnlyAndRemovesTheQueryEverywhere)
{
    // Two saved Windows queries, so one can be deleted and one kept.
    for (const char* pName : {"Mail", "Kernel"}) {
        CLogQueryWindows saved;
        saved.SetName(QString::fromLatin1(pName));
        CLogQueryDefsWindows::GetQueryDefs().Add(saved);
    }
    CStandInFrame* pFirst = OpenFrame(PLATFORM_WINDOWS);
    CStandInFrame* pSecond = OpenFrame(PLATFORM_WINDOWS);
    CReportSideBar* pBar = pFirst->m_pBar;
    QListWidget* pQueries = pBar->GetGroupList(QStringLiteral("Queries"));
    // Builds the menu at the centre of the named item's row in the first bar's Queries list. The
    // unique_ptr owns the menu.
    auto menuAt = [&](const QString& strItem) {
        const QListWidgetItem* pItem = pQueries->findItems(strItem, Qt::MatchExactly).front();
        return std::unique_ptr<QMenu>(
            pBar->MakeContextMenu(pQueries, pQueries->visualItemRect(pItem).center()));
    };
    // The fourth action of the menu is Delete.
    auto deleteAction = [](QMenu* pMenu) { return pMenu->actions().at(3); };

    // Edit Query is a command, not a saved query, so Delete is disabled on it.
    EXPECT_FALSE(deleteAction(menuAt(QStringLiteral("Edit Query")).get())->isEnabled());
    // No is no.
    Prompter().Answer(IDNO);
    std::unique_ptr<QMenu> pMenu = menuAt(QStringLiteral("Mail"));
    ASSERT_TRUE(deleteAction(pMenu.get())->isEnabled());
    deleteAction(pMenu.get())->trigger();
    EXPECT_EQ(CLogQueryDefsWindows::GetQueryDefs().GetCount(), 2);

    Prompter().Answer(IDYES);
    pMenu = menuAt(QStringLiteral("Mail"));
    deleteAction(pMenu.get())->trigger();
    // The No and the Yes answers make two prompts so far.
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(Prompter().Prompts().back().strText, "Really delete this query ?");
    EXPECT_EQ(Prompter().Prompts().back().strCaption, "Delete");
    EXPECT_EQ(Prompter().Prompts().back().nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(CLogQueryDefsWindows::GetQueryDefs().GetCount(), 1);
    // Both frames drop "Mail", including the one whose menu was not used.
    for (CStandInFrame* pFrame : {pFirst, pSecond})
        EXPECT_EQ(pFrame->m_pBar->GetItemTexts(QStringLiteral("Queries")),
                  QUERIES_FIXED + QStringList{"Kernel"});
    // The list's file holds what is left.
    CLogQueryDefsWindows reread;
    ASSERT_TRUE(reread.ReadFile(reread.GetDataPath()));
    ASSERT_EQ(reread.GetCount(), 1);
    EXPECT_EQ(reread.GetAt(0)->GetName(), "Kernel");

    // A file that cannot be written is said in a box as well as in the Logfile.
    QFile::remove(reread.GetDataPath());
    ASSERT_TRUE(QDir().mkpath(reread.GetDataPath()));
    Prompter().Answer(IDYES);
    pMenu = menuAt(QStringLiteral("Kernel"));
    deleteAction(pMenu.get())->trigger();
    // The directory is removed before the checks, so a failing ASSERT below does not leave it
    // behind.
    QDir(reread.GetDataPath()).removeRecursively();
    // Two prompts more: the confirmation answered Yes and the error box.
    ASSERT_EQ(Prompter().Prompts().size(), 4);
    EXPECT_EQ(Prompter().Prompts().back().nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(Prompter().Prompts().back().strText.contains(reread.GetDataPath()))
        << Prompter().Prompts().back().strText.toStdString();
}

} // namespace
