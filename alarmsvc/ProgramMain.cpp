#include "alarmsvc/ProgramMain.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/EventSource.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/VersionInfo.h"
#include "alarmsvc/AlarmMonitor.h"
#include "alarmsvc/GlobalLocks.h"
#include "alarmsvc/ServiceFolders.h"
#include "alarmsvc/ServiceLog.h"
#include "alarmsvc/ServiceSettings.h"
#include "platform/services/ServiceControl.h"

#include <QDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The service shows no activity log: the registry store's lines are formatted and dropped.
class CDiscardingSink : public CActivityLogSink
{
public:
    void AddLine(LogType, const QString&) override {}
};

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

} // namespace

QString ServiceNotice()
{
    return CVersionInfo().GetLegalCopyright();
}

void ProgramMain(int argc, char** argv)
{
    // The process-wide objects exist before anything else, so they outlive the exit handler.
    GetGlobalLocks().Init();
    CServiceLog& log = CServiceLog::GetInstance();
    CRegistry& registry = *CRegistry::GetInstance();
    CAppPaths& paths = CAppPaths::GetInstance();
    static CDiscardingSink s_discard;
    CActivityLog::Connect(&s_discard);
    CEventSource::SetProgramSource(QString::fromUtf16(EVENT_SOURCE_ALARMS));

    registry.SetLogErrors(TRUE);
    registry.SetLogMessages(TRUE);
    CServiceSettings& settings = CServiceSettings::GetInstance();
    settings.Open();

    const QString strStartup = CClock::Get().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    settings.SetStartup(strStartup);

    bool bConsole = false;
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]).mid(1).compare(u"debug", Qt::CaseInsensitive) == 0)
            bConsole = true;
    }

    ServiceFolders::CreateDataFolder();
    log.Open(bConsole, true, false, {}, QStringLiteral("SentrovaLogfile"), QStringLiteral(".txt"));
    log.SetTraceFilter(0);

    const QString strNotice = ServiceNotice();
    log.Log("");
    log.Log("##############################");
    log.Log("# %s", SERVICE_DISPLAY_NAME);
    log.Log("# %s", strNotice);
    log.Log("# Startup: %s", strStartup);
    log.Log("##############################");
    log.Log("");
    // The service starts all the same, on its defaults, and reads them once it can.
    settings.LogUnread();

    // The password of "-install" never reaches the log.
    QStringList astrArgs;
    for (int i = 0; i < argc; ++i)
        astrArgs.append(QString::fromLocal8Bit(argv[i]));
    const QString strCommandLine = astrArgs.join(u' ');
    for (int i = 0; i < argc; ++i)
        log.Log("Executable argument %d = '%s'", i, CServiceBase::HidePassword(astrArgs[i], strCommandLine));
    log.Log("");

    settings.WriteStartValues();

    paths.CreateCommonDataFolder();
    // The embedded alarms database lies there: put right or reported now, whether or not its
    // data source exists yet.
    if (!paths.GetCommonDataFolder().isEmpty())
        ServiceFolders::CheckFolder(QDir::cleanPath(paths.GetCommonDataFolder()));
    paths.CreateUserDataFolder();

    std::this_thread::sleep_for(std::chrono::seconds(1));

    CAlarmMonitor monitor(Name(SERVICE_NAME), Name(SERVICE_DISPLAY_NAME), Name(SERVICE_DESCRIPTION),
                          strNotice);
    monitor.Start();
    // The exit handler runs here, as the process ends, rather than from atexit: by then the
    // thread's registry connections (thread-local) would be gone already.
    ExitHandler();
    std::exit(0);
}

void ExitHandler()
{
    CServiceLog& log = CServiceLog::GetInstance();
    CRegistry& registry = *CRegistry::GetInstance();
    log.Log("Exit function");
    if (registry.GetDWORD(QStringLiteral("RestartService"), 0) != 1)
        return;
    registry.SetDWORD(QStringLiteral("RestartService"), 0, TRUE);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    log.Log("Restarting: net start %s", SERVICE_NAME);
    log.Log("Closing logfile, good-bye");
    log.Close();
    registry.SetDWORD(QStringLiteral("RestartNowait"), 1, TRUE);
    // Started through the service table directly: no command interpreter, no command text.
    std::unique_ptr<CServiceManager> pManager;
    if (CServiceManager::OpenLocal(false, pManager) == ERROR_SUCCESS)
        pManager->StartService(Name(SERVICE_NAME));
}
