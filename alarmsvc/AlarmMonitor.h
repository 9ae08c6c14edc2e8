// The alarms service's worker, the one service object of the process. So far it reports the
// service's states and waits for the stop request; the alarm queue, listener and analysis of
// records come with the rest of the monitor.
#pragma once

#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceBase.h"

class CAlarmMonitor : public CServiceBase
{
public:
    // The framework's constructor with these texts, then the definitions loaded.
    CAlarmMonitor(const QString& strServiceName, const QString& strDisplayName, const QString& strDescription,
                  const QString& strNotice);

    void Run() override;

    const CAlarmDefinitions& GetDefinitions() const { return m_definitions; }

    // The worker wakes at least this often to look at the queue and the stop request.
    static constexpr DWORD WAKE_UP_MS = 10000;

private:
    CAlarmDefinitions m_definitions;
};
