/*
 * Checks that QueryLinesTimeFrame finds the time frame of a stored query from the text lines of a
 * definitions file, for each report kind. Each case builds a query with WithFrame, writes it
 * through that kind's definitions class with QueryLines, and hands the lines read back to the
 * function with a platform number. The cases cover ranges, from/to dates, a from date with a
 * range, no time settings, no query in the lines, Other and an unknown platform number. A last
 * check uses a file holding two queries and watches the application temp folder.
 */
#include "console/reports/QueryLinesTimeFrame.h"

#include "Common/AppPaths.h"
#include "Common/TextFile.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lines of a definitions file of the kind that holds the one query, as a web-report
// definition keeps them.
template <typename Defs, typename Query> QStringList QueryLines(const Query& query)
{
    // The directory and the file in it are removed when dir leaves scope, so only the lines read
    // back outlive the call.
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("query.txt"));
    Defs defs(query);
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a failed write then yields no lines, and the case fails on its frame text.
    EXPECT_TRUE(defs.WriteFile(strPath));
    QStringList astrLines;
    CTextFile(strPath).ReadLines(astrLines, true);
    return astrLines;
}

// Every query gets the same from and to times, 8:00 on two days in a row; the flags decide which
// of from, to and range count, and nRange is either seconds (86400 gives " Last 24 hours") or a
// named range constant.
template <typename Query> Query WithFrame(unsigned nFlags, unsigned nRange)
{
    Query query;
    query.SetFlags(nFlags);
    query.SetRange(nRange);
    query.SetFrom(COleDateTime(2024, 5, 1, 8, 0, 0));
    query.SetTo(COleDateTime(2024, 5, 2, 8, 0, 0));
    return query;
}

TEST(QueryLinesTimeFrame, EachKindReadsItsOwnQueryLines)
{
    // The SNMP case shows that a from/to frame is written as whole days, 00:00:00 of the from date
    // to 23:59:59 of the to date, although both times are 8:00; a from time with a range joins the
    // two texts with " and ".
    const struct
    {
        int nPlatform;
        QStringList astrLines;
        const char* pszFrame;
    } cases[] = {
        {PLATFORM_WINDOWS,
         QueryLines<CLogQueryDefsWindows>(WithFrame<CLogQueryWindows>(QUERY_FLAG_RANGE, 86400)),
         " Last 24 hours"},
        {PLATFORM_SYSLOG,
         QueryLines<CLogQueryDefsSyslog>(WithFrame<CLogQuerySyslog>(QUERY_FLAG_RANGE, QUERY_RANGE_TODAY)),
         " Today"},
        {PLATFORM_SNMP,
         QueryLines<CLogQueryDefsSNMP>(WithFrame<CLogQuerySNMP>(QUERY_FLAG_FROM | QUERY_FLAG_TO, 0)),
         "2024-05-01 00:00:00 to 2024-05-02 23:59:59"},
        {PLATFORM_OPENVMS,
         QueryLines<CLogQueryDefsOpenVMS>(WithFrame<CLogQueryOpenVMS>(QUERY_FLAG_RANGE, 604800)),
         " Last 7 days"},
        {PLATFORM_ALL,
         QueryLines<CLogQueryDefsALL>(WithFrame<CLogQueryALL>(QUERY_FLAG_FROM | QUERY_FLAG_RANGE, 3600)),
         "2024-05-01 08:00:00 and  Last 1 hour"},
        // No time settings, no lines, and lines without a query: no time frame.
        {PLATFORM_SYSLOG, QueryLines<CLogQueryDefsSyslog>(WithFrame<CLogQuerySyslog>(0, 3600)), ""},
        {PLATFORM_WINDOWS, {}, ""},
        {PLATFORM_WINDOWS, {QStringLiteral("# nothing but a note")}, ""},
        // Other keeps no time frame, and a number of no kind reads nothing.
        {PLATFORM_OTHER, QueryLines<CLogQueryDefsALL>(WithFrame<CLogQueryALL>(QUERY_FLAG_RANGE, 3600)), ""},
        {7, QueryLines<CLogQueryDefsALL>(WithFrame<CLogQueryALL>(QUERY_FLAG_RANGE, 3600)), ""},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(QueryLinesTimeFrame(test.nPlatform, test.astrLines), test.pszFrame)
            << test.nPlatform << " " << ::testing::PrintToString(test.astrLines);
    }
    // Only the first query counts, and each call leaves no file behind.
    CLogQueryDefsSyslog two(WithFrame<CLogQuerySyslog>(QUERY_FLAG_RANGE, QUERY_RANGE_YESTERDAY));
    // The second query, Today, follows the first; the expected " Yesterday" is the first query's
    // range.
    two.Add(WithFrame<CLogQuerySyslog>(QUERY_FLAG_RANGE, QUERY_RANGE_TODAY));
    QTemporaryDir dir;
    ASSERT_TRUE(two.WriteFile(dir.filePath(QStringLiteral("two.txt"))));
    QStringList astrTwo;
    CTextFile(dir.filePath(QStringLiteral("two.txt"))).ReadLines(astrTwo, true);
    // The temp folder's file list is taken before the call and compared after it, so any file the
    // call writes there must be gone when it returns.
    const QDir temp(CAppPaths::GetInstance().GetTempFolder());
    const QStringList astrBefore = temp.entryList(QDir::Files);
    EXPECT_EQ(QueryLinesTimeFrame(PLATFORM_SYSLOG, astrTwo), " Yesterday");
    EXPECT_EQ(temp.entryList(QDir::Files), astrBefore);
}

} // namespace
