// The service framework of the alarms service: reads the program's command line, installs or
// removes the service in the service table (platform/services/ServiceControl.h), runs the
// service under the service control dispatcher or, for debugging, in the terminal, reports the
// service's states, and turns stop requests into a requested state and a signalled stop event
// that the worker waits on. The worker derives from it and supplies Run.
//
// Command line: "-install [Auto|Manual] [user] [password]", "-remove", "-debug", "-?" or "-h";
// "/" may stand for "-" and options are recognised in any case. The service's start argument
// "-nowait" reaches the worker through GetArguments.
//
// Stop requests: the stop control (SIGTERM from the service table) in a service run; Ctrl+C
// (SIGINT) and SIGTERM in a debug run. Both arrive on ordinary threads (never inside a signal
// handler) and end in Stop, which takes no lock.
#pragma once

#include "alarmsvc/Win32Event.h"
#include "platform/services/ServiceControl.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class CServiceManager;

class CServiceBase
{
public:
    CServiceBase(const QString& strServiceName, const QString& strDisplayName, const QString& strDescription,
                 const QString& strNotice);
    virtual ~CServiceBase();
    CServiceBase(const CServiceBase&) = delete;
    CServiceBase& operator=(const CServiceBase&) = delete;

    // Usage, debug run, install, remove or service run, the first whose flag is set; returns
    // when that has finished.
    void Start();

    // The worker's body; returns when the service has stopped.
    virtual void Run() = 0;

    BOOL SetStatus(DWORD nState, DWORD nWaitHint = 0, DWORD nExitCode = 0);
    BOOL ReportStatus(DWORD nWaitHint, DWORD nExitCode);

    void Stop();
    void Pause();
    void Continue();

    // The service's start arguments, the service name first (empty in a debug run).
    static QStringList GetArguments();
    // The system's text for a Win32 error code, or "Error %u".
    static QString FormatErrorText(DWORD nCode);
    static QString GetStateName(DWORD nState);
    // The one service object of the process, or null.
    static CServiceBase* GetService();

    // The worker's loops end when a stop is requested.
    bool IsStopRequested() const { return m_nRequestedState.load() == SERVICE_STOP_PENDING; }
    // Forgets a stop request (the worker does so when it starts).
    void ResetRequestedState() { m_nRequestedState.store(0); }
    CWin32Event& GetStopEvent() { return m_stopEvent; }
    DWORD GetCurrentState() const;

    // Reads a command line: the program path, then the tokens. Done by the constructor with the
    // process's command line; public for tests.
    void ParseCommandLine(const QString& strCommandLine);
    // The command line's tokens, split at blanks (quotes mean nothing).
    static QStringList SplitCommandLine(const QString& strCommandLine);
    // The token index of the password that "-install" takes, or -1.
    static qsizetype PasswordTokenIndex(const QStringList& astrTokens);
    // A text in which every token that is the command line's password shows as "********", for
    // the log.
    static QString HidePassword(const QString& strText, const QString& strCommandLine);

    const QString& GetServiceName() const { return m_strServiceName; }
    const QString& GetDisplayName() const { return m_strDisplayName; }
    const QString& GetDescription() const { return m_strDescription; }
    const QString& GetNotice() const { return m_strNotice; }
    const QString& GetExecutablePath() const { return m_strExecutablePath; }
    const QString& GetUserName() const { return m_strUserName; }
    const QString& GetPassword() const { return m_strPassword; }
    DWORD GetStartType() const { return m_nStartType; }
    bool IsUsage() const { return m_bUsage; }
    bool IsDebug() const { return m_bDebug; }
    bool IsInstall() const { return m_bInstall; }
    bool IsRemove() const { return m_bRemove; }
    const QStringList& GetTokens() const { return m_astrTokens; }

    // The process's command line as the framework reads it: the arguments joined by blanks.
    static QString ProcessCommandLine();

    // The entry points the system calls: the service's main function (on the dispatcher's
    // service thread), the control handler (on the dispatcher's thread) and, in a debug run, the
    // console control handler (on the thread that watches the terminal's signals).
    static void ServiceMain(const QStringList& astrArgs);
    static void ServiceControlHandler(DWORD nControl);
    static BOOL ConsoleControlHandler(DWORD nEvent);

protected:
    void ShowUsage();
    void Install();
    void Remove();
    void RunAsConsole();
    void StartDispatcher();
    void LogErrorBlock(const QString& strTitle, DWORD nCode);

private:
    QString m_strServiceName;
    QString m_strDisplayName;
    QString m_strDescription;
    QString m_strNotice;
    QString m_strExecutablePath;
    QString m_strUserName;
    QString m_strPassword;
    DWORD m_nStartType = SERVICE_DEMAND_START;
    bool m_bUsage = false;
    bool m_bDebug = false;
    bool m_bInstall = false;
    bool m_bRemove = false;

    mutable std::mutex m_statusMutex;
    SERVICE_STATUS m_status;
    quintptr m_hStatus = 0;
    DWORD m_nCheckPoint = 1;
    std::atomic<DWORD> m_nRequestedState = 0;
    CWin32Event m_stopEvent;
    QStringList m_astrTokens;
};
