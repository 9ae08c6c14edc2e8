// Running another program to its end, with a time limit, and collecting what it printed: the
// stand-in for starting a hidden process and waiting for it.
//
// The program is started from an argument list, never through a shell, so no text that goes
// into an argument can become a command. It gets /dev/null as input, no descriptor of ours but
// its output pipes, the default signal handling, and a process group of its own: when the time
// limit passes, the whole group is killed, so a program that hangs, or one that left helpers
// behind, cannot hold up the caller. Anything still running in the group when the program ends
// is ended with it.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct CHILD_PROCESS_RUN
{
    // The program and its arguments. A program name without "/" is looked up in PATH.
    QStringList astrCommand;
    // The program's current folder; empty: the caller's.
    QString strWorkingFolder;
    // The time limit in milliseconds; the program is killed when it runs longer.
    unsigned nTimeLimitMs = 60000;
    // Standard error into the same output as standard output, in the order written.
    bool bMergeErrors = false;
};

struct CHILD_PROCESS_RESULT
{
    // Standard output (with standard error when merged) and standard error, each cut at
    // MAX_OUTPUT bytes.
    QByteArray output;
    QByteArray errors;
    // The program ran longer than its limit and was killed.
    bool bTimedOut = false;
    // The exit code when the program ended by itself; -1 when a signal ended it.
    int nExitCode = -1;
    // The signal that ended it, or 0.
    int nSignal = 0;

    static constexpr qsizetype MAX_OUTPUT = 1 << 20;
};

// Starts the program and waits for its end or its time limit. ERROR_SUCCESS once the program was
// started (its own failure is in the result); otherwise the Win32 code of why it could not be
// started (ERROR_FILE_NOT_FOUND for a program that does not exist, ERROR_ACCESS_DENIED ...), or
// ERROR_INVALID_PARAMETER for an empty command.
DWORD RunChildProcess(const CHILD_PROCESS_RUN& run, CHILD_PROCESS_RESULT& result);
