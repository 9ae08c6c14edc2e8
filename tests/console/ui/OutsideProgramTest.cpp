/*
 * Tests COutsideProgram, which holds a program and its arguments as a list of strings. The list
 * comes from a setting, from a list given directly, or from the first name found on the search
 * path. FindExecutable checks that list, and RunAndWait or StartDetached run it. The fixture
 * writes small shell scripts into a temporary folder. The recorder script writes its working
 * folder and each argument it gets to a file, so a test can compare what reached the program with
 * what was passed.
 */
#include "console/ui/OutsideProgram.h"

#include "Common/ClientSettings.h"

#include "tests/support/TempRoot.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OutsideProgramTest : public ::testing::Test
{
protected:
    // A shell script that writes its folder and arguments, one per line, to "args.txt" beside it.
    QString WriteRecorder()
    {
        // The script lives in the fixture's QTemporaryDir, which is removed together with the
        // fixture.
        const QString strPath = m_dir.filePath(QStringLiteral("recorder"));
        QFile script(strPath);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes args.tmp and renames it to args.txt last, so RecordedLines never sees
        // a half-written file: args.txt either does not exist or is complete.
        script.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$(dirname "
                     "\"$0\")/args.tmp\"\n"
                     "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        script.close();
        // The owner's execute bit is what makes FindExecutable accept the script; a later test
        // removes it to see the program refused.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return strPath;
    }
    QStringList RecordedLines()
    {
        QFile file(m_dir.filePath(QStringLiteral("args.txt")));
        // If there is no file yet, the program has not written anything, and the result is an
        // empty list rather than a failure.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the last newline. It would also drop an empty
        // argument, so no test passes one.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    CTempRoot m_root;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(OutsideProgramTest, TheSettingIsAListOrACommandLineWithQuotedArguments)
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    // A setting that was never written gives an empty program.
    EXPECT_TRUE(COutsideProgram::FromSetting(QStringLiteral("Tool")).IsEmpty());

    // A single text is split at blanks, with runs of blanks and blanks at either end giving no
    // extra arguments. Double quotes keep "my file" as one argument and are removed.
    settings.SetString(QStringLiteral("Tool"), QStringLiteral("  /opt/diff  --left \"my file\" -x  "));
    EXPECT_EQ(COutsideProgram::FromSetting(QStringLiteral("Tool")).Command(),
              QStringList({"/opt/diff", "--left", "my file", "-x"}));

    // A list wins over a text of the same name: each entry is one argument as it stands.
    settings.SetStringArray(QStringLiteral("Tool"), {"/opt/my tool", "a \"b\"", ""});
    // The empty last entry is dropped, while the quotes inside the second entry stay as written.
    EXPECT_EQ(COutsideProgram::FromSetting(QStringLiteral("Tool")).Command(),
              QStringList({"/opt/my tool", "a \"b\""}));

    settings.SetStringArray(QStringLiteral("Blank"), {"  ", "-x"});
    // A first entry of blanks alone gives an empty program, even though "-x" follows it.
    EXPECT_TRUE(COutsideProgram::FromSetting(QStringLiteral("Blank")).IsEmpty());
}

TEST_F(OutsideProgramTest, OnlyAProgramThatExistsAndMayRunIsFound)
{
    const QString strRecorder = WriteRecorder();
    // An absolute path to an executable file comes back as given, and a bare name such as sh is
    // looked up on the path.
    EXPECT_EQ(COutsideProgram({strRecorder}).FindExecutable(), strRecorder);
    EXPECT_FALSE(COutsideProgram({QStringLiteral("sh")}).FindExecutable().isEmpty());
    QFile::setPermissions(strRecorder, QFile::ReadOwner | QFile::WriteOwner);
    // The same file without its execute bit is refused, and so is a folder.
    EXPECT_TRUE(COutsideProgram({strRecorder}).FindExecutable().isEmpty());
    EXPECT_TRUE(COutsideProgram({m_dir.path()}).FindExecutable().isEmpty());
    EXPECT_TRUE(COutsideProgram({QStringLiteral("no-such-program-here")}).FindExecutable().isEmpty());

    QString strError;
    // Starting a program that FindExecutable refuses fails, with an error naming the path.
    EXPECT_FALSE(COutsideProgram({strRecorder}).StartDetached({}, m_dir.path(), strError));
    EXPECT_TRUE(strError.contains(strRecorder)) << strError.toStdString();
    // A program built with no arguments has no command, and RunAndWait reports that with this
    // fixed text.
    EXPECT_FALSE(COutsideProgram().RunAndWait({}, m_dir.path(), strError));
    EXPECT_EQ(strError, QStringLiteral("No program is set."));

    // Names that are not found are skipped, and only the first one found is kept.
    EXPECT_EQ(COutsideProgram::FirstOnPath({"no-such-program-here", "sh", "true"}).Command(),
              QStringList{"sh"});
    EXPECT_TRUE(COutsideProgram::FirstOnPath({"no-such-program-here"}).IsEmpty());
}

TEST_F(OutsideProgramTest, ArgumentsReachTheProgramAsGivenWithoutAShell)
{
    const QString strRecorder = WriteRecorder();
    // The second element is one argument containing a blank; it must arrive as a single line.
    const COutsideProgram program({strRecorder, QStringLiteral("-a b")});
    // Each extra argument holds shell syntax: a command substitution, a command separator and a
    // double blank. With no shell in between, each must arrive as literal text.
    const QStringList astrExtra = {"$(touch pwned)", "x;y", "two  blanks"};
    QString strError;
    ASSERT_TRUE(program.RunAndWait(astrExtra, QDir::tempPath(), strError)) << strError.toStdString();
    EXPECT_EQ(RecordedLines(),
              QStringList({QDir::tempPath(), "-a b", "$(touch pwned)", "x;y", "two  blanks"}));
    // If a shell had expanded the first argument, a file with this name would exist in the
    // temporary folder.
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("pwned"))));
    // An argument with a blank or a quote is wrapped in quotes and each quote inside becomes
    // three, so a"b comes out as "a"""b", while plain stays bare.
    EXPECT_EQ(program.CommandLine({"plain", "a\"b"}),
              QStringLiteral("%1 \"-a b\" plain \"a\"\"\"b\"").arg(strRecorder));
}

TEST_F(OutsideProgramTest, ADetachedProgramIsKnownToRunUntilItEnds)
{
    const QString strScript = m_dir.filePath(QStringLiteral("waiter"));
    QFile script(strScript);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script loops until the file named by its first argument exists, so the test decides when
    // it ends.
    script.write("#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString strStop = m_dir.filePath(QStringLiteral("stop"));

    const COutsideProgram program({strScript});
    QString strError;
    qint64 nPid = 0;
    // The optional last argument receives the process id of the started program.
    ASSERT_TRUE(program.StartDetached({strStop}, m_dir.path(), strError, &nPid)) << strError.toStdString();
    // WaitFor retries, because the new process may not be seen as running at once.
    EXPECT_TRUE(WaitFor([&] { return program.IsRunning(nPid); }));
    // Another program under the same process id is not ours.
    EXPECT_FALSE(COutsideProgram({QStringLiteral("true")}).IsRunning(nPid));
    // Creating the stop file lets the script leave its loop and exit.
    QFile(strStop).open(QIODevice::WriteOnly);
    EXPECT_TRUE(WaitFor([&] { return !program.IsRunning(nPid); }));
}
