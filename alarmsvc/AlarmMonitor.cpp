#include "alarmsvc/AlarmMonitor.h"

#include "Common/Registry.h"
#include "alarmsvc/ServiceLog.h"

CAlarmMonitor::CAlarmMonitor(const QString& strServiceName, const QString& strDisplayName,
                             const QString& strDescription, const QString& strNotice)
    : CServiceBase(strServiceName, strDisplayName, strDescription, strNotice)
{
    m_definitions.Load();
}

void CAlarmMonitor::Run()
{
    CServiceLog& log = CServiceLog::GetInstance();
    SetStatus(SERVICE_START_PENDING, 300000);
    // A stop requested before this point is forgotten.
    ResetRequestedState();
    SetStatus(SERVICE_RUNNING);
    const QString strCommandLine = ProcessCommandLine();
    log.Log("Command line = %s", HidePassword(strCommandLine, strCommandLine));

    while (!IsStopRequested())
        GetStopEvent().Wait(WAKE_UP_MS);

    log.Log("");
    log.Log("Closing");
    log.Log("");
    log.Log("Setting service status to Stop Pending");
    SetStatus(SERVICE_STOP_PENDING, 60000);
    CRegistry::GetInstance()->SetDWORD(QStringLiteral("RestartService"), 0, TRUE);
    log.Log("Setting service status to Stopped");
    SetStatus(SERVICE_STOPPED);
    log.Log(".");
}
