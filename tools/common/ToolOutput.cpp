/*
 * Writes the tools' output: usage and argument errors go to standard error with exit code 2, and
 * failures with code 1. A cause given to SetFailureCause replaces the Win32 text whenever it
 * returns a non-empty sentence.
 */
#include "tools/common/ToolOutput.h"

#include "Common/Win32Error.h"

#include <cstdio>
#include <utility>

namespace {

// A function-local static, so the one stored cause serves the whole process and exists before
// first use; it stays empty until SetFailureCause is called.
std::function<QString(DWORD)>& FailureCause()
{
    static std::function<QString(DWORD)> s_cause;
    return s_cause;
}

} // namespace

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

void SetFailureCause(std::function<QString(DWORD)> cause)
{
    FailureCause() = std::move(cause);
}

int PrintFailure(DWORD nError)
{
    // With no cause set, or an empty answer, the system text below is printed instead; for
    // example, a cause that answers only ERROR_ACCESS_DENIED leaves every other code to
    // CWin32Error.
    if (const QString strCause = FailureCause() ? FailureCause()(nError) : QString(); !strCause.isEmpty()) {
        std::fprintf(stderr, "%s\n", strCause.toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "%s\n", CWin32Error(nError).GetText().trimmed().toUtf8().constData());
    return 1;
}

void PrintLine(const QString& str)
{
    std::fprintf(stdout, "%s\n", str.toUtf8().constData());
}
