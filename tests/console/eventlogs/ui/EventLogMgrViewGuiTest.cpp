/*
 * GUI tests for the event log manager view. Each test works on two domain members that the fixture
 * builds. They open the manager frame, select rows by computer and log name, and press the view's
 * buttons. Modal dialogs are answered from a zero-delay timer, and message boxes through the
 * prompter's queued answers. The tests then check three things: the list cells, the captured log
 * lines, and what ended up in the registry hives, event stores and audit policy files. Tests that
 * make a hive, store or policy file unreadable record it, so that TearDown can give it back owner
 * read and write.
 */
#include "console/eventlogs/ui/EventLogMgrView.h"

#include "Common/ClientSettings.h"
#include "console/eventlogs/ui/EventLogMgrFrame.h"
#include "console/eventlogs/ui/EventLogSettingsDlgs.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/AuditPolicy.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/Hive.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// Readable failure messages for the lists these tests compare.
static void PrintTo(const EVENT_LOG_TARGET& target, std::ostream* pOut)
{
    *pOut << target.strComputer.toStdString() << '\\' << target.strLog.toStdString();
}

// Lets the test framework print logged lines as their numeric type and text when two line lists
// differ.
static void PrintTo(const LoggedLine& line, std::ostream* pOut)
{
    *pOut << "type " << line.nType << ": " << line.strText.toStdString();
}

namespace {

// Every computer built by the fixture gets these three logs, so a loaded domain of two members
// lists six rows.
const QStringList LOGS = {"Application", "Security", "System"};

// Logon successes and failures, system successes, auditing on.
const QByteArray POLICY = "auditing\ton\nsystem\tsuccess\nlogon\tsuccess,failure\nobject_access\tnone\n"
                          "privilege_use\tnone\nprocess_tracking\tnone\npolicy_change\tnone\n"
                          "account_management\tnone\ndirectory_service_access\tnone\naccount_logon\tnone\n";

// Builds the domain that the manager loads its members from. Each member entry is passed through
// unchanged in the order the test gives, and the domain name becomes the view's domain label.
// Because this helper returns void, the ASSERT can stop it when saving fails.
void SaveDomain(const QList<Hosts::DomainMember>& members)
{
    Hosts::DomainInfo domain;
    domain.strName = "TARVEX";
    domain.members = members;
    ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
}

// What a registry value of a test holds: nothing (missing), a DWORD, or a text (of the wrong type).
using STORED = std::variant<std::monostate, DWORD, QString>;

// Writes one registry value on a computer, creating the key if it is missing. A DWORD is stored as
// REG_DWORD and text as REG_SZ, which lets the tests feed a value of the wrong type.
// std::monostate deletes the value, and the result of that delete is ignored, so deleting an
// absent value also passes.
void StoreValue(const QString& strComputer, const QString& strKey, const QString& strName,
                const STORED& value)
{
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::Computer(strComputer), strKey), ERROR_SUCCESS);
    if (std::holds_alternative<DWORD>(value))
        ASSERT_EQ(key.SetValue(strName, REG_DWORD, RegData::FromDword(std::get<DWORD>(value))),
                  ERROR_SUCCESS);
    else if (std::holds_alternative<QString>(value))
        ASSERT_EQ(key.SetValue(strName, REG_SZ, RegData::FromString(std::get<QString>(value))),
                  ERROR_SUCCESS);
    else
        key.DeleteValue(strName);
}

void StoreLogValue(const QString& strComputer, const QString& strLog, const QString& strName,
                   const STORED& value)
{
    // Turns a log name into that log's own key path, so callers only give the log name.
    StoreValue(strComputer, EventLogs::LogKeyPath(strLog), strName, value);
}

void WritePolicy(const QString& strComputer, const QByteArray& text)
{
    // The computer's audit policy file. Opening it with Truncate replaces any earlier policy in
    // full instead of appending to it.
    QFile file(CAuditPolicy::FilePath(strComputer));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

POLICY_AUDIT_EVENTS_INFO ReadPolicy(const QString& strComputer)
{
    // Reads back the policy the view wrote. The EXPECTs record a failed open or query but still
    // return the info, so the caller's comparisons run and also report.
    CAuditPolicy policy;
    POLICY_AUDIT_EVENTS_INFO info;
    EXPECT_EQ(policy.Open(strComputer, POLICY_VIEW_AUDIT_INFORMATION), ERROR_SUCCESS);
    EXPECT_EQ(policy.Query(info), ERROR_SUCCESS);
    return info;
}

DWORD AppendRecord(const QString& strComputer, const QString& strLog, int nDataBytes = 0)
{
    CEventLog log;
    // Returns the open error as it is, so a caller can tell a log that cannot be opened from a
    // failed report.
    if (const DWORD nError = log.Open(strComputer, strLog))
        return nError;
    EventLogRecord record;
    // The time, event ID and type are fixed, so every record is the same apart from its optional
    // data.
    record.tTimeGenerated = 1700000000;
    record.nEventId = 4624;
    record.nEventType = EVENTLOG_AUDIT_SUCCESS;
    record.strSource = "Security";
    record.strComputer = strComputer;
    // nDataBytes of filler make the record large. The full-log test uses this to fill a 4 KB log
    // with a few records.
    record.data = QByteArray(nDataBytes, 'x');
    // The report's result is the caller's answer: ERROR_SUCCESS, or for example
    // ERROR_LOG_FILE_FULL once a log that never overwrites has no room left.
    return log.Report(record);
}

// Answers the next modal dialog of the type once it runs.
template <typename TDialog> void AnswerDialog(std::function<void(TDialog&)> answer, bool* pAnswered = nullptr)
{
    // The timer fires only once the event loop runs again. That happens inside the modal loop that
    // the following button click opens, so this must be called before the click. The callback then
    // finds the active modal widget and casts it to the expected dialog type.
    QTimer::singleShot(0, [answer, pAnswered] {
        auto* pDlg = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        // A wrong or missing dialog fails the test here. The ASSERT leaves only the timer
        // callback, so the answer is skipped and the dialog stays open.
        ASSERT_NE(pDlg, nullptr);
        // The flag is set before the answer runs, so it is already true even if the answer closes
        // the dialog.
        if (pAnswered)
            *pAnswered = true;
        answer(*pDlg);
    });
}

// A domain of two computers, PC1 (a workstation) and PC2 (a server), each with an Application,
// a Security and a System log; PC1 audits logons and system events.
class CEventLogMgrViewGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // Both computers get the same three logs and one Security record each.
        for (const QString strComputer : {"PC1", "PC2"}) {
            AddComputerWithLogs(strComputer, LOGS);
            // The Security logs have records, so that their stores exist.
            ASSERT_EQ(AppendRecord(strComputer, "Security"), ERROR_SUCCESS);
        }
        // A second record only on PC1, so PC1's Security log counts 2 records and PC2's counts 1
        // in the loading test.
        ASSERT_EQ(AppendRecord("PC1", "Security"), ERROR_SUCCESS);
        SaveDomain(
            {{"PC1", 0x00001003, 6, 1, "Workstation of the office"}, {"PC2", 0x00009013, 10, 0, "Server"}});
        // Only PC1 gets a policy file. PC2 keeps the default policy, which shows as auditing
        // disabled and no audited events.
        WritePolicy("PC1", POLICY);
    }

    // Runs once per test, after any test that called Lock. Files unlocked by hand inside a test
    // are set again here without harm.
    void TearDown() override
    {
        // Hives and stores made unreadable by a test go back, so that the root can be removed.
        for (const QString& strFile : m_astrLocked)
            QFile::setPermissions(strFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The manager as its window opens it, members loaded.
    std::unique_ptr<CEventLogMgrFrame> OpenManager(bool bLoad = true)
    {
        // The fixed size gives the screenshot test a stable picture. The view is loaded only after
        // show, as when the window opens.
        auto pFrame = std::make_unique<CEventLogMgrFrame>();
        pFrame->resize(1080, 420);
        pFrame->show();
        // Passing false leaves the list empty, so a test can press Load Members itself and see
        // whether it asks first.
        if (bLoad)
            pFrame->GetView()->OnLoadMembers();
        return pFrame;
    }

    // The list control of the log rows, one row per computer and log.
    static COwnListCtrl* Logs(const CEventLogMgrFrame& frame) { return frame.GetView()->GetLogList(); }

    // Every row's text in every column, in list order, so whole rows can be compared at once.
    static QList<QStringList> Rows(const CEventLogMgrFrame& frame)
    {
        QList<QStringList> rows;
        const COwnListCtrl* pList = Logs(frame);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            QStringList astrRow;
            for (int nCol = 0; nCol < ELM_COL_COUNT; ++nCol)
                astrRow.append(pList->GetItemText(i, nCol));
            rows.append(astrRow);
        }
        return rows;
    }

    // A row is matched on both the computer and the log column, because neither is unique alone.
    // Returns -1 when no row matches, for example for a member whose registry could not be read.
    static int RowOf(const CEventLogMgrFrame& frame, const QString& strComputer, const QString& strLog)
    {
        const COwnListCtrl* pList = Logs(frame);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            if (pList->GetItemText(i, ELM_COL_NAME) == strComputer &&
                pList->GetItemText(i, ELM_COL_LOGFILE) == strLog)
                return i;
        }
        return -1;
    }

    static QString Cell(const CEventLogMgrFrame& frame, const QString& strComputer, const QString& strLog,
                        int nCol)
    {
        const int nRow = RowOf(frame, strComputer, strLog);
        // A missing row gives a marker text instead of an index of -1, so a failed comparison
        // shows what went wrong.
        return nRow < 0 ? QStringLiteral("(no row)") : Logs(frame)->GetItemText(nRow, nCol);
    }

    // Selects exactly the rows of the targets.
    static void Select(const CEventLogMgrFrame& frame, const QList<EVENT_LOG_TARGET>& targets)
    {
        COwnListCtrl* pList = Logs(frame);
        // Clears the old selection first, so only the given targets end up selected.
        pList->SelectNone();
        for (const EVENT_LOG_TARGET& target : targets) {
            const int nRow = RowOf(frame, target.strComputer, target.strLog);
            // Names the computer and log that have no row in the failure message.
            ASSERT_GE(nRow, 0) << target.strComputer.toStdString() << " " << target.strLog.toStdString();
            pList->SelectItem(nRow, true);
        }
    }

    // Rebuilds the targets of the selected rows from their name and log cells, in list order, so
    // tests can compare them with the targets they selected.
    static QList<EVENT_LOG_TARGET> Selected(const CEventLogMgrFrame& frame)
    {
        QList<EVENT_LOG_TARGET> targets;
        const COwnListCtrl* pList = Logs(frame);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            if (pList->IsItemSelected(i))
                targets.append({pList->GetItemText(i, ELM_COL_NAME), pList->GetItemText(i, ELM_COL_LOGFILE)});
        }
        return targets;
    }

    static bool IsEnabled(const CEventLogMgrFrame& frame, qint32 nButton)
    {
        // Reads the button's enabled state as the view last updated it.
        return frame.GetView()->GetButton(nButton)->isEnabled();
    }

    // Makes a file unreadable and unwritable for everybody (the stores read their bits as an
    // access list, for root too) until the test ends.
    void Lock(const QString& strFile, QFileDevice::Permissions permissions = {})
    {
        // The permissions argument defaults to none. Passing read bits only gives a file that can
        // be read but not written, which the max size test uses on a hive.
        ASSERT_TRUE(QFile::setPermissions(strFile, permissions)) << strFile.toStdString();
        // Remembered even if a test unlocks the file itself, so TearDown restores every locked
        // file.
        m_astrLocked.append(strFile);
    }

    QString StoreFile(const QString& strComputer, const QString& strLog) const
    {
        // The on-disk store of one log under the test root. The log name is uppercased and given
        // an .evtdb extension.
        return Root().FilePath("hosts/" + strComputer + "/eventlog/" + strLog.toUpper() + ".evtdb");
    }

    // Collects the lines the view logs during a test. Tests compare them as lines with types or as
    // plain texts, and clear them between steps.
    CCapturedLog m_log;
    QStringList m_astrLocked;
};

} // namespace

// Loads both members and checks every cell of all six rows, the member list and that nothing was
// prompted or logged.
TEST_F(CEventLogMgrViewGuiTest, LoadingListsEveryLogOfEveryMemberWithItsValues)
{
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    // Both the title and the domain label come from the frame and view after loading, not from the
    // rows.
    EXPECT_EQ(pFrame->windowTitle(), "Event Log Manager");
    EXPECT_EQ(pFrame->GetView()->GetDomainLabel()->text(), "Domain: TARVEX");
    const QList<QStringList> rows = Rows(*pFrame);
    const QList<QStringList> expected = {
        {"\\\\PC1", "Workstation", "Application", "0", "0", "No", "20,480 KB", "Overwrite as needed", "-",
         "-", "-"},
        {"\\\\PC1", "Workstation", "Security", "2", "1", "No", "20,480 KB", "Overwrite as needed", "Enabled",
         "Off", "Logon (S+F), System (S)"},
        {"\\\\PC1", "Workstation", "System", "0", "0", "No", "20,480 KB", "Overwrite as needed", "-", "-",
         "-"},
        {"\\\\PC2", "Server", "Application", "0", "0", "No", "20,480 KB", "Overwrite as needed", "-", "-",
         "-"},
        // A computer without a policy file has the default policy: nothing audited.
        {"\\\\PC2", "Server", "Security", "1", "1", "No", "20,480 KB", "Overwrite as needed", "Disabled",
         "Off", ""},
        {"\\\\PC2", "Server", "System", "0", "0", "No", "20,480 KB", "Overwrite as needed", "-", "-", "-"},
    };
    // PC1 counts 2 Security records and PC2 counts 1, from SetUp. The audit columns show "-" on
    // every log other than Security.
    EXPECT_EQ(rows, expected);
    // The member list stays hidden, every member checked.
    const COwnListCtrl* pMembers = pFrame->GetView()->GetMemberList();
    // The member list is loaded but not shown. Its row count matches the domain's two members.
    EXPECT_FALSE(pMembers->isVisible());
    EXPECT_EQ(pMembers->GetItemCount(), 2);
    EXPECT_TRUE(pMembers->AreAllChecked());
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(CEventLogMgrViewGuiTest, ColumnsShowTheStoredValuesAndUnknownForOnesThatCannotBeRead)
{
    // The key that holds the computer-wide CrashOnAuditFail switch. Cases with this key write
    // there instead of the log's key.
    const QString LSA = QString::fromUtf16(CEventLogMgr::LSA_KEY);
    struct Case
    {
        const char* pWhat;
        QString strLog;
        QString strKey; // empty: the log's key
        QString strValue;
        STORED stored;
        int nColumn;
        QString strShown;
    };
    // All cases write on PC2 and are checked one by one after a refresh. Later cases can therefore
    // see values that earlier cases left behind.
    const Case cases[] = {
        {"512 KB", "System", {}, "MaxSize", DWORD(524288), ELM_COL_MAX_SIZE, "512 KB"},
        {"no size", "System", {}, "MaxSize", DWORD(0), ELM_COL_MAX_SIZE, "0 KB"},
        {"largest size", "System", {}, "MaxSize", DWORD(0xFFFFFFFF), ELM_COL_MAX_SIZE, "4,194,303 KB"},
        {"missing size", "System", {}, "MaxSize", std::monostate(), ELM_COL_MAX_SIZE, "20,480 KB"},
        {"size as text", "System", {}, "MaxSize", QString("512"), ELM_COL_MAX_SIZE, "Unknown"},
        {"a week",
         "System",
         {},
         "Retention",
         DWORD(604800),
         ELM_COL_RETENTION,
         "Overwrite older than 7 days"},
        {"an hour", "System", {}, "Retention", DWORD(3600), ELM_COL_RETENTION, "Overwrite older than 0 days"},
        {"as needed", "System", {}, "Retention", DWORD(0), ELM_COL_RETENTION, "Overwrite as needed"},
        {"never", "System", {}, "Retention", DWORD(0xFFFFFFFF), ELM_COL_RETENTION, "Do not overwrite"},
        {"a day short of never",
         "System",
         {},
         "Retention",
         DWORD(0xFFFFFFFE),
         ELM_COL_RETENTION,
         "Overwrite older than 49710 days"},
        {"missing retention",
         "System",
         {},
         "Retention",
         std::monostate(),
         ELM_COL_RETENTION,
         "Overwrite as needed"},
        {"retention as text", "System", {}, "Retention", QString("7"), ELM_COL_RETENTION, "Unknown"},
        {"crash off", "Security", LSA, "CrashOnAuditFail", DWORD(0), ELM_COL_CRASH_ON_FAIL, "Off"},
        {"crash on", "Security", LSA, "CrashOnAuditFail", DWORD(1), ELM_COL_CRASH_ON_FAIL, "ON"},
        {"crashed", "Security", LSA, "CrashOnAuditFail", DWORD(2), ELM_COL_CRASH_ON_FAIL, "Triggered"},
        {"crash other", "Security", LSA, "CrashOnAuditFail", DWORD(7), ELM_COL_CRASH_ON_FAIL, "Unknown (7)"},
        {"crash missing", "Security", LSA, "CrashOnAuditFail", std::monostate(), ELM_COL_CRASH_ON_FAIL,
         "Off"},
        {"crash as text", "Security", LSA, "CrashOnAuditFail", QString("1"), ELM_COL_CRASH_ON_FAIL,
         "Unknown"},
        // Logs other than Security show none of the computer's switches.
        {"not a security log", "System", LSA, "CrashOnAuditFail", DWORD(1), ELM_COL_CRASH_ON_FAIL, "-"},
    };
    // Sizes are shown in KB, rounded down: 524288 bytes is 512 KB, and 0xFFFFFFFF is 4,294,967,295
    // bytes, which is 4,194,303 KB. Retention is shown in whole days, also rounded down: 604800
    // seconds is 7 days, 3600 seconds is 0 days, and 0xFFFFFFFE gives 49710 days. Zero means
    // overwrite as needed, and 0xFFFFFFFF means do not overwrite.
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    for (const Case& c : cases) {
        StoreValue("PC2", c.strKey.isEmpty() ? EventLogs::LogKeyPath(c.strLog) : c.strKey, c.strValue,
                   c.stored);
        // Refresh reloads the rows after each stored value, so the cell reflects this case's
        // value.
        pFrame->GetView()->GetButton(CEventLogMgrView::IDC_REFRESH)->click();
        EXPECT_EQ(Cell(*pFrame, "\\\\PC2", c.strLog, c.nColumn), c.strShown) << c.pWhat;
    }

    // A damaged policy is a failed query: the Security row shows no policy.
    WritePolicy("PC2", "auditing\tmaybe\n");
    // A policy file whose auditing value cannot be parsed makes both policy columns show "-", not
    // Disabled.
    pFrame->GetView()->RefreshLogs();
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "Security", ELM_COL_AUDITING), "-");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "Security", ELM_COL_AUDITED_EVENTS), "-");

    // A registry that refuses to be read: the log still opens (its records are there), its values
    // are unknown, not zero.
    StoreValue("PC2", LSA, "CrashOnAuditFail", DWORD(0));
    Select(*pFrame, {{"\\\\PC2", "Security"}});
    Lock(Hive::Path(RegHive::Host, "PC2"));
    // With false only the selected rows are read again, so only PC2's Security row sees the locked
    // hive.
    pFrame->GetView()->RefreshLogs(false);
    // The auditing and audited events columns still show "-" from the damaged policy above. The
    // crash column shows Unknown because the hive cannot be read.
    EXPECT_EQ(Rows(*pFrame)[RowOf(*pFrame, "\\\\PC2", "Security")],
              (QStringList{"\\\\PC2", "Server", "Security", "1", "1", "No", "Unknown", "Unknown", "-",
                           "Unknown", "-"}));
}

TEST_F(CEventLogMgrViewGuiTest, AFullLogShowsYesAndTheWarningImageUntilItIsCleared)
{
    // 4 KB that are never overwritten: a few large records fill it.
    StoreLogValue("PC1", "Security", "MaxSize", DWORD(4096));
    // 0xFFFFFFFF retention means records are never overwritten, so appending fails once the 4 KB
    // are used up.
    StoreLogValue("PC1", "Security", "Retention", DWORD(0xFFFFFFFF));
    DWORD nError = ERROR_SUCCESS;
    // At most ten records of 1000 data bytes each. The loop stops at the first error, which must
    // be ERROR_LOG_FILE_FULL for the test to go on.
    for (int i = 0; i < 10 && nError == ERROR_SUCCESS; ++i)
        nError = AppendRecord("PC1", "Security", 1000);
    ASSERT_EQ(nError, ERROR_LOG_FILE_FULL);

    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    COwnListCtrl* pList = Logs(*pFrame);
    const int nRow = RowOf(*pFrame, "\\\\PC1", "Security");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_FULL), "YES");
    // A full row gets the full image and a row that is not full gets the other image, checked on
    // PC1's System row.
    EXPECT_EQ(pList->GetItemImage(nRow), ELM_IMAGE_FULL);
    EXPECT_EQ(pList->GetItemImage(RowOf(*pFrame, "\\\\PC1", "System")), ELM_IMAGE_NOT_FULL);
    // The picture: the full log among the others, the other computer's Security log selected.
    Select(*pFrame, {{"\\\\PC2", "Security"}});
    Screenshot(pFrame.get());
    // Clearing acts on the selected rows, so the full log is selected again after the screenshot.
    Select(*pFrame, {{"\\\\PC1", "Security"}});

    // No keeps the log as it is.
    Prompter().Answer(IDNO);
    // The prompter answers the next message box with IDNO. The clear is refused, so nothing is
    // logged and the row still shows YES.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CLEAR_LOGFILE)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Really clear the selected event logs ?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Clear");
    // Enter keeps the log: No is the default button.
    EXPECT_EQ(Prompter().Prompts()[0].nType, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_FULL), "YES");
    EXPECT_TRUE(m_log.Lines().isEmpty());

    Prompter().Answer(IDYES);
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CLEAR_LOGFILE)->click();
    // One info line names the computer and log and ends in OK.
    EXPECT_EQ(m_log.Lines(), (QList<LoggedLine>{{LOG_INFO, "Clearing event log \\\\PC1\\Security - OK"}}));
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_FULL), "No");
    // After the clear the row is read again: not full, no records, and the normal image.
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_RECORDS), "0");
    EXPECT_EQ(pList->GetItemImage(nRow), ELM_IMAGE_NOT_FULL);
    // The cleared row stays selected after its refresh.
    EXPECT_EQ(Selected(*pFrame), (QList<EVENT_LOG_TARGET>{{"\\\\PC1", "Security"}}));
    // The store itself is empty, not only the row's cells.
    EXPECT_TRUE(ReadEventLog("PC1", "Security").empty());
}

TEST_F(CEventLogMgrViewGuiTest, PolicyButtonsNeedASecurityRowAndEachComputerIsWrittenOnce)
{
    // The log buttons need at least one selected row. The two policy buttons need at least one
    // selected Security row.
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    // Nothing selected: only loading and refreshing.
    EXPECT_TRUE(IsEnabled(*pFrame, CEventLogMgrView::IDC_LOAD_MEMBERS));
    EXPECT_TRUE(IsEnabled(*pFrame, CEventLogMgrView::IDC_REFRESH));
    for (const qint32 nID : {CEventLogMgrView::IDC_CLEAR_LOGFILE, CEventLogMgrView::IDC_BACKUP,
                             CEventLogMgrView::IDC_MAX_SIZE, CEventLogMgrView::IDC_RETENTION,
                             CEventLogMgrView::IDC_AUDIT_POLICY, CEventLogMgrView::IDC_CRASH_ON_FAIL})
        EXPECT_FALSE(IsEnabled(*pFrame, nID)) << nID;

    // An Application row alone changes logs, not policies.
    Select(*pFrame, {{"\\\\PC1", "Application"}});
    for (const qint32 nID : {CEventLogMgrView::IDC_CLEAR_LOGFILE, CEventLogMgrView::IDC_BACKUP,
                             CEventLogMgrView::IDC_MAX_SIZE, CEventLogMgrView::IDC_RETENTION})
        EXPECT_TRUE(IsEnabled(*pFrame, nID)) << nID;
    EXPECT_FALSE(IsEnabled(*pFrame, CEventLogMgrView::IDC_AUDIT_POLICY));
    EXPECT_FALSE(IsEnabled(*pFrame, CEventLogMgrView::IDC_CRASH_ON_FAIL));

    // With a Security row of the other computer the policy goes to both computers.
    Select(*pFrame, {{"\\\\PC1", "Application"}, {"\\\\PC2", "Security"}});
    EXPECT_TRUE(IsEnabled(*pFrame, CEventLogMgrView::IDC_AUDIT_POLICY));
    EXPECT_TRUE(IsEnabled(*pFrame, CEventLogMgrView::IDC_CRASH_ON_FAIL));
    // The dialog's rows are found by control ID. The test relies on the existing comment for what
    // each ID stands for.
    const auto answerPolicy = [](CAuditSettings& dlg) {
        // Auditing off; object access: failures only; the other rows stay unchecked and so
        // unchanged.
        dlg.GetCheckBox(1036)->click();
        dlg.GetCheckBox(1197)->click();
        dlg.GetOkButton()->click();
    };
    AnswerDialog<CAuditSettings>(answerPolicy);
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_AUDIT_POLICY)->click();
    EXPECT_EQ(m_log.Texts(), (QStringList{"Setting audited events for \\\\PC1\\Application - OK",
                                          "Setting audited events for \\\\PC2\\Security - OK"}));
    // PC1 was on and stays with its logons and system events; PC2 had nothing.
    EXPECT_FALSE(ReadPolicy("PC1").bAuditingMode);
    // Each entry holds a category's audit flags, 1 for success, 2 for failure and 3 for both. The
    // order runs system, logon, object access, so PC1's system success and logon success and
    // failure from POLICY remain, and object access becomes failure only.
    EXPECT_EQ(ReadPolicy("PC1").adwOptions,
              (std::array<DWORD, AUDIT_CATEGORY_COUNT>{1, 3, 2, 0, 0, 0, 0, 0, 0}));
    // PC2 had no policy file, so only the newly checked object access failures appear.
    EXPECT_EQ(ReadPolicy("PC2").adwOptions,
              (std::array<DWORD, AUDIT_CATEGORY_COUNT>{0, 0, 2, 0, 0, 0, 0, 0, 0}));
    // The selected rows show what was written; PC1's Security row was not selected.
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "Security", ELM_COL_AUDITED_EVENTS), "Object access (F)");
    // Only the selected PC2 Security row is refreshed and shows Disabled. PC1's Security row was
    // not selected and still shows Enabled, even though PC1's policy now has auditing off.
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "Security", ELM_COL_AUDITING), "Disabled");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_AUDITING), "Enabled");

    // Two rows of one computer: one write.
    m_log.Clear();
    // Three rows of one computer give one write, logged under the first selected row of that
    // computer.
    Select(*pFrame, {{"\\\\PC1", "Application"}, {"\\\\PC1", "Security"}, {"\\\\PC1", "System"}});
    // OK without changes leaves every category as it is, so PC1 still audits object access
    // failures from the first write.
    AnswerDialog<CAuditSettings>([](CAuditSettings& dlg) { dlg.GetOkButton()->click(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_AUDIT_POLICY)->click();
    EXPECT_EQ(m_log.Texts(), (QStringList{"Setting audited events for \\\\PC1\\Application - OK"}));
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_AUDITED_EVENTS),
              "Logon (S+F), Object access (F), System (S)");

    // Cancel writes nothing.
    m_log.Clear();
    // Rejecting the dialog ends the command before anything is written or logged.
    AnswerDialog<CAuditSettings>([](CAuditSettings& dlg) { dlg.reject(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_AUDIT_POLICY)->click();
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(CEventLogMgrViewGuiTest, MaxSizeRetentionAndCrashOnFailWriteTheSelectedLogsAndComputers)
{
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    // The same value goes to every selected log, one log line per log.
    Select(*pFrame, {{"\\\\PC1", "System"}, {"\\\\PC2", "System"}});
    AnswerDialog<CEventLogMaxSizeDlg>([](CEventLogMaxSizeDlg& dlg) {
        // The typed 1000 KB is stored as 1,024 KB, that is 1048576 bytes, so the value is adjusted
        // before it is written.
        dlg.GetSizeBox()->Edit()->setText("1000");
        dlg.GetOkButton()->click();
    });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_MAX_SIZE)->click();
    EXPECT_EQ(m_log.Texts(),
              (QStringList{"Setting maximum event log size for \\\\PC1\\System to 1,024K - OK",
                           "Setting maximum event log size for \\\\PC2\\System to 1,024K - OK"}));
    EXPECT_EQ(EventLogs::ReadLogSettings("PC1", "System").nMaxSize, 1048576u);
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "System", ELM_COL_MAX_SIZE), "1,024 KB");

    m_log.Clear();
    // 30 days is 2,592,000 seconds, which is logged as the hex value 00278D00 and shown again in
    // days.
    AnswerDialog<CEventLogRetention>([](CEventLogRetention& dlg) {
        dlg.GetOption(EventLogSettings::RETENTION_OLDER_THAN)->click();
        dlg.GetDaysBox()->Edit()->setText("30");
        dlg.GetOkButton()->click();
    });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_RETENTION)->click();
    EXPECT_EQ(m_log.Texts(),
              (QStringList{"Setting log size retention for \\\\PC1\\System to 00278D00 - OK",
                           "Setting log size retention for \\\\PC2\\System to 00278D00 - OK"}));
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "System", ELM_COL_RETENTION), "Overwrite older than 30 days");

    // A computer whose registry refuses the change gets its error; the next one is still written.
    m_log.Clear();
    // The hive stays readable but cannot be written, so reading works and only the write fails.
    Lock(Hive::Path(RegHive::Host, "PC1"),
         QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // OK without an entry writes 512K, the value the dialog starts with, not the 1,024 KB already
    // stored.
    AnswerDialog<CEventLogMaxSizeDlg>([](CEventLogMaxSizeDlg& dlg) { dlg.GetOkButton()->click(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_MAX_SIZE)->click();
    ASSERT_EQ(m_log.Lines().size(), 2);
    EXPECT_EQ(m_log.Lines()[0].nType, LOG_ERROR);
    // Trimmed because the error text from the system may carry trailing whitespace.
    EXPECT_EQ(m_log.Lines()[0].strText.trimmed(),
              "Setting maximum event log size for \\\\PC1\\System to 512K - Access is denied.");
    EXPECT_EQ(m_log.Lines()[1],
              (LoggedLine{LOG_INFO, "Setting maximum event log size for \\\\PC2\\System to 512K - OK"}));
    // The failed computer's row keeps its old value. PC2's row shows the new one.
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "System", ELM_COL_MAX_SIZE), "1,024 KB");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "System", ELM_COL_MAX_SIZE), "512 KB");
    // Makes the hive writable again here, so that the crash on fail steps below can write PC1.
    QFile::setPermissions(Hive::Path(RegHive::Host, "PC1"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Crash on Audit Fail: No to the question writes nothing; the computer is written once.
    m_log.Clear();
    Select(*pFrame, {{"\\\\PC1", "Security"}, {"\\\\PC1", "System"}});
    // Option 0 is checked when the dialog opens. Choosing option 1 leads to a confirmation box.
    const auto answerOn = [](CCrashOnAuditFailDlg& dlg) {
        EXPECT_TRUE(dlg.GetOption(0)->isChecked());
        dlg.GetOption(1)->click();
        dlg.GetOkButton()->click();
    };
    // The confirmation comes after the dialog, so the prompter's No ends the command without a
    // write.
    Prompter().Answer(IDNO);
    AnswerDialog<CCrashOnAuditFailDlg>(answerOn);
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CRASH_ON_FAIL)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Really enable Crash on Audit Fail ?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Confirm");
    EXPECT_TRUE(m_log.Lines().isEmpty());
    CRegKey lsa;
    // The key does not exist after the refusal, which proves that nothing at all was written on
    // PC1.
    EXPECT_EQ(lsa.Open(CRegKey::Computer("PC1"), QString::fromUtf16(CEventLogMgr::LSA_KEY)),
              ERROR_FILE_NOT_FOUND);

    Prompter().Answer(IDYES);
    AnswerDialog<CCrashOnAuditFailDlg>(answerOn);
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CRASH_ON_FAIL)->click();
    // Both selected rows are on PC1, so one write, logged as a warning under the first selected
    // row.
    EXPECT_EQ(m_log.Lines(),
              (QList<LoggedLine>{
                  {LOG_WARNING, "Setting Crash on Audit Fail for \\\\PC1\\Security to 00000001 - OK"}}));
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_CRASH_ON_FAIL), "ON");

    // OFF asks nothing.
    m_log.Clear();
    AnswerDialog<CCrashOnAuditFailDlg>([](CCrashOnAuditFailDlg& dlg) { dlg.GetOkButton()->click(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CRASH_ON_FAIL)->click();
    // No new prompt: the count stays at the two from the max size and crash on fail steps.
    EXPECT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(m_log.Texts(),
              (QStringList{"Setting Crash on Audit Fail for \\\\PC1\\Security to 00000000 - OK"}));
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_CRASH_ON_FAIL), "Off");
}

TEST_F(CEventLogMgrViewGuiTest, BackupsGoIntoTheFolderOfTheLogsFileAndNeverOverwrite)
{
    // The fake clock fixes the time that goes into the dated backup names.
    CFakeClock clock(QDateTime(QDate(2025, 2, 3), QTime(14, 5, 31)));
    // The log's File value is expanded through the computer's SystemRoot value. The C: drive maps
    // to the computer's folder under the test root, so the backup folder must exist there.
    StoreLogValue("PC1", "Security", "File", QString("%SystemRoot%\\System32\\Config\\SecEvent.Evt"));
    StoreValue("PC1", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", QString("C:\\WINNT"));
    ASSERT_TRUE(QDir().mkpath(Root().FilePath("hosts/PC1/WINNT/System32/Config")));
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    Select(*pFrame, {{"\\\\PC1", "Security"}});

    const auto answerFormat = [](int nFormat) {
        return [nFormat](CEventLogBackup& dlg) {
            dlg.GetFormat(nFormat)->click();
            dlg.GetOkButton()->click();
        };
    };
    // Format 2 adds the day, month, year, hour and minute to the name. Format 0 uses the plain
    // name, and format 1 adds only the date.
    AnswerDialog<CEventLogBackup>(answerFormat(2));
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_BACKUP)->click();
    EXPECT_EQ(m_log.Lines(),
              (QList<LoggedLine>{{LOG_INFO,
                                  "Backup event log \\\\PC1\\Security to "
                                  "C:\\WINNT\\System32\\Config\\Backup-Security-03-02-2025-1405.evt - OK"}}));
    const QString strFolder = Root().FilePath("hosts/PC1/WINNT/System32/Config/");
    EXPECT_TRUE(QFileInfo(strFolder + "Backup-Security-03-02-2025-1405.evt").isFile());

    // The first backup under the plain name is made, the second is refused.
    m_log.Clear();
    // Two backups under the same plain name. The second one fails instead of replacing the first
    // file.
    for (int i = 0; i < 2; ++i) {
        AnswerDialog<CEventLogBackup>(answerFormat(0));
        pFrame->GetView()->GetButton(CEventLogMgrView::IDC_BACKUP)->click();
    }
    ASSERT_EQ(m_log.Lines().size(), 2);
    EXPECT_EQ(m_log.Lines()[0].strText,
              "Backup event log \\\\PC1\\Security to C:\\WINNT\\System32\\Config\\Backup-Security.evt - OK");
    EXPECT_EQ(m_log.Lines()[1].nType, LOG_ERROR);
    EXPECT_EQ(m_log.Lines()[1].strText.trimmed(),
              "Backup event log \\\\PC1\\Security to C:\\WINNT\\System32\\Config\\Backup-Security.evt - "
              "Cannot create a file when that file already exists.");
    // The last format chosen in the dialog is kept in the client settings.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("CEventLogBackup::m_nFormat", -1), 0);

    // A "File" value that climbs out of the computer's folder, or a link that leads out of it, is
    // refused: nothing is written outside.
    m_log.Clear();
    // A relative path that climbs out of the computer's folder.
    StoreLogValue("PC1", "Security", "File", QString("..\\..\\..\\outside\\SecEvent.Evt"));
    ASSERT_TRUE(QDir().mkpath(Root().FilePath("outside")));
    AnswerDialog<CEventLogBackup>(answerFormat(1));
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_BACKUP)->click();
    // The link is created after the first attempt, so that the first attempt checks only the
    // relative path.
    ASSERT_TRUE(QFile::link(Root().FilePath("outside"), Root().FilePath("hosts/PC1/Logs")));
    StoreLogValue("PC1", "Security", "File", QString("C:\\Logs\\SecEvent.Evt"));
    AnswerDialog<CEventLogBackup>(answerFormat(1));
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_BACKUP)->click();
    ASSERT_EQ(m_log.Lines().size(), 2);
    // Both refusals give the same error for the format 1 name, and nothing reaches the outside
    // folder.
    for (const LoggedLine& line : m_log.Lines()) {
        EXPECT_EQ(line.nType, LOG_ERROR) << line.strText.toStdString();
        EXPECT_TRUE(
            line.strText.contains("Backup-Security-03-02-2025.evt - The filename, directory name, or volume "
                                  "label syntax is incorrect."))
            << line.strText.toStdString();
    }
    EXPECT_TRUE(QDir(Root().FilePath("outside")).isEmpty());
}

TEST_F(CEventLogMgrViewGuiTest, ALogOrPolicyThatCannotBeOpenedGetsItsLineWithTheError)
{
    const CFakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 30)));
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    Select(*pFrame, {{"\\\\PC1", "Security"}, {"\\\\PC2", "Security"}});
    // PC1's Security store and policy file are made unreadable. PC2's stay readable, so each
    // command fails on PC1 and still runs on PC2.
    Lock(StoreFile("PC1", "Security"));
    Lock(CAuditPolicy::FilePath("PC1"));

    Prompter().Answer(IDYES);
    // The IDYES answer confirms the clear. Clear, backup and policy then each log one line per
    // computer, with the failure first.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_CLEAR_LOGFILE)->click();
    AnswerDialog<CEventLogBackup>([](CEventLogBackup& dlg) { dlg.GetOkButton()->click(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_BACKUP)->click();
    AnswerDialog<CAuditSettings>([](CAuditSettings& dlg) { dlg.GetOkButton()->click(); });
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_AUDIT_POLICY)->click();

    QStringList astrLines;
    for (const LoggedLine& line : m_log.Lines())
        astrLines.append(QString::number(line.nType) + " " + line.strText.trimmed());
    EXPECT_EQ(astrLines,
              (QStringList{
                  "2 Clearing event log \\\\PC1\\Security - Access is denied.",
                  "0 Clearing event log \\\\PC2\\Security - OK",
                  "2 Backup event log \\\\PC1\\Security to eventlog\\Backup-Security-15-01-2026.evt - "
                  "Access is denied.",
                  "0 Backup event log \\\\PC2\\Security to eventlog\\Backup-Security-15-01-2026.evt - OK",
                  "2 Setting audited events for \\\\PC1\\Security - Access is denied.",
                  "0 Setting audited events for \\\\PC2\\Security - OK",
              }));
    // The row whose log cannot be opened keeps what it showed.
    EXPECT_EQ(Cell(*pFrame, "\\\\PC1", "Security", ELM_COL_RECORDS), "2");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC2", "Security", ELM_COL_RECORDS), "0");
}

TEST_F(CEventLogMgrViewGuiTest, LoadingAgainAsksBeforeAScanAndNoKeepsTheCachedMembers)
{
    // Without loading no rows are listed and Refresh is disabled, since there is nothing to
    // refresh.
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager(false);
    // Nothing is listed before the members are loaded.
    EXPECT_EQ(Logs(*pFrame)->GetItemCount(), 0);
    EXPECT_FALSE(IsEnabled(*pFrame, CEventLogMgrView::IDC_REFRESH));
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_LOAD_MEMBERS)->click();
    // The first load asks nothing and lists the six rows of the two members.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(Logs(*pFrame)->GetItemCount(), 6);

    // A third member joins the domain.
    AddComputerWithLogs("PC3", LOGS);
    // The domain now lists three members, but the view keeps its cached list until a scan is
    // confirmed.
    SaveDomain(
        {{"PC1", 0x00001003, 6, 1, ""}, {"PC2", 0x00009013, 10, 0, ""}, {"PC3", 0x00001003, 6, 1, ""}});

    Prompter().Answer(IDNO);
    // A second load asks before scanning. No keeps the two cached members and their six rows.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_LOAD_MEMBERS)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Really scan for members of TARVEX ?\n\n(This may take a few "
                                               "minutes depending on the size of the domain.)");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Scan Domain");
    EXPECT_EQ(pFrame->GetView()->GetMemberList()->GetItemCount(), 2);
    EXPECT_EQ(Logs(*pFrame)->GetItemCount(), 6);

    Prompter().Answer(IDYES);
    // Yes scans again and picks up PC3 and its three logs, giving nine rows.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_LOAD_MEMBERS)->click();
    EXPECT_EQ(pFrame->GetView()->GetMemberList()->GetItemCount(), 3);
    EXPECT_EQ(Logs(*pFrame)->GetItemCount(), 9);
    EXPECT_EQ(Cell(*pFrame, "\\\\PC3", "System", ELM_COL_TYPE), "Workstation");

    // A member whose registry cannot be reached has no rows, and no message says so.
    Lock(Hive::Path(RegHive::Host, "PC3"));
    // PC3's hive cannot be read, so it has no rows and nothing is prompted or logged for it. The
    // prompt count is still the one from the scan question.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_REFRESH)->click();
    EXPECT_EQ(Logs(*pFrame)->GetItemCount(), 6);
    EXPECT_EQ(RowOf(*pFrame, "\\\\PC3", "System"), -1);
    EXPECT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(CEventLogMgrViewGuiTest, SelectedRowsStaySelectedOverARefreshMatchedByComputerAndLog)
{
    // Names with "-": "\\PC-1" "App" and "\\PC" "1-App" would both be "\\PC-1-App".
    AddComputerWithLogs("PC", {"1-App"});
    // These names would clash if rows were keyed by a joined string. Matching by computer and log
    // keeps them apart.
    AddComputerWithLogs("PC-1", {"App"});
    SaveDomain(
        {{"PC", 0x00001003, 6, 1, ""}, {"PC-1", 0x00001003, 6, 1, ""}, {"PC2", 0x00009013, 10, 0, ""}});
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    // The rows are the PC and PC-1 logs plus PC2's three logs. PC1 is not in this domain.
    ASSERT_EQ(Logs(*pFrame)->GetItemCount(), 5);

    const QList<EVENT_LOG_TARGET> targets = {{"\\\\PC-1", "App"}, {"\\\\PC2", "System"}};
    Select(*pFrame, targets);
    // A full refresh reselects each row by its computer and log pair, not by its position.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_REFRESH)->click();
    EXPECT_EQ(Selected(*pFrame), targets);

    // A refresh of the selected rows reads each row's own log, whatever stands where.
    StoreLogValue("PC-1", "App", "MaxSize", DWORD(65536));
    StoreLogValue("PC", "1-App", "MaxSize", DWORD(131072));
    // Only the selected rows are read again. PC-1's App shows 65536 bytes as 64 KB, and the
    // unselected PC 1-App keeps the default even though it now stores 131072 bytes.
    pFrame->GetView()->RefreshLogs(false);
    EXPECT_EQ(Cell(*pFrame, "\\\\PC-1", "App", ELM_COL_MAX_SIZE), "64 KB");
    EXPECT_EQ(Cell(*pFrame, "\\\\PC", "1-App", ELM_COL_MAX_SIZE), "20,480 KB");
    EXPECT_EQ(Selected(*pFrame), targets);

    // The context menu selects and deselects all rows.
    const std::unique_ptr<QMenu> pMenu(pFrame->GetView()->CreateContextMenu());
    ASSERT_EQ(pMenu->actions().size(), 2);
    QAction* pSelectAll = pMenu->actions()[0];
    QAction* pDeselectAll = pMenu->actions()[1];
    EXPECT_EQ(pSelectAll->text(), "Select &All");
    EXPECT_TRUE(pSelectAll->isEnabled());
    pSelectAll->trigger();
    EXPECT_EQ(Logs(*pFrame)->GetSelectedCount(), 5);
    // An action's enabled state changes only after the view's commands are updated, so UpdateAll
    // is called before each check.
    pFrame->GetView()->Commands().UpdateAll();
    EXPECT_FALSE(pSelectAll->isEnabled());
    EXPECT_TRUE(pDeselectAll->isEnabled());
    pDeselectAll->trigger();
    EXPECT_EQ(Logs(*pFrame)->GetSelectedCount(), 0);
    pFrame->GetView()->Commands().UpdateAll();
    EXPECT_FALSE(pDeselectAll->isEnabled());
}

TEST_F(CEventLogMgrViewGuiTest, NamesFromAComputerAreShownAndLoggedAsTheyAre)
{
    // A log name with what a format or markup would take for its own.
    const QString strLog = "<b>Disk<b> %s %n &amp;";
    // The odd log name is added to PC2 next to its usual logs.
    AddComputerWithLogs("PC2", {strLog});
    const std::unique_ptr<CEventLogMgrFrame> pFrame = OpenManager();
    const int nRow = RowOf(*pFrame, "\\\\PC2", strLog);
    ASSERT_GE(nRow, 0);
    // The model's display text must equal the raw name, with no markup or format character
    // changed.
    EXPECT_EQ(Logs(*pFrame)->model()->index(nRow, ELM_COL_LOGFILE).data(Qt::DisplayRole).toString(), strLog);

    Select(*pFrame, {{"\\\\PC2", strLog}});
    AnswerDialog<CEventLogMaxSizeDlg>([](CEventLogMaxSizeDlg& dlg) { dlg.GetOkButton()->click(); });
    // The log line carries the raw name unchanged.
    pFrame->GetView()->GetButton(CEventLogMgrView::IDC_MAX_SIZE)->click();
    EXPECT_EQ(m_log.Texts(),
              QStringList{"Setting maximum event log size for \\\\PC2\\" + strLog + " to 512K - OK"});
}
