/*
 * Tests for the query-definition lists: how each list writes its queries as keyed lines, reads
 * them back for every query kind, copes with older, cut or damaged files, falls back to the
 * installed copies, and edits its entries. Small helpers write fixture text with CRLF endings,
 * read a file's keyed lines back, and point the installed-data folder at the test root. The
 * fixture empties every global list before each test. Tests that use a GetQueryDefs() singleton or
 * LoadAll therefore start from an empty list. The fake clock keeps "now" fixed for fields that
 * fall back to the current time.
 */
#include "console/records/LogQueryDefs.h"

#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/TextFile.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <type_traits>

namespace {

// The lines of a definitions file without its "#" header.
QStringList KeyedLines(const QString& strPath)
{
    QStringList astrLines;
    CTextFile(strPath).ReadLines(astrLines, true);
    return astrLines;
}

// Ends every line with \r\n, the last one included, so {"100 a", "-@-"} gives "100 a\r\n-@-\r\n".
QString FileText(std::initializer_list<const char*> lines)
{
    QString strText;
    for (const char* pLine : lines)
        strText += QString::fromUtf8(pLine) + QStringLiteral("\r\n");
    return strText;
}

void WriteText(const QString& strPath, const QString& strText)
{
    // Makes the parent folder first, so fixtures can go into folders that do not exist yet, such
    // as the installed folder or the user's data path.
    QDir().mkpath(QFileInfo(strPath).path());
    // The text goes out as Latin-1, so callers pass only characters that fit in one byte.
    WriteBytes(strPath, strText.toLatin1());
}

// Points the installed data at a folder of the test's root for as long as it lives.
class CInstalledData
{
public:
    // The folder lives under the test root, so what a test installs there goes away with that
    // root.
    CInstalledData() : m_strFolder(TestEnvironment::Root().FilePath(QStringLiteral("installed")))
    {
        // The folder is created before the variable points to it; the third argument of setenv
        // replaces any value already set.
        QDir().mkpath(m_strFolder);
        ::setenv("TARVEX_DATA_DIR", QFile::encodeName(m_strFolder).constData(), 1);
    }
    // Unsetting restores the build tree's installed copies for later tests;
    // InstalledCopiesAreCleanAndLoadAtStartUp asserts that the variable is empty.
    ~CInstalledData() { ::unsetenv("TARVEX_DATA_DIR"); }
    // Joins with '/'; callers pass a list's GetFileName() to place its installed copy.
    QString FilePath(const QString& strName) const { return m_strFolder + u'/' + strName; }

private:
    QString m_strFolder;
};

// Collects the names in list order, so one QStringList comparison checks both order and content;
// an empty list gives an empty QStringList.
template <typename Defs> QStringList Names(const Defs& defs)
{
    QStringList astrNames;
    for (int i = 0; i < defs.GetCount(); ++i)
        astrNames.append(defs.GetAt(i)->GetName());
    return astrNames;
}

// A default-built query with only its name set, for entries whose other fields do not matter to
// the test.
template <typename Query> Query Named(const char* pName)
{
    Query query;
    query.SetName(QString::fromUtf8(pName));
    return query;
}

class QueryDefs : public testing::Test
{
protected:
    // The global lists as a console has them before it loads its files.
    void SetUp() override
    {
        // Clearing here keeps a test that loads into or adds to a singleton list from seeing the
        // queries of an earlier test.
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
    }

    // A fixed "now" lets a query read without date lines be compared with LogRecordNow() exactly.
    CFakeClock m_clock{QDateTime(QDate(2026, 3, 13), QTime(9, 30, 0))};
};

} // namespace

// ---- Files --------------------------------------------------------------------------------------------

TEST_F(QueryDefs, SyslogQueryIsWrittenInItsKeyOrder)
{
    CLogQuerySyslog query;
    query.SetName(QStringLiteral("Errors of host A"));
    query.SetDescending(TRUE);
    query.SetFlags(8);
    query.SetHostname(QStringLiteral("=A"));
    query.SetRange(604800);
    query.SetMaxRecords(1000);
    query.SetSeverities({0, 1, 2, 3});
    query.SetFrom(COleDateTime(46000.25));
    query.SetTo(COleDateTime(46094.75));
    // The statement is composed before the list copies the query; WriteFile stores that text under
    // key 101.
    query.BuildSQL();
    // A list made from a single query, as a caller saving one query would build it.
    CLogQueryDefsSyslog defs(query);

    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("syslog.txt"));
    // Starting non-empty proves that a successful write clears the error text.
    QString strError = QStringLiteral("stale");
    ASSERT_TRUE(defs.WriteFile(strPath, &strError));
    EXPECT_EQ(strError, "");
    // The keys do not follow numeric order (113 sits between 107 and 108). Every filter key is
    // written even when empty, as "109 " with its trailing blank. Dates carry twenty decimals, and
    // severities are joined by tabs.
    EXPECT_EQ(KeyedLines(strPath),
              QStringList(
                  {"100 Errors of host A",
                   "101 SELECT FROM TAB_SYSLOG_001 WHERE ([FLD_HOSTNAME] = 'A') AND (([FLD_SEVERITY] = 0) OR "
                   "([FLD_SEVERITY] = 1) OR ([FLD_SEVERITY] = 2) OR ([FLD_SEVERITY] = 3)) ORDER BY "
                   "FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC",
                   "102 1", "103 8", "104 604800", "105 1000", "106 46000.25000000000000000000",
                   "107 46094.75000000000000000000", "113 ", "108 =A", "109 ", "110 ", "111 ",
                   "112 0\t1\t2\t3", "-@-"}));
    QStringList astrAll;
    // ReadAll keeps the "#" header, which names the kind of queries the file holds.
    CTextFile(strPath).ReadAll(astrAll);
    EXPECT_TRUE(astrAll.contains("#   Contents ..: Syslog Queries")) << astrAll.join('\n').toStdString();
}

// Every stored field of every kind comes back from its file; what the files do not keep comes
// back cleared.
template <typename Defs, typename Query> void CheckRoundTrip(const char* pTitle)
{
    SCOPED_TRACE(pTitle);
    Query query;
    // The kind lists which filters and lists this query type has, so one template covers every
    // type.
    const QUERY_KIND& kind = query.Kind();
    // Leading, doubled and tab blanks prove that the name is taken from a fixed position and is
    // not trimmed.
    query.SetName(QStringLiteral(" two  blanks\tand a tab"));
    query.SetDescending(FALSE);
    // All 32 bits set, and a record count above the signed 32-bit range, catch a parse that goes
    // through a signed value.
    query.SetFlags(0xFFFFFFFFu);
    query.SetRange(QUERY_RANGE_LAST_WEEK);
    query.SetMaxRecords(4000000000u);
    // From has whole seconds; To has a fraction that only the full decimals of the file keep, and
    // both are compared exactly through m_dt.
    query.SetFrom(COleDateTime(2026, 1, 13, 7, 8, 9));
    query.SetTo(COleDateTime(46094.123456789));
    // Half the filters hold line breaks, as a query made from a record of several lines does.
    for (size_t i = 0; i < kind.filters.size(); ++i)
        query.Filter(int(i)) = i % 2 ? Format("=f%d|it's", int(i)) : Format("f%d\r\nline\nC:\\n\r", int(i));
    // Each list is filled by its type: text lists get an empty entry to prove that empty items
    // survive, and number lists get 0 and a value above the signed range.
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        switch (kind.lists[i].type) {
        case QueryListType::Texts:
            query.TextList(int(i)) = QStringList({"Error", "Audit Failure", ""});
            break;
        case QueryListType::Numbers:
        case QueryListType::MessageTypes:
            query.NumberList(int(i)) = CUIntArray({3, 0, 4000000000u});
            break;
        case QueryListType::EventTypeBits:
            // Only the Windows type has SetEventTypes; if constexpr keeps the other instantiations
            // compiling.
            if constexpr (std::is_same_v<Query, CLogQueryWindows>)
                query.SetEventTypes(24);
            break;
        }
    }
    // Composed before the unstored fields are set, so the saved statement reflects only the stored
    // filters.
    query.BuildSQL();
    // Not stored: a view sets them for its live updates.
    query.SetUnreadOnly(TRUE);
    // A non-zero minimum key that must not survive the file.
    query.SetMinPrimeKey(77);
    Defs defs;
    // A placeholder first puts the tested query second, so the end line between queries is also
    // exercised.
    defs.Add(Named<Query>("first"));
    defs.Add(query);

    const QString strPath = TestEnvironment::Root().FilePath(QString::fromUtf8(pTitle) + ".txt");
    ASSERT_TRUE(defs.WriteFile(strPath));
    Defs back;
    QString strError = QStringLiteral("stale");
    ASSERT_TRUE(back.ReadFile(strPath, &strError));
    EXPECT_EQ(strError, "");
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->GetName(), "first");
    Query& read = *back.GetAt(1);
    EXPECT_EQ(read.GetName(), query.GetName());
    EXPECT_EQ(read.GetSQL(), query.GetSQL());
    EXPECT_EQ(read.GetDescending(), FALSE);
    EXPECT_EQ(read.GetFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetRange(), QUERY_RANGE_LAST_WEEK);
    EXPECT_EQ(read.GetMaxRecords(), 4000000000u);
    EXPECT_EQ(read.GetFrom().m_dt, query.GetFrom().m_dt);
    EXPECT_EQ(read.GetTo().m_dt, query.GetTo().m_dt);
    // Fields the file does not keep come back at their cleared values, FALSE and 0.
    EXPECT_EQ(read.GetUnreadOnly(), FALSE);
    EXPECT_EQ(read.GetMinPrimeKey(), 0u);
    for (size_t i = 0; i < kind.filters.size(); ++i)
        EXPECT_EQ(read.Filter(int(i)), query.Filter(int(i)))
            << kind.filters[i].strField.toString().toStdString();
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        // Both list forms are compared at every index, so the form a list does not use must come
        // back empty, just as in the original.
        EXPECT_EQ(read.TextList(int(i)), query.TextList(int(i)));
        EXPECT_EQ(read.NumberList(int(i)), query.NumberList(int(i)));
    }
    if constexpr (std::is_same_v<Query, CLogQueryWindows>) {
        EXPECT_EQ(read.GetEventTypes(), 24u);
    }
    // Composed from the filters as read, the query is the one that was saved.
    read.BuildSQL();
    EXPECT_EQ(read.GetSQL(), query.GetSQL());
}

TEST_F(QueryDefs, EveryKindReadsBackWhatItWrote)
{
    // One round trip per query kind, each writing to its own file named after its title.
    CheckRoundTrip<CLogQueryDefsALL, CLogQueryALL>("all");
    CheckRoundTrip<CLogQueryDefsOpenVMS, CLogQueryOpenVMS>("openvms");
    CheckRoundTrip<CLogQueryDefsOther, CLogQueryOther>("other");
    CheckRoundTrip<CLogQueryDefsSNMP, CLogQuerySNMP>("snmp");
    CheckRoundTrip<CLogQueryDefsSyslog, CLogQuerySyslog>("syslog");
    CheckRoundTrip<CLogQueryDefsWindows, CLogQueryWindows>("windows");
}

// OpenVMS files of earlier versions kept only the message filter and the message types; they
// still read, and the filters they did not keep come back empty.
TEST_F(QueryDefs, EarlierOpenVMSFileStillReads)
{
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("old-openvms.txt"));
    // In this older layout, key 108 holds the message filter and key 109 the tab-separated message
    // types.
    WriteText(strPath, FileText({"# OpenVMS", "100 Logins", "101 SELECT", "102 1", "103 1096", "104 0",
                                 "105 50", "106 46000", "107 46001", "108 =LOGIN", "109 5\t6", "-@-"}));
    CLogQueryDefsOpenVMS defs;
    ASSERT_TRUE(defs.ReadFile(strPath));
    ASSERT_EQ(defs.GetCount(), 1);
    CLogQueryOpenVMS& query = *defs.GetAt(0);
    EXPECT_EQ(query.GetFlags(), 1096u);
    EXPECT_EQ(query.GetMessage(), "=LOGIN");
    EXPECT_EQ(query.GetMessageTypes(), CUIntArray({5, 6}));
    EXPECT_EQ(query.GetEvent(), "");
    EXPECT_EQ(query.GetUsername(), "");

    // Saved again, the filters get their own keys.
    query.SetUsername(QStringLiteral("=SYSTEM"));
    // The rewrite uses the current layout, which gives the username key 116.
    ASSERT_TRUE(defs.WriteFile(strPath));
    EXPECT_TRUE(KeyedLines(strPath).contains("116 =SYSTEM"));
    CLogQueryDefsOpenVMS again;
    ASSERT_TRUE(again.ReadFile(strPath));
    EXPECT_EQ(again.GetAt(0)->GetUsername(), "=SYSTEM");
}

TEST_F(QueryDefs, LinesAreReadByTheirKeys)
{
    struct Case
    {
        const char* pName;
        std::initializer_list<const char*> lines;
        // Every case checks whichever of the three lists it concerns, after the same file has been
        // read by all three.
        std::function<void(CLogQueryDefsSNMP&, CLogQueryDefsWindows&, CLogQueryDefsSyslog&)> check;
    };
    // Each case is read by the SNMP, Windows and Syslog lists alike.
    const Case cases[] = {
        {"the value begins at the fifth character",
         {"100  leading blank", "-@-"},
         [](auto& snmp, auto&, auto&) { EXPECT_EQ(snmp.GetAt(0)->GetName(), " leading blank"); }},
        {"SNMP files do not use key 109",
         {"109 x", "108 trap", "-@-"},
         [](auto& snmp, auto&, auto&) {
             // For SNMP, key 108 is the trap.
             EXPECT_EQ(snmp.GetAt(0)->GetTrap(), "trap");
             // The value of the unused key 109 must end up in none of the filter slots.
             for (int i = 0; i < CLogQueryCore::MAX_FILTERS; ++i)
                 EXPECT_NE(snmp.GetAt(0)->Filter(i), "x");
         }},
        {"Windows key 104 is the event types",
         {"104 5", "105 3600", "-@-"},
         [](auto& snmp, auto& windows, auto&) {
             // The same key means different fields by kind: for Windows, 104 is the event types
             // and 105 the range (3600), while SNMP reads 104 as its range, 5.
             EXPECT_EQ(windows.GetAt(0)->GetEventTypes(), 5u);
             EXPECT_EQ(windows.GetAt(0)->GetRange(), 3600u);
             EXPECT_EQ(snmp.GetAt(0)->GetRange(), 5u);
         }},
        {"no number gives 0, and no date day 0",
         {"103 abc", "102 7", "105 12abc", "106 yesterday", "107 1e400", "-@-"},
         [](auto&, auto&, auto& syslog) {
             // "abc" gives 0, and the value 7 reads as TRUE.
             EXPECT_EQ(syslog.GetAt(0)->GetFlags(), 0u);
             EXPECT_EQ(syslog.GetAt(0)->GetDescending(), TRUE);
             // "12abc" gives 12: the leading digits are taken and the rest is dropped.
             EXPECT_EQ(syslog.GetAt(0)->GetMaxRecords(), 12u);
             // Neither a word nor a value past the double range ("1e400") parses, so both dates
             // stay default-built.
             EXPECT_EQ(syslog.GetAt(0)->GetFrom(), COleDateTime());
             EXPECT_EQ(syslog.GetAt(0)->GetTo(), COleDateTime());
         }},
        {"a key line cut after its digits has an empty value",
         {"100 name", "108", "-@-"},
         [](auto&, auto&, auto& syslog) { EXPECT_EQ(syslog.GetAt(0)->GetHostname(), ""); }},
        {"fields without a line keep the cleared values",
         {"100 only a name", "-@-"},
         [](auto&, auto&, auto& syslog) {
             EXPECT_EQ(syslog.GetAt(0)->GetMaxRecords(), 0u);
             // With no lines for them, the record count is 0, From is the fixed "now", and the
             // severities are empty.
             EXPECT_EQ(syslog.GetAt(0)->GetFrom(), LogRecordNow());
             EXPECT_TRUE(syslog.GetAt(0)->GetSeverities().isEmpty());
         }},
    };
    // One path serves every case; each case overwrites the file before it is read.
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("lines.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        QString strText;
        for (const char* pLine : c.lines)
            strText += QString::fromUtf8(pLine) + QStringLiteral("\r\n");
        WriteText(strPath, strText);
        // Fresh lists per case, so a count of 1 proves that each read made exactly one query.
        CLogQueryDefsSNMP snmp;
        CLogQueryDefsWindows windows;
        CLogQueryDefsSyslog syslog;
        ASSERT_TRUE(snmp.ReadFile(strPath));
        ASSERT_TRUE(windows.ReadFile(strPath));
        ASSERT_TRUE(syslog.ReadFile(strPath));
        ASSERT_EQ(snmp.GetCount(), 1);
        ASSERT_EQ(windows.GetCount(), 1);
        ASSERT_EQ(syslog.GetCount(), 1);
        c.check(snmp, windows, syslog);
    }
}

TEST_F(QueryDefs, FilesWithoutQueriesLeaveTheListAlone)
{
    const QString strRoot = TestEnvironment::Root().Path();
    WriteText(strRoot + "/comments.txt", FileText({"# only", "# comments"}));
    WriteText(strRoot + "/empty.txt", QString());
    CLogQueryDefsALL defs;
    defs.Add(Named<CLogQueryALL>("kept"));
    // "missing.txt" is never written. A file of comments, an empty file and a missing file all
    // succeed, clear the error, and leave "kept" in place.
    for (const char* pName : {"comments.txt", "empty.txt", "missing.txt"}) {
        QString strError = QStringLiteral("stale");
        EXPECT_TRUE(defs.ReadFile(strRoot + '/' + pName, &strError)) << pName;
        EXPECT_EQ(strError, "") << pName;
        EXPECT_EQ(Names(defs), QStringList({"kept"})) << pName;
    }
}

// A web-report definition keeps its query as the lines of a file: they read back in memory as the
// file would, and a damaged line stops there with an error.
TEST_F(QueryDefs, LinesHeldInMemoryReadAsTheFileWould)
{
    CLogQuerySyslog query = Named<CLogQuerySyslog>("web");
    query.SetMaxRecords(70);
    QStringList astrLines;
    // ToLines builds the file's lines in memory without writing; the query ends with its "-@-"
    // line.
    CLogQueryDefsSyslog(query).ToLines(astrLines);
    EXPECT_EQ(astrLines.last(), "-@-");

    CLogQueryDefsSyslog defs;
    QString strError = QStringLiteral("stale");
    EXPECT_TRUE(defs.ReadLines(astrLines, &strError));
    EXPECT_EQ(strError, "");
    EXPECT_EQ(Names(defs), QStringList({"web"}));
    EXPECT_EQ(defs.GetAt(0)->GetMaxRecords(), 70u);

    // Nothing but comments leaves the list alone.
    EXPECT_TRUE(defs.ReadLines({QStringLiteral("# only")}));
    EXPECT_EQ(Names(defs), QStringList({"web"}));

    EXPECT_FALSE(defs.ReadLines({QStringLiteral("100 one"), QStringLiteral("-@-"), QStringLiteral("garbage")},
                                &strError));
    EXPECT_EQ(Names(defs), QStringList({"one"}));
    EXPECT_TRUE(strError.contains(QStringLiteral("line 3"))) << strError.toStdString();
}

TEST_F(QueryDefs, LastQueryWithoutItsEndLineIsKept)
{
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("cut.txt"));
    // The second query has no "-@-" line; it is still kept, with its host filter.
    WriteText(strPath, FileText({"100 one", "-@-", "100 two", "108 =host"}));
    CLogQueryDefsSyslog defs;
    // A read replaces the list, so this placeholder must be gone afterwards.
    defs.Add(Named<CLogQuerySyslog>("replaced"));
    ASSERT_TRUE(defs.ReadFile(strPath));
    EXPECT_EQ(Names(defs), QStringList({"one", "two"}));
    EXPECT_EQ(defs.GetAt(1)->GetHostname(), "=host");
}

// A damaged file loses nothing: a query with a line that is no keyed line is skipped and named,
// the queries after it are read, the file stays as it is, and a save writes the skipped query's
// lines back. The fixture is a file as an earlier version wrote a query made from a record of
// three lines, with its line breaks left in the statement and the filter.
TEST_F(QueryDefs, DamagedQueryIsSkippedAndKept)
{
    // The singleton's Load reads from GetDataPath(), so the fixture is written straight there.
    CLogQueryDefsALL& defs = CLogQueryDefsALL::GetQueryDefs();
    const QString strPath = defs.GetDataPath();
    const QStringList astrMulti = {
        "100 multi",   "101 SELECT FROM TAB_ALL_999 WHERE ([FLD_RECORD_TEXT] LIKE '%line1",
        "line2",       "line3%') ORDER BY FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC",
        "102 1",       "103 24",
        "109 host",    "108 line1",
        "line2",       "line3",
        "110 Warning", "-@-"};
    const QStringList astrCut = {"100 cut", "108 =a", "garbage"};
    // The C++ text "50\\%" is 50\% in the file, and the backslash must be read back literally.
    WriteText(strPath, "# header\r\n100 first\r\n-@-\r\n" + astrMulti.join("\r\n") +
                           "\r\n100 pct test\r\n108 50\\%\r\n-@-\r\n" + astrCut.join("\r\n") + "\r\n");
    // A snapshot of the bytes proves that Load does not rewrite a damaged file.
    const QByteArray original = ReadBytes(strPath);

    QString strError;
    // Load fails and gives one error per skipped query, joined by '\n', each naming the file, the
    // first bad line and the query.
    EXPECT_FALSE(defs.Load(&strError));
    const QStringList astrErrors = strError.split(u'\n');
    ASSERT_EQ(astrErrors.size(), 2) << strError.toStdString();
    EXPECT_TRUE(astrErrors[0].contains(strPath)) << strError.toStdString();
    EXPECT_TRUE(astrErrors[0].contains("line 6: \"line2\"")) << strError.toStdString();
    EXPECT_TRUE(astrErrors[0].contains("The query \"multi\" was skipped")) << strError.toStdString();
    EXPECT_TRUE(astrErrors[1].contains("line 21: \"garbage\"")) << strError.toStdString();
    EXPECT_TRUE(astrErrors[1].contains("\"cut\"")) << strError.toStdString();
    // The damaged queries are left out, and the good queries after them are still read.
    EXPECT_EQ(Names(defs), QStringList({"first", "pct test"}));
    EXPECT_EQ(defs.GetAt(1)->GetRecordText(), "50\\%");
    EXPECT_EQ(ReadBytes(strPath), original);

    // A save after a change keeps the skipped queries' lines; the last one gets its end line.
    defs.Add(Named<CLogQueryALL>("new"));
    // Sorting changes the order of the good queries only; the skipped lines are written after
    // them.
    defs.SortByName();
    ASSERT_TRUE(defs.Save(&strError)) << strError.toStdString();
    const QStringList astrSaved = KeyedLines(strPath);
    // The last 12 + 3 + 1 = 16 lines are the skipped lines in file order, then one "-@-" added
    // after the cut query.
    EXPECT_EQ(astrSaved.mid(astrSaved.size() - astrMulti.size() - astrCut.size() - 1),
              astrMulti + astrCut + QStringList({"-@-"}))
        << astrSaved.join('\n').toStdString();
    CLogQueryDefsALL saved;
    // The saved file still holds both damaged queries, so a fresh read reports two errors and gets
    // the three good queries in sorted order.
    EXPECT_FALSE(saved.ReadFile(strPath, &strError));
    EXPECT_EQ(strError.split(u'\n').size(), 2) << strError.toStdString();
    EXPECT_EQ(Names(saved), QStringList({"first", "new", "pct test"}));

    // Emptied, the list forgets them too.
    defs.RemoveAll();
    // After RemoveAll, the save drops the kept lines too and writes no keyed line.
    ASSERT_TRUE(defs.Save());
    EXPECT_EQ(KeyedLines(strPath), QStringList());
}

TEST_F(QueryDefs, FailedWriteIsReportedAndChangesNothing)
{
    CLogQueryDefsWindows& defs = CLogQueryDefsWindows::GetQueryDefs();
    defs.Add(Named<CLogQueryWindows>("one"));
    // A folder where the file belongs: not even root can replace it by a file.
    ASSERT_TRUE(QDir().mkpath(defs.GetDataPath()));
    QString strError;
    // Save fails, its error names the path, and neither the list nor the folder changes.
    EXPECT_FALSE(defs.Save(&strError));
    EXPECT_TRUE(strError.contains(defs.GetDataPath())) << strError.toStdString();
    EXPECT_EQ(Names(defs), QStringList({"one"}));
    EXPECT_TRUE(QFileInfo(defs.GetDataPath()).isDir());

    // A name beyond the file's single byte is no failure: it is written in the escaped form and
    // comes back whole.
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("kept.txt"));
    // The file already holds "old"; the write replaces it entirely.
    WriteText(strPath, FileText({"100 old", "-@-"}));
    // A character outside Latin-1 forces the escaped form.
    defs.Add(Named<CLogQueryWindows>("\u4e00 needs more than one byte"));
    // Only the data path is blocked, so writing the same list elsewhere succeeds.
    EXPECT_TRUE(defs.WriteFile(strPath, &strError)) << strError.toStdString();
    CLogQueryDefsWindows read;
    ASSERT_TRUE(read.ReadFile(strPath, &strError)) << strError.toStdString();
    // Both names come back unchanged, and "old" is gone.
    EXPECT_EQ(Names(read), Names(defs));
}

// The stored statement is shown, never run: what runs is composed from the filters.
TEST_F(QueryDefs, StoredStatementIsNotRun)
{
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("sql.txt"));
    // The 101 line is kept as text; the filter 108 gives what is actually run.
    WriteText(strPath, FileText({"100 harmless", "101 DELETE FROM TAB_ALL_999", "103 8", "108 =x", "-@-"}));
    CLogQueryDefsALL defs;
    ASSERT_TRUE(defs.ReadFile(strPath));
    CLogQueryALL& query = *defs.GetAt(0);
    EXPECT_EQ(query.GetSQL(), "DELETE FROM TAB_ALL_999");
    // Each dialect composes from the filters, so the stored DELETE text appears in neither result.
    for (const CSqlDialect::Dbms dbms : {CSqlDialect::Dbms::Sqlite, CSqlDialect::Dbms::PostgreSql}) {
        const QUERY_TEXTS texts = query.ComposeFor(CSqlDialect::Get(dbms));
        EXPECT_FALSE(texts.strSQL.contains("DELETE")) << texts.strSQL.toStdString();
        EXPECT_TRUE(texts.strSQL.startsWith("SELECT")) << texts.strSQL.toStdString();
    }
    // Rebuilding replaces the stored text; with no 102 line the order is ASC.
    query.BuildSQL();
    EXPECT_EQ(query.GetSQL(),
              "SELECT FROM TAB_ALL_999 WHERE ([FLD_RECORD_TEXT] = 'x') ORDER BY FLD_TIMESTAMP ASC, "
              "FLD_PRIME_KEY DESC");
}

// ---- Loading with the installed copies --------------------------------------------------------------

TEST_F(QueryDefs, LoadFallsBackToTheInstalledCopyAndSavesIt)
{
    // Redirects the installed folder, so only the copy written below exists there.
    CInstalledData installed;
    CLogQueryDefsSNMP& defs = CLogQueryDefsSNMP::GetQueryDefs();
    WriteText(installed.FilePath(defs.GetFileName()), FileText({"100 installed", "-@-"}));
    // The user's copy must not exist yet, or Load would read it instead of the installed one.
    ASSERT_FALSE(QFile::exists(defs.GetDataPath()));

    QString strError = QStringLiteral("stale");
    // Load reads the installed copy and saves it at the data path.
    EXPECT_TRUE(defs.Load(&strError));
    EXPECT_EQ(strError, "");
    EXPECT_EQ(Names(defs), QStringList({"installed"}));
    EXPECT_EQ(KeyedLines(defs.GetDataPath()).first(), "100 installed");

    // From now on the user's copy counts.
    WriteText(installed.FilePath(defs.GetFileName()), FileText({"100 changed", "-@-"}));
    defs.Add(Named<CLogQuerySNMP>("mine"));
    ASSERT_TRUE(defs.Save());
    QStringList astrNames;
    // LoadNames reads the user's copy: "installed" and "mine", not "changed".
    EXPECT_EQ(defs.LoadNames(astrNames), 2);
    EXPECT_EQ(astrNames, QStringList({"installed", "mine"}));
}

TEST_F(QueryDefs, LoadWithoutAnyCopySavesTheListAsItStands)
{
    // The redirected folder is empty, so no copy of this list exists anywhere.
    CInstalledData installed;
    CLogQueryDefsOther& defs = CLogQueryDefsOther::GetQueryDefs();
    defs.Add(Named<CLogQueryOther>("in memory"));
    // With no file to read, Load succeeds and saves the list as it stands in memory.
    EXPECT_TRUE(defs.Load());
    EXPECT_EQ(Names(defs), QStringList({"in memory"}));
    EXPECT_EQ(KeyedLines(defs.GetDataPath()).first(), "100 in memory");
}

// The copies installed with the program (the build tree's share/tarvex) read without error and
// are written exactly as the lists write them.
TEST_F(QueryDefs, InstalledCopiesAreCleanAndLoadAtStartUp)
{
    // The variable must be unset, so GetInstalledPath points at the build tree's copies.
    ASSERT_EQ(qEnvironmentVariable("TARVEX_DATA_DIR"), "");
    for (CLogQueryDefsCore* pDefs : CQueryDefLists::All()) {
        const QString strInstalled = pDefs->GetInstalledPath();
        SCOPED_TRACE(strInstalled.toStdString());
        ASSERT_TRUE(QFile::exists(strInstalled));
        QString strError;
        // Each installed copy must read without error and hold at least two queries.
        ASSERT_TRUE(pDefs->ReadFile(strInstalled, &strError)) << strError.toStdString();
        EXPECT_GE(pDefs->GetCount(), 2);
        const QString strCopy = TestEnvironment::Root().FilePath(pDefs->GetFileName());
        ASSERT_TRUE(pDefs->WriteFile(strCopy));
        // Writing what was read gives the same keyed lines, so the shipped files match the
        // writer's format.
        EXPECT_EQ(KeyedLines(strCopy), KeyedLines(strInstalled));
        // Emptied again, so LoadAll below starts from nothing.
        pDefs->RemoveAll();
    }

    // LoadAll returns one error text per damaged file; an empty list means every file loaded.
    EXPECT_EQ(CQueryDefLists::LoadAll(), QStringList());
    for (CLogQueryDefsCore* pDefs : CQueryDefLists::All()) {
        EXPECT_GE(pDefs->GetCount(), 2) << pDefs->GetFileName().toStdString();
        // The data path exists afterwards, so loading saved a user's copy of every list.
        EXPECT_TRUE(QFile::exists(pDefs->GetDataPath())) << pDefs->GetFileName().toStdString();
    }
    EXPECT_EQ(CLogQueryDefsSyslog::GetQueryDefs().GetAt(0)->GetName(), "Default Query");
}

TEST_F(QueryDefs, LoadAllNamesEachDamagedFile)
{
    CInstalledData installed;
    const QString strWindows = CLogQueryDefsWindows::GetQueryDefs().GetDataPath();
    WriteText(strWindows, FileText({"100 fine", "-@-", "1OO typo"}));
    const QStringList astrErrors = CQueryDefLists::LoadAll();
    // Only the Windows file is damaged; the other lists find no copy in the empty installed folder
    // and report nothing.
    ASSERT_EQ(astrErrors.size(), 1) << astrErrors.join('\n').toStdString();
    EXPECT_TRUE(astrErrors[0].contains(strWindows));
    EXPECT_TRUE(astrErrors[0].contains("line 3"));
    // The query before the damaged line is kept.
    EXPECT_EQ(CLogQueryDefsWindows::GetQueryDefs().GetCount(), 1);
}

// ---- The list ---------------------------------------------------------------------------------------

TEST_F(QueryDefs, SortByNameFoldsOnlyAsciiLetters)
{
    CLogQueryDefsALL defs;
    for (const char* pName : {"beta", "Alpha", "alpha", "\u00e9t\u00e9", "Zulu", "a", ""})
        defs.Add(Named<CLogQueryALL>(pName));
    // The empty name sorts first; "Alpha" and "alpha" stay in the order they were added; "été"
    // begins with a non-ASCII letter that is not folded and sorts after every ASCII name.
    defs.SortByName();
    EXPECT_EQ(Names(defs), QStringList({"", "a", "Alpha", "alpha", "beta", "Zulu", "\u00e9t\u00e9"}));

    CLogQueryDefsALL one;
    one.Add(Named<CLogQueryALL>("only"));
    // A single entry is left as it is.
    one.SortByName();
    EXPECT_EQ(Names(one), QStringList({"only"}));
}

TEST_F(QueryDefs, AddReplaceRemoveKeepPositions)
{
    CLogQueryDefsSyslog defs;
    for (const char* pName : {"a", "b", "c"})
        defs.Add(Named<CLogQuerySyslog>(pName));

    CLogQuerySyslog changed = Named<CLogQuerySyslog>("B2");
    changed.SetMaxRecords(5);
    defs.Replace(QStringLiteral("B"), changed); // names match exactly
    EXPECT_EQ(Names(defs), QStringList({"a", "b", "c"}));
    // The replaced entry keeps its position (index 1) and takes the new name and record count.
    defs.Replace(QStringLiteral("b"), changed);
    EXPECT_EQ(Names(defs), QStringList({"a", "B2", "c"}));
    EXPECT_EQ(defs.GetAt(1)->GetMaxRecords(), 5u);
    // Exists and Find compare names exactly, as Replace does.
    EXPECT_TRUE(defs.Exists(QStringLiteral("B2")));
    EXPECT_FALSE(defs.Exists(QStringLiteral("b2")));
    // Find returns a pointer to the stored entry itself, equal to GetAt at the same index.
    EXPECT_EQ(defs.Find(QStringLiteral("c")), defs.GetAt(2));
    EXPECT_EQ(defs.Find(QStringLiteral("C")), nullptr);

    // Indexes past the end or below zero are ignored, so the count stays 3.
    defs.RemoveAt(3);
    defs.RemoveAt(-1);
    EXPECT_EQ(defs.GetCount(), 3);
    // Removing index 0 shifts the rest down by one.
    defs.RemoveAt(0);
    EXPECT_EQ(Names(defs), QStringList({"B2", "c"}));

    // The list holds copies: changing the original later changes nothing in it.
    CLogQuerySyslog added = Named<CLogQuerySyslog>("d");
    defs.Add(added);
    added.SetName(QStringLiteral("changed"));
    EXPECT_EQ(Names(defs), QStringList({"B2", "c", "d"}));
    // RemoveAll leaves an empty list.
    defs.RemoveAll();
    EXPECT_EQ(defs.GetCount(), 0);
}
