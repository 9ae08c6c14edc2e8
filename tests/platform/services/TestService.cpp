// A small service program for the service-control tests. It reports its states through the
// dispatcher and records what reached it in <TARVEX_ROOT>/test-service/: "args.txt" (the
// service's arguments, one a line), "pid.txt", "controls.txt" (every control code, one a line)
// and "dispatcher.txt" (the dispatcher's result). With "hold-stop" among its start arguments or on
// its registered command line it stays Stop Pending after a stop until a file "release" appears
// there (a controller that passes arguments of its own registers it so).
#include "platform/services/ServiceDispatcher.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

std::mutex g_mutex;
std::condition_variable g_stopped;
bool g_bStop = false;
bool g_bHoldStop = false;
SERVICE_STATUS_HANDLE g_hStatus = 0;

QString Folder()
{
    return qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/test-service");
}

void Append(const QString& strName, const QString& strLine)
{
    QFile file(Folder() + u'/' + strName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(strLine.toUtf8() + '\n');
}

void Report(DWORD nState)
{
    SERVICE_STATUS status;
    status.dwCurrentState = nState;
    status.dwControlsAccepted =
        nState == SERVICE_STOPPED ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    SetServiceStatus(g_hStatus, status);
}

void Handler(DWORD nControl)
{
    Append(QStringLiteral("controls.txt"), QString::number(nControl));
    if (nControl == SERVICE_CONTROL_STOP) {
        std::lock_guard lock(g_mutex);
        g_bStop = true;
        g_stopped.notify_all();
    } else if (nControl == SERVICE_CONTROL_PAUSE) {
        Report(SERVICE_PAUSED);
    } else if (nControl == SERVICE_CONTROL_CONTINUE) {
        Report(SERVICE_RUNNING);
    }
}

void ServiceMain(const QStringList& astrArgs)
{
    Append(QStringLiteral("args.txt"), astrArgs.join(u'\n'));
    Append(QStringLiteral("pid.txt"), QString::number(::getpid()));
    if (RegisterServiceCtrlHandler(astrArgs.value(0), Handler, g_hStatus) != ERROR_SUCCESS)
        return;
    Report(SERVICE_RUNNING);
    {
        std::unique_lock lock(g_mutex);
        g_stopped.wait(lock, [] { return g_bStop; });
    }
    if (g_bHoldStop || astrArgs.contains(QStringLiteral("hold-stop"))) {
        Report(SERVICE_STOP_PENDING);
        while (!QFile::exists(Folder() + QStringLiteral("/release")))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Report(SERVICE_STOPPED);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        g_bHoldStop = g_bHoldStop || QByteArrayView(argv[i]) == "hold-stop";
    QDir().mkpath(Folder());
    const DWORD nResult = StartServiceCtrlDispatcher({QStringLiteral("TestService"), ServiceMain});
    Append(QStringLiteral("dispatcher.txt"), QString::number(nResult));
    return nResult == ERROR_SUCCESS ? 0 : 1;
}
