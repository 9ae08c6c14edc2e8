// The alarm definitions file: read as the service reads it (but for the check of the file's
// owner and modes, which asks the system for the admin group), every criterion parsed and tested
// against a record that carries every field, the threshold and repeat guard run, and the
// definitions written back into lines and read again, which must come out the same.
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmMatching.h"
#include "tests/fuzz/FuzzSupport.h"

#include <iterator>

namespace {

// A record with every field of the tables, each with a value that the criteria can compare.
QStringList g_astrFields;
QStringList g_astrValues;

void MakeRecord()
{
    const QString VALUES[] = {QStringLiteral("4625"), QStringLiteral("An account failed to log on"),
                              QStringLiteral("-17")};
    int n = 0;
    for (const ALARM_FIELD_ROW& row : ALARM_FIELD_TABLE) {
        g_astrFields.append(row.strColumn.toString());
        g_astrValues.append(VALUES[n++ % std::size(VALUES)]);
    }
}

QStringList Formatted(const CAlarmDefinitions& definitions)
{
    QStringList astrLines;
    definitions.Format(astrLines);
    return astrLines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    MakeRecord();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    QStringList astrFileLines;
    CKeyedLineFile::ReadFile(
        Fuzz::WriteInput(QStringLiteral("Sentrova/TarvexAlarmDefinitions.txt"), pData, nSize), astrFileLines);
    CAlarmDefinitions definitions;
    definitions.Parse(astrFileLines);

    for (int i = 0; i < definitions.GetCount(); ++i) {
        CAlarmDefinition& definition = *definitions.GetAt(i);
        (void)GetAlarmClassName(definition.m_nClass);
        for (const QString& strCriterion : definition.m_astrCriteria) {
            const CAlarmCriterion criterion(strCriterion);
            if (criterion.m_bParsed)
                (void)MatchFieldValue(criterion.m_strValue, g_astrValues.first(), criterion.m_nOperator);
        }
        QStringList astrMatched;
        QString strResult;
        if (definition.TestCriteria(g_astrFields, g_astrValues, astrMatched, strResult)) {
            definition.AddMatchTime();
            (void)definition.IsThresholdReached();
            (void)definition.CanRepeat();
        }
    }

    // Numbers beyond their type settle on the limits of the first reading; from then on the
    // definitions and their lines stay as they are.
    CAlarmDefinitions once;
    once.Parse(Formatted(definitions));
    Fuzz::Check(once.GetCount() == definitions.GetCount(), "written definitions read back as many");
    const QStringList astrOnce = Formatted(once);
    CAlarmDefinitions twice;
    twice.Parse(astrOnce);
    Fuzz::Check(Formatted(twice) == astrOnce, "written definitions read back the same");
    return 0;
}
