// build/bin/Sentrova run as a program of its own in the caller's temporary root, for end-to-end
// tests and benchmarks, and the lines of its service log.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

// The texts of every line of the service logs in <root>/Sentrova so far, without their times.
QStringList SentrovaLogTexts();
bool SentrovaLogContains(const QString& strText);

class CSentrovaRun
{
public:
    CSentrovaRun() = default;
    // Kills a run that is still going.
    ~CSentrovaRun();
    CSentrovaRun(const CSentrovaRun&) = delete;
    CSentrovaRun& operator=(const CSentrovaRun&) = delete;

    // Starts "Sentrova -debug -nowait" and waits until it listens; gives the port it listens on
    // (Sentrova.cfg should say MESSAGE_PORT = 0), or 0 when it does not come that far.
    std::uint16_t Start();
    // Stops it as Ctrl+C in its terminal would; true when it ended cleanly with exit code 0 within
    // nWaitMs (a stop works off the queue first, which after a flood takes a while on a busy machine).
    bool Stop(int nWaitMs = 60000);
    // The running program's process id; 0 when it is not running.
    qint64 ProcessId() const { return m_process.processId(); }

private:
    QProcess m_process;
};
