/*
 * Drives the collector's status page over the test root's service table. The fixture registers a
 * test service program under the collector's name and builds pages whose shell opening is recorded
 * and whose waits move a fake clock instead of sleeping. Each test then reads back a registry
 * store of its own on the product key. The tests start and stop the service and read the status
 * fields that the page's timer refreshes. They also check that each edit of a poll setting writes
 * exactly one value, and that a refused write puts the stored value back on screen. The destructor
 * kills any service process still alive, so one test's failure cannot leave a running service for
 * the next.
 */
#include "console/admin/service/ui/ServicePageStatus.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/Win32Error.h"
#include "console/admin/service/ServiceLogFile.h"
#include "console/admin/service/ui/ServiceLogDlg.h"
#include "platform/registry/Hive.h"
#include "platform/services/ServiceTable.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace {

using Page = CServicePageStatus;

// The collector's service name, under which the test service is registered.
const QString NAME = QString::fromUtf16(COLLECTOR_SERVICE_NAME);

// The status page over the test root's service table, where the test service stands in for the
// collector, and over a registry store of its own on the product key.
class CServicePageStatusGuiTest : public CGuiTest
{
protected:
    CServicePageStatusGuiTest()
    {
        // The true argument opens the table for changes; the read-only opener in the access test
        // passes false when the page only reads.
        EXPECT_EQ(CServiceManager::OpenLocal(true, m_pManager), ERROR_SUCCESS);
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
        // Drains the lines from opening the store so that no test counts them.
        TakeRegistryLines();
    }

    ~CServicePageStatusGuiTest() override
    {
        // No test leaves a service process behind, whatever failed.
        const std::optional<QString> strFolder = ServiceTable::ServiceFolder(NAME);
        // With no service folder or no process record, nothing is killed.
        const std::optional<ServiceTable::ProcessRecord> record =
            strFolder ? ServiceTable::ReadProcess(*strFolder) : std::nullopt;
        if (record && ServiceTable::IsAlive(*record))
            ::kill(static_cast<pid_t>(record->nPid), SIGKILL);
    }

    // Registers the test service as the collector.
    void Register(DWORD nStartType = SERVICE_DEMAND_START, const QStringList& astrArgs = {})
    {
        SERVICE_CONFIG config;
        config.strServiceName = NAME;
        config.strDisplayName = QStringLiteral("Tarvex Vantrel Collector");
        config.nStartType = nStartType;
        // The command is the test service program followed by any extra arguments, such as
        // "hold-stop".
        config.astrCommand = QStringList{QStringLiteral(TARVEX_TEST_SERVICE)} + astrArgs;
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_EQ(m_pManager->CreateService(config), ERROR_SUCCESS);
    }

    std::unique_ptr<Page> MakePage()
    {
        // The shell opener only records its target and returns a fixed value, so nothing is handed
        // to the desktop and the Browse check can read m_astrShellOpened.
        auto pPage = std::make_unique<Page>(nullptr, m_registry, [this](const QString& strTarget) {
            m_astrShellOpened.append(strTarget);
            return 33;
        });
        // A wait moves the fake clock: the service table answers at once.
        pPage->SetServiceTable({}, [this](int nMs) { m_clock.AdvanceMs(nMs); });
        // The first argument to SetServiceTable is left empty here; the access test passes an
        // opener that refuses writes.
        pPage->resize(560, 500);
        return pPage;
    }

    static QString Text(const Page& page, qint32 nID) { return page.GetField(nID)->text(); }
    static bool Enabled(const Page& page, qint32 nID) { return page.GetButton(nID)->isEnabled(); }

    // The page's own timer refreshes it; the service reports from its own process.
    static bool WaitForStatus(const Page& page, const QString& strText)
    {
        // Returns false if the status text never matches, so callers wrap it in ASSERT or EXPECT.
        return WaitForEvents([&] { return Text(page, Page::IDC_STATUS) == strText; });
    }

    static QStringList ServiceOutput(const QString& strName)
    {
        // The test service writes its output files under TARVEX_ROOT/test-service; a file it never
        // wrote yields an empty list, which matches no expected output.
        QFile file(qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/test-service/") + strName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // "a\nb\n" gives {"a", "b"}: the trailing newline leaves no empty entry.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    std::optional<DWORD> Stored(const QString& strName)
    {
        // Tells an absent value (nullopt) from a stored 0, which GetDWORD's default alone could
        // not.
        if (!m_registry.GetValue(strName))
            return std::nullopt;
        return m_registry.GetDWORD(strName, 0);
    }

    // The store's lines so far, emptying its lists.
    QStringList TakeRegistryLines()
    {
        QStringList astrMessages;
        QStringList astrWarnings;
        QStringList astrErrors;
        m_registry.GetMessages(astrMessages);
        m_registry.GetWarnings(astrWarnings);
        m_registry.GetErrors(astrErrors);
        // Messages come first, then warnings, then errors; callers compare either the whole list
        // or its size.
        return astrMessages + astrWarnings + astrErrors;
    }

    // The fake clock's time, 12:00:05, is what the page's clock field shows in the start and stop
    // test.
    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 5))};
    std::unique_ptr<CServiceManager> m_pManager;
    CRegistry m_registry;
    QStringList m_astrShellOpened;
};

TEST_F(CServicePageStatusGuiTest, NotInstalledShowsTheSystemsTextAndNeitherButton)
{
    const std::unique_ptr<Page> pPage = MakePage();
    // The expected text is the system's own text for the error code, so it follows the platform's
    // wording.
    const QString strNotInstalled = CWin32Error(ERROR_SERVICE_DOES_NOT_EXIST).GetText();
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), strNotInstalled);
    EXPECT_EQ(Text(*pPage, Page::IDC_SERVICE_NAME), NAME);
    EXPECT_EQ(Text(*pPage, Page::IDC_DISPLAY_NAME), "");
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_START));
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_STOP));

    // Installed, then removed again: the display name stays as it was.
    Register();
    // RefreshStatus is called directly instead of waiting for the page's timer.
    pPage->RefreshStatus();
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Stopped");
    EXPECT_EQ(Text(*pPage, Page::IDC_DISPLAY_NAME), "Tarvex Vantrel Collector");
    ASSERT_EQ(m_pManager->DeleteService(NAME), ERROR_SUCCESS);
    pPage->RefreshStatus();
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), strNotInstalled);
    EXPECT_EQ(Text(*pPage, Page::IDC_DISPLAY_NAME), "Tarvex Vantrel Collector");
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_START));
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_STOP));
}

TEST_F(CServicePageStatusGuiTest, StartAndStopFollowTheServiceState)
{
    Register();
    const QString strLog = Root().FilePath(QStringLiteral("logs/TarvexVantrelService.log"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strLog).path()));
    QFile log(strLog);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("12:00:01 Service started\n");
    log.close();
    // These are the values the running service would publish; the page reads them when it is
    // created and shows 1234567 with group separators as "1,234,567".
    m_registry.SetVolatileDWORD(QStringLiteral("ServiceMessageCount"), 1234567, TRUE);
    m_registry.SetVolatileString(QStringLiteral("ServiceStartup"), QStringLiteral("2026-01-15 11:58:02"),
                                 TRUE);
    m_registry.SetVolatileString(QStringLiteral("ServiceLastMessage"), QStringLiteral("2026-01-15 12:00:04"),
                                 TRUE);
    m_registry.SetVolatileString(QStringLiteral("ServiceLogfile"), strLog, TRUE);

    const std::unique_ptr<Page> pPage = MakePage();
    pPage->show();
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Stopped");
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_START));
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_STOP));
    EXPECT_EQ(Text(*pPage, Page::IDC_UPDATE_COUNT), "1,234,567");
    EXPECT_EQ(Text(*pPage, Page::IDC_STARTED), "2026-01-15 11:58:02");
    EXPECT_EQ(Text(*pPage, Page::IDC_LAST_UPDATE), "2026-01-15 12:00:04");
    EXPECT_EQ(pPage->GetField(Page::IDC_LOGFILE)->toolTip(), strLog);
    EXPECT_EQ(Text(*pPage, Page::IDC_CLOCK), "12:00:05");
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_VIEW_LOG));
    Screenshot(pPage.get(), QStringLiteral("stopped"));

    pPage->GetButton(Page::IDC_START)->click();
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    // The service reports Running from its own process, so the test waits for it rather than
    // checking at once.
    ASSERT_TRUE(WaitForStatus(*pPage, "Running"));
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_START));
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_STOP));
    // The service was started with "-nowait" after its name, and told so in the registry.
    EXPECT_EQ(ServiceOutput("args.txt"), (QStringList{NAME, "-nowait"}));
    EXPECT_EQ(Stored("RestartNowait"), DWORD{1});
    Screenshot(pPage.get(), QStringLiteral("running"));

    pPage->GetButton(Page::IDC_STOP)->click();
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    ASSERT_TRUE(WaitForStatus(*pPage, "Stopped"));
    // controls.txt records each control code the service received, and here it holds only the
    // stop.
    EXPECT_EQ(ServiceOutput("controls.txt"), QStringList{QString::number(SERVICE_CONTROL_STOP)});
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_START));
    EXPECT_FALSE(Enabled(*pPage, Page::IDC_STOP));
}

TEST_F(CServicePageStatusGuiTest, AStopThatTheServiceHoldsShowsStopPending)
{
    // With "hold-stop" the service keeps its stop pending until the release file appears.
    Register(SERVICE_DEMAND_START, {QStringLiteral("hold-stop")});
    // Started through the fixture's manager, not the page, so the page's Start is never clicked.
    ASSERT_EQ(m_pManager->StartService(NAME, {}), ERROR_SUCCESS);
    const std::unique_ptr<Page> pPage = MakePage();
    ASSERT_TRUE(WaitForStatus(*pPage, "Running"));

    // The page is refreshed as soon as the state has left running.
    pPage->GetButton(Page::IDC_STOP)->click();
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Stop pending");
    // While the stop is pending both buttons stay enabled.
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_START));
    EXPECT_TRUE(Enabled(*pPage, Page::IDC_STOP));
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // Creating the empty release file lets the held stop finish.
    QFile release(qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/test-service/release"));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    EXPECT_TRUE(WaitForStatus(*pPage, "Stopped"));
}

TEST_F(CServicePageStatusGuiTest, ARefusedStartIsReportedAndStillMarksRestartNowait)
{
    // A disabled start type makes the page's start fail with ERROR_SERVICE_DISABLED.
    Register(SERVICE_DISABLED);
    const std::unique_ptr<Page> pPage = MakePage();
    pPage->GetButton(Page::IDC_START)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "Error starting service: " + CWin32Error(ERROR_SERVICE_DISABLED).GetText());
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned{MB_OK | MB_ICONERROR});
    // RestartNowait is stored even though the start was refused.
    EXPECT_EQ(Stored("RestartNowait"), DWORD{1});
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Stopped");
}

TEST_F(CServicePageStatusGuiTest, ATableThatCannotBeOpenedForStartOrStopIsReported)
{
    Register();
    const std::unique_ptr<Page> pPage = MakePage();
    // This account may read the table but not change it.
    pPage->SetServiceTable(
        [](bool bWrite, std::unique_ptr<CServiceManager>& pManager) {
            return bWrite ? DWORD{ERROR_ACCESS_DENIED} : CServiceManager::OpenLocal(false, pManager);
        },
        [this](int nMs) { m_clock.AdvanceMs(nMs); });
    const QString strDenied = CWin32Error(ERROR_ACCESS_DENIED).GetText();

    pPage->GetButton(Page::IDC_START)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Error starting service: " + strDenied);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Stopped");

    // The fixture's own manager may change the table, so this start succeeds where the page's
    // could not.
    ASSERT_EQ(m_pManager->StartService(NAME, {}), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForStatus(*pPage, "Running"));
    pPage->GetButton(Page::IDC_STOP)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(Prompter().Prompts()[1].strText, "Error stopping service: " + strDenied);
    // A refused stop leaves the status at Running.
    EXPECT_EQ(Text(*pPage, Page::IDC_STATUS), "Running");
}

TEST_F(CServicePageStatusGuiTest, OpeningThePageWritesNothingAndAnEditWritesItsValue)
{
    // PollerPause holds milliseconds and the field shows whole seconds: 45500 shows as 45, and
    // setting 46 later stores 46000.
    m_registry.SetDWORD(QStringLiteral("PollerPause"), 45500, TRUE);
    m_registry.SetDWORD(QStringLiteral("ServiceWaitSecs"), 7, TRUE);
    m_registry.SetDWORD(QStringLiteral("PollerRestart"), 36, TRUE);
    TakeRegistryLines();

    const std::unique_ptr<Page> pPage = MakePage();
    pPage->RefreshStatus();
    EXPECT_EQ(pPage->GetNumber(Page::IDC_PASS_SECONDS)->value(), 45);
    EXPECT_EQ(pPage->GetNumber(Page::IDC_DEFER_STARTUP)->value(), 7);
    EXPECT_EQ(pPage->GetNumber(Page::IDC_RESTART_HOURS)->value(), 36);
    // The switches show their defaults: polling on, full info for the first pass, SNMP, Syslog, low
    // priority.
    for (const auto& [nID, bChecked] : {std::pair{Page::IDC_ENABLE_POLLING, true},
                                        {Page::IDC_FULL_INFO_FIRST_PASS, true},
                                        {Page::IDC_FULL_INFO_NEXT_PASS, false},
                                        {Page::IDC_LISTEN_SNMP, true},
                                        {Page::IDC_LISTEN_SYSLOG, true},
                                        {Page::IDC_LOW_PRIORITY, true}})
        EXPECT_EQ(pPage->GetSwitch(nID)->isChecked(), bChecked) << nID;
    // Opening the page wrote nothing: the three numbers are unchanged and the six switch values
    // are still absent.
    EXPECT_EQ(Stored("PollerPause"), DWORD{45500});
    EXPECT_EQ(Stored("ServiceWaitSecs"), DWORD{7});
    EXPECT_EQ(Stored("PollerRestart"), DWORD{36});
    for (const char* pName :
         {"PollerDisable", "PollerFirst", "PollerTrace", "EnableSnmp", "EnableSyslog", "PriorityLow"})
        EXPECT_EQ(Stored(pName), std::nullopt) << pName;
    EXPECT_EQ(TakeRegistryLines(), QStringList{});

    // The user's changes are written at once, each with the store's line.
    pPage->GetNumber(Page::IDC_PASS_SECONDS)->setValue(46);
    EXPECT_EQ(Stored("PollerPause"), DWORD{46000});
    pPage->GetSwitch(Page::IDC_ENABLE_POLLING)->click();
    EXPECT_EQ(Stored("PollerDisable"), DWORD{1});
    pPage->GetSwitch(Page::IDC_FULL_INFO_NEXT_PASS)->click();
    EXPECT_EQ(Stored("PollerTrace"), DWORD{1});
    // Three edits, three lines, one per write.
    EXPECT_EQ(TakeRegistryLines().size(), 3);
}

TEST_F(CServicePageStatusGuiTest, AScreenReadersToggleWritesTheSwitchOnce)
{
    const std::unique_ptr<Page> pPage = MakePage();
    TakeRegistryLines();
    // The stored value follows each value's own sense: turning polling off stores 1 in
    // PollerDisable, while turning SNMP off stores 0 in EnableSnmp.
    const struct
    {
        qint32 nID;
        const char* pValue;
        DWORD nStored;
    } cases[] = {
        {Page::IDC_ENABLE_POLLING, "PollerDisable", 1},
        {Page::IDC_FULL_INFO_NEXT_PASS, "PollerTrace", 1},
        {Page::IDC_LISTEN_SNMP, "EnableSnmp", 0},
    };
    for (const auto& c : cases) {
        // Each switch starts at its default, so a single toggle flips it once.
        ASSERT_TRUE(AccessibleToggle(pPage->GetSwitch(c.nID))) << c.pValue;
        EXPECT_EQ(Stored(c.pValue), c.nStored) << c.pValue;
    }
    // One line per toggle shows that a toggle writes its value once, not twice.
    EXPECT_EQ(TakeRegistryLines().size(), std::size(cases));
}

TEST_F(CServicePageStatusGuiTest, TheRestartLabelFollowsTheStoredHours)
{
    struct Case
    {
        std::optional<DWORD> nStored;
        const char* pText;
    };
    // 99 shows "Disabled"; other hours are split into days and hours, so 36 gives "1 days 12
    // hours", and an absent value reads as 12 hours.
    const Case cases[] = {
        {99, "Disabled"},
        {24, "1 days 0 hours"},
        {36, "1 days 12 hours"},
        {12, "0 days 12 hours"},
        {std::nullopt, "0 days 12 hours"},
    };
    for (const Case& c : cases) {
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_ALL_ACCESS),
                  ERROR_SUCCESS);
        // The value is deleted through a key of its own so that each case starts without
        // PollerRestart, which the absent case needs.
        key.DeleteValue(u"PollerRestart");
        if (c.nStored)
            m_registry.SetDWORD(QStringLiteral("PollerRestart"), *c.nStored, TRUE);
        // A new page for each case, because the label is filled when the page is created.
        const std::unique_ptr<Page> pPage = MakePage();
        EXPECT_EQ(Text(*pPage, Page::IDC_RESTART_TEXT), c.pText) << c.pText;
    }

    // An edit writes the hours and shows what is now stored.
    const std::unique_ptr<Page> pPage = MakePage();
    pPage->GetNumber(Page::IDC_RESTART_HOURS)->setValue(99);
    EXPECT_EQ(Stored("PollerRestart"), DWORD{99});
    EXPECT_EQ(Text(*pPage, Page::IDC_RESTART_TEXT), "Disabled");
}

TEST_F(CServicePageStatusGuiTest, AWriteTheStoreRefusesShowsTheStoredValueAgain)
{
    m_registry.SetDWORD(QStringLiteral("PollerRestart"), 36, TRUE);
    const std::unique_ptr<Page> pPage = MakePage();
    TakeRegistryLines();
    // A user outside the admin group: the machine hive may be read, not written.
    const QByteArray hive = QFile::encodeName(Hive::Path(RegHive::Machine));
    // With the hive file read-only, every write to the machine store fails with access denied
    // until the mode is restored below.
    ASSERT_EQ(::chmod(hive.constData(), 0444), 0);

    pPage->GetSwitch(Page::IDC_ENABLE_POLLING)->click();
    // The refused switch goes back to checked, its stored default.
    EXPECT_TRUE(pPage->GetSwitch(Page::IDC_ENABLE_POLLING)->isChecked());
    pPage->GetNumber(Page::IDC_PASS_SECONDS)->setValue(60);
    // The refused 60 is replaced by 30, the value shown while PollerPause is absent.
    EXPECT_EQ(pPage->GetNumber(Page::IDC_PASS_SECONDS)->value(), 30);
    pPage->GetNumber(Page::IDC_RESTART_HOURS)->setValue(99);
    // The hours and their label go back to the stored 36.
    EXPECT_EQ(pPage->GetNumber(Page::IDC_RESTART_HOURS)->value(), 36);
    EXPECT_EQ(Text(*pPage, Page::IDC_RESTART_TEXT), "1 days 12 hours");
    ASSERT_EQ(::chmod(hive.constData(), 0664), 0);

    // The store said what failed, once per refused write; nothing was written.
    const QStringList astrLines = TakeRegistryLines();
    // One line per refused write: the switch, the seconds and the hours.
    ASSERT_EQ(astrLines.size(), 3) << astrLines.join(u'\n').toStdString();
    for (const QString& strLine : astrLines)
        EXPECT_TRUE(strLine.contains(CWin32Error(ERROR_ACCESS_DENIED).GetText())) << strLine.toStdString();
    EXPECT_EQ(Stored("PollerDisable"), std::nullopt);
    EXPECT_EQ(Stored("PollerPause"), std::nullopt);
    EXPECT_EQ(Stored("PollerRestart"), DWORD{36});
}

TEST_F(CServicePageStatusGuiTest, ViewLogShowsOnlyARegularReadableFileAndAsPlainText)
{
    const QString strLog = Root().FilePath(QStringLiteral("collector.log"));
    QFile log(strLog);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The log holds HTML tags and CRLF line ends; the viewer must show the tags as text and the
    // lines with LF ends.
    log.write("12:00:01 <b>Started</b>\r\n12:00:02 Polling \\\\SERVER1\r\n");
    log.close();
    ASSERT_TRUE(QDir().mkpath(Root().FilePath(QStringLiteral("logs"))));
    const QString strFifo = Root().FilePath(QStringLiteral("pipe.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0644), 0);

    const std::unique_ptr<Page> pPage = MakePage();
    struct Case
    {
        QString strValue;
        bool bEnabled;
    };
    // An empty path, a missing file, a directory and a FIFO each leave View log disabled; only the
    // regular file enables it.
    const Case cases[] = {
        {QString(), false},
        {Root().FilePath(QStringLiteral("missing.log")), false},
        {Root().FilePath(QStringLiteral("logs")), false},
        {strFifo, false},
        {strLog, true},
    };
    for (const Case& c : cases) {
        m_registry.SetVolatileString(QStringLiteral("ServiceLogfile"), c.strValue, TRUE);
        // Each stored path is picked up by a direct refresh, without waiting for the timer.
        pPage->RefreshStatus();
        EXPECT_EQ(Enabled(*pPage, Page::IDC_VIEW_LOG), c.bEnabled) << c.strValue.toStdString();
    }

    pPage->GetButton(Page::IDC_VIEW_LOG)->click();
    CServiceLogDlg* pViewer = pPage->GetLogViewer();
    ASSERT_NE(pViewer, nullptr);
    EXPECT_TRUE(pViewer->isVisible());
    EXPECT_EQ(pViewer->GetPathEdit()->text(), strLog);
    EXPECT_TRUE(pViewer->GetTextView()->isReadOnly());
    EXPECT_EQ(pViewer->GetTextView()->toPlainText(),
              "12:00:01 <b>Started</b>\n12:00:02 Polling \\\\SERVER1\n");
    EXPECT_FALSE(pViewer->GetNoteLabel()->isVisible());
    Screenshot(pViewer);
    // Shown by the console alone: nothing was handed to the desktop, nothing asked.
    EXPECT_TRUE(Prompter().Opened().isEmpty());
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // A log larger than is shown: its end, and a line that says so.
    QByteArray bytes;
    // The filler grows until it passes MAX_SHOWN_BYTES before the last line is added, so the start
    // must be cut and the end shown.
    while (bytes.size() <= CServiceLogFile::MAX_SHOWN_BYTES)
        bytes += "12:00:03 Pass complete, 0 records\n";
    bytes += "12:00:04 Last line\n";
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(bytes);
    log.close();
    pPage->GetButton(Page::IDC_VIEW_LOG)->click();
    // A second click reloads the same viewer instead of opening another.
    EXPECT_EQ(pPage->GetLogViewer(), pViewer);
    EXPECT_TRUE(pViewer->GetNoteLabel()->isVisible());
    EXPECT_TRUE(pViewer->GetNoteLabel()->text().startsWith("The log holds "))
        << pViewer->GetNoteLabel()->text().toStdString();
    EXPECT_TRUE(pViewer->GetTextView()->toPlainText().endsWith("12:00:04 Last line\n"));
    // The text is ASCII, so its character count equals its byte count and can be compared with
    // MAX_SHOWN_BYTES.
    EXPECT_LE(pViewer->GetTextView()->toPlainText().size(), CServiceLogFile::MAX_SHOWN_BYTES);
    Screenshot(pViewer, QStringLiteral("large"));

    // Browse opens the program folder through the application's shell opening.
    pPage->GetButton(Page::IDC_BROWSE)->click();
    // The target is the program folder, and it went only through the recording opener.
    EXPECT_EQ(m_astrShellOpened, QStringList{CAppPaths::GetInstance().GetProgramFolder()});
}

} // namespace
