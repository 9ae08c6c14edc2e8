/*
 * Builds paths from the build-time folders TARVEX_BIN_DIR and TARVEX_TEST_HELPER_DIR and runs a
 * program to its end with QProcess. RunTool is RunProgram on a path in the tools folder with the
 * default environment. That environment is read from the process when the call is made, so it
 * carries the temporary root's variables.
 */
#include "tests/support/Tools.h"

#include <QProcess>

QString ToolPath(const QString& strTool)
{
    // The name is appended as given after a "/".
    return QStringLiteral(TARVEX_BIN_DIR "/") + strTool;
}

QString TestHelperPath(const QString& strHelper)
{
    return QStringLiteral(TARVEX_TEST_HELPER_DIR "/") + strHelper;
}

ToolResult RunTool(const QString& strTool, const QStringList& astrArgs)
{
    return RunProgram(ToolPath(strTool), astrArgs);
}

ToolResult RunProgram(const QString& strPath, const QStringList& astrArgs,
                      const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(strPath, astrArgs);
    ToolResult result;
    // A start failure, a crash or a run longer than 60 seconds all end here, with nExitCode left
    // at -1 and the reason in strErr.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.strErr = QStringLiteral("the program did not end normally: ") + process.errorString();
        return result;
    }
    result.nExitCode = process.exitCode();
    result.strOut = QString::fromUtf8(process.readAllStandardOutput());
    result.strErr = QString::fromUtf8(process.readAllStandardError());
    return result;
}
