/*
 * Checks CScheduledTask and CWebReportSchedule over the crontab backend, which is driven by a fake
 * crontab program, with a scripted prompter catching every message and a fake clock. Jobs are
 * written as crontab lines that end in a job tag comment, and are read back for status, triggers
 * and last run. The fixture replaces the properties dialog, so each Set or Edit records the job it
 * shows and applies the test's changes. The last two tests use a fake task scheduler instead, and
 * check what the web report buttons ask of it and when the first start falls.
 */
#include "console/webreports/ScheduledTask.h"

#include "Common/AppPaths.h"
#include "platform/scheduler/TaskScheduler.h"

#include "tests/support/FakeClock.h"
#include "tests/support/FakeCrontab.h"
#include "tests/support/FakeTaskScheduler.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The crontab backend over a crontab program of the test (FakeCrontab.h).
class ScheduledTaskTest : public ::testing::Test
{
protected:
    // The properties dialog records the jobs it shows and gives the settings of EditWith, or
    // cancels without one.
    ScheduledTaskTest()
    {
        // The job is appended before m_editWith changes it, so m_shown holds each job as the
        // dialog opened with it.
        CScheduledTask::SetPropertiesDialog([this](QObject*, SCHEDULED_JOB& job) {
            m_shown.append(job);
            if (!m_editWith)
                return false;
            m_editWith(job);
            return true;
        });
    }
    // Clearing the hook at teardown keeps later tests from calling into this fixture after it has
    // been destroyed.
    ~ScheduledTaskTest() override { CScheduledTask::SetPropertiesDialog({}); }

    // The table as the fake crontab program stores it.
    QByteArray Table() const { return m_crontab.Table(); }
    void SetTable(const QByteArray& table) const { m_crontab.SetTable(table); }

    // A program that writes its folder and arguments, one a line, into a file beside it.
    QString RecordingProgram(const QString& strName = QStringLiteral("record.sh"))
    {
        // The script writes recorded.tmp and then renames it, so Recorded never sees a
        // half-written file while a run is still going.
        const QString strPath = m_crontab.FilePath(strName);
        CFakeCrontab::WriteScript(strPath, "#!/bin/sh\n"
                                           "out=\"$(dirname \"$0\")/recorded\"\n"
                                           "pwd > \"$out.tmp\"\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                                           "mv \"$out.tmp\" \"$out\"\n");
        return strPath;
    }
    QStringList Recorded() const
    {
        QFile file(m_crontab.FilePath(QStringLiteral("recorded")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList astrLines = QString::fromUtf8(file.readAll()).split(u'\n');
        // The file ends with a newline, so split leaves an empty last entry, which is dropped
        // here.
        astrLines.removeLast();
        return astrLines;
    }

    CFakeCrontab m_crontab;
    CScriptedPrompter m_prompter;
    QList<SCHEDULED_JOB> m_shown;
    std::function<void(SCHEDULED_JOB&)> m_editWith;
};

// Name of the web report job, as it appears in its job tag and in the dialog.
const QString JOB = QString::fromUtf16(CWebReportSchedule::JOB_NAME);

TEST_F(ScheduledTaskTest, SetCreatesTheDailyJobOnceAndDeleteRemovesOnlyIt)
{
    const QByteArray foreign = "# the user's own\n"
                               "*/5 * * * * /usr/bin/backup --quiet\n";
    // A table holding the user's own lines comes first, so the test can show that Set and Delete
    // leave those lines untouched.
    SetTable(foreign);
    SCHEDULED_JOB_INFO info;
    // With no job yet, the job is not found, and neither a status nor an error is filled in.
    EXPECT_FALSE(CWebReportSchedule::GetJobInfo(JOB, info));
    EXPECT_TRUE(info.strStatus.isEmpty());
    EXPECT_TRUE(info.strError.isEmpty());

    // Set on a table without the job creates it without a question and then opens its properties.
    CWebReportSchedule::OnSet(nullptr);
    CAppPaths& paths = CAppPaths::GetInstance();
    // The expected line runs at minute 0 of hour 1 every day, changes into this folder and execs
    // the program with -web_reports, each part single-quoted, followed by the job tag. cleanPath
    // drops the folder's trailing slash.
    const QString strFolder = QDir::cleanPath(paths.GetProgramFolder());
    // Its comment in comment lines of the table, which cron ignores, just above its line.
    EXPECT_EQ(QString::fromLocal8Bit(Table()),
              QString::fromLocal8Bit(foreign) +
                  QStringLiteral("#tarvex-comment: Generate Tarvex's corvane web reports.\n"
                                 "#tarvex-comment: More info: https://www.tarvex.example/corvane/\n"
                                 "0 1 * * * cd '%1' && exec '%2' '-web_reports' #tarvex-job:%3\n")
                      .arg(strFolder, paths.GetProgramPath(), JOB));
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());
    // The new job's properties are shown at once, with its comment.
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].strName, JOB);
    EXPECT_EQ(m_shown[0].strComment,
              "Generate Tarvex's corvane web reports.\nMore info: https://www.tarvex.example/corvane/");

    // Read back, the job is Ready and has never run. The trigger's time follows the locale, so
    // only the fixed ends of the text are checked.
    ASSERT_TRUE(CWebReportSchedule::GetJobInfo(JOB, info)) << info.strError.toStdString();
    EXPECT_EQ(info.strStatus, "Ready");
    EXPECT_EQ(info.strLastRun, "Never");
    ASSERT_EQ(info.astrTriggers.size(), 1);
    EXPECT_TRUE(info.astrTriggers[0].startsWith("At ")) << info.astrTriggers[0].toStdString();
    EXPECT_TRUE(info.astrTriggers[0].endsWith(" every day"));

    // Set again shows the job's properties and creates nothing.
    const QByteArray once = Table();
    // A second Set finds the job, leaves the table byte for byte as it was, and only shows the
    // properties again.
    CWebReportSchedule::OnSet(nullptr);
    EXPECT_EQ(Table(), once);
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());
    EXPECT_EQ(m_shown.size(), 2);

    // The batch run's stamp is the last run.
    CFakeClock clock(QDateTime(QDate(2026, 12, 5), QTime(1, 0, 7)));
    // StampRun records a run at the fake clock's time. The date format follows the locale, so the
    // year is accepted in its long or its short form.
    CWebReportSchedule::StampRun();
    ASSERT_TRUE(CWebReportSchedule::GetJobInfo(JOB, info));
    EXPECT_NE(info.strLastRun, "Never");
    EXPECT_TRUE(info.strLastRun.contains("2026") || info.strLastRun.contains("26"))
        << info.strLastRun.toStdString();

    // Delete removes the job's line together with its comment lines, leaving exactly the user's
    // original table.
    CWebReportSchedule::OnDelete(nullptr);
    EXPECT_EQ(Table(), foreign);
    EXPECT_FALSE(CWebReportSchedule::GetJobInfo(JOB, info));
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());

    // Deleting what is not there says so.
    CWebReportSchedule::OnDelete(nullptr);
    // Deleting a job that is gone fails with one prompt, which carries the failure text and the
    // Delete Task caption.
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_TRUE(
        m_prompter.Prompts()[0].strText.startsWith("Failed to delete the scheduled task. - does it exist ?"));
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Delete Task");
}

TEST_F(ScheduledTaskTest, CreatingANameThatExistsAsksBeforeReplacing)
{
    const QString strProgram = RecordingProgram();
    const QDateTime start(QDate(2026, 1, 1), QTime(1, 0));
    // The sixth argument is the working folder, empty here; the seventh is the start time.
    ASSERT_TRUE(CScheduledTask::Create(nullptr, QStringLiteral("Job A"), strProgram,
                                       {QStringLiteral("first")}, {}, {}, start, FALSE));
    const QByteArray first = Table();

    // Found whatever its case.
    m_prompter.Answer(IDNO);
    // The lookup ignores case, so "JOB A" matches "Job A" and Create asks first; answering No
    // returns false and leaves the table unchanged.
    EXPECT_FALSE(CScheduledTask::Create(nullptr, QStringLiteral("JOB A"), strProgram,
                                        {QStringLiteral("second")}, {}, {}, start, FALSE));
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].strText, "A task with this name already exists - replace it?");
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "JOB A");
    EXPECT_EQ(m_prompter.Prompts()[0].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Table(), first);

    // Answering Yes replaces the job: the table still holds a single line, now carrying the new
    // argument.
    m_prompter.Answer(IDYES);
    EXPECT_TRUE(CScheduledTask::Create(nullptr, QStringLiteral("Job A"), strProgram,
                                       {QStringLiteral("second")}, {}, {}, start, FALSE));
    EXPECT_EQ(Table().count('\n'), 1);
    EXPECT_TRUE(Table().contains("'second'"));
}

TEST_F(ScheduledTaskTest, RunNowStartsTheProgramWithItsArgumentsAndFolder)
{
    const QString strProgram = RecordingProgram();
    ASSERT_TRUE(CScheduledTask::Create(nullptr, QStringLiteral("Now"), strProgram,
                                       {QStringLiteral("-web_reports"), QStringLiteral("two words")}, {},
                                       m_crontab.Folder(), QDateTime(QDate(2026, 1, 1), QTime(1, 0)), FALSE));
    // The program runs outside the call, so the test polls until the recorded file appears.
    ASSERT_TRUE(CScheduledTask::Run(nullptr, QStringLiteral("Now"), TRUE));
    ASSERT_TRUE(WaitFor([this] { return !Recorded().isEmpty(); }));
    // The first recorded line is the folder the program ran in, compared in canonical form; then
    // come the arguments, with "two words" kept as one.
    EXPECT_EQ(Recorded(),
              QStringList({QDir(m_crontab.Folder()).canonicalPath(), "-web_reports", "two words"}));

    // An unknown job fails Run with a prompt under the Run Task caption.
    EXPECT_FALSE(CScheduledTask::Run(nullptr, QStringLiteral("Missing"), TRUE));
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_TRUE(m_prompter.Prompts()[0].strText.startsWith("Failed to activate the task."));
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Run Task");
    // With FALSE, a job that cannot be found fails without a prompt, so the count stays at one.
    EXPECT_FALSE(CScheduledTask::Edit(nullptr, QStringLiteral("Missing"), FALSE));
    EXPECT_EQ(m_prompter.Prompts().size(), 1);
}

// Cron hands the command to the shell: the line must carry every argument literally, and what
// the shell or cron would read as more (a line break, cron's "%") is refused.
TEST_F(ScheduledTaskTest, TheCrontabLineGivesTheShellNothingToInterpret)
{
    // The program's path holds a quote and $( ), and the arguments hold command substitution,
    // backticks, a quote, backslashes, double quotes and an empty string; each must reach the
    // program unchanged.
    const QString strProgram = RecordingProgram(QStringLiteral("it's a $(program).sh"));
    const QStringList astrArguments{QStringLiteral("$(touch pwned)"), QStringLiteral("`touch pwned`; echo"),
                                    QStringLiteral("it's"), QStringLiteral("a\\b \"c\""), QString()};
    ASSERT_TRUE(CScheduledTask::Create(nullptr, QStringLiteral("Quoted"), strProgram, astrArguments, {},
                                       m_crontab.Folder(), QDateTime(QDate(2026, 1, 1), QTime(1, 0)), FALSE));
    // Run the line's command as cron does.
    const QString strLine = QString::fromLocal8Bit(Table()).trimmed();
    // Cron's five time fields come first and the rest is the command, which this test runs with
    // /bin/sh -c; the job tag after it is a shell comment.
    const QStringList astrFields = strLine.split(u' ');
    const QString strCommand = astrFields.mid(5).join(u' ');
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), strCommand});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_EQ(Recorded(), QStringList({QDir(m_crontab.Folder()).canonicalPath()}) + astrArguments);
    // No file named pwned means neither substitution was run by the shell.
    EXPECT_FALSE(QFile::exists(m_crontab.FilePath("pwned")));

    // Cron reads a % in the command as a line break, and a line break in an argument or in the
    // name would start a new entry. Each case must fail under the Schedule Task caption and leave
    // the table as it was.
    const QByteArray before = Table();
    const struct
    {
        QString strName;
        QString strProgram;
        QStringList astrArguments;
    } refused[] = {
        {QStringLiteral("Percent"), strProgram, {QStringLiteral("50%")}},
        {QStringLiteral("Break"), strProgram, {QStringLiteral("a\n* * * * * touch pwned")}},
        {QStringLiteral("Path"), m_crontab.FilePath("a%b"), {}},
        {QStringLiteral("Name\n* * * * * touch pwned"), strProgram, {}},
    };
    for (const auto& test : refused) {
        EXPECT_FALSE(CScheduledTask::Create(nullptr, test.strName, test.strProgram, test.astrArguments, {},
                                            {}, QDateTime(QDate(2026, 1, 1), QTime(1, 0)), FALSE))
            << test.strName.toStdString();
        EXPECT_EQ(m_prompter.Prompts().last().strCaption, "Schedule Task");
    }
    EXPECT_EQ(Table(), before);
}

TEST_F(ScheduledTaskTest, AFailingCrontabIsReportedNotTakenForNoJob)
{
    // A crontab that fails to list must be reported as an error, not taken for an empty table
    // without the job.
    m_crontab.SetProgram("#!/bin/sh\necho 'crontab: permission denied' >&2\nexit 1\n");
    SCHEDULED_JOB_INFO info;
    EXPECT_FALSE(CWebReportSchedule::GetJobInfo(JOB, info));
    EXPECT_TRUE(info.strStatus.isEmpty());
    EXPECT_TRUE(info.strError.startsWith("Could not read the schedule: ")) << info.strError.toStdString();
    EXPECT_TRUE(info.strError.contains("permission denied"));

    // Set then stops with an error prompt instead of writing anything.
    CWebReportSchedule::OnSet(nullptr);
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_TRUE(m_prompter.Prompts()[0].strText.startsWith("Failed to create a task scheduler interface."));
    EXPECT_EQ(m_prompter.Prompts()[0].nType, MB_OK | MB_ICONERROR);
}

// The status is what the table holds at the moment it is read: the job's own line, enabled or
// commented out, and a table that cannot be read.
TEST_F(ScheduledTaskTest, TheStatusTellsReadyDisabledOrThatTheScheduleCouldNotBeRead)
{
    // A job line as the table holds it after the time fields.
    const QString strJob =
        QStringLiteral(" exec '/opt/tarvex/VantrelConsole' '-web_reports' #tarvex-job:") + JOB;
    // Trigger texts use the system locale's short time, so the expected texts are built the same
    // way.
    const QString strOne = QLocale::system().toString(QTime(1, 0), QLocale::ShortFormat);
    const QString strHalfTwo = QLocale::system().toString(QTime(2, 30), QLocale::ShortFormat);
    // A line commented out with or without a space after the # reads as Disabled. Day field 1-5
    // reads as Mon to Fri, and 0,6 as Sat, Sun, with Sunday listed last.
    const struct
    {
        QString strTable;
        bool bFound;
        const char* pszStatus;
        QString strTrigger;
    } cases[] = {
        {QString(), false, "", QString()},
        {QStringLiteral("*/5 * * * * /usr/bin/backup\n"), false, "", QString()},
        {QStringLiteral("0 1 * * *") + strJob + u'\n', true, "Ready", "At " + strOne + " every day"},
        {QStringLiteral("# 0 1 * * *") + strJob + u'\n', true, "Disabled", "At " + strOne + " every day"},
        {QStringLiteral("#30 2 * * 1-5") + strJob + u'\n', true, "Disabled",
         "At " + strHalfTwo + " every Mon, Tue, Wed, Thu, Fri"},
        {QStringLiteral("30 2 * * 0,6") + strJob + u'\n', true, "Ready",
         "At " + strHalfTwo + " every Sat, Sun"},
    };
    for (const auto& test : cases) {
        // An empty case removes the table file. That reads as no job and no error, unlike a
        // crontab program that fails.
        if (test.strTable.isEmpty())
            QFile::remove(m_crontab.FilePath(QStringLiteral("table")));
        else
            SetTable(test.strTable.toLocal8Bit());
        SCHEDULED_JOB_INFO info;
        EXPECT_EQ(CWebReportSchedule::GetJobInfo(JOB, info), test.bFound) << test.strTable.toStdString();
        EXPECT_EQ(info.strStatus, test.pszStatus) << test.strTable.toStdString();
        EXPECT_EQ(info.strError, QString()) << test.strTable.toStdString();
        EXPECT_EQ(info.astrTriggers,
                  test.strTrigger.isEmpty() ? QStringList() : QStringList{test.strTrigger});
    }

    m_crontab.SetProgram("#!/bin/sh\necho 'crontab: permission denied' >&2\nexit 1\n");
    SCHEDULED_JOB_INFO info;
    EXPECT_FALSE(CWebReportSchedule::GetJobInfo(JOB, info));
    EXPECT_EQ(info.strStatus, QString());
    // The error names the failed command and then gives the program's own message after a dash.
    EXPECT_EQ(info.strError, "Could not read the schedule: crontab -l failed - crontab: permission denied");
}

// Modify shows the job and writes what the user changed into the job's own line, where it was;
// the user's other lines stay as they were.
TEST_F(ScheduledTaskTest, ModifyWritesTheChangedLineInItsPlace)
{
    const QByteArray before = "# the user's own\n*/5 * * * * /usr/bin/backup --quiet\n";
    const QByteArray after = "@reboot /usr/bin/cleanup\n";
    const QString strCommand =
        QStringLiteral("exec '/opt/tarvex/VantrelConsole' '-web_reports' #tarvex-job:") + JOB;
    // The job's line sits between the user's lines, so the test can see it rewritten in place.
    SetTable(before + ("0 1 * * * " + strCommand).toLocal8Bit() + '\n' + after);
    const auto tableWith = [&](const QString& strLine) {
        return before + strLine.toLocal8Bit() + '\n' + after;
    };

    // Each step edits the job in turn. Disabling puts "# " before the line, and returning to every
    // day writes * as the day field.
    const struct
    {
        const char* pszWhat;
        std::function<void(SCHEDULED_JOB&)> edit;
        QString strLine;
        const char* pszStatus;
    } steps[] = {
        {"time and days",
         [](SCHEDULED_JOB& job) {
             job.dailyAt = QTime(2, 30);
             // Days form a bit set; Monday and Friday give the day-of-week field 1,5.
             job.nDays = SCHEDULED_JOB::DayBit(Qt::Monday) | SCHEDULED_JOB::DayBit(Qt::Friday);
         },
         "30 2 * * 1,5 " + strCommand, "Ready"},
        {"disabled", [](SCHEDULED_JOB& job) { job.bEnabled = false; }, "# 30 2 * * 1,5 " + strCommand,
         "Disabled"},
        {"back as it was",
         [](SCHEDULED_JOB& job) {
             job.dailyAt = QTime(1, 0);
             job.nDays = SCHEDULED_JOB::ALL_DAYS;
             job.bEnabled = true;
         },
         "0 1 * * * " + strCommand, "Ready"},
    };
    for (const auto& step : steps) {
        m_editWith = step.edit;
        EXPECT_TRUE(CScheduledTask::Edit(nullptr, JOB, TRUE)) << step.pszWhat;
        EXPECT_EQ(QString::fromLocal8Bit(Table()), QString::fromLocal8Bit(tableWith(step.strLine)))
            << step.pszWhat;
        SCHEDULED_JOB_INFO info;
        ASSERT_TRUE(CWebReportSchedule::GetJobInfo(JOB, info)) << step.pszWhat;
        EXPECT_EQ(info.strStatus, step.pszStatus) << step.pszWhat;
    }
    // Three Edits showed the job three times, each shown copy being the state before that step's
    // change: 02:30 for the second step and disabled for the third.
    ASSERT_EQ(m_shown.size(), 3);
    EXPECT_EQ(m_shown[1].dailyAt, QTime(2, 30));
    EXPECT_FALSE(m_shown[2].bEnabled);
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());

    // Cancel writes nothing.
    m_editWith = nullptr;
    // This crontab lists but cannot write. Cancel must not try to write, so Edit still succeeds
    // without a prompt.
    m_crontab.SetProgram("#!/bin/sh\n"
                         "[ \"$1\" = -l ] && cat \"$(dirname \"$0\")/table\" && exit 0\n"
                         "echo 'crontab: cannot write the table' >&2\nexit 1\n");
    EXPECT_TRUE(CScheduledTask::Edit(nullptr, JOB, TRUE));
    EXPECT_TRUE(m_prompter.Prompts().isEmpty());

    // A change that cannot be written is said, even where failures to open are not.
    m_editWith = [](SCHEDULED_JOB& job) { job.dailyAt = QTime(4, 0); };
    // The change cannot be written, so Edit returns false and prompts even with FALSE; the table
    // keeps its last written line.
    EXPECT_FALSE(CScheduledTask::Edit(nullptr, JOB, FALSE));
    ASSERT_EQ(m_prompter.Prompts().size(), 1);
    EXPECT_EQ(m_prompter.Prompts()[0].strText,
              "Failed to edit the task.\ncrontab - failed - crontab: cannot write the table");
    EXPECT_EQ(m_prompter.Prompts()[0].strCaption, "Edit Task");
    EXPECT_EQ(QString::fromLocal8Bit(Table()), QString::fromLocal8Bit(tableWith("0 1 * * * " + strCommand)));
}

TEST(WebReportSchedule, TheButtonsWorkOnTheWebReportJobAndReportFailures)
{
    // The fake task scheduler stands in for crontab here, and the fake clock sets now to half past
    // midnight.
    CFakeTaskScheduler scheduler;
    CScriptedPrompter prompter;
    CFakeClock clock(QDateTime(QDate(2026, 12, 5), QTime(0, 30)));

    // Edit before any job exists fails with a prompt under the Edit Task caption.
    CWebReportSchedule::OnEdit(nullptr);
    ASSERT_EQ(prompter.Prompts().size(), 1);
    EXPECT_EQ(prompter.Prompts()[0].strText, "Failed to activate the task.");
    EXPECT_EQ(prompter.Prompts()[0].strCaption, "Edit Task");

    // Set creates the job for the program itself with -web_reports, in its folder without the
    // trailing slash, at 01:00 each day.
    CWebReportSchedule::OnSet(nullptr);
    ASSERT_EQ(scheduler.Jobs().size(), 1);
    const SCHEDULED_JOB& job = scheduler.Jobs()[0];
    EXPECT_EQ(job.strName, JOB);
    EXPECT_EQ(job.strProgram, CAppPaths::GetInstance().GetProgramPath());
    EXPECT_EQ(job.astrArguments, QStringList({"-web_reports"}));
    EXPECT_FALSE(job.strWorkingFolder.endsWith(u'/'));
    EXPECT_EQ(job.strWorkingFolder + u'/', CAppPaths::GetInstance().GetProgramFolder());
    EXPECT_EQ(job.dailyAt, QTime(1, 0));

    CWebReportSchedule::OnRun(nullptr);
    EXPECT_EQ(scheduler.Runs(), QStringList({JOB}));
    // After a run failure, the prompt shows the scheduler's message on the line below the failure
    // text.
    scheduler.SetRunFailure(QStringLiteral("cannot start"));
    CWebReportSchedule::OnRun(nullptr);
    ASSERT_EQ(prompter.Prompts().size(), 2);
    EXPECT_EQ(prompter.Prompts()[1].strText, "Failed to run the task.\ncannot start");
    EXPECT_EQ(prompter.Prompts()[1].strCaption, "Run Task");
    EXPECT_EQ(prompter.Prompts()[1].nType, MB_OK | MB_ICONERROR);
}

TEST(WebReportSchedule, TheFirstStartIsOneOClockOnTheCalendar)
{
    // This zone moves its clocks during the year, and some cases fall on those days.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // The first start is the next 01:00 wall-clock time strictly after now. At 00:30 it is the
    // same day; at 01:00 itself or later, it is the next day, which at a year end is in the new
    // year. On the days the clocks change, it is still 01:00 local time.
    const struct
    {
        QDateTime now;
        QDateTime expected;
    } cases[] = {
        {QDateTime(QDate(2026, 6, 10), QTime(0, 30), berlin),
         QDateTime(QDate(2026, 6, 10), QTime(1, 0), berlin)},
        {QDateTime(QDate(2026, 6, 10), QTime(1, 0), berlin),
         QDateTime(QDate(2026, 6, 11), QTime(1, 0), berlin)},
        {QDateTime(QDate(2026, 6, 10), QTime(23, 59), berlin),
         QDateTime(QDate(2026, 6, 11), QTime(1, 0), berlin)},
        // The clocks go forward on 29 March and back on 25 October: 01:00 stays 01:00.
        {QDateTime(QDate(2026, 3, 29), QTime(3, 30), berlin),
         QDateTime(QDate(2026, 3, 30), QTime(1, 0), berlin)},
        {QDateTime(QDate(2026, 10, 25), QTime(4, 0), berlin),
         QDateTime(QDate(2026, 10, 26), QTime(1, 0), berlin)},
        {QDateTime(QDate(2026, 12, 31), QTime(2, 0), berlin),
         QDateTime(QDate(2027, 1, 1), QTime(1, 0), berlin)},
    };
    for (const auto& test : cases) {
        const QDateTime start = CWebReportSchedule::FirstStart(test.now);
        EXPECT_EQ(start, test.expected) << test.now.toString(Qt::ISODate).toStdString();
        // Converted back to the zone, the start must still read 01:00, whatever the offset is that
        // day.
        EXPECT_EQ(start.toTimeZone(berlin).time(), QTime(1, 0));
    }
}

} // namespace
