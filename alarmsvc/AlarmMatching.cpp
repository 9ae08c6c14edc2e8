#include "alarmsvc/AlarmMatching.h"

#include "Common/Clock.h"
#include "Common/StringEx.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceLog.h"

#include <vector>

namespace {

constexpr int TRACE_ALARMS = 9;
// At most this much of a record value goes into a trace line.
constexpr int MAX_TRACED_VALUE = 100;

std::time_t Now()
{
    return static_cast<std::time_t>(CClock::Get().Now().toSecsSinceEpoch());
}

bool Holds(const QString& strRecord, const QString& strAlternative, unsigned nOperator)
{
    switch (nOperator) {
    case ALARM_OP_TEXT_CONTAINS:
        return strRecord.contains(strAlternative);
    case ALARM_OP_TEXT_EXACT:
        return strRecord == strAlternative;
    case ALARM_OP_TEXT_NOT_CONTAINS:
        return !strRecord.contains(strAlternative);
    default:
        break;
    }
    const qint32 nRecord = CStringEx::ToInt32(strRecord);
    const qint32 nAlternative = CStringEx::ToInt32(strAlternative);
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

} // namespace

CAlarmCriterion::CAlarmCriterion(const QString& strText)
{
    const qsizetype nFirst = strText.indexOf(u':');
    if (nFirst <= 0)
        return;
    const qsizetype nSecond = strText.indexOf(u':', nFirst + 1);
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
}

BOOL MatchFieldValue(const QString& strCriterionValue, const QString& strRecordValue, unsigned nOperator)
{
    if (strRecordValue.isEmpty())
        return FALSE;
    const QString strRecord = strRecordValue.toLower();
    QStringList astrAlternatives;
    CStringEx(strCriterionValue.toLower()).Split(ALTERNATIVE_SEPARATOR, astrAlternatives);
    qsizetype nHolding = 0;
    for (const QString& strAlternative : astrAlternatives) {
        if (Holds(strRecord, strAlternative, nOperator))
            ++nHolding;
    }
    const bool bAll = nOperator == ALARM_OP_TEXT_NOT_CONTAINS || nOperator == ALARM_OP_NUMBER_NOT_EQUAL;
    return (bAll ? nHolding == astrAlternatives.size() : nHolding > 0) ? TRUE : FALSE;
}

BOOL CAlarmDefinition::TestCriteria(const QStringList& astrFields, const QStringList& astrValues,
                                    QStringList& astrMatched, QString& strResult) const
{
    CServiceLog& log = CServiceLog::GetInstance();
    astrMatched.clear();
    strResult.clear();
    log.Trace(TRACE_ALARMS, "Testing alarm: %s", m_strTitle);

    std::vector<CAlarmCriterion> criteria;
    criteria.reserve(static_cast<size_t>(m_astrCriteria.size()));
    for (const QString& strCriterion : m_astrCriteria)
        criteria.emplace_back(strCriterion);

    QStringList astrWorking;
    int nTested = 0;
    const qsizetype nFields = std::min(astrFields.size(), astrValues.size());
    for (qsizetype i = 0; i < nFields; ++i) {
        for (const CAlarmCriterion& criterion : criteria) {
            // An unknown field id names no column, and so no field of any record.
            if (!criterion.m_bParsed || criterion.m_strColumnName.isEmpty() ||
                criterion.m_strColumnName != astrFields[i])
                continue;
            ++nTested;
            const QString& strValue = astrValues[i];
            const int nShown = static_cast<int>(std::min<qsizetype>(strValue.size(), MAX_TRACED_VALUE));
            if (!MatchFieldValue(criterion.m_strValue, strValue, criterion.m_nOperator)) {
                strResult = Format("No match for field = %s, %s = %s", criterion.m_strDisplayName,
                                   criterion.m_strOperatorName, criterion.m_strValue);
                log.Trace(TRACE_ALARMS, "Testing alarm: %s [%.*s]", strResult, nShown, strValue);
                return FALSE;
            }
            log.Trace(TRACE_ALARMS, "Match for field = %s, %s: %s [%.*s]", criterion.m_strDisplayName,
                      criterion.m_strOperatorName, criterion.m_strValue, nShown, strValue);
            astrWorking.append(Format("Field = %s, %s: %s", criterion.m_strDisplayName,
                                      criterion.m_strOperatorName, criterion.m_strValue));
        }
    }
    astrMatched = astrWorking;
    strResult = nTested > 0 ? QStringLiteral("Alarm") : QStringLiteral("No criteria tested");
    log.Trace(TRACE_ALARMS, "%s", strResult);
    return nTested > 0 ? TRUE : FALSE;
}

void CAlarmDefinition::AddMatchTime()
{
    if (m_nThresholdCount == 0)
        return;
    m_atMatchTimes.append(Now());
    while (m_atMatchTimes.size() > static_cast<qsizetype>(m_nThresholdCount))
        m_atMatchTimes.removeFirst();
}

BOOL CAlarmDefinition::IsThresholdReached()
{
    if (m_nThresholdCount == 0)
        return TRUE;
    if (m_atMatchTimes.size() < static_cast<qsizetype>(m_nThresholdCount))
        return FALSE;
    // Unsigned: a clock set back makes a huge span, which is not reached.
    const quint64 nSpan =
        static_cast<quint64>(m_atMatchTimes.last()) - static_cast<quint64>(m_atMatchTimes.first());
    if (nSpan > m_nThresholdSeconds)
        return FALSE;
    m_atMatchTimes.clear();
    return TRUE;
}

BOOL CAlarmDefinition::CanRepeat() const
{
    return static_cast<quint64>(Now()) >= static_cast<quint64>(m_tLastAlarm) + m_nRepeatInterval ? TRUE
                                                                                                 : FALSE;
}

void CAlarmDefinition::SetLastAlarmTime()
{
    m_tLastAlarm = Now();
}
