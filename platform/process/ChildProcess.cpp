/*
 * Runs a program to its end or its time limit and collects what it printed. The program is started
 * with posix_spawnp and gets /dev/null as input and pipes for its output. It also gets its own
 * process group, an empty signal mask and default handling for common signals. The caller then
 * loops, asking whether the program has exited and polling the pipes, until the deadline. When the
 * loop ends, the whole group is killed and the program is reaped. The pipes are drained a last
 * time before the exit code or signal is filled in.
 */
#include "platform/process/ChildProcess.h"

#include "platform/files/FileDescriptor.h"
#include "platform/win32/LastError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often a run whose output has ended looks whether the program has ended too.
constexpr int EXIT_POLL_MS = 10;

// Inits the spawn file actions and attributes on construction and destroys them on every return
// path of RunChildProcess, early error returns included; copying is deleted so the structs are
// never destroyed twice.
class CSpawnSetup
{
public:
    CSpawnSetup()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attr);
    }
    ~CSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    CSpawnSetup(const CSpawnSetup&) = delete;
    CSpawnSetup& operator=(const CSpawnSetup&) = delete;

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attr;
};

// Keeps at most MAX_OUTPUT bytes. If out holds MAX_OUTPUT - 10 bytes and 100 arrive, 10 are kept;
// once out is full, reads still empty the pipe but nothing is kept.
void Append(QByteArray& out, const char* pData, qsizetype nSize)
{
    const qsizetype nRoom = CHILD_PROCESS_RESULT::MAX_OUTPUT - out.size();
    if (nRoom > 0)
        out.append(pData, std::min(nRoom, nSize));
}

// Reads what the pipe holds without waiting; false once the pipe has ended.
bool Drain(CFileDescriptor& fd, QByteArray& out)
{
    // A descriptor that is closed, or was never opened for merged errors, counts as ended.
    if (fd.m_fd < 0)
        return false;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd.m_fd, buffer, sizeof buffer);
        if (n > 0) {
            Append(out, buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe is still open but holds nothing now; this relies on the O_NONBLOCK set after
        // the spawn.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // A read of 0 means every writer has closed; other errors end the pipe too, and the closed
        // descriptor is then left out of later polls.
        fd.Close();
        return false;
    }
}

bool HasExited(pid_t nPid)
{
    // WNOWAIT leaves the program a zombie, so its process group id cannot be taken by another
    // process before the group has been killed.
    siginfo_t info{};
    // info starts zeroed, so with WNOHANG and no exit yet si_pid stays 0 and the check fails.
    return ::waitid(P_PID, static_cast<id_t>(nPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == nPid;
}

} // namespace

DWORD RunChildProcess(const CHILD_PROCESS_RUN& run, CHILD_PROCESS_RESULT& result)
{
    // Reset first, so that early error returns leave the default result.
    result = CHILD_PROCESS_RESULT();
    if (run.astrCommand.isEmpty() || run.astrCommand.first().isEmpty())
        return ERROR_INVALID_PARAMETER;

    std::vector<std::string> args;
    for (const QString& strArg : run.astrCommand)
        args.push_back(QFile::encodeName(strArg).toStdString());
    std::vector<char*> argv;
    for (std::string& strArg : args)
        argv.push_back(strArg.data());
    argv.push_back(nullptr);
    const std::string strFolder = QFile::encodeName(run.strWorkingFolder).toStdString();

    CFileDescriptor outRead, outWrite, errRead, errWrite;
    int anPipe[2];
    // The pipe descriptors themselves are close-on-exec; dup2 in the child gives stdout and stderr
    // copies without that flag.
    if (::pipe2(anPipe, O_CLOEXEC) != 0)
        return Win32ErrorFromErrno(errno);
    outRead.m_fd = anPipe[0];
    outWrite.m_fd = anPipe[1];
    // With merged errors, errRead and errWrite stay at -1, which every later step checks for.
    if (!run.bMergeErrors) {
        if (::pipe2(anPipe, O_CLOEXEC) != 0)
            return Win32ErrorFromErrno(errno);
        errRead.m_fd = anPipe[0];
        errWrite.m_fd = anPipe[1];
    }

    CSpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.m_actions, outWrite.m_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.m_actions, run.bMergeErrors ? outWrite.m_fd : errWrite.m_fd,
                                     STDERR_FILENO);
    // Nothing of ours reaches the program: no socket, no file, no other pipe.
    posix_spawn_file_actions_addclosefrom_np(&setup.m_actions, STDERR_FILENO + 1);
    if (!strFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.m_actions, strFolder.c_str());

    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGCHLD})
        sigaddset(&defaults, nSignal);
    posix_spawnattr_setflags(&setup.m_attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's pid its group id, so -nPid below names the whole group.
    posix_spawnattr_setpgroup(&setup.m_attr, 0);
    posix_spawnattr_setsigmask(&setup.m_attr, &none);
    posix_spawnattr_setsigdefault(&setup.m_attr, &defaults);

    pid_t nPid = -1;
    // posix_spawnp returns its error number instead of setting errno.
    const int nSpawnError =
        ::posix_spawnp(&nPid, argv[0], &setup.m_actions, &setup.m_attr, argv.data(), environ);
    if (nSpawnError != 0)
        return Win32ErrorFromErrno(nSpawnError);
    // The parent's write ends must be closed, or reads would never see the end of the pipes while
    // this process holds a writer.
    outWrite.Close();
    errWrite.Close();
    for (const CFileDescriptor* pFd : {&outRead, &errRead}) {
        if (pFd->m_fd >= 0)
            ::fcntl(pFd->m_fd, F_SETFL, ::fcntl(pFd->m_fd, F_GETFL) | O_NONBLOCK);
    }

    // A limit of 0 puts the deadline at now, so the loop stops at its first check unless the
    // program has already exited.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(run.nTimeLimitMs);
    bool bExited = false;
    while (!(bExited = HasExited(nPid))) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            break;
        pollfd afds[2];
        nfds_t nCount = 0;
        for (CFileDescriptor* pFd : {&outRead, &errRead}) {
            if (pFd->m_fd >= 0)
                afds[nCount++] = {pFd->m_fd, POLLIN, 0};
        }
        // While output flows the pipes wake us; once they have ended, the program's end is near.
        const int nWait = nCount > 0 ? static_cast<int>(std::min<long long>(remaining.count(), 50))
                                     : static_cast<int>(std::min<long long>(remaining.count(), EXIT_POLL_MS));
        // With no pipes open, poll only sleeps for nWait. Both pipes are drained, since a drain of
        // an empty pipe returns at once.
        if (::poll(nCount > 0 ? afds : nullptr, nCount, nWait) > 0) {
            Drain(outRead, result.output);
            Drain(errRead, run.bMergeErrors ? result.output : result.errors);
        }
    }

    // If the program has exited, it is a zombie kept by WNOWAIT, so its pid still names the group,
    // and the group kill ends any helpers it left.
    result.bTimedOut = !bExited;
    if (result.bTimedOut)
        ::kill(nPid, SIGKILL); // also when it left its process group
    ::kill(-nPid, SIGKILL);
    int nStatus = 0;
    // A blocking reap, retried when a signal interrupts it.
    while (::waitpid(nPid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    // The group is gone: whatever it wrote is in the pipes, and nobody writes any more.
    Drain(outRead, result.output);
    Drain(errRead, run.bMergeErrors ? result.output : result.errors);
    // A status that is neither an exit nor a signal leaves nExitCode at -1 and nSignal at 0.
    if (WIFEXITED(nStatus)) {
        result.nExitCode = WEXITSTATUS(nStatus);
    } else if (WIFSIGNALED(nStatus)) {
        result.nSignal = WTERMSIG(nStatus);
    }
    return ERROR_SUCCESS;
}
