#include "console/webreports/WebReportDefns.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/TextFile.h"

#include "tests/support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class WebReportDefnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The common data folder must exist before WorkingCopyPath can name a file in it. Removing
        // the file matters most to the last test, whose first Load must find no working copy.
        CAppPaths::GetInstance().CreateCommonDataFolder();
        ASSERT_FALSE(CWebReportDefns::WorkingCopyPath().isEmpty());
        QFile::remove(CWebReportDefns::WorkingCopyPath());
    }

    // The platform defaults to 1, which the platform-text test maps to "Windows"; several tests
    // rely on that default.
    static CWebReportDefn MakeDefn(const QString& strTitle, int nPlatform = 1)
    {
        CWebReportDefn defn;
        defn.SetTitle(strTitle);
        defn.SetPlatform(nPlatform);
        return defn;
    }

    // Collects the titles in list order, so one comparison checks both the contents of a list and
    // their order.
    static QStringList Titles(const CWebReportDefns& defns)
    {
        QStringList astrTitles;
        for (int i = 0; i < defns.GetCount(); ++i)
            astrTitles.append(defns.GetAt(i)->GetTitle());
        return astrTitles;
    }

    // The data lines of a file, as the keyed-line reader gives them.
    static QStringList DataLines(const QString& strPath)
    {
        // The counts of eight lines per record in the tests below are taken from this list.
        QStringList astrLines;
        CTextFile(strPath).ReadLines(astrLines, true);
        return astrLines;
    }

    static void WriteDataLines(const QString& strPath, const QStringList& astrLines)
    {
        // An ASSERT inside a void helper returns only from the helper. A failed write still marks
        // the test as failed, but the test goes on.
        ASSERT_TRUE(CTextFile(strPath).WriteLines(astrLines));
    }
};

// Checks the exact layout of the first record: the enable flag as 1, query lines joined by TAB,
// and the comment's CRLF written as a TAB. Only the first eight lines are compared, because the
// second record follows them.
TEST_F(WebReportDefnsTest, AFileRoundTripsEveryFieldWithCommentsAndQueryLines)
{
    CWebReportDefn defn;
    defn.SetEnable(TRUE);
    defn.SetStyleSheet(QStringLiteral("/srv/styles/blue.css"));
    defn.SetTitle(QString::fromUtf8("Fehler der Woche, Müller ½"));
    // The trailing empty query line must survive; it shows up in the file as the trailing TAB of
    // "103 000 Errors\t001 24\t".
    defn.SetQueryLines({QStringLiteral("000 Errors"), QStringLiteral("001 24"), QString()});
    defn.SetDatabase(2);
    defn.SetPlatform(9);
    defn.SetComment(QStringLiteral("first line\r\nsecond line"));

    CWebReportDefns defns;
    defns.Add(defn);
    defns.Add(MakeDefn(QStringLiteral("second"), 2));
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    QString strError;
    // The error text is streamed into the failure message, so a failed write says why.
    ASSERT_TRUE(defns.WriteFile(strPath, &strError)) << strError.toStdString();

    EXPECT_EQ(
        DataLines(strPath).mid(0, 8),
        QStringList({"100 1", "101 /srv/styles/blue.css", QString::fromUtf8("102 Fehler der Woche, Müller ½"),
                     "103 000 Errors\t001 24\t", "104 2", "105 9", "106 first line\tsecond line", "-@-"}));

    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetCount(), 2);
    const CWebReportDefn& back = *read.GetAt(0);
    EXPECT_TRUE(back.IsEnabled());
    EXPECT_EQ(back.GetStyleSheet(), defn.GetStyleSheet());
    EXPECT_EQ(back.GetTitle(), defn.GetTitle());
    EXPECT_EQ(back.GetQueryLines(), defn.GetQueryLines());
    EXPECT_EQ(back.GetDatabase(), 2);
    EXPECT_EQ(back.GetPlatform(), 9);
    EXPECT_EQ(back.GetComment(), defn.GetComment());
    EXPECT_EQ(read.GetAt(1)->GetTitle(), "second");
}

// Line breaks as an editor on this system gives them must not split the record's lines.
TEST_F(WebReportDefnsTest, EveryKindOfLineBreakStaysInsideItsLine)
{
    // Each field carries a line break. The style sheet's "x\r\n105 7" would add a stray 105 line
    // if it split, and that line would overwrite the platform. The check that the platform stays
    // 1, together with the total of eight lines, shows that it did not split.
    CWebReportDefn defn = MakeDefn(QStringLiteral("title\nwith break"));
    defn.SetComment(QStringLiteral("a\nb\rc\r\nd\te"));
    defn.SetStyleSheet(QStringLiteral("x\r\n105 7"));
    CWebReportDefns defns;
    defns.Add(defn);
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    ASSERT_TRUE(defns.WriteFile(strPath));
    EXPECT_EQ(DataLines(strPath).size(), 8);

    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetAt(0)->GetPlatform(), 1);
    // A line break in the title comes back as a space, while the comment keeps its breaks.
    EXPECT_EQ(read.GetAt(0)->GetTitle(), "title with break");
    // A typed TAB comes back as a line break too.
    EXPECT_EQ(read.GetAt(0)->GetComment(), "a\r\nb\r\nc\r\nd\r\ne");
}

// A saved query's lines keep a TAB between the items of a list, and the line breaks of a filter
// taken from a multi-line row: every query line comes back whole, and every record is its eight
// lines of the file.
TEST_F(WebReportDefnsTest, QueryLinesComeBackWholeWithTheirTabsAndLineBreaks)
{
    // Covers TABs inside a line, every line-break kind, the escape character in every position,
    // backslashes, and lines that are empty or hold only a TAB or a CRLF. Each list must come back
    // equal to what was set.
    const QStringList cases[] = {
        {"100 Errors of the last 7 days", "112 0\t1\t2\t3", "-@-"},
        {"108 =line1\nline2\r\nline3\rend", "110 \t", "-@-"},
        // The escape character itself, alone, doubled, before a letter and at the end.
        {QString::fromUtf16(u"109 \x10t \x10\x10 \x10"), QString::fromUtf16(u"\x10"), QStringLiteral("-@-")},
        // Backslashes are text, not escapes.
        {"101 SELECT FROM T WHERE X LIKE 'C:\\t%' ESCAPE '\\'", "-@-"},
        {"", "\t", "\r\n", ""},
    };
    CWebReportDefns defns;
    for (const QStringList& astrQuery : cases) {
        CWebReportDefn defn = MakeDefn(QStringLiteral("query"), 2);
        defn.SetQueryLines(astrQuery);
        defns.Add(defn);
    }
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    ASSERT_TRUE(defns.WriteFile(strPath));
    // There are five cases, so the file must hold exactly 40 data lines. A TAB or break inside a
    // query line therefore never adds a line.
    EXPECT_EQ(DataLines(strPath).size(), 8 * qsizetype(std::size(cases)));

    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetCount(), int(std::size(cases)));
    for (int i = 0; i < read.GetCount(); ++i)
        EXPECT_EQ(read.GetAt(i)->GetQueryLines(), cases[i]) << i;
}

// A file written before a TAB inside a query line was kept apart reads as it always did: every
// TAB ends a line.
TEST_F(WebReportDefnsTest, AQueryOfAnOlderFileReadsAsItAlwaysDid)
{
    // Writes an older file directly. Each record is a single 103 line followed by "-@-"; the "-@-"
    // inside a 103 line is only a query line. The missing keys 100–102 and 104–106 must not stop a
    // record from being read.
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    WriteDataLines(strPath,
                   {"103 100 a\t101 SELECT FROM T WHERE X LIKE '\\t\\n%'\t108 =\\r\t-@-", "-@-",
                    "103 100 b\t112 0\t1\t2\t-@-", "-@-", QString::fromUtf16(u"103 108 =\x10x"), "-@-"});
    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(0)->GetQueryLines(),
              QStringList({"100 a", "101 SELECT FROM T WHERE X LIKE '\\t\\n%'", "108 =\\r", "-@-"}));
    // Every TAB splits, so the list items "0", "1" and "2" become separate query lines.
    EXPECT_EQ(read.GetAt(1)->GetQueryLines(), QStringList({"100 b", "112 0", "1", "2", "-@-"}));
    // An escape character followed by a plain letter in an older file is kept as typed, not turned
    // into something else.
    EXPECT_EQ(read.GetAt(2)->GetQueryLines(), QStringList({QString::fromUtf16(u"108 =\x10x")}));

    // Written again and read back, the queries stay as they were read.
    ASSERT_TRUE(read.WriteFile(strPath));
    // Reading the rewritten file must give back exactly what the first read produced, so the
    // writer's new form of these lines is stable.
    CWebReportDefns again;
    ASSERT_TRUE(again.ReadFile(strPath));
    ASSERT_EQ(again.GetCount(), 3);
    for (int i = 0; i < again.GetCount(); ++i)
        EXPECT_EQ(again.GetAt(i)->GetQueryLines(), read.GetAt(i)->GetQueryLines()) << i;
}

// Texts beyond the file's single byte (Cyrillic, an en dash, an emoji) come back exactly, in every
// text field and in a saved query's lines, and the save succeeds.
TEST_F(WebReportDefnsTest, TextsBeyondTheFileCodePageComeBackExactly)
{
    // Save, not WriteFile, writes the working copy here. None of the texts contain '?', so a '?'
    // byte in the file shows that a character was replaced on the way to disk.
    CWebReportDefn defn = MakeDefn(QString::fromUtf8("Ошибки – Müller 😀"));
    defn.SetStyleSheet(QString::fromUtf8("/srv/стиль.css"));
    defn.SetComment(QString::fromUtf8("строка\r\n\\u0416 – end"));
    // A query line as the query lists write it, one as a value might hold it, and the escape typed.
    defn.SetQueryLines({QStringLiteral("108~\\u0416"), QString::fromUtf8("109 мир\t–"),
                        QStringLiteral("110 \\u0041"), QStringLiteral("-@-")});
    CWebReportDefns defns;
    defns.Add(defn);
    defns.Add(MakeDefn(QStringLiteral("kept")));
    QString strError;
    ASSERT_TRUE(defns.Save(&strError)) << strError.toStdString();
    QFile file(CWebReportDefns::WorkingCopyPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains('?'));

    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(CWebReportDefns::WorkingCopyPath()));
    EXPECT_EQ(Titles(read), QStringList({defn.GetTitle(), "kept"}));
    const CWebReportDefn& back = *read.GetAt(0);
    EXPECT_EQ(back.GetStyleSheet(), defn.GetStyleSheet());
    EXPECT_EQ(back.GetComment(), defn.GetComment());
    EXPECT_EQ(back.GetQueryLines(), defn.GetQueryLines());
}

TEST_F(WebReportDefnsTest, AFileThatCannotBeWrittenIsReported)
{
    CWebReportDefns defns;
    defns.Add(MakeDefn(QStringLiteral("a")));
    QString strError;
    // The nested folders do not exist. The write must fail and fill in the error text, which shows
    // that WriteFile does not create the missing folders.
    EXPECT_FALSE(defns.WriteFile(CAppPaths::GetInstance().GetCommonDataFolder() + "missing/folder/defs.txt",
                                 &strError));
    EXPECT_FALSE(strError.isEmpty());
}

// Each case starts with a list holding "old". The expected titles therefore also show that
// ReadFile replaces the list rather than appending to it.
TEST_F(WebReportDefnsTest, ReadingIsLenientAboutMalformedLines)
{
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    struct CASE
    {
        const char* pszName;
        QStringList astrLines;
        QStringList astrTitles;
    } const cases[] = {
        {"unfinished last record is dropped", {"102 one", "-@-", "102 two"}, {"one"}},
        {"unknown keys and lines without a number are ignored",
         {"999 x", "garbage", "", "102 one", "-@-"},
         {"one"}},
        {"short line gives an empty value", {"102", "-@-"}, {""}},
    };
    for (const CASE& test : cases) {
        WriteDataLines(strPath, test.astrLines);
        CWebReportDefns defns;
        defns.Add(MakeDefn(QStringLiteral("old")));
        EXPECT_TRUE(defns.ReadFile(strPath)) << test.pszName;
        EXPECT_EQ(Titles(defns), test.astrTitles) << test.pszName;
    }

    // Numeric values: "7" counts as enabled, "abc" gives 0, and "3x" gives 3 from its leading
    // digits.
    WriteDataLines(strPath, {"100 7", "104 abc", "105 3x", "-@-"});
    CWebReportDefns defns;
    ASSERT_TRUE(defns.ReadFile(strPath));
    ASSERT_EQ(defns.GetCount(), 1);
    EXPECT_TRUE(defns.GetAt(0)->IsEnabled());
    EXPECT_EQ(defns.GetAt(0)->GetDatabase(), 0);
    EXPECT_EQ(defns.GetAt(0)->GetPlatform(), 3);
}

TEST_F(WebReportDefnsTest, AFileOfOnlyCommentsLeavesTheListAndSettingsAsTheyWere)
{
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    WriteDataLines(strPath, {"# nothing", "#"});
    CWebReportDefns defns;
    defns.Add(MakeDefn(QStringLiteral("kept")));
    defns.SetFTPHostname(QStringLiteral("ftp.example.org"));
    // A file holding only comment lines yields no records. ReadFile returns false and the list
    // still holds "kept".
    EXPECT_FALSE(defns.ReadFile(strPath));
    EXPECT_EQ(Titles(defns), QStringList({"kept"}));

    // Nor does a file with records touch the settings, which the file does not hold.
    WriteDataLines(strPath, {"102 new", "-@-"});
    // The FTP host name lives only in the profile, so reading records leaves it unchanged.
    EXPECT_TRUE(defns.ReadFile(strPath));
    EXPECT_EQ(Titles(defns), QStringList({"new"}));
    EXPECT_EQ(defns.GetFTPHostname(), "ftp.example.org");
}

TEST_F(WebReportDefnsTest, ListOperations)
{
    CWebReportDefns defns;
    for (const char* pszTitle : {"r0", "r1", "r2", "r3"})
        defns.Add(MakeDefn(pszTitle));
    // The indices refer to positions before any removal. Deleting 0 and 2 from r0..r3 leaves r1
    // and r3, not r1 and r2.
    defns.DeleteSelected({0, 2});
    EXPECT_EQ(Titles(defns), QStringList({"r1", "r3"}));

    // Records are copies: neither the caller's record nor a copied list shares them.
    CWebReportDefn defn = MakeDefn(QStringLiteral("x"));
    defns.SetAt(0, defn);
    defn.SetTitle(QStringLiteral("changed"));
    EXPECT_EQ(defns.GetAt(0)->GetTitle(), "x");
    CWebReportDefns copy;
    copy.Add(MakeDefn(QStringLiteral("dropped")));
    // Assignment replaces the copy's "dropped" record. Renaming the copy's first record afterwards
    // leaves the source list unchanged.
    copy = defns;
    copy.GetAt(0)->SetTitle(QStringLiteral("copy"));
    EXPECT_EQ(Titles(defns), QStringList({"x", "r3"}));
    EXPECT_EQ(Titles(copy), QStringList({"copy", "r3"}));
}

TEST_F(WebReportDefnsTest, PlatformTextsAndTimeFrames)
{
    // Platform numbers 7 and 0 have no text of their own, and both give "Unknown".
    const std::pair<int, const char*> texts[] = {{1, "Windows"}, {2, "Syslog"}, {3, "SNMP Traps"},
                                                 {4, "OpenVMS"}, {5, "Other"},  {9, "All Data"},
                                                 {7, "Unknown"}, {0, "Unknown"}};
    for (const auto& [nPlatform, pszText] : texts)
        EXPECT_EQ(MakeDefn({}, nPlatform).GetPlatformText(), pszText) << nPlatform;

    // This reader returns the first query line with two trailing spaces. With no query lines that
    // is "  ", and the time frame shows as "All". " Last 24 hours" comes back trimmed, so the
    // padding is stripped. After the switch to platform 5 the time frame is "All" again, even
    // though the record still has a query line.
    CWebReportDefn::SetTimeFrameReader(
        [](int, const QStringList& astrQuery) { return astrQuery.value(0) + QStringLiteral("  "); });
    CWebReportDefn defn = MakeDefn({}, 2);
    EXPECT_EQ(defn.GetTimeFrame(), "All");
    defn.SetQueryLines({QStringLiteral(" Last 24 hours")});
    EXPECT_EQ(defn.GetTimeFrame(), "Last 24 hours");
    defn.SetPlatform(5);
    EXPECT_EQ(defn.GetTimeFrame(), "All");
    CWebReportDefn::SetTimeFrameReader({});
}

TEST_F(WebReportDefnsTest, SortIsStableByKindTimeFrameAndTitle)
{
    // The reader uses the first query line as the frame, so each record's frame is the string
    // given to make.
    CWebReportDefn::SetTimeFrameReader([](int, const QStringList& astrQuery) { return astrQuery.value(0); });
    const auto make = [](const char* pszTitle, int nPlatform, const char* pszFrame) {
        CWebReportDefn defn = MakeDefn(pszTitle, nPlatform);
        if (*pszFrame)
            defn.SetQueryLines({pszFrame});
        return defn;
    };
    CWebReportDefns defns;
    defns.Add(make("w", 1, ""));
    defns.Add(make("s", 2, ""));
    defns.Add(make("n", 3, ""));
    defns.Add(make("o", 4, ""));
    defns.Add(make("b-first", 9, "Today"));
    defns.Add(make("B-second", 9, "today"));
    defns.Add(make("a", 9, "Today"));
    defns.Add(make("z", 9, "All"));

    // The copy lets both sorts start from the same insertion order.
    CWebReportDefns byTitle = defns;
    byTitle.Sort(FALSE);
    // Without time frames, platform 9 comes first with its titles compared case-insensitively
    // ("a", "b-first", "B-second", "z"). The other kinds follow in the order 4, 3, 2, 1.
    EXPECT_EQ(Titles(byTitle), QStringList({"a", "b-first", "B-second", "z", "o", "n", "s", "w"}));
    defns.Sort(TRUE);
    // Sorting by time frame puts "All" (z) before the "Today" group. Within that group "Today" and
    // "today" tie, so the titles decide the order.
    EXPECT_EQ(Titles(defns), QStringList({"z", "a", "b-first", "B-second", "o", "n", "s", "w"}));
    CWebReportDefn::SetTimeFrameReader({});
}

TEST_F(WebReportDefnsTest, SettingsAreKeptInTheProfileWithAProtectedPassword)
{
    CWebReportDefns defns;
    // The working copy was removed in SetUp. This Load is expected to default the root folder to
    // the temp folder and leave FTP off.
    defns.Load();
    EXPECT_EQ(defns.GetRootFolder(), CAppPaths::GetInstance().GetTempFolder());
    EXPECT_FALSE(defns.IsFTPEnabled());
    defns.SetRootFolder(QStringLiteral("/srv/www"));
    defns.SetExclusion(TRUE);
    defns.SetFTPEnable(TRUE);
    defns.SetFTPDirectory(QStringLiteral("/pub"));
    defns.SetFTPHostname(QStringLiteral("ftp.example.org:2121"));
    defns.SetFTPPassword(QStringLiteral("s3cret!"));
    defns.SetFTPUsername(QStringLiteral("web"));
    defns.SetComments({QStringLiteral("line 1"), QString(), QStringLiteral("line 3")});
    defns.Add(MakeDefn(QStringLiteral("page")));
    QString strError;
    ASSERT_TRUE(defns.Save(&strError)) << strError.toStdString();

    // The profile holds the password under this key in a form that does not contain the plain
    // text. Loading must still return "s3cret!".
    const QString strStored =
        CClientSettings::GetInstance()->GetString(QStringLiteral("CWebReportDefns::m_strFTPPassword"));
    EXPECT_FALSE(strStored.isEmpty());
    EXPECT_FALSE(strStored.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(CClientSettings::GetInstance()->GetString(QStringLiteral("CWebReportDefns::m_strFTPHostname")),
              "ftp.example.org:2121");

    CWebReportDefns loaded;
    loaded.Load();
    EXPECT_EQ(loaded.GetRootFolder(), "/srv/www");
    EXPECT_TRUE(loaded.IsExclusionEnabled());
    EXPECT_TRUE(loaded.IsFTPEnabled());
    // The plain-FTP flag was never set, so it loads as false.
    EXPECT_FALSE(loaded.IsFTPPlainAllowed());
    EXPECT_EQ(loaded.GetFTPDirectory(), "/pub");
    EXPECT_EQ(loaded.GetFTPHostname(), "ftp.example.org:2121");
    EXPECT_EQ(loaded.GetFTPPassword(), "s3cret!");
    EXPECT_EQ(loaded.GetFTPUsername(), "web");
    EXPECT_EQ(loaded.GetComments(), defns.GetComments());
    EXPECT_EQ(Titles(loaded), QStringList({"page"}));
}

// Without a working copy the first load saves one at once; that save must not replace the
// stored settings with defaults. Nor may a list that never loaded them.
TEST_F(WebReportDefnsTest, SavingNeverOverwritesSettingsItDidNotLoad)
{
    // Settings are written straight into the profile. A list that never called Load must not
    // overwrite them when it saves.
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetString(QStringLiteral("CWebReportDefns::m_strFTPHostname"),
                       QStringLiteral("kept.example.org"));
    settings.SetBool(QStringLiteral("CWebReportDefns::m_bFTPEnable"), TRUE);

    CWebReportDefns unloaded;
    unloaded.Add(MakeDefn(QStringLiteral("page")));
    ASSERT_TRUE(unloaded.Save());
    EXPECT_EQ(settings.GetString(QStringLiteral("CWebReportDefns::m_strFTPHostname")), "kept.example.org");

    // With the working copy gone, Load has to create it at once. Neither that save nor the loaded
    // object may replace the stored host name or the enabled flag.
    QFile::remove(CWebReportDefns::WorkingCopyPath());
    CWebReportDefns defns;
    defns.Load();
    EXPECT_TRUE(QFile::exists(CWebReportDefns::WorkingCopyPath()));
    EXPECT_EQ(defns.GetFTPHostname(), "kept.example.org");
    EXPECT_TRUE(defns.IsFTPEnabled());
    EXPECT_EQ(settings.GetString(QStringLiteral("CWebReportDefns::m_strFTPHostname")), "kept.example.org");
    EXPECT_TRUE(settings.GetBool(QStringLiteral("CWebReportDefns::m_bFTPEnable"), FALSE));
}

} // namespace
