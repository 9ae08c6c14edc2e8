/*
 * Wraps SQLite's C calls so that each failing result becomes a thrown CSqliteError with a Win32
 * code, checked after every prepare, bind, step and exec. CStatement owns a prepared statement or
 * borrows a kept one; CTransaction begins on construction and rolls back on destruction unless
 * Commit succeeded, so an exception thrown between them leaves the database unchanged.
 */
#include "platform/sqlite/SqliteDb.h"

#include "platform/win32/LastError.h"

namespace Sqlite {

DWORD ToWin32(sqlite3* pDb, int nResult)
{
    // Masking keeps the primary code of an extended result: SQLITE_IOERR_READ (266) & 0xFF is
    // SQLITE_IOERR (10).
    switch (nResult & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    // A lock on the write-ahead log's index that another process holds: SQLite gives up after
    // trying for some ten seconds. The file is in use, not damaged.
    case SQLITE_PROTOCOL:
        return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        // The system errno of the failed call, when SQLite kept one, gives the more precise code.
        const int nErrno = pDb ? sqlite3_system_errno(pDb) : 0;
        if (nErrno != 0)
            return Win32ErrorFromErrno(nErrno);
        return (nResult & 0xFF) == SQLITE_CANTOPEN ? ERROR_CANTOPEN : ERROR_CANTWRITE;
    }
    default:
        // Any code not listed is reported as a bad database.
        return ERROR_BADDB;
    }
}

void Check(sqlite3* pDb, int nResult)
{
    if (nResult != SQLITE_OK && nResult != SQLITE_ROW && nResult != SQLITE_DONE)
        throw CSqliteError{ToWin32(pDb, nResult)};
}

void Exec(sqlite3* pDb, const char* pSql)
{
    Check(pDb, sqlite3_exec(pDb, pSql, nullptr, nullptr, nullptr));
}

int UserVersion(sqlite3* pDb)
{
    CStatement statement(pDb, "PRAGMA user_version");
    // 0 when no row comes back.
    return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

} // namespace Sqlite

CStatement::CStatement(sqlite3* pDb, const char* pSql) : m_pDb(pDb)
{
    Sqlite::Check(pDb, sqlite3_prepare_v2(pDb, pSql, -1, &m_pStmt, nullptr));
}

CStatement::~CStatement()
{
    // A kept statement is only reset, ready for its next use; its bindings stay until rebound.
    if (m_bKept)
        sqlite3_reset(m_pStmt);
    else
        sqlite3_finalize(m_pStmt);
}

CStatement& CStatement::Bind(int nIndex, qint64 nValue)
{
    Sqlite::Check(m_pDb, sqlite3_bind_int64(m_pStmt, nIndex, nValue));
    return *this;
}

CStatement& CStatement::Bind(int nIndex, QStringView str)
{
    // Short ASCII texts (names, paths) go in as they are stored, sparing SQLite's own conversion
    // from UTF-16; anything else is converted by SQLite as before.
    constexpr qsizetype SHORT = 256;
    if (str.size() <= SHORT) {
        // "C:/x" copies into this buffer and binds 4 bytes; "é" stops the loop at index 0 and
        // takes the UTF-16 path. SQLITE_TRANSIENT makes SQLite copy the buffer before it goes out
        // of scope.
        char ascii[SHORT];
        qsizetype i = 0;
        for (; i < str.size() && str[i].unicode() < 0x80; ++i)
            ascii[i] = static_cast<char>(str[i].unicode());
        if (i == str.size()) {
            Sqlite::Check(m_pDb,
                          sqlite3_bind_text(m_pStmt, nIndex, ascii, static_cast<int>(i), SQLITE_TRANSIENT));
            return *this;
        }
    }
    // A null text (a default-constructed QString) is an empty text too, never NULL.
    Sqlite::Check(m_pDb, sqlite3_bind_text16(m_pStmt, nIndex, str.utf16() ? str.utf16() : u"",
                                             static_cast<int>(str.size() * 2), SQLITE_TRANSIENT));
    return *this;
}

CStatement& CStatement::Bind(int nIndex, QByteArrayView data)
{
    Sqlite::Check(m_pDb, sqlite3_bind_blob(m_pStmt, nIndex, data.isEmpty() ? "" : data.data(),
                                           static_cast<int>(data.size()), SQLITE_TRANSIENT));
    return *this;
}

bool CStatement::Step()
{
    const int nResult = sqlite3_step(m_pStmt);
    Sqlite::Check(m_pDb, nResult);
    // Any failing result has already thrown, so false means the statement finished.
    return nResult == SQLITE_ROW;
}

qint64 CStatement::Int(int nColumn) const
{
    return sqlite3_column_int64(m_pStmt, nColumn);
}

QString CStatement::Text(int nColumn) const
{
    if (sqlite3_column_type(m_pStmt, nColumn) == SQLITE_TEXT) {
        // ASCII needs no conversion through SQLite's UTF-16 copy.
        const unsigned char* pText = sqlite3_column_text(m_pStmt, nColumn);
        const int nLength = sqlite3_column_bytes(m_pStmt, nColumn);
        int i = 0;
        while (i < nLength && pText[i] < 0x80)
            ++i;
        // Pure ASCII is also Latin-1, so the bytes convert directly; any byte of 0x80 or more
        // falls through to SQLite's UTF-16 copy.
        if (pText && i == nLength)
            return QString::fromLatin1(reinterpret_cast<const char*>(pText), nLength);
    }
    const void* p = sqlite3_column_text16(m_pStmt, nColumn);
    const int nBytes = sqlite3_column_bytes16(m_pStmt, nColumn);
    // The length is in bytes, halved for UTF-16 units; a NULL column gives a null QString.
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p), nBytes / 2) : QString();
}

QByteArray CStatement::Blob(int nColumn) const
{
    const void* p = sqlite3_column_blob(m_pStmt, nColumn);
    const int nBytes = sqlite3_column_bytes(m_pStmt, nColumn);
    // A NULL or empty blob gives an empty QByteArray.
    return p ? QByteArray(static_cast<const char*>(p), nBytes) : QByteArray();
}

CTransaction::CTransaction(sqlite3* pDb, bool bWrite) : m_pDb(pDb)
{
    // BEGIN IMMEDIATE takes the write lock now, so a busy database fails here with ERROR_BUSY
    // rather than at the first write.
    Sqlite::Exec(pDb, bWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    // Set only after BEGIN succeeded, so a failed begin is never rolled back.
    m_bOpen = true;
}

CTransaction::~CTransaction()
{
    if (m_bOpen)
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void CTransaction::Commit()
{
    Sqlite::Exec(m_pDb, "COMMIT");
    // If COMMIT throws, m_bOpen stays true and the destructor rolls back.
    m_bOpen = false;
}
