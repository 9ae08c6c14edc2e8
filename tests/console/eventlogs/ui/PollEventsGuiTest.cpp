/*
 * Exercises the interactive polling dialog over a fake domain: refreshing and restoring its member
 * list, the stored per-user choices, the status report written to the log pane, starting and
 * stopping the collector service, and loading all records into a database. The fixture saves the
 * domain and three PC1 records stamped at the fake clock's time, and Open wires the dialog's
 * service table so any wait only advances that clock. Questions the dialog asks are answered in
 * advance through Prompter, and the destructor kills a collector process a test left alive.
 */
#include "console/eventlogs/ui/PollEvents.h"

#include "Common/ClientSettings.h"
#include "Common/DateTimeFormat.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/eventlogs/ui/LoadAllRecordsDlg.h"
#include "console/ui/LogRichEditCtrl.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/hosts/HostModel.h"
#include "platform/odbc/Database.h"
#include "platform/registry/RegKey.h"
#include "platform/services/ServiceTable.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

namespace {

using Dlg = CPollEvents;

// The only log name each fake computer has, used for the records and the poll marks.
const QString LOG = QStringLiteral("System");
// Service name that start, stop and the cleanup look up in the service table.
const QString COLLECTOR = QString::fromUtf16(COLLECTOR_SERVICE_NAME);

// A domain "TARVEX" of two Windows NT computers with a "System" log each; PC1's log holds three
// records. The per-user settings, marks and service table are the test root's.
class CPollEventsGuiTest : public CGuiTest
{
protected:
    CPollEventsGuiTest()
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Both computers get a System log, but only PC1's receives records, so PC2's reports as
        // empty.
        AddComputerWithLogs("PC1", {LOG});
        AddComputerWithLogs("PC2", {LOG});
        SaveDomain(
            {{"PC1", 0x00001003, 6, 1, "File server"}, {"PC2", 0x00009013, 10, 0, "Domain controller"}});
        CEventLog log;
        EXPECT_EQ(log.Open("PC1", LOG), ERROR_SUCCESS);
        for (int i = 0; i < 3; ++i) {
            EventLogRecord record;
            // Records are stamped with the fake clock's now, which the status test formats to
            // match the "Oldest record" line; m_clock is already built here because members are
            // initialized before the constructor body runs.
            record.tTimeGenerated = DWORD(m_clock.Now().toSecsSinceEpoch());
            record.tTimeWritten = record.tTimeGenerated;
            record.nEventId = 7036;
            record.strSource = "Service Control Manager";
            record.strComputer = "PC1";
            EXPECT_EQ(log.Report(record), ERROR_SUCCESS);
        }
    }

    ~CPollEventsGuiTest() override
    {
        // No test leaves a service process behind, whatever failed.
        const std::optional<QString> strFolder = ServiceTable::ServiceFolder(COLLECTOR);
        // With no folder for the service there is no process record and nothing to kill.
        const std::optional<ServiceTable::ProcessRecord> record =
            strFolder ? ServiceTable::ReadProcess(*strFolder) : std::nullopt;
        // Only a process the table still reports alive is killed, with SIGKILL, which the process
        // cannot catch.
        if (record && ServiceTable::IsAlive(*record))
            ::kill(static_cast<pid_t>(record->nPid), SIGKILL);
    }

    static void SaveDomain(const QList<Hosts::DomainMember>& members)
    {
        // Tests call this again with a full member list to change what a later scan finds.
        Hosts::DomainInfo domain;
        domain.strName = "TARVEX";
        domain.members = members;
        ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
    }

    std::unique_ptr<Dlg> Open()
    {
        // Returned as unique_ptr so a test can close a dialog by ending a scope and then open
        // another.
        auto pDlg = std::make_unique<Dlg>();
        // A wait moves the fake clock: the service table answers at once.
        pDlg->SetServiceTable({}, [this](int nMs) { m_clock.AdvanceMs(nMs); });
        pDlg->show();
        return pDlg;
    }

    // Names reads column 0, the computer name as listed with its leading backslashes.
    static QStringList Names(const Dlg& dlg)
    {
        QStringList astrNames;
        for (int i = 0; i < dlg.GetMembers()->GetItemCount(); ++i)
            astrNames.append(dlg.GetMembers()->GetItemText(i, 0));
        return astrNames;
    }
    // Check states in list order, lining up with Names.
    static QList<bool> Checks(const Dlg& dlg)
    {
        QList<bool> abChecks;
        for (int i = 0; i < dlg.GetMembers()->GetItemCount(); ++i)
            abChecks.append(dlg.GetMembers()->GetCheck(i));
        return abChecks;
    }
    static bool Enabled(const Dlg& dlg, qint32 nID) { return dlg.GetButton(nID)->isEnabled(); }
    // Every line of the dialog's log pane, in order.
    static QStringList Lines(const Dlg& dlg) { return dlg.GetLog()->Lines(); }

    CFakeClock m_clock;
};

} // namespace

TEST_F(CPollEventsGuiTest, FirstStartShowsAnEmptyDisabledDomainUntilRefresh)
{
    auto pDlg = Open();

    EXPECT_EQ(pDlg->windowTitle(), "Interactive: Poll Windows Event Logfiles");
    EXPECT_EQ(pDlg->GetDomainCombo()->count(), 0);
    EXPECT_FALSE(pDlg->GetDomainCombo()->isEnabled());
    EXPECT_FALSE(pDlg->GetMembers()->isEnabled());
    // Every button that needs members is off before the first refresh; only Refresh is on.
    for (qint32 nID : {Dlg::IDC_ALL, Dlg::IDC_NONE, Dlg::IDC_LOAD_ALL_RECORDS, Dlg::IDC_EVENT_LOG_STATUS})
        EXPECT_FALSE(Enabled(*pDlg, nID)) << nID;
    EXPECT_TRUE(Enabled(*pDlg, Dlg::IDC_REFRESH));
    const QStringList astrLines = Lines(*pDlg);
    // On failure the whole pane is printed.
    EXPECT_TRUE(astrLines.contains("Domain ....: TARVEX")) << astrLines.join('\n').toStdString();
    EXPECT_EQ(astrLines.back(), "Now press 'Refresh' to load domain information.");
    // No collector installed: no state, nothing to start or stop.
    EXPECT_TRUE(pDlg->GetStatusLabel()->text().startsWith("Status: "));
    EXPECT_FALSE(pDlg->GetButton(Dlg::IDC_START)->isEnabled());
    Screenshot(pDlg.get());

    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    EXPECT_EQ(pDlg->GetDomainCombo()->currentText(), "TARVEX");
    // Names are listed with two leading backslashes; column 1 gives a type and column 2 the
    // domain's comment.
    EXPECT_EQ(Names(*pDlg), (QStringList{"\\\\PC1", "\\\\PC2"}));
    EXPECT_EQ(pDlg->GetMembers()->GetItemText(1, 1), "Server");
    EXPECT_EQ(pDlg->GetMembers()->GetItemText(0, 2), "File server");
    EXPECT_TRUE(Prompter().Prompts().isEmpty()) << "a first list asks no scan question";
    // Load all records waits for a checked computer, while All only needs a listed one.
    EXPECT_FALSE(Enabled(*pDlg, Dlg::IDC_LOAD_ALL_RECORDS));
    EXPECT_TRUE(Enabled(*pDlg, Dlg::IDC_ALL));

    // A check is stored per domain and computer, and enables what needs a computer.
    pDlg->GetMembers()->SetCheck(0, true);
    EXPECT_TRUE(Enabled(*pDlg, Dlg::IDC_LOAD_ALL_RECORDS));
    EXPECT_TRUE(Enabled(*pDlg, Dlg::IDC_EVENT_LOG_STATUS));
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool("TARVEX::\\\\PC1", FALSE));
    QStringList astrComputers;
    // The Computers array lists the checked members in the same backslash form.
    CClientSettings::GetInstance()->GetStringArray("CPollEvents::Computers", astrComputers);
    EXPECT_EQ(astrComputers, QStringList{"\\\\PC1"});
}

TEST_F(CPollEventsGuiTest, ReopeningRestoresTheMembersWithoutAScanAndRefreshAsksBeforeScanning)
{
    {
        // Closing this first dialog at the end of the block leaves its members and the PC2 check
        // stored.
        auto pDlg = Open();
        pDlg->GetButton(Dlg::IDC_REFRESH)->click();
        pDlg->GetMembers()->SetCheck(1, true);
    }
    // The domain has changed since; reopening shows the members as they were, without a scan.
    SaveDomain({{"PC1", 0x00001003, 6, 1, "File server"},
                {"PC2", 0x00009013, 10, 0, "Domain controller"},
                {"PC3", 0x00001003, 6, 1, "New"}});
    // PC3 gets a log too, so a later scan can list it like the others.
    AddComputerWithLogs("PC3", {LOG});
    auto pDlg = Open();
    EXPECT_EQ(Names(*pDlg), (QStringList{"\\\\PC1", "\\\\PC2"}));
    EXPECT_EQ(Checks(*pDlg), (QList<bool>{false, true}));
    // Unlike the first start, a restored domain leaves the combo enabled.
    EXPECT_TRUE(pDlg->GetDomainCombo()->isEnabled());

    // No to the scan question: the members come from the cache.
    Prompter().Answer(IDNO);
    // With members already listed, Refresh asks before scanning; No keeps the cached list and
    // checks.
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Scan Domain");
    EXPECT_EQ(Names(*pDlg), (QStringList{"\\\\PC1", "\\\\PC2"}));
    EXPECT_EQ(Checks(*pDlg), (QList<bool>{false, true}));

    Prompter().Answer(IDYES);
    // Yes rescans: PC3 joins unchecked while PC2 keeps its stored check.
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    EXPECT_EQ(Names(*pDlg), (QStringList{"\\\\PC1", "\\\\PC2", "\\\\PC3"}));
    EXPECT_EQ(Checks(*pDlg), (QList<bool>{false, true, false}));
}

TEST_F(CPollEventsGuiTest, TraceLinesShowOnlyWithTheOptionAndAreThenTaken)
{
    auto pDlg = Open();
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    // Trace lines are told apart as a digit followed by " Enumeration" at the start of a pane
    // line.
    const auto traceLines = [&] { return Lines(*pDlg).filter(QRegularExpression("^\\d Enumeration")); };
    EXPECT_TRUE(traceLines().isEmpty());
    EXPECT_FALSE(pDlg->GetHelper().GetTrace().isEmpty()) << "without the option the trace keeps its lines";

    // Clicking the debug box stores the option at once, before any refresh.
    pDlg->GetCheckBox(Dlg::IDC_DEBUG)->click();
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool("CPollEvents::m_bDebug", FALSE));
    // The second refresh has members listed, so its scan question is answered Yes.
    Prompter().Answer(IDYES);
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    EXPECT_FALSE(traceLines().isEmpty());
    // With the option on, the refresh moves the helper's trace lines into the pane and empties the
    // trace.
    EXPECT_TRUE(pDlg->GetHelper().GetTrace().isEmpty());

    pDlg->GetCheckBox(Dlg::IDC_DEBUG)->click();
    // TRUE as the fallback makes a missing key fail this check, so a stored FALSE is what passes.
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool("CPollEvents::m_bDebug", TRUE));
}

TEST_F(CPollEventsGuiTest, AScreenReadersToggleStoresTheOptions)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    // Stored before Open so the dialog opens with the debug box checked and both states get
    // toggled.
    pSettings->SetBool("CPollEvents::m_bDebug", TRUE);
    auto pDlg = Open();
    EXPECT_TRUE(pDlg->GetCheckBox(Dlg::IDC_DEBUG)->isChecked());

    const std::pair<qint32, const char*> options[] = {{Dlg::IDC_CHECK_ALARMS, "CPollEvents::m_bCheckAlarms"},
                                                      {Dlg::IDC_DEBUG, "CPollEvents::m_bDebug"}};
    for (const auto& [nID, pKey] : options) {
        const bool bWas = pDlg->GetCheckBox(nID)->isChecked();
        ASSERT_TRUE(AccessibleToggle(pDlg->GetCheckBox(nID))) << pKey;
        // Options are stored as 0 or 1, the opposite of the state before the toggle; the -1
        // fallback catches a key never written.
        EXPECT_EQ(pSettings->GetInt(pKey, -1), bWas ? 0 : 1) << pKey;
    }
}

TEST_F(CPollEventsGuiTest, OnlyStoredMembersOfFourPartsWithADecimalFlagAreRestored)
{
    struct Case
    {
        const char* pEntry;
        bool bRestored;
        bool bChecked;
    };
    // Entries are name, type, comment and flag separated by tabs; only entries with exactly four
    // fields and a flag that is a decimal number are restored, in stored order, and a nonzero flag
    // means checked. "10" checks G and "0" leaves F unchecked with an empty comment, while "yes"
    // and "1x" drop their entries.
    const Case CASES[] = {
        {"\\\\A\tServer\tFiles\t1", true, true},         {"\\\\B\tServer\tthree parts", false, false},
        {"\\\\C\tServer\tfive\t1\tparts", false, false}, {"\\\\D\tServer\tflag\tyes", false, false},
        {"\\\\E\tServer\tflag\t1x", false, false},       {"\\\\F\tWorkstation\t\t0", true, false},
        {"\\\\G\tServer\tten\t10", true, true},
    };
    QStringList astrEntries;
    QStringList astrExpected;
    QList<bool> abExpected;
    for (const Case& c : CASES) {
        astrEntries.append(QString::fromUtf8(c.pEntry));
        if (c.bRestored) {
            // The expected name is the first field, up to the first tab.
            astrExpected.append(astrEntries.back().section('\t', 0, 0));
            abExpected.append(c.bChecked);
        }
    }
    // The stored domain and member entries are what a reopened dialog lists without a scan.
    CClientSettings::GetInstance()->SetString("CPollEvents::Domain", "TARVEX");
    CClientSettings::GetInstance()->SetStringArray("CPollEvents::Members", astrEntries);

    auto pDlg = Open();
    EXPECT_EQ(Names(*pDlg), astrExpected);
    EXPECT_EQ(Checks(*pDlg), abExpected);
}

TEST_F(CPollEventsGuiTest, ATabInACommentIsStoredAsABlankSoItsEntrySurvives)
{
    // A tab kept in the comment would split the stored entry into five fields.
    SaveDomain({{"PC1", 0x00001003, 6, 1, "File\tserver"}});
    {
        auto pDlg = Open();
        pDlg->GetButton(Dlg::IDC_REFRESH)->click();
        ASSERT_EQ(Names(*pDlg), QStringList{"\\\\PC1"});
        pDlg->GetMembers()->SetCheck(0, true);
    }
    auto pDlg = Open();
    EXPECT_EQ(Names(*pDlg), QStringList{"\\\\PC1"});
    // The reopened entry shows a blank where the tab was, and its check survives with it.
    EXPECT_EQ(pDlg->GetMembers()->GetItemText(0, 2), "File server");
    EXPECT_EQ(Checks(*pDlg), QList<bool>{true});
}

TEST_F(CPollEventsGuiTest, StatusReportTellsWhenALogChangedSinceTheLastPoll)
{
    SaveDomain(
        {{"PC1", 0x00001003, 6, 1, "<b>%s</b> 100%"}, {"PC2", 0x00009013, 10, 0, "Domain controller"}});
    // The last poll saw an oldest record that is gone now.
    CPollEventsHelper helper;
    // The marks say the last poll saw oldest record 2 and last record 3, while PC1's log still
    // begins at record 1, which the report flags as a change.
    helper.SetPollOldestRecord("\\\\PC1", LOG, 2);
    helper.SetPollLastRecord("\\\\PC1", LOG, 3);
    auto pDlg = Open();
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    // All checks both members, so the status report covers PC1 and PC2.
    pDlg->GetButton(Dlg::IDC_ALL)->click();
    pDlg->GetButton(Dlg::IDC_EVENT_LOG_STATUS)->click();

    const QStringList astrLines = Lines(*pDlg);
    const qsizetype nFirst = astrLines.indexOf("\\\\PC1: Status");
    ASSERT_GE(nFirst, 0) << astrLines.join('\n').toStdString();
    // Nine lines from PC1's header: software, comment, the log name, then the System log's counts;
    // "Total" carries two spaces so the dots line up.
    EXPECT_EQ(astrLines.mid(nFirst, 9),
              (QStringList{"\\\\PC1: Status", "    Software: Workstation v6.1",
                           // Texts of other computers are shown as they are.
                           "    Comment:  <b>%s</b> 100%", "    Getting logfile names...", "    System",
                           "        Oldest record ......: 1 generated " +
                               CDateTimeFormat(std::time_t(m_clock.Now().toSecsSinceEpoch())).GetText(),
                           "        Total  records .....: 3", "        Last record added ..: 3",
                           "        Logfile has changed since last poll"}));
    // PC2's System log has no records.
    EXPECT_TRUE(astrLines.contains("        Event log is empty"));
    // The computers progress ends at 2, one step per member reported.
    EXPECT_EQ(pDlg->GetProgress(Dlg::IDC_COMPUTERS_PROGRESS)->value(), 2);
    Screenshot(pDlg.get());
}

TEST_F(CPollEventsGuiTest, StartAndStopRunTheCollectorThroughTheServiceTable)
{
    std::unique_ptr<CServiceManager> pManager;
    // A local service manager in which the collector is registered with the test service program
    // as its command.
    ASSERT_EQ(CServiceManager::OpenLocal(true, pManager), ERROR_SUCCESS);
    SERVICE_CONFIG config;
    config.strServiceName = COLLECTOR;
    config.strDisplayName = "Tarvex Vantrel Service";
    config.astrCommand = {QStringLiteral(TARVEX_TEST_SERVICE)};
    ASSERT_EQ(pManager->CreateService(config), ERROR_SUCCESS);

    auto pDlg = Open();
    const auto waitForStatus = [&](const QString& strText) {
        // WaitForEvents keeps processing events until the status label reads the wanted state; its
        // result is asserted so a timeout stops the test.
        return WaitForEvents([&] { return pDlg->GetStatusLabel()->text() == "Status: " + strText; });
    };
    // A registered but idle collector shows Stopped with only Start enabled.
    ASSERT_TRUE(waitForStatus("Stopped"));
    EXPECT_TRUE(pDlg->GetButton(Dlg::IDC_START)->isEnabled());
    EXPECT_FALSE(pDlg->GetButton(Dlg::IDC_STOP)->isEnabled());

    pDlg->GetButton(Dlg::IDC_START)->click();
    ASSERT_TRUE(waitForStatus("Running"));
    EXPECT_FALSE(pDlg->GetButton(Dlg::IDC_START)->isEnabled());
    EXPECT_TRUE(pDlg->GetButton(Dlg::IDC_STOP)->isEnabled());
    // Started plainly, without the mark the status page leaves for the service.
    EXPECT_EQ(CRegistry::GetInstance()->GetDWORD("RestartNowait", 7), 7u);
    Screenshot(pDlg.get(), "running");

    pDlg->GetButton(Dlg::IDC_STOP)->click();
    ASSERT_TRUE(waitForStatus("Stopped"));
    // Neither start nor stop asks any question.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

TEST_F(CPollEventsGuiTest, LoadAllRecordsDialogEnablesWhatItsBoxesAllow)
{
    struct Case
    {
        // OK is enabled once any of the four boxes is on, and the group is disabled exactly when
        // test-only is on; all four on still disables the group.
        bool bPrimary, bSecondary, bComplete, bTestOnly;
        bool bGroupEnabled, bOkEnabled;
    };
    const Case CASES[] = {
        {false, false, false, false, true, false}, {true, false, false, false, true, true},
        {false, true, false, false, true, true},   {false, false, true, false, true, true},
        {false, false, false, true, false, true},  {true, true, true, true, false, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(::testing::Message() << c.bPrimary << c.bSecondary << c.bComplete << c.bTestOnly);
        // From the stored flags, and from clicks on a dialog that starts empty.
        CLoadAllRecordsDlg stored(nullptr, c.bPrimary, c.bSecondary, c.bComplete, c.bTestOnly);
        // The stored dialog is checked without being shown, so its state comes from the
        // constructor alone.
        EXPECT_EQ(stored.GetGroup()->isEnabled(), c.bGroupEnabled);
        EXPECT_EQ(stored.GetOkButton()->isEnabled(), c.bOkEnabled);
        // Starts empty and then clicks only the boxes the case turns on, once each, in list order.
        CLoadAllRecordsDlg clicked(nullptr, FALSE, FALSE, FALSE, FALSE);
        clicked.show();
        const std::pair<qint32, bool> boxes[] = {{CLoadAllRecordsDlg::IDC_PRIMARY, c.bPrimary},
                                                 {CLoadAllRecordsDlg::IDC_SECONDARY, c.bSecondary},
                                                 {CLoadAllRecordsDlg::IDC_COMPLETE, c.bComplete},
                                                 {CLoadAllRecordsDlg::IDC_TEST_ONLY, c.bTestOnly}};
        for (const auto& [nID, bOn] : boxes) {
            if (bOn)
                clicked.GetCheckBox(nID)->click();
        }
        EXPECT_EQ(clicked.GetGroup()->isEnabled(), c.bGroupEnabled);
        EXPECT_EQ(clicked.GetOkButton()->isEnabled(), c.bOkEnabled);
        clicked.GetOkButton()->click();
        // OK hands back the boxes as TRUE or FALSE.
        EXPECT_EQ(clicked.GetPrimary(), c.bPrimary ? TRUE : FALSE);
        EXPECT_EQ(clicked.GetTestOnly(), c.bTestOnly ? TRUE : FALSE);
        // A screen reader's toggles do what the clicks do.
        CLoadAllRecordsDlg toggled(nullptr, FALSE, FALSE, FALSE, FALSE);
        // The toggled dialog is never shown; each wanted box is toggled through its accessible
        // action.
        for (const auto& [nID, bOn] : boxes) {
            if (bOn)
                ASSERT_TRUE(AccessibleToggle(toggled.GetCheckBox(nID)));
        }
        EXPECT_EQ(toggled.GetGroup()->isEnabled(), c.bGroupEnabled);
        EXPECT_EQ(toggled.GetOkButton()->isEnabled(), c.bOkEnabled);
    }
    CLoadAllRecordsDlg dialog(nullptr, TRUE, FALSE, TRUE, FALSE);
    dialog.show();
    Screenshot(&dialog);
}

TEST_F(CPollEventsGuiTest, LoadAllRecordsFillsTheChosenDatabaseAndRemembersTheChoice)
{
    // A separate SQLite source with fresh log tables becomes the primary for this test.
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    {
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";"));
        LogTables::Create(db);
    }
    CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);
    auto pDlg = Open();
    pDlg->GetButton(Dlg::IDC_REFRESH)->click();
    pDlg->GetMembers()->SetCheck(0, true);

    // The timer fires inside the modal loop of the choice dialog opened by Load All Records, picks
    // Primary and closes it with OK; a failed ASSERT here only leaves this lambda.
    QTimer::singleShot(0, [] {
        auto* pChoice = qobject_cast<CLoadAllRecordsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pChoice, nullptr);
        pChoice->GetCheckBox(CLoadAllRecordsDlg::IDC_PRIMARY)->click();
        pChoice->GetOkButton()->click();
    });
    // Yes answers the single "Update" question asked during the load.
    Prompter().Answer(IDYES);
    pDlg->GetButton(Dlg::IDC_LOAD_ALL_RECORDS)->click();

    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Update");
    EXPECT_TRUE(pDlg->m_bRecordsAdded);
    const QStringList astrLines = Lines(*pDlg);
    // All three PC1 records went in and none was older than the limit.
    EXPECT_TRUE(astrLines.contains("        Primary: Added 3 records, 0 of 3 were too old"))
        << astrLines.join('\n').toStdString();
    EXPECT_EQ(astrLines.back(), "Added: Primary: 3 records");
    // The choices are stored for the next run: primary on, test-only off.
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool("CPollEvents::m_bPrimary", FALSE));
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool("CPollEvents::m_bTestOnly", TRUE));
    CDatabase db;
    ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";"));
    // Counted over a new connection: the three records are in TAB_WINDOWS_001.
    EXPECT_EQ(LogTables::Numbers(db, "SELECT COUNT(*) FROM TAB_WINDOWS_001", 1).value(0).value(0), 3);
    Screenshot(pDlg.get());
}
