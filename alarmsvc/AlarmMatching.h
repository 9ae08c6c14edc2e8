// Matching alarm records against alarm definitions: the criterion syntax, the comparison of one
// field value under the nine operators, and (in AlarmMatching.cpp) the criteria test, threshold
// and repeat guard of CAlarmDefinition.
//
// A criterion is "<field id>:<operator number>:<value>"; the value keeps any further colons and
// holds one or more alternatives separated by form feeds (code 12). Text comparisons ignore
// case; numbers are read as the C library's atoi reads them. All times are the service
// computer's clock (CClock) in whole seconds since 1970, never the record's own time.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

// Separates the alternatives of a criterion value.
inline constexpr QChar ALTERNATIVE_SEPARATOR = QChar(12);

class CAlarmCriterion
{
public:
    explicit CAlarmCriterion(const QString& strText);

    // FALSE when the text has no field id before its first colon or no operator number between
    // its first two colons; such a criterion takes part in nothing.
    BOOL m_bParsed = FALSE;
    unsigned m_nFieldId = 0;
    unsigned m_nOperator = 0;
    // From the tables of AlarmDefinitions.h; "" for an unknown id or operator.
    QString m_strColumnName;
    QString m_strOperatorName;
    QString m_strDisplayName;
    QString m_strValue;
};

// Whether the record value satisfies the criterion value under the operator. An empty record
// value never does. "Text does not contain" and "Number not equal to" need every alternative to
// hold (so also hold with none); the others need one.
BOOL MatchFieldValue(const QString& strCriterionValue, const QString& strRecordValue, unsigned nOperator);
