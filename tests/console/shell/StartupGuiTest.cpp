#include "console/shell/VantrelConsoleApp.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/PasswordDigest.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/TextFile.h"
#include "console/database/DatabaseBase.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/LogSchema.h"
#include "console/database/RecordColumns.h"
#include "console/records/LogQueryDefs.h"
#include "console/records/ui/QueryDlg.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewQueries.h"
#include "console/shell/LogOnDlg.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MainFrame.h"
#include "console/shell/UserAccounts.h"
#include "console/ui/CommandRegistry.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/WebEngineSandbox.h"
#include "console/ui/WidgetPrompter.h"
#include "console/webreports/WebReportDefns.h"
#include "console/webreports/ui/WebReportSaveDlg.h"
#include "console/webreports/ui/WebReportsSheet.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/hosts/HostModel.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

namespace {

const QStringList DEFAULT_DSNS = {"Tarvex Vantrel Primary", "Tarvex Vantrel Secondary",
                                  "Tarvex Vantrel Complete"};

class CStartupGuiTest : public CGuiTest
{
protected:
    CStartupGuiTest()
    {
        // Lines of earlier tests of this process are not this start's.
        CCapturedLog::DiscardHeld();
        // The test sets values before the start, in the key the start opens.
        Registry().Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
    }
    ~CStartupGuiTest() override { CVantrelConsoleApp::SetLogOnDialog({}); }

    static CRegistry& Registry() { return *CRegistry::GetInstance(); }

    // The template numbers of the open windows, in the order they were opened.
    QList<unsigned> OpenWindows() const
    {
        QList<unsigned> anIds;
        for (QMdiSubWindow* pWindow :
             m_app.GetMainFrame()->GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
            anIds.append(static_cast<CMDIChildFrame*>(pWindow)->GetTemplateId());
        return anIds;
    }

    // An account in the accounts file: the start asks for a log-on.
    static void WriteAccount()
    {
        QString strError;
        ASSERT_TRUE(CUserAccounts().Write({{"Admin", CPasswordDigest::Make("pw")}}, strError))
            << strError.toStdString();
    }

    static QStringList DatabaseFiles()
    {
        const QString strFolder = CAppPaths::GetInstance().GetCommonDataFolder();
        return strFolder.isEmpty() ? QStringList() : QDir(strFolder).entryList({"*.sqlite"}, QDir::Files);
    }

    CVantrelConsoleApp m_app;
};

TEST_F(CStartupGuiTest, FirstStartShowsTheHeldLinesInOrderAndAReportOverNewDatabases)
{
    CActivityLog::AddLine(LOG_WARNING, QStringLiteral("Written before the start"));
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->isVisible());
    EXPECT_TRUE(pFrame->isMaximized()) << "a first start opens maximised";
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(m_app.GetUserName(), "");

    // The logfile window got every line held back before it opened, in the order written, with
    // their types, and then the start-up's own lines.
    ASSERT_NE(pFrame->GetLogfileForm(), nullptr);
    const QStringList astrLines = pFrame->GetLogfileForm()->Lines();
    const QStringList astrFirst = {
        "Written before the start",
        "Special Build -",
        "ORACLE using VARCHAR2 instead of CLOB",
        "---",
        "Database Options",
        "Login timeout ..: 10 seconds",
        "Query timeout ..: 3600 seconds",
        "---",
    };
    ASSERT_GE(astrLines.size(), astrFirst.size()) << ::testing::PrintToString(astrLines);
    EXPECT_EQ(astrLines.mid(0, astrFirst.size()), astrFirst);
    const QList<LogType> anTypes = pFrame->GetLogfileForm()->Types();
    EXPECT_EQ(anTypes.mid(0, 5),
              QList<LogType>({LOG_WARNING, LOG_HIGHLIGHT, LOG_HIGHLIGHT, LOG_HIGHLIGHT, LOG_INFO}));
    // A line written now goes straight to the window.
    CActivityLog::AddLine(LOG_INFO, QStringLiteral("Written after the start"));
    EXPECT_EQ(pFrame->GetLogfileForm()->Lines().last(), "Written after the start");

    // The logfile window, then the first report window, which is the active tab.
    EXPECT_EQ(OpenWindows(),
              QList<unsigned>({CVantrelConsoleApp::IDR_LOGFILE, CVantrelConsoleApp::IDR_REPORT}));
    auto* pActive = static_cast<CMDIChildFrame*>(pFrame->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    EXPECT_EQ(pActive->GetTemplateId(), CVantrelConsoleApp::IDR_REPORT);

    // The three data sources of the embedded default exist as SQLite files of the data folder, with
    // the log tables in them.
    EXPECT_EQ(DatabaseFiles().size(), 3) << ::testing::PrintToString(DatabaseFiles());
    for (const QString& strDsn : DEFAULT_DSNS) {
        EXPECT_TRUE(CDatabaseBase::DSNExists(strDsn)) << ::testing::PrintToString(strDsn);
        EXPECT_TRUE(DatabaseFiles().contains(strDsn + ".sqlite")) << ::testing::PrintToString(strDsn);
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";")) << ::testing::PrintToString(strDsn);
        for (QStringView strTable : {TAB_ALL_999, TAB_WINDOWS_001, TAB_SYSLOG_001, TAB_SNMP_001, TAB_VMS_001,
                                     TAB_OTHER_004, TAB_SYS_AUDIT_006})
            EXPECT_FALSE(LogTables::Columns(db, strTable).isEmpty())
                << ::testing::PrintToString(strDsn) << " " << strTable.toString().toStdString();
    }

    Screenshot(pFrame);
}

// As root (CI runs so) the embedded browser cannot keep its sandbox: the program switched it off
// before the application object, and the start says so once.
TEST_F(CStartupGuiTest, AsRootTheStartSaysOnceThatTheEmbeddedBrowserRunsWithoutItsSandbox)
{
    ASSERT_TRUE(m_app.InitInstance());
    const QStringList astrLines = m_app.GetMainFrame()->GetLogfileForm()->Lines();
    const QStringList astrSandbox = astrLines.filter(QStringLiteral("without its sandbox"));
    if (!Hosts::RunsAsSuperUser()) {
        EXPECT_EQ(astrSandbox.size(), WebEngineSandbox::IsOff() ? 1 : 0)
            << ::testing::PrintToString(astrLines);
        return;
    }
    EXPECT_TRUE(WebEngineSandbox::IsOff());
    EXPECT_EQ(astrSandbox, QStringList({"The embedded web browser runs without its sandbox (the console runs "
                                        "as root): the pages it shows run no scripts."}))
        << ::testing::PrintToString(astrLines);
}

// The log-on requirement without a dialog that confirms it: the start ends before the frame shows
// and before any database is touched.
TEST_F(CStartupGuiTest, UnconfirmedLogOnEndsTheStartBeforeAnyDatabaseUse)
{
    struct Case
    {
        const char* pszName;
        bool bDialog; // a dialog is installed (and cancelled)
        int nPrompts; // message boxes shown
    };
    const Case cases[] = {
        {"no log-on dialog in this build", false, 1},
        {"log-on dialog cancelled", true, 0},
    };
    Registry().SetBool(QStringLiteral("Authentication"), TRUE, TRUE);
    WriteAccount();
    for (const Case& c : cases) {
        int nDialogs = 0;
        CVantrelConsoleApp::SetLogOnDialog(
            c.bDialog ? CVantrelConsoleApp::LogOnDialog([&](QWidget* pParent, CVantrelConsoleApp&) {
                ++nDialogs;
                EXPECT_NE(pParent, nullptr);
                EXPECT_FALSE(pParent->isVisible()) << "the frame shows only after the log-on";
                return IDCANCEL;
            })
                      : CVantrelConsoleApp::LogOnDialog());
        CVantrelConsoleApp app;
        const qsizetype nPromptsBefore = Prompter().Prompts().size();
        EXPECT_FALSE(app.InitInstance()) << c.pszName;
        EXPECT_EQ(app.GetMainFrame(), nullptr) << c.pszName;
        EXPECT_EQ(nDialogs, c.bDialog ? 1 : 0) << c.pszName;
        ASSERT_EQ(Prompter().Prompts().size() - nPromptsBefore, c.nPrompts) << c.pszName;
        if (c.nPrompts) {
            EXPECT_EQ(Prompter().Prompts().last().strCaption, "Log On");
            EXPECT_TRUE(Prompter().Prompts().last().strText.contains("\"Authentication\" is set"));
        }
    }
    // No data source was made or opened, and the database check never ran.
    EXPECT_TRUE(DatabaseFiles().isEmpty()) << ::testing::PrintToString(DatabaseFiles());
    for (const QString& strDsn : DEFAULT_DSNS)
        EXPECT_FALSE(CDatabaseBase::DSNExists(strDsn)) << ::testing::PrintToString(strDsn);
    CCapturedLog log;
    EXPECT_FALSE(log.Texts().contains("Database Options")) << ::testing::PrintToString(log.Texts());
}

TEST_F(CStartupGuiTest, ConfirmedLogOnStartsWithTheUsersName)
{
    Registry().SetBool(QStringLiteral("Authentication"), TRUE, TRUE);
    WriteAccount();
    CVantrelConsoleApp::SetLogOnDialog([](QWidget*, CVantrelConsoleApp& app) {
        app.SetUserName(QStringLiteral("operator"));
        return IDOK;
    });
    ASSERT_TRUE(m_app.InitInstance());
    EXPECT_EQ(m_app.GetUserName(), "operator");
    EXPECT_TRUE(m_app.GetMainFrame()->isVisible());
    EXPECT_TRUE(OpenWindows().contains(CVantrelConsoleApp::IDR_REPORT));
}

// The program's own log-on dialog at start: the user types into it while it runs modally.
TEST_F(CStartupGuiTest, RealLogOnDialogLetsOnlyAKnownAccountStart)
{
    Registry().SetBool(QStringLiteral("Authentication"), TRUE, TRUE);
    CAppPaths::GetInstance().CreateCommonDataFolder();
    QString strError;
    ASSERT_TRUE(CUserAccounts().Write({{"Admin", CPasswordDigest::Make("pw")}}, strError))
        << strError.toStdString();
    CLogOnDlg::Install();
    const auto answer = [](bool bOk) {
        QTimer::singleShot(0, [bOk] {
            auto* pDlg = qobject_cast<CLogOnDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            if (!bOk) {
                pDlg->reject();
                return;
            }
            pDlg->GetUserNameEdit()->setText("admin");
            pDlg->GetPasswordEdit()->setText("pw");
            pDlg->GetOkButton()->click();
        });
    };
    {
        CVantrelConsoleApp app;
        answer(false);
        EXPECT_FALSE(app.InitInstance());
    }
    answer(true);
    ASSERT_TRUE(m_app.InitInstance());
    EXPECT_EQ(m_app.GetUserName(), "Admin");
    EXPECT_TRUE(m_app.GetMainFrame()->isVisible());
}

// With no account yet nobody could pass the log-on: a user who may write the accounts file comes
// in to make the first account, and the logfile says why; anybody else is asked and cannot pass.
TEST_F(CStartupGuiTest, WithNoAccountYetOnlyAUserWhoMayWriteTheAccountsFileStartsWithoutLogOn)
{
    struct Case
    {
        const char* pszName;
        bool bFile;
        mode_t nMode;
        bool bLogOnAsked;
    };
    const Case cases[] = {
        {"no file yet, the folder writable", false, 0, false},
        {"a file without accounts, writable", true, 0644, false},
        {"a file without accounts, read-only", true, 0444, true},
    };
    Registry().SetBool(QStringLiteral("Authentication"), TRUE, TRUE);
    const QString strPath = CUserAccounts::GetFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        QFile::remove(strPath);
        if (c.bFile) {
            ASSERT_TRUE(CTextFile(strPath).WriteLines({"#", "#   no accounts yet", "#"}));
            ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), c.nMode), 0);
        }
        int nDialogs = 0;
        CVantrelConsoleApp::SetLogOnDialog([&](QWidget*, CVantrelConsoleApp&) {
            ++nDialogs;
            return IDCANCEL;
        });
        CCapturedLog::DiscardHeld();
        CVantrelConsoleApp app;
        EXPECT_EQ(app.InitInstance(), !c.bLogOnAsked);
        EXPECT_EQ(nDialogs, c.bLogOnAsked ? 1 : 0);
        if (c.bLogOnAsked)
            continue;
        EXPECT_EQ(app.GetUserName(), "");
        const QStringList astrSkipped =
            app.GetMainFrame()->GetLogfileForm()->Lines().filter("Log-on skipped");
        ASSERT_EQ(astrSkipped.size(), 1);
        EXPECT_EQ(astrSkipped[0], "Log-on skipped: \"Authentication\" is set, but \"" + strPath +
                                      "\" holds no user account yet and this user may write it. Add the "
                                      "first account with Tools > User Accounts.");
        if (!c.bFile) {
            app.GetMainFrame()->ShowLogfile();
            Screenshot(app.GetMainFrame());
        }
        app.DeleteMainFrame();
    }
}

TEST_F(CStartupGuiTest, UnreachableSecondaryIsReportedOnceAndReplacedByItsDefaultForThisRunOnly)
{
    const QString strBroken = TestDataSources::AddUnreachable(QStringLiteral("Archive Secondary"));
    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    settings.SetSecondaryDsn(strBroken);

    ASSERT_TRUE(m_app.InitInstance());

    ASSERT_EQ(Prompter().Prompts().size(), 1);
    const PromptRecord& box = Prompter().Prompts().first();
    EXPECT_EQ(box.strCaption, "ODBC Database: Secondary");
    EXPECT_EQ(box.nType, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(box.strText.startsWith("Error connecting to ODBC database \"Archive Secondary\":\n\n"))
        << ::testing::PrintToString(box.strText);
    EXPECT_TRUE(box.strText.endsWith("\n\nThe default database definition will be used."))
        << ::testing::PrintToString(box.strText);
    // The error text of the database lies between the two.
    EXPECT_GT(box.strText.size(),
              QStringLiteral("Error connecting to ODBC database \"Archive Secondary\":\n\n"
                             "\n\nThe default database definition will be used.")
                  .size());

    // In use now: the default; configured, for the next start: still the user's data source.
    EXPECT_EQ(settings.GetSecondaryDsn(), "Tarvex Vantrel Secondary");
    EXPECT_EQ(settings.GetConfiguredDsn(CDatabaseSettings::SECONDARY), strBroken);
    EXPECT_EQ(Registry().GetString("ODBC DSN::00000001"), strBroken);
    EXPECT_EQ(settings.GetPrimaryDsn(), "Tarvex Vantrel Primary");

    // The start goes on to the first report window, and the log says what happened, once.
    EXPECT_TRUE(OpenWindows().contains(CVantrelConsoleApp::IDR_REPORT));
    const QStringList astrLines = m_app.GetMainFrame()->GetLogfileForm()->Lines();
    EXPECT_EQ(astrLines.filter("uses \"Tarvex Vantrel Secondary\" until the console ends").size(), 1)
        << ::testing::PrintToString(astrLines);

    // The check runs once per run.
    m_app.CheckDatabasesOnStartup(m_app.GetMainFrame());
    EXPECT_EQ(Prompter().Prompts().size(), 1);
}

TEST_F(CStartupGuiTest, ASecondaryThatNeverAnswersIsReplacedAfterOneLoginTimeout)
{
    // Accepts the connection (the kernel completes it) but never answers. The product's settings:
    // the start waits for one login timeout, not for one per pass.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString strSilent =
        TestDataSources::AddPgAtPort(server.serverPort(), QStringLiteral("Silent Secondary"));
    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    settings.SetSecondaryDsn(strSilent);

    ASSERT_TRUE(m_app.InitInstance());

    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts().first().strText.contains("timeout expired"))
        << ::testing::PrintToString(Prompter().Prompts().first().strText);
    EXPECT_EQ(settings.GetSecondaryDsn(), "Tarvex Vantrel Secondary");
    const QStringList astrLines = m_app.GetMainFrame()->GetLogfileForm()->Lines();
    EXPECT_EQ(astrLines.filter("Login timeout of 10 seconds used up after 1 of 5 passes").size(), 1)
        << ::testing::PrintToString(astrLines);
    EXPECT_EQ(astrLines.filter("uses \"Tarvex Vantrel Secondary\" until the console ends").size(), 1);
}

TEST_F(CStartupGuiTest, WithoutTheStructureCheckDefaultDatabasesAreNotTouched)
{
    Registry().SetBool(QStringLiteral("CheckDatabaseOnStartup"), FALSE, TRUE);
    CCapturedLog log;
    m_app.CheckDatabasesOnStartup(nullptr);
    EXPECT_EQ(log.Texts(), QStringList({"Database Options", "Login timeout ..: 10 seconds",
                                        "Query timeout ..: 3600 seconds", "---"}));
    for (const QString& strDsn : DEFAULT_DSNS)
        EXPECT_FALSE(CDatabaseBase::DSNExists(strDsn)) << ::testing::PrintToString(strDsn);
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

} // namespace

TEST_F(CStartupGuiTest, FirstReportWindowOpensOnTheDefaultLayoutsKind)
{
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CMainFrame::DefaultLayout"), int(PLATFORM_SYSLOG));
    ASSERT_TRUE(m_app.InitInstance());
    auto* pActive = static_cast<CMDIChildFrame*>(m_app.GetMainFrame()->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    auto* pReport = pActive->findChild<CReportFrame*>();
    ASSERT_NE(pReport, nullptr);
    EXPECT_EQ(pReport->GetView()->GetPlatform(), PLATFORM_SYSLOG);
}

// A Primary database that already holds rows: the first report window shows the All Data summaries
// of every kind, and each kind's own rows when the window switches to it.
TEST_F(CStartupGuiTest, FirstReportWindowShowsTheRowsOfThePrimary)
{
    const QString strPrimary = CDatabaseSettings::Get()->GetPrimaryDsn();
    {
        CLogDatabase db;
        ASSERT_TRUE(db.CheckDatabaseStructure(strPrimary));
        CLogRecordWindows windows;
        windows.GetEventType() = 1;
        windows.GetText() = QStringLiteral("The disk has a bad block");
        CLogRecordSyslog syslog;
        syslog.GetSeverity() = 4;
        syslog.GetMessage() = QStringLiteral("Accepted publickey for backup");
        CLogRecordSNMP snmp;
        snmp.GetVarValue() = QStringLiteral("linkDown");
        CLogRecordOpenVMS vms;
        vms.GetMessage() = QStringLiteral("Login failure");
        CLogRecordALL all;
        all.SetFromWindows(windows);
        db.AddRecordWindows(strPrimary, windows);
        db.AddRecordALL(strPrimary, all);
        all.SetFromSyslog(syslog);
        db.AddRecordSyslog(strPrimary, syslog);
        db.AddRecordALL(strPrimary, all);
        all.SetFromSNMP(snmp);
        db.AddRecordSNMP(strPrimary, snmp);
        db.AddRecordALL(strPrimary, all);
        all.SetFromOpenVMS(vms);
        db.AddRecordOpenVMS(strPrimary, vms);
        db.AddRecordALL(strPrimary, all);
        CDatabase other;
        ASSERT_TRUE(other.OpenEx("DSN=" + strPrimary + ";"));
        LogRows::Add<CODBCOmbrixRecordOther>(other, [](auto& rs) {
            rs.m_FLD_PRIME_KEY = 1;
            rs.m_FLD_TIMESTAMP = TimestampOfDate(COleDateTime(CClock::Get().Now()));
            rs.m_FLD_RECORD_TEXT = QStringLiteral("UPS on battery");
        });
    }

    ASSERT_TRUE(m_app.InitInstance());
    auto* pActive = static_cast<CMDIChildFrame*>(m_app.GetMainFrame()->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    auto* pReport = pActive->findChild<CReportFrame*>();
    ASSERT_NE(pReport, nullptr);
    CReportView* pView = pReport->GetView();
    EXPECT_EQ(pView->GetPlatform(), PLATFORM_ALL);
    EXPECT_EQ(pView->GetList()->GetItemCount(), 4);
    EXPECT_EQ(pView->GetStatusText(), "Loaded 4 records");
    Screenshot(m_app.GetMainFrame());
    for (const ReportPlatform nPlatform :
         {PLATFORM_WINDOWS, PLATFORM_SYSLOG, PLATFORM_SNMP, PLATFORM_OPENVMS, PLATFORM_OTHER}) {
        pView->SetPlatform(nPlatform);
        EXPECT_EQ(pView->GetList()->GetItemCount(), 1) << GetPlatformName(nPlatform).toStdString();
    }
}

// The console gives the report windows their dialogs: the edit command opens the query dialog of
// the window's kind.
TEST_F(CStartupGuiTest, EditQueryOpensTheQueryDialogOfTheWindowsKind)
{
    ASSERT_TRUE(m_app.InitInstance());
    auto* pActive = static_cast<CMDIChildFrame*>(m_app.GetMainFrame()->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    auto* pReport = pActive->findChild<CReportFrame*>();
    ASSERT_NE(pReport, nullptr);
    CReportView* pView = pReport->GetView();
    pView->SetPlatform(PLATFORM_SYSLOG);
    pView->QueryCommands().Update(CReportViewQueries::ID_EDIT_QUERY);
    QAction* pEdit = pView->QueryCommands().Action(CReportViewQueries::ID_EDIT_QUERY);
    ASSERT_NE(pEdit, nullptr);
    ASSERT_TRUE(pEdit->isEnabled());
    bool bSyslogDialog = false;
    QTimer::singleShot(0, [&] {
        if (auto* pDlg = qobject_cast<CQueryDlg*>(QApplication::activeModalWidget())) {
            bSyslogDialog = dynamic_cast<CSyslogQueryDlg*>(pDlg) != nullptr;
            pDlg->reject();
        }
    });
    pEdit->trigger();
    EXPECT_TRUE(bSyslogDialog);
}

// The Web Reports sheet opens modally over the frame from the Web menu and from its toolbar button;
// "Add Report" and the menu's "Save As Web Report" open the dialog on the report window in front.
TEST_F(CStartupGuiTest, TheWebMenuAndToolbarOpenTheSheetAndSaveAsWebReport)
{
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    ASSERT_NE(pFrame->GetMdiArea()->activeSubWindow(), nullptr);
    pFrame->GetCommands().UpdateAll();

    QMenu* pWeb = nullptr;
    for (QAction* pMenu : pFrame->menuBar()->actions()) {
        if (pMenu->text() == QStringLiteral("We&b"))
            pWeb = pMenu->menu();
    }
    ASSERT_NE(pWeb, nullptr);
    const auto menuItem = [pWeb](const QString& strText) -> QAction* {
        for (QAction* pAction : pWeb->actions()) {
            if (pAction->text() == strText)
                return pAction;
        }
        return nullptr;
    };
    QToolBar* pBar = pFrame->GetToolBar(QStringLiteral("Web Reports"));
    ASSERT_NE(pBar, nullptr);
    const auto toolButton = [pBar, pFrame](quint32 nID) {
        return qobject_cast<QToolButton*>(pBar->widgetForAction(pFrame->GetCommands().Action(nID)));
    };
    QToolButton* pSheetButton = toolButton(32868);
    QToolButton* pAddButton = toolButton(32867);
    ASSERT_NE(pSheetButton, nullptr);
    ASSERT_NE(pAddButton, nullptr);
    QAction* pSheetItem = menuItem(QStringLiteral("Web &Reports..."));
    QAction* pSaveItem = menuItem(QStringLiteral("&Save As Web Report..."));
    ASSERT_NE(pSheetItem, nullptr);
    ASSERT_NE(pSaveItem, nullptr);

    const struct
    {
        const char* pszWay;
        std::function<void()> open;
        const char* pszClass;
    } ways[] = {
        {"menu Web Reports", [&] { pSheetItem->trigger(); }, "CWebReportsSheet"},
        {"toolbar Web Reports", [&] { pSheetButton->click(); }, "CWebReportsSheet"},
        {"menu Save As Web Report", [&] { pSaveItem->trigger(); }, "CWebReportSaveDlg"},
        {"toolbar Add Report", [&] { pAddButton->click(); }, "CWebReportSaveDlg"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.pszWay);
        ASSERT_TRUE(pSheetButton->isEnabled());
        ASSERT_TRUE(pAddButton->isEnabled());
        QString strClass;
        QWidget* pParent = nullptr;
        QTimer::singleShot(0, [&] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                strClass = QString::fromLatin1(pModal->metaObject()->className());
                pParent = pModal->parentWidget();
                if (strClass == "CWebReportsSheet")
                    Screenshot(pModal);
                static_cast<QDialog*>(pModal)->reject();
            }
        });
        way.open();
        EXPECT_EQ(strClass, way.pszClass);
        EXPECT_NE(pParent, nullptr);
    }
    EXPECT_EQ(m_app.GetWebReportDefns()->GetCount(), 0);

    // Without a report window in front only the sheet is on.
    pFrame->GetMdiArea()->closeAllSubWindows();
    ProcessPostedEvents();
    pFrame->GetCommands().UpdateAll();
    EXPECT_TRUE(pSheetButton->isEnabled());
    EXPECT_FALSE(pAddButton->isEnabled());
    EXPECT_FALSE(pSaveItem->isEnabled());
}

// "Show Diffs" on the Report bar compares the two selected entries of the report window in front
// in the diff tool of the user's setting.
TEST_F(CStartupGuiTest, ShowDiffsOnTheReportBarRunsTheDiffToolOnTheWindowInFront)
{
    const QString strPrimary = CDatabaseSettings::Get()->GetPrimaryDsn();
    {
        CLogDatabase db;
        ASSERT_TRUE(db.CheckDatabaseStructure(strPrimary));
        for (const char* pszMessage : {"Accepted publickey for backup", "Failed password for root"}) {
            CLogRecordSyslog syslog;
            syslog.GetMessage() = QString::fromLatin1(pszMessage);
            db.AddRecordSyslog(strPrimary, syslog);
        }
    }
    // Records its arguments, one a line.
    const QString strTool = Root().FilePath(QStringLiteral("diff-recorder"));
    {
        QFile file(strTool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    CClientSettings::GetInstance()->SetString(CReportView::DIFF_TOOL_SETTING.toString(), strTool);

    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    auto* pActive = static_cast<CMDIChildFrame*>(pFrame->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    CReportView* pView = pActive->findChild<CReportFrame*>()->GetView();
    pView->SetPlatform(PLATFORM_SYSLOG);
    ASSERT_EQ(pView->GetList()->GetItemCount(), 2);
    QToolBar* pBar = pFrame->GetToolBar(QStringLiteral("Report"));
    ASSERT_NE(pBar, nullptr);
    auto* pButton = qobject_cast<QToolButton*>(
        pBar->widgetForAction(pFrame->GetCommands().Action(CReportView::ID_SHOW_DIFFERENCES)));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Show Diffs");

    pView->GetList()->SelectItem(1, true);
    pFrame->GetCommands().UpdateAll();
    EXPECT_FALSE(pButton->isEnabled());
    pView->GetList()->SelectItem(0, true);
    pFrame->GetCommands().UpdateAll();
    ASSERT_TRUE(pButton->isEnabled());
    pButton->click();

    QFile record(strTool + QStringLiteral(".args"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QString strFolder = CAppPaths::GetInstance().GetUserDataFolder();
    EXPECT_EQ(QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts),
              QStringList({QDir(strFolder).filePath("Diff file 1.txt"),
                           QDir(strFolder).filePath("Diff file 2.txt")}));
    QStringList astrLeft;
    ASSERT_TRUE(CTextFile(QDir(strFolder).filePath("Diff file 1.txt")).ReadAll(astrLeft));
    EXPECT_TRUE(astrLeft.contains("    Failed password for root")) << astrLeft.join(u'|').toStdString();
}

// The event lookups of a report window open their page through the console, which says so when
// the desktop has nothing to open it with.
TEST_F(CStartupGuiTest, AnEventLookupThatNothingOpensIsShownInABox)
{
    const QString strPrimary = CDatabaseSettings::Get()->GetPrimaryDsn();
    {
        CLogDatabase db;
        ASSERT_TRUE(db.CheckDatabaseStructure(strPrimary));
        CLogRecordWindows windows;
        windows.GetEventID() = 0x40000404;
        windows.GetSourceName() = QStringLiteral("Service Control Manager");
        db.AddRecordWindows(strPrimary, windows);
    }
    ASSERT_TRUE(m_app.InitInstance());
    auto* pActive = static_cast<CMDIChildFrame*>(m_app.GetMainFrame()->GetMdiArea()->activeSubWindow());
    ASSERT_NE(pActive, nullptr);
    CReportView* pView = pActive->findChild<CReportFrame*>()->GetView();
    pView->SetPlatform(PLATFORM_WINDOWS);
    ASSERT_EQ(pView->GetList()->GetItemCount(), 1);
    pView->GetList()->SelectItem(0, true);
    Prompter().SetOpenResult(false);
    const qsizetype nPrompts = Prompter().Prompts().size();

    pView->OnLookupTechNet();

    const QString strAddress = QStringLiteral(
        "https://www.microsoft.com/technet/support/ee/transform.aspx?ProdName=Windows%20Operating%20System&"
        "ProdVer=5.2&EvtID=1028&EvtSrc=Service%20Control%20Manager&LCID=1033");
    EXPECT_EQ(Prompter().Opened(), QStringList({strAddress}));
    ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 1);
    EXPECT_EQ(Prompter().Prompts().last().strCaption, "Error");
    EXPECT_TRUE(Prompter().Prompts().last().strText.startsWith("Error opening \"" + strAddress + "\""));
}

// Both runs read the time frames of the web reports' queries, each from the start alone: nothing
// else of the program installs the reader first.
TEST_F(CStartupGuiTest, BothRunsReadTheTimeFramesOfTheWebReportsQueries)
{
    CWebReportDefn::SetTimeFrameReader({});
    CLogQuerySyslog query;
    query.SetFlags(QUERY_FLAG_RANGE);
    query.SetRange(86400);
    const QString strQueryFile = CAppPaths::GetInstance().GetTempFolder() + QStringLiteral("/web-query.txt");
    ASSERT_TRUE(CLogQueryDefsSyslog(query).WriteFile(strQueryFile));
    QStringList astrQuery;
    ASSERT_TRUE(CTextFile(strQueryFile).ReadLines(astrQuery, true));
    CWebReportDefn defn;
    defn.SetTitle(QStringLiteral("Syslog of the day"));
    defn.SetPlatform(PLATFORM_SYSLOG);
    defn.SetQueryLines(astrQuery);
    CWebReportDefns defns;
    defns.Add(defn);
    CAppPaths::GetInstance().CreateCommonDataFolder();
    ASSERT_TRUE(defns.WriteFile(CWebReportDefns::WorkingCopyPath()));

    EXPECT_EQ(m_app.RunWebReports(), CVantrelConsoleApp::EXIT_OK);
    ASSERT_EQ(m_app.GetWebReportDefns()->GetCount(), 1);
    EXPECT_EQ(m_app.GetWebReportDefns()->GetAt(0)->GetTimeFrame(), QStringLiteral("Last 24 hours"));

    CWebReportDefn::SetTimeFrameReader({});
    CVantrelConsoleApp console;
    ASSERT_TRUE(console.InitInstance());
    ASSERT_EQ(console.GetWebReportDefns()->GetCount(), 1);
    EXPECT_EQ(console.GetWebReportDefns()->GetAt(0)->GetTimeFrame(), QStringLiteral("Last 24 hours"));
    console.DeleteMainFrame();
}

// No FTP password was ever set: an empty one is no secret, so a start after the machine key has
// gone says nothing about it.
TEST_F(CStartupGuiTest, AStartWithoutAnFtpPasswordSaysNothingOfItWhenTheMachineKeyIsGone)
{
    // The first start saves the web-report settings, the empty password among them, as it is.
    ASSERT_TRUE(m_app.InitInstance());
    m_app.DeleteMainFrame();
    RegValue stored;
    ASSERT_EQ(CClientSettings::GetInstance()->QueryValue(QStringLiteral("CWebReportDefns::m_strFTPPassword"),
                                                         stored),
              DWORD{ERROR_SUCCESS});
    EXPECT_FALSE(stored.bProtected);
    QFile::remove(ProtectedData::KeyPath());
    ASSERT_FALSE(QFile::exists(ProtectedData::KeyPath()));

    CVantrelConsoleApp second;
    ASSERT_TRUE(second.InitInstance());
    const QStringList astrLines = second.GetMainFrame()->GetLogfileForm()->Lines();
    EXPECT_EQ(astrLines.filter(QStringLiteral("FTP password")), QStringList())
        << astrLines.join(u'\n').toStdString();
    EXPECT_TRUE(second.GetWebReportDefns()->GetFTPPassword().isEmpty());
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    second.DeleteMainFrame();
}

// An account that may not read the machine hive starts on the defaults, and both runs say which
// file keeps it out and how to be let in: the window once in a box at the start and once in its
// Logfile, the web batch in its log. The window's timers read settings several times a second; the
// Logfile gets no line more from them.
TEST_F(CStartupGuiTest, BothRunsSayThatTheMachineSettingsMayNotBeRead)
{
    const QString strHive = Hive::Path(RegHive::Machine);
    // Its permission bits refuse it to the owner, and so to this process whoever runs it.
    ASSERT_EQ(::chmod(QFile::encodeName(strHive).constData(), 0), 0);
    const QString strRefusal = "You may not read the machine settings in " + strHive + ": ";

    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    const QStringList astrLines = pFrame->GetLogfileForm()->Lines();
    EXPECT_EQ(astrLines.filter(strRefusal).size(), 1) << astrLines.join(u'\n').toStdString();
    const QList<PromptRecord> prompts = Prompter().Prompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].strText.startsWith(strRefusal)) << prompts[0].strText.toStdString();
    EXPECT_EQ(prompts[0].strCaption, "Machine Settings");

    QTimer* pTick = nullptr;
    for (QTimer* pTimer : pFrame->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (pTimer->isActive() && pTimer->interval() == CCommandRegistry::TICK_MS)
            pTick = pTimer;
    }
    ASSERT_NE(pTick, nullptr) << "the frame's command-update timer";
    QSignalSpy ticks(pTick, &QTimer::timeout);
    ASSERT_TRUE(WaitForEvents([&] { return ticks.count() >= 8; }));
    const QStringList astrAfter = pFrame->GetLogfileForm()->Lines();
    EXPECT_EQ(astrAfter.mid(astrLines.size()), QStringList());

    // The box as the console draws it, over the started window.
    QTimer::singleShot(0, [&] {
        if (QWidget* pBox = QApplication::activeModalWidget()) {
            Screenshot(pFrame, pBox, {});
            pBox->close();
        }
    });
    CWidgetPrompter().MessageBox(pFrame, prompts[0].strText, prompts[0].strCaption, prompts[0].nType);
    m_app.DeleteMainFrame();

    // The batch runs in a process of its own, where no window has sent the store's lines on.
    Registry().SetLogErrors(FALSE);
    CCapturedLog log;
    CVantrelConsoleApp batch;
    batch.RunWebReports();
    EXPECT_EQ(log.Texts().filter(strRefusal).size(), 1) << log.Texts().join(u'\n').toStdString();
}
