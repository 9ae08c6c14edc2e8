// Copies between a record and the row of its table recordset by the record's field table: each
// field with a column takes the value of the column of that name. Dates are kept to the second.
#pragma once

#include "console/database/Recordsets.h"
#include "console/records/LogRecords.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

// A date column as the records keep it: to the second, the fraction dropped.
inline COleDateTime DateOfTimestamp(const TIMESTAMP_STRUCT& ts)
{
    return COleDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
}

// Year to second of the date, fraction 0.
inline TIMESTAMP_STRUCT TimestampOfDate(const COleDateTime& date)
{
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    date.GetParts(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<std::int16_t>(nYear);
    ts.month = static_cast<std::uint16_t>(nMonth);
    ts.day = static_cast<std::uint16_t>(nDay);
    ts.hour = static_cast<std::uint16_t>(nHour);
    ts.minute = static_cast<std::uint16_t>(nMinute);
    ts.second = static_cast<std::uint16_t>(nSecond);
    return ts;
}

template <typename Recordset, typename Record> class CRecordColumns
{
public:
    // Matched once per pair of classes, on first use.
    static const CRecordColumns& Get()
    {
        static const CRecordColumns columns;
        return columns;
    }

    // The names of the record's fields that have a column which the recordset does not bind with
    // the field's type: none, unless the record's table and the schema have drifted apart.
    const QStringList& GetUnmatched() const { return m_astrUnmatched; }

    // The row into the record; a field that reading leaves alone keeps its value.
    void Read(const Recordset& row, Record& record) const
    {
        Fill(row, record, [](QString& strField, const QString& strColumn) { strField = strColumn; });
    }

    // As Clear(COleDateTime()) and then Read, for a row that its recordset moves on from at once:
    // the record takes the row's texts, and the row keeps the record's old ones in their place, so
    // that the next row's texts reuse their buffers when the caller has kept no copy of the record.
    // The members that the row does not fill take their cleared values.
    void Take(Recordset& row, Record& record) const
    {
        static const Record s_cleared = [] {
            Record cleared;
            cleared.Clear(COleDateTime());
            return cleared;
        }();
        for (const RECORD_MEMBER<Record>* pMember : m_aUnread) {
            if (pMember->pDate)
                record.*pMember->pDate = s_cleared.*pMember->pDate;
            else if (pMember->pLong)
                record.*pMember->pLong = s_cleared.*pMember->pLong;
            else
                record.*pMember->pText = s_cleared.*pMember->pText;
        }
        Fill(row, record, [](QString& strField, QString& strColumn) { std::swap(strField, strColumn); });
    }

    // Every field with a column into the row.
    void Write(const Record& record, Recordset& row) const
    {
        for (const PAIR& pair : m_aWrite) {
            switch (pair.type) {
            case RecordFieldType::Date:
                row.*pair.pColumn->pDate = TimestampOfDate(record.*pair.pField->pDate);
                break;
            case RecordFieldType::Long:
                row.*pair.pColumn->pLong = record.*pair.pField->pLong;
                break;
            case RecordFieldType::Text:
                row.*pair.pColumn->pText = record.*pair.pField->pText;
                break;
            }
        }
    }

private:
    struct PAIR
    {
        RecordFieldType type;
        const RECORD_FIELD<Record>* pField;
        const COLUMN_FIELD<Recordset>* pColumn;
    };

    CRecordColumns()
    {
        for (const RECORD_FIELD<Record>& field : Record::Fields()) {
            if (field.strColumn.isEmpty())
                continue;
            const COLUMN_FIELD<Recordset>* pMatch = nullptr;
            for (const COLUMN_FIELD<Recordset>& column : Recordset::Columns()) {
                if (column.strColumn == field.strColumn && SameType(field, column))
                    pMatch = &column;
            }
            if (!pMatch) {
                m_astrUnmatched.append(field.strName.toString());
                continue;
            }
            m_aWrite.push_back({field.type, &field, pMatch});
            if (field.bReadFromRow)
                m_aRead.push_back({field.type, &field, pMatch});
        }
        for (const RECORD_MEMBER<Record>& member : Record::Members()) {
            const bool bRead = std::any_of(m_aRead.begin(), m_aRead.end(), [&](const PAIR& pair) {
                return (member.pDate && member.pDate == pair.pField->pDate) ||
                       (member.pLong && member.pLong == pair.pField->pLong) ||
                       (member.pText && member.pText == pair.pField->pText);
            });
            if (!bRead)
                m_aUnread.push_back(&member);
        }
    }

    // Every field with a column from the row: dates and numbers copied, texts handed over by
    // takeText(field, column).
    template <typename Row, typename TakeText> void Fill(Row& row, Record& record, TakeText takeText) const
    {
        for (const PAIR& pair : m_aRead) {
            switch (pair.type) {
            case RecordFieldType::Date:
                record.*pair.pField->pDate = DateOfTimestamp(row.*pair.pColumn->pDate);
                break;
            case RecordFieldType::Long:
                record.*pair.pField->pLong = row.*pair.pColumn->pLong;
                break;
            case RecordFieldType::Text:
                takeText(record.*pair.pField->pText, row.*pair.pColumn->pText);
                break;
            }
        }
    }

    static bool SameType(const RECORD_FIELD<Record>& field, const COLUMN_FIELD<Recordset>& column)
    {
        switch (field.type) {
        case RecordFieldType::Date:
            return column.pDate != nullptr;
        case RecordFieldType::Long:
            return column.pLong != nullptr;
        case RecordFieldType::Text:
            return column.pText != nullptr;
        }
        return false;
    }

    std::vector<PAIR> m_aRead;
    // The record's members that no column of m_aRead fills.
    std::vector<const RECORD_MEMBER<Record>*> m_aUnread;
    std::vector<PAIR> m_aWrite;
    QStringList m_astrUnmatched;
};
