/*
 * Holds the constant tables the header declares and the functions that read them. Each kind's
 * filters and lists live in arrays in an unnamed namespace, and the six QUERY_KIND rows reach them
 * only through spans, so each span's length comes from its array. The range and message-type
 * lookups scan their tables from the start and return the first match. SplitFilterText,
 * ParseFilterText and EscapeFilterValue carry out the bar-and-backslash syntax between them: a
 * non-empty value passed through EscapeFilterValue parses back to that one value, not exact.
 */
#include "console/records/QueryKinds.h"

#include "console/records/LogRecords.h"

#include <QRegularExpression>

// clang-format off
const QUERY_RANGE QUERY_RANGES[24] = {
    {u"Last month", QUERY_RANGE_LAST_MONTH}, {u"Last week", QUERY_RANGE_LAST_WEEK},
    {u"Yesterday", QUERY_RANGE_YESTERDAY},   {u"Today", QUERY_RANGE_TODAY},
    {u"This week", QUERY_RANGE_THIS_WEEK},   {u"This month", QUERY_RANGE_THIS_MONTH},
    {u"Last 1 hour", 3600},     {u"Last 2 hours", 7200},    {u"Last 3 hours", 10800},
    {u"Last 4 hours", 14400},   {u"Last 5 hours", 18000},   {u"Last 6 hours", 21600},
    {u"Last 12 hours", 43200},  {u"Last 24 hours", 86400},  {u"Last 2 days", 172800},
    {u"Last 3 days", 259200},   {u"Last 4 days", 345600},   {u"Last 5 days", 432000},
    {u"Last 6 days", 518400},   {u"Last 7 days", 604800},   {u"Last 15 days", 1296000},
    {u"Last 30 days", 2592000}, {u"Last 60 days", 5184000}, {u"Last 90 days", 7776000},
};

// Codes run from 1 to 33 in order, but both lookups below match on the code or text rather than
// indexing, so a row's position means nothing to them.
const OPENVMS_MESSAGE_TYPE OPENVMS_MESSAGE_TYPES[33] = {
    {1, u"Audit server control message"},   {2, u"Change in auditable events"},
    {3, u"Breakin attempt"},                {4, u"Change to INSTALLed database"},
    {5, u"Login failure"},                  {6, u"Successful login"},
    {7, u"Successful logout"},              {8, u"Volume mount or dismount"},
    {9, u"Network proxy data base change"}, {10, u"Object access *** obsolete ***"},
    {11, u"UAF change"},                    {12, u"Rights database change"},
    {13, u"Customer application event"},    {14, u"CSS application event"},
    {15, u"Layered product event"},         {16, u"Privilege audit"},
    {17, u"Reserved message type code 1"},  {18, u"Reserved message type code 2"},
    {19, u"Reserved message type code 3"},  {20, u"Reserved message type code 4"},
    {21, u"System time modification"},      {22, u"SYSGEN parameter modification"},
    {23, u"Object creation"},               {24, u"Object deletion"},
    {25, u"Object deaccess"},               {26, u"Object access"},
    {27, u"Connection"},                    {28, u"Reserved Message type code 5"},
    {29, u"NCP command line auditing"},     {30, u"Process control auditing"},
    {31, u"Cluster visable object processing"}, {32, u"Distributed authentication"},
    {33, u"Persona event"},
};

namespace {

// Shared by the All Data and Other kinds; its flags 8 and 16 add up to the 24 both kinds use for a
// query made from a record.
const QUERY_FILTER FILTERS_ALL[] = {
    {u"ReceivedName", u"FLD_RECEIVED_NAME", 16, 109},
    {u"RecordText",   u"FLD_RECORD_TEXT",   8,  108},
};
// Only Severities names stored spellings (ALL_DATA_SEVERITIES), so StoredListValue can correct a
// severity's case, while a record type passes through as written.
const QUERY_LIST LISTS_ALL[] = {
    {u"Severities",  u"FLD_SEVERITY",    QueryListType::Texts, 110, ALL_DATA_SEVERITIES},
    {u"RecordTypes", u"FLD_RECORD_TYPE", QueryListType::Texts, 111},
};
const QUERY_LIST LISTS_OTHER[] = {
    {u"Severities", u"FLD_SEVERITY", QueryListType::Texts, 110},
};

// The first OpenVMS files kept only the message filter (108); the other filters got keys from 110
// on, so that a reloaded query is no wider than the saved one. Older files still read: their
// other filters come back empty.
const QUERY_FILTER FILTERS_OPENVMS[] = {
    {u"Event",        u"FLD_EVENT",         8,    110},
    {u"ReceivedName", u"FLD_RECEIVED_NAME", 32,   111},
    {u"Information",  u"FLD_INFORMATION",   16,   112},
    {u"Message",      u"FLD_MESSAGE",       64,   108},
    {u"Nodename",     u"FLD_NODENAME",      128,  113},
    {u"Subtype",      u"FLD_SUBTYPE",       256,  114},
    {u"Type",         u"FLD_TYPE",          512,  115},
    {u"Username",     u"FLD_USERNAME",      1024, 116},
};
const QUERY_LIST LISTS_OPENVMS[] = {
    {u"MessageTypes", u"FLD_TYPE", QueryListType::MessageTypes, 109},
};

// Each flag is a distinct bit from 8 to 8192 and each key from 108 to 119 is used once; the flags
// sum to 16376.
const QUERY_FILTER FILTERS_SNMP[] = {
    {u"AgentAddress",      u"FLD_AGENT_ADDRESS",      8,    119},
    {u"Trap",              u"FLD_TRAP",               4096, 108},
    {u"Community",         u"FLD_COMMUNITY",          8192, 110},
    {u"Enterprise",        u"FLD_ENTERPRISE",         256,  111},
    {u"SenderName",        u"FLD_SENDER_NAME",        16,   112},
    {u"SenderDescription", u"FLD_SENDER_DESCRIPTION", 128,  113},
    {u"SenderContact",     u"FLD_SENDER_CONTACT",     32,   114},
    {u"SenderLocation",    u"FLD_SENDER_LOCATION",    64,   115},
    {u"VarOid",            u"FLD_VAR_OID",            1024, 116},
    {u"VarString",         u"FLD_VAR_STRING",         2048, 117},
    {u"VarValue",          u"FLD_VAR_VALUE",          512,  118},
};

const QUERY_FILTER FILTERS_SYSLOG[] = {
    {u"ReceivedName", u"FLD_RECEIVED_NAME", 64, 113},
    {u"Hostname",     u"FLD_HOSTNAME",      8,  108},
    {u"Process",      u"FLD_PROCESS",       16, 109},
    {u"Message",      u"FLD_MESSAGE",       32, 110},
};
const QUERY_LIST LISTS_SYSLOG[] = {
    {u"Facilities", u"FLD_FACILITY", QueryListType::Numbers, 111},
    {u"Severities", u"FLD_SEVERITY", QueryListType::Numbers, 112},
};

const QUERY_FILTER FILTERS_WINDOWS[] = {
    {u"MachineName",   u"FLD_MACHINE_NAME",   8,   109},
    {u"SourceName",    u"FLD_SOURCE_NAME",    16,  110},
    {u"Username",      u"FLD_USERNAME",       32,  111},
    {u"Logfile",       u"FLD_LOGFILE",        64,  112},
    {u"EventID",       u"FLD_EVENT_ID",       128, 113, true, true},
    {u"EventCategory", u"FLD_EVENT_CATEGORY", 256, 114},
    {u"Text",          u"FLD_TEXT",           512, 115},
};
const QUERY_LIST LISTS_WINDOWS[] = {
    {u"EventTypes", u"FLD_EVENT_TYPE", QueryListType::EventTypeBits, 104},
};

} // namespace

// The SNMP query made from a record also gets the range bit, with a range of 0.
const QUERY_KIND QUERY_KIND_ALL = {u"ALL", u"TAB_ALL_999", u"FLD_TIMESTAMP", u"Timestamp", false, true,
                                   FILTERS_ALL, LISTS_ALL, 24};
// A query made from an OpenVMS record gets 1152, the Nodename (128) and Username (1024) filters
// only, not the message.
const QUERY_KIND QUERY_KIND_OPENVMS = {u"OpenVMS", u"TAB_VMS_001", u"FLD_TIMESTAMP", u"Timestamp", true, false,
                                       FILTERS_OPENVMS, LISTS_OPENVMS, 1152};
// The empty time label marks this as the kind without descriptions; its record flags equal those
// of All Data.
const QUERY_KIND QUERY_KIND_OTHER = {u"Other", u"TAB_OTHER_004", u"FLD_TIMESTAMP", {}, true, false,
                                     FILTERS_ALL, LISTS_OTHER, 24};
// An empty span for lists, so the kind has filters only; 16380 is all eleven filter bits (16376)
// plus QUERY_FLAG_RANGE (4).
const QUERY_KIND QUERY_KIND_SNMP = {u"SNMP", u"TAB_SNMP_001", u"FLD_TIME_WRITTEN", u"Archived", true, false,
                                    FILTERS_SNMP, {}, 16380};
const QUERY_KIND QUERY_KIND_SYSLOG = {u"Syslog", u"TAB_SYSLOG_001", u"FLD_TIMESTAMP", u"Timestamp", false, false,
                                      FILTERS_SYSLOG, LISTS_SYSLOG, 120};
const QUERY_KIND QUERY_KIND_WINDOWS = {u"Windows", u"TAB_WINDOWS_001", u"FLD_TIME_GENERATED", u"Generated", false,
                                       false, FILTERS_WINDOWS, LISTS_WINDOWS, 1016};
// clang-format on

QString StoredListValue(const QUERY_LIST& list, const QString& strValue)
{
    // A case-insensitive scan in which the first hit wins: "audit success" becomes "Audit Success"
    // when that is stored. No hit, or an empty astrStored, returns the value as passed.
    for (QStringView strStored : list.astrStored) {
        if (strStored.compare(strValue, Qt::CaseInsensitive) == 0)
            return strStored.toString();
    }
    return strValue;
}

QString QueryRangeText(unsigned nRange)
{
    // Matches on the value alone: 7200 gives "Last 2 hours", QUERY_RANGE_TODAY gives "Today", and
    // 0 or 100, carried by no row, give an empty string.
    for (const QUERY_RANGE& range : QUERY_RANGES) {
        if (range.nRange == nRange)
            return range.strText.toString();
    }
    return {};
}

std::optional<QStringView> QueryPeriodName(unsigned nRange)
{
    // QUERY_RANGE_THIS_MONTH is the lowest period code, so anything below it is a count of seconds
    // and returns nothing at once; 86400 never reaches the scan.
    if (nRange < QUERY_RANGE_THIS_MONTH)
        return std::nullopt;
    for (const QUERY_RANGE& range : QUERY_RANGES) {
        if (range.nRange == nRange)
            return range.strText;
    }
    return std::nullopt;
}

QString OpenVMSMessageTypeText(unsigned nCode)
{
    for (const OPENVMS_MESSAGE_TYPE& type : OPENVMS_MESSAGE_TYPES) {
        if (type.nCode == nCode)
            return type.strText.toString();
    }
    return {};
}

std::optional<unsigned> OpenVMSMessageTypeCode(QStringView strText)
{
    // The comparison is exact, so "login failure" in lower case gives no code.
    for (const OPENVMS_MESSAGE_TYPE& type : OPENVMS_MESSAGE_TYPES) {
        if (type.strText == strText)
            return type.nCode;
    }
    return std::nullopt;
}

namespace {

// The length of the run of backslashes that strValue begins with, when an "=" follows it; -1
// otherwise.
qsizetype BackslashesBeforeEquals(QStringView strValue)
{
    // Counts the leading backslashes: "=a" gives 0, one backslash and then "=a" gives 1, while
    // "a", "" and a value made only of backslashes give -1.
    qsizetype n = 0;
    while (n < strValue.size() && strValue[n] == u'\\')
        ++n;
    return n < strValue.size() && strValue[n] == u'=' ? n : -1;
}

} // namespace

// Only a backslash directly before a bar holds the two together; other backslashes are copied as
// they are. For example, "=a|b\|c" gives bExact and the pieces "a" and "b\|c".
FILTER_PIECES SplitFilterText(QStringView strText)
{
    FILTER_PIECES pieces;
    qsizetype i = 0;
    if (strText.startsWith(u'=')) {
        pieces.bExact = true;
        i = 1;
    }
    // Without this return, the final append would add one empty piece, so "" and "=" would each
    // get a value.
    if (i == strText.size())
        return pieces;
    QString strPiece;
    for (; i < strText.size(); ++i) {
        const QChar ch = strText[i];
        // Both characters go into the piece and i steps past the bar, so that bar does not split.
        if (ch == u'\\' && i + 1 < strText.size() && strText[i + 1] == u'|') {
            strPiece += ch;
            strPiece += strText[++i];
        } else if (ch == u'|') {
            pieces.astrPieces.append(strPiece);
            strPiece.clear();
        } else {
            strPiece += ch;
        }
    }
    pieces.astrPieces.append(strPiece);
    return pieces;
}

FILTER_TEXT ParseFilterText(QStringView strText)
{
    const FILTER_PIECES pieces = SplitFilterText(strText);
    FILTER_TEXT text;
    text.bExact = pieces.bExact;
    // Only the first value can be mistaken for the exact mark, so only it loses a backslash before
    // "="; one is removed however long the run, and two backslashes then "=a" leave one backslash
    // then "=a".
    for (qsizetype n = 0; n < pieces.astrPieces.size(); ++n) {
        QString strValue = pieces.astrPieces[n];
        // The escaped bar is undone only after the split, so it can never act as a separator.
        strValue.replace(QStringLiteral("\\|"), QStringLiteral("|"));
        // A first value that begins with "=" has one backslash in front of it.
        if (n == 0 && BackslashesBeforeEquals(strValue) > 0)
            strValue.remove(0, 1);
        text.values.push_back({strValue});
    }
    return text;
}

QString EscapeFilterValue(QStringView strValue)
{
    QString strOut;
    strOut.reserve(strValue.size() + 4);
    // The >= 0 test also covers a value that begins with "=" itself: "=a" becomes "\=a", which
    // ParseFilterText reads as the contains-value "=a".
    if (BackslashesBeforeEquals(strValue) >= 0)
        strOut += u'\\';
    for (const QChar ch : strValue) {
        // Backslashes that are not before a bar are copied unchanged, just as SplitFilterText
        // reads them; "a|b" becomes "a\|b".
        if (ch == u'|')
            strOut += u'\\';
        strOut += ch;
    }
    return strOut;
}

bool IsNumberValue(QStringView strValue)
{
    // Anchored as a whole: "^...$" would let a final line feed through, outside the number.
    static const QRegularExpression DIGITS(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,10}")));
    // "42" matches, while "", "12a" and the eleven-digit "12345678901" do not.
    return DIGITS.match(strValue).hasMatch();
}
