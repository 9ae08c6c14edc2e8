/*
 * Runs a configured action program as a child process and turns what it did into report lines.
 * RunActionProgram clears the output and refuses an empty command. Otherwise it builds the run
 * from the command plus the arguments, the private temporary folder and a capped time limit, and
 * hands it to RunChildProcess. OutputLines turns the captured bytes of both streams into lines. At
 * most one closing line then says why the run failed; only a normal end with exit code 0 sets
 * bSucceeded.
 */
#include "alarmsvc/ActionProgram.h"

#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/Win32Error.h"
#include "platform/process/ChildProcess.h"
#include "platform/services/ServiceControl.h"

#include <algorithm>

namespace {

// One day at most, so the product seconds * 1000 stays within an unsigned 32-bit value
// (86,400,000).
constexpr unsigned MAX_TIMEOUT_SECONDS = 24 * 3600;

// The program's output as lines: its local 8-bit text, split at line feeds, a carriage return
// before the line feed dropped; the line feed after the last line makes no empty line.
QStringList OutputLines(const QByteArray& bytes)
{
    QStringList astrLines;
    if (bytes.isEmpty())
        return astrLines;
    QString strText = QString::fromLocal8Bit(bytes);
    // Example: "a\r\nb\n" loses its last line feed, splits into "a\r" and "b", and gives "a" and
    // "b"; "a\n\n" still keeps one empty line after "a".
    if (strText.endsWith(u'\n'))
        strText.chop(1);
    for (QString& strLine : strText.split(u'\n')) {
        if (strLine.endsWith(u'\r'))
            strLine.chop(1);
        astrLines.append(strLine);
    }
    return astrLines;
}

} // namespace

void RunActionProgram(const ACTION_PROGRAM& program, const QStringList& astrArguments, bool bMergeErrors,
                      ACTION_PROGRAM_OUTPUT& output)
{
    // Reset first, so a reused output never keeps lines or a success flag from an earlier run.
    output = ACTION_PROGRAM_OUTPUT();
    if (program.astrCommand.isEmpty()) {
        output.astrErrors.append(
            Format("No %s: the configuration file does not set %s", program.strWhat, program.strSetting));
        return;
    }
    CHILD_PROCESS_RUN run;
    run.astrCommand = program.astrCommand + astrArguments;
    // The private folder: nobody else can see or plant files where the program works.
    run.strWorkingFolder = CAppPaths::GetInstance().GetTempCompanyFolder();
    run.nTimeLimitMs = std::min(program.nTimeoutSeconds, MAX_TIMEOUT_SECONDS) * 1000;
    run.bMergeErrors = bMergeErrors;
    CHILD_PROCESS_RESULT result;
    const DWORD nError = RunChildProcess(run, result);
    if (nError != ERROR_SUCCESS) {
        output.astrErrors.append(Format("Error starting the %s %s - %s", program.strWhat,
                                        QuoteCommand(program.astrCommand),
                                        CWin32Error(nError).GetText().trimmed()));
        return;
    }
    output.astrOutput = OutputLines(result.output);
    output.astrErrors = OutputLines(result.errors);
    // Only one reason is reported, checked in this order: a time-limit stop, then a signal, then a
    // nonzero exit code.
    if (result.bTimedOut) {
        output.astrErrors.append(Format("The %s was stopped after its time limit of %u seconds",
                                        program.strWhat, program.nTimeoutSeconds));
    } else if (result.nSignal != 0) {
        output.astrErrors.append(Format("The %s ended by signal %d", program.strWhat, result.nSignal));
    } else if (result.nExitCode != 0) {
        output.astrErrors.append(Format("The %s ended with exit code %d", program.strWhat, result.nExitCode));
    } else {
        output.bSucceeded = true;
    }
}
