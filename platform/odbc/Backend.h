// Private to platform/odbc: what CDatabase and CRecordset ask of a connection and its statements.
// Three backends answer: the ODBC driver manager (COdbcConnection, OdbcApi.h) and, for data sources
// on the SQLite3 ODBC driver, SQLite's own API on the same file (CSqliteConnection,
// SqliteNative.h), for data sources on psqlODBC the PostgreSQL client library (CPgConnection,
// PgNative.h). CDatabase::OpenEx picks one; the field exchange above them is the same.
#pragma once

#include "platform/locale/Latin1Text.h"
#include "platform/odbc/FieldValue.h"
#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>

class CBackendStatement
{
public:
    virtual ~CBackendStatement() = default;

    // Runs a statement, with the parameters bound before.
    virtual void ExecDirect(const QString& strSQL) = 0;
    // The same in two steps: the statement once, then runs with the parameters bound each time.
    virtual void Prepare(const QString& strSQL) = 0;
    virtual void Execute() = 0;
    // Takes the values, in order, for the next run.
    void BindParameters(std::span<const Odbc::FieldValue> aValues)
    {
        StartParameters(aValues.size());
        for (size_t i = 0; i < aValues.size(); ++i)
            AddParameter(i, aValues[i]);
    }
    // The values of the rows one after another.
    void BindParameters(std::span<const CNewRow> rows)
    {
        size_t nCount = 0;
        for (const CNewRow& row : rows)
            nCount += row.size();
        StartParameters(nCount);
        size_t i = 0;
        for (const CNewRow& row : rows) {
            for (const Odbc::FieldValue& value : row)
                AddParameter(i++, value);
        }
    }
    // Ends the current result so that the statement can run again.
    virtual void CloseCursor() = 0;
    // FALSE at the end of the rows.
    virtual bool Fetch() = 0;
    // Rows that the last INSERT, UPDATE or DELETE changed.
    virtual long long RowCount() = 0;

    // The columns of the current row, numbered from 1. Each gives false for NULL (the value is then
    // left for the caller to clear). Texts and bytes are cut to nMaxLength; a text never keeps half
    // of a surrogate pair.
    virtual bool GetLong(int nColumn, int& nValue) = 0;
    virtual bool GetDouble(int nColumn, double& dValue) = 0;
    virtual bool GetDate(int nColumn, TIMESTAMP_STRUCT& value) = 0;
    virtual bool GetText(int nColumn, QString& strValue, qsizetype nMaxLength) = 0;
    virtual bool GetBinary(int nColumn, QByteArray& value, qsizetype nMaxLength) = 0;

    // The catalog's results, as the driver's SQLGetTypeInfo, SQLTables (every type of table) and
    // SQLTablePrivileges give them; nothing in a pattern matches everything.
    virtual void TypeInfo(short nSqlType) = 0;
    virtual void Tables(const std::optional<QString>& strPattern) = 0;
    virtual void TablePrivileges(const std::optional<QString>& strQualifier,
                                 const std::optional<QString>& strOwner,
                                 const std::optional<QString>& strTable) = 0;

protected:
    // Binding takes the count of values first, then each value with its index, in order.
    virtual void StartParameters(size_t nCount) = 0;
    virtual void AddParameter(size_t nIndex, const Odbc::FieldValue& value) = 0;
};

class CBackendConnection
{
public:
    virtual ~CBackendConnection() = default;

    virtual std::unique_ptr<CBackendStatement> NewStatement() = 0;

    virtual QString GetInfoText(unsigned short nInfoType) const = 0;
    virtual bool SupportsFunction(unsigned short nFunctionId) const = 0;
    virtual bool IsConnectionDead() const = 0;

    // Autocommit off starts a transaction with the next statement; on commits an open one.
    virtual bool SetAutoCommit(bool bOn) = 0;
    virtual bool CanTransact() const = 0;
    // Commits or rolls back the open transaction; true when there is none.
    virtual bool EndTransaction(bool bCommit) = 0;
    // How many rows of nColumns values one INSERT carries.
    virtual int RowsPerInsert(int nColumns) const = 0;
    // Stores the rows into the table's columns (named as a statement names them) a faster way than
    // an INSERT of many rows, all of them or (throwing) none; false, with nothing done, where the
    // connection has no such way for them, and the caller inserts them.
    virtual bool CopyRows(const QString& /*strTable*/, const QStringList& /*astrColumns*/,
                          std::span<const CNewRow> /*rows*/)
    {
        return false;
    }
    // The same in two steps, so that the program goes on while the server stores the rows:
    // StartCopyRows hands them over (false, with nothing done, where the connection cannot),
    // FinishCopyRows waits for them and throws when they were not stored. The rows stay as they
    // are until then, and nothing else goes to the connection in between.
    virtual bool StartCopyRows(const QString& /*strTable*/, const QStringList& /*astrColumns*/,
                               std::span<const CNewRow> /*rows*/)
    {
        return false;
    }
    virtual void FinishCopyRows() {}
    virtual bool CanStartCopyRows() const { return false; }
    // Whether FinishCopyRows would return without waiting: the server has stored the rows, or
    // failed them, or none are under way.
    virtual bool CopyRowsDone() { return true; }
};

namespace Odbc {

// A text cut to nMaxLength UTF-16 units (at least one), never keeping half of a surrogate pair.
inline void CutText(QString& strValue, qsizetype nMaxLength)
{
    const qsizetype nMax = nMaxLength < 1 ? 1 : nMaxLength;
    if (strValue.size() <= nMax)
        return;
    qsizetype nLength = nMax;
    if (strValue[nLength - 1].isHighSurrogate())
        --nLength;
    strValue.truncate(nLength);
}

// A stored text from its UTF-8 bytes, as it was stored: QString::fromUtf8 drops a leading U+FEFF,
// taking it for a byte-order mark, and a syslog message may well begin with one.
inline QString TextFromUtf8(QByteArrayView bytes)
{
    QString strText = QString::fromUtf8(bytes);
    // Byte by byte: QByteArrayView::startsWith is a call and a memcmp, for every text read.
    if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF')
        strText.prepend(QChar(0xFEFF));
    return strText;
}

// strValue = TextFromUtf8(bytes), in strValue's own buffer when nothing else shares it and it has
// room: a reader whose caller keeps no copy of the last row's texts then reads the next row's
// without an allocation a text. ASCII texts only; any other is made anew.
inline void AssignTextFromUtf8(QString& strValue, QByteArrayView bytes)
{
    const qsizetype nLength = bytes.size();
    if (strValue.isDetached() && strValue.capacity() >= nLength) {
        strValue.resize(nLength);
        if (Latin1Text::Widen(bytes.data(), nLength, reinterpret_cast<char16_t*>(strValue.data())))
            return;
    }
    strValue = TextFromUtf8(bytes);
}

} // namespace Odbc
