/*
 * Describes the side bar's groups for each data kind and turns a click in them into an action.
 * GROUPS gives each group its source of values (a table column read into a settings cache, or a
 * fixed list of names) and how a picked value filters the list. QueriesItems and ValueItems build
 * a group's items, fixed entries first and values after. ClickAction maps an item's data to
 * posting a command, refreshing the values or picking one. A pick then becomes either a one-filter
 * query from MakeQuery, named after the value, or a SYSAUDIT_PICK from MakeSysAuditPick.
 */
#include "console/reports/SideBarGroups.h"

#include "Common/ClientSettings.h"
#include "console/database/LogDatabase.h"
#include "console/records/LogQueryDefs.h"
#include "console/records/LogRecords.h"
#include "console/reports/ReportPlatform.h"

#include <algorithm>
#include <array>

namespace {

// The fixed choices of the SNMP Trap group, offered without reading any database.
constexpr QStringView TRAP_NAMES[] = {
    u"Cold Start",   u"Warm Start",         u"Link Down",          u"Link Up",
    u"Auth Failure", u"EGP Neighbour Loss", u"Enterprise Specific"};

// A syslog facility or severity name with the number it stands for in a query's number list.
struct SYSLOG_NAME
{
    unsigned nNumber;
    QStringView strName;
    // Two numbers repeat a name; only the first of each is offered.
    bool bListed;
};

// Entry n carries number n; where two numbers share a name, only the first is listed and NumberOf
// finds only the first.
constexpr SYSLOG_NAME SYSLOG_FACILITIES[] = {
    {0, u"Kernel", true},
    {1, u"User-level", true},
    {2, u"Mail system", true},
    {3, u"System daemons", true},
    {4, u"Security/authorization", true},
    {5, u"Internal syslogd", true},
    {6, u"Line printer subsystem", true},
    {7, u"Network news subsystem", true},
    {8, u"UUCP subsystem", true},
    {9, u"Clock daemon", true},
    {10, u"Security/authorization", false},
    {11, u"FTP daemon", true},
    {12, u"NTP subsystem", true},
    {13, u"Log audit", true},
    {14, u"Log alert", true},
    {15, u"Clock daemon", false},
    {16, u"Local 0", true},
    {17, u"Local 1", true},
    {18, u"Local 2", true},
    {19, u"Local 3", true},
    {20, u"Local 4", true},
    {21, u"Local 5", true},
    {22, u"Local 6", true},
    {23, u"Local 7", true},
};

constexpr SYSLOG_NAME SYSLOG_SEVERITIES[] = {
    {0, u"Emergency", true}, {1, u"Alert", true},  {2, u"Critical", true},    {3, u"Error", true},
    {4, u"Warning", true},   {5, u"Notice", true}, {6, u"Information", true}, {7, u"Debug", true},
};

// Copies the names of the listed entries, in table order, into an array of N. N must match their
// count: 22 for the 24 facilities, whose 10 and 15 are unlisted, and 8 for the severities. A count
// below N leaves empty names at the end.
template <size_t N, size_t M> constexpr std::array<QStringView, N> ListedNames(const SYSLOG_NAME (&table)[M])
{
    std::array<QStringView, N> names{};
    size_t n = 0;
    for (const SYSLOG_NAME& name : table) {
        if (name.bListed)
            names[n++] = name.strName;
    }
    return names;
}

constexpr std::array<QStringView, 22> FACILITY_NAMES = ListedNames<22>(SYSLOG_FACILITIES);
constexpr std::array<QStringView, 8> SEVERITY_NAMES_SYSLOG = ListedNames<8>(SYSLOG_SEVERITIES);

// The Windows "Computer" group lists the computers on which the events occurred (the list's
// "Computer" column), since a pick filters by that column: the names of the agent computers that
// delivered the events would pick other records or none.
constexpr SIDE_BAR_GROUP GROUPS[] = {
    {PLATFORM_ALL,
     u"Computer",
     u"ReportQueryList::ALLFrom",
     TAB_ALL_999,
     FLD_RECEIVED_NAME,
     {},
     SideBarPick::Filter,
     16},
    {PLATFORM_ALL, u"Severity", {}, {}, {}, ALL_DATA_SEVERITIES, SideBarPick::Severities},
    {PLATFORM_OPENVMS,
     u"Nodename",
     u"ReportQueryList::OpenVMSNodes",
     TAB_VMS_001,
     FLD_NODENAME,
     {},
     SideBarPick::Filter,
     128},
    {PLATFORM_OPENVMS,
     u"Event",
     u"ReportQueryList::OpenVMSEvents",
     TAB_VMS_001,
     FLD_EVENT,
     {},
     SideBarPick::Filter,
     8},
    {PLATFORM_OPENVMS,
     u"Type",
     u"ReportQueryList::OpenVMSTypes",
     TAB_VMS_001,
     FLD_TYPE,
     {},
     SideBarPick::Filter,
     512},
    {PLATFORM_SNMP,
     u"Agent",
     u"ReportQueryList::SNMPAgent",
     TAB_SNMP_001,
     FLD_AGENT_ADDRESS,
     {},
     SideBarPick::Filter,
     8},
    {PLATFORM_SNMP,
     u"Contact",
     u"ReportQueryList::SNMPContact",
     TAB_SNMP_001,
     FLD_SENDER_CONTACT,
     {},
     SideBarPick::Filter,
     32},
    {PLATFORM_SNMP, u"Trap", {}, {}, {}, TRAP_NAMES, SideBarPick::Filter, 4096},
    {PLATFORM_SYSLOG,
     u"From",
     u"ReportQueryList::SyslogFrom",
     TAB_SYSLOG_001,
     FLD_RECEIVED_NAME,
     {},
     SideBarPick::Filter,
     64},
    {PLATFORM_SYSLOG, u"Facility", {}, {}, {}, FACILITY_NAMES, SideBarPick::SyslogFacility},
    {PLATFORM_SYSLOG, u"Severity", {}, {}, {}, SEVERITY_NAMES_SYSLOG, SideBarPick::SyslogSeverity},
    {PLATFORM_WINDOWS,
     u"Category",
     u"ReportQueryList::WindowsCategories",
     TAB_WINDOWS_001,
     FLD_EVENT_CATEGORY,
     {},
     SideBarPick::Filter,
     256},
    {PLATFORM_WINDOWS,
     u"Computer",
     u"ReportQueryList::WindowsComputers",
     TAB_WINDOWS_001,
     u"FLD_MACHINE_NAME",
     {},
     SideBarPick::Filter,
     8},
    {PLATFORM_WINDOWS,
     u"Source",
     u"ReportQueryList::WindowsSources",
     TAB_WINDOWS_001,
     FLD_SOURCE_NAME,
     {},
     SideBarPick::Filter,
     16},
    {PLATFORM_WINDOWS,
     u"User",
     u"ReportQueryList::WindowsUsers",
     TAB_WINDOWS_001,
     FLD_USERNAME,
     {},
     SideBarPick::Filter,
     32},
    {PLATFORM_SYSAUDIT,
     u"Computer",
     u"ReportQueryList::SysAuditComputer",
     TAB_SYS_AUDIT_006,
     FLD_SYS_AUDIT_SYS_NAME,
     {},
     SideBarPick::SysAuditComputer},
    {PLATFORM_SYSAUDIT,
     u"Category",
     u"ReportQueryList::SysAuditCategory",
     TAB_SYS_AUDIT_006,
     FLD_SYS_AUDIT_CATEGORY,
     {},
     SideBarPick::SysAuditCategory},
};

// An entry shown before the values, with its text, its image and the data that ClickAction reads.
struct FIXED_ITEM
{
    QStringView strText;
    int nImage;
    quint32 nData;
};

constexpr FIXED_ITEM QUERIES_FIXED_ITEMS[] = {
    {u"Create New", SIDE_BAR_IMAGE_NEW, SIDE_BAR_NEW},
    {u"Edit Query", SIDE_BAR_IMAGE_EDIT, SIDE_BAR_EDIT},
    {u"- Default -", SIDE_BAR_IMAGE_DEFAULT, SIDE_BAR_DEFAULT},
    {u"- Today -", SIDE_BAR_IMAGE_TIME, SIDE_BAR_TODAY},
    {u"- Last 6 Hours -", SIDE_BAR_IMAGE_TIME, SIDE_BAR_LAST_6_HOURS},
    {u"- Last 12 Hours -", SIDE_BAR_IMAGE_TIME, SIDE_BAR_LAST_12_HOURS},
    {u"- Last 24 Hours -", SIDE_BAR_IMAGE_TIME, SIDE_BAR_LAST_24_HOURS},
};

constexpr FIXED_ITEM REFRESH_ITEM = {u"Refresh", SIDE_BAR_IMAGE_REFRESH, SIDE_BAR_REFRESH};
// The "- Default -" entry, which every value group also shows.
constexpr FIXED_ITEM DEFAULT_ITEM = QUERIES_FIXED_ITEMS[2];

SIDE_BAR_ITEM Item(const FIXED_ITEM& item)
{
    return {item.strText.toString(), item.nImage, item.nData};
}

// Sorts without regard to case. The sort is stable, so values differing only in case keep their
// cached order: ["ABC", "Zed", "abc"] becomes ["ABC", "abc", "Zed"].
void SortIgnoringCase(QStringList& astrValues)
{
    std::stable_sort(astrValues.begin(), astrValues.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// A fresh query of the kind with no filter set; null for SysAudit and any unknown kind.
std::unique_ptr<CLogQueryCore> NewQuery(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return std::make_unique<CLogQueryWindows>();
    case PLATFORM_SYSLOG:
        return std::make_unique<CLogQuerySyslog>();
    case PLATFORM_SNMP:
        return std::make_unique<CLogQuerySNMP>();
    case PLATFORM_OPENVMS:
        return std::make_unique<CLogQueryOpenVMS>();
    case PLATFORM_OTHER:
        return std::make_unique<CLogQueryOther>();
    case PLATFORM_ALL:
        return std::make_unique<CLogQueryALL>();
    default:
        return nullptr;
    }
}

// Keeps the list's order, so name i belongs to query i of the saved list.
template <typename Defs> QStringList QueryNames(const Defs& defs)
{
    QStringList astrNames;
    for (int i = 0; i < defs.GetCount(); ++i)
        astrNames.append(defs.GetAt(i)->GetName());
    return astrNames;
}

// Other, SysAudit and unknown kinds have no saved list here and get no names.
QStringList SavedQueryNames(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return QueryNames(CLogQueryDefsWindows::GetQueryDefs());
    case PLATFORM_SYSLOG:
        return QueryNames(CLogQueryDefsSyslog::GetQueryDefs());
    case PLATFORM_SNMP:
        return QueryNames(CLogQueryDefsSNMP::GetQueryDefs());
    case PLATFORM_OPENVMS:
        return QueryNames(CLogQueryDefsOpenVMS::GetQueryDefs());
    case PLATFORM_ALL:
        return QueryNames(CLogQueryDefsALL::GetQueryDefs());
    default:
        return {};
    }
}

// The first match wins, so "Clock daemon" gives 9 and never 15. A name in neither table gives no
// number.
std::optional<unsigned> NumberOf(std::span<const SYSLOG_NAME> table, QStringView strName)
{
    for (const SYSLOG_NAME& name : table) {
        if (name.strName == strName)
            return name.nNumber;
    }
    return std::nullopt;
}

} // namespace

std::span<const SIDE_BAR_GROUP> CSideBarGroups::All()
{
    return GROUPS;
}

// The groups come in GROUPS order and point into the static table, so the pointers stay valid for
// the program's life.
std::vector<const SIDE_BAR_GROUP*> CSideBarGroups::GroupsOf(int nPlatform)
{
    std::vector<const SIDE_BAR_GROUP*> apGroups;
    for (const SIDE_BAR_GROUP& group : GROUPS) {
        if (group.nPlatform == nPlatform)
            apGroups.push_back(&group);
    }
    return apGroups;
}

// Every kind but SysAudit, unknown kinds included, has a queries group.
bool CSideBarGroups::HasQueries(int nPlatform)
{
    return nPlatform != PLATFORM_SYSAUDIT;
}

// Covers the same kinds as SavedQueryNames and returns null for all the others.
CLogQueryDefsCore* CSideBarGroups::SavedQueries(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return &CLogQueryDefsWindows::GetQueryDefs();
    case PLATFORM_SYSLOG:
        return &CLogQueryDefsSyslog::GetQueryDefs();
    case PLATFORM_SNMP:
        return &CLogQueryDefsSNMP::GetQueryDefs();
    case PLATFORM_OPENVMS:
        return &CLogQueryDefsOpenVMS::GetQueryDefs();
    case PLATFORM_ALL:
        return &CLogQueryDefsALL::GetQueryDefs();
    default:
        return nullptr;
    }
}

std::vector<SIDE_BAR_ITEM> CSideBarGroups::QueriesItems(int nPlatform)
{
    std::vector<SIDE_BAR_ITEM> aItems;
    for (const FIXED_ITEM& item : QUERIES_FIXED_ITEMS)
        aItems.push_back(Item(item));
    // The saved queries follow the seven fixed items. Each carries its index in the saved list as
    // its data, and ClickAction posts that index back.
    const QStringList astrNames = SavedQueryNames(nPlatform);
    for (int i = 0; i < astrNames.size(); ++i)
        aItems.push_back({astrNames[i], SIDE_BAR_IMAGE_VALUE, quint32(i)});
    return aItems;
}

std::vector<SIDE_BAR_ITEM> CSideBarGroups::ValueItems(const SIDE_BAR_GROUP& group)
{
    std::vector<SIDE_BAR_ITEM> aItems;
    QStringList astrValues;
    // A cached group starts with Refresh and takes its values from the settings; a fixed group
    // takes its own names. Either way "- Default -" comes next, then the values sorted without
    // regard to case, each with data 0.
    if (group.IsCached()) {
        aItems.push_back(Item(REFRESH_ITEM));
        astrValues = CachedValues(group);
    } else {
        for (const QStringView strName : group.fixedNames)
            astrValues.append(strName.toString());
    }
    aItems.push_back(Item(DEFAULT_ITEM));
    SortIgnoringCase(astrValues);
    for (const QString& strValue : std::as_const(astrValues))
        aItems.push_back({strValue, SIDE_BAR_IMAGE_VALUE, 0});
    return aItems;
}

SIDE_BAR_ACTION CSideBarGroups::ClickAction(bool bQueriesGroup, quint32 nData)
{
    using Type = SIDE_BAR_ACTION::Type;
    // The default and time items act the same in every group, so they are checked before the group
    // matters.
    switch (nData) {
    case SIDE_BAR_DEFAULT:
        return {Type::Post, PICK_DEFAULT_QUERY};
    case SIDE_BAR_LAST_6_HOURS:
        return {Type::Post, PICK_LAST_6_HOURS};
    case SIDE_BAR_LAST_12_HOURS:
        return {Type::Post, PICK_LAST_12_HOURS};
    case SIDE_BAR_LAST_24_HOURS:
        return {Type::Post, PICK_LAST_24_HOURS};
    case SIDE_BAR_TODAY:
        return {Type::Post, PICK_TODAY};
    default:
        break;
    }
    // Edit, New and Save have a meaning only in the queries group. There, any other data is taken
    // as a saved query's index.
    if (bQueriesGroup) {
        switch (nData) {
        case SIDE_BAR_EDIT:
            return {Type::Post, PICK_EDIT_QUERY};
        case SIDE_BAR_NEW:
            return {Type::Post, PICK_NEW_QUERY};
        case SIDE_BAR_SAVE:
            return {Type::Post, PICK_SAVE_QUERY};
        default:
            // A saved query: its index. No other item of the group carries a high value.
            return nData < SIDE_BAR_DEFAULT ? SIDE_BAR_ACTION{Type::Post, int(nData)} : SIDE_BAR_ACTION{};
        }
    }
    // In a value group Refresh re-reads the values. Any other item, including value items with
    // data 0, is a pick of its text.
    if (nData == SIDE_BAR_REFRESH)
        return {Type::Refresh, 0};
    return {Type::Pick, 0};
}

// Any kind not listed, SysAudit among them, gets the SysAudit apply kind.
int CSideBarGroups::ApplyKind(const SIDE_BAR_GROUP& group)
{
    switch (group.nPlatform) {
    case PLATFORM_SNMP:
        return APPLY_QUERY_SNMP;
    case PLATFORM_SYSLOG:
        return APPLY_QUERY_SYSLOG;
    case PLATFORM_WINDOWS:
        return APPLY_QUERY_WINDOWS;
    case PLATFORM_ALL:
        return APPLY_QUERY_ALL;
    case PLATFORM_OPENVMS:
        return APPLY_QUERY_OPENVMS;
    case PLATFORM_OTHER:
        return APPLY_QUERY_OTHER;
    default:
        return APPLY_QUERY_SYSAUDIT;
    }
}

std::unique_ptr<CLogQueryCore> CSideBarGroups::MakeQuery(const SIDE_BAR_GROUP& group, const QString& strValue)
{
    // There is no query for SysAudit, whose picks go through MakeSysAuditPick, so its groups end
    // with null here or at their case below.
    std::unique_ptr<CLogQueryCore> pQuery = NewQuery(group.nPlatform);
    if (!pQuery)
        return nullptr;
    switch (group.pick) {
    case SideBarPick::Filter: {
        // The group's bit names the kind's filter. That filter's position in the kind's filter
        // table is the index of the filter text to set.
        const std::span<const QUERY_FILTER> filters = pQuery->Kind().filters;
        const auto it = std::find_if(filters.begin(), filters.end(), [&](const QUERY_FILTER& filter) {
            return filter.nFlag == group.nFilterBit;
        });
        Q_ASSERT(it != filters.end());
        if (it == filters.end())
            return nullptr;
        pQuery->AddFlags(group.nFilterBit);
        // The whole value, exactly: a "|" in it is no second value, a leading "=" no marker.
        pQuery->Filter(int(it - filters.begin())) = QStringLiteral("=") + EscapeFilterValue(strValue);
        break;
    }
    case SideBarPick::Severities:
        pQuery->TextList(0).append(strValue);
        break;
    case SideBarPick::SyslogFacility:
    case SideBarPick::SyslogSeverity: {
        // A name found in neither table yields no query. A facility fills number list 0 and a
        // severity fills list 1, each with just that one number: "Mail system" gives {2}.
        const std::optional<unsigned> nNumber = group.pick == SideBarPick::SyslogFacility
                                                    ? SyslogFacilityNumber(strValue)
                                                    : SyslogSeverityNumber(strValue);
        if (!nNumber)
            return nullptr;
        pQuery->NumberList(group.pick == SideBarPick::SyslogFacility ? 0 : 1) = CUIntArray{*nNumber};
        break;
    }
    case SideBarPick::SysAuditCategory:
    case SideBarPick::SysAuditComputer:
        return nullptr;
    }
    // A pick of "Mail system" in Facility is named "Facility = Mail system". The SQL is built only
    // after the name and the filter are set.
    pQuery->SetName(group.strTitle.toString() + QStringLiteral(" = ") + strValue);
    pQuery->BuildSQL();
    return pQuery;
}

SYSAUDIT_PICK CSideBarGroups::MakeSysAuditPick(const SIDE_BAR_GROUP& group, const QString& strValue)
{
    SYSAUDIT_PICK pick;
    // Any group other than Category is taken as a Computer pick; only the field matching the
    // selector is filled.
    if (group.pick == SideBarPick::SysAuditCategory) {
        pick.strCategory = strValue;
        pick.nSelector = SYSAUDIT_PICK::CATEGORY;
    } else {
        pick.strComputer = strValue;
        pick.nSelector = SYSAUDIT_PICK::COMPUTER;
    }
    return pick;
}

QStringList CSideBarGroups::CachedValues(const SIDE_BAR_GROUP& group)
{
    QStringList astrValues;
    // A group that is not cached yields an empty list without reading the settings.
    if (group.IsCached())
        CClientSettings::GetInstance()->GetStringArray(group.strCache.toString(), astrValues);
    return astrValues;
}

QStringList CSideBarGroups::RefreshValues(const SIDE_BAR_GROUP& group, CLogDatabase& database,
                                          const QStringList& astrDsns)
{
    QStringList astrAll;
    // Values from all databases are merged, sorted by case-sensitive code order and stripped of
    // exact duplicates, so "a" and "A" both stay.
    for (const QString& strDsn : astrDsns) {
        QStringList astrValues;
        // A database that cannot be read keeps none of what it gave before failing.
        if (database.GetDistinctValues(strDsn, group.strTable, group.strColumn, astrValues))
            astrAll.append(astrValues);
    }
    std::sort(astrAll.begin(), astrAll.end());
    astrAll.erase(std::unique(astrAll.begin(), astrAll.end()), astrAll.end());
    // The cache is overwritten even when every database failed, leaving it empty.
    CClientSettings::GetInstance()->SetStringArray(group.strCache.toString(), astrAll);
    return astrAll;
}

std::optional<unsigned> CSideBarGroups::SyslogFacilityNumber(QStringView strName)
{
    return NumberOf(SYSLOG_FACILITIES, strName);
}

std::optional<unsigned> CSideBarGroups::SyslogSeverityNumber(QStringView strName)
{
    return NumberOf(SYSLOG_SEVERITIES, strName);
}
