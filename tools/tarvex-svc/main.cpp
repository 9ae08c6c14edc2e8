// tarvex-svc: the services of this computer's service table (platform/services/ServiceControl.h).
//
//     tarvex-svc list                    every service: name<TAB>state<TAB>display name
//     tarvex-svc query NAME              the state ("Running")
//     tarvex-svc config NAME             the registration, one "key: value" line each
//     tarvex-svc start NAME [ARG...]     starts it and waits until it has left Start Pending
//     tarvex-svc stop NAME               asks it to stop and waits until it has stopped
//
// The waits end after a minute at the latest. A refusal of the service table ends with exit
// code 1 and the Win32 error text; a wrong command line with exit code 2.
#include "platform/services/ServiceControl.h"
#include "tools/common/ToolOutput.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

const char* const USAGE = "usage: tarvex-svc list\n"
                          "       tarvex-svc query NAME\n"
                          "       tarvex-svc config NAME\n"
                          "       tarvex-svc start NAME [ARG...]\n"
                          "       tarvex-svc stop NAME\n";

constexpr auto WAIT_LIMIT = std::chrono::minutes(1);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(100);

// Polls until the state is no longer the pending one; gives the last status.
DWORD WaitWhile(CServiceManager& manager, const QString& strName, DWORD nPending, SERVICE_STATUS& status)
{
    const auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
    for (;;) {
        if (const DWORD nError = manager.QueryServiceStatus(strName, status))
            return nError;
        if (status.dwCurrentState != nPending || std::chrono::steady_clock::now() >= end)
            return ERROR_SUCCESS;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

QString StartTypeName(DWORD nStartType)
{
    switch (nStartType) {
    case SERVICE_AUTO_START:
        return QStringLiteral("auto");
    case SERVICE_DISABLED:
        return QStringLiteral("disabled");
    default:
        return QStringLiteral("demand");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QStringList astrArgs;
    for (int i = 1; i < argc; ++i)
        astrArgs.append(QString::fromLocal8Bit(argv[i]));
    if (astrArgs.isEmpty())
        return PrintUsage(USAGE);
    const QString strCommand = astrArgs.takeFirst();
    const bool bWrite = strCommand == u"start" || strCommand == u"stop";
    std::unique_ptr<CServiceManager> pManager;
    if (const DWORD nError = CServiceManager::OpenLocal(bWrite, pManager))
        return PrintFailure(nError);
    CServiceManager& manager = *pManager;

    if (strCommand == u"list" && astrArgs.isEmpty()) {
        QStringList astrNames;
        if (const DWORD nError = manager.EnumServices(astrNames))
            return PrintFailure(nError);
        for (const QString& strName : astrNames) {
            SERVICE_STATUS status;
            SERVICE_CONFIG config;
            manager.QueryServiceStatus(strName, status);
            manager.QueryServiceConfig(strName, config);
            PrintLine(strName + u'\t' + ServiceStateName(status.dwCurrentState) + u'\t' +
                      config.strDisplayName);
        }
        return 0;
    }
    if (astrArgs.isEmpty())
        return PrintUsage(USAGE);
    const QString strName = astrArgs.takeFirst();
    SERVICE_STATUS status;
    if (strCommand == u"query" && astrArgs.isEmpty()) {
        if (const DWORD nError = manager.QueryServiceStatus(strName, status))
            return PrintFailure(nError);
    } else if (strCommand == u"config" && astrArgs.isEmpty()) {
        SERVICE_CONFIG config;
        if (const DWORD nError = manager.QueryServiceConfig(strName, config))
            return PrintFailure(nError);
        PrintLine(QStringLiteral("name: ") + config.strServiceName);
        PrintLine(QStringLiteral("display name: ") + config.strDisplayName);
        PrintLine(QStringLiteral("description: ") + config.strDescription);
        PrintLine(QStringLiteral("start: ") + StartTypeName(config.nStartType));
        PrintLine(QStringLiteral("account: ") + config.strAccount);
        PrintLine(QStringLiteral("command: ") + QuoteCommand(config.astrCommand));
        return 0;
    } else if (strCommand == u"start") {
        if (const DWORD nError = manager.StartService(strName, astrArgs))
            return PrintFailure(nError);
        if (const DWORD nError = WaitWhile(manager, strName, SERVICE_START_PENDING, status))
            return PrintFailure(nError);
    } else if (strCommand == u"stop" && astrArgs.isEmpty()) {
        if (const DWORD nError = manager.ControlService(strName, SERVICE_CONTROL_STOP, status))
            return PrintFailure(nError);
        if (const DWORD nError = WaitWhile(manager, strName, SERVICE_STOP_PENDING, status))
            return PrintFailure(nError);
    } else {
        return PrintUsage(USAGE);
    }
    PrintLine(ServiceStateName(status.dwCurrentState));
    return 0;
}
