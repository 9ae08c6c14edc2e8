/*
 * Manages services as detached processes, each described by a folder under the shared service
 * table. CreateService writes the registration fields. StartService spawns the command with the
 * service name and arguments in its environment and records the pid and start time. Status comes
 * from combining that process record with the status the service itself reports, and
 * ControlService turns stop, pause and continue into SIGTERM, SIGUSR1 and SIGUSR2. Start, stop and
 * delete hold a per-service lock file, and OpenLocal is the public way to obtain a manager.
 */
#include "platform/services/ServiceControl.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/SharedFiles.h"
#include "platform/files/TrustedFile.h"
#include "platform/services/ServiceTable.h"
#include "platform/win32/LastError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace ServiceTable;

QString FilePath(const QString& strFolder, const char16_t* pszName)
{
    return strFolder + u'/' + QString::fromUtf16(pszName);
}

// CreateService refuses any field value for which this is true: one containing a newline, carriage
// return, tab or NUL.
bool HoldsSeparator(const QString& str)
{
    return str.contains(u'\n') || str.contains(u'\r') || str.contains(u'\t') || str.contains(QChar(0));
}

// Holds an exclusive lock on the service's lock file, so that two controllers never start or
// stop the same service at once.
class CServiceLock
{
public:
    explicit CServiceLock(const QString& strFolder)
    {
        // O_NOFOLLOW refuses a symbolic link at the lock path, and flock blocks until any other
        // holder lets go. The lock lasts until the destructor closes the descriptor.
        m_fd = ::open(QFile::encodeName(FilePath(strFolder, LOCK_FILE)).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~CServiceLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CServiceLock(const CServiceLock&) = delete;
    CServiceLock& operator=(const CServiceLock&) = delete;

private:
    int m_fd = -1;
};

// Loops over short reads and EINTR. It returns false on an error, or on end of file before nSize
// bytes arrive, which is how a pipe closed without data is detected.
bool ReadExactly(int fd, void* pBuffer, size_t nSize)
{
    auto* p = static_cast<char*>(pBuffer);
    while (nSize > 0) {
        const ssize_t n = ::read(fd, p, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

// Runs the command detached from the caller: a first child starts a new session and forks the
// service process, then ends at once, so the service is nobody's child but init's and the
// caller has no process to wait for. Everything the children use is prepared before fork, as
// only async-signal-safe calls are allowed there.
DWORD SpawnDetached(const QStringList& astrCommand, const std::vector<std::string>& environment, qint64& nPid)
{
    // argv and envp point into args and env, which must stay alive and unchanged until execve.
    std::vector<std::string> args;
    for (const QString& strArg : astrCommand)
        args.push_back(QFile::encodeName(strArg).toStdString());
    std::vector<char*> argv;
    for (std::string& strArg : args)
        argv.push_back(strArg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& strVar : env)
        envp.push_back(strVar.data());
    envp.push_back(nullptr);

    CFileDescriptor devNull, pidRead, pidWrite, errRead, errWrite;
    // The pid pipe carries the service's pid from the first child. The error pipe carries errno if
    // exec fails; because of close-on-exec, it reaches end of file with no data when exec
    // succeeds.
    int anPid[2], anErr[2];
    devNull.m_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull.m_fd < 0 || ::pipe2(anPid, O_CLOEXEC) != 0)
        return Win32ErrorFromErrno(errno);
    pidRead.m_fd = anPid[0];
    pidWrite.m_fd = anPid[1];
    if (::pipe2(anErr, O_CLOEXEC) != 0)
        return Win32ErrorFromErrno(errno);
    errRead.m_fd = anErr[0];
    errWrite.m_fd = anErr[1];

    const pid_t nChild = ::fork();
    if (nChild < 0)
        return Win32ErrorFromErrno(errno);
    if (nChild == 0) {
        ::setsid();
        const pid_t nService = ::fork();
        if (nService == 0) {
            // The signal mask and handlers inherited from the caller are reset, so the signals
            // ControlService sends reach the service with their default behaviour until it sets
            // its own.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGCHLD})
                ::signal(nSignal, SIG_DFL);
            ::dup2(devNull.m_fd, STDIN_FILENO);
            ::dup2(devNull.m_fd, STDOUT_FILENO);
            ::dup2(devNull.m_fd, STDERR_FILENO);
            // Only the error pipe survives, on descriptor 3, and it closes with a successful exec.
            ::dup2(errWrite.m_fd, 3);
            ::fcntl(3, F_SETFD, FD_CLOEXEC);
            ::close_range(4, ~0U, 0);
            // The working directory becomes /. If chdir or exec fails, errno goes down descriptor
            // 3 and the service process exits with 127.
            if (::chdir("/") == 0)
                ::execve(argv[0], argv.data(), envp.data());
            const int nErrno = errno;
            [[maybe_unused]] const ssize_t n = ::write(3, &nErrno, sizeof nErrno);
            ::_exit(127);
        }
        const pid_t nSent = nService;
        // _exit skips the caller's atexit handlers and stdio flushing, which the forked copy must
        // not run.
        [[maybe_unused]] const ssize_t n = ::write(pidWrite.m_fd, &nSent, sizeof nSent);
        ::_exit(0);
    }
    // The parent closes its write ends so that the reads below see end of file once both children
    // are done with the pipes.
    pidWrite.Close();
    errWrite.Close();
    int nStatus = 0;
    // Reaping the first child keeps it from lingering as a zombie; the wait is retried on EINTR.
    while (::waitpid(nChild, &nStatus, 0) < 0 && errno == EINTR) {
    }
    pid_t nService = -1;
    // A missing or invalid pid means the first child ended without reporting, for example because
    // the second fork failed.
    if (!ReadExactly(pidRead.m_fd, &nService, sizeof nService) || nService <= 0)
        return ERROR_NO_SYSTEM_RESOURCES;
    int nErrno = 0;
    // This blocks until the service either execs, which closes descriptor 3 and gives end of file,
    // or writes its errno and exits.
    if (ReadExactly(errRead.m_fd, &nErrno, sizeof nErrno))
        return Win32ErrorFromErrno(nErrno);
    nPid = nService;
    return ERROR_SUCCESS;
}

// The service name and argument variables already in the caller's environment are dropped, so the
// service sees exactly one of each. Arguments are joined with ARG_SEPARATOR, which StartService
// has checked that no argument contains.
std::vector<std::string> ServiceEnvironment(const QString& strName, const QStringList& astrArgs)
{
    const std::string strNameVar = std::string(ENV_SERVICE_NAME) + '=';
    const std::string strArgsVar = std::string(ENV_SERVICE_ARGS) + '=';
    std::vector<std::string> env;
    for (char** ppVar = environ; ppVar && *ppVar; ++ppVar) {
        const std::string_view var(*ppVar);
        if (!var.starts_with(strNameVar) && !var.starts_with(strArgsVar))
            env.emplace_back(var);
    }
    env.push_back(strNameVar + strName.toStdString());
    env.push_back(strArgsVar + astrArgs.join(QChar(ARG_SEPARATOR)).toStdString());
    return env;
}

class CProcessServiceManager : public CServiceManager
{
public:
    DWORD CreateService(const SERVICE_CONFIG& config) override;
    DWORD DeleteService(const QString& strName) override;
    DWORD QueryServiceConfig(const QString& strName, SERVICE_CONFIG& config) override;
    DWORD EnumServices(QStringList& astrNames) override;
    DWORD StartService(const QString& strName, const QStringList& astrArgs) override;
    DWORD ControlService(const QString& strName, DWORD nControl, SERVICE_STATUS& status) override;
    DWORD QueryServiceStatus(const QString& strName, SERVICE_STATUS& status) override;

private:
    static DWORD ReadConfig(const QString& strFolder, SERVICE_CONFIG& config);
    static void CurrentStatus(const QString& strFolder, SERVICE_STATUS& status,
                              std::optional<ProcessRecord>& record);
};

DWORD CProcessServiceManager::CreateService(const SERVICE_CONFIG& config)
{
    const std::optional<QString> strFolder = ServiceFolder(config.strServiceName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    // execve searches no PATH, so the program must be an absolute path.
    if (config.astrCommand.isEmpty() || !config.astrCommand[0].startsWith(u'/'))
        return ERROR_INVALID_PARAMETER;
    for (const QString& str : config.astrCommand + QStringList{config.strServiceName, config.strDisplayName,
                                                               config.strDescription, config.strAccount}) {
        if (HoldsSeparator(str))
            return ERROR_INVALID_PARAMETER;
    }
    if (const DWORD nError = SharedFiles::EnsureFolder(TableFolder(), FileScope::Machine))
        return nError;
    const QByteArray folder = QFile::encodeName(*strFolder);
    // mkdir doubles as the existence test: EEXIST becomes ERROR_SERVICE_EXISTS, so two creates of
    // one name cannot both succeed.
    if (::mkdir(folder.constData(), 0755) != 0)
        return errno == EEXIST ? ERROR_SERVICE_EXISTS : Win32ErrorFromErrno(errno);

    Fields fields = {
        {QStringLiteral("name"), config.strServiceName},
        {QStringLiteral("display"), config.strDisplayName},
        {QStringLiteral("description"), config.strDescription},
        {QStringLiteral("type"), QString::number(config.nServiceType)},
        {QStringLiteral("start"), QString::number(config.nStartType)},
        {QStringLiteral("error"), QString::number(config.nErrorControl)},
        {QStringLiteral("account"), config.strAccount},
    };
    // Each argument becomes a repeated "arg" field in order, which ReadConfig reads back in the
    // same order.
    for (const QString& strArg : config.astrCommand)
        fields.append({QStringLiteral("arg"), strArg});
    const DWORD nError = WriteFields(FilePath(*strFolder, SERVICE_FILE), fields);
    if (nError != ERROR_SUCCESS)
        QDir(*strFolder).removeRecursively();
    return nError;
}

DWORD CProcessServiceManager::ReadConfig(const QString& strFolder, SERVICE_CONFIG& config)
{
    const std::optional<Fields> fields = ReadFields(FilePath(strFolder, SERVICE_FILE));
    // A registration that is missing or unreadable counts as no service. Numeric fields that fail
    // to parse become 0.
    if (!fields)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    config = {};
    config.strServiceName = Field(*fields, QStringLiteral("name"));
    config.strDisplayName = Field(*fields, QStringLiteral("display"));
    config.strDescription = Field(*fields, QStringLiteral("description"));
    config.nServiceType = Field(*fields, QStringLiteral("type")).toUInt();
    config.nStartType = Field(*fields, QStringLiteral("start")).toUInt();
    config.nErrorControl = Field(*fields, QStringLiteral("error")).toUInt();
    config.strAccount = Field(*fields, QStringLiteral("account"));
    for (const auto& [strKey, strValue] : *fields) {
        if (strKey == u"arg")
            config.astrCommand.append(strValue);
    }
    return ERROR_SUCCESS;
}

DWORD CProcessServiceManager::DeleteService(const QString& strName)
{
    const std::optional<QString> strFolder = ServiceFolder(strName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    if (!QFile::exists(FilePath(*strFolder, SERVICE_FILE)))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    // The lock keeps the removal from overlapping a start or stop that another controller has in
    // progress.
    CServiceLock lock(*strFolder);
    // The registration goes first, so a half-removed service is no service at all.
    if (!QFile::remove(FilePath(*strFolder, SERVICE_FILE)))
        return ERROR_ACCESS_DENIED;
    QDir(*strFolder).removeRecursively();
    return ERROR_SUCCESS;
}

DWORD CProcessServiceManager::QueryServiceConfig(const QString& strName, SERVICE_CONFIG& config)
{
    const std::optional<QString> strFolder = ServiceFolder(strName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    return ReadConfig(*strFolder, config);
}

DWORD CProcessServiceManager::EnumServices(QStringList& astrNames)
{
    astrNames.clear();
    const QDir table(TableFolder());
    // Names come from each registration file, not from the folder name. Folders without a readable
    // registration are skipped.
    for (const QString& strEntry : table.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        SERVICE_CONFIG config;
        if (ReadConfig(table.filePath(strEntry), config) == ERROR_SUCCESS)
            astrNames.append(config.strServiceName);
    }
    astrNames.sort(Qt::CaseInsensitive);
    return ERROR_SUCCESS;
}

void CProcessServiceManager::CurrentStatus(const QString& strFolder, SERVICE_STATUS& status,
                                           std::optional<ProcessRecord>& record)
{
    // Without a process record, the status stays at its defaults and the service has never been
    // started.
    status = {};
    record = ReadProcess(strFolder);
    if (!record)
        return;
    qint64 nReportedPid = 0;
    SERVICE_STATUS reported;
    // A report counts only if it carries the recorded pid, so a report left by an earlier run is
    // ignored.
    const bool bReported = ReadStatus(strFolder, nReportedPid, reported) && nReportedPid == record->nPid;
    if (bReported && reported.dwCurrentState == SERVICE_STOPPED) {
        // Stopped as soon as it says so, even while the process is still ending.
        status = reported;
        return;
    }
    if (!IsAlive(*record)) {
        // Ended without reporting Stopped: killed, crashed, or not a service program at all.
        status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
        return;
    }
    if (bReported)
        status = reported;
    else
        status.dwCurrentState = SERVICE_START_PENDING;
    // After a stop request, the state stays stop pending and no controls are accepted, so
    // ControlService refuses a repeated stop with ERROR_SERVICE_CANNOT_ACCEPT_CTRL.
    if (record->bStopRequested) {
        status.dwCurrentState = SERVICE_STOP_PENDING;
        status.dwControlsAccepted = 0;
    }
}

DWORD CProcessServiceManager::QueryServiceStatus(const QString& strName, SERVICE_STATUS& status)
{
    const std::optional<QString> strFolder = ServiceFolder(strName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    if (!QFile::exists(FilePath(*strFolder, SERVICE_FILE)))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    std::optional<ProcessRecord> record;
    CurrentStatus(*strFolder, status, record);
    return ERROR_SUCCESS;
}

DWORD CProcessServiceManager::StartService(const QString& strName, const QStringList& astrArgs)
{
    const std::optional<QString> strFolder = ServiceFolder(strName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    for (const QString& strArg : astrArgs) {
        // Arguments are later joined with ARG_SEPARATOR, so one that contains it, or a NUL, would
        // split or cut the environment value.
        if (strArg.contains(QChar(ARG_SEPARATOR)) || strArg.contains(QChar(0)))
            return ERROR_INVALID_PARAMETER;
    }
    SERVICE_CONFIG config;
    if (const DWORD nError = ReadConfig(*strFolder, config))
        return nError;
    CServiceLock lock(*strFolder);
    QString strProblem;
    // The registration file is checked by TrustedFile before its command is run; any problem it
    // finds refuses the start.
    if (TrustedFile::Check(FilePath(*strFolder, SERVICE_FILE), strProblem) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    if (config.nStartType == SERVICE_DISABLED)
        return ERROR_SERVICE_DISABLED;
    if (config.astrCommand.isEmpty())
        return ERROR_INVALID_PARAMETER;
    SERVICE_STATUS status;
    std::optional<ProcessRecord> record;
    CurrentStatus(*strFolder, status, record);
    // Every state other than stopped, including start pending and stop pending, blocks a new
    // start.
    if (status.dwCurrentState != SERVICE_STOPPED)
        return ERROR_SERVICE_ALREADY_RUNNING;

    // The new process's reports must not meet the last run's.
    QFile::remove(FilePath(*strFolder, STATUS_FILE));
    qint64 nPid = 0;
    if (const DWORD nError = SpawnDetached(config.astrCommand, ServiceEnvironment(strName, astrArgs), nPid))
        return nError;
    ProcessRecord started;
    started.nPid = nPid;
    // A process that has ended already gets start time 0 and so reads as stopped.
    started.nStartTime = ProcessStartTime(nPid).value_or(0);
    return WriteProcess(*strFolder, started);
}

DWORD CProcessServiceManager::ControlService(const QString& strName, DWORD nControl, SERVICE_STATUS& status)
{
    const std::optional<QString> strFolder = ServiceFolder(strName);
    if (!strFolder)
        return ERROR_INVALID_NAME;
    if (!QFile::exists(FilePath(*strFolder, SERVICE_FILE)))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    CServiceLock lock(*strFolder);
    std::optional<ProcessRecord> record;
    CurrentStatus(*strFolder, status, record);
    // The status is filled in before the control is validated, so callers receive it even when the
    // control is rejected.
    if (nControl != SERVICE_CONTROL_STOP && nControl != SERVICE_CONTROL_PAUSE &&
        nControl != SERVICE_CONTROL_CONTINUE && nControl != SERVICE_CONTROL_INTERROGATE)
        return ERROR_INVALID_SERVICE_CONTROL;
    if (status.dwCurrentState == SERVICE_STOPPED || !record)
        return ERROR_SERVICE_NOT_ACTIVE;
    if (nControl == SERVICE_CONTROL_INTERROGATE)
        return ERROR_SUCCESS;
    // Pause and continue both require SERVICE_ACCEPT_PAUSE_CONTINUE.
    const DWORD nNeeded =
        nControl == SERVICE_CONTROL_STOP ? SERVICE_ACCEPT_STOP : SERVICE_ACCEPT_PAUSE_CONTINUE;
    if ((status.dwControlsAccepted & nNeeded) == 0)
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    int nSignal = SIGTERM;
    if (nControl == SERVICE_CONTROL_STOP) {
        // The stop flag is recorded before the signal is sent, so the status reads stop pending
        // from then on.
        record->bStopRequested = true;
        if (const DWORD nError = WriteProcess(*strFolder, *record))
            return nError;
    } else {
        nSignal = nControl == SERVICE_CONTROL_PAUSE ? SIGUSR1 : SIGUSR2;
    }
    if (::kill(static_cast<pid_t>(record->nPid), nSignal) != 0)
        return Win32ErrorFromErrno(errno);
    // The status is read again so that the caller sees the state after the signal.
    CurrentStatus(*strFolder, status, record);
    return ERROR_SUCCESS;
}

} // namespace

QString ServiceStateName(DWORD nState)
{
    switch (nState) {
    case SERVICE_STOPPED:
        return QStringLiteral("Stopped");
    case SERVICE_START_PENDING:
        return QStringLiteral("Start Pending");
    case SERVICE_STOP_PENDING:
        return QStringLiteral("Stop pending");
    case SERVICE_RUNNING:
        return QStringLiteral("Running");
    case SERVICE_CONTINUE_PENDING:
        return QStringLiteral("Continue Pending");
    case SERVICE_PAUSE_PENDING:
        return QStringLiteral("Pause Pending");
    case SERVICE_PAUSED:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Unknown");
    }
}

// Each argument is wrapped in double quotes, with a backslash before ", \, $ and `, the characters
// a POSIX shell still interprets inside double quotes; for example, a$b becomes "a\$b".
QString QuoteCommand(const QStringList& astrCommand)
{
    QStringList astrQuoted;
    for (const QString& strArg : astrCommand) {
        QString strQuoted = QStringLiteral("\"");
        for (const QChar ch : strArg) {
            if (ch == u'"' || ch == u'\\' || ch == u'$' || ch == u'`')
                strQuoted += u'\\';
            strQuoted += ch;
        }
        astrQuoted.append(strQuoted + u'"');
    }
    return astrQuoted.join(u' ');
}

DWORD CServiceManager::OpenLocal(bool bWrite, std::unique_ptr<CServiceManager>& pManager)
{
    // pManager stays empty unless the call succeeds. Opening for reading needs no checks, while
    // opening for writing makes sure the table folder exists and that the caller can write to it
    // and search it.
    pManager.reset();
    if (bWrite) {
        const QString strTable = TableFolder();
        if (const DWORD nError = SharedFiles::EnsureFolder(strTable, FileScope::Machine))
            return nError;
        if (::access(QFile::encodeName(strTable).constData(), W_OK | X_OK) != 0)
            return ERROR_ACCESS_DENIED;
    }
    pManager = std::make_unique<CProcessServiceManager>();
    return ERROR_SUCCESS;
}
