// Matching alarm records against alarm definitions: the criterion syntax, the comparison of one
// field value under the nine operators, and (in AlarmMatching.cpp) the criteria test, threshold
// and repeat guard of CAlarmDefinition.
//
// A criterion is "<field id>:<operator number>:<value>"; the value keeps any further colons and
// holds one or more alternatives separated by form feeds (code 12). Text comparisons ignore
// case; numbers are read as the C library's atoi reads them. All times are the service
// computer's clock (CClock) in whole seconds since 1970, never the record's own time.
//
// A definition parses its criteria once (CAlarmDefinition::GetCriteria), and a criterion splits
// and lower-cases its value once: a record is tested against every definition of its class, so
// anything done per test is done that many times over.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Separates the alternatives of a criterion value.
inline constexpr QChar ALTERNATIVE_SEPARATOR = QChar(12);

// A record's field names and values as the criteria test reads them. Each name is looked up once
// for all the definitions that the record is tested against; a value is lower-cased or read as a
// number when a criterion first asks for it. Refers to the two lists, which must outlive it.
class CAlarmFieldList
{
public:
    // As many fields as there are both names and values.
    CAlarmFieldList(const QStringList& astrFields, const QStringList& astrValues);

    qsizetype GetCount() const { return static_cast<qsizetype>(m_anColumnKeys.size()); }
    unsigned GetColumnKey(qsizetype i) const { return m_anColumnKeys[static_cast<size_t>(i)]; }
    // The first and the last field of any of the columns (one bit per column key): every field of
    // those columns lies between them. nFirst > nLast when the record carries none of them.
    void GetSpan(std::uint64_t nColumns, qsizetype& nFirst, qsizetype& nLast) const;
    const QString& GetValue(qsizetype i) const { return m_astrValues[i]; }
    const QString& GetLowerValue(qsizetype i) const;
    qint32 GetNumber(qsizetype i) const;

    // The number under which criteria and records name a column: 1 to 63 for the column names of
    // ALARM_FIELD_TABLE (which repeat across classes), in the order they first appear there; 0
    // for any other name.
    static unsigned ColumnKey(QStringView strColumn);

private:
    const QStringList& m_astrValues;
    std::vector<unsigned> m_anColumnKeys;
    // The columns that the record carries, and where each first and last occurs.
    std::uint64_t m_nColumns = 0;
    std::array<qsizetype, 64> m_anFirst{};
    std::array<qsizetype, 64> m_anLast{};
    mutable std::vector<std::optional<QString>> m_astrLowerValues;
    mutable std::vector<std::optional<qint32>> m_anNumbers;
};

// A criterion value split into its alternatives, lower-cased, and for the number operators read
// as numbers.
class CAlarmAlternatives
{
public:
    CAlarmAlternatives() = default;
    CAlarmAlternatives(const QString& strValue, unsigned nOperator);

    // Whether field i of the record satisfies them under the operator (MatchFieldValue).
    BOOL Match(const CAlarmFieldList& fields, qsizetype i) const;
    BOOL Match(const QString& strRecordValue) const;

private:
    bool IsNumberOperator() const;

    unsigned m_nOperator = 0;
    QStringList m_astrTexts;
    std::vector<qint32> m_anNumbers;
};

class CAlarmCriterion
{
public:
    explicit CAlarmCriterion(const QString& strText);

    unsigned GetColumnKey() const { return m_nColumnKey; }
    // Whether field i of the record names this criterion's column; and whether it satisfies it.
    bool IsFor(const CAlarmFieldList& fields, qsizetype i) const
    {
        return m_nColumnKey != 0 && m_nColumnKey == fields.GetColumnKey(i);
    }
    BOOL Match(const CAlarmFieldList& fields, qsizetype i) const { return m_alternatives.Match(fields, i); }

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

private:
    // CAlarmFieldList::ColumnKey of the column name; 0 for an unparsed criterion or an unknown
    // field id, which names no field of any record.
    unsigned m_nColumnKey = 0;
    CAlarmAlternatives m_alternatives;
};

// Whether the record value satisfies the criterion value under the operator. An empty record
// value never does. "Text does not contain" and "Number not equal to" need every alternative to
// hold (so also hold with none); the others need one.
BOOL MatchFieldValue(const QString& strCriterionValue, const QString& strRecordValue, unsigned nOperator);
