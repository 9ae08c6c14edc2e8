// What the real main frame opens outside the console: the help files (installed data folder first,
// then the program folder), the project's web addresses, the web-report storage, the web
// interface's accounts file, and the outside programs that start once while their copy runs.
#include "console/shell/MainFrame.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/shell/HelpLinks.h"
#include "console/shell/UserAccounts.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QToolBar>

#include <algorithm>

namespace {

class CMainFrameHelpCommandsGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        ASSERT_TRUE(m_frame.OnCreate());
        m_frame.resize(800, 600);
        m_frame.show();
    }

    QMenu* Menu(const QString& strTitle) const
    {
        for (QAction* pMenu : m_frame.menuBar()->actions()) {
            if (pMenu->text() == strTitle)
                return pMenu->menu();
        }
        return nullptr;
    }
    QAction* Command(quint32 nID) { return m_frame.GetCommands().Action(nID); }
    // Picks the command as a user would: only an enabled one runs.
    void Pick(quint32 nID)
    {
        m_frame.GetCommands().Update(nID);
        Command(nID)->trigger();
    }
    static QStringList MenuTexts(const QMenu* pMenu)
    {
        QStringList astrTexts;
        for (const QAction* pAction : pMenu->actions())
            astrTexts.append(pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
        return astrTexts;
    }
    // The frame with one of its menus open, as a user sees it.
    void ScreenshotWithMenu(const QString& strTitle)
    {
        QMenu* pMenu = Menu(strTitle);
        QAction* pTitle = pMenu->menuAction();
        pMenu->popup(m_frame.menuBar()->mapToGlobal(m_frame.menuBar()->actionGeometry(pTitle).bottomLeft()));
        ProcessPostedEvents();
        const QString strPath = Screenshot(&m_frame, QString(strTitle).remove(u'&'));
        QPixmap picture = m_frame.grab();
        QPainter painter(&picture);
        painter.drawPixmap(m_frame.mapFromGlobal(pMenu->pos()), pMenu->grab());
        painter.end();
        picture.save(strPath, "PNG");
        pMenu->hide();
    }

    CMainFrame m_frame;
};

TEST_F(CMainFrameHelpCommandsGuiTest, HelpFilesComeFromTheInstalledDataFolderElseABoxNamesFileAndPlaces)
{
    const QString strData = Root().FilePath(QStringLiteral("share/tarvex/"));
    qputenv("TARVEX_DATA_DIR", QFile::encodeName(strData));
    const auto restore = qScopeGuard([] { qunsetenv("TARVEX_DATA_DIR"); });
    const QString strProgramFolder = CAppPaths::GetInstance().GetProgramFolder();
    EXPECT_EQ(CHelpFiles::Places(), QStringList({strData, strProgramFolder}));

    struct Case
    {
        quint32 nID;
        const char* pszMenu;
        const char* pszName;
    };
    const Case cases[] = {
        {ID_HELP_USER_GUIDE, "&Help", "TarvexVantrel.pdf"},
        {ID_HELP_SYSLOG_PROTOCOL, "&Help", "RFC3164.pdf"},
        {ID_WEB_INTERFACE_START, "We&b", "Web/index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(Menu(c.pszMenu)->actions().contains(Command(c.nID)));
        const qsizetype nBoxes = Prompter().Prompts().size();
        const qsizetype nOpened = Prompter().Opened().size();
        Pick(c.nID);
        ASSERT_EQ(Prompter().Prompts().size(), nBoxes + 1);
        const PromptRecord& box = Prompter().Prompts().last();
        EXPECT_EQ(box.strCaption, "Error");
        EXPECT_EQ(box.nType, MB_OK | MB_ICONERROR);
        EXPECT_TRUE(box.strText.startsWith(QStringLiteral("The file \"%1\" was not found.").arg(c.pszName)))
            << box.strText.toStdString();
        EXPECT_TRUE(box.strText.contains("\n    " + strData + "\n    " + strProgramFolder))
            << box.strText.toStdString();
        EXPECT_EQ(Prompter().Opened().size(), nOpened);

        const QString strFile = strData + QString::fromLatin1(c.pszName);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strFile).path()));
        QFile file(strFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Pick(c.nID);
        EXPECT_EQ(Prompter().Opened().mid(nOpened), QStringList{strFile});
        EXPECT_EQ(Prompter().Prompts().size(), nBoxes + 1);
    }
    ScreenshotWithMenu(QStringLiteral("&Help"));
}

TEST_F(CMainFrameHelpCommandsGuiTest, TheProjectsWebPagesReachTheDesktopFromTheHelpMenuAndTheMainBar)
{
    EXPECT_EQ(MenuTexts(Menu("&Help")),
              QStringList({"&User Guide", "&Syslog Protocol", "-", "&Tarvex Home Page", "Browse &Downloads",
                           "&Meld on the Web", "-", "&About..."}));
    // The Main bar's "Tarvex" button is the home page's command, with its short caption.
    QAction* pHome = Command(ID_HELP_MAKER_HOME_PAGE);
    EXPECT_TRUE(m_frame.GetToolBar("Main")->actions().contains(pHome));
    EXPECT_EQ(pHome->iconText(), "Tarvex");
    EXPECT_EQ(pHome->statusTip(), "Tarvex's home page");

    Pick(ID_HELP_MAKER_HOME_PAGE);
    Pick(ID_HELP_BROWSE_DOWNLOADS);
    Pick(ID_HELP_DIFF_TOOL_WEB);
    EXPECT_EQ(Prompter().Opened(), QStringList({QString::fromUtf16(WebAddresses::HOME_PAGE),
                                                QString::fromUtf16(WebAddresses::DOWNLOADS),
                                                QString::fromUtf16(WebAddresses::DIFF_TOOL)}));
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // Nothing on the desktop opens web addresses: a box says so for the page asked for.
    Prompter().SetOpenResult(false);
    Pick(ID_HELP_BROWSE_DOWNLOADS);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith(
        "Error opening \"" + QString::fromUtf16(WebAddresses::DOWNLOADS) + "\" -\n \n"));
}

// The web storage's address comes from an FTP server's reply: only http and https go to the desktop.
TEST_F(CMainFrameHelpCommandsGuiTest, BrowseIsOffUntilARootIsStoredAndOnlyWebAddressesAreBrowsed)
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    m_frame.GetCommands().UpdateAll();
    EXPECT_FALSE(Command(ID_WEB_BROWSE_LOCAL)->isEnabled());
    EXPECT_FALSE(Command(ID_WEB_BROWSE_WEB)->isEnabled());

    struct Case
    {
        const char* pszRoot;
        bool bOpened;
    };
    const Case cases[] = {
        {"http://web.example/WebReports/report.htm", true},
        {"HTTPS://web.example/report.htm", true},
        {"file:///etc/passwd", false},
        {"FILE:report.htm", false},
        {"/var/www/report.htm", false},
        {"javascript:alert(1)", false},
        {"ftp://web.example/report.htm", false},
        {"http:///no-host.htm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszRoot);
        const qsizetype nBoxes = Prompter().Prompts().size();
        const qsizetype nOpened = Prompter().Opened().size();
        settings.SetString(QStringLiteral("CWebReportCreate::RemoteRoot"), QString::fromLatin1(c.pszRoot));
        Pick(ID_WEB_BROWSE_WEB);
        if (c.bOpened) {
            EXPECT_EQ(Prompter().Opened().mid(nOpened), QStringList{c.pszRoot});
            EXPECT_EQ(Prompter().Prompts().size(), nBoxes);
            continue;
        }
        EXPECT_EQ(Prompter().Opened().size(), nOpened);
        ASSERT_EQ(Prompter().Prompts().size(), nBoxes + 1);
        EXPECT_EQ(Prompter().Prompts().last().strCaption, "Browse Web Storage");
        EXPECT_TRUE(Prompter().Prompts().last().strText.startsWith(
            QStringLiteral("The web storage's address \"%1\" is not an http or https address")
                .arg(c.pszRoot)))
            << Prompter().Prompts().last().strText.toStdString();
    }

    // The local root is a file of this machine, whatever its name.
    const qsizetype nOpened = Prompter().Opened().size();
    const QString strLocal = Root().FilePath(QStringLiteral("WebReports/report.htm"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strLocal).path()));
    QFile page(strLocal);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    settings.SetString(QStringLiteral("CWebReportCreate::LocalRoot"), strLocal);
    Pick(ID_WEB_BROWSE_LOCAL);
    EXPECT_EQ(Prompter().Opened().mid(nOpened), QStringList{strLocal});
    ScreenshotWithMenu(QStringLiteral("We&b"));
}

TEST_F(CMainFrameHelpCommandsGuiTest, EditUserAccountsOpensTheAccountsFileOfTheLogOn)
{
    const QString strAccounts = CUserAccounts::GetFilePath();
    ASSERT_FALSE(strAccounts.isEmpty());
    QFile::remove(strAccounts);
    CCapturedLog log;
    log.Clear();
    Pick(ID_WEB_INTERFACE_USERS);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "Error opening \"" + strAccounts + "\" -\n \nThe specified file was not found.");
    // The box goes; the Logfile keeps the failure.
    EXPECT_EQ(log.Lines(), QList<LoggedLine>({{LOG_ERROR, "Error opening \"" + strAccounts +
                                                              "\" - The specified file was not found."}}));

    QFile file(strAccounts);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# accounts\n");
    file.close();
    Pick(ID_WEB_INTERFACE_USERS);
    EXPECT_EQ(Prompter().Opened(), QStringList{strAccounts});
}

// How many copies of the script run now: a copy started by mistake shows at once, since starting
// returns only once the program runs. The shell's own children share its command line between their
// fork and their exec, so a process whose parent runs the script is that copy's, not a copy.
int CountRunning(const QString& strScript)
{
    const QByteArray script = QFile::encodeName(strScript);
    QSet<QString> pids;
    for (const QString& strPid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(strPid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(script))
            pids.insert(strPid);
    }
    const auto parentOf = [](const QString& strPid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(strPid));
        if (!stat.open(QIODevice::ReadOnly))
            return QString();
        // "pid (comm) state ppid ...": the name may hold spaces and brackets, so read after its last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
    };
    return static_cast<int>(std::count_if(
        pids.cbegin(), pids.cend(), [&](const QString& strPid) { return !pids.contains(parentOf(strPid)); }));
}

TEST_F(CMainFrameHelpCommandsGuiTest, OutsideProgramsStartOnceWhileTheirCopyRunsAndAMissingOneIsTold)
{
    struct Case
    {
        quint32 nID;
        const char* pszMenu;
        QString strSetting;
        const char* pszTitle;
        bool bAsOneText; // the setting as one text, else as a list
    };
    const Case cases[] = {
        {ID_START_HALVANE, "&Tools", QString::fromUtf16(CMainFrame::ALARM_EDITOR_SETTING), "alarm editor",
         true},
        {ID_ODBC_ADMINISTRATOR, "&Database", QString::fromUtf16(CMainFrame::ODBC_ADMINISTRATOR_SETTING),
         "ODBC administrator", false},
    };
    EXPECT_EQ(Command(ID_START_HALVANE)->text(), "&Halvanor");
    EXPECT_EQ(Command(ID_START_HALVANE)->iconText(), "Alarms");
    EXPECT_TRUE(m_frame.GetToolBar("Main")->actions().contains(Command(ID_START_HALVANE)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTitle);
        const qsizetype nBoxes = Prompter().Prompts().size();
        CCapturedLog log;
        ASSERT_TRUE(Menu(c.pszMenu)->actions().contains(Command(c.nID)));
        m_frame.GetCommands().Update(c.nID);
        EXPECT_FALSE(Command(c.nID)->isEnabled()) << "no program set";

        // Writes a line with its arguments, then runs until the stop file is there, or its folder
        // has gone with the test's root.
        const QString strFolder = Root().FilePath(QString::number(c.nID));
        ASSERT_TRUE(QDir().mkpath(strFolder));
        const QString strScript = strFolder + QStringLiteral("/editor script");
        const QString strRecord = strFolder + QStringLiteral("/record.txt");
        const QString strStop = strFolder + QStringLiteral("/stop");
        QFile script(strScript);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$*\" >> \"$1\"\n"
                     "while [ ! -e \"$2\" ] && [ -d \"${2%/*}\" ]; do sleep 0.05; done\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList astrCommand = {strScript, strRecord, strStop};
        if (c.bAsOneText)
            CClientSettings::GetInstance()->SetString(
                c.strSetting, QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(strScript, strRecord, strStop));
        else
            CClientSettings::GetInstance()->SetStringArray(c.strSetting, astrCommand);
        const auto readRecord = [&strRecord] {
            QFile record(strRecord);
            return record.open(QIODevice::ReadOnly)
                       ? QString::fromLocal8Bit(record.readAll()).split(u'\n', Qt::SkipEmptyParts)
                       : QStringList();
        };
        const auto stopAndWait = [&] {
            QFile stop(strStop);
            EXPECT_TRUE(stop.open(QIODevice::WriteOnly));
            stop.close();
            EXPECT_TRUE(WaitFor([&] { return CountRunning(strScript) == 0; }));
            QFile::remove(strStop);
        };

        Pick(c.nID);
        ASSERT_TRUE(WaitFor([&] { return readRecord().size() == 1; }));
        EXPECT_EQ(readRecord(), QStringList{strRecord + " " + strStop});
        const QString strStarted =
            QStringLiteral("Starting the %1: \"%2\" %3 %4").arg(c.pszTitle, strScript, strRecord, strStop);
        EXPECT_EQ(log.Texts(), QStringList{strStarted});

        // A second use while the copy runs starts nothing and says why.
        log.Clear();
        Pick(c.nID);
        EXPECT_EQ(CountRunning(strScript), 1);
        ASSERT_EQ(log.Lines().size(), 1);
        EXPECT_EQ(log.Lines()[0].nType, LOG_INFO);
        EXPECT_TRUE(log.Lines()[0].strText.startsWith(
            QStringLiteral("The %1 started by this console still runs (process ").arg(c.pszTitle)))
            << log.Lines()[0].strText.toStdString();
        EXPECT_TRUE(log.Lines()[0].strText.endsWith("); no second copy is started."));

        // Once it has ended, the next use starts a new copy.
        stopAndWait();
        log.Clear();
        Pick(c.nID);
        ASSERT_TRUE(WaitFor([&] { return readRecord().size() == 2; }));
        EXPECT_EQ(log.Texts(), QStringList{strStarted});
        stopAndWait();
        EXPECT_EQ(Prompter().Prompts().size(), nBoxes);

        // The program went away after the menu showed it: a box and a log line, nothing runs.
        log.Clear();
        m_frame.GetCommands().Update(c.nID);
        ASSERT_TRUE(Command(c.nID)->isEnabled());
        ASSERT_TRUE(QFile::remove(strScript));
        Command(c.nID)->trigger();
        const QString strNotStarted =
            QStringLiteral(
                "The %1 could not be started - The program \"%2\" was not found or may not be run.")
                .arg(c.pszTitle, strScript);
        ASSERT_EQ(Prompter().Prompts().size(), nBoxes + 1);
        EXPECT_EQ(Prompter().Prompts().last().strCaption, "Error");
        EXPECT_EQ(Prompter().Prompts().last().strText,
                  strNotStarted + "\n\nThe program and its arguments are the per-user setting \"" +
                      c.strSetting + "\".");
        EXPECT_EQ(log.Lines(), (QList<LoggedLine>{LoggedLine{LOG_ERROR, strNotStarted}}));
        EXPECT_EQ(readRecord().size(), 2);
    }
    // Without its program the alarm editor is off; the ODBC administrator stays on while one is set.
    m_frame.GetCommands().UpdateAll();
    EXPECT_FALSE(Command(ID_START_HALVANE)->isEnabled());
    EXPECT_FALSE(m_frame.IsHalvanePresent());
    EXPECT_TRUE(Command(ID_ODBC_ADMINISTRATOR)->isEnabled());
    ScreenshotWithMenu(QStringLiteral("&Tools"));
}

} // namespace
