// What the report side bar offers, without a widget: its groups for each data kind, the items of
// each group, what a click on an item asks of the view, the query record that a value pick makes,
// and the value lists that "Refresh" reads from the databases and keeps in the user's profile.
//
// The bar never composes SQL: a pick becomes a query record of the kind (or a system-audit pick
// record), and the view builds its statement from that. A picked value is an exact match of the
// whole value, whatever characters it holds.
#pragma once

#include "console/records/LogQuery.h"
#include "console/reports/ApplyQuery.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class CLogDatabase;
class CLogQueryDefsCore;

// Item data of the group items; a saved query carries its index in the list of its kind, a value 0.
inline constexpr quint32 SIDE_BAR_DEFAULT = 0x80000000;
inline constexpr quint32 SIDE_BAR_EDIT = 0x80000001;
inline constexpr quint32 SIDE_BAR_NEW = 0x80000002;
inline constexpr quint32 SIDE_BAR_SAVE = 0x80000003;
inline constexpr quint32 SIDE_BAR_REFRESH = 0x80000004;
inline constexpr quint32 SIDE_BAR_LAST_6_HOURS = 0x80000010;
inline constexpr quint32 SIDE_BAR_LAST_12_HOURS = 0x80000011;
inline constexpr quint32 SIDE_BAR_LAST_24_HOURS = 0x80000012;
inline constexpr quint32 SIDE_BAR_TODAY = 0x80000013;

// Images of the items: image 2k shows bitmap k of the bar's image lists.
inline constexpr int SIDE_BAR_IMAGE_EDIT = 0;
inline constexpr int SIDE_BAR_IMAGE_NEW = 2;
inline constexpr int SIDE_BAR_IMAGE_DEFAULT = 4;
inline constexpr int SIDE_BAR_IMAGE_VALUE = 6;
inline constexpr int SIDE_BAR_IMAGE_REFRESH = 10;
inline constexpr int SIDE_BAR_IMAGE_TIME = 12;

struct SIDE_BAR_ITEM
{
    QString strText;
    int nImage = SIDE_BAR_IMAGE_VALUE;
    quint32 nData = 0;

    bool operator==(const SIDE_BAR_ITEM&) const = default;
};

// How a value of a group restricts the query record of the group's kind.
enum class SideBarPick
{
    // The filter of this bit becomes an exact match of the value.
    Filter,
    // The value is appended to the All Data severity list.
    Severities,
    // The number of the named facility or severity becomes the Syslog list.
    SyslogFacility,
    SyslogSeverity,
    // A system-audit pick record.
    SysAuditCategory,
    SysAuditComputer,
};

struct SIDE_BAR_GROUP
{
    int nPlatform;
    QStringView strTitle;
    // The profile value that caches the group's values ("ReportQueryList::..."); empty for a
    // group of fixed names.
    QStringView strCache;
    // Where "Refresh" reads the values from.
    QStringView strTable;
    QStringView strColumn;
    // The names of a fixed group.
    std::span<const QStringView> fixedNames;
    SideBarPick pick;
    unsigned nFilterBit = 0;

    bool IsCached() const { return !strCache.isEmpty(); }
};

// What a click on an item asks for.
struct SIDE_BAR_ACTION
{
    enum class Type
    {
        None,
        // Post the pick code to the view.
        Post,
        // Read the group's values from the databases again.
        Refresh,
        // Send a query record made from the item's text.
        Pick,
    };
    Type type = Type::None;
    int nPick = 0;
};

class CSideBarGroups
{
public:
    static constexpr QStringView QUERIES_TITLE = u"Queries";
    static constexpr QStringView ICON_SIZE_NAME = u"CReportSideBar::SHB_ICONSIZE";
    static constexpr int ICONS_LARGE = 1;
    static constexpr int ICONS_SMALL = 2;

    // Every value group, in the order in which the bar creates them.
    static std::span<const SIDE_BAR_GROUP> All();
    // The value groups of a kind, in that order; none for Other and for numbers without a kind.
    static std::vector<const SIDE_BAR_GROUP*> GroupsOf(int nPlatform);
    // Whether a bar of the kind has the "Queries" group (all but the system audit).
    static bool HasQueries(int nPlatform);

    // The saved queries of a kind (Windows, Syslog, SNMP, OpenVMS, All Data); null for the others.
    static CLogQueryDefsCore* SavedQueries(int nPlatform);
    // "Create New", "Edit Query", "- Default -", the four time frames, then the saved queries of
    // the kind by name with their indices.
    static std::vector<SIDE_BAR_ITEM> QueriesItems(int nPlatform);
    // "Refresh" (cached groups only), "- Default -", then the values: the cached or fixed names
    // sorted without regard to case.
    static std::vector<SIDE_BAR_ITEM> ValueItems(const SIDE_BAR_GROUP& group);

    static SIDE_BAR_ACTION ClickAction(bool bQueriesGroup, quint32 nData);

    // The query record of a value pick of a report group: the kind's defaults with the value as
    // its one restriction, named "<group> = <value>". Null for a system-audit group.
    static std::unique_ptr<CLogQueryCore> MakeQuery(const SIDE_BAR_GROUP& group, const QString& strValue);
    // The nMsgApplyQuery code of a query record of the group's kind.
    static int ApplyKind(const SIDE_BAR_GROUP& group);
    static SYSAUDIT_PICK MakeSysAuditPick(const SIDE_BAR_GROUP& group, const QString& strValue);

    // The group's cached values, as the profile keeps them.
    static QStringList CachedValues(const SIDE_BAR_GROUP& group);
    // Reads the distinct non-empty values of the group's column from each data source in turn
    // (one that cannot be read adds none; the database layer logs why), sorts them with case
    // and without repeats, and keeps them as the group's cache. Returns the values.
    static QStringList RefreshValues(const SIDE_BAR_GROUP& group, CLogDatabase& database,
                                     const QStringList& astrDsns);

    // The Syslog facility names that the "Facility" group lists, and the number of a name.
    static std::optional<unsigned> SyslogFacilityNumber(QStringView strName);
    static std::optional<unsigned> SyslogSeverityNumber(QStringView strName);
};
