/*
 * Matches one record, given as parallel lists of field names and values, against an alarm
 * definition's criteria, then keeps the match times behind its threshold and repeat rules.
 * CAlarmFieldList gives each field name a small column key from the field table and caches
 * lowercase and numeric forms of values on first use. CAlarmCriterion parses
 * "field:operator:value" text into a column key and a CAlarmAlternatives of lowercase
 * alternatives. CAlarmDefinition parses its criteria again only when the list changes, ORs their
 * keys into a 64-bit mask, and tests only the record fields in that mask, stopping at the first
 * criterion that fails.
 */
#include "alarmsvc/AlarmMatching.h"

#include "Common/Clock.h"
#include "Common/StringEx.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceLog.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// Trace level of every alarm trace line here; IsTraced compares it with the log's trace filter.
constexpr int TRACE_ALARMS = 9;
// At most this much of a record value goes into a trace line.
constexpr int MAX_TRACED_VALUE = 100;

std::time_t Now()
{
    return static_cast<std::time_t>(CClock::Get().Now().toSecsSinceEpoch());
}

// Both sides arrive lowercased, the record through GetLowerValue and the alternative from the
// CAlarmAlternatives constructor, so text tests ignore case; an operator not listed here never
// holds.
bool HoldsText(const QString& strRecord, const QString& strAlternative, unsigned nOperator)
{
    switch (nOperator) {
    case ALARM_OP_TEXT_CONTAINS:
        return strRecord.contains(strAlternative);
    case ALARM_OP_TEXT_EXACT:
        return strRecord == strAlternative;
    case ALARM_OP_TEXT_NOT_CONTAINS:
        return !strRecord.contains(strAlternative);
    default:
        return false;
    }
}

// An operator that is not a number operator never holds.
bool HoldsNumber(qint32 nRecord, qint32 nAlternative, unsigned nOperator)
{
    switch (nOperator) {
    case ALARM_OP_NUMBER_EQUAL:
        return nRecord == nAlternative;
    case ALARM_OP_NUMBER_NOT_EQUAL:
        return nRecord != nAlternative;
    case ALARM_OP_NUMBER_LESS:
        return nRecord < nAlternative;
    case ALARM_OP_NUMBER_LESS_EQUAL:
        return nRecord <= nAlternative;
    case ALARM_OP_NUMBER_GREATER:
        return nRecord > nAlternative;
    case ALARM_OP_NUMBER_GREATER_EQUAL:
        return nRecord >= nAlternative;
    default:
        return false;
    }
}

// "Text does not contain" and "Number not equal to" need every alternative, the others one.
BOOL Result(qsizetype nHolding, qsizetype nAlternatives, unsigned nOperator)
{
    // Example with two alternatives and a record holding only the first: "does not contain" counts
    // 1 of 2 and gives FALSE, while "contains" gives TRUE because 1 > 0.
    const bool bAll = nOperator == ALARM_OP_TEXT_NOT_CONTAINS || nOperator == ALARM_OP_NUMBER_NOT_EQUAL;
    return (bAll ? nHolding == nAlternatives : nHolding > 0) ? TRUE : FALSE;
}

bool IsTraced()
{
    return CServiceLog::GetInstance().GetTraceFilter() >= TRACE_ALARMS;
}

// Compared char by char in a constexpr function so that IsFirstOfColumn and CountColumns can run
// at compile time for the static_assert below.
constexpr bool SameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Whether no row before this one has its column name.
constexpr bool IsFirstOfColumn(size_t nRow)
{
    for (size_t i = 0; i < nRow; ++i) {
        if (SameText(ALARM_FIELD_TABLE[i].strColumn, ALARM_FIELD_TABLE[nRow].strColumn))
            return false;
    }
    return true;
}

// Counts distinct column names, which is the highest key ColumnKey hands out; staying under 64
// keeps 1 << key inside the mask.
constexpr unsigned CountColumns()
{
    unsigned nColumns = 0;
    for (size_t i = 0; i < std::size(ALARM_FIELD_TABLE); ++i)
        nColumns += IsFirstOfColumn(i) ? 1 : 0;
    return nColumns;
}
// Every column key has its bit in a definition's 64-bit mask of the columns it names.
static_assert(CountColumns() < 64);

} // namespace

// ---- The record's fields --------------------------------------------------------------------------

CAlarmFieldList::CAlarmFieldList(const QStringList& astrFields, const QStringList& astrValues)
    : m_astrValues(astrValues)
{
    // Names or values beyond the shorter list are ignored.
    const qsizetype nFields = std::min(astrFields.size(), astrValues.size());
    m_anColumnKeys.reserve(static_cast<size_t>(nFields));
    for (qsizetype i = 0; i < nFields; ++i) {
        const unsigned nKey = ColumnKey(astrFields[i]);
        m_anColumnKeys.push_back(nKey);
        if (nKey == 0)
            continue;
        // Key 0, an unknown name, has no bit. For names A, B, A the key of A gets first index 0
        // and last index 2.
        const std::uint64_t nBit = std::uint64_t{1} << nKey;
        if ((m_nColumns & nBit) == 0)
            m_anFirst[nKey] = i;
        m_anLast[nKey] = i;
        m_nColumns |= nBit;
    }
    // Both caches start empty and are filled only when a criterion reads that field.
    m_astrLowerValues.resize(static_cast<size_t>(nFields));
    m_anNumbers.resize(static_cast<size_t>(nFields));
}

void CAlarmFieldList::GetSpan(std::uint64_t nColumns, qsizetype& nFirst, qsizetype& nLast) const
{
    // With no shared column these defaults make the caller's loop run zero times.
    nFirst = GetCount();
    nLast = -1;
    // Visits each set bit, lowest first, clearing it with nBits - 1. Keys spanning 4..4 and 1..7
    // give a span of 1..7.
    for (std::uint64_t nBits = nColumns & m_nColumns; nBits != 0; nBits &= nBits - 1) {
        const int nKey = std::countr_zero(nBits);
        nFirst = std::min(nFirst, m_anFirst[static_cast<size_t>(nKey)]);
        nLast = std::max(nLast, m_anLast[static_cast<size_t>(nKey)]);
    }
}

const QString& CAlarmFieldList::GetLowerValue(qsizetype i) const
{
    // Lowered once per field and then reused by every criterion and definition tested against this
    // list.
    std::optional<QString>& strLower = m_astrLowerValues[static_cast<size_t>(i)];
    if (!strLower)
        strLower = m_astrValues[i].toLower();
    return *strLower;
}

qint32 CAlarmFieldList::GetNumber(qsizetype i) const
{
    std::optional<qint32>& nNumber = m_anNumbers[static_cast<size_t>(i)];
    if (!nNumber)
        nNumber = CStringEx::ToInt32(m_astrValues[i]);
    return *nNumber;
}

unsigned CAlarmFieldList::ColumnKey(QStringView strColumn)
{
    // The table is fixed: looked up by hash, rather than row by row for every field.
    static const QHash<QStringView, unsigned> keys = [] {
        QHash<QStringView, unsigned> table;
        for (const ALARM_FIELD_ROW& row : ALARM_FIELD_TABLE) {
            if (!table.contains(row.strColumn))
                table.insert(row.strColumn, static_cast<unsigned>(table.size()) + 1);
        }
        return table;
    }();
    return keys.value(strColumn, 0);
}

// ---- Criteria ---------------------------------------------------------------------------------------

CAlarmAlternatives::CAlarmAlternatives(const QString& strValue, unsigned nOperator) : m_nOperator(nOperator)
{
    // The criterion value is lowercased before splitting, to match the lowercased record value.
    CStringEx(strValue.toLower()).Split(ALTERNATIVE_SEPARATOR, m_astrTexts);
    // Numbers are parsed once here, one per text alternative in the same order, so Result can
    // count alternatives through m_astrTexts.
    if (IsNumberOperator()) {
        m_anNumbers.reserve(static_cast<size_t>(m_astrTexts.size()));
        for (const QString& strText : m_astrTexts)
            m_anNumbers.push_back(CStringEx::ToInt32(strText));
    }
}

bool CAlarmAlternatives::IsNumberOperator() const
{
    return m_nOperator >= ALARM_OP_NUMBER_EQUAL && m_nOperator <= ALARM_OP_NUMBER_GREATER_EQUAL;
}

BOOL CAlarmAlternatives::Match(const CAlarmFieldList& fields, qsizetype i) const
{
    // An empty record value never matches, not even for "does not contain" or "not equal".
    if (fields.GetValue(i).isEmpty())
        return FALSE;
    qsizetype nHolding = 0;
    if (IsNumberOperator()) {
        const qint32 nRecord = fields.GetNumber(i);
        for (const qint32 nAlternative : m_anNumbers)
            nHolding += HoldsNumber(nRecord, nAlternative, m_nOperator) ? 1 : 0;
    } else {
        const QString& strRecord = fields.GetLowerValue(i);
        for (const QString& strAlternative : m_astrTexts)
            nHolding += HoldsText(strRecord, strAlternative, m_nOperator) ? 1 : 0;
    }
    return Result(nHolding, m_astrTexts.size(), m_nOperator);
}

BOOL CAlarmAlternatives::Match(const QString& strRecordValue) const
{
    // Only index 0 is read, so the field name is left empty.
    const QStringList astrFields{QString()};
    const QStringList astrValues{strRecordValue};
    return Match(CAlarmFieldList(astrFields, astrValues), 0);
}

CAlarmCriterion::CAlarmCriterion(const QString& strText)
{
    // A missing or leading first colon leaves the criterion unparsed.
    const qsizetype nFirst = strText.indexOf(u':');
    if (nFirst <= 0)
        return;
    const qsizetype nSecond = strText.indexOf(u':', nFirst + 1);
    // A missing second colon or an empty operator also leaves it unparsed; the value is everything
    // after the second colon, so it may hold colons. "12:3:abc" gives field 12, operator 3 and
    // value "abc".
    if (nSecond < 0 || nSecond == nFirst + 1)
        return;
    m_bParsed = TRUE;
    m_nFieldId = static_cast<unsigned>(CStringEx::ToInt32(QStringView(strText).left(nFirst)));
    m_nOperator =
        static_cast<unsigned>(CStringEx::ToInt32(QStringView(strText).mid(nFirst + 1, nSecond - nFirst - 1)));
    m_strValue = strText.mid(nSecond + 1);
    m_strColumnName = GetFieldColumnName(m_nFieldId);
    m_strDisplayName = GetFieldDisplayName(m_nFieldId);
    m_strOperatorName = GetOperatorName(m_nOperator);
    // A field with no column name gets key 0 and adds no bit to the definition's mask, so no
    // record field is tested against it.
    m_nColumnKey = m_strColumnName.isEmpty() ? 0 : CAlarmFieldList::ColumnKey(m_strColumnName);
    m_alternatives = CAlarmAlternatives(m_strValue, m_nOperator);
}

BOOL MatchFieldValue(const QString& strCriterionValue, const QString& strRecordValue, unsigned nOperator)
{
    return CAlarmAlternatives(strCriterionValue, nOperator).Match(strRecordValue);
}

// ---- The criteria test of a definition ----------------------------------------------------------------

const std::vector<CAlarmCriterion>& CAlarmDefinition::GetCriteria() const
{
    // Lists that share their data compare at once: only a changed list is parsed again.
    if (m_astrParsedCriteria != m_astrCriteria) {
        // The mask is rebuilt with the criteria, so it only holds after this call.
        m_criteria.clear();
        m_criteria.reserve(static_cast<size_t>(m_astrCriteria.size()));
        m_nColumnMask = 0;
        for (const QString& strCriterion : m_astrCriteria) {
            const CAlarmCriterion& criterion = m_criteria.emplace_back(strCriterion);
            if (criterion.GetColumnKey() != 0)
                m_nColumnMask |= std::uint64_t{1} << criterion.GetColumnKey();
        }
        // Stored last, after the criteria and mask are rebuilt.
        m_astrParsedCriteria = m_astrCriteria;
    }
    return m_criteria;
}

BOOL CAlarmDefinition::TestCriteria(const QStringList& astrFields, const QStringList& astrValues,
                                    QStringList& astrMatched, QString& strResult) const
{
    return TestFields(CAlarmFieldList(astrFields, astrValues), astrMatched, &strResult);
}

BOOL CAlarmDefinition::TestCriteria(const CAlarmFieldList& fields, QStringList& astrMatched) const
{
    return TestFields(fields, astrMatched, nullptr);
}

BOOL CAlarmDefinition::TestFields(const CAlarmFieldList& fields, QStringList& astrMatched,
                                  QString* pstrResult) const
{
    CServiceLog& log = CServiceLog::GetInstance();
    // Outputs are cleared first, so a failing record leaves astrMatched empty.
    astrMatched.clear();
    if (pstrResult)
        pstrResult->clear();
    log.Trace(TRACE_ALARMS, "Testing alarm: %s", m_strTitle);

    // Must come before GetSpan, since it builds m_nColumnMask.
    const std::vector<CAlarmCriterion>& criteria = GetCriteria();
    // The lines of the criteria that held are made only when the definition matches.
    std::vector<const CAlarmCriterion*> held;
    int nTested = 0;
    // Only the fields from the first to the last that a criterion names, and of those only the ones
    // that one does: a definition names a few of the record's many fields.
    qsizetype nFirst = 0;
    qsizetype nLast = 0;
    fields.GetSpan(m_nColumnMask, nFirst, nLast);
    for (qsizetype i = nFirst; i <= nLast; ++i) {
        // A field of key 0 reads bit 0, which no criterion sets, so unknown fields are skipped.
        if ((m_nColumnMask >> fields.GetColumnKey(i) & 1) == 0)
            continue;
        for (const CAlarmCriterion& criterion : criteria) {
            if (!criterion.IsFor(fields, i))
                continue;
            ++nTested;
            const QString& strValue = fields.GetValue(i);
            // At most MAX_TRACED_VALUE characters of the value go through %.*s.
            const int nShown = static_cast<int>(std::min<qsizetype>(strValue.size(), MAX_TRACED_VALUE));
            if (!criterion.Match(fields, i)) {
                // A record that fails is the common case: its text is made only for those who read it.
                if (pstrResult || IsTraced()) {
                    const QString strResult =
                        Format("No match for field = %s, %s = %s", criterion.m_strDisplayName,
                               criterion.m_strOperatorName, criterion.m_strValue);
                    log.Trace(TRACE_ALARMS, "Testing alarm: %s [%.*s]", strResult, nShown, strValue);
                    if (pstrResult)
                        *pstrResult = strResult;
                }
                // The first criterion that fails ends the whole test with FALSE.
                return FALSE;
            }
            log.Trace(TRACE_ALARMS, "Match for field = %s, %s: %s [%.*s]", criterion.m_strDisplayName,
                      criterion.m_strOperatorName, criterion.m_strValue, nShown, strValue);
            held.push_back(&criterion);
        }
    }
    for (const CAlarmCriterion* pCriterion : held)
        astrMatched.append(Format("Field = %s, %s: %s", pCriterion->m_strDisplayName,
                                  pCriterion->m_strOperatorName, pCriterion->m_strValue));
    // A record in which no criterion found its field gives FALSE, not an alarm.
    const QString strResult = nTested > 0 ? QStringLiteral("Alarm") : QStringLiteral("No criteria tested");
    log.Trace(TRACE_ALARMS, "%s", strResult);
    if (pstrResult)
        *pstrResult = strResult;
    return nTested > 0 ? TRUE : FALSE;
}

void CAlarmDefinition::AddMatchTime()
{
    // A threshold count of 0 keeps no times, because IsThresholdReached then always says reached.
    if (m_nThresholdCount == 0)
        return;
    m_atMatchTimes.append(Now());
    // Keeps only the last m_nThresholdCount times; with a count of 3, times 10, 20, 30, 40 become
    // 20, 30, 40.
    while (m_atMatchTimes.size() > static_cast<qsizetype>(m_nThresholdCount))
        m_atMatchTimes.removeFirst();
}

BOOL CAlarmDefinition::IsThresholdReached()
{
    if (m_nThresholdCount == 0)
        return TRUE;
    // Fewer matches than the count can never reach the threshold.
    if (m_atMatchTimes.size() < static_cast<qsizetype>(m_nThresholdCount))
        return FALSE;
    // Unsigned: a clock set back makes a huge span, which is not reached.
    const quint64 nSpan =
        static_cast<quint64>(m_atMatchTimes.last()) - static_cast<quint64>(m_atMatchTimes.first());
    // With a count of 3 and 60 seconds, times 100, 130, 150 span 50 and reach it.
    if (nSpan > m_nThresholdSeconds)
        return FALSE;
    // Cleared so that the next alarm needs a full count of new matches.
    m_atMatchTimes.clear();
    return TRUE;
}

BOOL CAlarmDefinition::CanRepeat() const
{
    // With the last alarm at 1000 and an interval of 300, the alarm can repeat from 1300 on.
    return static_cast<quint64>(Now()) >= static_cast<quint64>(m_tLastAlarm) + m_nRepeatInterval ? TRUE
                                                                                                 : FALSE;
}

void CAlarmDefinition::SetLastAlarmTime()
{
    // The time CanRepeat measures the repeat interval from.
    m_tLastAlarm = Now();
}
