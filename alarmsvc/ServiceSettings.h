// The service's registry settings: the alarms key, read through the process's registry store
// (CRegistry::GetInstance). They are opened at start; when they cannot be read then (the hive
// keeps the service's account out, another program holds it, it is damaged, or untrusted accounts
// may change it), the service runs on its defaults, says so in its log, and the worker opens them
// again every few seconds until they can be read, then logs that they are.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

class CServiceSettings
{
public:
    static CServiceSettings& GetInstance();

    // Opens the registry store on the alarms key and its volatile subkey, unless the hives that
    // hold them may be changed by accounts the service does not trust. True when the settings can
    // be read.
    bool Open();
    bool IsRead() const { return m_strProblem.isEmpty(); }
    // The log lines that say the settings cannot be read and that defaults are in force.
    void LogUnread() const;

    // The start time that ProgramMain wrote to the volatile key; written again, with the other
    // values of the start, once the settings can be read.
    void SetStartup(const QString& strStartup) { m_strStartup = strStartup; }
    // RestartService := 0, and the volatile ServiceStartup and ServiceLogfile, as at the start.
    void WriteStartValues() const;

    // Opens the settings again when they could not be read and the last try is RETRY_INTERVAL
    // ago or more; true when this try read them (the caller then takes them up). Logs that they
    // are read, or why not when that has changed.
    bool RetryWhenDue();

    static constexpr std::chrono::seconds RETRY_INTERVAL{3};

private:
    // Why the settings cannot be read (a sentence that names the file and what to do); empty when
    // they can, or before Open, when there is nothing to try again.
    QString m_strProblem;
    QString m_strStartup;
    // A hive that untrusted accounts may change is refused rather than read.
    bool m_bRefused = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastTry;
};
