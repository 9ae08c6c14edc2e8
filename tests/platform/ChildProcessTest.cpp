/*
 * Tests RunChildProcess, which runs the command of a CHILD_PROCESS_RUN and fills a
 * CHILD_PROCESS_RESULT with captured output, error text, exit code, signal and a timeout flag. The
 * Shell helper wraps a script in /bin/sh -c with a time limit and a choice to merge the error
 * stream into the output. The tests cover argument passing with no shell between, the working
 * folder, inherited descriptors, start failures, the kill at the time limit together with
 * background helpers, and the cap on captured output. IsGone is polled through WaitFor because a
 * killed helper may disappear only after a moment.
 */
#include "platform/process/ChildProcess.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sixty seconds is far above what the scripts need, so only the test that passes 500 ms reaches
// its limit.
CHILD_PROCESS_RUN Shell(const QString& strScript, unsigned nLimitMs = 60000, bool bMerge = false)
{
    CHILD_PROCESS_RUN run;
    run.astrCommand = {QStringLiteral("/bin/sh"), QStringLiteral("-c"), strScript};
    run.nTimeLimitMs = nLimitMs;
    run.bMergeErrors = bMerge;
    return run;
}

// Gone, or a zombie that nobody has reaped yet (in a container the first process may never reap).
bool IsGone(pid_t nPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray strStat = stat.readAll();
    // The command name sits in parentheses and may itself hold ')' or blanks, so the last ')' is
    // found and the state letter is taken two characters later; in "42 (sh) Z 1" the ')' is at
    // index 6 and "Z" at index 8.
    const qsizetype nEnd = strStat.lastIndexOf(')');
    return nEnd < 0 || strStat.mid(nEnd + 2, 1) == "Z";
}

} // namespace

TEST(ChildProcess, OutputErrorsAndExitCode)
{
    struct Case
    {
        const char* pScript;
        bool bMerge;
        const char* pOutput;
        const char* pErrors;
        int nExitCode;
    };
    const Case cases[] = {
        {"echo one; echo two >&2; echo three", false, "one\nthree\n", "two\n", 0},
        {"echo one; echo two >&2; echo three", true, "one\ntwo\nthree\n", "", 0},
        {"echo failing >&2; exit 3", false, "", "failing\n", 3},
        // Input is /dev/null: a program that reads it ends at once.
        {"cat; echo read", false, "read\n", "", 0},
    };
    for (const Case& c : cases) {
        CHILD_PROCESS_RESULT result;
        ASSERT_EQ(RunChildProcess(Shell(QString::fromUtf8(c.pScript), 60000, c.bMerge), result),
                  ERROR_SUCCESS);
        EXPECT_EQ(result.output, QByteArray(c.pOutput)) << c.pScript;
        EXPECT_EQ(result.errors, QByteArray(c.pErrors)) << c.pScript;
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.pScript;
        EXPECT_FALSE(result.bTimedOut);
    }
}

TEST(ChildProcess, ArgumentsReachTheProgramAsTheyAre)
{
    // No shell between: quotes, blanks, "$" and ";" are plain characters of one argument.
    const QString strArgument = QStringLiteral("a \"b\"; $(touch x) `y` 'z'\nend");
    CHILD_PROCESS_RUN run;
    // The trailing empty argument makes printf apply "%s|" a second time, so the expected "||"
    // ending proves an empty string reaches the program instead of being dropped.
    run.astrCommand = {QStringLiteral("printf"), QStringLiteral("%s|"), strArgument, QStringLiteral("")};
    CHILD_PROCESS_RESULT result;
    ASSERT_EQ(RunChildProcess(run, result), ERROR_SUCCESS);
    EXPECT_EQ(QString::fromUtf8(result.output), strArgument + QStringLiteral("||"));
}

TEST(ChildProcess, RunsInItsFolderWithNoDescriptorOfOurs)
{
    QTemporaryDir folder;
    // A descriptor without close-on-exec, as a library might leave one.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    CHILD_PROCESS_RUN run = Shell(QStringLiteral("pwd; ls /proc/$$/fd"));
    run.strWorkingFolder = folder.path();
    CHILD_PROCESS_RESULT result;
    ASSERT_EQ(RunChildProcess(run, result), ERROR_SUCCESS);
    ::close(fd);
    const QStringList astrLines = QString::fromUtf8(result.output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(astrLines.isEmpty());
    EXPECT_EQ(QDir(astrLines.first()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // The shell lists its own descriptors, which must be only 0, 1 and 2, so fd was closed before
    // the script started.
    EXPECT_EQ(astrLines.mid(1), (QStringList{"0", "1", "2"}));
}

TEST(ChildProcess, AProgramThatCannotStartGivesTheReason)
{
    CHILD_PROCESS_RUN run;
    CHILD_PROCESS_RESULT result;
    // An empty command is refused before anything starts; a missing absolute path and a bare name
    // found nowhere both give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RunChildProcess(run, result), DWORD{ERROR_INVALID_PARAMETER});
    run.astrCommand = {QStringLiteral("/nonexistent/player")};
    EXPECT_EQ(RunChildProcess(run, result), DWORD{ERROR_FILE_NOT_FOUND});
    run.astrCommand = {QStringLiteral("no-such-program-anywhere")};
    EXPECT_EQ(RunChildProcess(run, result), DWORD{ERROR_FILE_NOT_FOUND});
}

TEST(ChildProcess, AHangingProgramAndItsHelpersAreKilledAtTheLimit)
{
    // The helper holds the output pipe open and would outlive the shell.
    CHILD_PROCESS_RESULT result;
    // The shell prints the background sleep's pid and waits; at 500 ms the run ends with SIGKILL,
    // and the sleep, which holds the output pipe, must be gone too.
    ASSERT_EQ(RunChildProcess(Shell(QStringLiteral("sleep 600 & echo $!; wait"), 500), result),
              ERROR_SUCCESS);
    EXPECT_TRUE(result.bTimedOut);
    EXPECT_EQ(result.nSignal, SIGKILL);
    const pid_t nHelper = static_cast<pid_t>(result.output.trimmed().toInt());
    ASSERT_GT(nHelper, 0);
    EXPECT_TRUE(WaitFor([nHelper] { return IsGone(nHelper); }));
}

TEST(ChildProcess, HelpersLeftBehindEndWithTheProgram)
{
    CHILD_PROCESS_RESULT result;
    // The shell exits at once with code 0 while its sleep runs on; the run still returns, and the
    // sleep must end afterwards.
    ASSERT_EQ(RunChildProcess(Shell(QStringLiteral("sleep 600 & echo $!")), result), ERROR_SUCCESS);
    EXPECT_FALSE(result.bTimedOut);
    EXPECT_EQ(result.nExitCode, 0);
    const pid_t nHelper = static_cast<pid_t>(result.output.trimmed().toInt());
    ASSERT_GT(nHelper, 0);
    EXPECT_TRUE(WaitFor([nHelper] { return IsGone(nHelper); }));
}

TEST(ChildProcess, OutputIsCutAtItsLimit)
{
    CHILD_PROCESS_RESULT result;
    ASSERT_EQ(RunChildProcess(Shell(QStringLiteral("head -c 3000000 /dev/zero")), result), ERROR_SUCCESS);
    // head writes 3000000 bytes, but only MAX_OUTPUT bytes are kept, and the exit code of 0 shows
    // the child was not ended by the cut.
    EXPECT_EQ(result.output.size(), CHILD_PROCESS_RESULT::MAX_OUTPUT);
    EXPECT_EQ(result.nExitCode, 0);
}
