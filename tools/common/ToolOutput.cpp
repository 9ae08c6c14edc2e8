#include "tools/common/ToolOutput.h"

#include "Common/Win32Error.h"

#include <cstdio>

int PrintUsage(const char* pUsage)
{
    std::fputs(pUsage, stderr);
    return 2;
}

int PrintBadArgument(const QString& strWhy, const char* pUsageLine)
{
    std::fprintf(stderr, "%s\n%s", strWhy.toUtf8().constData(), pUsageLine);
    return 2;
}

int PrintFailure(DWORD nError)
{
    std::fprintf(stderr, "%s\n", CWin32Error(nError).GetText().trimmed().toUtf8().constData());
    return 1;
}

void PrintLine(const QString& str)
{
    std::fprintf(stdout, "%s\n", str.toUtf8().constData());
}
