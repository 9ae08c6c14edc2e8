// Adding rows to the log tables of five kinds, and passing every stored row on to the row
// forwarder.
#include "console/database/LogAdding.h"

#include "Common/Registry.h"
#include "console/database/CompanionRecordsets.h"
#include "console/database/RecordColumns.h"
#include "console/database/RowSavepoint.h"
#include "console/database/ValueNames.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace {

std::atomic<CRowForwarder*> g_pForwarder = nullptr;

// The longest text that the hooks store in a long-text column.
constexpr qsizetype MAX_STORED_TEXT = 3999;

// ---- What a forwarded row carries -----------------------------------------------------------------

ALARM_PAIR MakePair(const ALARM_FIELD& field, int nValue)
{
    switch (field.text) {
    case AlarmText::FacilityName:
        return {field.strColumn, SyslogFacilityNameOrNumber(nValue)};
    case AlarmText::SeverityName:
        return {field.strColumn, SyslogSeverityNameOrNumber(nValue)};
    case AlarmText::EventTypeName:
        return {field.strColumn, WindowsEventTypeName(nValue)};
    case AlarmText::Value:
        break;
    }
    return {field.strColumn, static_cast<DWORD>(nValue)};
}

// The pairs of the new row, taken before its texts are cut for storing. The fields of a kind are
// always the same: their columns are looked up once.
template <typename Recordset>
std::vector<ALARM_PAIR> CollectAlarm(const Recordset& row, std::span<const ALARM_FIELD> fields)
{
    struct FIELD_COLUMN
    {
        const ALARM_FIELD* pField;
        const COLUMN_FIELD<Recordset>* pColumn;
    };
    static const std::vector<FIELD_COLUMN> aFieldColumns = [fields] {
        std::vector<FIELD_COLUMN> aFound;
        for (const ALARM_FIELD& field : fields) {
            for (const COLUMN_FIELD<Recordset>& column : Recordset::Columns()) {
                if (column.strColumn == field.strColumn) {
                    aFound.push_back({&field, &column});
                    break;
                }
            }
        }
        return aFound;
    }();
    std::vector<ALARM_PAIR> pairs;
    pairs.reserve(aFieldColumns.size());
    for (const auto& [pField, pColumn] : aFieldColumns) {
        if (pColumn->pLong)
            pairs.push_back(MakePair(*pField, row.*pColumn->pLong));
        else if (pColumn->pText)
            pairs.push_back({pField->strColumn, row.*pColumn->pText});
        else if (pColumn->pDate)
            pairs.push_back({pField->strColumn, row.*pColumn->pDate});
    }
    return pairs;
}

// The row goes on under the key it was stored with.
void ForwardRow(CRowForwarder& forwarder, int nClass, std::vector<ALARM_PAIR>& pairs, int nKey)
{
    for (ALARM_PAIR& pair : pairs) {
        if (pair.strField == FLD_PRIME_KEY)
            pair.value = static_cast<DWORD>(nKey);
    }
    forwarder.Forward(nClass, pairs);
}

// The table's largest key, 0 for a table without rows. A failure throws CDBException.
int ReadLargestKey(CDatabase& database, QStringView strTable)
{
    CMaxRecordset largest(&database, strTable);
    largest.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    const bool bRow = !largest.IsEOF() && !largest.IsFieldNull(&largest.m_dValue);
    const int nKey = bRow ? static_cast<int>(largest.m_dValue) : 0;
    largest.Close();
    return nKey;
}

const QString ADD_FILTER = QStringLiteral("1=2");

} // namespace

// The rows of a transaction that wait to be stored: per recordset in the order added, and the
// order of all rows for the last-key values and the alarms.
class CLogAdding::CPendingRows
{
public:
    struct GROUP
    {
        CRecordset* pRecordset;
        const DATA_KIND* pKind;
        std::vector<CNewRow> aRows;
        std::vector<int> anStored; // the key each row was stored under, 0 when it was not
    };
    struct ADDED
    {
        size_t nGroup;
        size_t nRow;
        bool bForward;
        std::vector<ALARM_PAIR> alarm;
    };

    void Add(CRecordset* pRecordset, const DATA_KIND& kind, CNewRow row, bool bForward,
             std::vector<ALARM_PAIR> alarm)
    {
        auto it = std::find_if(aGroups.begin(), aGroups.end(),
                               [pRecordset](const GROUP& group) { return group.pRecordset == pRecordset; });
        if (it == aGroups.end())
            it = aGroups.insert(aGroups.end(), GROUP{pRecordset, &kind, {}, {}});
        it->aRows.push_back(std::move(row));
        aAdded.push_back({size_t(it - aGroups.begin()), it->aRows.size() - 1, bForward, std::move(alarm)});
    }

    size_t Count() const { return aAdded.size(); }

    std::vector<GROUP> aGroups;
    std::vector<ADDED> aAdded;
};

CLogAdding::CLogAdding() = default;

CLogAdding::~CLogAdding()
{
    // Rows still waiting, or still under way, belong to a transaction that is never committed.
    m_pPendingRows.reset();
    m_pStartedSavepoint.reset();
    m_pStartedRows.reset();
    EndForwarderBatch();
}

void CLogAdding::EndForwarderBatch()
{
    CRowForwarder* pForwarder = std::exchange(m_pBatchForwarder, nullptr);
    // A forwarder that has been taken out since may be gone.
    if (pForwarder && pForwarder == g_pForwarder.load())
        pForwarder->EndBatch();
}

void CLogAdding::SetRowForwarder(CRowForwarder* pForwarder)
{
    g_pForwarder = pForwarder;
}

// ---- Transactions -------------------------------------------------------------------------------------

BOOL CLogAdding::CommitTransaction()
{
    const BOOL bCommitted = CLogConnection::CommitTransaction();
    m_lastKeys.Write();
    return bCommitted;
}

void CLogAdding::EndAdd()
{
    FlushPendingRows();
    m_lastKeys.Write();
    CloseRecordsets();
}

// ---- Last-key values ----------------------------------------------------------------------------------

void CLogAdding::CLastKeyValues::Set(const QString& strName, DWORD nKey)
{
    for (QPair<QString, DWORD>& value : m_values) {
        if (value.first == strName) {
            value.second = nKey;
            return;
        }
    }
    m_values.append({strName, nKey});
}

void CLogAdding::CLastKeyValues::Write()
{
    for (const auto& [strName, nKey] : std::as_const(m_values))
        CRegistry::GetInstance()->SetDWORD(strName, nKey, TRUE);
    m_values.clear();
}

// ---- Begin ----------------------------------------------------------------------------------------------

template <DataKind K> int CLogAdding::BeginAdd(const QString& strDsn, int nDefault)
{
    const DATA_KIND& kind = KindInfo(K);
    m_anRowsStored[static_cast<int>(K)] = 0;
    if (strDsn != m_strDataSource) {
        CloseRecordsets();
        CloseDatabase();
    }
    if (!Connect(strDsn, FALSE))
        return 0;

    int nKey = nDefault;
    try {
        nKey = ReadLargestKey(*m_pDatabase, kind.strTable);
    } catch (const CDBException& e) {
        // Counting on from a made-up key would collide with the rows that are there: adding
        // stays off until the next begin.
        LogException(QStringLiteral("Reading largest key"), strDsn, kind.strTable.toString(), &e);
        if (auto* pRecordset = TableRecordset<K>(); pRecordset && pRecordset->IsOpen())
            pRecordset->Close();
        return nDefault;
    }

    auto* pRecordset = TableRecordset<K>();
    try {
        if (pRecordset->IsOpen())
            pRecordset->Close();
        pRecordset->m_strFilter = ADD_FILTER;
        pRecordset->m_strSort.clear();
        pRecordset->Open(CRecordset::dynaset, {}, CRecordset::none);
    } catch (const CDBException& e) {
        LogException(QStringLiteral("Opening Table"), strDsn, pRecordset->GetDefaultSQL(), &e);
        LogError("Pass ..: %d of %d", 0, OPEN_PASSES);
    }
    return nKey;
}

BOOL CLogAdding::IsAddOpen(DataKind kind) const
{
    if (m_strDataSource.isEmpty())
        return FALSE;
    return VisitDataKind(kind, [this]<DataKind K>() {
        const auto* pRecordset = TableRecordset<K>();
        return pRecordset && pRecordset->IsOpen() ? TRUE : FALSE;
    });
}

// ---- Add --------------------------------------------------------------------------------------------------

int CLogAdding::StoreNewRow(CRecordset& recordset, const DATA_KIND& kind, CNewRow& row)
{
    CDatabase& database = *recordset.m_pDatabase;
    int& nKey = std::get<int>(row.front().value);
    for (int nTry = 1;; ++nTry) {
        CRowSavepoint savepoint(database);
        try {
            recordset.InsertRows({&row, 1});
        } catch (const CDBException&) {
            savepoint.Undo();
            if (nTry >= ADD_KEY_TRIES)
                throw;
            // Keys are the largest plus one without a lock: another writer (the collector
            // service) may have taken this one since. A key at or below the largest is taken;
            // above it the failure has another cause.
            int nLargest = 0;
            try {
                nLargest = ReadLargestKey(database, kind.strTable);
            } catch (const CDBException&) {
            }
            if (nLargest < nKey)
                throw;
            LogWarning("Key %d of %s is taken - the record is added as %d", nKey, kind.strTable,
                       nLargest + 1);
            nKey = nLargest + 1;
            continue;
        }
        savepoint.Keep();
        return nKey;
    }
}

int CLogAdding::FlushPendingRows(bool bTransactionGoesOn)
{
    int nStored = FinishStartedRows();
    if (!m_pPendingRows) {
        if (!bTransactionGoesOn)
            EndForwarderBatch();
        return nStored;
    }
    // Taken first: a failure below must not leave rows behind to be stored twice.
    std::unique_ptr<CPendingRows> pPending = std::move(m_pPendingRows);
    if (bTransactionGoesOn && StartRows(pPending))
        return nStored;
    StoreRows(*pPending);
    nStored = ReportRows(*pPending);
    if (!bTransactionGoesOn)
        EndForwarderBatch();
    return nStored;
}

bool CLogAdding::StartRows(std::unique_ptr<CPendingRows>& pPending)
{
    if (pPending->aGroups.size() != 1)
        return false;
    CPendingRows::GROUP& group = pPending->aGroups.front();
    CRecordset& recordset = *group.pRecordset;
    try {
        if (!recordset.CanStartInsertRows() || group.aRows.size() < 2 ||
            group.aRows.size() > size_t(recordset.GetRowsPerInsert()))
            return false;
        auto pSavepoint = std::make_unique<CRowSavepoint>(*recordset.m_pDatabase);
        try {
            if (!recordset.StartInsertRows(group.aRows))
                return false;
        } catch (const CDBException&) {
            // The rows go the usual way, which reports what fails.
            pSavepoint->Undo();
            return false;
        }
        m_pStartedSavepoint = std::move(pSavepoint);
        m_pStartedRows = std::move(pPending);
        return true;
    } catch (const CDBException&) {
        return false;
    }
}

bool CLogAdding::StartedRowsDone() const
{
    return !m_pStartedRows || m_pStartedRows->aGroups.front().pRecordset->IsInsertRowsDone();
}

int CLogAdding::FinishStartedRows()
{
    if (!m_pStartedRows)
        return 0;
    const std::unique_ptr<CPendingRows> pStarted = std::move(m_pStartedRows);
    const std::unique_ptr<CRowSavepoint> pSavepoint = std::move(m_pStartedSavepoint);
    CPendingRows::GROUP& group = pStarted->aGroups.front();
    group.anStored.assign(group.aRows.size(), 0);
    try {
        group.pRecordset->FinishInsertRows();
        pSavepoint->Keep();
        for (size_t i = 0; i < group.aRows.size(); ++i)
            group.anStored[i] = std::get<int>(group.aRows[i].front().value);
    } catch (const CDBException&) {
        // All rows of the statement or none: each is tried on its own, so that one bad row costs
        // only itself.
        pSavepoint->Undo();
        for (size_t i = 0; i < group.aRows.size(); ++i) {
            try {
                group.anStored[i] = StoreNewRow(*group.pRecordset, *group.pKind, group.aRows[i]);
            } catch (const CDBException& e) {
                LogException(QStringLiteral("Adding record"), {}, group.pKind->strTable.toString(), &e);
            }
        }
    }
    return ReportRows(*pStarted);
}

void CLogAdding::StoreRows(CPendingRows& pending)
{
    for (CPendingRows::GROUP& group : pending.aGroups) {
        CRecordset& recordset = *group.pRecordset;
        group.anStored.assign(group.aRows.size(), 0);
        const std::span<CNewRow> rows(group.aRows);
        size_t nDone = 0;
        while (nDone < rows.size()) {
            size_t nChunk = 1;
            try {
                nChunk = std::min<size_t>(rows.size() - nDone, std::max(1, recordset.GetRowsPerInsert()));
                if (nChunk > 1) {
                    // All rows of the statement or none; when one of them fails, each is tried on
                    // its own below, so that one bad row costs only itself.
                    CRowSavepoint savepoint(*recordset.m_pDatabase);
                    try {
                        recordset.InsertRows(rows.subspan(nDone, nChunk));
                        savepoint.Keep();
                        for (size_t i = nDone; i < nDone + nChunk; ++i)
                            group.anStored[i] = std::get<int>(rows[i].front().value);
                        nDone += nChunk;
                        continue;
                    } catch (const CDBException&) {
                        savepoint.Undo();
                    }
                }
            } catch (const CDBException&) {
                // The recordset is closed or the savepoint could not be set; the rows' own tries
                // below report it.
            }
            for (size_t i = nDone; i < nDone + nChunk; ++i) {
                try {
                    group.anStored[i] = StoreNewRow(recordset, *group.pKind, rows[i]);
                } catch (const CDBException& e) {
                    LogException(QStringLiteral("Adding record"), {}, group.pKind->strTable.toString(), &e);
                }
            }
            nDone += nChunk;
        }
    }
}

int CLogAdding::ReportRows(CPendingRows& pending)
{
    // Only a stored row is reported, under the key it was stored with, in the order added.
    QStringList astrLastKeyNames;
    for (const CPendingRows::GROUP& group : pending.aGroups)
        astrLastKeyNames.append(m_strDataSource + group.pKind->strLastKeySuffix.toString());
    int nStored = 0;
    CRowForwarder* pForwarder = g_pForwarder.load();
    for (CPendingRows::ADDED& added : pending.aAdded) {
        const CPendingRows::GROUP& group = pending.aGroups[added.nGroup];
        nStored = group.anStored[added.nRow];
        if (nStored == 0)
            continue;
        m_lastKeys.Set(astrLastKeyNames[qsizetype(added.nGroup)], static_cast<DWORD>(nStored));
        ++m_anRowsStored[static_cast<int>(group.pKind->kind)];
        if (added.bForward && pForwarder) {
            if (m_pBatchForwarder != pForwarder)
                EndForwarderBatch();
            m_pBatchForwarder = pForwarder;
            ForwardRow(*pForwarder, group.pKind->nAlarmClass, added.alarm, nStored);
        }
    }
    return nStored;
}

template <DataKind K> int CLogAdding::Add(const typename DataKindTypes<K>::Record& record, int nKey)
{
    using Recordset = typename DataKindTypes<K>::Recordset;
    const DATA_KIND& kind = KindInfo(K);
    Recordset* pRecordset = TableRecordset<K>();
    try {
        if (!pRecordset || !pRecordset->IsOpen())
            throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                               QStringLiteral("The table is not open for adding"));
        pRecordset->AddNew();
        CRecordColumns<Recordset, typename DataKindTypes<K>::Record>::Get().Write(record, *pRecordset);
        if constexpr (K == DataKind::Windows) {
            // The table keeps the event's code, the low 16 bits of the event identifier.
            pRecordset->m_FLD_EVENT_ID =
                static_cast<int>(static_cast<std::uint32_t>(record.GetEventID()) & 0xFFFFu);
        }
        pRecordset->m_FLD_PRIME_KEY = nKey;
        // The alarm carries the texts whole, as the row holds them before the hook cuts them. With
        // no forwarder installed there is nobody to pass the row to.
        const bool bForward = m_bAlarms && g_pForwarder.load() != nullptr;
        std::vector<ALARM_PAIR> alarm;
        if (bForward)
            alarm = CollectAlarm(*pRecordset, kind.alarmFields);
        BeforeUpdate<K>(*pRecordset);
        if (!m_pPendingRows)
            m_pPendingRows = std::make_unique<CPendingRows>();
        m_pPendingRows->Add(pRecordset, kind, pRecordset->TakeNewRow(), bForward, std::move(alarm));
        // Without a transaction the row is stored at once, alone, and its key recorded at once:
        // such an add may never be ended.
        if (!pRecordset->m_pDatabase->IsInTransaction()) {
            const int nStored = FlushPendingRows();
            m_lastKeys.Write();
            return nStored;
        }
        // The transaction goes on: so does the forwarder's batch. Whether the server is done is
        // asked only now and then: each asking is a system call.
        const size_t nPending = m_pPendingRows->Count();
        if (nPending >= PENDING_ROWS_MAX &&
            (nPending >= PENDING_ROWS_LIMIT ||
             ((nPending - PENDING_ROWS_MAX) % PENDING_ROWS_CHECK == 0 && StartedRowsDone())))
            FlushPendingRows(true);
        return nKey;
    } catch (const CDBException& e) {
        if (pRecordset)
            pRecordset->CancelUpdate();
        LogException(QStringLiteral("Adding record"), {}, kind.strTable.toString(), &e);
        return 0;
    }
}

template <DataKind K> void CLogAdding::BeforeUpdate(typename DataKindTypes<K>::Recordset& row)
{
    if constexpr (K == DataKind::ALL)
        BeforeUpdateALL(&row);
    else if constexpr (K == DataKind::SNMP)
        BeforeUpdateSNMP(&row);
    else if constexpr (K == DataKind::Syslog)
        BeforeUpdateSyslog(&row);
    else if constexpr (K == DataKind::Windows)
        BeforeUpdateWindows(&row);
    else if constexpr (K == DataKind::OpenVMS)
        BeforeUpdateOpenVMS(&row);
}

// The five kinds that rows are added to.
template int CLogAdding::BeginAdd<DataKind::ALL>(const QString&, int);
template int CLogAdding::BeginAdd<DataKind::SNMP>(const QString&, int);
template int CLogAdding::BeginAdd<DataKind::Syslog>(const QString&, int);
template int CLogAdding::BeginAdd<DataKind::Windows>(const QString&, int);
template int CLogAdding::BeginAdd<DataKind::OpenVMS>(const QString&, int);
template int CLogAdding::Add<DataKind::ALL>(const CLogRecordALL&, int);
template int CLogAdding::Add<DataKind::SNMP>(const CLogRecordSNMP&, int);
template int CLogAdding::Add<DataKind::Syslog>(const CLogRecordSyslog&, int);
template int CLogAdding::Add<DataKind::Windows>(const CLogRecordWindows&, int);
template int CLogAdding::Add<DataKind::OpenVMS>(const CLogRecordOpenVMS&, int);

// ---- Hooks of the add operations ------------------------------------------------------------------

void CLogAdding::BeforeUpdateALL(CODBCOmbrixRecordALL* /*pRecordset*/) {}

void CLogAdding::BeforeUpdateSNMP(CODBCOmbrixRecordSNMP* /*pRecordset*/) {}

void CLogAdding::BeforeUpdateSyslog(CODBCOmbrixRecordSyslog* pRecordset)
{
    pRecordset->m_FLD_MESSAGE.truncate(MAX_STORED_TEXT);
}

void CLogAdding::BeforeUpdateOpenVMS(CODBCOmbrixRecordOpenVMS* /*pRecordset*/) {}

void CLogAdding::BeforeUpdateWindows(CODBCOmbrixRecordWindows* pRecordset)
{
    pRecordset->m_FLD_TEXT.truncate(MAX_STORED_TEXT);
}
