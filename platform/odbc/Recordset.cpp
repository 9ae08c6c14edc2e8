/*
 * Binds the caller's variables as a recordset's columns and parameters, reads rows into them
 * through a backend statement, and writes changes back as INSERT, UPDATE or DELETE keyed on the
 * first column. Open calls DescribeFields, which runs DoFieldExchange so that each RFX_ call
 * records a variable's address in Impl; Execute then binds the parameters, runs the SELECT built
 * from the base SQL, filter and sort, and fetches the first row. AddNew and Edit save the fields
 * into aSaved; Update writes them out and CancelUpdate puts them back. Batches of new rows go to
 * the backend's row copy first and otherwise to a prepared multi-row INSERT. An open recordset is
 * listed in the database's m_apRecordsets from Open until Close.
 */
#include "platform/odbc/Recordset.h"

#include "platform/odbc/Backend.h"
#include "platform/odbc/Database.h"

#include <QStringList>

#include <algorithm>

using Odbc::FieldKind;
using Odbc::FieldValue;

namespace {

// True when the trimmed text starts with SELECT as a whole word, in any case: "select * from t"
// and "SELECT" count, "SELECTED" does not (character 6 is 'E'), nor does "(SELECT ...)".
bool IsSelect(const QString& strSQL)
{
    const QString strText = strSQL.trimmed();
    return strText.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) &&
           (strText.size() == 6 || strText[6].isSpace());
}

} // namespace

// The state behind the recordset; fields point at the caller's variables, so rows are read into
// and written from them directly.
struct CRecordset::Impl
{
    // kind decides which type pValue is cast to; nMaxLength is 0 except for Text and Binary, where
    // it bounds what GetText and GetBinary read.
    struct Field
    {
        FieldKind kind;
        QString strName;
        void* pValue;
        qsizetype nMaxLength;
        bool bNull = false;
    };

    // Add from AddNew and Edit from Edit, until Update, CancelUpdate or TakeNewRow ends the
    // change.
    enum class Mode
    {
        None,
        Add,
        Edit,
    };

    // In binding order: field i is read from result column i + 1, and the first field is the key
    // of Update and Delete.
    std::vector<Field> aFields;
    // The parameters in marker order.
    std::vector<Field> aParams;
    std::unique_ptr<CBackendStatement> pStatement;
    // The INSERT of InsertRows, prepared for nInsertRows rows: a batch of adds runs it again and
    // again. (The PostgreSQL driver also fails on a long direct INSERT with many parameters.)
    std::unique_ptr<CBackendStatement> pInsert;
    // The number of rows in pInsert's VALUES list; a batch of another size prepares a new
    // statement.
    size_t nInsertRows = 0;
    // A full SELECT, or anything else, which ExecuteStatement puts after "SELECT columns FROM".
    QString strBaseSQL;
    unsigned nOpenType = snapshot;
    DWORD dwOptions = none;
    bool bOpen = false;
    // Both flags stay true while no row has been read; Execute clears them only around the first
    // fetch.
    bool bBOF = true;
    bool bEOF = true;
    bool bDeleted = false;
    Mode mode = Mode::None;
    // The fields before AddNew (restored by Update and CancelUpdate) or at Edit (to find what
    // changed and the row's key).
    std::vector<FieldValue> aSaved;

    // Looks a field up by the address of its variable, as IsFieldNull and SetFieldNull are given
    // it; parameters are not searched, so a parameter's address gives nullptr.
    Field* Find(const void* pValue)
    {
        auto it = std::find_if(aFields.begin(), aFields.end(),
                               [pValue](const Field& f) { return f.pValue == pValue; });
        return it == aFields.end() ? nullptr : &*it;
    }

    // Copies the bound variable whatever bNull says, so a null field carries its cleared value (0,
    // empty text, all-zero date).
    static FieldValue Get(const Field& field)
    {
        FieldValue value;
        value.kind = field.kind;
        value.bNull = field.bNull;
        switch (field.kind) {
        case FieldKind::Long:
            value.value = *static_cast<const int*>(field.pValue);
            break;
        case FieldKind::Double:
            value.value = *static_cast<const double*>(field.pValue);
            break;
        case FieldKind::Text:
            value.value = *static_cast<const QString*>(field.pValue);
            break;
        case FieldKind::Date:
            value.value = *static_cast<const TIMESTAMP_STRUCT*>(field.pValue);
            break;
        case FieldKind::Binary:
            value.value = *static_cast<const QByteArray*>(field.pValue);
            break;
        }
        return value;
    }

    // std::get throws std::bad_variant_access when the value's alternative does not match the
    // field's kind; values from Get of the same field always match.
    static void Set(Field& field, const FieldValue& value)
    {
        field.bNull = value.bNull;
        switch (field.kind) {
        case FieldKind::Long:
            *static_cast<int*>(field.pValue) = std::get<int>(value.value);
            break;
        case FieldKind::Double:
            *static_cast<double*>(field.pValue) = std::get<double>(value.value);
            break;
        case FieldKind::Text:
            *static_cast<QString*>(field.pValue) = std::get<QString>(value.value);
            break;
        case FieldKind::Date:
            *static_cast<TIMESTAMP_STRUCT*>(field.pValue) = std::get<TIMESTAMP_STRUCT>(value.value);
            break;
        case FieldKind::Binary:
            *static_cast<QByteArray*>(field.pValue) = std::get<QByteArray>(value.value);
            break;
        }
    }

    // Zeroes the variable as well as setting bNull, so a field never keeps a stale value from an
    // earlier row.
    static void Clear(Field& field, bool bNull)
    {
        field.bNull = bNull;
        switch (field.kind) {
        case FieldKind::Long:
            *static_cast<int*>(field.pValue) = 0;
            break;
        case FieldKind::Double:
            *static_cast<double*>(field.pValue) = 0.0;
            break;
        case FieldKind::Text:
            static_cast<QString*>(field.pValue)->clear();
            break;
        case FieldKind::Date:
            *static_cast<TIMESTAMP_STRUCT*>(field.pValue) = TIMESTAMP_STRUCT{};
            break;
        case FieldKind::Binary:
            static_cast<QByteArray*>(field.pValue)->clear();
            break;
        }
    }

    // The value as a statement parameter: the all-zero timestamp is no date and goes as NULL.
    static FieldValue Parameter(const Field& field)
    {
        FieldValue value = Get(field);
        if (field.kind == FieldKind::Date && std::get<TIMESTAMP_STRUCT>(value.value) == TIMESTAMP_STRUCT{})
            value.bNull = true;
        return value;
    }

    void ClearAll(bool bNull)
    {
        for (Field& field : aFields)
            Clear(field, bNull);
    }

    // One value per field in field order, the same order InsertColumns gives the column names.
    CNewRow NewRow() const
    {
        CNewRow row;
        row.reserve(aFields.size());
        for (const Field& field : aFields)
            row.push_back(Parameter(field));
        return row;
    }

    // Back to the fields as they were before AddNew or Edit.
    void EndChange()
    {
        // Restore runs before the clear: after Edit the fields return to the values read at Edit,
        // after AddNew to the row shown before it.
        Restore(aSaved);
        aSaved.clear();
        mode = Mode::None;
    }

    // Into aSaved, whose room stays from one AddNew to the next.
    void SaveFields()
    {
        // resize keeps the vector's storage, and every element is overwritten.
        aSaved.resize(aFields.size());
        for (size_t i = 0; i < aFields.size(); ++i)
            aSaved[i] = Get(aFields[i]);
    }

    void Restore(const std::vector<FieldValue>& aValues)
    {
        // Stops at the shorter list, so an empty aSaved restores nothing.
        for (size_t i = 0; i < aFields.size() && i < aValues.size(); ++i)
            Set(aFields[i], aValues[i]);
    }

    // A column the statement reports no value for is cleared and marked null; any other column is
    // marked not null.
    void ReadRow()
    {
        CBackendStatement& statement = *pStatement;
        for (size_t i = 0; i < aFields.size(); ++i) {
            Field& field = aFields[i];
            const int nColumn = int(i + 1);
            bool bValue = false;
            switch (field.kind) {
            case FieldKind::Long:
                bValue = statement.GetLong(nColumn, *static_cast<int*>(field.pValue));
                break;
            case FieldKind::Double:
                bValue = statement.GetDouble(nColumn, *static_cast<double*>(field.pValue));
                break;
            case FieldKind::Date:
                bValue = statement.GetDate(nColumn, *static_cast<TIMESTAMP_STRUCT*>(field.pValue));
                break;
            case FieldKind::Text:
                bValue = statement.GetText(nColumn, *static_cast<QString*>(field.pValue), field.nMaxLength);
                break;
            case FieldKind::Binary:
                bValue =
                    statement.GetBinary(nColumn, *static_cast<QByteArray*>(field.pValue), field.nMaxLength);
                break;
            }
            if (bValue)
                field.bNull = false;
            else
                Clear(field, true);
        }
    }
};

// The field-exchange functions only list the fields; the recordset moves the values.
#define TARVEX_RFX_FIELD(kind, value, length)                                                                \
    do {                                                                                                     \
        if (pFX->m_nFieldType == CFieldExchange::outputColumn)                                               \
            pFX->m_pRecordset->m_pImpl->aFields.push_back({kind, strName, &value, length, false});           \
        else if (pFX->m_nFieldType == CFieldExchange::param)                                                 \
            pFX->m_pRecordset->m_pImpl->aParams.push_back({kind, strName, &value, length, false});           \
    } while (false)

// Each RFX_ call adds one field to aFields or aParams according to the exchange's field type,
// holding the variable's address; other field types add nothing. The order of the calls fixes the
// column order. RFX_Long and RFX_Int both bind an int as Long.
void RFX_Long(CFieldExchange* pFX, const QString& strName, int& nValue)
{
    TARVEX_RFX_FIELD(FieldKind::Long, nValue, 0);
}

void RFX_Int(CFieldExchange* pFX, const QString& strName, int& nValue)
{
    TARVEX_RFX_FIELD(FieldKind::Long, nValue, 0);
}

// The column type and scale are ignored; nMaxLength bounds each text read.
void RFX_Text(CFieldExchange* pFX, const QString& strName, QString& strValue, int nMaxLength,
              int /*nColumnType*/, short /*nScale*/)
{
    TARVEX_RFX_FIELD(FieldKind::Text, strValue, nMaxLength);
}

void RFX_Date(CFieldExchange* pFX, const QString& strName, TIMESTAMP_STRUCT& value)
{
    TARVEX_RFX_FIELD(FieldKind::Date, value, 0);
}

void RFX_Double(CFieldExchange* pFX, const QString& strName, double& dValue)
{
    TARVEX_RFX_FIELD(FieldKind::Double, dValue, 0);
}

void RFX_Binary(CFieldExchange* pFX, const QString& strName, QByteArray& value, int nMaxLength)
{
    TARVEX_RFX_FIELD(FieldKind::Binary, value, nMaxLength);
}

#undef TARVEX_RFX_FIELD

// pDatabase may be null; Open then throws DB_ERROR_NO_CONNECTION.
CRecordset::CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase), m_pImpl(std::make_unique<Impl>()) {}

// Close also takes the recordset out of the database's list of open recordsets, so a destroyed
// recordset leaves no entry there.
CRecordset::~CRecordset()
{
    CRecordset::Close();
}

QString CRecordset::GetDefaultConnect()
{
    return QStringLiteral("ODBC;");
}

// Names no table, so UpdateTable throws until a derived class returns a table name.
QString CRecordset::GetDefaultSQL()
{
    return {};
}

void CRecordset::DoFieldExchange(CFieldExchange*) {}

// DescribeFields runs before bOpen is set, so a binding mismatch throws with the recordset still
// closed and unlisted; a failed Execute is undone by Close, which unlists it again.
BOOL CRecordset::Open(unsigned nOpenType, const QString& strSQL, DWORD dwOptions)
{
    if (IsOpen())
        Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throw CDBException(CDBException::DB_ERROR_NO_CONNECTION,
                           QStringLiteral("The recordset has no open connection"));
    Impl& impl = *m_pImpl;
    // USE_DEFAULT_TYPE takes m_nDefaultType.
    impl.nOpenType = nOpenType == USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
    impl.dwOptions = dwOptions;
    impl.strBaseSQL = strSQL.isEmpty() ? GetDefaultSQL() : strSQL;
    impl.mode = Impl::Mode::None;
    DescribeFields();
    impl.pStatement = m_pDatabase->Backend().NewStatement();
    impl.bOpen = true;
    m_pDatabase->m_apRecordsets.push_back(this);
    try {
        Execute();
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

// Nothing happens when the recordset is not open; otherwise both statements are dropped and any
// pending AddNew or Edit is discarded without restoring the fields.
void CRecordset::Close()
{
    Impl& impl = *m_pImpl;
    if (!impl.bOpen)
        return;
    impl.pStatement.reset();
    impl.pInsert.reset();
    impl.bOpen = false;
    impl.bBOF = impl.bEOF = true;
    impl.bDeleted = false;
    impl.mode = Impl::Mode::None;
    impl.aSaved.clear();
    if (m_pDatabase) {
        auto& apOpen = m_pDatabase->m_apRecordsets;
        apOpen.erase(std::remove(apOpen.begin(), apOpen.end(), this), apOpen.end());
    }
}

BOOL CRecordset::IsOpen() const
{
    return m_pImpl->bOpen;
}

// Runs DoFieldExchange again, so rebound variables and new parameter values take effect; a pending
// change is dropped without restoring the fields, which Execute then overwrites.
BOOL CRecordset::Requery()
{
    RequireOpen();
    Impl& impl = *m_pImpl;
    impl.mode = Impl::Mode::None;
    DescribeFields();
    Execute();
    return TRUE;
}

// The numbers of bound columns and parameters must equal m_nFields and m_nParams: three output
// RFX_ calls against m_nFields 2 throw "binds 3 fields but declares 2", and the list is emptied so
// no partial binding stays.
void CRecordset::DescribeFields()
{
    Impl& impl = *m_pImpl;
    impl.aFields.clear();
    impl.aParams.clear();
    CFieldExchange fx(this);
    DoFieldExchange(&fx);
    if (impl.aFields.size() != size_t(m_nFields)) {
        const int nBound = int(impl.aFields.size());
        impl.aFields.clear();
        throw CDBException(
            CDBException::DB_ERROR_FIELD_SCHEMA_MISMATCH,
            QStringLiteral("The recordset binds %1 fields but declares %2").arg(nBound).arg(m_nFields));
    }
    if (impl.aParams.size() != size_t(m_nParams)) {
        const int nBound = int(impl.aParams.size());
        impl.aParams.clear();
        throw CDBException(
            CDBException::DB_ERROR_FIELD_SCHEMA_MISMATCH,
            QStringLiteral("The recordset binds %1 parameters but declares %2").arg(nBound).arg(m_nParams));
    }
}

// With base "Orders", fields id and name, filter "id > 5" and sort "name", the text becomes
// "SELECT id,name FROM Orders WHERE id > 5 ORDER BY name", kept in m_strSQL.
void CRecordset::ExecuteStatement(CBackendStatement& statement)
{
    Impl& impl = *m_pImpl;
    QString strSQL = impl.strBaseSQL.trimmed();
    if (!IsSelect(strSQL)) {
        QStringList astrNames;
        for (const Impl::Field& field : impl.aFields)
            astrNames.append(field.strName);
        if (astrNames.isEmpty())
            throw CDBException(CDBException::DB_ERROR_FIELD_SCHEMA_MISMATCH,
                               QStringLiteral("The recordset binds no column to select"));
        strSQL = QStringLiteral("SELECT ") + astrNames.join(u',') + QStringLiteral(" FROM ") + strSQL;
    }
    if (!m_strFilter.isEmpty())
        strSQL += QStringLiteral(" WHERE ") + m_strFilter;
    if (!m_strSort.isEmpty())
        strSQL += QStringLiteral(" ORDER BY ") + m_strSort;
    m_strSQL = strSQL;
    statement.ExecDirect(strSQL);
}

// Fields are made null first, so a failing statement leaves no old row behind. The parameters are
// read from their variables at each run. The flags are cleared before the fetch because FetchRow
// only sets bEOF; an empty result then sets both.
void CRecordset::Execute()
{
    Impl& impl = *m_pImpl;
    impl.bBOF = impl.bEOF = true;
    impl.bDeleted = false;
    impl.ClearAll(true);
    impl.pStatement->CloseCursor();
    if (!impl.aParams.empty()) {
        std::vector<FieldValue> aValues;
        for (const Impl::Field& param : impl.aParams)
            aValues.push_back(Impl::Parameter(param));
        // The statement keeps copies of the values.
        impl.pStatement->BindParameters(aValues);
    }
    ExecuteStatement(*impl.pStatement);
    impl.bBOF = impl.bEOF = false;
    FetchRow();
    if (impl.bEOF)
        impl.bBOF = true;
}

// After the last row the fields are all null.
void CRecordset::FetchRow()
{
    Impl& impl = *m_pImpl;
    impl.bDeleted = false;
    if (!impl.pStatement->Fetch()) {
        impl.bEOF = true;
        impl.ClearAll(true);
        return;
    }
    impl.ReadRow();
}

BOOL CRecordset::IsBOF() const
{
    return m_pImpl->bBOF;
}

BOOL CRecordset::IsEOF() const
{
    return m_pImpl->bEOF;
}

BOOL CRecordset::IsDeleted() const
{
    return m_pImpl->bDeleted;
}

// Forward only; at EOF it throws. A pending change is cancelled first, so its restore does not
// overwrite the fetched row.
void CRecordset::MoveNext()
{
    RequireOpen();
    Impl& impl = *m_pImpl;
    if (impl.bEOF)
        throw CDBException(CDBException::DB_ERROR_NO_DATA_FOUND, QStringLiteral("Moved past the last row"));
    if (impl.mode != Impl::Mode::None)
        CancelUpdate();
    FetchRow();
}

namespace {

// AddNew, Edit and Delete on a recordset that may not change its table.
void RequireWritable(bool bAllowed)
{
    if (!bAllowed)
        throw CDBException(CDBException::DB_ERROR_RECORDSET_READONLY,
                           QStringLiteral("The recordset is read-only"));
}

} // namespace

void CRecordset::RequireOpen() const
{
    if (!m_pImpl->bOpen)
        throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE, QStringLiteral("The recordset is not open"));
}

// A deleted row counts as no current row until the next fetch.
void CRecordset::RequireCurrentRow() const
{
    RequireOpen();
    if (m_pImpl->bEOF || m_pImpl->bBOF || m_pImpl->bDeleted)
        throw CDBException(CDBException::DB_ERROR_NO_CURRENT_RECORD,
                           QStringLiteral("There is no current row"));
}

// appendOnly permits AddNew but not Edit or Delete; readOnly permits none of them.
BOOL CRecordset::CanUpdate() const
{
    return m_pImpl->bOpen && !(m_pImpl->dwOptions & (readOnly | appendOnly));
}

BOOL CRecordset::CanAppend() const
{
    return m_pImpl->bOpen && !(m_pImpl->dwOptions & readOnly);
}

// The table comes from GetDefaultSQL, not from the SQL given to Open; it must be a bare table
// name.
QString CRecordset::UpdateTable()
{
    const QString strTable = GetDefaultSQL().trimmed();
    if (strTable.isEmpty() || IsSelect(strTable))
        throw CDBException(CDBException::DB_ERROR_NOT_UPDATABLE,
                           QStringLiteral("The recordset names no table to write to"));
    return strTable;
}

// The fields become empty but not null (0, empty text, all-zero date), so a field left unset is
// inserted as such, except the all-zero date, which Parameter turns into NULL.
void CRecordset::AddNew()
{
    RequireOpen();
    RequireWritable(CanAppend());
    Impl& impl = *m_pImpl;
    if (impl.mode != Impl::Mode::None)
        CancelUpdate();
    impl.SaveFields();
    impl.ClearAll(false);
    impl.mode = Impl::Mode::Add;
}

// The values saved here are what Update compares against and where it takes the key from.
void CRecordset::Edit()
{
    RequireCurrentRow();
    RequireWritable(CanUpdate());
    Impl& impl = *m_pImpl;
    if (impl.mode != Impl::Mode::None)
        CancelUpdate();
    impl.SaveFields();
    impl.mode = Impl::Mode::Edit;
}

namespace {

// A statement of its own for each write, dropped afterwards. With bOneRow the write must touch
// exactly one row: 0 and 2 both throw.
void RunWrite(CBackendConnection& connection, const QString& strSQL,
              const std::vector<FieldValue>& aParameters, bool bOneRow)
{
    const std::unique_ptr<CBackendStatement> pStatement = connection.NewStatement();
    pStatement->BindParameters(aParameters);
    pStatement->ExecDirect(strSQL);
    if (!bOneRow)
        return;
    const long long nRows = pStatement->RowCount();
    if (nRows == 0)
        throw CDBException(CDBException::DB_ERROR_NO_ROWS_AFFECTED,
                           QStringLiteral("No row has the key any more"));
    if (nRows > 1)
        throw CDBException(CDBException::DB_ERROR_MULTIPLE_ROWS_AFFECTED,
                           QStringLiteral("%1 rows have the key").arg(nRows));
}

} // namespace

// Ends AddNew without writing: the fields are restored and the new row is returned, so a caller
// can collect rows with AddNew and TakeNewRow and write them with InsertRows.
CNewRow CRecordset::TakeNewRow()
{
    RequireOpen();
    Impl& impl = *m_pImpl;
    if (impl.mode != Impl::Mode::Add)
        throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE, QStringLiteral("No new row without AddNew"));
    CNewRow row = impl.NewRow();
    impl.EndChange();
    return row;
}

int CRecordset::GetRowsPerInsert() const
{
    RequireOpen();
    return m_pDatabase->Backend().RowsPerInsert(static_cast<int>(m_pImpl->aFields.size()));
}

// Each row must hold one value per field; the names returned are in field order, the order of each
// row's values.
QStringList CRecordset::InsertColumns(std::span<const CNewRow> rows)
{
    RequireOpen();
    RequireWritable(CanAppend());
    if (static_cast<int>(rows.size()) > GetRowsPerInsert())
        throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                           QStringLiteral("%1 rows are more than one statement takes").arg(rows.size()));
    const Impl& impl = *m_pImpl;
    for (const CNewRow& row : rows) {
        if (row.size() != impl.aFields.size())
            throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                               QStringLiteral("The row does not fit the recordset's fields"));
    }
    QStringList astrNames;
    for (const Impl::Field& field : impl.aFields)
        astrNames.append(field.strName);
    return astrNames;
}

// An empty batch gives FALSE without asking the backend; after TRUE, IsInsertRowsDone tells when
// the copy has finished and FinishInsertRows completes it.
BOOL CRecordset::StartInsertRows(std::span<const CNewRow> rows)
{
    const QStringList astrNames = InsertColumns(rows);
    return !rows.empty() && m_pDatabase->Backend().StartCopyRows(UpdateTable(), astrNames, rows);
}

BOOL CRecordset::CanStartInsertRows() const
{
    return m_pImpl->bOpen && m_pDatabase->Backend().CanStartCopyRows() ? TRUE : FALSE;
}

// A closed recordset reports its insert as done.
BOOL CRecordset::IsInsertRowsDone() const
{
    return !m_pImpl->bOpen || m_pDatabase->Backend().CopyRowsDone() ? TRUE : FALSE;
}

void CRecordset::FinishInsertRows()
{
    RequireOpen();
    m_pDatabase->Backend().FinishCopyRows();
}

// The backend's row copy is tried first; when it declines, for columns a, b and 3 rows the text is
// "INSERT INTO T (a,b) VALUES (?,?),(?,?),(?,?)", 6 markers bound from the rows in order.
void CRecordset::InsertRows(std::span<const CNewRow> rows)
{
    const QStringList astrNames = InsertColumns(rows);
    if (rows.empty())
        return;
    Impl& impl = *m_pImpl;
    if (m_pDatabase->Backend().CopyRows(UpdateTable(), astrNames, rows))
        return;

    const auto prepare = [&] {
        impl.pInsert.reset();
        const QString strRowMarkers =
            u'(' + QStringList(astrNames.size(), QStringLiteral("?")).join(u',') + u')';
        const QString strSQL =
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(UpdateTable(), astrNames.join(u','), QStringList(rows.size(), strRowMarkers).join(u','));
        std::unique_ptr<CBackendStatement> pInsert = m_pDatabase->Backend().NewStatement();
        pInsert->Prepare(strSQL);
        impl.pInsert = std::move(pInsert);
        impl.nInsertRows = rows.size();
    };
    const auto execute = [&] {
        impl.pInsert->BindParameters(rows);
        impl.pInsert->Execute();
    };

    // The kept statement serves only a batch of the same row count.
    const bool bReused = impl.pInsert && impl.nInsertRows == rows.size();
    if (!bReused)
        prepare();
    try {
        execute();
        return;
    } catch (const CDBException&) {
        // Dropped on failure, so the next batch prepares afresh.
        impl.pInsert.reset();
        if (!bReused)
            throw;
        // Some drivers drop prepared statements at a commit (SQL_CB_DELETE): a statement kept from
        // before one runs once more, freshly prepared. The first failure is the one to report.
        const std::exception_ptr pFirst = std::current_exception();
        try {
            prepare();
            execute();
            return;
        } catch (const CDBException&) {
            impl.pInsert.reset();
        }
        // The retry's own failure is swallowed.
        std::rethrow_exception(pFirst);
    }
}

BOOL CRecordset::Update()
{
    RequireOpen();
    Impl& impl = *m_pImpl;
    const QString strTable = UpdateTable();
    if (impl.mode == Impl::Mode::Add) {
        // A failed insert leaves the new row in place, so that the caller can change and retry it.
        const CNewRow row = impl.NewRow();
        InsertRows({&row, 1});
        impl.EndChange();
        return TRUE;
    }
    if (impl.mode == Impl::Mode::Edit) {
        QStringList astrAssignments;
        std::vector<FieldValue> aParameters;
        for (size_t i = 0; i < impl.aFields.size(); ++i) {
            // Only what changed: a text read cut to its field length must not overwrite the
            // whole text that the row holds.
            if (Impl::Get(impl.aFields[i]) == impl.aSaved[i])
                continue;
            astrAssignments.append(impl.aFields[i].strName + QStringLiteral(" = ?"));
            aParameters.push_back(Impl::Parameter(impl.aFields[i]));
        }
        // Nothing changed: no statement runs and the result is FALSE.
        if (astrAssignments.isEmpty()) {
            impl.mode = Impl::Mode::None;
            return FALSE;
        }
        // The key is the first field as it was at Edit, so a changed key still finds the row: with
        // id, name and qty and only name changed, "UPDATE T SET name = ? WHERE id = ?" gets the
        // new name and the old id.
        aParameters.push_back(impl.aSaved.front());
        RunWrite(m_pDatabase->Backend(),
                 QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                     .arg(strTable, astrAssignments.join(u','), impl.aFields.front().strName),
                 aParameters, true);
        // On success the fields keep the written values.
        impl.aSaved.clear();
        impl.mode = Impl::Mode::None;
        return TRUE;
    }
    // Update with no AddNew or Edit pending.
    throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE, QStringLiteral("Update without AddNew or Edit"));
}

// Without a pending change it does nothing.
void CRecordset::CancelUpdate()
{
    Impl& impl = *m_pImpl;
    if (impl.mode != Impl::Mode::None)
        impl.EndChange();
}

// A pending change is cancelled first, so the key is the first field as read from the row;
// bDeleted then blocks Edit and Delete until the next fetch.
void CRecordset::Delete()
{
    RequireCurrentRow();
    RequireWritable(CanUpdate());
    Impl& impl = *m_pImpl;
    if (impl.mode != Impl::Mode::None)
        CancelUpdate();
    const QString strTable = UpdateTable();
    RunWrite(m_pDatabase->Backend(),
             QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(strTable, impl.aFields.front().strName),
             {Impl::Get(impl.aFields.front())}, true);
    impl.bDeleted = true;
}

// FALSE for an address that is not a bound column.
BOOL CRecordset::IsFieldNull(const void* pField) const
{
    const Impl::Field* pFound = m_pImpl->Find(pField);
    return pFound && pFound->bNull;
}

// A null pointer applies to every field; setting null also zeroes the value, clearing it keeps the
// value; an unknown address is ignored.
void CRecordset::SetFieldNull(void* pField, BOOL bNull)
{
    Impl& impl = *m_pImpl;
    if (!pField) {
        for (Impl::Field& field : impl.aFields) {
            if (bNull)
                Impl::Clear(field, true);
            else
                field.bNull = false;
        }
        return;
    }
    Impl::Field* pFound = impl.Find(pField);
    if (!pFound)
        return;
    if (bNull)
        Impl::Clear(*pFound, true);
    else
        pFound->bNull = false;
}
