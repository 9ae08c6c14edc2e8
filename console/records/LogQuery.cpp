/*
 * Turns one query's saved settings into SQL text and readable summaries, for whichever data kind
 * its QUERY_KIND row describes. CollectConditions reads the enabled filters, the lists, the
 * event-type bits, the lowest prime key and the unread flag, and makes one CONDITION for each.
 * Compose adds the time bounds and writes the conditions out, either in the stored form (no
 * dialect) or in a given CSqlDialect's syntax. BuildSQL keeps the stored form in the query's
 * members and logs each refused value once per run through FirstTimeSaid. GetDescription and
 * GetTimeFrameText describe the same flags and dates in words.
 */
#include "console/records/LogQuery.h"

#include "Common/ActivityLog.h"
#include "Common/Clock.h"
#include "platform/odbc/SqlDialect.h"

#include <QDate>
#include <QMutex>
#include <QSet>

// One column test. Compose joins its values with OR and writes each one as op says; separate
// conditions are joined with AND.
struct CLogQueryCore::CONDITION
{
    QStringView strColumn;
    Operator op;
    std::vector<FILTER_VALUE> values;
    // The database compares the column's low 16 bits (QUERY_FILTER::bLowWord).
    bool bLowWord = false;
};

namespace {

COleDateTime Now()
{
    return COleDateTime(CClock::Get().Now());
}

// A date counts as set only if it is valid and differs from a default-built COleDateTime, so a
// cleared bound adds no condition and no text.
bool IsGiven(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid && !(dt == COleDateTime());
}

FILTER_VALUE Plain(const QString& strValue)
{
    return {strValue};
}

QDate DateOf(const COleDateTime& dt)
{
    return QDate(dt.GetYear(), dt.GetMonth(), dt.GetDay());
}

// One end of a time condition: the date, and the time of day as text.
struct TIME_BOUND
{
    QDate date;
    int nHour;
    int nMinute;
    int nSecond;
    // True writes ">=" against the time column, false writes "<=".
    bool bAtLeast;
};

TIME_BOUND Bound(const COleDateTime& dt, bool bAtLeast)
{
    return {DateOf(dt), dt.GetHour(), dt.GetMinute(), dt.GetSecond(), bAtLeast};
}

// DayStart and DayEnd bound a whole day at both ends: 00:00:00 through 23:59:59.
TIME_BOUND DayStart(const QDate& date)
{
    return {date, 0, 0, 0, true};
}

TIME_BOUND DayEnd(const QDate& date)
{
    return {date, 23, 59, 59, false};
}

// Hour 7, minute 3 and second 9 come out as "07:03:09" after the yyyy-MM-dd date.
QString BoundText(const TIME_BOUND& bound)
{
    return QStringLiteral("%1 %2:%3:%4")
        .arg(bound.date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(bound.nHour, 2, 10, QChar(u'0'))
        .arg(bound.nMinute, 2, 10, QChar(u'0'))
        .arg(bound.nSecond, 2, 10, QChar(u'0'));
}

TIMESTAMP_STRUCT BoundTimestamp(const TIME_BOUND& bound)
{
    // Value-initialised, so any field not set below, such as the fraction, stays 0.
    TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<std::int16_t>(bound.date.year());
    ts.month = static_cast<std::uint16_t>(bound.date.month());
    ts.day = static_cast<std::uint16_t>(bound.date.day());
    ts.hour = static_cast<std::uint16_t>(bound.nHour);
    ts.minute = static_cast<std::uint16_t>(bound.nMinute);
    ts.second = static_cast<std::uint16_t>(bound.nSecond);
    return ts;
}

// The time bounds of a range code at the clock's now.
std::vector<TIME_BOUND> RangeBounds(unsigned nRange)
{
    const COleDateTime now = Now();
    const QDate today = DateOf(now);
    // dayOfWeek counts Monday as 1 and Sunday as 7, so on a Wednesday (3) this steps back 2 days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    // Named ranges that run up to now (today, this week, this month) have only a start bound. Past
    // ranges (yesterday, last week, last month) have both a start and an end.
    switch (nRange) {
    case 0:
        return {};
    case QUERY_RANGE_TODAY:
        return {DayStart(today)};
    case QUERY_RANGE_THIS_WEEK:
        return {DayStart(monday)};
    case QUERY_RANGE_THIS_MONTH:
        return {DayStart(firstOfMonth)};
    case QUERY_RANGE_YESTERDAY:
        return {DayStart(today.addDays(-1)), DayEnd(today.addDays(-1))};
    case QUERY_RANGE_LAST_WEEK:
        return {DayStart(monday.addDays(-7)), DayEnd(monday.addDays(-1))};
    case QUERY_RANGE_LAST_MONTH:
        // Runs from the first of the previous month to the day before this month's first, so month
        // lengths need no handling.
        return {DayStart(firstOfMonth.addMonths(-1)), DayEnd(firstOfMonth.addDays(-1))};
    default:
        break;
    }
    // Any code not named above is a number of seconds before now. For example, 90061 splits into 1
    // day, 1 hour, 1 minute and 1 second.
    const COleDateTimeSpan span(long(nRange / 86400), int(nRange / 3600 % 24), int(nRange / 60 % 60),
                                int(nRange % 60));
    return {Bound(now - span, true)};
}

// A contains value as the stored statement writes it.
QString StoredLikeValue(const FILTER_VALUE& value, bool bBrackets)
{
    // Quotes are always doubled. With brackets, '[' becomes "[[]" and % or _ become "[%]" or
    // "[_]", so they match literally: 50%_a'b becomes 50[%][_]a''b.
    QString strOut;
    for (const QChar ch : value.strValue) {
        if (ch == u'\'')
            strOut += QStringLiteral("''");
        else if (bBrackets && ch == u'[')
            strOut += QStringLiteral("[[]");
        else if (bBrackets && (ch == u'%' || ch == u'_'))
            strOut += u'[' + QString(ch) + u']';
        else
            strOut += ch;
    }
    return strOut;
}

} // namespace

// Only a pointer to the kind is kept, so the kind row must outlive the query.
CLogQueryCore::CLogQueryCore(const QUERY_KIND& kind) : m_pKind(&kind)
{
    Clear();
}

CLogQueryCore& CLogQueryCore::operator=(const CLogQueryCore& other)
{
    // Because the kind pointer is copied, the target composes for the source's kind from then on.
    m_pKind = other.m_pKind;
    m_strName = other.m_strName;
    m_strSQL = other.m_strSQL;
    m_bDescending = other.m_bDescending;
    m_bUnreadOnly = other.m_bUnreadOnly;
    m_nMinPrimeKey = other.m_nMinPrimeKey;
    m_nFlags = other.m_nFlags;
    m_nRange = other.m_nRange;
    m_nMaxRecords = other.m_nMaxRecords;
    m_dtFrom = other.m_dtFrom;
    m_dtTo = other.m_dtTo;
    m_astrFilters = other.m_astrFilters;
    m_aastrLists = other.m_aastrLists;
    m_aanLists = other.m_aanLists;
    m_nEventTypes = other.m_nEventTypes;
    m_astrRefused = other.m_astrRefused;
    return *this;
}

// Both dates are set to now, not to a default date, so IsGiven treats them as set. The Select,
// OrderBy, Where and refusal members are left as they are.
void CLogQueryCore::Clear()
{
    const COleDateTime now = Now();
    m_dtFrom = now;
    m_dtTo = now;
    m_strName.clear();
    m_strSQL.clear();
    m_bDescending = FALSE;
    m_bUnreadOnly = FALSE;
    m_nMinPrimeKey = 0;
    m_nFlags = 0;
    m_nRange = 0;
    m_nMaxRecords = 0;
    m_nEventTypes = 0;
    for (QString& strFilter : m_astrFilters)
        strFilter.clear();
    for (QStringList& astrList : m_aastrLists)
        astrList.clear();
    // Fresh lists, not emptied ones: Qt compares lists of numbers with memcmp, and an emptied
    // list (it keeps its buffer) compared with a fresh one would hand it a null pointer.
    for (CUIntArray& anList : m_aanLists)
        anList = CUIntArray();
}

// The flags stay 0 after Clear, so these dates and the range only enter the statement once a flag
// enables them. Until then this BuildSQL yields just the table and the order.
void CLogQueryCore::SetDefaults()
{
    Clear();
    m_dtTo = Now();
    m_dtFrom = m_dtTo - COleDateTimeSpan(30, 0, 0, 0);
    m_nMaxRecords = DEFAULT_MAX_RECORDS;
    m_bDescending = TRUE;
    m_nRange = 604800;
    m_strName = QStringLiteral("Default Query");
    BuildSQL();
}

std::vector<CLogQueryCore::CONDITION> CLogQueryCore::CollectConditions() const
{
    const QUERY_KIND& kind = Kind();
    std::vector<CONDITION> conditions;
    for (size_t i = 0; i < kind.filters.size(); ++i) {
        const QUERY_FILTER& filter = kind.filters[i];
        // A filter counts only when its flag bit is set, whatever text it holds.
        if (!(m_nFlags & filter.nFlag))
            continue;
        FILTER_TEXT text = ParseFilterText(m_astrFilters[i]);
        // Numbers are typed with blanks around the bars ("100 | 200").
        if (filter.bNumeric) {
            for (FILTER_VALUE& value : text.values)
                value.strValue = value.strValue.trimmed();
        }
        // Numeric filters compare as numbers. Otherwise a text that ParseFilterText marks as exact
        // is compared with "=", and any other text with LIKE.
        const Operator op = filter.bNumeric ? Operator::Number
                            : text.bExact   ? Operator::Equals
                                            : Operator::Contains;
        conditions.push_back({filter.strColumn, op, std::move(text.values), filter.bLowWord});
    }
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        const QUERY_LIST& list = kind.lists[i];
        if (list.type != QueryListType::EventTypeBits)
            continue;
        CONDITION condition{list.strColumn, Operator::Number, {}};
        // Each set bit becomes one value, in this fixed order. With no bits set the condition has
        // no values and Compose drops it. No flag gates this condition.
        for (unsigned nBit : {4u, 2u, 1u, 8u, 16u}) {
            if (m_nEventTypes & nBit)
                condition.values.push_back(Plain(QString::number(nBit)));
        }
        conditions.push_back(std::move(condition));
    }
    // A lowest prime key of 0 means no lower bound.
    if (m_nMinPrimeKey != 0)
        conditions.push_back({u"FLD_PRIME_KEY", Operator::AtLeast, {Plain(QString::number(m_nMinPrimeKey))}});
    if (m_bUnreadOnly)
        conditions.push_back({u"FLD_READ", Operator::Number, {Plain(QStringLiteral("0"))}});
    // No flag gates the lists either. An empty list gives a condition with no values, which
    // Compose drops.
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        const QUERY_LIST& list = kind.lists[i];
        CONDITION condition{list.strColumn, Operator::Equals, {}};
        switch (list.type) {
        case QueryListType::Texts:
            for (const QString& strValue : m_aastrLists[i])
                condition.values.push_back(Plain(StoredListValue(list, strValue)));
            break;
        case QueryListType::Numbers:
            condition.op = Operator::Number;
            for (quint32 nValue : m_aanLists[i])
                condition.values.push_back(Plain(QString::number(nValue)));
            break;
        case QueryListType::MessageTypes:
            // The list holds codes, but the column stores their names, so each code is turned into
            // its text and compared with "=".
            for (quint32 nCode : m_aanLists[i])
                condition.values.push_back(Plain(OpenVMSMessageTypeText(nCode)));
            break;
        case QueryListType::EventTypeBits:
            // Already added above, before the prime-key and unread conditions.
            continue;
        }
        conditions.push_back(std::move(condition));
    }
    return conditions;
}

// A null dialect gives the stored form: bracketed columns, ODBC "{ ts }" timestamps and quotes
// escaped here.
QUERY_TEXTS CLogQueryCore::Compose(const CSqlDialect* pDialect) const
{
    const QUERY_KIND& kind = Kind();
    QUERY_TEXTS texts;
    const QStringView strTime = kind.strTimeColumn;
    // A row without a time sorts as the earliest on every database: last when newest come first.
    texts.strOrderBy = (pDialect ? pDialect->OrderByColumn(strTime, m_bDescending)
                                 : QStringLiteral("%1 %2").arg(strTime, m_bDescending ? u"DESC" : u"ASC")) +
                       QStringLiteral(", FLD_PRIME_KEY DESC");

    const auto column = [&](QStringView strColumn) {
        return pDialect ? pDialect->QuoteIdentifier(strColumn) : u'[' + strColumn.toString() + u']';
    };
    QStringList astrConditions;
    const auto addTime = [&](const TIME_BOUND& bound) {
        const QString strValue = pDialect ? pDialect->TimestampLiteral(BoundTimestamp(bound))
                                          : QStringLiteral("{ ts '%1' }").arg(BoundText(bound));
        astrConditions.append(column(strTime) +
                              (bound.bAtLeast ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + strValue);
    };
    // Kinds that store only dates widen From and To to whole days.
    if ((m_nFlags & QUERY_FLAG_FROM) && IsGiven(m_dtFrom))
        addTime(kind.bDateOnly ? DayStart(DateOf(m_dtFrom)) : Bound(m_dtFrom, true));
    if ((m_nFlags & QUERY_FLAG_TO) && IsGiven(m_dtTo))
        addTime(kind.bDateOnly ? DayEnd(DateOf(m_dtTo)) : Bound(m_dtTo, false));
    // Range bounds are added alongside any From and To bounds, and all of them are joined with
    // AND.
    if (m_nFlags & QUERY_FLAG_RANGE) {
        for (const TIME_BOUND& bound : RangeBounds(m_nRange))
            addTime(bound);
    }

    for (const CONDITION& condition : CollectConditions()) {
        // The stored statement keeps the plain column, as it always was written.
        const QString strColumn = pDialect && condition.bLowWord
                                      ? pDialect->LowWord(column(condition.strColumn))
                                      : column(condition.strColumn);
        QStringList astrPieces;
        bool bRefused = false;
        for (const FILTER_VALUE& value : condition.values) {
            switch (condition.op) {
            case Operator::Contains:
                if (pDialect) {
                    QString strPattern = pDialect->EscapeLike(value.strValue);
                    strPattern = pDialect->StringLiteral(u'%' + strPattern + u'%');
                    astrPieces.append(pDialect->CaseInsensitiveLike(strColumn, strPattern) +
                                      pDialect->LikeEscapeClause());
                } else {
                    // The stored form escapes the value through StoredLikeValue and adds no ESCAPE
                    // clause.
                    astrPieces.append(strColumn + QStringLiteral(" LIKE '%") +
                                      StoredLikeValue(value, kind.bLikeBrackets) + QStringLiteral("%'"));
                }
                break;
            case Operator::Equals:
                astrPieces.append(
                    strColumn + QStringLiteral(" = ") +
                    (pDialect
                         ? pDialect->StringLiteral(value.strValue)
                         : u'\'' + QString(value.strValue).replace(u'\'', QStringLiteral("''")) + u'\''));
                break;
            case Operator::AtLeast:
            case Operator::Number:
                // A refused value adds no piece, but the condition's other values still apply: "1
                // | x" keeps only "= 1".
                if (!IsNumberValue(value.strValue)) {
                    bRefused = true;
                    texts.astrRefused.append(
                        QStringLiteral("The value \"%1\" for %2 is no number and was left out")
                            .arg(value.strValue, condition.strColumn));
                    break;
                }
                astrPieces.append(
                    strColumn +
                    (condition.op == Operator::AtLeast ? QStringLiteral(" >= ") : QStringLiteral(" = ")) +
                    value.strValue);
                break;
            }
        }
        // A condition with no values and no refusals adds nothing at all.
        if (astrPieces.isEmpty()) {
            // Leaving out refused values must never widen the selection.
            if (bRefused)
                astrConditions.append(QStringLiteral("1 = 0"));
            continue;
        }
        // With several values, each piece is bracketed: "(a = 1) OR (a = 2)".
        if (astrPieces.size() > 1) {
            for (QString& strPiece : astrPieces)
                strPiece = u'(' + strPiece + u')';
        }
        astrConditions.append(astrPieces.join(QStringLiteral(" OR ")));
    }

    // Two conditions give "(c1) AND (c2) ", ending in a blank that the following text relies on.
    for (qsizetype i = 0; i < astrConditions.size(); ++i)
        texts.strWhere +=
            (i ? QStringLiteral("AND (") : QStringLiteral("(")) + astrConditions[i] + QStringLiteral(") ");
    if (pDialect) {
        texts.strSQL = pDialect->SelectStatement(QStringLiteral("*"), kind.strTable, texts.strWhere,
                                                 texts.strOrderBy, 0);
    } else {
        texts.strSQL = QStringLiteral("SELECT FROM ") + kind.strTable.toString() + u' ';
        if (!texts.strWhere.isEmpty())
            texts.strSQL += QStringLiteral("WHERE ") + texts.strWhere;
        texts.strSQL += QStringLiteral("ORDER BY ") + texts.strOrderBy;
    }
    return texts;
}

namespace {

// A query is built again at every refresh of its window and at every step of its editing: the
// Logfile says each refusal once a run, not once a build.
bool FirstTimeSaid(const QString& strLine)
{
    // Shared by every query and thread for the whole run, and guarded by the mutex. The set only
    // ever grows.
    static QMutex s_mutex;
    static QSet<QString> s_said;
    const QMutexLocker lock(&s_mutex);
    if (s_said.contains(strLine))
        return false;
    s_said.insert(strLine);
    return true;
}

} // namespace

void CLogQueryCore::BuildSQL(bool bLogRefused)
{
    // Always the stored form; a dialect's form is only returned by ComposeFor and never kept.
    QUERY_TEXTS texts = Compose(nullptr);
    m_strSelect.clear();
    m_strSQL = texts.strSQL;
    m_strOrderBy = texts.strOrderBy;
    m_strWhere = texts.strWhere;
    m_astrRefused = texts.astrRefused;
    // The refusals are kept in the query even when they are not logged, so a dialect can show
    // them.
    if (!bLogRefused)
        return;
    for (const QString& strLine : m_astrRefused) {
        if (FirstTimeSaid(strLine))
            CActivityLog::AddLine(LOG_WARNING, strLine);
    }
}

QUERY_TEXTS CLogQueryCore::ComposeFor(const CSqlDialect& dialect) const
{
    // Leaves the query's members untouched, unlike BuildSQL.
    return Compose(&dialect);
}

namespace {

// A date-time of a description or time frame: whole days for the date-only kinds.
QString DateText(const COleDateTime& dt, bool bDateOnly, bool bStart)
{
    // Date-only kinds show the day with the fixed time its bound in Compose uses.
    if (!bDateOnly)
        return dt.Format(QStringLiteral("%Y-%m-%d %H:%M:%S"));
    return dt.Format(QStringLiteral("%Y-%m-%d")) +
           (bStart ? QStringLiteral(" 00:00:00") : QStringLiteral(" 23:59:59"));
}

} // namespace

QString CLogQueryCore::GetDescription() const
{
    const QUERY_KIND& kind = Kind();
    const QString strLabel = kind.strTimeLabel.toString();
    QStringList astrParts;
    if ((m_nFlags & QUERY_FLAG_FROM) && IsGiven(m_dtFrom))
        astrParts.append(strLabel + QStringLiteral(" after ") + DateText(m_dtFrom, kind.bDateOnly, true));
    if ((m_nFlags & QUERY_FLAG_TO) && IsGiven(m_dtTo))
        astrParts.append(strLabel + QStringLiteral(" before ") + DateText(m_dtTo, kind.bDateOnly, false));
    // The range counts only when its flag is set and it is not 0.
    const unsigned nRange = (m_nFlags & QUERY_FLAG_RANGE) ? m_nRange : 0;
    if (nRange != 0) {
        const std::optional<QStringView> strPeriod = QueryPeriodName(nRange);
        // A range with a period name shows that name; any other range shows QueryRangeText of its
        // number.
        astrParts.append(strLabel + u' ' + (strPeriod ? strPeriod->toString() : QueryRangeText(nRange)));
    }
    QString strOut = QStringLiteral("Maxmimum of %1 records, ").arg(m_nMaxRecords);
    if (!astrParts.isEmpty()) {
        for (qsizetype i = 0; i < astrParts.size(); ++i)
            strOut += (i ? QStringLiteral("and ") : QString()) + astrParts[i] + u' ';
        strOut += QStringLiteral(", ");
    }
    strOut += QStringLiteral("sorted by ") + strLabel +
              (m_bDescending ? QStringLiteral(" (descending)") : QStringLiteral(" (ascending)")) + u'.';
    return strOut;
}

QString CLogQueryCore::GetTimeFrameText() const
{
    const QUERY_KIND& kind = Kind();
    QString strText;
    if ((m_nFlags & QUERY_FLAG_FROM) && IsGiven(m_dtFrom))
        strText = DateText(m_dtFrom, kind.bDateOnly, true);
    if ((m_nFlags & QUERY_FLAG_TO) && IsGiven(m_dtTo)) {
        if (!strText.isEmpty())
            strText += QStringLiteral(" to ");
        strText += DateText(m_dtTo, kind.bDateOnly, false);
    }
    // The range phrase starts with a blank, so when it stands alone the text begins with one.
    if ((m_nFlags & QUERY_FLAG_RANGE) && m_nRange != 0) {
        const std::optional<QStringView> strPeriod = QueryPeriodName(m_nRange);
        const QString strPhrase = u' ' + (strPeriod ? strPeriod->toString() : QueryRangeText(m_nRange));
        if (!strText.isEmpty())
            strText += QStringLiteral(" and ");
        strText += strPhrase;
    }
    return strText;
}
