// What the command-line tools print: data lines on standard output, the usage or the Win32 error
// text of a refusal on standard error, with the exit codes every tool uses (1 refused, 2 usage).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

// Prints the usage text and gives exit code 2.
int PrintUsage(const char* pUsage);
// Prints a line that names the wrong argument and what it should be, then the usage line of the
// command it was given to; gives exit code 2.
int PrintBadArgument(const QString& strWhy, const char* pUsageLine);
// Prints the Win32 error text of the code and gives exit code 1.
int PrintFailure(DWORD nError);
// Prints one line of data (UTF-8).
void PrintLine(const QString& str);
