// A recordset over one ODBC statement (the class library's CRecordset).
//
// A derived class binds its members to the result columns in DoFieldExchange, one RFX_ call per
// column, by position: the first call takes the first column of the statement. Reads are
// forward-only: Open stands on the first row, MoveNext steps on. Writes never go through a
// cursor: AddNew/Edit/Delete followed by Update (Delete at once) become INSERT, UPDATE and DELETE
// statements on the table that GetDefaultSQL names, with every value a bound parameter and the
// row found by its key, which is the first bound field.
//
// A NULL column reads as the cleared value of its field (0, empty text, the all-zero timestamp,
// an empty byte array) with the field's null flag set (IsFieldNull). Writing, a field marked
// with SetFieldNull, and a timestamp that is all zeros, are stored as NULL.
//
// Values that come from outside go into a statement as parameters: the filter or statement holds
// a "?" for each, and DoFieldExchange lists them after the columns, under the field type
// CFieldExchange::param, in the order of the markers (m_nParams of them). Their values are taken
// at every Open and Requery.
#pragma once

#include "platform/odbc/DBException.h"
#include "platform/odbc/FieldValue.h"
#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>
#include <vector>

class CDatabase;
class CBackendStatement;
class CRecordset;

class CFieldExchange
{
public:
    enum FieldType
    {
        noFieldType = -1,
        outputColumn = 0,
        param = 1, // an input parameter, as SQL_PARAM_INPUT
        inputParam = param,
    };

    void SetFieldType(int nFieldType) { m_nFieldType = nFieldType; }

private:
    friend class CRecordset;
    friend void RFX_Long(CFieldExchange*, const QString&, int&);
    friend void RFX_Int(CFieldExchange*, const QString&, int&);
    friend void RFX_Text(CFieldExchange*, const QString&, QString&, int, int, short);
    friend void RFX_Date(CFieldExchange*, const QString&, TIMESTAMP_STRUCT&);
    friend void RFX_Double(CFieldExchange*, const QString&, double&);
    friend void RFX_Binary(CFieldExchange*, const QString&, QByteArray&, int);

    explicit CFieldExchange(CRecordset* pRecordset) : m_pRecordset(pRecordset) {}

    CRecordset* m_pRecordset;
    int m_nFieldType = noFieldType;
};

// 32-bit signed integers.
void RFX_Long(CFieldExchange* pFX, const QString& strName, int& nValue);
void RFX_Int(CFieldExchange* pFX, const QString& strName, int& nValue);
// A text, read cut to nMaxLength UTF-16 characters (a surrogate pair is not split). Written
// whole. The column type is the parameter type used when writing.
void RFX_Text(CFieldExchange* pFX, const QString& strName, QString& strValue, int nMaxLength = 255,
              int nColumnType = SQL_VARCHAR, short nScale = 0);
void RFX_Date(CFieldExchange* pFX, const QString& strName, TIMESTAMP_STRUCT& value);
void RFX_Double(CFieldExchange* pFX, const QString& strName, double& dValue);
// Bytes, read cut to nMaxLength.
void RFX_Binary(CFieldExchange* pFX, const QString& strName, QByteArray& value, int nMaxLength = 255);

class CRecordset
{
public:
    // Every open type reads forward-only here; the type is kept for the callers' sake.
    enum OpenType : unsigned
    {
        dynaset = 0,
        snapshot = 1,
        forwardOnly = 2,
        dynamic = 3,
    };
    static constexpr unsigned USE_DEFAULT_TYPE = 0xFFFFFFFF;

    enum OpenOptions : DWORD
    {
        none = 0,
        readOnly = 0x0004,
        appendOnly = 0x0008,
    };

    explicit CRecordset(CDatabase* pDatabase);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Runs the statement and stands on its first row. strSQL is a complete SELECT, or a table
    // name; empty means GetDefaultSQL(). For a table name the statement is
    // "SELECT <bound names> FROM <table>". m_strFilter is appended as " WHERE <filter>" and
    // m_strSort as " ORDER BY <sort>" when they are not empty. Returns TRUE; failures throw.
    virtual BOOL Open(unsigned nOpenType = USE_DEFAULT_TYPE, const QString& strSQL = {},
                      DWORD dwOptions = none);
    virtual void Close();
    BOOL IsOpen() const;
    // Runs the statement of the last Open again with the current m_strFilter and m_strSort.
    virtual BOOL Requery();

    // Both are set when the statement gave no row; IsEOF alone after moving past the last row.
    BOOL IsBOF() const;
    BOOL IsEOF() const;
    BOOL IsDeleted() const;
    void MoveNext();

    BOOL CanUpdate() const;
    BOOL CanAppend() const;
    // Starts a new row: every field cleared. Update inserts it, then the fields show the row
    // that was current before.
    void AddNew();
    // Starts changing the current row. Update writes only the fields that changed since.
    void Edit();
    // Carries out AddNew or Edit. FALSE when an edit changed nothing (nothing is written).
    BOOL Update();
    void CancelUpdate();
    // Deletes the current row at once; move on to reach the next one.
    void Delete();

    // Adding many rows: TakeNewRow ends an AddNew as Update does, but hands the row back instead
    // of inserting it; InsertRows stores up to GetRowsPerInsert() such rows with one statement,
    // all of them or (throwing) none. One statement per row costs a round trip to the server and a
    // parse each; a batch of rows costs one.
    CNewRow TakeNewRow();
    void InsertRows(std::span<const CNewRow> rows);
    int GetRowsPerInsert() const;
    // InsertRows in two steps, where the connection can store rows while the program goes on
    // (PostgreSQL's COPY): StartInsertRows hands the rows over, FALSE (nothing done) where the
    // connection cannot; FinishInsertRows waits for them and throws as InsertRows does. The rows
    // stay as they are until then, and nothing else goes to the connection in between.
    BOOL StartInsertRows(std::span<const CNewRow> rows);
    void FinishInsertRows();
    // Whether StartInsertRows can hand rows over on this connection.
    BOOL CanStartInsertRows() const;
    // Whether FinishInsertRows would return without waiting for the server.
    BOOL IsInsertRowsDone() const;

    // pField is the address of a bound member.
    BOOL IsFieldNull(const void* pField) const;
    void SetFieldNull(void* pField, BOOL bNull = TRUE);

    // The statement that the last Open or Requery ran, as the program wrote it.
    const QString& GetSQL() const { return m_strSQL; }

    virtual QString GetDefaultConnect();
    virtual QString GetDefaultSQL();

    CDatabase* m_pDatabase;
    QString m_strFilter;
    QString m_strSort;
    int m_nFields = 0;
    int m_nParams = 0;
    unsigned m_nDefaultType = snapshot;

protected:
    virtual void DoFieldExchange(CFieldExchange* pFX);
    // Runs the recordset's statement on a statement whose earlier result is closed. The default
    // runs the SELECT made from the SQL of Open, m_strFilter and m_strSort; the catalog recordsets
    // (OdbcCatalog.h) call a catalog function of the driver instead.
    virtual void ExecuteStatement(CBackendStatement& statement);

private:
    friend class CDatabase;
    friend class CFieldExchange;
    friend void RFX_Long(CFieldExchange*, const QString&, int&);
    friend void RFX_Int(CFieldExchange*, const QString&, int&);
    friend void RFX_Text(CFieldExchange*, const QString&, QString&, int, int, short);
    friend void RFX_Date(CFieldExchange*, const QString&, TIMESTAMP_STRUCT&);
    friend void RFX_Double(CFieldExchange*, const QString&, double&);
    friend void RFX_Binary(CFieldExchange*, const QString&, QByteArray&, int);

    struct Impl;

    void DescribeFields();
    void Execute();
    void FetchRow();
    void RequireOpen() const;
    void RequireCurrentRow() const;
    // The table that writes go to: GetDefaultSQL() when it names one.
    QString UpdateTable();
    // The bound names that new rows go into; throws when the rows cannot be inserted here.
    QStringList InsertColumns(std::span<const CNewRow> rows);

    std::unique_ptr<Impl> m_pImpl;
    QString m_strSQL;
};
