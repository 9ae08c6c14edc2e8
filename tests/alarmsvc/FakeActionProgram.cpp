/*
 * Stands in for the programs that alarm actions start. Each object owns one record file in the
 * fake-programs folder under the test root, builds commands that run the shared shell script with
 * "--record" pointing at that file, and reads back what the script wrote there. Construct the
 * object first, then run the command from Program or CommandText, and only then call Recorded.
 */
#include "tests/alarmsvc/FakeActionProgram.h"

#include <QDir>
#include <QFile>

CFakeActionProgram::CFakeActionProgram(const QString& strName)
{
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/fake-programs");
    QDir().mkpath(strFolder);
    m_strRecord = strFolder + u'/' + strName + QStringLiteral(".args");
    // Removing any leftover record from an earlier test with the same name makes Recorded start
    // from an empty list.
    QFile::remove(m_strRecord);
}

QString CFakeActionProgram::ScriptPath()
{
    return QStringLiteral(TARVEX_FAKE_ACTION_PROGRAM);
}

ACTION_PROGRAM CFakeActionProgram::Program(const QString& strWhat, const QStringList& astrOptions,
                                           unsigned nTimeoutSeconds) const
{
    ACTION_PROGRAM program;
    program.strWhat = strWhat;
    program.strSetting = QStringLiteral("FAKE");
    // The caller's options come after the script path and the record option, so the script always
    // learns where to record before it reads the test's own options.
    program.astrCommand =
        QStringList{QStringLiteral("/bin/sh"), ScriptPath(), QStringLiteral("--record"), m_strRecord} +
        astrOptions;
    program.nTimeoutSeconds = nTimeoutSeconds;
    return program;
}

QString CFakeActionProgram::CommandText(const QStringList& astrOptions) const
{
    // Each option is wrapped in double quotes so that a value containing spaces stays one argument
    // when the configuration text is split.
    QString strText = QStringLiteral("/bin/sh \"%1\" --record \"%2\"").arg(ScriptPath(), m_strRecord);
    for (const QString& strOption : astrOptions)
        strText += QStringLiteral(" \"") + strOption + u'"';
    return strText;
}

QStringList CFakeActionProgram::Recorded() const
{
    QFile file(m_strRecord);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString strText = QString::fromUtf8(file.readAll());
    if (strText.endsWith(u'\n'))
        strText.chop(1);
    // A missing file gives an empty list. The single trailing newline is chopped first, so split
    // adds no empty last entry.
    return strText.split(u'\n');
}
