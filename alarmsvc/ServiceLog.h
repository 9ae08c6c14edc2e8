// The alarms service's log: one dated text file in the service's data folder
// (ServiceFolders.h), and, in a debug run, the terminal as well. Every line is the local time as
// "%H:%M:%S>", a blank and the text; a line with empty text is a single blank. Lines are written
// in the ANSI code page with CR LF, as the service's other text files, and may come from any
// thread: the log lock keeps each line whole.
//
// Trace lines ("TRACE (%d) : %s") are dropped when their level is above the trace filter; the
// service runs with the filter at 0. Levels: 1 service framework, 4 listener sockets,
// 9 configuration file, link handles and alarm tests.
#pragma once

#include "Common/Format.h"
#include "alarmsvc/GlobalLocks.h"

#include <QFile>
#include <QString>

#include <exception>
#include <mutex>
#include <type_traits>

class CServiceLog
{
public:
    static CServiceLog& GetInstance();

    // Opens "<folder>/<base name>-<yyyy-mm-dd><extension>" (the day of opening), or
    // "<folder>/<plain name>" with bPlainName, for appending. Without file output nothing is
    // opened. The file is made 0640 for the admin group and never opened through a link, nor in
    // a folder that others may write (ServiceFolders::CheckFolder). A file that cannot be opened
    // switches the console output on and the file output off; the reason goes to the console and
    // to the event log.
    void Open(bool bConsole, bool bFile, bool bPlainName, const QString& strPlainName,
              const QString& strBaseName, const QString& strExtension);
    void Close();

    template <typename... Args>
    void Log(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        WriteLine(::Format<Args...>(format, args...));
    }
    template <typename... Args>
    void Trace(int nLevel, CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        if (nLevel > m_nTraceFilter)
            return;
        TraceLine(nLevel, [&] { return ::Format<Args...>(format, args...); });
    }
    // "WSAError : %s" with the text, then the calling thread's last socket error as
    // "WSAError : Error code = %d" and "WSAError : Error text = %s".
    template <typename... Args>
    void LogWsaError(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        WriteWsaError(::Format<Args...>(format, args...));
    }

    // One line with a ready text.
    void WriteLine(const QString& strText);

    int GetTraceFilter() const { return m_nTraceFilter; }
    void SetTraceFilter(int nLevel) { m_nTraceFilter = nLevel; }
    bool IsConsoleOutput() const { return m_bConsole; }
    bool IsFileOutput() const { return m_bFile; }
    // The log file's full path; empty before Open.
    const QString& GetFilePath() const { return m_strFilePath; }
    // The data folder by default; tests may put the log elsewhere before Open.
    void SetFolder(const QString& strFolder) { m_strFolder = strFolder; }

    static constexpr qsizetype MAX_LOG_TEXT = 4095;
    static constexpr qsizetype MAX_TRACE_TEXT = 65535;

private:
    template <typename F> void TraceLine(int nLevel, F format);
    void OnTraceException();
    void WriteWsaError(const QString& strText);

    bool m_bConsole = false;
    bool m_bFile = false;
    bool m_bPlainName = false;
    QString m_strFolder;
    QString m_strFilePath;
    QFile m_file;
    int m_nTraceFilter = 0;
};

template <typename F> void CServiceLog::TraceLine(int nLevel, F format)
{
    try {
        std::lock_guard lock(GetGlobalLocks().TraceLock());
        Log("TRACE (%d) : %s", nLevel, format().left(MAX_TRACE_TEXT));
    } catch (const std::exception&) {
        OnTraceException();
    }
}
