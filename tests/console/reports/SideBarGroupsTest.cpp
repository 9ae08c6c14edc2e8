// The side bar's groups, clicks, picks and value lists without a window; picks and "Refresh"
// against real databases on both drivers.
#include "console/reports/SideBarGroups.h"

#include "Common/ClientSettings.h"
#include "console/database/LogDatabase.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Searches the platform's groups for an exact title match and throws when none matches, so a
// missing group fails the test instead of yielding a bad reference.
const SIDE_BAR_GROUP& Group(int nPlatform, QStringView strTitle)
{
    for (const SIDE_BAR_GROUP* pGroup : CSideBarGroups::GroupsOf(nPlatform)) {
        if (pGroup->strTitle == strTitle)
            return *pGroup;
    }
    throw std::invalid_argument("no such group");
}

// Keeps only each item's display text, so list comparisons ignore the data carried by the items.
QStringList Texts(const std::vector<SIDE_BAR_ITEM>& aItems)
{
    QStringList astrTexts;
    for (const SIDE_BAR_ITEM& item : aItems)
        astrTexts.append(item.strText);
    return astrTexts;
}

TEST(CSideBarGroupsTest, ClicksAskForWhatTheItemStandsFor)
{
    using Type = SIDE_BAR_ACTION::Type;
    // Each row gives whether the click is in the Queries group, the clicked item's data, and the
    // action type and pick expected. In the Queries group, plain numbers such as 0 or 7 post as a
    // pick of the same number. In a value group, 0 and the edit item both become a plain value
    // pick.
    const struct
    {
        bool bQueries;
        quint32 nData;
        Type type;
        int nPick;
    } CASES[] = {
        {true, SIDE_BAR_DEFAULT, Type::Post, PICK_DEFAULT_QUERY},
        {false, SIDE_BAR_DEFAULT, Type::Post, PICK_DEFAULT_QUERY},
        {true, SIDE_BAR_EDIT, Type::Post, PICK_EDIT_QUERY},
        {true, SIDE_BAR_NEW, Type::Post, PICK_NEW_QUERY},
        {true, SIDE_BAR_SAVE, Type::Post, PICK_SAVE_QUERY},
        {true, SIDE_BAR_TODAY, Type::Post, PICK_TODAY},
        {false, SIDE_BAR_LAST_6_HOURS, Type::Post, PICK_LAST_6_HOURS},
        {true, SIDE_BAR_LAST_12_HOURS, Type::Post, PICK_LAST_12_HOURS},
        {true, SIDE_BAR_LAST_24_HOURS, Type::Post, PICK_LAST_24_HOURS},
        {true, 0, Type::Post, 0},
        {true, 7, Type::Post, 7},
        {false, SIDE_BAR_REFRESH, Type::Refresh, 0},
        {false, 0, Type::Pick, 0},
        // The edit item means nothing in a value group but a value.
        {false, SIDE_BAR_EDIT, Type::Pick, 0},
    };
    for (const auto& c : CASES) {
        // Prints the data in hex along with the group kind, so a failing row can be found in the
        // table.
        SCOPED_TRACE(testing::Message() << std::hex << c.nData << (c.bQueries ? " queries" : " values"));
        // ClickAction needs only the group kind and the item data, with no window, which is why
        // every case can run in a loop.
        const SIDE_BAR_ACTION action = CSideBarGroups::ClickAction(c.bQueries, c.nData);
        EXPECT_EQ(action.type, c.type);
        EXPECT_EQ(action.nPick, c.nPick);
    }
}

TEST(CSideBarGroupsTest, ValuePicksMakeAQueryOfTheGroupsKind)
{
    // Syslog facilities: the first row of a repeated name counts.
    const std::unique_ptr<CLogQueryCore> pFacility = CSideBarGroups::MakeQuery(
        Group(PLATFORM_SYSLOG, u"Facility"), QStringLiteral("Security/authorization"));
    ASSERT_TRUE(pFacility);
    // The facility goes into the first number list as a single number, and the second list, filled
    // by severity picks, stays empty.
    EXPECT_EQ(pFacility->NumberList(0), CUIntArray({4}));
    EXPECT_TRUE(pFacility->NumberList(1).isEmpty());
    EXPECT_EQ(pFacility->GetName(), "Facility = Security/authorization");
    EXPECT_EQ(CSideBarGroups::ApplyKind(Group(PLATFORM_SYSLOG, u"Facility")), APPLY_QUERY_SYSLOG);

    const std::unique_ptr<CLogQueryCore> pSeverity =
        CSideBarGroups::MakeQuery(Group(PLATFORM_SYSLOG, u"Severity"), QStringLiteral("Warning"));
    // A severity pick fills the second number list instead of the first.
    EXPECT_EQ(pSeverity->NumberList(1), CUIntArray({4}));

    // All Data severities go to the list, without a filter bit.
    const std::unique_ptr<CLogQueryCore> pAll =
        CSideBarGroups::MakeQuery(Group(PLATFORM_ALL, u"Severity"), QStringLiteral("Audit Failure"));
    EXPECT_EQ(pAll->TextList(0), QStringList({"Audit Failure"}));
    // The flags equal those of a default All Data query, so the pick adds no filter bit.
    EXPECT_EQ(pAll->GetFlags(), CLogQueryALL().GetFlags());
    EXPECT_EQ(CSideBarGroups::ApplyKind(Group(PLATFORM_ALL, u"Severity")), APPLY_QUERY_ALL);

    // A field value: its filter bit and an exact match of the whole value.
    const std::unique_ptr<CLogQueryCore> pTrap =
        CSideBarGroups::MakeQuery(Group(PLATFORM_SNMP, u"Trap"), QStringLiteral("Link Down"));
    EXPECT_TRUE(pTrap->GetFlags() & 4096);
    // Reading the stored trap text back through ParseFilterText shows that the whole value, space
    // included, was kept as one exact value.
    const FILTER_TEXT trap = ParseFilterText(static_cast<CLogQuerySNMP&>(*pTrap).GetTrap());
    EXPECT_TRUE(trap.bExact);
    ASSERT_EQ(trap.values.size(), 1u);
    EXPECT_EQ(trap.values[0].strValue, "Link Down");
    EXPECT_EQ(CSideBarGroups::ApplyKind(Group(PLATFORM_SNMP, u"Trap")), APPLY_QUERY_SNMP);

    // A SysAudit pick produces a pick record instead of a query: the Category selector fills only
    // the category and leaves the computer empty.
    const SYSAUDIT_PICK pick =
        CSideBarGroups::MakeSysAuditPick(Group(PLATFORM_SYSAUDIT, u"Category"), QStringLiteral("Users"));
    EXPECT_EQ(pick.strCategory, "Users");
    EXPECT_TRUE(pick.strComputer.isEmpty());
    EXPECT_EQ(pick.nSelector, SYSAUDIT_PICK::CATEGORY);
    EXPECT_EQ(CSideBarGroups::ApplyKind(Group(PLATFORM_SYSAUDIT, u"Category")), APPLY_QUERY_SYSAUDIT);
}

TEST(CSideBarGroupsTest, GroupItemsBeforeAndAfterValuesAreKnown)
{
    const SIDE_BAR_GROUP& from = Group(PLATFORM_SYSLOG, u"From");
    // With an empty cache the group shows only its two fixed items.
    CClientSettings::GetInstance()->SetStringArray(from.strCache.toString(), {});
    EXPECT_EQ(Texts(CSideBarGroups::ValueItems(from)), QStringList({"Refresh", "- Default -"}));
    // The cache is stored unsorted and in mixed case. The items come out case-insensitively sorted
    // after the fixed items, so "Gamma" follows "beta".
    CClientSettings::GetInstance()->SetStringArray(from.strCache.toString(), {"beta", "Gamma", "alpha"});
    EXPECT_EQ(Texts(CSideBarGroups::ValueItems(from)),
              QStringList({"Refresh", "- Default -", "alpha", "beta", "Gamma"}));

    // A fixed group: 22 of the 24 facilities, sorted.
    const QStringList astrFacilities = Texts(CSideBarGroups::ValueItems(Group(PLATFORM_SYSLOG, u"Facility")));
    // The count of 23 is "- Default -" plus the 22 facilities. A fixed group has no Refresh item,
    // so Default comes first.
    EXPECT_EQ(astrFacilities.size(), 23);
    EXPECT_EQ(astrFacilities.front(), "- Default -");
    EXPECT_EQ(astrFacilities.count("Clock daemon"), 1);
    // The sort check starts after the Default item and ignores case, matching how the cached
    // values were ordered above.
    EXPECT_TRUE(std::is_sorted(astrFacilities.begin() + 1, astrFacilities.end(),
                               [](auto& a, auto& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));

    // The Queries group: the fixed items, then the kind's saved queries with their indices.
    for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
        pDefs->RemoveAll();
    // The lists were just emptied, so "Mail" is the only saved syslog query and sits at index 0.
    CLogQuerySyslog saved;
    saved.SetName(QStringLiteral("Mail"));
    CLogQueryDefsSyslog::GetQueryDefs().Add(saved);
    const std::vector<SIDE_BAR_ITEM> aQueries = CSideBarGroups::QueriesItems(PLATFORM_SYSLOG);
    EXPECT_EQ(Texts(aQueries),
              QStringList({"Create New", "Edit Query", "- Default -", "- Today -", "- Last 6 Hours -",
                           "- Last 12 Hours -", "- Last 24 Hours -", "Mail"}));
    // A saved query's item carries its index in the list. Per the click table above, index 0 posts
    // as pick 0.
    EXPECT_EQ(aQueries.back().nData, 0u);
    // The count is just the seven fixed items listed above, with nothing after them for that kind.
    EXPECT_EQ(CSideBarGroups::QueriesItems(PLATFORM_OTHER).size(), 7u);
}

// A parameterised fixture, instantiated at the bottom, that runs each test against a real
// database. The fixture supplies m_strDsn and IsPg.
class CSideBarGroupsDatabaseTest : public CLogTablesFixture
{
protected:
    // Picks the SQL dialect that matches the driver under test, so the composed WHERE text is
    // valid for that database.
    const CSqlDialect& Dialect() const
    {
        return CSqlDialect::Get(IsPg() ? CSqlDialect::Dbms::PostgreSql : CSqlDialect::Dbms::Sqlite);
    }

    // The keys of the rows that a pick of the value in the group shows.
    template <DataKind K> QList<int> Picked(const SIDE_BAR_GROUP& group, const QString& strValue)
    {
        // Builds the query exactly as a side-bar pick would, composes its WHERE clause for the
        // dialect, and reads the matching rows by ascending prime key. A failed query returns an
        // empty list, which then fails the comparison.
        const std::unique_ptr<CLogQueryCore> pQuery = CSideBarGroups::MakeQuery(group, strValue);
        const QUERY_TEXTS texts = pQuery->ComposeFor(Dialect());
        QList<int> anKeys;
        CLogDatabase db;
        if (db.Query<K>(m_strDsn, QStringLiteral("FLD_PRIME_KEY ASC"), texts.strWhere, 0)) {
            typename DataKindTypes<K>::Record record;
            while (db.Read<K>(record))
                anKeys.append(record.GetPrimeKey());
        }
        return anKeys;
    }

    CShortOpenSettings m_settings;
};

// Each name is written as one syslog record, so the record for name i gets key i + 1. A pick must
// find only its own row: "a|b" must miss "a" and "b", "x_y" must miss "xzy", "50%" must miss
// "500", and the escaped "c\|d" must miss "c|d".
TEST_P(CSideBarGroupsDatabaseTest, APickedValueShowsExactlyItsRows)
{
    // Values that read as filter syntax: several values, an exact-match marker, LIKE wildcards.
    const QStringList astrNames = {"a|b", "a",   "b",   "=a",    "a|b c", "x_y",
                                   "xzy", "50%", "500", "c\\|d", "c|d"};
    CCollectorSimulator collector(m_strDsn);
    collector.WriteMany<CLogRecordSyslog>(int(astrNames.size()), [&](int i) {
        CLogRecordSyslog record;
        record.GetReceivedName() = astrNames[i];
        return record;
    });
    const SIDE_BAR_GROUP& from = Group(PLATFORM_SYSLOG, u"From");
    for (int i = 0; i < astrNames.size(); ++i) {
        SCOPED_TRACE(astrNames[i].toStdString());
        // The trace names the value, since a failure shows only the list of keys.
        EXPECT_EQ(Picked<DataKind::Syslog>(from, astrNames[i]), QList<int>({i + 1}));
    }
}

TEST_P(CSideBarGroupsDatabaseTest, RefreshMergesTheDatabasesAndTheWindowsComputerPickFindsItsRows)
{
    // A second data source on the same driver gets its own log tables, so RefreshValues has two
    // real databases to merge.
    const QString strSecond = TestDataSources::Add(Backend());
    {
        CDatabase second;
        second.OpenEx(QStringLiteral("DSN=%1;").arg(strSecond));
        LogTables::Create(second);
    }
    // The unreachable source sits between the two real ones in the list, so the merge must carry
    // on past a source that fails.
    const QString strBroken = TestDataSources::AddUnreachable();
    // Writes one Windows record per machine name, all delivered by the host "agent", which must
    // not show up among the computers.
    auto write = [](const QString& strDsn, const QStringList& astrMachines) {
        CCollectorSimulator collector(strDsn);
        collector.WriteMany<CLogRecordWindows>(int(astrMachines.size()), [&](int i) {
            CLogRecordWindows record;
            record.GetMachineName() = astrMachines[i];
            record.GetHostComputerName() = QStringLiteral("agent");
            return record;
        });
    };
    // In the main source, "beta" is written first and fourth, so its rows get keys 1 and 4.
    write(m_strDsn, {"beta", "Alpha", "alpha", "beta"});
    // The second source repeats "alpha", adds "gamma" and adds an empty name; the expected result
    // has neither the empty name nor a second "alpha".
    write(strSecond, {"alpha", "gamma", ""});

    const SIDE_BAR_GROUP& computers = Group(PLATFORM_WINDOWS, u"Computer");
    CLogDatabase db;
    const QStringList astrValues =
        CSideBarGroups::RefreshValues(computers, db, {m_strDsn, strBroken, strSecond});
    // With case, once each; the agent that delivered them is no computer of the list.
    EXPECT_EQ(astrValues, QStringList({"Alpha", "alpha", "beta", "gamma"}));
    // RefreshValues stores its merged result in the group's cache, which CachedValues and
    // ValueItems then read.
    EXPECT_EQ(CSideBarGroups::CachedValues(computers), astrValues);
    EXPECT_EQ(Texts(CSideBarGroups::ValueItems(computers)),
              QStringList({"Refresh", "- Default -", "Alpha", "alpha", "beta", "gamma"}));
    // A pick runs against the main source only, so it finds the two "beta" rows written there.
    EXPECT_EQ(Picked<DataKind::Windows>(computers, QStringLiteral("beta")), QList<int>({1, 4}));
}

// Runs the fixture's tests once for each driver that the macro instantiates.
TARVEX_INSTANTIATE_ODBC_TEST(CSideBarGroupsDatabaseTest);

} // namespace
