/*
 * Implements the service framework. The constructor reads the process's command line into flags,
 * and Start picks one action from them. A service run goes through StartDispatcher to the static
 * ServiceMain, which finds the object through the global pointer and calls Run. The static control
 * handlers reach the same object the same way and end in Stop, Pause, Continue or ReportStatus.
 * SetStatus keeps the reported status under m_statusMutex, and the password that -install takes is
 * masked wherever tokens are logged.
 */
#include "alarmsvc/ServiceBase.h"

#include "Common/AppPaths.h"
#include "Common/VersionInfo.h"
#include "alarmsvc/ServiceLog.h"
#include "platform/messages/MessageTable.h"
#include "platform/services/ConsoleControl.h"
#include "platform/services/ServiceDispatcher.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// The one service object of the process, and the arguments the dispatcher passed.
std::atomic<CServiceBase*> g_pService = nullptr;
// Guards g_astrArguments, which ServiceMain appends to on the dispatcher's service thread while
// the worker may read it through GetArguments.
std::mutex g_argumentsMutex;
QStringList g_astrArguments;

CServiceLog& Log()
{
    return CServiceLog::GetInstance();
}

void SleepSeconds(int nSeconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
}

// Drops the first character (the '-' or '/' that callers check for) and compares the rest whole,
// ignoring case: "/INSTALL" matches "install", "-installx" does not.
bool IsOption(const QString& strToken, QStringView strName)
{
    return strToken.mid(1).compare(strName, Qt::CaseInsensitive) == 0;
}

} // namespace

CServiceBase::CServiceBase(const QString& strServiceName, const QString& strDisplayName,
                           const QString& strDescription, const QString& strNotice)
    : m_strServiceName(strServiceName), m_strDisplayName(strDisplayName), m_strDescription(strDescription),
      m_strNotice(strNotice)
{
    // Created before the object is published, so any Stop that arrives through the handlers finds
    // an event to set.
    m_stopEvent.Create();
    m_strExecutablePath = CAppPaths::GetInstance().GetProgramPath();
    // An empty program path is logged as an error block, but construction still goes on.
    if (m_strExecutablePath.isEmpty())
        LogErrorBlock(QStringLiteral("Error Creating Service"), ERROR_FILE_NOT_FOUND);
    // Published before the command line is parsed, so the static handlers can find the object from
    // here on; a later object replaces an earlier one.
    g_pService.store(this);
    ParseCommandLine(ProcessCommandLine());
}

CServiceBase::~CServiceBase()
{
    CServiceBase* pThis = this;
    // Clears the global pointer only if it still points at this object, so destroying an older
    // object does not hide a newer one.
    g_pService.compare_exchange_strong(pThis, nullptr);
}

CServiceBase* CServiceBase::GetService()
{
    return g_pService.load();
}

QString CServiceBase::ProcessCommandLine()
{
    // Reads the arguments as the kernel holds them, separated by NULs; if that file cannot be
    // opened, falls back to Qt's arguments when an application object exists, else to an empty
    // list.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList astrArgs;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // The data ends in a NUL; without the chop, split would add an empty last argument.
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        for (const QByteArray& arg : bytes.split('\0'))
            astrArgs.append(QString::fromLocal8Bit(arg));
    } else if (QCoreApplication::instance()) {
        astrArgs = QCoreApplication::arguments();
    }
    // Joining with blanks loses the bounds of an argument that contains blanks: "a b" comes back
    // from SplitCommandLine as two tokens.
    return astrArgs.join(u' ');
}

QStringList CServiceBase::SplitCommandLine(const QString& strCommandLine)
{
    QStringList astrTokens;
    // Takes the text up to the next blank as one token and trims the rest, so runs of blanks give
    // no empty tokens: "  a   b " yields "a" and "b", and an empty or all-blank line yields no
    // tokens.
    QString strRest = strCommandLine.trimmed();
    while (!strRest.isEmpty()) {
        const qsizetype nBlank = strRest.indexOf(u' ');
        astrTokens.append(nBlank < 0 ? strRest : strRest.left(nBlank));
        strRest = nBlank < 0 ? QString() : strRest.mid(nBlank).trimmed();
    }
    return astrTokens;
}

qsizetype CServiceBase::PasswordTokenIndex(const QStringList& astrTokens)
{
    // The password is the third token after -install (start type, user, password). With [path,
    // -install, auto, bob, pw], i is 1 and the result is 4; with [path, -install, auto, bob], 4 is
    // out of range and the result is -1. The three values are skipped, and a later -install
    // decides the result.
    qsizetype nPassword = -1;
    // The first token is the program's path, which begins with "/" here: it is no option.
    for (qsizetype i = 1; i < astrTokens.size(); ++i) {
        const QString& strToken = astrTokens[i];
        if ((strToken.startsWith(u'-') || strToken.startsWith(u'/')) && IsOption(strToken, u"install")) {
            nPassword = i + 3 < astrTokens.size() ? i + 3 : -1;
            i += 3;
        }
    }
    return nPassword;
}

QString CServiceBase::HidePassword(const QString& strText, const QString& strCommandLine)
{
    const QStringList astrTokens = SplitCommandLine(strCommandLine);
    const qsizetype nPassword = PasswordTokenIndex(astrTokens);
    // With no password on the line the text comes back unchanged.
    if (nPassword < 0)
        return strText;
    // Masks whole blank-separated pieces equal to the password: with password "pw", the piece "pw"
    // is hidden but "pw2" is not, and any other piece that happens to equal it is hidden too.
    QStringList astrPieces = strText.split(u' ');
    for (QString& strPiece : astrPieces) {
        if (strPiece == astrTokens[nPassword])
            strPiece = QStringLiteral("********");
    }
    return astrPieces.join(u' ');
}

void CServiceBase::ParseCommandLine(const QString& strCommandLine)
{
    // Resets every result first, so a second call starts from defaults rather than mixing two
    // command lines.
    m_bUsage = m_bDebug = m_bInstall = m_bRemove = false;
    m_nStartType = SERVICE_DEMAND_START;
    m_strUserName.clear();
    m_strPassword.clear();
    m_astrTokens = SplitCommandLine(strCommandLine);
    const qsizetype nPassword = PasswordTokenIndex(m_astrTokens);
    for (qsizetype i = 0; i < m_astrTokens.size(); ++i)
        Log().Trace(1, "Argument [%u] = %s", static_cast<unsigned>(i),
                    i == nPassword ? QStringLiteral("********") : m_astrTokens[i]);

    // Starts at 1 to skip the program path; tokens beginning with neither '-' nor '/' are passed
    // over.
    for (qsizetype i = 1; i < m_astrTokens.size(); ++i) {
        const QString& strToken = m_astrTokens[i];
        if (!strToken.startsWith(u'-') && !strToken.startsWith(u'/'))
            continue;
        if (IsOption(strToken, u"?") || IsOption(strToken, u"h")) {
            m_bUsage = true;
        } else if (IsOption(strToken, u"debug")) {
            m_bDebug = true;
            Log().Trace(1, "Argument set to Debug Mode");
        } else if (IsOption(strToken, u"install")) {
            m_bInstall = true;
            // Each of the up to three values after -install is taken only while tokens remain, and
            // ++i consumes it so it is not read again as an option. Any start word other than
            // "auto" (in any case) gives demand start, so "Manual" and "x" both mean demand. A
            // value starting with '-' is still taken as a value: "-install -debug" takes "-debug"
            // as the start type.
            if (i + 1 < m_astrTokens.size())
                m_nStartType = m_astrTokens[++i].compare(u"auto", Qt::CaseInsensitive) == 0
                                   ? SERVICE_AUTO_START
                                   : SERVICE_DEMAND_START;
            if (i + 1 < m_astrTokens.size())
                m_strUserName = m_astrTokens[++i];
            if (i + 1 < m_astrTokens.size())
                m_strPassword = m_astrTokens[++i];
        } else if (IsOption(strToken, u"remove")) {
            m_bRemove = true;
        }
    }
}

void CServiceBase::Start()
{
    Log().Trace(1, "Start()");
    // Only the first set flag counts, in this order: -? or -h beats -debug, which beats -install,
    // which beats -remove; with none set, the process runs under the dispatcher.
    if (m_bUsage)
        ShowUsage();
    else if (m_bDebug)
        RunAsConsole();
    else if (m_bInstall)
        Install();
    else if (m_bRemove)
        Remove();
    else
        StartDispatcher();
}

void CServiceBase::ShowUsage()
{
    Log().Log("Command line");
    Log().Log("============");
    Log().Log("-install <Auto/Manual> <username> <password> to install the service");
    Log().Log("-remove                                      to remove the service");
    Log().Log("-debug                                       to run on console (debug)");
    Log().Log("-?                                           displays this message");
}

void CServiceBase::Install()
{
    std::unique_ptr<CServiceManager> pManager;
    // OpenLocal returns 0 on success, so any non-zero code is an error.
    if (const DWORD nError = CServiceManager::OpenLocal(true, pManager)) {
        LogErrorBlock(QStringLiteral("Error Opening The Service Control Manager"), nError);
        return;
    }
    // The service is registered to run the executable with no arguments, so a run started by the
    // service table sets no flag and takes the dispatcher path in Start.
    const QStringList astrCommand = {m_strExecutablePath};
    Log().Log("Installing Service");
    Log().Log("  Service name = %s", m_strServiceName);
    Log().Log("  Display name = %s", m_strDisplayName);
    Log().Log("  Start mode   = %s", m_nStartType == SERVICE_AUTO_START ? u"Auto" : u"Demand");
    Log().Log("  Executable   = %s", QuoteCommand(astrCommand));
    Log().Log("  Username     = %s", m_strUserName);
    // The service table keeps no password, and the log never shows one.
    Log().Log("  Password     = %s", m_strPassword.isEmpty() ? u"" : u"(not stored)");
    Log().Log("");

    SERVICE_CONFIG config;
    config.strServiceName = m_strServiceName;
    config.strDisplayName = m_strDisplayName;
    config.strDescription = m_strDescription;
    config.nStartType = m_nStartType;
    config.astrCommand = astrCommand;
    // Only the account name goes into the configuration; m_strPassword is not passed on.
    config.strAccount = m_strUserName;
    if (const DWORD nError = pManager->CreateService(config))
        LogErrorBlock(QStringLiteral("Error Creating Service"), nError);
}

void CServiceBase::Remove()
{
    std::unique_ptr<CServiceManager> pManager;
    // The configuration is queried only to learn that the service exists; any failure up to here
    // is logged under one title and ends the removal.
    DWORD nError = CServiceManager::OpenLocal(true, pManager);
    SERVICE_CONFIG config;
    if (nError == ERROR_SUCCESS)
        nError = pManager->QueryServiceConfig(m_strServiceName, config);
    if (nError != ERROR_SUCCESS) {
        LogErrorBlock(QStringLiteral("Error Opening The Service Control Manager"), nError);
        return;
    }
    Log().Trace(1, "Stopping Service");
    SERVICE_STATUS status;
    // If the stop control is accepted, this polls once a second for as long as the state stays
    // stop-pending, then traces the state it ended in. If the control is refused, deletion follows
    // without waiting.
    if (pManager->ControlService(m_strServiceName, SERVICE_CONTROL_STOP, status) == ERROR_SUCCESS) {
        SleepSeconds(1);
        while (pManager->QueryServiceStatus(m_strServiceName, status) == ERROR_SUCCESS &&
               status.dwCurrentState == SERVICE_STOP_PENDING) {
            Log().Trace(1, "  .");
            SleepSeconds(1);
        }
        if (status.dwCurrentState == SERVICE_STOPPED)
            Log().Trace(1, "  Stopped.");
        else
            Log().Trace(1, "  Failed to stop.");
    }
    // Deletion is tried whether or not the service stopped.
    if (pManager->DeleteService(m_strServiceName) == ERROR_SUCCESS)
        Log().Trace(1, "  Removed.");
    else
        Log().Trace(1, "  Failed to remove.");
    Log().Trace(1, "");
}

void CServiceBase::RunAsConsole()
{
    Log().Trace(1, "Starting as Console Application");
    // The handler is registered before Run, so Ctrl+C while the worker runs reaches Stop.
    SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
    Run();
}

void CServiceBase::StartDispatcher()
{
    Log().Trace(1, "Start()");
    Log().Trace(1, "  Service name = %s", m_strServiceName);
    // Prints at least eight hex digits of the entry point's address, for the trace only.
    Log().Trace(1, "  Service proc = %08llx",
                static_cast<unsigned long long>(reinterpret_cast<quintptr>(&CServiceBase::ServiceMain)));
    Log().Trace(1, "");
    // The table holds just this service; a non-zero result is logged as an error block, and the
    // closing trace lines follow either way.
    const SERVICE_TABLE_ENTRY entry = {m_strServiceName, &CServiceBase::ServiceMain};
    if (const DWORD nError = StartServiceCtrlDispatcher(entry))
        LogErrorBlock(QStringLiteral("Error starting Service Control Dispatcher"), nError);
    Log().Trace(1, "Start()");
    Log().Trace(1, "  Started");
    Log().Trace(1, "");
}

void CServiceBase::ServiceMain(const QStringList& astrArgs)
{
    // The banner is logged and the start arguments recorded even without a service object, so
    // GetArguments still sees them.
    CServiceBase* pService = g_pService.load();
    if (pService) {
        Log().Log("%s", pService->m_strDescription);
        Log().Log("%s", pService->m_strNotice);
    }
    Log().Log("Build date: %s", CVersionInfo().GetBuildDate());
    Log().Log("");
    {
        std::lock_guard lock(g_argumentsMutex);
        // Appends rather than replaces, so a second call's arguments follow the first's.
        g_astrArguments += astrArgs;
    }
    if (!pService)
        return;
    // Without a status handle no state can be reported, so a failed registration returns here
    // without running the worker.
    SERVICE_STATUS_HANDLE hStatus = 0;
    if (RegisterServiceCtrlHandler(pService->m_strServiceName, &CServiceBase::ServiceControlHandler,
                                   hStatus) != ERROR_SUCCESS)
        return;
    {
        // Stored under the status mutex because SetStatus reads the handle under the same mutex,
        // possibly on the control handler's thread.
        std::lock_guard lock(pService->m_statusMutex);
        pService->m_hStatus = hStatus;
    }
    pService->Run();
}

void CServiceBase::ServiceControlHandler(DWORD nControl)
{
    Log().Trace(1, "ServiceControlHandler()");
    Log().Trace(1, "  Control code = %u", nControl);
    CServiceBase* pService = g_pService.load();
    // Stop and system shutdown both end in Stop, and interrogate re-reports the current state with
    // zero wait hint and exit code. Any other code is only traced, and each case does nothing more
    // when no service object exists.
    switch (nControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        Log().Trace(1, "  Stop");
        if (pService)
            pService->Stop();
        break;
    case SERVICE_CONTROL_PAUSE:
        Log().Trace(1, "  Pause");
        if (pService)
            pService->Pause();
        break;
    case SERVICE_CONTROL_CONTINUE:
        Log().Trace(1, "  Continue");
        if (pService)
            pService->Continue();
        break;
    case SERVICE_CONTROL_INTERROGATE:
        Log().Trace(1, "  Update");
        if (pService)
            pService->ReportStatus(0, 0);
        break;
    default:
        Log().Trace(1, "  Invalid / not supported");
        break;
    }
    Log().Trace(1, "");
}

BOOL CServiceBase::ConsoleControlHandler(DWORD nEvent)
{
    Log().Trace(1, "ServiceControlHandler(%u)", nEvent);
    // Only Ctrl+C and Ctrl+Break are handled; any other event is reported as not handled.
    if (nEvent != CTRL_C_EVENT && nEvent != CTRL_BREAK_EVENT)
        return FALSE;
    if (CServiceBase* pService = g_pService.load())
        pService->Stop();
    return TRUE;
}

BOOL CServiceBase::SetStatus(DWORD nState, DWORD nWaitHint, DWORD nExitCode)
{
    Log().Trace(1, "Set Service Status");
    Log().Trace(1, "  New state = %s", GetStateName(nState));
    Log().Trace(1, "  Wait hint = %u", nWaitHint);
    Log().Trace(1, "  Exit code = %u", nExitCode);

    // The three values are stored even in a debug run, so GetCurrentState and ReportStatus still
    // work there; only the report to the service table is skipped.
    std::unique_lock lock(m_statusMutex);
    m_status.dwCurrentState = nState;
    m_status.dwWin32ExitCode = nExitCode;
    m_status.dwWaitHint = nWaitHint;
    if (m_bDebug)
        return TRUE;
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    // While start is pending the service accepts no controls; in every other state it accepts
    // stop, pause/continue and shutdown.
    if (nState == SERVICE_START_PENDING) {
        m_status.dwControlsAccepted = 0;
        Log().Trace(1, "  Current   = Start Pending");
    } else {
        m_status.dwControlsAccepted =
            SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
    }
    // Settled states report checkpoint 0. Pending states take the counter, which starts at 1 and
    // grows by one per pending report over the object's life: the first pending report sends 1,
    // the next 2.
    if (nState == SERVICE_RUNNING || nState == SERVICE_STOPPED) {
        m_status.dwCheckPoint = 0;
        Log().Trace(1, "  Current   = Running / Stopped");
    } else {
        m_status.dwCheckPoint = m_nCheckPoint++;
    }
    const DWORD nError = SetServiceStatus(m_hStatus, m_status);
    // The lock is released before the error block is logged, so logging does not hold up other
    // callers of SetStatus or GetCurrentState.
    lock.unlock();
    if (nError != ERROR_SUCCESS) {
        LogErrorBlock(QStringLiteral("Error setting Service Control Status"), nError);
        return FALSE;
    }
    return TRUE;
}

BOOL CServiceBase::ReportStatus(DWORD nWaitHint, DWORD nExitCode)
{
    // Re-sends the current state with a new wait hint and exit code.
    return SetStatus(GetCurrentState(), nWaitHint, nExitCode);
}

DWORD CServiceBase::GetCurrentState() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status.dwCurrentState;
}

void CServiceBase::Stop()
{
    Log().Trace(1, "Stop()");
    // The requested state is set before the event is signalled, so a worker woken by the event
    // already sees IsStopRequested as true.
    m_nRequestedState.store(SERVICE_STOP_PENDING);
    m_stopEvent.Set();
}

void CServiceBase::Pause()
{
    Log().Trace(1, "Pause()");
    // Pause and Continue only report the new state; the worker hears of neither through the
    // requested state or the stop event.
    SetStatus(SERVICE_PAUSED);
}

void CServiceBase::Continue()
{
    Log().Trace(1, "Continue()");
    SetStatus(SERVICE_RUNNING);
}

QStringList CServiceBase::GetArguments()
{
    std::lock_guard lock(g_argumentsMutex);
    return g_astrArguments;
}

QString CServiceBase::FormatErrorText(DWORD nCode)
{
    const std::optional<QString> message = CMessageTable::System().Find(nCode);
    // The system's message is cut to 1023 characters; a code it does not know reads "Error
    // <code>", so 42 gives "Error 42".
    QString strText = message ? message->left(1023) : QStringLiteral("Error %1").arg(nCode);
    // Trailing CR and LF are stripped so the text fits on one log line.
    while (strText.endsWith(u'\r') || strText.endsWith(u'\n'))
        strText.chop(1);
    return strText;
}

QString CServiceBase::GetStateName(DWORD nState)
{
    return ServiceStateName(nState);
}

void CServiceBase::LogErrorBlock(const QString& strTitle, DWORD nCode)
{
    Log().Log("%s", strTitle);
    // Underlines the title with as many '=' as it has characters.
    Log().Log("%s", QString(strTitle.size(), u'='));
    Log().Log("Status code ...: %u", nCode);
    Log().Log("Status text ...: %s", FormatErrorText(nCode));
    Log().Log("");
}
