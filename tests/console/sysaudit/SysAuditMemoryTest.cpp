// A large results file read and its page written, as the "System Audit" dialog and the report
// engine do it, within a few times the size of the files: the lines stay in the file's bytes, and
// a page's parts are not held again beside it.
#include "console/sysaudit/SysAuditCompare.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/SysAuditResults.h"

#include "tests/support/ProcessMemory.h"
#include "tests/support/SysAuditLargeFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>

namespace {

constexpr qint64 FILE_BYTES = qint64(12) << 20;
constexpr qint64 MAX_TIMES_THE_FILES = 5;

CSysAuditResults Loaded(const QString& strPath)
{
    CSysAuditResults results;
    EXPECT_TRUE(results.Load(strPath));
    EXPECT_TRUE(results.IsValid());
    return results;
}

} // namespace

TEST(SysAuditMemory, AFileAndItsPageStayWithinAFewTimesTheFilesSize)
{
    QTemporaryDir dir;
    const QString strFile1 = dir.filePath("results1.txt");
    const QString strFile2 = dir.filePath("results2.txt");
    ASSERT_TRUE(SysAuditLargeFile::Write(strFile1, FILE_BYTES, 0));
    ASSERT_TRUE(SysAuditLargeFile::Write(strFile2, FILE_BYTES, 1));
    const QString strPage = dir.filePath("page.html");
    // The files are read and the pages written in every build; their memory is measured only where
    // the resident set shows it.
    const char* pszUnmeasured = ProcessMemory::WhyResidentSetMisleads();
    if (!pszUnmeasured && !ProcessMemory::ResetPeak())
        pszUnmeasured = "this system does not let a process forget its peak resident set";

    // Each case holds the results and the page as the dialog holds them while the page is written.
    const auto dialogPage = [&](bool bComparison) {
        const CSysAuditResults results1 = Loaded(strFile1);
        const CSysAuditResults results2 = bComparison ? Loaded(strFile2) : CSysAuditResults();
        CSysAuditCompare compare;
        compare.m_nDetail = 2;
        const QStringList astrPage = compare.AssemblePage(
            bComparison ? compare.BuildComparison(results1, results2) : compare.BuildAnalysis(results1),
            results1.GetTitle());
        EXPECT_TRUE(CSysAuditReport::WritePageFile(strPage, astrPage));
    };
    const auto reportComparison = [&] {
        const CSysAuditResults base = Loaded(strFile1);
        const CSysAuditResults newer = Loaded(strFile2);
        CSysAuditReport report;
        QStringList astrPage;
        QStringList astrMetaNames;
        QStringList astrMetaValues;
        QString strSummary;
        report.BuildPage(base, newer, TRUE, CSysAuditReport::PERIOD_WEEK, 0, 2, 0, QString(), {}, FALSE,
                         QString(), astrPage, astrMetaNames, astrMetaValues, strSummary);
        EXPECT_TRUE(CSysAuditReport::WritePageFile(strPage, astrPage));
    };
    const struct
    {
        const char* pszName;
        int nFiles;
        std::function<void()> work;
    } CASES[] = {
        {"analysis", 1, [&] { dialogPage(false); }},
        {"comparison", 2, [&] { dialogPage(true); }},
        {"report comparison", 2, reportComparison},
    };
    for (const auto& c : CASES) {
        if (pszUnmeasured) {
            c.work();
            continue;
        }
        malloc_trim(0); // what earlier cases freed does not count for this one
        ASSERT_TRUE(ProcessMemory::ResetPeak());
        const qint64 nBefore = ProcessMemory::StatusBytes("VmRSS");
        c.work();
        const qint64 nGrowth = ProcessMemory::StatusBytes("VmHWM") - nBefore;
        ASSERT_GT(nBefore, 0);
        EXPECT_LE(nGrowth, MAX_TIMES_THE_FILES * c.nFiles * FILE_BYTES)
            << c.pszName << ": " << double(nGrowth) / double(c.nFiles * FILE_BYTES) << " times the files";
    }
    if (pszUnmeasured)
        GTEST_SKIP() << "The pages were written, their memory not measured: " << pszUnmeasured;
}
