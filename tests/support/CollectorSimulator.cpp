/*
 * Writes batches of log rows into a data source as the collector does, then raises the kind's
 * volatile registry value to the last key written. COLLECTED maps each record type to its data
 * kind and to the name placed inside that value's name. WriteMany takes one of two paths by kind:
 * a recordset for Other, the database layer's add calls for the rest. The explicit instantiations
 * at the end provide WriteMany and WrittenKey for the six record types, which lets the template
 * bodies stay in this file.
 */
#include "tests/support/CollectorSimulator.h"

#include "Common/ProductKeys.h"
#include "console/database/RecordColumns.h"
#include "tests/support/LogTables.h"

#include <stdexcept>

namespace {

// Left undefined, so a record type without a specialisation below does not compile.
template <typename Record> struct COLLECTED;
template <> struct COLLECTED<CLogRecordALL>
{
    static constexpr DataKind kind = DataKind::ALL;
    static constexpr const char16_t* pszName = u"ALL";
};
template <> struct COLLECTED<CLogRecordOpenVMS>
{
    static constexpr DataKind kind = DataKind::OpenVMS;
    static constexpr const char16_t* pszName = u"OpenVMS";
};
template <> struct COLLECTED<CLogRecordOther>
{
    static constexpr DataKind kind = DataKind::Other;
    static constexpr const char16_t* pszName = u"Other";
};
template <> struct COLLECTED<CLogRecordSNMP>
{
    static constexpr DataKind kind = DataKind::SNMP;
    static constexpr const char16_t* pszName = u"SNMP";
};
template <> struct COLLECTED<CLogRecordSyslog>
{
    static constexpr DataKind kind = DataKind::Syslog;
    static constexpr const char16_t* pszName = u"Syslog";
};
template <> struct COLLECTED<CLogRecordWindows>
{
    static constexpr DataKind kind = DataKind::Windows;
    static constexpr const char16_t* pszName = u"Windows";
};

} // namespace

CCollectorSimulator::CCollectorSimulator(const QString& strDsn) : m_strDsn(strDsn)
{
    m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
}

template <typename Record> QString CCollectorSimulator::ValueName() const
{
    // For data source "Logs" and CLogRecordSyslog the name is "Logs::LastSyslogPrimeKeyWritten".
    return m_strDsn + QStringLiteral("::Last") + QString::fromUtf16(COLLECTED<Record>::pszName) +
           QStringLiteral("PrimeKeyWritten");
}

template <typename Record> DWORD CCollectorSimulator::WrittenKey()
{
    // 0 is the fallback when the value is absent.
    return m_registry.GetVolatileDWORD(ValueName<Record>(), 0);
}

template <typename Record>
std::vector<int> CCollectorSimulator::WriteMany(int nRows, const std::function<Record(int)>& make)
{
    constexpr DataKind K = COLLECTED<Record>::kind;
    std::vector<int> anKeys;
    if constexpr (K == DataKind::Other) {
        // The database layer adds no rows of this kind; its recordset does.
        if (!m_database.Connect(m_strDsn))
            throw std::runtime_error("the collector cannot connect to " + m_strDsn.toStdString());
        CDatabase& db = *m_database.GetDatabase();
        // The table's largest key so far; each new row takes the next number up.
        int nKey = LogTables::Numbers(db, QStringLiteral("SELECT MAX(FLD_PRIME_KEY) FROM TAB_OTHER_004"), 1)
                       .value(0)
                       .value(0);
        CODBCOmbrixRecordOther rs(&db);
        // A filter no row matches opens the recordset empty, so it serves only for adding.
        rs.m_strFilter = QStringLiteral("1=2");
        rs.Open(CRecordset::dynaset);
        for (int i = 0; i < nRows; ++i) {
            rs.AddNew();
            CRecordColumns<CODBCOmbrixRecordOther, CLogRecordOther>::Get().Write(make(i), rs);
            // Keys continue from the maximum read above: a table whose largest key is 40 gets 41,
            // 42 and so on for this batch.
            rs.m_FLD_PRIME_KEY = ++nKey;
            rs.Update();
            anKeys.push_back(nKey);
        }
        rs.Close();
    } else {
        // BeginAdd gives the key to count on from, negative on failure; each Add stores under the
        // next key and returns it, or 0 when the row was not stored.
        int nKey = m_database.BeginAdd<K>(m_strDsn, -1);
        if (nKey < 0)
            throw std::runtime_error("the collector cannot add to " + m_strDsn.toStdString());
        // The whole batch goes in one transaction, committed before EndAdd.
        m_database.BeginTransALL();
        for (int i = 0; i < nRows; ++i)
            anKeys.push_back(m_database.Add<K>(make(i), ++nKey));
        m_database.CommitTransALL();
        m_database.EndAdd();
        // Checked only after the commit, so a failed row throws once the rest of the batch is
        // already stored.
        for (const int nStored : anKeys) {
            if (nStored == 0)
                throw std::runtime_error("the collector could not store a row");
        }
    }
    // Only after the rows are committed, as the collector does.
    if (!anKeys.empty())
        m_registry.SetVolatileDWORD(ValueName<Record>(), DWORD(anKeys.back()), TRUE);
    return anKeys;
}

// Explicit instantiations for each record kind; without them callers in other files find no
// definition of these member templates.
#define TARVEX_COLLECTED_RECORD(Record)                                                                      \
    template std::vector<int> CCollectorSimulator::WriteMany<Record>(int,                                    \
                                                                     const std::function<Record(int)>&);     \
    template DWORD CCollectorSimulator::WrittenKey<Record>();

TARVEX_COLLECTED_RECORD(CLogRecordALL)
TARVEX_COLLECTED_RECORD(CLogRecordOpenVMS)
TARVEX_COLLECTED_RECORD(CLogRecordOther)
TARVEX_COLLECTED_RECORD(CLogRecordSNMP)
TARVEX_COLLECTED_RECORD(CLogRecordSyslog)
TARVEX_COLLECTED_RECORD(CLogRecordWindows)
