#include "platform/scheduler/TaskScheduler.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(CrontabScheduler, OurLinesReadBackAndOthersAreNotOurs)
{
    SCHEDULED_JOB job;
    job.strName = QStringLiteral("Nightly 'site' #2");
    job.strProgram = QStringLiteral("/opt/tarvex/bin/Vantrel Console");
    job.astrArguments = {QStringLiteral("-web_reports"), QStringLiteral("it's"), QString()};
    job.strWorkingFolder = QStringLiteral("/opt/tarvex/bin");
    job.dailyAt = QTime(23, 5);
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

    for (const char* pszLine : {"# 0 1 * * * exec '/bin/x' #tarvex-job:x", "0 1 * * * /bin/backup",
                                "0 1 * * 1 exec '/bin/x' #tarvex-job:weekly", "0 1 * * * exec '/bin/x",
                                "0 1 * * * rm -rf / #tarvex-job:x", "@daily exec '/bin/x' #tarvex-job:x"})
        EXPECT_FALSE(CCrontabScheduler::FromLine(QString::fromLatin1(pszLine))) << pszLine;
}
