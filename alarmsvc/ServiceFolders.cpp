/*
 * Keeps the service's data folder under the machine root and checks folders' protection through
 * SharedFiles::SecureFolder. A folder that is refused or has been put right is reported to the
 * event log and the service log once per folder and kind in each run. MayRead checks a file with
 * TrustedFile::Check before it is read and lets a missing file pass. The per-run memory of reports
 * is shared, guarded by one mutex.
 */
#include "alarmsvc/ServiceFolders.h"

#include "Common/EventSource.h"
#include "alarmsvc/ServiceLog.h"
#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/files/TrustedFile.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// Category given to every event this file reports.
constexpr WORD FILES_CATEGORY = 1;

QMutex g_mutex;
// The folders that this run has reported as refused, or as put right.
QSet<QString> g_refused;
QSet<QString> g_putRight;

// True only the first time a folder is seen for the given kind, so repeated checks log once; one
// folder can still be reported once as refused and once as put right.
bool FirstReport(bool bRefused, const QString& strFolder)
{
    QMutexLocker lock(&g_mutex);
    QSet<QString>& reported = bRefused ? g_refused : g_putRight;
    if (reported.contains(strFolder))
        return false;
    reported.insert(strFolder);
    return true;
}

} // namespace

namespace ServiceFolders {

QString DataFolder()
{
    return Locations::MachineRoot() + QStringLiteral("/Sentrova");
}

QString DataFile(const QString& strName)
{
    return DataFolder() + u'/' + strName;
}

bool CreateDataFolder()
{
    if (SharedFiles::EnsureFolder(DataFolder(), FileScope::Machine) != ERROR_SUCCESS)
        return false;
    // True only when the folder exists or was made and its check returned no problem; a folder
    // that was put right still counts as ready.
    return !CheckFolder(DataFolder());
}

std::optional<QString> CheckFolder(const QString& strFolder)
{
    const SharedFiles::FolderCheck check = SharedFiles::SecureFolder(strFolder, FileScope::Machine);
    // Success with no repair needs no report.
    if (check.nError == ERROR_SUCCESS && !check.bPutRight)
        return std::nullopt;
    // A folder that is missing or cannot be opened is no news: whatever writes there fails.
    const bool bRefused = check.nError == ERROR_ACCESS_DENIED;
    if ((bRefused || check.bPutRight) && FirstReport(bRefused, strFolder)) {
        const QString strText =
            bRefused ? Format("The service writes no file in %s: %s", strFolder, check.strProblem)
                     : Format("%s: the service has closed it to others", check.strProblem);
        ReportFileEvent(bRefused, bRefused ? FOLDER_REFUSED_EVENT_ID : FOLDER_PUT_RIGHT_EVENT_ID, strText);
        CServiceLog::GetInstance().Log("%s", strText);
    }
    // A folder that was put right counts as usable; on any error the checker's problem text is
    // returned.
    if (check.nError == ERROR_SUCCESS)
        return std::nullopt;
    return check.strProblem;
}

bool MayRead(const QString& strPath, const QString& strRole)
{
    QString strProblem;
    const DWORD nResult = TrustedFile::Check(strPath, strProblem);
    // A missing file passes, as there is nothing to read; any other failure is logged with its
    // role and refused.
    if (nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND)
        return true;
    CServiceLog::GetInstance().Log("Refusing %s: %s", strRole, strProblem);
    return false;
}

bool ReportFileEvent(bool bError, unsigned nEventId, const QString& strText)
{
    CEventSource source;
    QString strError;
    // bError picks error or warning type; the result is true only when the event source accepts
    // the report, and its error text is dropped.
    return source.Report(bError ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, FILES_CATEGORY, nEventId,
                         strText, strError) != FALSE;
}

} // namespace ServiceFolders
