// The record commands of a report window that change the database: deleting the selected rows of
// the window's data kind, and setting or clearing their read marks. They are kept apart from the
// view, which hands them its keys, its progress bar and its database object, so that they are run
// on real databases without a window.
//
// A deletion cannot be undone, so every one is written to the activity log and to the Application
// event log under the console's source: who (the account and the console user), the data source,
// the data kind, the number of rows and the range of their keys.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <optional>
#include <span>

class CLogDatabase;
class CProgress;
enum class DataKind;

// What a delete came to. A failure stops the delete: the failing key and every key after it count
// as failed, and all of them when the data source did not open.
struct DELETE_RESULT
{
    int nRequested = 0;
    int nDeleted = 0;
    // Keys whose row was gone already (deleted by someone else or purged).
    int nMissing = 0;
    int nFailed = 0;
};

// What a marking came to. Marks are set in one transaction: a failure rolls all of them back.
struct MARK_RESULT
{
    bool bOpened = false;
    int nRequested = 0;
    // Marks set and committed; 0 after any failure.
    int nMarked = 0;
    bool bFailed = false;
};

class CRecordCommands
{
public:
    // The progress runs from 0 to this.
    static constexpr int PROGRESS_END = 1000;

    // The commands of a view of the data kind (a ReportPlatform number); the progress bar may be
    // missing.
    CRecordCommands(int nPlatform, CProgress* pProgress);

    // The database layer's kind of a report kind; none for a number without a log table.
    static std::optional<DataKind> KindOf(int nPlatform);

    // Deletes the rows of the kind's own table with the keys (for PLATFORM_SYSAUDIT the stored
    // system-audit results), on a connection of its own that is closed again before it returns,
    // and writes the deletion to the logs. strUser is the console
    // user logged on, empty when nobody is.
    DELETE_RESULT Delete(const QString& strDsn, std::span<const DWORD> anKeys, const QString& strUser);

    // Sets (bRead) or clears the read marks of the rows with the keys on the view's database
    // object, in one transaction. A data source or table that does not open changes nothing; a
    // mark that fails rolls back the marks before it. Autocommit is on again and the object's
    // statements are closed when it returns, so the database is left unlocked for the collector.
    MARK_RESULT Mark(CLogDatabase& database, const QString& strDsn, std::span<const DWORD> anKeys,
                     BOOL bRead);

    // The status line of a view around these commands.
    static QString DeletingText(qsizetype nKeys);
    // "Ready" only when every row was handled.
    static QString DeletedText(const DELETE_RESULT& result);
    static QString MarkedText(const MARK_RESULT& result);

private:
    void SetProgress(int nPos) const;
    void LogDeletion(const QString& strDsn, std::span<const DWORD> anKeys, const DELETE_RESULT& result,
                     const QString& strUser) const;

    int m_nPlatform;
    CProgress* m_pProgress;
};
