// What the command-line tools print: data lines on standard output, the usage or the Win32 error
// text of a refusal on standard error, with the exit codes every tool uses (1 refused, 2 usage).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <functional>

// Prints the usage text and gives exit code 2.
int PrintUsage(const char* pUsage);
// Prints a line that names the wrong argument and what it should be, then the usage line of the
// command it was given to; gives exit code 2.
int PrintBadArgument(const QString& strWhy, const char* pUsageLine);
// Prints the Win32 error text of the code and gives exit code 1. Where the tool has set a cause,
// and it says more than the text for this code, the cause's sentence is printed instead.
int PrintFailure(DWORD nError);
// What the tool can say of a failure code beyond the system's text (which file, what to do), or
// empty.
void SetFailureCause(std::function<QString(DWORD)> cause);
// Prints one line of data (UTF-8).
void PrintLine(const QString& str);
