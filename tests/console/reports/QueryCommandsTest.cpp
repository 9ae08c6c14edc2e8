/*
 * Checks how CReportQueryCommands turns side-bar picks, edit dialogs, Save Query and query-file
 * import and export into changes to a report view's current queries, its saved query lists and the
 * files behind them. The commands drive CFakeView, which stands in for the view: it hands out six
 * current queries and records each load, side-bar reload, database-refresh post and save-dialog
 * title. A scripted prompter answers message boxes and file dialogs and records what was asked.
 * The fixed fake clock makes the time-frame WHERE texts exact. Each fixture test starts from
 * emptied saved lists, a syslog list of "Gateway" and "Mail", and no syslog backup file.
 */
#include "console/reports/QueryCommands.h"

#include "Common/TextFile.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Fifo.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// What the view loaded: the query's name and the texts it was loaded with.
struct LOADED
{
    QString strName;
    QString strWhere;
    unsigned nMaxRecords;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of loads, and PrintTo in the
    // same namespace gives gtest a readable form of each load when a comparison fails.
    bool operator==(const LOADED&) const = default;
};

void PrintTo(const LOADED& loaded, std::ostream* pOut)
{
    *pOut << "{" << loaded.strName.toStdString() << ", \"" << loaded.strWhere.toStdString() << "\", "
          << loaded.nMaxRecords << "}";
}

// A report view without widgets: its six current queries, its query files, and a record of what it
// was asked to do.
class CFakeView : public CQueryCommandHost
{
public:
    int GetPlatform() const override { return nPlatform; }
    // PLATFORM_ALL is not among the cases, so it reaches queryALL through default, as does any
    // code this switch does not list.
    CLogQueryCore& QueryOf(int n) override
    {
        switch (n) {
        case PLATFORM_WINDOWS:
            return queryWindows;
        case PLATFORM_SYSLOG:
            return querySyslog;
        case PLATFORM_SNMP:
            return querySNMP;
        case PLATFORM_OPENVMS:
            return queryOpenVMS;
        case PLATFORM_OTHER:
            return queryOther;
        default:
            return queryALL;
        }
    }
    // QHash::operator[] inserts an empty path for a kind that has none yet and returns a
    // reference, so the commands can write back the file the user chose.
    QString& QueryFileOf(int n) override { return astrQueryFiles[n]; }
    // An nShowRead of 1 marks the query unread-only before the SQL is rebuilt; the time-frame test
    // relies on this to get the "([FLD_READ] = 0)" clause. Any other value clears the mark.
    void Refresh() override
    {
        CLogQueryCore& query = QueryOf(nPlatform);
        query.SetUnreadOnly(nShowRead == 1 ? TRUE : FALSE);
        query.BuildSQL();
        LoadQuery(query);
    }
    // As the view does, the title names the current query after every load.
    void LoadQuery(const CLogQueryCore& query) override
    {
        // Name, WHERE text and record limit are copied at load time, so later edits to the query
        // do not change what a test sees was loaded.
        loads.push_back({query.GetName(), query.GetWhere(), query.GetMaxRecords()});
        UpdateTitle();
    }
    void UpdateTitle() override { strTitle = QueryOf(nPlatform).GetName(); }
    std::optional<DWORD> FirstSelectedKey() const override { return selected; }
    // Only key 512 is known: it yields a syslog record with hostname "gate" that seeds the query.
    // The cast presumes a syslog query, and the one test that selects a record runs with the
    // syslog kind.
    bool InitFromRecord(DWORD dwKey, CLogQueryCore& query) override
    {
        if (dwKey != 512)
            return false;
        CLogRecordSyslog record;
        record.GetPrimeKey() = 512;
        record.GetHostname() = QStringLiteral("gate");
        static_cast<CLogQuerySyslog&>(query).InitFromRecord(record);
        return true;
    }
    void ReloadSideBars() override { ++nSideBarReloads; }
    void PostRefreshDb() override { ++nRefreshDbPosted; }
    // Tests set this runner to script the dialog. Left unset, the commands find no dialog for the
    // kind, as the test on editing without a dialog shows.
    QueryDialogRunner QueryDialog(int) const override { return dialog; }
    // Records the title the dialog opened with and returns the scripted answer; an empty answer is
    // taken as a cancel and leaves the saved list alone.
    std::optional<SAVE_QUERY_ANSWER> RunSaveQueryDialog(const QString& strTitle, int) override
    {
        astrSaveDialogTitles.append(strTitle);
        return saveAnswer;
    }
    QObject* PromptParent() override { return nullptr; }

    // Starts on syslog so that the list SetUp seeds is the one the commands act on.
    int nPlatform = PLATFORM_SYSLOG;
    int nShowRead = 0;
    CLogQueryALL queryALL;
    CLogQueryOpenVMS queryOpenVMS;
    CLogQueryOther queryOther;
    CLogQuerySNMP querySNMP;
    CLogQuerySyslog querySyslog;
    CLogQueryWindows queryWindows;
    QHash<int, QString> astrQueryFiles;

    // Inputs the tests script: the selected record key, the dialog runner and the Save Query
    // answer.
    std::optional<DWORD> selected;
    QueryDialogRunner dialog;
    std::optional<SAVE_QUERY_ANSWER> saveAnswer;

    // Outputs the tests check: loads in order, counters and the latest title.
    std::vector<LOADED> loads;
    int nSideBarReloads = 0;
    int nRefreshDbPosted = 0;
    QStringList astrSaveDialogTitles;
    QString strTitle;
};

// Keeps list order, so expectations also check that the commands insert in sorted position.
template <typename Defs> QStringList Names(const Defs& defs)
{
    QStringList astrNames;
    for (int i = 0; i < defs.GetCount(); ++i)
        astrNames.append(defs.GetAt(i)->GetName());
    return astrNames;
}

// With flags 8 and hostname "=gw", BuildSQL gives GATEWAY_WHERE. The leading "=" does not reach
// the SQL text.
CLogQuerySyslog SyslogQuery(const QString& strName, const QString& strHostname)
{
    CLogQuerySyslog query;
    query.SetName(strName);
    query.SetHostname(strHostname);
    query.SetFlags(8);
    query.BuildSQL();
    return query;
}

class QueryCommandsTest : public ::testing::Test
{
protected:
    // The saved lists are singletons that outlive a fixture, so each kind's list is emptied first;
    // the loop tests call SetUp again to reset them between cases. Removing the backup file lets
    // the refusal test check that none was made.
    void SetUp() override
    {
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
        CLogQueryDefsSyslog& syslog = CLogQueryDefsSyslog::GetQueryDefs();
        syslog.Add(SyslogQuery("Gateway", "=gw"));
        syslog.Add(SyslogQuery("Mail", "mail"));
        QFile::remove(CReportQueryCommands::BackupPath(PLATFORM_SYSLOG));
    }

    CLogQueryDefsSyslog& Syslog() { return CLogQueryDefsSyslog::GetQueryDefs(); }

    // Each instant of the fake clock is a second boundary, so range texts are exact.
    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0))};
    CScriptedPrompter m_prompter;
    CFakeView m_view;
    // Declared after m_view so the view exists before the commands bind to it.
    CReportQueryCommands m_commands{m_view};
};

// ---- Picks, time frames and queries sent by the side bar ---------------------------------------------

// What the side bar sends: a pick, or a query of a kind that lives until the send returns.
struct SENT
{
    // The shared pointer keeps the sent query alive while apply holds only its raw pointer, so a
    // SENT must outlive the OnApplyQuery call it feeds.
    std::shared_ptr<CLogQueryCore> pQuery;
    APPLY_QUERY apply;
};

SENT Pick(int nPick)
{
    // A pick carries its index or pick constant in the second field and no query.
    return {nullptr, {APPLY_QUERY_PICK, nPick, nullptr}};
}

// The kind code and the query's type are separate arguments so a case can send a query whose type
// the code does not name.
template <typename Query> SENT Send(int nKind, const QString& strName)
{
    auto pQuery = std::make_shared<Query>();
    pQuery->SetName(strName);
    return {pQuery, {nKind, 0, pQuery.get()}};
}

struct APPLY_CASE
{
    const char* pszName;
    int nPlatform;
    std::function<SENT()> send;
    // What the view loads (nothing for an empty list).
    std::vector<LOADED> loads;
    // The name of the query of kind nChangedPlatform afterwards.
    int nChangedPlatform;
    const char* pszChangedName;
};

// The trailing space is part of the text BuildSQL produces.
const QString GATEWAY_WHERE = QStringLiteral("([FLD_HOSTNAME] = 'gw') ");

// With the clock at 2026-01-15 12:00:00, each time frame's bound is traced from it: 6 hours back
// is 06:00:00, 12 hours back and today are both 00:00:00, and 24 hours back is 2026-01-14
// 12:00:00. The Windows kind filters on FLD_TIME_GENERATED and the others on FLD_TIMESTAMP. Pick 0
// copies the saved "Gateway". The list has two entries, so index 2 is past its end. An unknown
// pick reloads the current query unchanged.
const APPLY_CASE APPLY_CASES[] = {
    {"default",
     PLATFORM_SYSLOG,
     [] { return Pick(PICK_DEFAULT_QUERY); },
     {{"Default Query", "", 1000}},
     PLATFORM_SYSLOG,
     "Default Query"},
    {"last 6 hours",
     PLATFORM_SYSLOG,
     [] { return Pick(PICK_LAST_6_HOURS); },
     {{"Last 6 Hours", "([FLD_TIMESTAMP] >= { ts '2026-01-15 06:00:00' }) ", 1000}},
     PLATFORM_SYSLOG,
     "Last 6 Hours"},
    {"last 12 hours",
     PLATFORM_SYSLOG,
     [] { return Pick(PICK_LAST_12_HOURS); },
     {{"Last 12 Hours", "([FLD_TIMESTAMP] >= { ts '2026-01-15 00:00:00' }) ", 1000}},
     PLATFORM_SYSLOG,
     "Last 12 Hours"},
    {"last 24 hours",
     PLATFORM_WINDOWS,
     [] { return Pick(PICK_LAST_24_HOURS); },
     {{"Last 24 Hours", "([FLD_TIME_GENERATED] >= { ts '2026-01-14 12:00:00' }) ", 1000}},
     PLATFORM_WINDOWS,
     "Last 24 Hours"},
    {"today",
     PLATFORM_ALL,
     [] { return Pick(PICK_TODAY); },
     {{"Today", "([FLD_TIMESTAMP] >= { ts '2026-01-15 00:00:00' }) ", 1000}},
     PLATFORM_ALL,
     "Today"},
    {"saved query",
     PLATFORM_SYSLOG,
     [] { return Pick(0); },
     {{"Gateway", GATEWAY_WHERE, 1000}},
     PLATFORM_SYSLOG,
     "Gateway"},
    // An index the list no longer has changes nothing and loads nothing.
    {"index at the count", PLATFORM_SYSLOG, [] { return Pick(2); }, {}, PLATFORM_SYSLOG, "Current"},
    {"unknown pick",
     PLATFORM_SYSLOG,
     [] { return Pick(-4); },
     {{"Current", "", 1000}},
     PLATFORM_SYSLOG,
     "Current"},
    // A query goes to the kind its code names; the view still loads its own kind.
    {"syslog query to a windows view",
     PLATFORM_WINDOWS,
     [] { return Send<CLogQuerySyslog>(APPLY_QUERY_SYSLOG, "From = a"); },
     {{"Current", "", 1000}},
     PLATFORM_SYSLOG,
     "From = a"},
    {"windows query",
     PLATFORM_WINDOWS,
     [] { return Send<CLogQueryWindows>(APPLY_QUERY_WINDOWS, "Computer = b"); },
     {{"Computer = b", "", 1000}},
     PLATFORM_WINDOWS,
     "Computer = b"},
    {"other query",
     PLATFORM_OTHER,
     [] { return Send<CLogQueryOther>(APPLY_QUERY_OTHER, "Mine"); },
     {{"Mine", "", 1000}},
     PLATFORM_OTHER,
     "Mine"},
    // A query whose kind is not the one its code names is not copied.
    {"query of the wrong kind",
     PLATFORM_SYSLOG,
     [] { return Send<CLogQueryWindows>(APPLY_QUERY_SYSLOG, "Wrong"); },
     {{"Current", "", 1000}},
     PLATFORM_SYSLOG,
     "Current"},
    {"system-audit pick",
     PLATFORM_SYSLOG,
     [] {
         // A system-audit code sent with no query only reloads the current query.
         return SENT{nullptr, {APPLY_QUERY_SYSAUDIT, 0, nullptr}};
     },
     {{"Current", "", 1000}},
     PLATFORM_SYSLOG,
     "Current"},
};

TEST_F(QueryCommandsTest, EachApplyLoadsTheQueryItMakesCurrent)
{
    for (const APPLY_CASE& test : APPLY_CASES) {
        SCOPED_TRACE(test.pszName);
        m_view.nPlatform = test.nPlatform;
        m_view.loads.clear();
        // Every kind is reset, not only the case's own, because the syslog-to-Windows case changes
        // another kind and would leak into the next case.
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OPENVMS, PLATFORM_OTHER, PLATFORM_SNMP,
                                    PLATFORM_SYSLOG, PLATFORM_WINDOWS}) {
            CLogQueryCore& query = m_view.QueryOf(nPlatform);
            query.SetDefaults();
            query.SetName(QStringLiteral("Current"));
        }
        // Kept in a named local so its shared pointer holds the query until OnApplyQuery returns.
        const SENT sent = test.send();
        m_commands.OnApplyQuery(sent.apply);
        EXPECT_EQ(m_view.loads, test.loads);
        EXPECT_EQ(m_view.QueryOf(test.nChangedPlatform).GetName(), test.pszChangedName);
    }
}

TEST_F(QueryCommandsTest, ATimeFrameDropsEveryOtherFilterAndHidingReadRecordsStillApplies)
{
    // The hostname and facility 4 are set so the test can show that a time frame clears them.
    m_view.querySyslog = SyslogQuery("Gateway", "=gw");
    m_view.querySyslog.GetFacilities() = {4};
    m_view.nShowRead = 1;
    m_commands.OnApplyQuery(Pick(PICK_TODAY).apply);
    const CLogQuerySyslog& query = m_view.querySyslog;
    // Only the range flag remains; every other filter flag set on the query is dropped.
    EXPECT_EQ(query.GetFlags(), QUERY_FLAG_RANGE);
    EXPECT_EQ(query.GetRange(), QUERY_RANGE_TODAY);
    EXPECT_EQ(m_view.querySyslog.GetFacilities(), CUIntArray());
    EXPECT_EQ(m_view.querySyslog.GetHostname(), "");
    ASSERT_EQ(m_view.loads.size(), 1u);
    // The read clause comes from nShowRead through the view's Refresh, after the time-frame
    // clause.
    EXPECT_EQ(m_view.loads[0].strWhere,
              "([FLD_TIMESTAMP] >= { ts '2026-01-15 00:00:00' }) AND ([FLD_READ] = 0) ");
}

TEST_F(QueryCommandsTest, AQueryFromADialogLoadsOnceAndLeavesTheCurrentQuery)
{
    m_view.querySyslog.SetName(QStringLiteral("Current"));
    // Loads the applied query without copying it into the view's current syslog query.
    m_commands.OnQuery(SyslogQuery("Applied", "=gw"));
    // One of another kind would run against the wrong table.
    m_commands.OnQuery(CLogQueryWindows());
    // Only the syslog query loads; the Windows one sent to a syslog view is ignored.
    EXPECT_EQ(m_view.loads, (std::vector<LOADED>{{"Applied", GATEWAY_WHERE, 1000}}));
    EXPECT_EQ(m_view.querySyslog.GetName(), "Current");
}

// ---- The edit flow -----------------------------------------------------------------------------------

// A query dialog that runs a script on the query it edits.
CQueryCommandHost::QueryDialogRunner
ScriptedDialog(std::function<bool(CLogQueryCore&, const std::function<void(const CLogQueryCore&)>&)> script,
               std::vector<QString>* pOpenedOn = nullptr)
{
    // Records the name of the query each time a dialog opens, then lets the script decide. The
    // tests return true for OK and false for Cancel; apply stands for the dialog's Apply.
    return [script, pOpenedOn](QObject*, int, CLogQueryCore& query,
                               const std::function<void(const CLogQueryCore&)>& apply) {
        if (pOpenedOn)
            pOpenedOn->push_back(query.GetName());
        return script(query, apply);
    };
}

TEST_F(QueryCommandsTest, CancelAfterApplyRestoresTheQueryAndReloads)
{
    m_view.querySyslog = SyslogQuery("Gateway", "=gw");
    // The script edits the query, applies it once and cancels.
    m_view.dialog = ScriptedDialog([](CLogQueryCore& query, const auto& apply) {
        auto& syslog = static_cast<CLogQuerySyslog&>(query);
        syslog.SetHostname(QStringLiteral("=mx"));
        apply(syslog);
        return false;
    });
    m_commands.EditQuery(false);
    // The applied "=mx" version is the only load; the cancel does not add a second one.
    EXPECT_EQ(m_view.loads, (std::vector<LOADED>{{"Gateway", "([FLD_HOSTNAME] = 'mx') ", 1000}}));
    EXPECT_EQ(m_view.querySyslog.GetHostname(), "=gw");
    // After the cancel the hostname is back to "=gw", and the view is told to refresh its database
    // once instead of loading again.
    EXPECT_EQ(m_view.nRefreshDbPosted, 1);
    EXPECT_EQ(Names(Syslog()), (QStringList{"Gateway", "Mail"}));
}

TEST_F(QueryCommandsTest, OkLoadsOnlyWhatApplyHasNotShownAndStoresOnlyNamedQueries)
{
    struct OK_CASE
    {
        const char* pszName;
        bool bApply;
        const char* pszHostname;
        const char* pszNewName;
        size_t nLoads;
        QStringList astrSaved;
    };
    // Every case starts from a default query named "Default Query". Under OK, neither that name
    // nor an empty one is stored; only "Backup host" is, in sorted position before "Gateway", with
    // one side-bar reload. A query with no change loads nothing, and Apply followed by OK loads
    // once, not twice.
    const OK_CASE CASES[] = {
        {"applied, then OK", true, "=mx", "Default Query", 1, {"Gateway", "Mail"}},
        {"OK without Apply", false, "=mx", "Default Query", 1, {"Gateway", "Mail"}},
        {"OK without a change", false, "", "Default Query", 0, {"Gateway", "Mail"}},
        {"a name of its own", false, "=mx", "Backup host", 1, {"Backup host", "Gateway", "Mail"}},
        {"an empty name", false, "=mx", "", 1, {"Gateway", "Mail"}},
    };
    for (const OK_CASE& test : CASES) {
        SCOPED_TRACE(test.pszName);
        // All cases share one fixture, so lists are re-seeded here and the view's records cleared
        // by hand. nRefreshDbPosted is never reset, so its check proves OK never posts a refresh.
        SetUp();
        m_view.querySyslog = CLogQuerySyslog();
        m_view.loads.clear();
        m_view.nSideBarReloads = 0;
        // Captures the case by reference; the runner is replaced on each pass, so it never
        // outlives the case it refers to.
        m_view.dialog = ScriptedDialog([&](CLogQueryCore& query, const auto& apply) {
            auto& syslog = static_cast<CLogQuerySyslog&>(query);
            syslog.SetName(QString::fromUtf8(test.pszNewName));
            // An empty hostname leaves the query at its defaults, which is the "OK without a
            // change" case.
            if (*test.pszHostname) {
                syslog.SetHostname(QString::fromUtf8(test.pszHostname));
                syslog.SetFlags(8);
            }
            if (test.bApply)
                apply(syslog);
            return true;
        });
        m_commands.EditQuery(false);
        EXPECT_EQ(m_view.loads.size(), test.nLoads);
        EXPECT_EQ(m_view.querySyslog.GetName(), test.pszNewName);
        EXPECT_EQ(Names(Syslog()), test.astrSaved);
        EXPECT_EQ(m_view.nSideBarReloads, test.astrSaved.size() == 3 ? 1 : 0);
        EXPECT_EQ(m_view.nRefreshDbPosted, 0);
    }
    // The new name went to the kind's file at once.
    CLogQueryDefsSyslog reread;
    // SetUp resets only the lists in memory, so the file still holds the three names written by
    // the "a name of its own" case; the empty-name case after it stored nothing.
    reread.ReadFile(reread.GetDataPath());
    EXPECT_EQ(reread.GetCount(), 3);
}

TEST_F(QueryCommandsTest, RenamingOntoAnotherSavedQueryAsksFirst)
{
    // Each edit renames to the given name and sets a process filter, so the test can tell from the
    // process whether the saved "Mail" was overwritten.
    const auto renameTo = [&](const QString& strName) {
        m_view.dialog = ScriptedDialog([strName](CLogQueryCore& query, const auto&) {
            auto& syslog = static_cast<CLogQuerySyslog&>(query);
            syslog.SetName(strName);
            syslog.SetProcess(QStringLiteral("=smtpd"));
            syslog.SetFlags(16);
            return true;
        });
    };
    // Editing "Gateway" into "Mail", which is another saved query: No keeps the saved "Mail".
    m_view.querySyslog = *Syslog().GetAt(0);
    renameTo(QStringLiteral("Mail"));
    m_prompter.Answer(IDNO);
    m_commands.EditQuery(false);
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].strText,
              "A query already exists with this title - do you want to overwrite this query?");
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Confirm");
    // No leaves the saved "Mail" without a process filter.
    EXPECT_EQ(Syslog().Find(QStringLiteral("Mail"))->GetProcess(), "");

    // Yes overwrites it in place.
    m_view.querySyslog = *Syslog().GetAt(0);
    m_prompter.Answer(IDYES);
    m_commands.EditQuery(false);
    EXPECT_EQ(m_prompter.Prompts().size(), 2);
    EXPECT_EQ(Syslog().Find(QStringLiteral("Mail"))->GetProcess(), "=smtpd");
    // Yes overwrote "Mail" in place: "Gateway" is neither removed nor doubled.
    EXPECT_EQ(Names(Syslog()), (QStringList{"Gateway", "Mail"}));

    // Editing the saved "Mail" itself updates it without a question.
    renameTo(QStringLiteral("Mail"));
    // The process is cleared so the edit is a real change to the saved "Mail" under its own name.
    m_view.querySyslog = *Syslog().GetAt(1);
    m_view.querySyslog.SetProcess({});
    m_commands.EditQuery(false);
    EXPECT_EQ(m_prompter.Prompts().size(), 2);
    // No step reloaded the side bars, since no step added a name to the list.
    EXPECT_EQ(m_view.nSideBarReloads, 0);
}

TEST_F(QueryCommandsTest, NewQueryStartsFromTheSelectedRecordOrAsksForAnEmptyOne)
{
    std::vector<QString> opened;
    CLogQuerySyslog seen;
    m_view.dialog = ScriptedDialog(
        [&](CLogQueryCore& query, const auto&) {
            seen = static_cast<CLogQuerySyslog&>(query);
            return false;
        },
        &opened);
    m_view.querySyslog.SetName(QStringLiteral("Current"));

    // With nothing selected, No stops before any dialog opens.
    m_prompter.Answer(IDNO);
    m_commands.EditQuery(true);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Create New Query");
    EXPECT_EQ(m_prompter.Prompts()[0].nType, MB_YESNO | MB_ICONQUESTION);

    m_prompter.Answer(IDYES);
    // Yes opens the dialog on a fresh query, named "Default Query".
    m_commands.EditQuery(true);
    EXPECT_EQ(opened, (std::vector<QString>{"Default Query"}));

    m_view.selected = 512;
    // With a record selected, a new query asks nothing: the prompt count stays at 2 and the dialog
    // opens on a query seeded from key 512.
    m_commands.OnApplyQuery(Pick(PICK_NEW_QUERY).apply);
    EXPECT_EQ(m_prompter.Prompts().size(), 2);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(seen.GetMinPrimeKey(), 512u);
    EXPECT_EQ(seen.GetHostname(), "gate");
    // Each cancel brought the current query back.
    EXPECT_EQ(m_view.querySyslog.GetName(), "Current");
    // Both dialogs were cancelled, and each cancel posted one refresh.
    EXPECT_EQ(m_view.nRefreshDbPosted, 2);
}

// The rows of a new query load while its dialog is open, before it becomes the current query: after
// OK the title names it, and after Save Query the name it was saved under.
TEST_F(QueryCommandsTest, TheTitleNamesTheQueryThatLoadedAfterOkAndAfterSave)
{
    m_view.querySyslog.SetName(QStringLiteral("Default Query"));
    // Loads the default query once so the title starts from a known name.
    m_view.Refresh();
    EXPECT_EQ(m_view.strTitle, "Default Query");
    m_view.dialog = ScriptedDialog([](CLogQueryCore& query, const auto& apply) {
        auto& syslog = static_cast<CLogQuerySyslog&>(query);
        syslog.SetName(QStringLiteral("Quota warnings"));
        syslog.SetHostname(QStringLiteral("=gw"));
        // OK sends the query to the view as Apply does.
        apply(syslog);
        return true;
    });
    // Answers the new-query question, since nothing is selected.
    m_prompter.Answer(IDYES);
    m_commands.EditQuery(true);
    // The first load is the Refresh above, the second the query applied from the dialog.
    ASSERT_EQ(m_view.loads.size(), 2u);
    EXPECT_EQ(m_view.querySyslog.GetName(), "Quota warnings");
    EXPECT_EQ(m_view.strTitle, "Quota warnings");

    // Saving under "Quota" renames the current query, and the title follows the new name.
    m_view.saveAnswer = CQueryCommandHost::SAVE_QUERY_ANSWER{QStringLiteral("Quota"), false};
    m_commands.OnSaveQuery();
    EXPECT_EQ(m_view.strTitle, "Quota");
}

TEST_F(QueryCommandsTest, WithoutAQueryDialogOnlyTheOtherKindEdits)
{
    // Syslog has no dialog runner here, so editing is disabled and EditQuery neither loads nor
    // asks.
    EXPECT_FALSE(m_commands.CanEditQuery());
    m_commands.EditQuery(false);
    EXPECT_TRUE(m_view.loads.empty());
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());

    // The Other kind has no dialog: its command stores a current query that has a name of its own.
    m_view.nPlatform = PLATFORM_OTHER;
    EXPECT_TRUE(m_commands.CanEditQuery());
    m_commands.EditQuery(false);
    // The Other query still has its initial name, so nothing is stored.
    EXPECT_EQ(CLogQueryDefsOther::GetQueryDefs().GetCount(), 0);
    m_view.queryOther.SetName(QStringLiteral("Oracle"));
    m_commands.EditQuery(false);
    // Once named, it is stored and the side bars reload once.
    EXPECT_EQ(Names(CLogQueryDefsOther::GetQueryDefs()), (QStringList{"Oracle"}));
    EXPECT_EQ(m_view.nSideBarReloads, 1);
}

// ---- Save Query --------------------------------------------------------------------------------------

TEST_F(QueryCommandsTest, SaveQueryAddsSortedOrReplacesInPlace)
{
    m_view.querySyslog = SyslogQuery("Unsaved", "=relay");
    // The trailing space is kept as given, and "Anchor " sorts before "Gateway".
    m_view.saveAnswer = CQueryCommandHost::SAVE_QUERY_ANSWER{QStringLiteral("Anchor "), false};
    m_commands.OnApplyQuery(Pick(PICK_SAVE_QUERY).apply);
    EXPECT_EQ(m_view.astrSaveDialogTitles, (QStringList{"Unsaved"}));
    EXPECT_EQ(Names(Syslog()), (QStringList{"Anchor ", "Gateway", "Mail"}));
    EXPECT_EQ(m_view.querySyslog.GetName(), "Anchor ");
    EXPECT_EQ(m_view.nSideBarReloads, 1);
    // Saving renames the current query and reloads the side bars, but loads nothing.
    EXPECT_TRUE(m_view.loads.empty());

    m_view.saveAnswer = CQueryCommandHost::SAVE_QUERY_ANSWER{QStringLiteral("Gateway"), true};
    // Saving onto the existing "Gateway" replaces index 1 in place, so the side bars are not
    // reloaded again.
    m_commands.OnSaveQuery();
    EXPECT_EQ(Names(Syslog()), (QStringList{"Anchor ", "Gateway", "Mail"}));
    EXPECT_EQ(Syslog().GetAt(1)->GetHostname(), "=relay");
    EXPECT_EQ(m_view.nSideBarReloads, 1);

    m_view.saveAnswer.reset();
    // An empty answer stands for a cancelled dialog and leaves the list at three.
    m_commands.OnSaveQuery();
    EXPECT_EQ(Syslog().GetCount(), 3);

    CLogQueryDefsSyslog reread;
    // The saves also reached the kind's file: the reread copy matches the list, including the
    // replaced entry.
    reread.ReadFile(reread.GetDataPath());
    EXPECT_EQ(Names(reread).size(), 3);
    EXPECT_EQ(reread.GetAt(1)->GetHostname(), "=relay");
}

// A saved query that cannot reach its file is said in a box, not only in the Logfile: after a
// restart it would be gone.
TEST_F(QueryCommandsTest, ASaveThatCannotBeWrittenIsShown)
{
    // A folder where the kind's file should be: the file cannot replace it.
    ASSERT_TRUE(QDir().mkpath(Syslog().GetDataPath()));
    // Clear drops whatever was logged before, so only this save's lines are counted.
    CCapturedLog log;
    log.Clear();
    m_view.querySyslog = SyslogQuery("Unsaved", "=relay");
    m_view.saveAnswer = CQueryCommandHost::SAVE_QUERY_ANSWER{QStringLiteral("Relay"), false};
    m_commands.OnSaveQuery();
    // The folder is removed at once so it does not block later writes to the kind's file.
    QDir(Syslog().GetDataPath()).removeRecursively();

    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Saved Queries");
    EXPECT_EQ(m_prompter.Prompts()[0].nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(m_prompter.Prompts()[0].strText.contains(Syslog().GetDataPath()))
        << m_prompter.Prompts()[0].strText.toStdString();
    // The failure is both shown in the error box and logged, as one line.
    EXPECT_EQ(log.Lines().size(), 1);
}

// ---- Query files -------------------------------------------------------------------------------------

TEST_F(QueryCommandsTest, AFileRoundTripReplacesTheListAfterAskingAndKeepsABackup)
{
    const QString strFile = TestEnvironment::Root().FilePath(QStringLiteral("exchange.txt"));
    // The remembered path is what the save dialog offers first.
    m_view.astrQueryFiles[PLATFORM_SYSLOG] = QStringLiteral("/offered/first.txt");
    m_prompter.AnswerFile(strFile);
    m_commands.OnSaveQueries();
    ASSERT_EQ(m_prompter.FileDialogs().size(), 1);
    const FileDialogRecord& save = m_prompter.FileDialogs()[0];
    EXPECT_EQ(save.nKind, FileDialogRecord::Save);
    EXPECT_EQ(save.dialog.strTitle, "Select a Syslog Query Definitions file");
    EXPECT_EQ(save.dialog.strPath, "/offered/first.txt");
    EXPECT_EQ(save.dialog.strFilter, "Text Files (*.TXT)|*.TXT||");
    EXPECT_EQ(save.dialog.strDefaultExt, ".txt");
    // The chosen file becomes the kind's remembered path, and writing it reloads no side bars.
    EXPECT_EQ(m_view.astrQueryFiles[PLATFORM_SYSLOG], strFile);
    EXPECT_EQ(m_view.nSideBarReloads, 0);

    // The list changes; loading the file brings the saved state back.
    Syslog().RemoveAt(0);
    Syslog().Add(SyslogQuery("Temporary", "tmp"));
    // Writes the changed list, "Mail" and "Temporary", to the kind's own file, so the backup check
    // below can tell the two lists apart.
    Syslog().Save();
    m_prompter.AnswerFile(strFile);
    // Answers the question before the non-empty list is replaced.
    m_prompter.Answer(IDYES);
    m_commands.OnLoadQueries();
    EXPECT_EQ(m_prompter.FileDialogs()[1].nKind, FileDialogRecord::Open);
    // The open dialog starts from the file saved just before.
    EXPECT_EQ(m_prompter.FileDialogs()[1].dialog.strPath, strFile);
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Names(Syslog()), (QStringList{"Gateway", "Mail"}));
    EXPECT_EQ(Syslog().GetAt(0)->GetHostname(), "=gw");
    EXPECT_EQ(m_view.nSideBarReloads, 1);

    // The replaced list is in the backup, and the loaded one in the kind's own file.
    CLogQueryDefsSyslog backup;
    backup.ReadFile(CReportQueryCommands::BackupPath(PLATFORM_SYSLOG));
    // The list that was replaced, not the one loaded, went to the backup.
    EXPECT_EQ(Names(backup), (QStringList{"Mail", "Temporary"}));
    CLogQueryDefsSyslog own;
    own.ReadFile(own.GetDataPath());
    EXPECT_EQ(Names(own), (QStringList{"Gateway", "Mail"}));
}

TEST_F(QueryCommandsTest, AFileThatIsNotOneOfTheKindsQueriesIsRefusedWithTheListUnchanged)
{
    const CTempRoot& root = TestEnvironment::Root();
    // A Windows file, a file without a header, a damaged file, a file without queries; and one
    // whose replacement the user declines.
    CLogQueryDefsWindows windows;
    windows.Add(CLogQueryWindows());
    ASSERT_TRUE(windows.WriteFile(root.FilePath(QStringLiteral("windows.txt"))));
    // Entries with no header line.
    WriteBytes(root.FilePath(QStringLiteral("bare.txt")), "100 Gateway\r\n-@-\r\n");
    // A header with a line that breaks the entry pattern.
    ASSERT_TRUE(CTextFile(root.FilePath(QStringLiteral("damaged.txt")))
                    .WriteWithHeader({"100 First", "-@-", "garbage", "100 Second", "-@-"}, "Syslog Queries"));
    ASSERT_TRUE(CTextFile(root.FilePath(QStringLiteral("empty.txt"))).WriteWithHeader({}, "Syslog Queries"));
    CLogQueryDefsSyslog other;
    other.Add(SyslogQuery("Other", "x"));
    ASSERT_TRUE(other.WriteFile(root.FilePath(QStringLiteral("declined.txt"))));
    // A FIFO, which is not a plain file.
    const CFifo fifo(root.FilePath(QStringLiteral("fifo.txt")));

    struct REFUSED_CASE
    {
        const char* pszFile;
        const char* pszError;
    };
    const REFUSED_CASE CASES[] = {
        {"windows.txt", "is not a file of Syslog Queries: its title is \"Windows Event Log Queries\"."},
        {"bare.txt", "is not a file of Syslog Queries: its title is \"(none)\"."},
        {"damaged.txt", "line 17"},
        {"empty.txt", "holds no queries."},
        {"fifo.txt", "fifo.txt is not a plain file."},
        {"declined.txt", "cancelled"},
    };
    CCapturedLog log;
    log.Clear();
    for (const REFUSED_CASE& test : CASES) {
        SCOPED_TRACE(test.pszFile);
        // Only the declined file gets as far as the Yes/No question; the other cases stop at their
        // error box.
        m_prompter.Answer(IDNO);
        QString strError;
        EXPECT_FALSE(m_commands.LoadQueriesFromFile(PLATFORM_SYSLOG, root.FilePath(test.pszFile), &strError));
        EXPECT_TRUE(strError.contains(test.pszError)) << strError.toStdString();
        EXPECT_EQ(Names(Syslog()), (QStringList{"Gateway", "Mail"}));
    }
    // No refusal, the declined one included, wrote a backup.
    EXPECT_FALSE(QFile::exists(CReportQueryCommands::BackupPath(PLATFORM_SYSLOG)));
    // Every refusal but the declined one was said in a box and in the log.
    ASSERT_EQ(m_prompter.Prompts().size(), 6);
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Load Queries from File");
    EXPECT_EQ(m_prompter.Prompts()[0].nType, MB_OK | MB_ICONERROR);
    EXPECT_EQ(m_prompter.Prompts()[5].nType, MB_YESNO | MB_ICONQUESTION);
    // Five error boxes and five log lines, one each for the five refusals; the decline is only the
    // sixth prompt, a question, and is not logged.
    EXPECT_EQ(log.Lines().size(), 5);
}

TEST_F(QueryCommandsTest, LoadingIntoAnEmptyListAsksNothingAndCancelStillRebuildsTheSideBars)
{
    const QString strFile = TestEnvironment::Root().FilePath(QStringLiteral("some.txt"));
    // Writes the seeded list to a file, then empties the list, so the load below goes into an
    // empty list.
    ASSERT_TRUE(Syslog().WriteFile(strFile));
    Syslog().RemoveAll();
    // An empty list has nothing to lose, so no question is asked; the error argument is left out.
    EXPECT_TRUE(m_commands.LoadQueriesFromFile(PLATFORM_SYSLOG, strFile));
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());
    EXPECT_EQ(Syslog().GetCount(), 2);

    m_prompter.AnswerFile(std::nullopt);
    m_commands.OnLoadQueries();
    // Only one side-bar reload is counted across the direct load and the cancelled OnLoadQueries.
    EXPECT_EQ(m_view.nSideBarReloads, 1);
    EXPECT_EQ(Syslog().GetCount(), 2);
}

TEST_F(QueryCommandsTest, AFileThatCannotBeWrittenIsReported)
{
    QString strError;
    // The folder does not exist under the test root, so the file cannot be created.
    EXPECT_FALSE(m_commands.SaveQueriesToFile(
        PLATFORM_SYSLOG, TestEnvironment::Root().FilePath(QStringLiteral("no folder/q.txt")), &strError));
    EXPECT_TRUE(strError.startsWith("Error writing file ")) << strError.toStdString();
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    // The write error is also shown in a box.
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Save Queries to File");
}

// Runs without the fixture, so the lists it changes are emptied again by the next fixture test's
// SetUp.
TEST(QueryCommandTables, KindsCodesAndTitles)
{
    struct KIND_CASE
    {
        int nPlatform;
        int nCode;
        const char* pszTitle;
    };
    const KIND_CASE CASES[] = {
        {PLATFORM_WINDOWS, APPLY_QUERY_WINDOWS, "Select a Windows Query Definitions file"},
        {PLATFORM_SYSLOG, APPLY_QUERY_SYSLOG, "Select a Syslog Query Definitions file"},
        {PLATFORM_SNMP, APPLY_QUERY_SNMP, "Select a SNMP Query Definitions file"},
        {PLATFORM_OPENVMS, APPLY_QUERY_OPENVMS, "Select an OpenVMS Query Definitions file"},
        {PLATFORM_OTHER, APPLY_QUERY_OTHER, "Select a Other Query Definitions file"},
        {PLATFORM_ALL, APPLY_QUERY_ALL, "Select a ALL Query Definitions file"},
    };
    for (const KIND_CASE& test : CASES) {
        // For the six kinds, kind and apply code map to each other both ways.
        EXPECT_EQ(ApplyCodeOf(test.nPlatform), test.nCode);
        EXPECT_EQ(PlatformOfApplyCode(test.nCode), test.nPlatform);
        // Of these titles, only the OpenVMS one takes "an".
        EXPECT_EQ(QueryFileDialogTitle(test.nPlatform), test.pszTitle);
        // A new query of the kind goes into the kind's list.
        CLogQueryDefsCore* pDefs = QueryDefsOf(test.nPlatform);
        pDefs->RemoveAll();
        // A new query of each kind is named "Default Query" and goes into that kind's own list.
        AddSavedQuery(test.nPlatform, *NewQueryOf(test.nPlatform));
        EXPECT_EQ(pDefs->GetCount(), 1);
        EXPECT_EQ(SavedQueryAt(test.nPlatform, 0)->GetName(), "Default Query");
    }
    // The system-audit code maps to 0, and that kind has neither a new query nor a saved list.
    EXPECT_EQ(PlatformOfApplyCode(APPLY_QUERY_SYSAUDIT), 0);
    EXPECT_EQ(NewQueryOf(PLATFORM_SYSAUDIT), nullptr);
    EXPECT_EQ(QueryDefsOf(PLATFORM_SYSAUDIT), nullptr);
}

} // namespace
