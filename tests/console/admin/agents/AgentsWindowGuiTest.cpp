// The agents window as users reach it: through the real main frame's Agents menu and Main bar,
// against fake agents on loopback ports and a table of host names.
#include "console/admin/agents/ui/AddAgentsDlg.h"
#include "console/admin/agents/ui/AgentsFrame.h"
#include "console/admin/agents/ui/AgentsSetStatus.h"
#include "console/admin/agents/ui/AgentsView.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/MessageFrame.h"
#include "console/ui/LogRichEditCtrl.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/ToolBars.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeAgent.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableResolver.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// One list item as read back: the text of every column in column order and its image index, which
// stays -1 until read. The defaulted equality lets a whole table be compared in one EXPECT_EQ.
struct ROW
{
    QStringList astrTexts;
    int nImage = -1;
    bool operator==(const ROW&) const = default;
};

// Lets gtest print a failing row as its joined texts and image instead of raw bytes.
void PrintTo(const ROW& row, std::ostream* pStream)
{
    *pStream << "[" << row.astrTexts.join(u'|').toStdString() << "] image " << row.nImage;
}

// Builds a MSG_AGENT_STATUS reply frame from the fake agent, with the text encoded as UTF-16.
QByteArray StatusReply(const CFakeAgent& agent, const QString& strText)
{
    return agent.ReplyFrame(MSG_AGENT_STATUS, true, 1, 0, CFakeAgent::Utf16(strText));
}

// Tab-separated tagged fields. A refreshed row shows the five values, in this order, in the
// columns from COL_TARGETS on.
const QString FIVE_VALUES = QStringLiteral("{{VQTT:10.1.1.9:7258\t{{VQTM:42\t{{VQTL:2026-01-15 11:58:00\t"
                                           "{{VQTR:2026-01-15 08:00:00\t{{VQTS:Running");

class CAgentsWindowGuiTest : public CGuiTest
{
protected:
    // Held log lines are discarded so the captured log starts empty. The fake agent starts and
    // answers every request with the five values. Views use its port and a 5-second reply
    // time-out. The resolver maps localhost both ways but agent-a only forwards.
    CAgentsWindowGuiTest()
    {
        CCapturedLog::DiscardHeld();
        EXPECT_TRUE(m_agent.Start());
        m_agent.SetReply(StatusReply(m_agent, FIVE_VALUES));
        CAgentsView::SetAgentPort(m_agent.Port());
        CAgentsView::SetReplyTimeout(5s);
        m_resolver.AddHost(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
        // A name without a reverse entry, on a loopback address where no agent listens.
        m_resolver.AddName(QStringLiteral("agent-a"), QStringLiteral("127.0.0.2"));
    }
    // Port and time-out are static on CAgentsView, so they are put back here; otherwise they would
    // carry into later tests.
    ~CAgentsWindowGuiTest() override
    {
        CAgentsView::SetAgentPort(AGENT_PORT);
        CAgentsView::SetReplyTimeout(std::chrono::seconds(CAgentLink::TIMEOUT_SECONDS));
    }

    // Starts the console and shows the agents window through Agents > Display.
    CAgentsView* OpenAgentsWindow()
    {
        // The console starts once; later calls reuse its main frame.
        if (!m_app.GetMainFrame()) {
            EXPECT_TRUE(m_app.InitInstance());
            m_app.GetMainFrame()->resize(800, 600);
        }
        CMainFrame* pFrame = m_app.GetMainFrame();
        // Posted events are processed after the trigger so the window exists before the frame is
        // asked for it. The result is null when no agents frame was made.
        pFrame->GetCommands().Action(ID_SHOW_AGENTS)->trigger();
        ProcessPostedEvents();
        CAgentsFrame* pAgents = pFrame->GetAgentsFrame();
        return pAgents ? pAgents->GetView() : nullptr;
    }

    // Matches the menu title exactly, mnemonic ampersand included; null when no title matches.
    static QMenu* Menu(const CMainFrame* pFrame, const QString& strTitle)
    {
        for (QAction* pMenu : pFrame->menuBar()->actions()) {
            if (pMenu->text() == strTitle)
                return pMenu->menu();
        }
        return nullptr;
    }

    // Runs a command of the view as its toolbar button does; false when it is disabled.
    static bool Run(CAgentsView* pView, quint32 nID)
    {
        // Update recomputes the enabled state from the current selection; without it a stale state
        // could be read. A disabled command is not triggered.
        pView->Commands().Update(nID);
        QAction* pAction = pView->Commands().Action(nID);
        if (!pAction->isEnabled())
            return false;
        pAction->trigger();
        return true;
    }
    static bool IsEnabled(CAgentsView* pView, quint32 nID)
    {
        pView->Commands().Update(nID);
        return pView->Commands().Action(nID)->isEnabled();
    }

    // Answers the next modal dialog of the class; a missing one fails the test and ends whatever
    // is modal, so that the test goes on.
    template <typename DIALOG> static void AnswerDialog(std::function<void(DIALOG*)> answer)
    {
        // Queued before the modal call starts, the zero-delay timer fires inside that dialog's
        // event loop. If the wrong widget is modal, closing it lets the blocked call return so the
        // test can continue.
        QTimer::singleShot(0, [answer] {
            QWidget* pModal = QApplication::activeModalWidget();
            auto* pDlg = qobject_cast<DIALOG*>(pModal);
            if (!pDlg) {
                ADD_FAILURE() << "the expected dialog is not open";
                if (pModal)
                    pModal->close();
                return;
            }
            answer(pDlg);
        });
    }

    void AddAgents(CAgentsView* pView, const QString& strText, const QString& strPicture = {})
    {
        // The answer is queued before Run because the add command blocks while its dialog is
        // modal. A screenshot is taken only when a name is given.
        AnswerDialog<CAddAgentsDlg>([this, strText, strPicture](CAddAgentsDlg* pDlg) {
            pDlg->GetEdit()->setText(strText);
            if (!strPicture.isEmpty())
                Screenshot(pDlg, strPicture);
            pDlg->GetOkButton()->click();
        });
        EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_ADD));
    }

    // Reads every item's texts across all COL_COUNT columns, plus its image, in list order.
    static QList<ROW> Rows(const CAgentsView* pView)
    {
        QList<ROW> rows;
        const COwnListCtrl* pList = pView->GetList();
        for (int nItem = 0; nItem < pList->GetItemCount(); ++nItem) {
            ROW row;
            for (int nColumn = 0; nColumn < CAgentsView::COL_COUNT; ++nColumn)
                row.astrTexts.append(pList->GetItemText(nItem, nColumn));
            row.nImage = pList->GetItemImage(nItem);
            rows.append(row);
        }
        return rows;
    }

    // Clears the selection first, so afterwards exactly the given rows are selected; an empty list
    // leaves none selected.
    static void Select(CAgentsView* pView, const QList<int>& anRows)
    {
        COwnListCtrl* pList = pView->GetList();
        pList->SelectNone();
        for (const int nItem : anRows)
            pList->SelectItem(nItem, true);
    }

    // The fake agent's port as text, which is what the port column shows.
    QString Port() const { return m_agent.PortText(); }

    // Members are built in this order and destroyed in reverse, so the app goes first while the
    // agent and resolver still exist.
    CTableResolver m_resolver;
    CFakeAgent m_agent;
    CVantrelConsoleApp m_app;
};

TEST_F(CAgentsWindowGuiTest, AgentsMenuAndMainBarShowTheOneWindowThatClosingOnlyHides)
{
    // The console is started directly, not through OpenAgentsWindow, so the test can check that no
    // agents window exists before the button is clicked.
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    pFrame->resize(800, 600);

    // Agents, left of Tools: Display and the window's commands; Tools has the two test messages.
    QStringList astrMenus;
    for (QAction* pMenu : pFrame->menuBar()->actions())
        astrMenus.append(pMenu->text());
    ASSERT_TRUE(astrMenus.contains("&Agents")) << astrMenus.join(u' ').toStdString();
    // Agents must sit directly left of Tools.
    EXPECT_EQ(astrMenus.indexOf("&Agents") + 1, astrMenus.indexOf("&Tools"));
    QStringList astrItems;
    for (QAction* pItem : Menu(pFrame, "&Agents")->actions())
        astrItems.append(pItem->isSeparator() ? QStringLiteral("-") : pItem->text());
    EXPECT_EQ(astrItems, (QStringList{"&Display", "-", "&Add", "D&elete", "Set &Targets", "&Refresh Selected",
                                      "Refres&h All"}));
    EXPECT_EQ(pFrame->GetCommands().Action(ID_SHOW_AGENTS)->statusTip(), "Display Windows agents");

    // The Main bar's "Agents" opens the window once; Display shows that same window.
    QAction* pDisplay = pFrame->GetCommands().Action(ID_SHOW_AGENTS);
    // The toolbar button for the Display action is clicked, the way a user reaches it.
    auto* pButton = qobject_cast<QToolButton*>(pFrame->GetToolBar("Main")->widgetForAction(pDisplay));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Agents");
    EXPECT_EQ(pFrame->GetAgentsFrame(), nullptr);
    pButton->click();
    CAgentsFrame* pAgents = pFrame->GetAgentsFrame();
    ASSERT_NE(pAgents, nullptr);
    QMdiSubWindow* pChild = pFrame->GetMdiArea()->activeSubWindow();
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->widget(), pAgents);
    EXPECT_EQ(pChild->windowTitle(), "Windows Agents");
    pDisplay->trigger();
    EXPECT_EQ(pFrame->GetAgentsFrame(), pAgents);
    // Counting sub-windows that hold a CAgentsFrame shows that Display reused the window instead
    // of adding a second one.
    int nAgentsWindows = 0;
    for (QMdiSubWindow* pWindow : pFrame->GetMdiArea()->subWindowList())
        nAgentsWindows += qobject_cast<CAgentsFrame*>(pWindow->widget()) ? 1 : 0;
    EXPECT_EQ(nAgentsWindows, 1);

    // Its toolbar: pictures and captions.
    QStringList astrCaptions;
    for (QAction* pAction : pAgents->GetToolBar()->Buttons()) {
        astrCaptions.append(pAction->iconText());
        EXPECT_FALSE(pAction->icon().isNull()) << pAction->iconText().toStdString();
    }
    EXPECT_EQ(astrCaptions, (QStringList{"Add Agent", "Delete Agent", "Show Logfile", "Set Targets",
                                         "Refresh", "Refresh All"}));
    CAgentsView* pView = pAgents->GetView();
    // The view's context menu is the main menu's Agents menu itself, the same object.
    EXPECT_EQ(pView->FindContextMenu(), Menu(pFrame, "&Agents")) << "the context menu is the Agents menu";

    // The main menu's commands reach the window in front.
    AddAgents(pView, QStringLiteral("127.0.0.1"));
    QAction* pRefreshAll = pFrame->GetCommands().Action(CAgentsView::ID_AGENT_REFRESH_ALL);
    // The main frame's action routes to the agents view in front; it must be updated before its
    // enabled state is read.
    pFrame->GetCommands().Update(CAgentsView::ID_AGENT_REFRESH_ALL);
    ASSERT_TRUE(pRefreshAll->isEnabled());
    pRefreshAll->trigger();
    const QList<ROW> rows = Rows(pView);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].nImage, CAgentsView::IMAGE_ANSWERED);
    EXPECT_EQ(rows[0].astrTexts[CAgentsView::COL_STATUS], "Running");
    Screenshot(pFrame);

    // Closed, it hides with its tab; displayed again it shows the same rows with their last values.
    auto* pTabBar = pFrame->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    const int nTab = int(pFrame->GetMdiArea()->subWindowList().indexOf(pChild));
    ASSERT_GE(nTab, 0);
    EXPECT_TRUE(pTabBar->isTabVisible(nTab));
    // close() returns false: the close is refused and the window is hidden instead, along with its
    // tab.
    EXPECT_FALSE(pChild->close());
    ProcessPostedEvents();
    EXPECT_FALSE(pChild->isVisible());
    EXPECT_FALSE(pTabBar->isTabVisible(nTab));
    Screenshot(pFrame, QStringLiteral("AgentsWindowClosed"));
    // With the window hidden, no agents view is in front, so the main frame's Refresh All is
    // disabled.
    pFrame->GetCommands().Update(CAgentsView::ID_AGENT_REFRESH_ALL);
    EXPECT_FALSE(pRefreshAll->isEnabled()) << "no agents window in front";
    pDisplay->trigger();
    EXPECT_TRUE(pChild->isVisible());
    EXPECT_TRUE(pTabBar->isTabVisible(nTab));
    EXPECT_EQ(pFrame->GetMdiArea()->activeSubWindow(), pChild);
    EXPECT_EQ(pFrame->GetAgentsFrame(), pAgents);
    // The rows equal those read before closing, so the same view kept its values.
    EXPECT_EQ(Rows(pAgents->GetView()), rows);
}

TEST_F(CAgentsWindowGuiTest, AddedAgentsShowTheirAddressNameOrWhyTheyCannotBeReached)
{
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    // Names are split at commas and trimmed, and the second call appends after the first.
    AddAgents(pView, QStringLiteral(" 127.0.0.1 , localhost "), QStringLiteral("AddAgents"));
    AddAgents(pView, QStringLiteral("agent-a,nowhere"));
    const QString strPort = Port();
    // Columns: the name as typed, the resolved address, the port, then the reverse name. Since
    // agent-a has no reverse entry, it shows its own name. Since nowhere is unknown, it has an
    // empty address and "Host not found." in the last column. No row has been asked yet.
    const QList<ROW> added = {
        {{"127.0.0.1", "127.0.0.1", strPort, "localhost", "", "", "", "", ""}, CAgentsView::IMAGE_NOT_ASKED},
        {{"localhost", "127.0.0.1", strPort, "localhost", "", "", "", "", ""}, CAgentsView::IMAGE_NOT_ASKED},
        {{"agent-a", "127.0.0.2", strPort, "agent-a", "", "", "", "", ""}, CAgentsView::IMAGE_NOT_ASKED},
        {{"nowhere", "", strPort, "nowhere", "", "", "", "", "Host not found."},
         CAgentsView::IMAGE_NOT_ASKED},
    };
    EXPECT_EQ(Rows(pView), added);
    const QStringList astrAgents{"127.0.0.1", "localhost", "agent-a", "nowhere"};
    EXPECT_EQ(m_app.GetAgents(), astrAgents);
    // A second app reads the list from the profile, proving each addition saved it without closing
    // anything.
    CVantrelConsoleApp next;
    next.LoadAgents();
    EXPECT_EQ(next.GetAgents(), astrAgents) << "the list is in the profile at once";

    // Refresh All: the answering agent's values, the others' errors.
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_REFRESH_ALL));
    const QList<ROW> rows = Rows(pView);
    ASSERT_EQ(rows.size(), 4);
    for (int nItem : {0, 1}) {
        EXPECT_EQ(rows[nItem].nImage, CAgentsView::IMAGE_ANSWERED);
        EXPECT_EQ(
            rows[nItem].astrTexts.mid(CAgentsView::COL_TARGETS),
            (QStringList{"10.1.1.9:7258", "42", "2026-01-15 11:58:00", "2026-01-15 08:00:00", "Running"}));
    }
    EXPECT_EQ(rows[2].nImage, CAgentsView::IMAGE_FAILED);
    EXPECT_TRUE(rows[2].astrTexts[CAgentsView::COL_STATUS].startsWith("Error connecting to 127.0.0.2 port "))
        << rows[2].astrTexts[CAgentsView::COL_STATUS].toStdString();
    EXPECT_EQ(rows[3].nImage, CAgentsView::IMAGE_FAILED);
    EXPECT_EQ(rows[3].astrTexts[CAgentsView::COL_STATUS], "Address / Port not known");
    EXPECT_EQ(m_agent.Connections(), 2);
}

// OK is on while the box holds a non-blank character, a lone comma too, which then adds nothing.
TEST_F(CAgentsWindowGuiTest, AddAgentsOkIsOnForAnyNonBlankCharacter)
{
    struct
    {
        const char* pszText;
        bool bOk;
        QStringList astrAgents;
    } const CASES[] = {
        {"", false, {}}, {"  \t ", false, {}}, {",", true, {}}, {" , ,", true, {}}, {" a , ", true, {"a"}},
    };
    for (const auto& c : CASES) {
        // Each case gets a fresh dialog, so results and text never carry over between cases.
        CAddAgentsDlg dlg(nullptr);
        dlg.show();
        dlg.GetEdit()->setText(QString::fromUtf8(c.pszText));
        EXPECT_EQ(dlg.GetOkButton()->isEnabled(), c.bOk) << c.pszText;
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.result(), c.bOk ? QDialog::Accepted : QDialog::Rejected) << c.pszText;
        EXPECT_EQ(dlg.GetAgents(), c.astrAgents) << c.pszText;
    }
}

TEST_F(CAgentsWindowGuiTest, EachRowShowsTheArrowWhileItIsAskedThenTheTickOrTheCross)
{
    CFakeAgent silent;
    ASSERT_TRUE(silent.Start());
    // The silent agent takes the request and never answers, so its row can fail only by the reply
    // time-out.
    silent.SetBehaviour(CFakeAgent::Behaviour::Silent);
    // The silent agent is given up after the fixture's reply time-out: one time-out holds for every
    // row, and the agent that answers must have the time a busy machine takes.
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    AddAgents(pView, QStringLiteral("127.0.0.1"));
    // The port is taken when a row is added: row 0 keeps the fake agent's port, and localhost gets
    // the silent agent's port.
    CAgentsView::SetAgentPort(silent.Port());
    AddAgents(pView, QStringLiteral("localhost"));

    // What each painting of the list shows: the images of both rows.
    struct CPaintRecorder : QObject
    {
        explicit CPaintRecorder(CAgentsView* pView) : m_pView(pView) {}
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            if (pEvent->type() == QEvent::Paint)
                m_painted.append({m_pView->GetList()->GetItemImage(0), m_pView->GetList()->GetItemImage(1)});
            return false;
        }
        CAgentsView* m_pView;
        QList<QPair<int, int>> m_painted;
    } recorder(pView);
    // Pending paints from adding the rows happen before recording starts, so they cannot satisfy
    // the checks.
    ProcessPostedEvents();
    pView->GetList()->viewport()->installEventFilter(&recorder);
    // Refresh All runs inside trigger, yet the list repaints between rows. The recorded pairs show
    // each row's arrow painted while the row before had already settled.
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_REFRESH_ALL));
    pView->GetList()->viewport()->removeEventFilter(&recorder);

    using ImagePair = QPair<int, int>;
    EXPECT_TRUE(
        recorder.m_painted.contains(ImagePair(CAgentsView::IMAGE_QUERYING, CAgentsView::IMAGE_NOT_ASKED)))
        << "the first row's arrow was painted before its query";
    EXPECT_TRUE(
        recorder.m_painted.contains(ImagePair(CAgentsView::IMAGE_ANSWERED, CAgentsView::IMAGE_QUERYING)))
        << "the second row's arrow was painted before its query";
    const QList<ROW> rows = Rows(pView);
    EXPECT_EQ(rows[0].nImage, CAgentsView::IMAGE_ANSWERED);
    EXPECT_EQ(rows[0].astrTexts[CAgentsView::COL_MESSAGES], "42");
    EXPECT_EQ(rows[1].nImage, CAgentsView::IMAGE_FAILED);
    EXPECT_EQ(rows[1].astrTexts.mid(CAgentsView::COL_TARGETS),
              (QStringList{"", "", "", "", "Connection timed out."}));
    // The silent agent got exactly one request: the timed-out row is not asked again.
    EXPECT_EQ(silent.Requests().size(), 1);
}

TEST_F(CAgentsWindowGuiTest, RowPicturesAreATickACrossAnArrowAndAQuestionMark)
{
    // The colour that most of each picture's drawn pixels lean to.
    struct
    {
        unsigned nBitmap;
        const char* pszColour;
    } const CASES[] = {{134, "green"}, {141, "red"}, {135, "blue"}, {137, "yellow"}};
    for (const auto& c : CASES) {
        // Each bitmap resource is converted to RGB32 so MostColour reads its pixels in one format.
        const QImage image = LoadBitmapResource(c.nBitmap).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << c.nBitmap;
        EXPECT_EQ(MostColour(image), QString::fromUtf8(c.pszColour)) << c.nBitmap;
    }

    // The window with one row of each.
    CFakeAgent silent;
    ASSERT_TRUE(silent.Start());
    // This agent closes the connection without a reply, which fails the row.
    silent.SetBehaviour(CFakeAgent::Behaviour::Close);
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    AddAgents(pView, QStringLiteral("127.0.0.1"));
    CAgentsView::SetAgentPort(silent.Port());
    // These three rows get the closing agent's port. Refreshing only rows 0 and 1 makes one
    // answered and one failed, and leaves rows 2 and 3 not asked.
    AddAgents(pView, QStringLiteral("localhost, agent-a, nowhere"));
    Select(pView, {0, 1});
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_REFRESH));
    // The arrow shows only while a query blocks the window: the picture shows it as it is then.
    pView->GetList()->SetItemImage(2, CAgentsView::IMAGE_QUERYING);
    Select(pView, {});
    EXPECT_EQ(Rows(pView)[0].nImage, CAgentsView::IMAGE_ANSWERED);
    EXPECT_EQ(Rows(pView)[1].nImage, CAgentsView::IMAGE_FAILED);
    EXPECT_EQ(Rows(pView)[3].nImage, CAgentsView::IMAGE_NOT_ASKED);
    Screenshot(m_app.GetMainFrame());
}

TEST_F(CAgentsWindowGuiTest, ShowLogfileAsksOnlyAnAgentThatAnsweredAndHandlesEachReply)
{
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    AddAgents(pView, QStringLiteral("127.0.0.1, localhost, agent-a"));
    Select(pView, {0, 2});
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_REFRESH));
    ASSERT_EQ(Rows(pView)[0].nImage, CAgentsView::IMAGE_ANSWERED);
    ASSERT_EQ(Rows(pView)[2].nImage, CAgentsView::IMAGE_FAILED);

    // Show Logfile is enabled only for a single selected row whose last query was answered.
    struct
    {
        const char* pszWhat;
        QList<int> anSelected;
        bool bEnabled;
    } const ENABLED[] = {
        {"never asked", {1}, false},
        {"last query failed", {2}, false},
        {"two rows", {0, 1}, false},
        {"answered", {0}, true},
    };
    for (const auto& c : ENABLED) {
        Select(pView, c.anSelected);
        EXPECT_EQ(IsEnabled(pView, CAgentsView::ID_AGENT_SHOW_LOGFILE), c.bEnabled) << c.pszWhat;
    }

    // The path where a delivered log is written before it is opened.
    const QString strFile = CAppPaths::GetInstance().GetTempTextFile();
    struct
    {
        const char* pszWhat;
        CFakeAgent::Behaviour nBehaviour;
        QByteArray reply;
        QString strBox; // empty: no box, the file is opened
    } const OUTCOMES[] = {
        {"no reply", CFakeAgent::Behaviour::Close, QByteArray(), "Error peaking incoming message"},
        {"another exchange's reply", CFakeAgent::Behaviour::Answer, StatusReply(m_agent, "{{VQTS:x"),
         "Invalid reply"},
        {"refused", CFakeAgent::Behaviour::Answer,
         m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 0, CFakeAgent::Utf16("<b>Log not shared</b>")),
         "<b>Log not shared</b>"},
        {"delivered", CFakeAgent::Behaviour::Answer,
         m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 1,
                            CFakeAgent::Utf16("09:00 started\r\n09:01 50 \u20AC <sent>\n09:02 \rend")),
         ""},
    };
    // Each outcome swaps the fake agent's behaviour and reply, then compares the Prompter's
    // recorded boxes and opened files against their counts from before the command. The refused
    // reply's text appears in the box as sent, markup included.
    for (const auto& c : OUTCOMES) {
        m_agent.SetBehaviour(c.nBehaviour);
        m_agent.SetReply(c.reply);
        const qsizetype nPrompts = Prompter().Prompts().size();
        const qsizetype nOpened = Prompter().Opened().size();
        EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_SHOW_LOGFILE)) << c.pszWhat;
        if (!c.strBox.isEmpty()) {
            ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 1) << c.pszWhat;
            EXPECT_EQ(Prompter().Prompts().last().strText, c.strBox) << c.pszWhat;
            EXPECT_EQ(Prompter().Prompts().last().strCaption, "Error");
            EXPECT_EQ(Prompter().Prompts().last().nType, MB_OK | MB_ICONERROR);
            EXPECT_EQ(Prompter().Opened().size(), nOpened) << c.pszWhat;
            // The error outcomes come before the delivered one, so the file cannot exist yet; that
            // is why the order of OUTCOMES matters.
            EXPECT_FALSE(QFileInfo::exists(strFile)) << c.pszWhat << ": no file is written";
        } else {
            EXPECT_EQ(Prompter().Prompts().size(), nPrompts) << c.pszWhat;
            ASSERT_EQ(Prompter().Opened().size(), nOpened + 1);
            EXPECT_EQ(Prompter().Opened().last(), strFile);
        }
    }
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Split at the line feeds, each line ending in one; the agent's carriage returns stay.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "09:00 started\r\n09:01 50 \u20AC <sent>\n09:02 \rend\n");
    // 0x0077 masks Qt's group and other permission bits, so the folder must grant nothing beyond
    // its owner.
    EXPECT_EQ(QFileInfo(QFileInfo(strFile).path()).permissions().toInt() & 0x0077, 0) << "a private folder";
}

TEST_F(CAgentsWindowGuiTest, SetTargetsSendsEveryOkToEachAgentAndKeepsNoPassword)
{
    // Every request from now on gets this reply, including the refreshes that follow the dialog.
    m_agent.SetReply(
        m_agent.ReplyFrame(MSG_AGENT_SET_TARGETS, true, 1, 1, CFakeAgent::Utf16("Targets updated")));
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    AddAgents(pView, QStringLiteral("127.0.0.1, localhost, agent-a"));
    Select(pView, {0, 1});
    const QString strPassword = QStringLiteral("Secr3t-p\u00E4ss");
    CCapturedLog log;

    // Both flags start true, so a dialog that never opens also fails the two checks after Run.
    bool bOkWithoutTarget1 = true;
    bool bOkWhenOpened = true;
    QStringList astrLog;
    AnswerDialog<CAgentsSetStatus>([&](CAgentsSetStatus* pDlg) {
        bOkWhenOpened = pDlg->GetOkButton()->isEnabled();
        // The trailing space is trimmed: the request, the log and the profile all show "svc-logs".
        pDlg->GetEdit(CAgentsSetStatus::IDC_USERNAME)->setText(QStringLiteral("svc-logs "));
        pDlg->GetEdit(CAgentsSetStatus::IDC_PASSWORD)->setText(strPassword);
        pDlg->GetEdit(CAgentsSetStatus::IDC_TARGET2)->setText(QStringLiteral("10.1.1.8:7258"));
        pDlg->GetEdit(CAgentsSetStatus::IDC_TARGET3)->setText(QStringLiteral("collector:7258"));
        // OK is read with targets 2 and 3 filled but target 1 empty.
        bOkWithoutTarget1 = pDlg->GetOkButton()->isEnabled();
        pDlg->GetEdit(CAgentsSetStatus::IDC_TARGET1)->setText(QStringLiteral("10.1.1.9:7258"));
        // Two clicks, two sends: OK leaves the dialog open, and each send goes to both selected
        // rows. The log is read before reject closes the dialog.
        pDlg->GetOkButton()->click();
        pDlg->GetOkButton()->click();
        astrLog = pDlg->GetLog()->Lines();
        Screenshot(pDlg, QStringLiteral("SetTargets"));
        pDlg->reject();
    });
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_SET_TARGETS));
    EXPECT_FALSE(bOkWhenOpened);
    EXPECT_FALSE(bOkWithoutTarget1) << "targets 2 and 3 do not stand in for target 1";

    // Two OKs, each to both agents, then the refresh of both rows after the dialog closed.
    const QList<CFakeAgent::Request> requests = m_agent.Requests();
    QList<std::uint32_t> anTypes;
    for (const CFakeAgent::Request& request : requests)
        anTypes.append(request.nType);
    // Four requests from the two OKs to two agents, then two from the refresh after the dialog
    // closed.
    EXPECT_EQ(anTypes, (QList<std::uint32_t>{4, 4, 4, 4, 3, 3}));
    // The first request's text has six tab-separated pieces; after the first come the tagged user,
    // password and three targets.
    const QStringList astrPieces = requests[0].strText.split(u'\t');
    ASSERT_EQ(astrPieces.size(), 6);
    EXPECT_EQ(astrPieces.mid(1),
              (QStringList{"{{VQTU:svc-logs", "{{VQTP:" + strPassword, "{{VQT1:10.1.1.9:7258",
                           "{{VQT2:10.1.1.8:7258", "{{VQT3:collector:7258"}));
    const QString strPort = Port();
    // One block per agent per OK: a blank line, the row's name with address and port, the fields
    // with the password shown as a fixed run of '#', "Starting", and the agent's reply text.
    const QStringList astrRun = {
        "",
        "127.0.0.1: 127.0.0.1:" + strPort,
        "Username ..: svc-logs",
        "Password ..: ############",
        "Target 1 ..: 10.1.1.9:7258",
        "Target 2 ..: 10.1.1.8:7258",
        "Target 3 ..: collector:7258",
        "Starting",
        "Targets updated",
        "",
        "localhost: 127.0.0.1:" + strPort,
        "Username ..: svc-logs",
        "Password ..: ############",
        "Target 1 ..: 10.1.1.9:7258",
        "Target 2 ..: 10.1.1.8:7258",
        "Target 3 ..: collector:7258",
        "Starting",
        "Targets updated",
    };
    EXPECT_EQ(astrLog, (QStringList{"Enter the Username, Password and at least one Target, then press 'OK'.",
                                    "", "Changes are recorded in the remote agent event logs"} +
                        astrRun + astrRun));

    // The profile keeps the user and the targets; the password is nowhere.
    const CClientSettings& settings = *CClientSettings::GetInstance();
    EXPECT_EQ(settings.GetString("CAgentsSetStatus::m_strUsername"), "svc-logs");
    EXPECT_EQ(settings.GetString("CAgentsSetStatus::m_strTarget1"), "10.1.1.9:7258");
    EXPECT_EQ(settings.GetString("CAgentsSetStatus::m_strTarget3"), "collector:7258");
    // The password must appear in no captured log line and in no file under the test root,
    // searched both as UTF-8 and as UTF-16 bytes.
    for (const QString& strLine : log.Texts())
        EXPECT_FALSE(strLine.contains(strPassword)) << strLine.toStdString();
    QDirIterator files(Root().Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(strPassword.toUtf8())) << file.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(
            QByteArray(reinterpret_cast<const char*>(strPassword.utf16()), strPassword.size() * 2)))
            << file.fileName().toStdString();
    }

    // Opened again: the user and the targets are filled in, the password is not; closed without
    // OK, nothing is sent and nothing refreshed.
    QString strUser;
    // Starting from "stale", an empty result proves the dialog's password field was read and was
    // empty.
    QString strPasswordShown = QStringLiteral("stale");
    AnswerDialog<CAgentsSetStatus>([&](CAgentsSetStatus* pDlg) {
        strUser = pDlg->GetEdit(CAgentsSetStatus::IDC_USERNAME)->text();
        strPasswordShown = pDlg->GetEdit(CAgentsSetStatus::IDC_PASSWORD)->text();
        pDlg->reject();
    });
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_SET_TARGETS));
    EXPECT_EQ(strUser, "svc-logs");
    EXPECT_TRUE(strPasswordShown.isEmpty());
    // The request count is unchanged: closing without OK sends nothing and refreshes nothing.
    EXPECT_EQ(m_agent.Requests().size(), requests.size());
}

TEST_F(CAgentsWindowGuiTest, ASortIsSavedAndAReopenedWindowReadsIt)
{
    CAgentsView* pView = OpenAgentsWindow();
    ASSERT_NE(pView, nullptr);
    AddAgents(pView, QStringLiteral("localhost, agent-a, 127.0.0.1"));
    QHeaderView* pHeader = pView->GetList()->horizontalHeader();
    // A click 4 pixels into the Agent column's header, at half its height, sorts by that column,
    // and the app's list is saved in that order.
    QTest::mouseClick(
        pHeader->viewport(), Qt::LeftButton, {},
        QPoint(pHeader->sectionViewportPosition(CAgentsView::COL_AGENT) + 4, pHeader->height() / 2));
    const QStringList astrSorted{"127.0.0.1", "agent-a", "localhost"};
    EXPECT_EQ(m_app.GetAgents(), astrSorted);

    CVantrelConsoleApp reopened;
    reopened.LoadAgents();
    // A new frame fed only by the reopened app's list shows the names in the saved order.
    CAgentsFrame frame({[&reopened] { return reopened.GetAgents(); }, {}, {}});
    QStringList astrShown;
    frame.GetView()->GetList()->GetColumnTexts(astrShown, CAgentsView::COL_AGENT);
    EXPECT_EQ(astrShown, astrSorted);

    // A deletion saves too, after the question.
    Select(pView, {1});
    // Answering No to the question deletes nothing; Yes deletes agent-a and saves the remaining
    // two in sorted order.
    Prompter().Answer(IDNO);
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_DELETE));
    EXPECT_EQ(m_app.GetAgents(), astrSorted);
    Prompter().Answer(IDYES);
    EXPECT_TRUE(Run(pView, CAgentsView::ID_AGENT_DELETE));
    EXPECT_EQ(Prompter().Prompts().last().strText, "Really delete the selected definitions ?");
    EXPECT_EQ(m_app.GetAgents(), (QStringList{"127.0.0.1", "localhost"}));
}

} // namespace
