#include "console/ui/OutsideProgram.h"

#include "Common/ClientSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <csignal>
#include <memory>

namespace {

// The end of a watched program's error output that is kept: its last words say why it failed.
constexpr qint64 ERROR_OUTPUT_TAIL = 4096;

QString ReadTail(QFile& file)
{
    if (!file.isOpen())
        return {};
    const qint64 nSize = file.size();
    file.seek(nSize > ERROR_OUTPUT_TAIL ? nSize - ERROR_OUTPUT_TAIL : 0);
    return QString::fromLocal8Bit(file.read(ERROR_OUTPUT_TAIL));
}

} // namespace

COutsideProgram::COutsideProgram(QStringList astrCommand) : m_astrCommand(std::move(astrCommand))
{
    // A multi-string ends with an empty string.
    while (!m_astrCommand.isEmpty() && m_astrCommand.last().isEmpty())
        m_astrCommand.removeLast();
    if (!m_astrCommand.isEmpty() && m_astrCommand.first().trimmed().isEmpty())
        m_astrCommand.clear();
}

COutsideProgram COutsideProgram::FromSetting(const QString& strName)
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    QStringList astrCommand;
    settings.GetStringArray(strName, astrCommand);
    if (COutsideProgram program(astrCommand); !program.IsEmpty())
        return program;
    return COutsideProgram(QProcess::splitCommand(settings.GetString(strName)));
}

COutsideProgram COutsideProgram::FirstOnPath(const QStringList& astrPrograms)
{
    for (const QString& strProgram : astrPrograms) {
        if (!QStandardPaths::findExecutable(strProgram).isEmpty())
            return COutsideProgram({strProgram});
    }
    return {};
}

QString COutsideProgram::FindExecutable() const
{
    if (IsEmpty())
        return {};
    const QString& strProgram = m_astrCommand.first();
    if (!strProgram.contains(u'/'))
        return QStandardPaths::findExecutable(strProgram);
    const QFileInfo file(strProgram);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

QString COutsideProgram::CommandLine(const QStringList& astrExtra) const
{
    QStringList astrQuoted;
    for (QString strArgument : m_astrCommand + astrExtra) {
        if (strArgument.isEmpty() || strArgument.contains(u' ') || strArgument.contains(u'"'))
            strArgument = u'"' + strArgument.replace(u'"', QStringLiteral("\"\"\"")) + u'"';
        astrQuoted.append(strArgument);
    }
    return astrQuoted.join(u' ');
}

bool COutsideProgram::PrepareProcess(QProcess& process, const QStringList& astrExtra,
                                     const QString& strFolder, QString& strError) const
{
    if (IsEmpty()) {
        strError = QStringLiteral("No program is set.");
        return false;
    }
    const QString strExecutable = FindExecutable();
    if (strExecutable.isEmpty()) {
        strError =
            QStringLiteral("The program \"%1\" was not found or may not be run.").arg(m_astrCommand.first());
        return false;
    }
    process.setProgram(strExecutable);
    process.setArguments(m_astrCommand.mid(1) + astrExtra);
    process.setWorkingDirectory(strFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    return true;
}

bool COutsideProgram::StartDetached(const QStringList& astrExtra, const QString& strFolder, QString& strError,
                                    qint64* pnPid) const
{
    QProcess process;
    if (!PrepareProcess(process, astrExtra, strFolder, strError))
        return false;
    if (!process.startDetached(pnPid)) {
        strError = process.errorString();
        return false;
    }
    return true;
}

bool COutsideProgram::RunAndWait(const QStringList& astrExtra, const QString& strFolder,
                                 QString& strError) const
{
    QProcess process;
    if (!PrepareProcess(process, astrExtra, strFolder, strError))
        return false;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError nError) {
        if (nError == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (!process.waitForStarted(-1)) {
        strError = process.errorString();
        return false;
    }
    // Painting goes on while the tool runs; clicks and keys wait until it ends.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool COutsideProgram::StartWatched(const QStringList& astrExtra, const QString& strFolder,
                                   std::function<void(const OUTSIDE_PROGRAM_END&)> onEnd,
                                   QString& strError) const
{
    // No parent and no delete at the console's end: the destructor would kill a program that
    // still runs (an opener that waits for the viewer it started).
    auto* pProcess = new QProcess;
    if (!PrepareProcess(*pProcess, astrExtra, strFolder, strError)) {
        delete pProcess;
        return false;
    }
    // The error output goes to a file that is gone from the folder once the program has it open:
    // a pipe would break when the console ends first, and a viewer the program left running would
    // die of writing to it.
    QTemporaryFile errorFile(QDir::temp().filePath(QStringLiteral("tarvex-program-XXXXXX.err")));
    if (!errorFile.open()) {
        strError = errorFile.errorString();
        delete pProcess;
        return false;
    }
    auto pErrorOutput = std::make_shared<QFile>(errorFile.fileName());
    pErrorOutput->open(QIODevice::ReadOnly);
    pProcess->setStandardErrorFile(errorFile.fileName());
    pProcess->setProcessChannelMode(QProcess::ForwardedOutputChannel);

    auto end = [pProcess, pErrorOutput, onEnd = std::move(onEnd),
                bEnded = false](OUTSIDE_PROGRAM_END result) mutable {
        // A failed start may come as an error and a finish.
        if (bEnded)
            return;
        bEnded = true;
        result.strErrorOutput = ReadTail(*pErrorOutput);
        pProcess->deleteLater();
        onEnd(result);
    };
    auto pEnd = std::make_shared<decltype(end)>(std::move(end));
    QObject::connect(
        pProcess, &QProcess::finished, pProcess,
        [pProcess, pEnd](int nExitCode, QProcess::ExitStatus nStatus) {
            const bool bCrashed = nStatus == QProcess::CrashExit;
            (*pEnd)({true, bCrashed, nExitCode, bCrashed ? pProcess->errorString() : QString(), {}});
        });
    QObject::connect(pProcess, &QProcess::errorOccurred, pProcess,
                     [pProcess, pEnd](QProcess::ProcessError nError) {
                         if (nError == QProcess::FailedToStart)
                             (*pEnd)({false, false, 0, pProcess->errorString(), {}});
                     });
    pProcess->start();
    return true;
}

bool COutsideProgram::IsRunning(qint64 nPid) const
{
    if (nPid <= 0 || ::kill(static_cast<pid_t>(nPid), 0) != 0)
        return false;
    // A process id can be reused: the process must still run our program, as the program itself or
    // as the script its interpreter runs.
    const QString strExecutable = FindExecutable();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(nPid));
    if (strExecutable.isEmpty() || !cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> aArguments = cmdline.readAll().split('\0');
    return aArguments.contains(QFile::encodeName(strExecutable));
}
