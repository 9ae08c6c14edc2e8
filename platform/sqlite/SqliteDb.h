// The small layer over SQLite's C API that the stores of platform/ share (registry hives, event
// logs): statements with bound parameters, transactions that take the write lock at once, and
// SQLite results turned into Win32 codes. Used inside platform/ only.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <sqlite3.h>

// Thrown by the helpers below; every public operation of a store turns it into its result code.
struct CSqliteError
{
    DWORD nCode;
};

namespace Sqlite {

// The Win32 code closest to an SQLite result (ERROR_SUCCESS for OK, ROW and DONE).
DWORD ToWin32(sqlite3* pDb, int nResult);
// Throws CSqliteError unless the result is OK, ROW or DONE.
void Check(sqlite3* pDb, int nResult);
void Exec(sqlite3* pDb, const char* pSql);
int UserVersion(sqlite3* pDb);

} // namespace Sqlite

class CStatement
{
public:
    CStatement(sqlite3* pDb, const char* pSql);
    // A statement that its owner prepared once and keeps: this object uses it and resets it when
    // it goes, ready for the next use.
    CStatement(sqlite3* pDb, sqlite3_stmt* pKept) : m_pDb(pDb), m_pStmt(pKept), m_bKept(true) {}
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    CStatement& Bind(int nIndex, qint64 nValue);
    CStatement& Bind(int nIndex, QStringView str);
    // A zero-length value is a blob too, never NULL.
    CStatement& Bind(int nIndex, QByteArrayView data);

    // True while there is a row.
    bool Step();

    qint64 Int(int nColumn) const;
    QString Text(int nColumn) const;
    QByteArray Blob(int nColumn) const;

private:
    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
    bool m_bKept = false;
};

class CTransaction
{
public:
    // A writer takes the write lock at once, so that two writers never deadlock on an upgrade.
    CTransaction(sqlite3* pDb, bool bWrite);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    void Commit();

private:
    sqlite3* m_pDb;
    bool m_bOpen = false;
};
