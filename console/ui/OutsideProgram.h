// A program of the user's choosing that the console starts on request (a diff tool, the ODBC
// administrator, the alarm editor). A per-user setting names it with its arguments; it is started
// from an argument list, never through a shell, so no text handed to it can become a command.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// How a program started by COutsideProgram::StartWatched ended.
struct OUTSIDE_PROGRAM_END
{
    // False: it could not start, and strError says why.
    bool bStarted = false;
    // It ended by a signal (strError: Qt's text), not with an exit code.
    bool bCrashed = false;
    int nExitCode = 0;
    QString strError;
    // The end of what it wrote to its standard error.
    QString strErrorOutput;
};

class COutsideProgram
{
public:
    COutsideProgram() = default;
    // The program, then its arguments.
    explicit COutsideProgram(QStringList astrCommand);

    // The per-user setting strName: a string list (program, then arguments; written by the console
    // or as a multi-string by tarvex-reg), else one text split at blanks, where double quotes keep
    // an argument together. Empty when neither is set.
    static COutsideProgram FromSetting(const QString& strName);
    // The first of the program names that PATH holds; empty when it holds none.
    static COutsideProgram FirstOnPath(const QStringList& astrPrograms);

    bool IsEmpty() const { return m_astrCommand.isEmpty(); }
    const QStringList& Command() const { return m_astrCommand; }
    // The program's full path when it exists and may be run: as given when it holds a "/", else
    // looked up in PATH. Empty otherwise.
    QString FindExecutable() const;
    // The command with astrExtra appended, as one line for the activity log; arguments holding a
    // blank or a double quote are quoted.
    QString CommandLine(const QStringList& astrExtra = {}) const;

    // Starts the program with astrExtra appended, in strFolder, not waiting for it; it outlives the
    // console. pnPid receives its process id. False, with the reason, when it is not set, not found
    // or could not start.
    bool StartDetached(const QStringList& astrExtra, const QString& strFolder, QString& strError,
                       qint64* pnPid = nullptr) const;
    // Starts the program like StartDetached and waits until it ends. Meanwhile the console keeps
    // painting but takes no input.
    bool RunAndWait(const QStringList& astrExtra, const QString& strFolder, QString& strError) const;
    // Starts the program like StartDetached, as a child that the console watches without waiting
    // for it: onEnd runs on this thread when it has ended or could not start. Its standard
    // output goes where the console's goes; its standard error is kept for onEnd. A program that
    // still runs when the console ends runs on. False, with the reason, when it is not set or not
    // found (onEnd does not run then).
    bool StartWatched(const QStringList& astrExtra, const QString& strFolder,
                      std::function<void(const OUTSIDE_PROGRAM_END&)> onEnd, QString& strError) const;
    // Whether the process pid started by StartDetached still runs this program.
    bool IsRunning(qint64 nPid) const;

private:
    // The found program with its arguments and astrExtra, in strFolder, reading nothing; false, with
    // the reason, when the program is not set or not found.
    bool PrepareProcess(QProcess& process, const QStringList& astrExtra, const QString& strFolder,
                        QString& strError) const;

    QStringList m_astrCommand;
};
