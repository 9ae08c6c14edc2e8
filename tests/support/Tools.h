// Runs the project's command-line tools (build/bin/) as a second process, with the test's
// environment (and so its temporary root).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolResult
{
    int nExitCode = -1;
    QString strOut;
    QString strErr;
};

// The path of a program in build/bin/.
QString ToolPath(const QString& strTool);
// Runs the tool to its end (at most a minute) and gives its exit code and output.
ToolResult RunTool(const QString& strTool, const QStringList& astrArgs);

// The path of a helper program that only the tests build (build/tests/).
QString TestHelperPath(const QString& strHelper);
// Runs a program to its end (at most a minute) and gives its exit code and output; by default in
// the test's environment.
ToolResult RunProgram(const QString& strPath, const QStringList& astrArgs,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
