// The programs that actions start in place of the Windows ones (the script host, the sound
// player, the notification command): each is a command from the configuration file, started
// with an argument list (never a shell), in the private temporary folder, with a time limit.
#pragma once

#include <QString>
#include <QStringList>

struct ACTION_PROGRAM
{
    // What the program is, for the report lines ("script host", "sound player" ...).
    QString strWhat;
    // The configuration key that names it, for the report of a missing program.
    QString strSetting;
    // The program and its first arguments; empty when none is configured.
    QStringList astrCommand;
    unsigned nTimeoutSeconds = 60;
};

struct ACTION_PROGRAM_OUTPUT
{
    // Standard output (with standard error when merged), one entry a line.
    QStringList astrOutput;
    // Standard error, then the lines that say what went wrong: no program configured, not
    // started, stopped at its time limit, ended with an exit code other than 0 or by a signal.
    QStringList astrErrors;
    bool bSucceeded = false;
};

// Runs the program with the arguments added after its own and waits for its end or its limit.
void RunActionProgram(const ACTION_PROGRAM& program, const QStringList& astrArguments, bool bMergeErrors,
                      ACTION_PROGRAM_OUTPUT& output);
