// What the query dialogs know of each data kind, apart from any widget: the rows of the three
// drop-down lists, and per kind its template, its text-filter rows and its lists of values (tick
// boxes or a check list) with the query list each one feeds. The dialog base reads these tables,
// so the five dialogs differ in data, not in code.
#pragma once

#include "console/records/LogQuery.h"
#include "console/records/QueryKinds.h"
#include "console/ui/AnchorEngine.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

// Controls that every query dialog has, besides OK (IDOK) and Cancel (IDCANCEL).
namespace QueryDlgId {
inline constexpr qint32 FROM = 1010;
inline constexpr qint32 FROM_DATE = 1011;
inline constexpr qint32 TO = 1012;
inline constexpr qint32 TO_DATE = 1013;
inline constexpr qint32 RANGE = 1014;
inline constexpr qint32 RANGE_LIST = 1015;
inline constexpr qint32 MAX_ENTRIES = 1016;
inline constexpr qint32 DATE_SORT = 1018;
inline constexpr qint32 SQL_TEXT = 1026;
inline constexpr qint32 APPLY = 1028;
inline constexpr qint32 SQL_GROUP = 1029;
inline constexpr qint32 TITLE = 1037;
inline constexpr qint32 COPY_SQL = 1061;
inline constexpr qint32 NOTE_PICTURE = 1133;
inline constexpr qint32 NOTE = 1134;
inline constexpr qint32 FROM_TIME = 1269;
inline constexpr qint32 TO_TIME = 1270;
inline constexpr qint32 FROM_START_OF_DAY = 1271;
inline constexpr qint32 TO_END_OF_DAY = 1272;
// Under the SQL preview: the values that the query leaves out (a number filter's text that is no
// number); hidden while there are none.
inline constexpr qint32 REFUSED_VALUES = 1300;
} // namespace QueryDlgId

struct QUERY_DLG_ROW
{
    QStringView strText;
    unsigned nData;
};

// "10" ... "250,000", and "Oldest" (1) / "Newest" (2).
extern const QUERY_DLG_ROW QUERY_MAX_ENTRIES[14];
extern const QUERY_DLG_ROW QUERY_DATE_SORT[2];
inline constexpr unsigned QUERY_SORT_OLDEST = 1;
inline constexpr unsigned QUERY_SORT_NEWEST = 2;
// What a new dialog selects before the query's own values.
inline constexpr unsigned QUERY_DEFAULT_MAX_ENTRIES = CLogQueryCore::DEFAULT_MAX_RECORDS;
inline constexpr unsigned QUERY_DEFAULT_RANGE = 604800;

// The Max entries rows for a stored maximum: the fixed rows, and the stored value in its numeric
// place when no row carries it, so that a maximum written into a definitions file by hand is
// shown and kept rather than replaced. A maximum of 0 (a file without one) gets no row: the
// dialog then selects the default maximum.
std::vector<QUERY_DLG_ROW> MaxEntriesRows(unsigned nStored, std::vector<QString>& astrTexts);

// The caption of the value list opened from a text-filter row: its tick box's caption without
// "&" and ":" ("Fr&om:" gives "From", "Data: OID:" gives "Data OID").
QString ValueListCaption(QStringView strTickCaption);

// One text filter of a dialog: its tick box, the edit that feeds the query field, and the "?"
// button that opens the value list for it.
struct QUERY_DLG_FILTER
{
    qint32 nCheck;
    QStringView strCaption;
    qint32 nEdit;
    qint32 nButton;
    // The query's field (QUERY_FILTER::strField); its flag bit comes from the query kind.
    QStringView strField;
    bool bMultiLine = false;
};

// One value of a list of values: a tick box (with its id) or a check-list item (id 0).
struct QUERY_DLG_CHOICE
{
    qint32 nID;
    QStringView strText;
    unsigned nValue;
    // The text that a text list keeps, as the rows hold it; empty: the caption.
    QStringView strStored = {};

    QStringView StoredText() const { return strStored.isEmpty() ? strText : strStored; }
};

enum class QueryChoiceTarget
{
    // The query's text list: the texts of the ticked values, in the order of the values.
    TextList,
    // The query's number list: the codes of the checked items, in list order.
    NumberList,
    // The Windows event types: the OR of the bits of the ticked values.
    EventTypeBits,
};

enum class QueryChoicePlace
{
    // A group of tick boxes under "General".
    BesideFields,
    // A check list under "Fields" (and, for a second one, under "General"), or across the dialog
    // when it is the only one.
    BelowGroups,
};

struct QUERY_DLG_CHOICES
{
    // The caption of the group of tick boxes; for a check list, which has no caption, its
    // accessible name.
    QStringView strGroup;
    // The check list's id; 0 for tick boxes.
    qint32 nListID;
    QueryChoicePlace place;
    QueryChoiceTarget target;
    // The position of the list in the query kind's table (QUERY_KIND::lists).
    int nList;
    std::span<const QUERY_DLG_CHOICE> values;
};

struct QUERY_DLG_KIND
{
    const QUERY_KIND* pQueryKind;
    quint32 nTemplate;
    QStringView strCaption;
    // Date and time pickers with the "<" buttons; else date pickers alone.
    bool bTimePickers;
    // From and To exclude Range.
    bool bExclusiveTime;
    // The longest title the dialog accepts; 0 for no limit.
    int nTitleLimit;
    std::span<const QUERY_DLG_FILTER> filters;
    std::span<const QUERY_DLG_CHOICES> choices;
    std::span<const ANCHOR_ITEM> anchors;
};

extern const QUERY_DLG_KIND QUERY_DLG_ALL;
extern const QUERY_DLG_KIND QUERY_DLG_OPENVMS;
extern const QUERY_DLG_KIND QUERY_DLG_SNMP;
extern const QUERY_DLG_KIND QUERY_DLG_SYSLOG;
extern const QUERY_DLG_KIND QUERY_DLG_WINDOWS;

// The dialog of a query kind; null for the kind without one (Other).
const QUERY_DLG_KIND* FindQueryDlgKind(const QUERY_KIND& queryKind);

// The position of a field in the query kind's filter table; -1 when it has none of that name.
int QueryFilterIndex(const QUERY_KIND& queryKind, QStringView strField);

// The values of a list that a query selects, as the dialog ticks them: for each value, whether
// the query's list holds it (a text list compares the stored texts in any case, so that a list
// written by hand or by an older dialog ticks its boxes; a number list codes, the event types
// bits).
std::vector<bool> SelectedChoices(const QUERY_DLG_CHOICES& choices, const CLogQueryCore& query);
// Sets the query's list from the ticked values, given in the order the dialog shows them.
void StoreChoices(const QUERY_DLG_CHOICES& choices, const std::vector<const QUERY_DLG_CHOICE*>& apTicked,
                  CLogQueryCore& query);
