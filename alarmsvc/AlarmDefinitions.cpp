/*
 * Looks up the names and ids of the fixed class, field, operator and action tables, and turns the
 * definitions file's keyed lines into CAlarmDefinition objects and back. Parse feeds each line's
 * key and value into one working definition through SetMember; at each end line it copies that
 * definition into a new one, adds it to the list and clears it for the next. Format writes the
 * same keys in a fixed order and ends each definition with the end line. Add parses a definition's
 * criteria when the definition joins the list.
 */
#include "alarmsvc/AlarmDefinitions.h"

#include "Common/StringEx.h"
#include "alarmsvc/ServiceFolders.h"

#include <iterator>

namespace {

// Scans the table in order and returns the first row the predicate accepts, or nullptr when none
// does.
template <typename Row, size_t N, typename Pred> const Row* FindRow(const Row (&table)[N], Pred pred)
{
    for (const Row& row : table) {
        if (pred(row))
            return &row;
    }
    return nullptr;
}

// A field id finds one row only when it is unique; its hundreds digit is the class number + 1.
constexpr bool FieldIdsHold()
{
    for (size_t i = 0; i < std::size(ALARM_FIELD_TABLE); ++i) {
        const ALARM_FIELD_ROW& row = ALARM_FIELD_TABLE[i];
        if (row.nFieldId / 100 != static_cast<unsigned>(row.nClass + 1))
            return false;
        for (size_t j = 0; j < i; ++j) {
            if (ALARM_FIELD_TABLE[j].nFieldId == row.nFieldId)
                return false;
        }
    }
    return true;
}
// A table edit that breaks either rule stops the build, so FieldRow can never find the wrong one
// of two rows.
static_assert(FieldIdsHold());

const ALARM_FIELD_ROW* FieldRow(unsigned nFieldId)
{
    return FindRow(ALARM_FIELD_TABLE,
                   [nFieldId](const ALARM_FIELD_ROW& row) { return row.nFieldId == nFieldId; });
}

unsigned Decimal(const QString& strValue)
{
    return static_cast<unsigned>(CStringEx::ToInt32(strValue));
}

QStringList List(const QString& strValue)
{
    QStringList astrItems;
    // Splits on tabs, the separator Format uses when it writes keys 105 and 106, so a list read
    // and then written keeps its items.
    CStringEx(strValue).Split(u'\t', astrItems);
    return astrItems;
}

} // namespace

QString GetAlarmClassName(int nClass)
{
    const ALARM_CLASS_ROW* pRow =
        FindRow(ALARM_CLASS_TABLE, [nClass](const ALARM_CLASS_ROW& row) { return row.nClass == nClass; });
    return pRow ? pRow->strName.toString() : QStringLiteral("Unknown");
}

unsigned LookupFieldIdByColumn(const QString& strColumn)
{
    // Column names repeat across classes, so the first row wins: FLD_RECEIVED_ADDRESS gives 101,
    // the Windows row, whatever the record's class.
    const ALARM_FIELD_ROW* pRow = FindRow(
        ALARM_FIELD_TABLE, [&strColumn](const ALARM_FIELD_ROW& row) { return row.strColumn == strColumn; });
    return pRow ? pRow->nFieldId : 0;
}

QString GetFieldDisplayNameByColumn(int nClass, const QString& strColumn)
{
    // Matching on both class and column picks the single row meant, because column names repeat
    // across classes.
    const ALARM_FIELD_ROW* pRow = FindRow(ALARM_FIELD_TABLE, [&](const ALARM_FIELD_ROW& row) {
        return row.nClass == nClass && row.strColumn == strColumn;
    });
    return pRow ? pRow->strDisplay.toString() : QString();
}

QString GetFieldColumnName(unsigned nFieldId)
{
    const ALARM_FIELD_ROW* pRow = FieldRow(nFieldId);
    return pRow ? pRow->strColumn.toString() : QString();
}

QString GetFieldDisplayName(unsigned nFieldId)
{
    const ALARM_FIELD_ROW* pRow = FieldRow(nFieldId);
    return pRow ? pRow->strDisplay.toString() : QString();
}

QString GetOperatorName(unsigned nOperator)
{
    const ALARM_OPERATOR_ROW* pRow =
        FindRow(ALARM_OPERATOR_TABLE,
                [nOperator](const ALARM_OPERATOR_ROW& row) { return row.nOperator == nOperator; });
    return pRow ? pRow->strName.toString() : QString();
}

QString GetActionName(unsigned nAction)
{
    const ALARM_ACTION_ROW* pRow = FindRow(
        ALARM_ACTION_TABLE, [nAction](const ALARM_ACTION_ROW& row) { return row.nAction == nAction; });
    return pRow ? pRow->strName.toString() : QString();
}

// ---- CAlarmDefinition -------------------------------------------------------------------------

void CAlarmDefinition::Clear()
{
    // m_atMatchTimes is not touched, so a cleared definition keeps its threshold history.
    m_bActive = TRUE;
    m_nRepeatInterval = 0;
    m_nClass = ALARM_CLASS_WINDOWS;
    m_nExtra1 = 0;
    m_nExtra2 = 0;
    m_nThresholdCount = 0;
    m_nThresholdSeconds = 0;
    m_tLastAlarm = 0;
    m_strTitle.clear();
    m_strDescription.clear();
    m_strAssignee.clear();
    m_strPriority.clear();
    m_astrActions.clear();
    m_astrCriteria.clear();
}

void CAlarmDefinition::Copy(const CAlarmDefinition& other)
{
    m_bActive = other.m_bActive;
    m_nRepeatInterval = other.m_nRepeatInterval;
    m_nClass = other.m_nClass;
    m_nExtra1 = other.m_nExtra1;
    m_nExtra2 = other.m_nExtra2;
    m_nThresholdCount = other.m_nThresholdCount;
    m_nThresholdSeconds = other.m_nThresholdSeconds;
    m_tLastAlarm = other.m_tLastAlarm;
    m_strTitle = other.m_strTitle;
    m_strDescription = other.m_strDescription;
    m_strAssignee = other.m_strAssignee;
    m_strPriority = other.m_strPriority;
    m_astrActions = other.m_astrActions;
    m_astrCriteria = other.m_astrCriteria;
}

// ---- CAlarmDefinitions ------------------------------------------------------------------------

QString CAlarmDefinitions::DefaultPath()
{
    return ServiceFolders::DataFile(FILE_NAME.toString());
}

BOOL CAlarmDefinitions::Load()
{
    return LoadFile(DefaultPath());
}

BOOL CAlarmDefinitions::LoadFile(const QString& strPath)
{
    // A refused or unreadable file returns FALSE before Parse runs, so the list loaded earlier
    // stays as it is.
    if (!ServiceFolders::MayRead(strPath, QStringLiteral("alarm definitions file ") + strPath))
        return FALSE;
    QStringList astrLines;
    ReadFile(strPath, astrLines);
    Parse(astrLines);
    // TRUE only when lines were read. Parse ignores an empty list, so in that case the old
    // definitions remain.
    return !astrLines.isEmpty();
}

void CAlarmDefinitions::SetMember(CAlarmDefinition& definition, int nKey, const QString& strValue)
{
    // Keys not listed here are ignored, so a line with an unknown key changes nothing in the
    // definition.
    switch (nKey) {
    case 100:
        definition.m_nClass = CStringEx::ToInt32(strValue);
        break;
    case 101:
        definition.m_nExtra1 = Decimal(strValue);
        break;
    case 102:
        definition.m_nExtra2 = Decimal(strValue);
        break;
    case 103:
        definition.m_strTitle = strValue;
        break;
    case 104:
        definition.m_strDescription = strValue;
        break;
    case 105:
        definition.m_astrActions = List(strValue);
        break;
    case 106:
        definition.m_astrCriteria = List(strValue);
        break;
    case 107:
        definition.m_bActive = CStringEx::ToInt32(strValue) != 0 ? TRUE : FALSE;
        break;
    case 108:
        definition.m_strAssignee = strValue;
        break;
    case 109:
        definition.m_strPriority = strValue;
        break;
    case 110:
        definition.m_nThresholdCount = Decimal(strValue);
        break;
    case 111:
        definition.m_nThresholdSeconds = Decimal(strValue);
        break;
    case 112:
        definition.m_nRepeatInterval = Decimal(strValue);
        break;
    default:
        break;
    }
}

void CAlarmDefinitions::Parse(const QStringList& astrLines)
{
    if (astrLines.isEmpty())
        return;
    // The old list is dropped only once there are lines to replace it with.
    RemoveAll();
    CAlarmDefinition working;
    for (const QString& strLine : astrLines) {
        // The copy constructor is deleted, so the working definition is copied member by member
        // into a fresh object.
        if (strLine == DEFINITION_END) {
            auto pDefinition = std::make_unique<CAlarmDefinition>();
            pDefinition->Copy(working);
            Add(std::move(pDefinition));
            // Without this, a field set in one definition would carry over into the next one that
            // lacks that key.
            working.Clear();
            continue;
        }
        SetMember(working, GetFieldNumber(strLine), GetFieldValue(strLine));
    }
    // Lines after the last end line make no definition.
}

void CAlarmDefinitions::Format(QStringList& astrLines) const
{
    for (const std::unique_ptr<CAlarmDefinition>& pDefinition : m_definitions) {
        const CAlarmDefinition& definition = *pDefinition;
        // The order of the keys matters only for the file's layout: SetMember places each value by
        // its key, whatever order the lines come in.
        AddUInt(astrLines, 107, definition.m_bActive ? 1 : 0);
        AddUInt(astrLines, 100, static_cast<quint32>(definition.m_nClass));
        AddUInt(astrLines, 101, definition.m_nExtra1);
        AddUInt(astrLines, 102, definition.m_nExtra2);
        AddString(astrLines, 103, definition.m_strTitle);
        AddString(astrLines, 104, definition.m_strDescription);
        AddStringArray(astrLines, 105, definition.m_astrActions, u'\t');
        AddStringArray(astrLines, 106, definition.m_astrCriteria, u'\t');
        AddString(astrLines, 108, definition.m_strAssignee);
        AddString(astrLines, 109, definition.m_strPriority);
        AddUInt(astrLines, 110, definition.m_nThresholdCount);
        AddUInt(astrLines, 111, definition.m_nThresholdSeconds);
        AddUInt(astrLines, 112, definition.m_nRepeatInterval);
        astrLines.append(DEFINITION_END.toString());
    }
}

int CAlarmDefinitions::Add(std::unique_ptr<CAlarmDefinition> pDefinition)
{
    // Parsed here, once, rather than at the first record that meets the definition.
    pDefinition->GetCriteria();
    m_definitions.push_back(std::move(pDefinition));
    // The definition was appended at the end, so its index is the count less one.
    return GetCount() - 1;
}

void CAlarmDefinitions::RemoveAll()
{
    m_definitions.clear();
}
