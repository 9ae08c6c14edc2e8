/*
 * Checks how scheduled jobs are kept in a user's crontab. ToLine and FromLine turn a SCHEDULED_JOB
 * into one tagged crontab line and back, and FromLine accepts only lines in the exact form ToLine
 * writes. CTaskScheduler's CheckJob and CommandLine validate a job and build its shell command.
 * CCrontabScheduler's List, Create, Modify and Delete work on the table held by CFakeCrontab. The
 * tests compare whole tables byte for byte, so each call may change only the job's own line and
 * the comment lines just above it.
 */
#include "platform/scheduler/TaskScheduler.h"

#include "tests/support/FakeCrontab.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(CrontabScheduler, OurLinesReadBackAndOthersAreNotOurs)
{
    SCHEDULED_JOB job;
    // The quotes and the '#' in the name, the space in the program path, the apostrophe and the
    // empty argument all have to survive the round trip through one line.
    job.strName = QStringLiteral("Nightly 'site' #2");
    job.strProgram = QStringLiteral("/opt/tarvex/bin/Vantrel Console");
    job.astrArguments = {QStringLiteral("-web_reports"), QStringLiteral("it's"), QString()};
    job.strWorkingFolder = QStringLiteral("/opt/tarvex/bin");
    job.dailyAt = QTime(23, 5);
    // A daily time of 23:05 becomes the minute and hour fields "5 23". The command then changes to
    // the working folder and execs the quoted program.
    const QString strLine = CCrontabScheduler::ToLine(job);
    EXPECT_TRUE(
        strLine.startsWith("5 23 * * * cd '/opt/tarvex/bin' && exec '/opt/tarvex/bin/Vantrel Console' "))
        << strLine.toStdString();

    const std::optional<SCHEDULED_JOB> back = CCrontabScheduler::FromLine(strLine);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->strName, job.strName);
    EXPECT_EQ(back->strProgram, job.strProgram);
    EXPECT_EQ(back->astrArguments, job.astrArguments);
    EXPECT_EQ(back->strWorkingFolder, job.strWorkingFolder);
    EXPECT_EQ(back->dailyAt, job.dailyAt);

    // These are all refused: no tag, an unclosed quote, a command not in exec form, @daily, a
    // comment line, a day-of-month field, a step, an open range, day 8, the sat-sun range and an
    // empty list item.
    for (const char* pszLine :
         {"0 1 * * * /bin/backup", "0 1 * * * exec '/bin/x", "0 1 * * * rm -rf / #tarvex-job:x",
          "@daily exec '/bin/x' #tarvex-job:x", "# a note about #tarvex-job:x",
          "0 1 1 * * exec '/bin/x' #tarvex-job:monthly", "0 1 * * */2 exec '/bin/x' #tarvex-job:x",
          "0 1 * * 1- exec '/bin/x' #tarvex-job:x", "0 1 * * 8 exec '/bin/x' #tarvex-job:x",
          "0 1 * * sat-sun exec '/bin/x' #tarvex-job:x", "0 1 * * 1,,2 exec '/bin/x' #tarvex-job:x"})
        EXPECT_FALSE(CCrontabScheduler::FromLine(QString::fromLatin1(pszLine))) << pszLine;
}

// The days and the enabled switch as cron reads them: the day-of-week field and a line commented
// out, written by us or by a user editing the table.
TEST(CrontabScheduler, DaysAndTheEnabledSwitchReadAndWriteAsCronReadsThem)
{
    using D = SCHEDULED_JOB;
    // The mask of bits for Monday through Friday, as stored in nDays.
    const unsigned WEEKDAYS = D::DayBit(Qt::Monday) | D::DayBit(Qt::Tuesday) | D::DayBit(Qt::Wednesday) |
                              D::DayBit(Qt::Thursday) | D::DayBit(Qt::Friday);
    const unsigned SUNDAY = D::DayBit(Qt::Sunday);
    const struct
    {
        const char* pszStart;
        unsigned nDays;
        bool bEnabled;
    } read[] = {
        {"0 1 * * *", D::ALL_DAYS, true},
        {"0 1 * * 1-5", WEEKDAYS, true},
        {"0 1 * * mon-FRI", WEEKDAYS, true},
        {"0 1 * * 0", SUNDAY, true},
        {"0 1 * * 7", SUNDAY, true},
        {"0 1 * * 5,1,3-3", D::DayBit(Qt::Monday) | D::DayBit(Qt::Wednesday) | D::DayBit(Qt::Friday), true},
        {"0 1 * * 0-7", D::ALL_DAYS, true},
        {"# 0 1 * * *", D::ALL_DAYS, false},
        {"#0 1 * * 1-5", WEEKDAYS, false},
        {"  # 0 1 * * sun", SUNDAY, false},
    };
    for (const auto& test : read) {
        // Every case gets the same tail, so only the day field and the comment mark differ between
        // cases.
        const QString strLine = QString::fromLatin1(test.pszStart) + " exec '/bin/x' #tarvex-job:x";
        const std::optional<SCHEDULED_JOB> job = CCrontabScheduler::FromLine(strLine);
        ASSERT_TRUE(job) << test.pszStart;
        EXPECT_EQ(job->nDays, test.nDays) << test.pszStart;
        EXPECT_EQ(job->bEnabled, test.bEnabled) << test.pszStart;
        EXPECT_EQ(job->dailyAt, QTime(1, 0)) << test.pszStart;
        EXPECT_EQ(job->strName, "x") << test.pszStart;
    }

    const struct
    {
        unsigned nDays;
        bool bEnabled;
        const char* pszStart;
    } written[] = {
        {D::ALL_DAYS, true, "30 2 * * * exec"},
        {WEEKDAYS, true, "30 2 * * 1,2,3,4,5 exec"},
        // Sunday as 0, which every cron reads.
        {SUNDAY | D::DayBit(Qt::Saturday), true, "30 2 * * 0,6 exec"},
        {WEEKDAYS, false, "# 30 2 * * 1,2,3,4,5 exec"},
    };
    for (const auto& test : written) {
        SCHEDULED_JOB job;
        job.strName = QStringLiteral("x");
        job.strProgram = QStringLiteral("/bin/x");
        job.dailyAt = QTime(2, 30);
        job.nDays = test.nDays;
        job.bEnabled = test.bEnabled;
        const QString strLine = CCrontabScheduler::ToLine(job);
        EXPECT_TRUE(strLine.startsWith(QString::fromLatin1(test.pszStart))) << strLine.toStdString();
        // Reading the written line back must give the whole job again, field for field.
        EXPECT_EQ(CCrontabScheduler::FromLine(strLine), job) << strLine.toStdString();
    }
}

TEST(TaskScheduler, AJobWithoutADayIsRefusedAndTheCommandLineQuotesOnlyWhatNeedsIt)
{
    SCHEDULED_JOB job;
    job.strName = QStringLiteral("x");
    job.strProgram = QStringLiteral("/opt/tarvex/bin/VantrelConsole");
    job.dailyAt = QTime(1, 0);
    // A default job runs on every day, and the empty string means it has no error.
    EXPECT_EQ(CTaskScheduler::CheckJob(job), QString());
    job.nDays = 0;
    EXPECT_EQ(CTaskScheduler::CheckJob(job), "The job runs on no day of the week.");

    const struct
    {
        QStringList astrWords;
        const char* pszLine;
    } lines[] = {
        {{"/opt/tarvex/bin/VantrelConsole", "-web_reports"}, "/opt/tarvex/bin/VantrelConsole -web_reports"},
        {{"/opt/my tarvex/Vantrel", "it's", ""}, "'/opt/my tarvex/Vantrel' 'it'\\''s' ''"},
        {{"/bin/x", "$(id)", "a;b", "key=value,1"}, "/bin/x '$(id)' 'a;b' key=value,1"},
    };
    for (const auto& test : lines) {
        job.strProgram = test.astrWords.front();
        job.astrArguments = test.astrWords.mid(1);
        EXPECT_EQ(CTaskScheduler::CommandLine(job), test.pszLine);
    }
}

// The user's table is bytes in whatever encoding its lines were written in: changing our job
// leaves every other byte as it was, Latin-1 text, CRLF line ends, blank lines, comments that
// mention our tag and a last line without a line feed included.
TEST(CrontabScheduler, OnlyOurLineChangesAndEveryOtherByteStays)
{
    CFakeCrontab crontab;
    CCrontabScheduler scheduler;
    // These bytes are not valid UTF-8 and use both line ends, a blank line and a comment naming
    // our tag. They must come back unchanged.
    const QByteArray before = "# Sauvegarde du r\xe9pertoire \xab donn\xe9"
                              "es \xbb\r\n"
                              "0 3 * * * /usr/bin/backup --dest=/srv/d\xf6rte\n"
                              "\n"
                              "# a note about #tarvex-job:Nightly\n";
    // The table's last line ends without a line feed.
    const QByteArray after = "\n\n"
                             "MAILTO=\"j\xfcrgen\"\r\n"
                             "@reboot /usr/bin/cleanup \xff\xfe";
    const QByteArray ours =
        "0 1 * * * exec '/opt/tarvex/bin/VantrelConsole' '-web_reports' #tarvex-job:Nightly";

    SCHEDULED_JOB job;
    job.strName = QStringLiteral("Nightly");
    job.strProgram = QStringLiteral("/opt/tarvex/bin/VantrelConsole");
    job.astrArguments = {QStringLiteral("-web_reports")};
    job.dailyAt = QTime(2, 30);
    const QByteArray changed = CCrontabScheduler::ToLine(job).toUtf8();
    QString strError;

    // Our line with either line end, read and changed in its place.
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n")}) {
        // Our line sits between the user's lines with each kind of line end. Modify swaps only its
        // text and keeps its end, and Delete removes both the line and its end.
        crontab.SetTable(before + ours + end + after);
        QList<SCHEDULED_JOB> aJobs;
        ASSERT_TRUE(scheduler.List(aJobs, strError)) << strError.toStdString();
        ASSERT_EQ(aJobs.size(), 1) << end.toStdString();
        EXPECT_EQ(aJobs[0].strName, "Nightly");
        EXPECT_TRUE(scheduler.Modify(job, strError)) << strError.toStdString();
        EXPECT_EQ(crontab.Table(), before + changed + end + after);
        EXPECT_TRUE(scheduler.Delete(job.strName, strError)) << strError.toStdString();
        EXPECT_EQ(crontab.Table(), before + after);
    }

    // A new line goes after the last one, which needs a line feed to end before ours.
    EXPECT_TRUE(scheduler.Create(job, strError)) << strError.toStdString();
    // Because the table ended without a line feed, Create adds one before our line and ends our
    // line with its own.
    EXPECT_EQ(crontab.Table(), before + after + '\n' + changed + '\n');
    EXPECT_TRUE(scheduler.Delete(job.strName, strError)) << strError.toStdString();
    // Delete removes only our line and its line feed, so the line feed added for it stays.
    EXPECT_EQ(crontab.Table(), before + after + '\n');
}

// A job's comment lives in comment lines just above its line: it reads back with the job, goes
// with it when the job changes or goes, and a line of it never becomes a line cron runs.
TEST(CrontabScheduler, TheCommentIsKeptInCommentLinesAboveTheJob)
{
    CFakeCrontab crontab;
    CCrontabScheduler scheduler;
    const QByteArray foreign = "# the user's own\n"
                               "*/5 * * * * /usr/bin/backup\n";
    crontab.SetTable(foreign);
    SCHEDULED_JOB job;
    job.strName = QStringLiteral("Nightly");
    job.strProgram = QStringLiteral("/opt/tarvex/bin/VantrelConsole");
    job.dailyAt = QTime(1, 0);
    // The comment holds a CRLF and a second line shaped like a cron entry. Each line is written
    // with the comment prefix, so cron never runs it, and it reads back joined by LF alone.
    job.strComment = QStringLiteral("Reports at 100%\r\n* * * * * touch /tmp/pwned");
    QString strError;
    ASSERT_TRUE(scheduler.Create(job, strError)) << strError.toStdString();
    EXPECT_EQ(crontab.Table(), foreign +
                                   "#tarvex-comment: Reports at 100%\n"
                                   "#tarvex-comment: * * * * * touch /tmp/pwned\n" +
                                   CCrontabScheduler::ToLine(job).toUtf8() + '\n');
    QList<SCHEDULED_JOB> aJobs;
    ASSERT_TRUE(scheduler.List(aJobs, strError));
    ASSERT_EQ(aJobs.size(), 1);
    EXPECT_EQ(aJobs[0].strComment, "Reports at 100%\n* * * * * touch /tmp/pwned");

    job.strComment = QStringLiteral("One line");
    job.dailyAt = QTime(2, 0);
    ASSERT_TRUE(scheduler.Modify(job, strError)) << strError.toStdString();
    // Modify replaces both old comment lines with the single new one.
    EXPECT_EQ(crontab.Table(),
              foreign + "#tarvex-comment: One line\n" + CCrontabScheduler::ToLine(job).toUtf8() + '\n');
    ASSERT_TRUE(scheduler.Delete(job.strName, strError));
    // Delete takes the comment lines with the job, which leaves the user's table exactly as it
    // was.
    EXPECT_EQ(crontab.Table(), foreign);
}
