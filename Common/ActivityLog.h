// The activity log: the one way any part of either program writes a line for the operator.
// A line is a text and a LogType. The console's main frame connects the logfile window as the
// sink; lines written before that (or in a run that never has a window, such as the web-report
// batch or the alarms service) are held, in order, and handed to the sink when it connects.
// Code that must not link the GUI (the database layer) writes here like everybody else.
#pragma once

#include "Common/Format.h"

#include <QString>

#include <type_traits>

// The type of a line, which picks the picture shown in front of it.
enum LogType : unsigned
{
    LOG_INFO = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
    LOG_SEPARATOR = 3,
    LOG_HIGHLIGHT = 4, // the star of start-up notes
    LOG_SAVED = 5,
    LOG_COMPUTER = 6,
    LOG_REGISTRY = 7,
    LOG_ALARM = 8,
};

// Receives the lines: the logfile window in the console.
class CActivityLogSink
{
public:
    virtual ~CActivityLogSink() = default;
    virtual void AddLine(LogType nType, const QString& strText) = 0;
};

class CActivityLog
{
public:
    // Writes a ready text as it is (no formatting). Never fails.
    static void AddLine(LogType nType, const QString& strText);

    // Formats the line like printf and writes it.
    template <typename... Args>
    static void Log(LogType nType, CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddLine(nType, ::Format<Args...>(format, args...));
    }
    template <typename... Args>
    static void LogError(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddLine(LOG_ERROR, ::Format<Args...>(format, args...));
    }

    // Connects the sink (the caller keeps it alive) and hands it the held lines in order; from
    // then on every line goes straight to it. Null disconnects: lines are held again.
    static void Connect(CActivityLogSink* pSink);

    // A run without a window holds at most this many lines, the most recent ones, so that a
    // batch run or a service never grows without bound.
    static constexpr qsizetype MAX_HELD_LINES = 10000;
};
