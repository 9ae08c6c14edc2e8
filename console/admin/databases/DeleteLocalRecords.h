// Deleting the Windows records that the console's own local event-log load put into a database:
// those with bit 0 of their flags set. The object keeps one database object from the count to the
// deletion, so the connection made for the count is used again.
//
//     CDeleteLocalRecords work(strPrimaryDsn);     // counts the Windows rows
//     if (work.CanDelete()) {
//         LOCAL_DELETE_RESULT result = work.Run(&progress, &status);
//         status.SetWindowText(CDeleteLocalRecords::FinishedText(result));
//     }
#pragma once

#include "console/database/LogDatabase.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <optional>

class CProgress;
class CStatusWindow;

struct LOCAL_DELETE_RESULT
{
    // Every row could be read (also when there were none).
    bool bRead = false;
    int nRead = 0;
    // Rows that the local load added.
    int nLocal = 0;
    // The rows found were deleted (true when there were none to delete).
    bool bDeleted = false;
    int nDeleted = 0;
};

class CDeleteLocalRecords
{
public:
    // The flag that the local event-log load sets on each row it adds.
    static constexpr int LOCAL_FLAG = 0x1;
    static constexpr int PROGRESS_END = 1000;

    // Counts the Windows rows of the data source.
    explicit CDeleteLocalRecords(const QString& strDsn);

    const QString& GetDataSource() const { return m_strDsn; }
    // The Windows rows counted at construction; nothing when the count failed.
    std::optional<int> GetCount() const { return m_nCount; }
    // Why the count failed; empty when it did not.
    const QString& GetCountError() const { return m_strCountError; }
    // There are rows to look at.
    bool CanDelete() const { return m_nCount.value_or(0) > 0; }

    // "Total records: " with the count grouped ("?" when it failed).
    QString TotalText() const;
    // The status line before the deletion: empty, "There are no records in the database", or why
    // the records could not be counted.
    QString ReadyText() const;

    // Reads every Windows row, collects the keys of the rows that carry LOCAL_FLAG and deletes them.
    // The bar moves through the reading and again through the deleting.
    LOCAL_DELETE_RESULT Run(CProgress* pProgress, CStatusWindow* pStatus);
    // "Finished" when everything went; otherwise what failed and how many rows were deleted.
    static QString FinishedText(const LOCAL_DELETE_RESULT& result);

private:
    int CountErrorLines() const;

    CLogDatabase m_db;
    QString m_strDsn;
    std::optional<int> m_nCount;
    QString m_strCountError;
};
