// The query definitions: which records of one data kind a report window shows. One core does the
// work for every kind from the kind's row in QueryKinds.h; the six classes only name its fields.
//
// BuildSQL composes the texts that are shown in the dialogs, stored in the definitions files and
// compared by tests; ComposeFor composes the same conditions for the database that runs them, with
// its quoting, LIKE escapes and case-insensitive LIKE. Nothing of a filter text reaches either
// statement unquoted: a value compared as a number must be digits, else it is refused.
#pragma once

#include "console/records/LogRecords.h"
#include "console/records/QueryKinds.h"

#include "Common/StringEx.h"
#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <array>

class CSqlDialect;

// The three texts of a composition for one database.
struct QUERY_TEXTS
{
    QString strSQL;
    QString strOrderBy;
    QString strWhere;
    // One line per value that was refused.
    QStringList astrRefused;
};

class CLogQueryCore
{
public:
    static constexpr int MAX_FILTERS = 11;
    static constexpr int MAX_LISTS = 2;
    // The maximum of a new query, and of one made from a record.
    static constexpr unsigned DEFAULT_MAX_RECORDS = 1000;

    virtual ~CLogQueryCore() = default;
    CLogQueryCore(const CLogQueryCore&) = default;
    // Copies every field but Select, OrderBy and Where, which keep their values until the next
    // BuildSQL.
    CLogQueryCore& operator=(const CLogQueryCore& other);

    const QUERY_KIND& Kind() const { return *m_pKind; }

    void Clear();
    void SetDefaults();
    // The Logfile gets each refusal once a run; a dialog that shows the refusals as they are
    // typed builds without logging them (bLogRefused false).
    void BuildSQL(bool bLogRefused = true);
    QUERY_TEXTS ComposeFor(const CSqlDialect& dialect) const;

    // The values that the last BuildSQL refused (also written to the activity log, once).
    const QStringList& GetRefused() const { return m_astrRefused; }

    QString& GetName() { return m_strName; }
    QString& GetSelect() { return m_strSelect; }
    QString& GetSQL() { return m_strSQL; }
    QString& GetOrderBy() { return m_strOrderBy; }
    QString& GetWhere() { return m_strWhere; }
    BOOL& GetDescending() { return m_bDescending; }
    BOOL& GetUnreadOnly() { return m_bUnreadOnly; }
    unsigned& GetMinPrimeKey() { return m_nMinPrimeKey; }
    unsigned& GetFlags() { return m_nFlags; }
    unsigned& GetRange() { return m_nRange; }
    unsigned& GetMaxRecords() { return m_nMaxRecords; }
    COleDateTime& GetFrom() { return m_dtFrom; }
    COleDateTime& GetTo() { return m_dtTo; }
    const QString& GetName() const { return m_strName; }
    const QString& GetSQL() const { return m_strSQL; }
    const QString& GetOrderBy() const { return m_strOrderBy; }
    const QString& GetWhere() const { return m_strWhere; }
    unsigned GetFlags() const { return m_nFlags; }
    unsigned GetRange() const { return m_nRange; }
    unsigned GetMaxRecords() const { return m_nMaxRecords; }

    void SetName(const QString& strName) { m_strName = strName; }
    void SetSQL(const QString& strSQL) { m_strSQL = strSQL; }
    void SetDescending(BOOL bDescending) { m_bDescending = bDescending; }
    void SetUnreadOnly(BOOL bUnreadOnly) { m_bUnreadOnly = bUnreadOnly; }
    void SetMinPrimeKey(unsigned nKey) { m_nMinPrimeKey = nKey; }
    void SetFlags(unsigned nFlags) { m_nFlags = nFlags; }
    void AddFlags(unsigned nFlags) { m_nFlags |= nFlags; }
    void SetRange(unsigned nRange) { m_nRange = nRange; }
    void SetMaxRecords(unsigned nMax) { m_nMaxRecords = nMax; }
    void SetFrom(const COleDateTime& dtFrom) { m_dtFrom = dtFrom; }
    void SetTo(const COleDateTime& dtTo) { m_dtTo = dtTo; }

    // A text filter by its position in the kind's table (QUERY_KIND::filters).
    QString& Filter(int nIndex) { return m_astrFilters[size_t(nIndex)]; }
    const QString& Filter(int nIndex) const { return m_astrFilters[size_t(nIndex)]; }
    // A text or number list by its position in the kind's table (QUERY_KIND::lists).
    QStringList& TextList(int nIndex) { return m_aastrLists[size_t(nIndex)]; }
    CUIntArray& NumberList(int nIndex) { return m_aanLists[size_t(nIndex)]; }
    const QStringList& TextList(int nIndex) const { return m_aastrLists[size_t(nIndex)]; }
    const CUIntArray& NumberList(int nIndex) const { return m_aanLists[size_t(nIndex)]; }

protected:
    // The definitions files read and write the Windows event types, which only the Windows query
    // names.
    friend class CLogQueryDefsCore;

    explicit CLogQueryCore(const QUERY_KIND& kind);

    // Not for the Other kind, which has no descriptions.
    QString GetDescription() const;
    QString GetTimeFrameText() const;

    unsigned& EventTypes() { return m_nEventTypes; }

    template <typename Record> void InitFromRecordFields(const Record& record);

private:
    struct CONDITION;
    enum class Operator
    {
        Contains,
        Equals,
        AtLeast,
        Number,
    };

    std::vector<CONDITION> CollectConditions() const;
    QUERY_TEXTS Compose(const CSqlDialect* pDialect) const;
    QString FormatDescription() const;

    const QUERY_KIND* m_pKind;

    QString m_strName;
    QString m_strSelect;
    QString m_strSQL;
    QString m_strOrderBy;
    QString m_strWhere;
    BOOL m_bDescending = FALSE;
    BOOL m_bUnreadOnly = FALSE;
    unsigned m_nMinPrimeKey = 0;
    unsigned m_nFlags = 0;
    unsigned m_nRange = 0;
    unsigned m_nMaxRecords = 0;
    COleDateTime m_dtFrom;
    COleDateTime m_dtTo;
    std::array<QString, MAX_FILTERS> m_astrFilters;
    std::array<QStringList, MAX_LISTS> m_aastrLists;
    std::array<CUIntArray, MAX_LISTS> m_aanLists;
    unsigned m_nEventTypes = 0;
    QStringList m_astrRefused;
};

template <typename Record> void CLogQueryCore::InitFromRecordFields(const Record& record)
{
    const auto find = [](QStringView strColumn) -> const RECORD_FIELD<Record>* {
        for (const RECORD_FIELD<Record>& field : Record::Fields()) {
            if (field.strColumn == strColumn)
                return &field;
        }
        return nullptr;
    };
    Clear();
    // A maximum of 0 would load nothing.
    m_nMaxRecords = DEFAULT_MAX_RECORDS;
    m_bUnreadOnly = record.GetRead() != 0;
    m_nMinPrimeKey = unsigned(record.GetPrimeKey());
    const QUERY_KIND& kind = Kind();
    for (size_t i = 0; i < kind.filters.size(); ++i) {
        const RECORD_FIELD<Record>* pField = find(kind.filters[i].strColumn);
        if (!pField)
            continue;
        if (pField->pText)
            m_astrFilters[i] = EscapeFilterValue(record.*pField->pText);
        else if (pField->pLong) // the event identifier without its facility and severity bits
            m_astrFilters[i] = QString::number(unsigned(record.*pField->pLong) & 0xFFFFu);
    }
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        const RECORD_FIELD<Record>* pField = find(kind.lists[i].strColumn);
        if (!pField)
            continue;
        switch (kind.lists[i].type) {
        case QueryListType::Texts:
            m_aastrLists[i] = QStringList{record.*pField->pText};
            break;
        case QueryListType::Numbers:
            m_aanLists[i] = CUIntArray{quint32(record.*pField->pLong)};
            break;
        case QueryListType::MessageTypes:
            if (const std::optional<unsigned> nCode = OpenVMSMessageTypeCode(record.*pField->pText))
                m_aanLists[i] = CUIntArray{*nCode};
            break;
        case QueryListType::EventTypeBits:
            m_nEventTypes = unsigned(record.*pField->pLong);
            break;
        }
    }
    m_nFlags = kind.nRecordFlags;
}

// Named fields over the core: a text filter or list at its position in the kind's table.
#define TARVEX_QUERY_FILTER(Name, nIndex)                                                                    \
    QString& Get##Name()                                                                                     \
    {                                                                                                        \
        return Filter(nIndex);                                                                               \
    }                                                                                                        \
    void Set##Name(const QString& strValue)                                                                  \
    {                                                                                                        \
        Filter(nIndex) = strValue;                                                                           \
    }
#define TARVEX_QUERY_TEXT_LIST(Name, nIndex)                                                                 \
    QStringList& Get##Name()                                                                                 \
    {                                                                                                        \
        return TextList(nIndex);                                                                             \
    }                                                                                                        \
    void Set##Name(const QStringList& astrValues)                                                            \
    {                                                                                                        \
        TextList(nIndex) = astrValues;                                                                       \
    }
#define TARVEX_QUERY_NUMBER_LIST(Name, nIndex)                                                               \
    CUIntArray& Get##Name()                                                                                  \
    {                                                                                                        \
        return NumberList(nIndex);                                                                           \
    }                                                                                                        \
    void Set##Name(const CUIntArray& anValues)                                                               \
    {                                                                                                        \
        NumberList(nIndex) = anValues;                                                                       \
    }
#define TARVEX_QUERY_CLASS(CLASS, KIND, RECORD)                                                              \
public:                                                                                                      \
    CLASS() : CLogQueryCore(KIND)                                                                            \
    {                                                                                                        \
        SetDefaults();                                                                                       \
    }                                                                                                        \
    CLASS(const CLASS&) = default;                                                                           \
    CLASS& operator=(const CLASS&) = default;                                                                \
    void InitFromRecord(const RECORD& record)                                                                \
    {                                                                                                        \
        InitFromRecordFields(record);                                                                        \
    }

class CLogQueryALL : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQueryALL, QUERY_KIND_ALL, CLogRecordALL)
    using CLogQueryCore::GetDescription;
    using CLogQueryCore::GetTimeFrameText;
    TARVEX_QUERY_FILTER(ReceivedName, 0)
    TARVEX_QUERY_FILTER(RecordText, 1)
    TARVEX_QUERY_TEXT_LIST(Severities, 0)
    TARVEX_QUERY_TEXT_LIST(RecordTypes, 1)
};

class CLogQueryOther : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQueryOther, QUERY_KIND_OTHER, CLogRecordOther)
    TARVEX_QUERY_FILTER(ReceivedName, 0)
    TARVEX_QUERY_FILTER(RecordText, 1)
    TARVEX_QUERY_TEXT_LIST(Severities, 0)
};

class CLogQueryOpenVMS : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQueryOpenVMS, QUERY_KIND_OPENVMS, CLogRecordOpenVMS)
    using CLogQueryCore::GetDescription;
    using CLogQueryCore::GetTimeFrameText;
    TARVEX_QUERY_FILTER(Event, 0)
    TARVEX_QUERY_FILTER(ReceivedName, 1)
    TARVEX_QUERY_FILTER(Information, 2)
    TARVEX_QUERY_FILTER(Message, 3)
    TARVEX_QUERY_FILTER(Nodename, 4)
    TARVEX_QUERY_FILTER(Subtype, 5)
    TARVEX_QUERY_FILTER(Type, 6)
    TARVEX_QUERY_FILTER(Username, 7)
    TARVEX_QUERY_NUMBER_LIST(MessageTypes, 0)
};

class CLogQuerySNMP : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQuerySNMP, QUERY_KIND_SNMP, CLogRecordSNMP)
    using CLogQueryCore::GetDescription;
    using CLogQueryCore::GetTimeFrameText;
    TARVEX_QUERY_FILTER(AgentAddress, 0)
    TARVEX_QUERY_FILTER(Trap, 1)
    TARVEX_QUERY_FILTER(Community, 2)
    TARVEX_QUERY_FILTER(Enterprise, 3)
    TARVEX_QUERY_FILTER(SenderName, 4)
    TARVEX_QUERY_FILTER(SenderDescription, 5)
    TARVEX_QUERY_FILTER(SenderContact, 6)
    TARVEX_QUERY_FILTER(SenderLocation, 7)
    TARVEX_QUERY_FILTER(VarOid, 8)
    TARVEX_QUERY_FILTER(VarString, 9)
    TARVEX_QUERY_FILTER(VarValue, 10)
};

class CLogQuerySyslog : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQuerySyslog, QUERY_KIND_SYSLOG, CLogRecordSyslog)
    using CLogQueryCore::GetDescription;
    using CLogQueryCore::GetTimeFrameText;
    TARVEX_QUERY_FILTER(ReceivedName, 0)
    TARVEX_QUERY_FILTER(Hostname, 1)
    TARVEX_QUERY_FILTER(Process, 2)
    TARVEX_QUERY_FILTER(Message, 3)
    TARVEX_QUERY_NUMBER_LIST(Facilities, 0)
    TARVEX_QUERY_NUMBER_LIST(Severities, 1)
};

class CLogQueryWindows : public CLogQueryCore
{
    TARVEX_QUERY_CLASS(CLogQueryWindows, QUERY_KIND_WINDOWS, CLogRecordWindows)
    using CLogQueryCore::GetDescription;
    using CLogQueryCore::GetTimeFrameText;
    TARVEX_QUERY_FILTER(MachineName, 0)
    TARVEX_QUERY_FILTER(SourceName, 1)
    TARVEX_QUERY_FILTER(Username, 2)
    TARVEX_QUERY_FILTER(Logfile, 3)
    TARVEX_QUERY_FILTER(EventID, 4)
    TARVEX_QUERY_FILTER(EventCategory, 5)
    TARVEX_QUERY_FILTER(Text, 6)
    unsigned& GetEventTypes() { return EventTypes(); }
    void SetEventTypes(unsigned nEventTypes) { EventTypes() = nEventTypes; }
};
