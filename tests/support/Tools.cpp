#include "tests/support/Tools.h"

#include <QProcess>

QString ToolPath(const QString& strTool)
{
    return QStringLiteral(TARVEX_BIN_DIR "/") + strTool;
}

ToolResult RunTool(const QString& strTool, const QStringList& astrArgs)
{
    QProcess process;
    process.start(ToolPath(strTool), astrArgs);
    ToolResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.strErr = QStringLiteral("the tool did not end normally: ") + process.errorString();
        return result;
    }
    result.nExitCode = process.exitCode();
    result.strOut = QString::fromUtf8(process.readAllStandardOutput());
    result.strErr = QString::fromUtf8(process.readAllStandardError());
    return result;
}
