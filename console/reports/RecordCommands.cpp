/*
 * Carries out the deletes and read-mark changes a report view asks for, for the kind number given
 * at construction. KindOf turns that number into the database layer's data kind, which Delete and
 * Mark both need; Delete also handles the system-audit kind, one key at a time. Progress goes to
 * an optional progress bar from 0 to PROGRESS_END. LogDeletion writes every non-empty delete,
 * whatever its outcome, to the activity log and the event log, and the static status texts turn
 * the results into the view's status line.
 */
#include "console/reports/RecordCommands.h"

#include "Common/ActivityLog.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/database/ConnectString.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"
#include "console/reports/ReportPlatform.h"
#include "platform/hosts/HostModel.h"

#include <algorithm>

namespace {

// "1,234": counts in the status line are grouped by thousands.
QString GroupedCount(qsizetype nCount)
{
    CStringEx strCount(Format("%u", static_cast<unsigned>(nCount)));
    strCount.FormatNumber();
    return strCount;
}

QString Who(const QString& strUser)
{
    return strUser.isEmpty()
               ? Format("Windows user %s", Hosts::CurrentAccountName())
               : Format("Windows user %s logged on as %s", Hosts::CurrentAccountName(), strUser);
}

} // namespace

CRecordCommands::CRecordCommands(int nPlatform, CProgress* pProgress)
    : m_nPlatform(nPlatform), m_pProgress(pProgress)
{
}

// PLATFORM_SYSAUDIT and any other unlisted number give none. Delete handles the system-audit kind
// on its own, and Mark reports a missing kind as a failure.
std::optional<DataKind> CRecordCommands::KindOf(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return DataKind::Windows;
    case PLATFORM_SYSLOG:
        return DataKind::Syslog;
    case PLATFORM_SNMP:
        return DataKind::SNMP;
    case PLATFORM_OPENVMS:
        return DataKind::OpenVMS;
    case PLATFORM_OTHER:
        return DataKind::Other;
    case PLATFORM_ALL:
        return DataKind::ALL;
    default:
        return std::nullopt;
    }
}

void CRecordCommands::SetProgress(int nPos) const
{
    // Without a progress bar the commands run without showing progress.
    if (!m_pProgress)
        return;
    m_pProgress->SetPos(nPos);
    m_pProgress->UpdateWindow();
}

// ---- Delete -------------------------------------------------------------------------------------

DELETE_RESULT CRecordCommands::Delete(const QString& strDsn, std::span<const DWORD> anKeys,
                                      const QString& strUser)
{
    DELETE_RESULT result;
    result.nRequested = int(anKeys.size());
    // An empty key list returns all zeros and is not logged, because LogDeletion needs at least
    // one key for its key range.
    if (anKeys.empty())
        return result;
    // Starts with every key counted as failed, so a kind that has neither a data kind nor
    // system-audit handling reports all keys as failed.
    result.nFailed = result.nRequested;
    if (const std::optional<DataKind> kind = KindOf(m_nPlatform)) {
        SetProgress(0);
        // Its own object: the connection of the delete closes when it ends, whatever the view's
        // database object holds open.
        CLogDatabase database;
        const CLogDatabase::DELETE_COUNTS counts =
            database.DeleteKeys(*kind, strDsn, anKeys, m_pProgress, result.nRequested, PROGRESS_END);
        result.nDeleted = counts.nDeleted;
        result.nMissing = counts.nMissing;
        result.nFailed = counts.nFailed;
        SetProgress(PROGRESS_END);
    } else if (m_nPlatform == PLATFORM_SYSAUDIT) {
        // Stored results go one by one; a key that is gone already cannot be told from a failure
        // here (the database layer logs the failures), so both count as not deleted.
        result.nFailed = 0;
        for (const DWORD nKey : anKeys) {
            // A fresh database object for each key gives each delete its own connection.
            CLogDatabase database;
            if (database.DeleteSysAudit(strDsn, nKey))
                ++result.nDeleted;
            else
                ++result.nFailed;
        }
    }
    LogDeletion(strDsn, anKeys, result, strUser);
    return result;
}

void CRecordCommands::LogDeletion(const QString& strDsn, std::span<const DWORD> anKeys,
                                  const DELETE_RESULT& result, const QString& strUser) const
{
    // The span is never empty here, so both iterators point at keys; e.g. keys 7, 3 and 12 are
    // logged as keys 3 to 12.
    const auto [itLowest, itHighest] = std::minmax_element(anKeys.begin(), anKeys.end());
    // A data source given as a connect string may carry a password.
    QString strText = Format("Records deleted by %s: %d of %d %s records from data source %s, keys %u to %u",
                             Who(strUser), result.nDeleted, result.nRequested,
                             m_nPlatform == PLATFORM_SYSAUDIT ? QStringLiteral("System Audit")
                                                              : GetPlatformName(m_nPlatform),
                             ConnectString::MaskPasswords(strDsn), *itLowest, *itHighest);
    if (result.nMissing > 0)
        strText += Format("; %d had been deleted already", result.nMissing);
    if (result.nFailed > 0)
        strText += Format("; %d could not be deleted", result.nFailed);

    // Any failed key makes the activity-log line an error and the event a warning; missing keys
    // alone keep both informational.
    const bool bFailed = result.nFailed > 0;
    CActivityLog::AddLine(bFailed ? LOG_ERROR : LOG_INFO, strText);
    QString strError;
    // A failed event-log report is only noted in the activity log and does not change the delete
    // result.
    if (!CEventSource().Report(bFailed ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE, 1,
                               CONSOLE_EVENT_RECORDS_DELETED, strText, strError))
        CActivityLog::AddLine(LOG_WARNING,
                              Format("The deletion could not be written to the event log: %s", strError));
}

// ---- Read marks ---------------------------------------------------------------------------------

MARK_RESULT CRecordCommands::Mark(CLogDatabase& database, const QString& strDsn,
                                  std::span<const DWORD> anKeys, BOOL bRead)
{
    MARK_RESULT result;
    result.nRequested = int(anKeys.size());
    const std::optional<DataKind> kind = KindOf(m_nPlatform);
    // Without a data kind nothing is opened, and bOpened stays false.
    if (!kind) {
        result.bFailed = true;
        return result;
    }
    const int nMode = bRead ? CLogDatabase::MARK_READ : CLogDatabase::MARK_UNREAD;
    if (database.OpenReadMarks(*kind, strDsn)) {
        result.bOpened = true;
        database.BeginReadMarks();
        // The count is at least 1, so an empty key list never divides by zero. With 4 keys the bar
        // shows 0, 250, 500 and 750, then PROGRESS_END after the loop.
        const qint64 nCount = std::max<qint64>(qint64(anKeys.size()), 1);
        for (size_t i = 0; i < anKeys.size(); ++i) {
            SetProgress(int(qint64(i) * PROGRESS_END / nCount));
            if (!database.MarkRow(*kind, int(anKeys[i]), nMode)) {
                result.bFailed = true;
                break;
            }
        }
        // The first failing mark stops the loop and rolls back every mark made before it, so
        // nMarked stays 0.
        if (result.bFailed) {
            database.RollbackReadMarks();
        } else if (database.CommitReadMarks()) {
            // An empty key list commits nothing and reports 0 of 0 marked, without a failure.
            result.nMarked = result.nRequested;
        } else {
            result.bFailed = true;
            database.LogError("Error modifying record: %s",
                              QStringLiteral("The marks could not be committed"));
        }
    } else {
        result.bFailed = true;
    }
    // An open statement would keep the embedded database's file locked.
    database.CloseRecordsets();
    SetProgress(PROGRESS_END);
    return result;
}

// ---- Status texts -------------------------------------------------------------------------------

QString CRecordCommands::DeletingText(qsizetype nKeys)
{
    return Format("Deleting %s records...", GroupedCount(nKeys));
}

QString CRecordCommands::DeletedText(const DELETE_RESULT& result)
{
    // Missing keys are not failures here, so a delete that finds only missing keys still shows
    // Ready.
    if (result.nFailed == 0)
        return QStringLiteral("Ready");
    // E.g. 1200 deleted and 3 failed give "Error - 1,200 records deleted, 3 failed".
    return Format("Error - %s records deleted, %s failed", GroupedCount(result.nDeleted),
                  GroupedCount(result.nFailed));
}

QString CRecordCommands::MarkedText(const MARK_RESULT& result)
{
    if (!result.bFailed)
        return QStringLiteral("Ready");
    // A failed marking is rolled back, so every requested key is reported as unchanged.
    return Format("Error - %s marks not changed", GroupedCount(result.nRequested));
}
