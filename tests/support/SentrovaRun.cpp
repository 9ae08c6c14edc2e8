/*
 * Runs Sentrova as a child process and follows its log files. SentrovaLogTexts rereads every
 * matching log under $TARVEX_ROOT/Sentrova on each call. Start polls those texts until the program
 * reports its port and that it is listening, and Stop interrupts it with SIGINT. The destructor
 * kills a run that is still going.
 */
#include "tests/support/SentrovaRun.h"

#include "Common/AnsiCodePage.h"
#include "tests/support/Tools.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

QStringList SentrovaLogTexts()
{
    static const QRegularExpression TIME(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d> "));
    QStringList astrTexts;
    const QDir folder(qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova"));
    for (const QString& strName : folder.entryList({QStringLiteral("SentrovaLogfile-*.txt")}, QDir::Files)) {
        QFile file(folder.filePath(strName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Lines are split on LF, lose a trailing CR, pass through FromAnsi and lose a leading
        // "hh:mm:ss> " time; a final newline yields an empty last text.
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            astrTexts.append(FromAnsi(line).remove(TIME).trimmed());
        }
    }
    return astrTexts;
}

bool SentrovaLogContains(const QString& strText)
{
    return SentrovaLogTexts().contains(strText);
}

CSentrovaRun::~CSentrovaRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::uint16_t CSentrovaRun::Start()
{
    // Its log is read from the file; the terminal copy goes nowhere, so that it never blocks.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(ToolPath(QStringLiteral("Sentrova")),
                    {QStringLiteral("-debug"), QStringLiteral("-nowait")});
    if (!m_process.waitForStarted())
        return 0;
    static const QRegularExpression BOUND(QStringLiteral("^Bound to [0-9.]+ port (\\d+)$"));
    std::uint16_t nPort = 0;
    WaitFor([&] {
        const QStringList astrTexts = SentrovaLogTexts();
        for (const QString& strText : astrTexts) {
            const QRegularExpressionMatch match = BOUND.match(strText);
            if (match.hasMatch())
                nPort = static_cast<std::uint16_t>(match.captured(1).toUInt());
        }
        return (nPort != 0 && astrTexts.contains(QStringLiteral("Listening..."))) ||
               m_process.state() == QProcess::NotRunning;
    });
    // Checked again so that a process that ended before listening yields 0 rather than a port.
    return SentrovaLogContains(QStringLiteral("Listening...")) ? nPort : 0;
}

bool CSentrovaRun::Stop(int nWaitMs)
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGINT);
    return m_process.waitForFinished(nWaitMs) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}
