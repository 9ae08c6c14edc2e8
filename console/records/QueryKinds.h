// What the query definitions know of each data kind: one row per kind with its text filters and
// value lists, and the tables of time ranges and OpenVMS message types. The query classes, their
// composition and their files read these tables, so a fact of a kind is written once.
//
// The filter texts of a query (and of the value-list dialogs) have one syntax: values joined by
// "|", the whole text beginning with "=" when the values must match exactly, else a value matches
// when the column contains it. Every piece between two bars is a value, an empty one included.
// Two escapes let a record's own text become a filter that matches it: "\|" is a bar inside a
// value, and a backslash in front of the first value takes an "=" that begins it ("\=a", also
// "\\=a" for "\=a") as no exact-match mark. Every other backslash is the character itself, so
// "C:\_x" typed in a dialog stays "C:\_x".
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// Flag bits that every kind shares.
inline constexpr unsigned QUERY_FLAG_FROM = 1;
inline constexpr unsigned QUERY_FLAG_TO = 2;
inline constexpr unsigned QUERY_FLAG_RANGE = 4;

// Period codes of a query's Range; other values are seconds back from now, 0 none.
inline constexpr unsigned QUERY_RANGE_THIS_MONTH = 0x7FFFFFFA;
inline constexpr unsigned QUERY_RANGE_THIS_WEEK = 0x7FFFFFFB;
inline constexpr unsigned QUERY_RANGE_LAST_MONTH = 0x7FFFFFFC;
inline constexpr unsigned QUERY_RANGE_LAST_WEEK = 0x7FFFFFFD;
inline constexpr unsigned QUERY_RANGE_YESTERDAY = 0x7FFFFFFE;
inline constexpr unsigned QUERY_RANGE_TODAY = 0x7FFFFFFF;

struct QUERY_RANGE
{
    QStringView strText;
    unsigned nRange;
};

// The rows of the range lists of the query dialogs, the side bar and the web reports, in order.
extern const QUERY_RANGE QUERY_RANGES[24];

// The text of a range value; empty for one that no row carries.
QString QueryRangeText(unsigned nRange);

// "Today", "This week" ... for a period code; nothing for seconds.
std::optional<QStringView> QueryPeriodName(unsigned nRange);

struct OPENVMS_MESSAGE_TYPE
{
    unsigned nCode;
    QStringView strText;
};

// The OpenVMS audit message types, in code order.
extern const OPENVMS_MESSAGE_TYPE OPENVMS_MESSAGE_TYPES[33];

// The text of a code; empty for a code not in the table.
QString OpenVMSMessageTypeText(unsigned nCode);
// The first code whose text equals strText (case and all).
std::optional<unsigned> OpenVMSMessageTypeCode(QStringView strText);

// One text filter of a kind.
struct QUERY_FILTER
{
    // The field name in the query class and its files.
    QStringView strField;
    QStringView strColumn;
    unsigned nFlag;
    // The key of its line in the kind's definitions file; 0: the file does not keep it.
    unsigned nFileKey;
    // Compared as a number, exact or not (Windows event identifiers).
    bool bNumeric = false;
    // Compared with the column's low 16 bits, the event identifier as the list shows it: rows
    // may hold it with its severity and facility bits.
    bool bLowWord = false;
};

enum class QueryListType
{
    // Texts compared exactly.
    Texts,
    // Numbers compared as numbers.
    Numbers,
    // OpenVMS message-type codes, compared as their texts.
    MessageTypes,
    // Windows event-type bits.
    EventTypeBits,
};

// One value list of a kind: a list that restricts the query whenever it is not empty.
struct QUERY_LIST
{
    QStringView strField;
    QStringView strColumn;
    QueryListType type;
    unsigned nFileKey;
    // For a text list of fixed values: the values as the rows store them. A value that differs only
    // in case is compared in this spelling, so a query file written with "Audit success" still
    // selects the rows stored as "Audit Success".
    std::span<const QStringView> astrStored = {};
};

// A text list's value in the spelling the rows store it, else the value itself.
QString StoredListValue(const QUERY_LIST& list, const QString& strValue);

struct QUERY_KIND
{
    QStringView strName;
    QStringView strTable;
    QStringView strTimeColumn;
    // The time in descriptions; empty for the kind without descriptions.
    QStringView strTimeLabel;
    // From and To are whole days: 00:00:00 and 23:59:59 of their dates.
    bool bDateOnly;
    // Contains values are written with "[%]", "[_]" and "[[]" in the stored statement.
    bool bLikeBrackets;
    // In the order of the conditions they give.
    std::span<const QUERY_FILTER> filters;
    std::span<const QUERY_LIST> lists;
    // The flags of a query made from a record.
    unsigned nRecordFlags;
};

extern const QUERY_KIND QUERY_KIND_ALL;
extern const QUERY_KIND QUERY_KIND_OPENVMS;
extern const QUERY_KIND QUERY_KIND_OTHER;
extern const QUERY_KIND QUERY_KIND_SNMP;
extern const QUERY_KIND QUERY_KIND_SYSLOG;
extern const QUERY_KIND QUERY_KIND_WINDOWS;

// ---- Filter texts ---------------------------------------------------------------------------------

// One value of a filter text, without the backslashes of its escapes.
struct FILTER_VALUE
{
    QString strValue;
};

struct FILTER_TEXT
{
    bool bExact = false;
    // Every piece between the bars: "a||b" is three values, the middle one empty. An empty text
    // (or a lone "=") has none.
    std::vector<FILTER_VALUE> values;
};

FILTER_TEXT ParseFilterText(QStringView strText);

// The pieces of a filter text as they are written, escapes and all, for editing them one by one:
// whether the text begins with the exact-match "=", and the text after it split at every bar that
// is not written "\|". An empty rest gives no piece.
struct FILTER_PIECES
{
    bool bExact = false;
    QStringList astrPieces;
};
FILTER_PIECES SplitFilterText(QStringView strText);

// The filter text that matches strValue itself (contains): each "|" gets a backslash, and so does
// a value that begins with "=" (after any backslashes).
QString EscapeFilterValue(QStringView strValue);

// Whether a value compared as a number may stand in a statement as it is written: 1 to 10 decimal
// digits (what a 32-bit column holds) and nothing else, not even a line feed after them.
bool IsNumberValue(QStringView strValue);
