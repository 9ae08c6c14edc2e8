// The main frame's settings commands on the console started as the program starts: the log-on
// requirement and the user accounts with their Application-log entries, registry updates in the
// logfile, the default layout, the start-up structure check, the database indices on both drivers,
// the restart, the poll's hold of live updates and the closing of the report windows.
#include "console/shell/VantrelConsoleApp.h"

#include "Common/ClientSettings.h"
#include "Common/EventSource.h"
#include "Common/PasswordDigest.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/TextFile.h"
#include "console/eventlogs/ui/PollEvents.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportView.h"
#include "console/shell/LogOnDlg.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MainFrame.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/UserAccountsDlg.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <utility>

#include <sys/stat.h>

namespace {

// Answers the modal windows that a command opens, in order: each step names the class it expects
// and what to do with it. A window that no step expects is recorded and cancelled, so that a test
// never hangs on it.
class CModalScript : public QObject
{
public:
    using Step = std::pair<QString, std::function<void(QDialog*)>>;

    // Starts polling at once, every 5 ms, so that a dialog opened with exec() is answered from
    // inside its own event loop. The script must therefore be made before the trigger that opens
    // the first window. The timer is a member, so the polling ends when the script goes out of
    // scope.
    explicit CModalScript(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &CModalScript::Poll);
        m_timer.start(5);
    }
    // The class names of every modal dialog met, expected or not, in the order met. A test
    // compares this with the windows it meant to answer.
    const QStringList& Seen() const { return m_astrSeen; }

private:
    // Runs on each tick. It takes the active modal widget and skips it when it is not a QDialog or
    // is the one already handled. Otherwise it records the class and either runs the next step or
    // rejects the dialog.
    void Poll()
    {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // m_pLast keeps the dialog already handled, so a dialog that is still active on the next
        // tick after its step is neither recorded nor answered twice. QPointer turns null once
        // that dialog is deleted.
        if (!pDlg || pDlg == m_pLast)
            return;
        m_pLast = pDlg;
        // className() gives the most derived class that declares Q_OBJECT, such as "CLogOnDlg",
        // which is the name each step carries.
        const QString strClass = QString::fromLatin1(pDlg->metaObject()->className());
        m_astrSeen.append(strClass);
        // Steps match strictly in order. A dialog whose class differs from the first remaining
        // step is rejected, and so is any dialog after the steps ran out; in both cases the steps
        // stay as they were, so the expected dialog can still match when it comes.
        if (m_steps.isEmpty() || m_steps.first().first != strClass) {
            pDlg->reject();
            return;
        }
        // The step is removed before its action runs, so the list already points at the next step.
        m_steps.takeFirst().second(pDlg);
    }

    // The steps not yet used, front first.
    QList<Step> m_steps;
    QStringList m_astrSeen;
    QPointer<QDialog> m_pLast;
    QTimer m_timer;
};

// The log-on dialog's steps: the test's account, or Cancel.
CModalScript::Step LogOnAsAdmin()
{
    // The name is typed in lower case, while WriteAccount stores "Admin". The tests still expect
    // this log-on to pass and to be recorded as Admin.
    return {"CLogOnDlg", [](QDialog* pDlg) {
                // The cast holds because the step only runs on a dialog whose class name is
                // "CLogOnDlg".
                auto* pLogOn = static_cast<CLogOnDlg*>(pDlg);
                pLogOn->GetUserNameEdit()->setText("admin");
                pLogOn->GetPasswordEdit()->setText("pw");
                pLogOn->GetOkButton()->click();
            }};
}
// Expects a dialog of the given class and rejects it. Unlike the rejection of an unexpected
// dialog, this uses up a step, so the following step answers the next window.
CModalScript::Step Cancel(const char* pszClass)
{
    return {QString::fromLatin1(pszClass), [](QDialog* pDlg) { pDlg->reject(); }};
}

class CMainFrameSettingsGuiTest : public CGuiTest
{
protected:
    CMainFrameSettingsGuiTest()
    {
        // Log lines held back by earlier tests of the process are dropped. The local computer "."
        // gets an Application log, and its entry count is noted so that AccountEvents reports only
        // later entries.
        CCapturedLog::DiscardHeld();
        Registry().Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
        m_nEventsBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
        // The throttle is reset to a success and given a waiter that does nothing, so the log-ons
        // of the cases do not wait.
        CLogOnThrottle::Succeeded();
        CLogOnThrottle::SetWaiter([](std::chrono::milliseconds) {});
        // The program's own log-on dialog is installed for CModalScript to answer. The destructor
        // clears the log-on dialog and the waiter again for the tests that follow in the process.
        CLogOnDlg::Install();
    }
    ~CMainFrameSettingsGuiTest() override
    {
        CVantrelConsoleApp::SetLogOnDialog({});
        CLogOnThrottle::SetWaiter({});
    }

    static CRegistry& Registry() { return *CRegistry::GetInstance(); }
    static CClientSettings& Settings() { return *CClientSettings::GetInstance(); }

    // Runs the console's start up to the shown frame, then keeps the frame that every helper below
    // reads.
    void Start()
    {
        ASSERT_TRUE(m_app.InitInstance());
        m_pFrame = m_app.GetMainFrame();
    }

    // The account "Admin" with the password "pw".
    static void WriteAccount()
    {
        QString strError;
        // Stores a digest made from "pw", not the password itself. CheckLogOn with "pw" is later
        // matched against it.
        ASSERT_TRUE(CUserAccounts().Write({{"Admin", CPasswordDigest::Make("pw")}}, strError))
            << strError.toStdString();
    }

    // The menu entry at the path of titles, written without their "&".
    QAction* MenuItem(const QStringList& astrPath) const
    {
        // Walks one level per title. At each level, the last action whose text without "&" equals
        // the title wins, and the next level is that action's submenu. A title past an action with
        // no submenu finds nothing.
        QList<QAction*> apActions = m_pFrame->menuBar()->actions();
        QAction* pFound = nullptr;
        for (const QString& strTitle : astrPath) {
            pFound = nullptr;
            for (QAction* pAction : apActions) {
                // The text is copied because remove() changes the string in place.
                if (QString(pAction->text()).remove(u'&') == strTitle)
                    pFound = pAction;
            }
            if (!pFound)
                return nullptr;
            apActions = pFound->menu() ? pFound->menu()->actions() : QList<QAction*>();
        }
        return pFound;
    }

    QAction* Command(quint32 nID) const
    {
        // Update runs the command's update handler first, so the checked and enabled state follows
        // the stored settings at the time of the call, not at the last tick.
        m_pFrame->GetCommands().Update(nID);
        return m_pFrame->GetCommands().Action(nID);
    }

    // The entries of the Application log with ids 14, 15 and 16 written since the test began: id
    // and text.
    QList<std::pair<DWORD, QString>> AccountEvents() const
    {
        QList<std::pair<DWORD, QString>> events;
        const std::vector<EventLogRecord> records =
            ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
        // Starts at the index noted in m_nEventsBefore, which counts on entries only being
        // appended. Each kept entry must be an information entry of category 1, and its insert
        // strings are joined with "|" so that a case can compare a single text.
        for (std::size_t i = m_nEventsBefore; i < records.size(); ++i) {
            const EventLogRecord& record = records[i];
            if (record.nEventId < CONSOLE_EVENT_AUTHENTICATION_OFF ||
                record.nEventId > CONSOLE_EVENT_USER_ACCOUNTS_CHANGED)
                continue;
            EXPECT_EQ(record.nEventType, EVENTLOG_INFORMATION_TYPE);
            EXPECT_EQ(record.nEventCategory, 1);
            events.append({record.nEventId, record.astrStrings.join(u'|')});
        }
        return events;
    }
    static QString ByAdmin()
    {
        // The system account name comes from Hosts; the console name is the account's stored
        // spelling, not the typed one.
        return "by Windows user " + Hosts::CurrentAccountName() + " logged on as Admin";
    }

    QStringList LogLines() const { return m_pFrame->GetLogfileForm()->Lines(); }

    QList<CReportView*> ReportViews() const
    {
        QList<CReportView*> apViews;
        // Only MDI windows that hold a CReportFrame count, in creation order. The logfile window
        // is left out, and the start's own report window comes first.
        for (QMdiSubWindow* pWindow : m_pFrame->GetMdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* pReport = pWindow->findChild<CReportFrame*>())
                apViews.append(pReport->GetView());
        }
        return apViews;
    }

    CVantrelConsoleApp m_app;
    CMainFrame* m_pFrame = nullptr;
    std::size_t m_nEventsBefore = 0;
};

// Only somebody who logs on may switch the requirement; "No" or a cancelled log-on changes nothing
// and records nothing; each switch names the system account and the console user.
TEST_F(CMainFrameSettingsGuiTest, AuthenticationSwitchesOnlyAfterALogOnAndAYesAndRecordsEachSwitch)
{
    WriteAccount();
    Start();
    QAction* pCommand = MenuItem({"Tools", "User Authentication"});
    ASSERT_NE(pCommand, nullptr);
    // Each case starts from the state the case before it left. The third case turns the
    // requirement on, so the fourth is asked about disabling it, and the fifth turns it off again.
    const struct
    {
        const char* pszName;
        bool bLogOn;
        int nAnswer; // 0: no question
        const char* pszQuestion;
        BOOL bAfter;
        QList<std::pair<DWORD, QString>> events;
    } cases[] = {
        {"log-on cancelled", false, 0, "", FALSE, {}},
        {"No", true, IDNO, "User authentication will be enabled - continue?", FALSE, {}},
        {"on",
         true,
         IDYES,
         "User authentication will be enabled - continue?",
         TRUE,
         {{CONSOLE_EVENT_AUTHENTICATION_ON, ByAdmin()}}},
        {"No while on", true, IDNO, "User authentication will be disabled - continue?", TRUE, {}},
        {"off",
         true,
         IDYES,
         "User authentication will be disabled - continue?",
         FALSE,
         {{CONSOLE_EVENT_AUTHENTICATION_OFF, ByAdmin()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Noted again for each case, so AccountEvents holds only this case's entries.
        m_nEventsBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
        const qsizetype nPromptsBefore = Prompter().Prompts().size();
        // Prompter answers the next message box with this value. A case with 0 expects no box at
        // all, since a cancelled log-on ends the command before the question.
        if (c.nAnswer)
            Prompter().Answer(c.nAnswer);
        // The script lives for this iteration only, and its destructor stops the polling before
        // the next case.
        CModalScript script({c.bLogOn ? LogOnAsAdmin() : Cancel("CLogOnDlg")});
        pCommand->trigger();
        EXPECT_EQ(script.Seen(), QStringList{"CLogOnDlg"});
        const QList<PromptRecord> prompts = Prompter().Prompts().mid(nPromptsBefore);
        if (c.nAnswer) {
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].strText, c.pszQuestion);
            EXPECT_EQ(prompts[0].strCaption, "Authentication");
            EXPECT_EQ(prompts[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
        } else {
            EXPECT_TRUE(prompts.isEmpty());
        }
        // The requirement is kept in the machine key, and the menu check follows it once Command()
        // has updated it.
        EXPECT_EQ(Registry().GetBool("Authentication", FALSE), c.bAfter);
        EXPECT_EQ(Command(ID_USER_AUTHENTICATION)->isChecked(), c.bAfter == TRUE);
        EXPECT_EQ(AccountEvents(), c.events);
    }
}

TEST_F(CMainFrameSettingsGuiTest, UserAccountsOpensAfterALogOnAndRecordsOnlyAnOk)
{
    WriteAccount();
    Start();
    QAction* pCommand = MenuItem({"Tools", "User Accounts..."});
    ASSERT_NE(pCommand, nullptr);
    const struct
    {
        const char* pszName;
        QList<CModalScript::Step> steps;
        QStringList astrSeen;
        QList<std::pair<DWORD, QString>> events;
    } cases[] = {
        {"log-on cancelled", {Cancel("CLogOnDlg")}, {"CLogOnDlg"}, {}},
        {"accounts cancelled",
         {LogOnAsAdmin(), Cancel("CUserAccountsDlg")},
         {"CLogOnDlg", "CUserAccountsDlg"},
         {}},
        {"accounts OK",
         {LogOnAsAdmin(),
          {"CUserAccountsDlg",
           [this](QDialog* pDlg) {
               Screenshot(pDlg);
               pDlg->accept();
           }}},
         {"CLogOnDlg", "CUserAccountsDlg"},
         {{CONSOLE_EVENT_USER_ACCOUNTS_CHANGED, ByAdmin()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_nEventsBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
        // An unexpected dialog is rejected but still appears in Seen(), so comparing Seen() also
        // catches a window opened in place of, or after, the expected ones.
        CModalScript script(c.steps);
        pCommand->trigger();
        EXPECT_EQ(script.Seen(), c.astrSeen);
        EXPECT_EQ(AccountEvents(), c.events);
    }
    EXPECT_TRUE(CUserAccounts().CheckLogOn("admin", "pw").bMatch) << "the accounts were written back whole";
}

// The first account is made by somebody who has not logged on to the console, and the record says
// so in place of a console user.
TEST_F(CMainFrameSettingsGuiTest, TheFirstAccountIsRecordedAsMadeWithoutAConsoleLogOn)
{
    // WriteAccount is not called, so the accounts file holds no account when the command runs.
    Start();
    m_nEventsBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
    CModalScript script({{"CUserAccountsDlg", [](QDialog* pDlg) { pDlg->accept(); }}});
    MenuItem({"Tools", "User Accounts..."})->trigger();
    EXPECT_EQ(script.Seen(), QStringList{"CUserAccountsDlg"});
    const QList<std::pair<DWORD, QString>> expected = {
        {CONSOLE_EVENT_USER_ACCOUNTS_CHANGED,
         "by Windows user " + Hosts::CurrentAccountName() + ", not logged on to the console"}};
    EXPECT_EQ(AccountEvents(), expected);
}

// While the accounts file holds no account, the log-on cannot pass: a user who may write the file
// (and so could add an account by hand) gets the accounts dialog at once; anybody else is asked to
// log on.
TEST_F(CMainFrameSettingsGuiTest, WithNoAccountYetUserAccountsOpensAtOnceOnlyForWhoMayWriteTheFile)
{
    Start();
    const QString strPath = CUserAccounts::GetFilePath();
    const struct
    {
        const char* pszName;
        bool bFile;
        mode_t nMode;
        QStringList astrSeen;
    } cases[] = {
        {"no file yet, the folder writable", false, 0, {"CUserAccountsDlg"}},
        {"a file without accounts, writable", true, 0644, {"CUserAccountsDlg"}},
        {"a file without accounts, read-only", true, 0444, {"CLogOnDlg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case begins without a file; removing a file that is missing just returns false.
        QFile::remove(strPath);
        if (c.bFile) {
            ASSERT_TRUE(CTextFile(strPath).WriteLines({"#", "#   no accounts yet", "#"}));
            // Mode 0444 takes the write permission off the file itself, and 0644 keeps it.
            ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), c.nMode), 0);
        }
        // The accounts dialog is listed before the log-on. When the log-on comes first, it does
        // not match the first step and is rejected as unexpected, which still records it in
        // Seen().
        CModalScript script({Cancel("CUserAccountsDlg"), Cancel("CLogOnDlg")});
        MenuItem({"Tools", "User Accounts..."})->trigger();
        // The script cancels what it did not expect first: only the first window counts.
        ASSERT_FALSE(script.Seen().isEmpty());
        EXPECT_EQ(script.Seen().first(), c.astrSeen.first());
    }
}

TEST_F(CMainFrameSettingsGuiTest, RegistryUpdatesSwitchTheLogfilesRegistryLinesAndShowTheStateAtStartup)
{
    Start();
    const QString strOff = "Registry updates will not be shown in the logfile; see Logfile menu.";
    const QString strOn = "Registry updates will be shown in the logfile; see Logfile menu.";
    // The start writes exactly one of the two state lines.
    EXPECT_EQ(LogLines().filter("Registry updates will").size(), 1);
    EXPECT_TRUE(LogLines().contains(strOff)) << ::testing::PrintToString(LogLines());
    QAction* pCommand = MenuItem({"Logfile", "Registry Updates"});
    ASSERT_NE(pCommand, nullptr);
    EXPECT_FALSE(Command(ID_REGISTRY_UPDATES)->isChecked());

    pCommand->trigger();
    EXPECT_EQ(LogLines().last(), strOn);
    EXPECT_TRUE(Command(ID_REGISTRY_UPDATES)->isChecked());
    // The switch is kept in the client settings under the frame's member name, not in the machine
    // key.
    EXPECT_TRUE(Settings().GetBool("CMainFrame::m_bRegInfo", FALSE));
    // A change of the registry store now shows in the logfile at once.
    const qsizetype nLines = LogLines().size();
    ASSERT_TRUE(Registry().SetDWORD("TestValue", 7));
    EXPECT_GT(LogLines().size(), nLines);
    // The new line carries the LOG_REGISTRY type, not the type of an ordinary line.
    EXPECT_EQ(m_pFrame->GetLogfileForm()->Types().last(), LOG_REGISTRY);

    pCommand->trigger();
    EXPECT_EQ(LogLines().last(), strOff);
    EXPECT_FALSE(Command(ID_REGISTRY_UPDATES)->isChecked());
    EXPECT_FALSE(Settings().GetBool("CMainFrame::m_bRegInfo", TRUE));
    ASSERT_TRUE(Registry().SetDWORD("TestValue", 8));
    // With the switch off, the change adds nothing after the off line.
    EXPECT_EQ(LogLines().last(), strOff);

    // A start with the setting on keeps it on and says so.
    Settings().SetBool("CMainFrame::m_bRegInfo", TRUE);
    // A second console started in the same process reads the stored setting. DeleteMainFrame
    // removes its frame once the test is done with it.
    CVantrelConsoleApp console;
    ASSERT_TRUE(console.InitInstance());
    EXPECT_TRUE(console.GetMainFrame()->GetLogfileForm()->Lines().contains(strOn));
    EXPECT_TRUE(console.GetMainFrame()->IsRegInfo());
    EXPECT_TRUE(Settings().GetBool("CMainFrame::m_bRegInfo", FALSE));
    console.DeleteMainFrame();
}

TEST_F(CMainFrameSettingsGuiTest, DefaultLayoutChecksTheEntryOfTheStoredKindAndNoneForOthers)
{
    Start();
    const quint32 anIDs[] = {ID_DEFAULT_LAYOUT_ALL, ID_DEFAULT_LAYOUT_SNMP, ID_DEFAULT_LAYOUT_SYSLOG,
                             ID_DEFAULT_LAYOUT_WINDOWS};
    const struct
    {
        int nValue;
        int nChecked; // index in anIDs, -1 none
    } cases[] = {{9, 0}, {3, 1}, {2, 2}, {1, 3}, {4, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nValue);
        Settings().SetInt("CMainFrame::DefaultLayout", c.nValue);
        // UpdateAll reruns every update handler, so the checks follow the value just written.
        m_pFrame->GetCommands().UpdateAll();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_pFrame->GetCommands().Action(anIDs[i])->isChecked(), i == c.nChecked) << i;
        EXPECT_EQ(CMainFrame::GetDefaultLayout(), c.nValue);
    }
    QMenu* pLayout = MenuItem({"Reports", "Default Layout"})->menu();
    ASSERT_NE(pLayout, nullptr);
    pLayout->popup(QPoint(10, 10));
    Screenshot(pLayout, "none checked");

    // Picking an entry stores its kind; the next report window opens on it.
    MenuItem({"Reports", "Default Layout", "Syslog"})->trigger();
    // Picking the entry stores the kind itself, PLATFORM_SYSLOG.
    EXPECT_EQ(CMainFrame::GetDefaultLayout(), int(PLATFORM_SYSLOG));
    m_pFrame->GetCommands().UpdateAll();
    EXPECT_TRUE(Command(ID_DEFAULT_LAYOUT_SYSLOG)->isChecked());
    EXPECT_FALSE(Command(ID_DEFAULT_LAYOUT_ALL)->isChecked());
    Screenshot(pLayout, "syslog");
    pLayout->hide();
    // The new window is the last in creation order, and its view takes the stored kind.
    m_pFrame->OnNewReport();
    EXPECT_EQ(ReportViews().last()->GetPlatform(), PLATFORM_SYSLOG);
}

TEST_F(CMainFrameSettingsGuiTest, CheckOnStartupIsOnUntilSwitchedOff)
{
    Start();
    QAction* pCommand = MenuItem({"Database", "Check On Startup"});
    ASSERT_NE(pCommand, nullptr);
    EXPECT_TRUE(Command(ID_CHECK_DATABASE_ON_STARTUP)->isChecked()) << "on while the value is missing";
    pCommand->trigger();
    EXPECT_FALSE(Command(ID_CHECK_DATABASE_ON_STARTUP)->isChecked());
    // The default of 7 proves that the value was written, since a missing value would return 7.
    // Each switch writes 0 or 1.
    EXPECT_EQ(Registry().GetDWORD("CheckDatabaseOnStartup", 7), 0u);
    pCommand->trigger();
    EXPECT_TRUE(Command(ID_CHECK_DATABASE_ON_STARTUP)->isChecked());
    EXPECT_EQ(Registry().GetDWORD("CheckDatabaseOnStartup", 7), 1u);
}

TEST_F(CMainFrameSettingsGuiTest, RestartClosesTheFrameAndRunsTheProgramAgainWithM)
{
    Start();
    const QString strRecord = Root().Path() + "/restart.txt";
    // The recorder program writes its arguments to the file named by this environment variable.
    qputenv("TARVEX_RECORD_FILE", QFile::encodeName(strRecord));
    // This replaces the program run on restart, so the test sees the command line without starting
    // a second console.
    m_app.SetRestartProgram(QStringLiteral(ARGUMENTS_RECORDER_PROGRAM));
    MenuItem({"File", "Restart"})->trigger();
    EXPECT_TRUE(m_pFrame->isVisible()) << "the close is posted";
    // The close happens once posted events run, and the recorder runs as a process of its own. So
    // the test waits until the frame is hidden and the file also has content.
    ASSERT_TRUE(WaitForEvents([&] { return !m_pFrame->isVisible() && QFile(strRecord).size() > 0; }));
    QStringList astrLines;
    ASSERT_TRUE(CTextFile(strRecord).ReadLines(astrLines, false));
    EXPECT_EQ(astrLines, QStringList({ARGUMENTS_RECORDER_PROGRAM, "-m"}));
}

TEST_F(CMainFrameSettingsGuiTest, ACancelledPollResumesLiveUpdatesInEveryReportWindow)
{
    Start();
    // The start opened one report window; this call makes the second.
    m_pFrame->OnNewReport();
    const QList<CReportView*> apViews = ReportViews();
    ASSERT_EQ(apViews.size(), 2);
    QList<bool> abHeld;
    // The step runs while the poll dialog is modal, so it sees the hold each view is under while
    // the poll is open. It only reads that state.
    CModalScript script({{"CPollEvents", [&](QDialog* pDlg) {
                              for (const CReportView* pView : apViews)
                                  abHeld.append(!pView->IsAllowUpdates());
                              pDlg->reject();
                          }}});
    m_pFrame->GetCommands().Action(ID_INTERACTIVE_POLL)->trigger();
    EXPECT_EQ(script.Seen(), QStringList{"CPollEvents"});
    EXPECT_EQ(abHeld, QList<bool>({true, true}));
    for (const CReportView* pView : apViews)
        EXPECT_TRUE(pView->IsAllowUpdates());
}

TEST_F(CMainFrameSettingsGuiTest, CloseReportWindowsClosesEveryReportWindowOrNothing)
{
    Start();
    m_pFrame->OnNewReport();
    m_pFrame->OnNewReport();
    // The start's window plus the two opened here.
    ASSERT_EQ(ReportViews().size(), 3);
    const qsizetype nWindows = m_pFrame->GetMdiArea()->subWindowList().size();
    EXPECT_TRUE(m_pFrame->HasReportWindows());
    m_pFrame->CloseReportWindows();
    // The windows close through posted events, so the test waits for them.
    ASSERT_TRUE(WaitForEvents([&] { return !m_pFrame->HasReportWindows(); }));
    EXPECT_EQ(m_pFrame->GetMdiArea()->subWindowList().size(), nWindows - 3) << "the logfile window stays";

    // A second call, with no report window left, must close nothing, the logfile window included.
    m_pFrame->CloseReportWindows();
    ProcessPostedEvents();
    EXPECT_FALSE(m_pFrame->HasReportWindows());
    EXPECT_EQ(m_pFrame->GetMdiArea()->subWindowList().size(), nWindows - 3);
}

// The indices of the three default data sources, on each driver.
class CMainFrameReapplyIndicesGuiTest : public CMainFrameSettingsGuiTest,
                                        public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also skips the test body. SetUp runs before the body calls Start, so
        // the data sources already exist when the start checks them.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        // The default data sources exist on the test's driver before the start checks them.
        for (const char* pszDsn : DSNS)
            TestDataSources::Add(GetParam(), QString::fromLatin1(pszDsn));
    }

    // The data sources the reapply runs on, in the order its log lines are expected.
    static constexpr const char* DSNS[] = {"Tarvex Vantrel Primary", "Tarvex Vantrel Secondary",
                                           "Tarvex Vantrel Complete"};
};

TEST_P(CMainFrameReapplyIndicesGuiTest, ReapplyAsksFirstAndRunsOnTheThreeDefaultDataSources)
{
    Start();
    QAction* pCommand = MenuItem({"Tools", "Reapply Database Indices..."});
    ASSERT_NE(pCommand, nullptr);
    // The log length before the command; the IDNO answer must leave it unchanged.
    const qsizetype nLines = LogLines().size();
    Prompter().Answer(IDNO);
    pCommand->trigger();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "This will create all database indices, you can ignore all warnings and errors.\n\nContinue ?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Database Indices");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(LogLines().size(), nLines);

    Prompter().Answer(IDYES);
    pCommand->trigger();
    // Only the lines written by this command.
    const QStringList astrLines = LogLines().mid(nLines);
    QStringList astrApplied;
    for (const char* pszDsn : DSNS)
        astrApplied.append(QStringLiteral("Applying all indices to ODBC DSN \"%1\" database -").arg(pszDsn));
    EXPECT_EQ(astrLines.filter("Applying all indices"), astrApplied);
    // One finish line per data source.
    EXPECT_EQ(astrLines.filter("Finished").size(), 3) << ::testing::PrintToString(astrLines);
    // The picture shows the end of the log, once the window has scrolled there.
    m_pFrame->ShowLogfile();
    const QScrollBar* pBar = m_pFrame->GetLogfileForm()->verticalScrollBar();
    // The scroll to the end happens through events, so the test waits until the bar is past 0 and
    // at its maximum before taking the picture.
    WaitForEvents([pBar] { return pBar->value() > 0 && pBar->value() == pBar->maximum(); });
    Screenshot(m_pFrame);
}

TARVEX_INSTANTIATE_ODBC_TEST(CMainFrameReapplyIndicesGuiTest);

} // namespace
