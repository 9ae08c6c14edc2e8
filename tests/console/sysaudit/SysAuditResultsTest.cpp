#include "console/sysaudit/SysAuditResults.h"

#include "Common/TextFile.h"
#include "console/sysaudit/SysAuditCompare.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Fifo.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The mandatory header of a valid file.
QStringList Header()
{
    return {
        "@TITLE       : Local users",     "@CATEGORY    : Accounts", "@SYS_ADDRESS : 10.0.0.5",
        "@SYS_HOSTNAME: pc1.example.net", "@SYS_NAME    : PC1",      "@SYS_PLATFORM: Windows",
        "@SYS_USERNAME: admin",
    };
}

// An entry with value pairs.
QStringList Entry(const QString& strKey, const QString& strName, const QStringList& astrPairs = {})
{
    QStringList astrLines = {"@ITEM_KEY    : " + strKey, "@ITEM_NAME   : " + strName,
                             "@ITEM_DESCR  : " + strName + " descr"};
    for (qsizetype i = 0; i + 1 < astrPairs.size(); i += 2)
        astrLines << "@VALUE_NAME  : " + astrPairs[i] << "@VALUE_DESCR : " + astrPairs[i + 1];
    astrLines << "@EOR         ";
    return astrLines;
}

CSysAuditResults Parsed(const QStringList& astrLines)
{
    CSysAuditResults results;
    results.Parse(astrLines);
    return results;
}

} // namespace

TEST(SysAuditResults, ParsesHeaderEntriesAndTitles)
{
    CFakeClock clock(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    QStringList astrLines = Header();
    astrLines << "# a comment line, kept but not read"
              << "@TITLE:without its padding is ignored"
              << "@REMARK      :   leading blanks go, trailing stay  "
              << "@DETAIL      :  -12abc"
              << "@DESCR_FILTER: Yes"
              << "@DESCR_FLAGS : R=Read:W=Write:X"
              << "@TIME_START  : 2026-01-15 10:20:30"
              << "@TIME_END    : no date"
              << "@INPUT_DATA  : first"
              << "@INPUT_DATA  : second"
              << "@INPUT_DATA  : third"
              << "@FIELD_TITLES: User:Account"
              << Entry("k1", "alice\tsmith", {"flags", "R W", "shell", "/bin/sh"})
              // Without its padding the end tag is ignored: the next key overwrites the pending one.
              << "@ITEM_KEY    : lost"
              << "@EOR" << Entry("k2", "bob")
              << "@EOR         "
              // An entry that never ends is dropped.
              << "@ITEM_KEY    : pending";
    const CSysAuditResults results = Parsed(astrLines);

    EXPECT_TRUE(results.IsValid());
    EXPECT_EQ(results.GetTitle(), "Local users");
    EXPECT_EQ(results.GetSysHostname(), "pc1.example.net");
    EXPECT_EQ(results.GetRemark(), "leading blanks go, trailing stay  ");
    EXPECT_EQ(results.GetDetail(), -12);
    EXPECT_TRUE(results.GetDescrFilter());
    EXPECT_EQ(results.GetDescrFlags(), "R=Read:W=Write:X");
    EXPECT_EQ(results.GetTimeStart(), COleDateTime(2026, 1, 15, 10, 20, 30));
    EXPECT_EQ(results.GetTimeEnd().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(results.GetInputData(), QStringList({"first", "second", "third"}));
    EXPECT_EQ(results.GetFieldTitles(),
              QStringList({"User", "Account", "Description", "Value", "Description"}));
    EXPECT_EQ(results.GetItemTitle(), "Account");
    EXPECT_EQ(results.GetValueTitle(), "Value");
    EXPECT_EQ(results.GetValueDescrTitle(), "Description");
    EXPECT_EQ(results.GetItems(),
              QStringList({"k1\talice smith\talice smith descr\tflags\tR W\tshell\t/bin/sh",
                           "k2\tbob\tbob descr", "\t\t"}));
    EXPECT_EQ(results.GetLines(), astrLines);

    // A second parse starts afresh: seven titles are cut to five, no title stays from before.
    const QStringList astrSecond = Header() << "@FIELD_TITLES: a:b:c:d:e:f:g";
    CSysAuditResults again = results;
    again.Parse(astrSecond);
    EXPECT_EQ(again.GetFieldTitles(), QStringList({"a", "b", "c", "d", "e"}));
    again.Parse(Header());
    EXPECT_EQ(again.GetFieldTitles(), QStringList({"Key", "Item", "Description", "Value", "Description"}));
    EXPECT_TRUE(again.GetItems().isEmpty());
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(again.GetDetail(), 0);
    EXPECT_FALSE(again.GetDescrFilter());
    EXPECT_EQ(again.GetTimeStart(), COleDateTime(2026, 2, 3, 4, 5, 6));
    EXPECT_TRUE(again.GetInputData().isEmpty());
}

TEST(SysAuditResults, EveryMandatoryTagIsNeeded)
{
    for (qsizetype i = 0; i < Header().size(); ++i) {
        QStringList astrLines = Header();
        const QString strMissing = astrLines.takeAt(i);
        EXPECT_FALSE(Parsed(astrLines).IsValid()) << strMissing.toStdString();
        // An empty value counts as missing too.
        astrLines.insert(i, strMissing.left(strMissing.indexOf(u':') + 1));
        EXPECT_FALSE(Parsed(astrLines).IsValid()) << strMissing.toStdString();
    }
}

TEST(SysAuditResults, LoadsAFileAndMissingFilesAreInvalid)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("audit.txt");
    ASSERT_TRUE(CTextFile(strPath).WriteLines(Header() << Entry("1", "x")));
    CSysAuditResults results;
    EXPECT_TRUE(results.Load(strPath));
    EXPECT_TRUE(results.IsValid());
    EXPECT_EQ(results.GetItems(), QStringList({"1\tx\tx descr"}));

    CSysAuditResults other;
    EXPECT_TRUE(other.Load(dir.filePath("missing.txt")));
    EXPECT_FALSE(other.IsValid());
    EXPECT_TRUE(other.GetLines().isEmpty());
    EXPECT_FALSE(results.IsSameType(other));
    other.Parse(Header() << "@REMARK      : another run");
    EXPECT_TRUE(results.IsSameType(other));
    other.Parse(QStringList(Header()).replaceInStrings("Accounts", "accounts"));
    EXPECT_FALSE(results.IsSameType(other));
}

// A FIFO chosen as the results file or the style sheet is refused at once, as a file that cannot
// be read, rather than holding up the window until a writer comes.
TEST(SysAuditResults, APipeChosenAsAFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const CFifo fifo(dir.filePath("audit.txt"));
    CSysAuditResults results;
    bool bLoaded = false;
    EXPECT_TRUE(fifo.ReturnsByItself([&] { bLoaded = results.Load(fifo.Path()); }));
    EXPECT_TRUE(bLoaded); // not too large to show: shown as an invalid file
    EXPECT_FALSE(results.IsValid());
    std::optional<QString> strStyleSheet = QString();
    EXPECT_TRUE(fifo.ReturnsByItself([&] { strStyleSheet = CSysAuditCompare::ReadStyleSheet(fifo.Path()); }));
    EXPECT_FALSE(strStyleSheet.has_value());
}

// Results files come from other programs: one that is UTF-8 throughout is read as UTF-8, any other
// in the ANSI code page.
TEST(SysAuditResults, ReadsAUtf8FileAsUtf8AndAnyOtherAsAnsi)
{
    struct CASE
    {
        const char* pszName;
        QByteArray start; // before the first line
        QByteArray remark;
        const char16_t* pszRemark;
    };
    const CASE CASES[] = {
        {"UTF-8", "", "M\xC3\xBCller \xE2\x82\xAC 5", u"M\u00FCller \u20AC 5"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF", "M\xC3\xBCller", u"M\u00FCller"},
        {"Windows-1252", "", "M\xFCller \x80 5", u"M\u00FCller \u20AC 5"},
        {"ASCII", "", "Mueller", u"Mueller"},
        // One byte that is no UTF-8 makes the whole file ANSI, also where it looks like UTF-8.
        {"UTF-8 cut short", "", "M\xC3\xBCller M\xC3", u"M\u00C3\u00BCller M\u00C3"},
    };
    QTemporaryDir dir;
    for (const CASE& c : CASES) {
        const QString strPath = dir.filePath("audit.txt");
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.start + Header().join("\r\n").toLatin1() + "\r\n@REMARK      : " + c.remark + "\r\n");
        file.close();
        CSysAuditResults results;
        EXPECT_TRUE(results.Load(strPath)) << c.pszName;
        EXPECT_TRUE(results.IsValid()) << c.pszName;
        EXPECT_EQ(results.GetTitle(), "Local users") << c.pszName;
        EXPECT_EQ(results.GetRemark(), QString::fromUtf16(c.pszRemark)) << c.pszName;
        // The lines a stored result keeps: decoded the same way, without CR or byte order mark.
        EXPECT_EQ(results.GetLines(), Header() << "@REMARK      : " + QString::fromUtf16(c.pszRemark))
            << c.pszName;
    }
}

// A file larger than the bound is not read at all; one of exactly that size is.
TEST(SysAuditResults, AFileLargerThanTheBoundIsNotRead)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("audit.txt");
    for (const qint64 nSize : {CSysAuditResults::MAX_FILE_BYTES, CSysAuditResults::MAX_FILE_BYTES + 1}) {
        ASSERT_TRUE(CTextFile(strPath).WriteLines(Header()));
        QFile file(strPath);
        ASSERT_TRUE(file.resize(nSize)); // the rest is one long line of zero bytes
        CSysAuditResults results;
        const bool bRead = results.Load(strPath);
        EXPECT_EQ(bRead, nSize <= CSysAuditResults::MAX_FILE_BYTES) << nSize;
        EXPECT_EQ(results.IsValid(), bRead) << nSize;
        EXPECT_EQ(results.GetLines().size(), bRead ? Header().size() + 1 : 0) << nSize;
    }
}

TEST(SysAuditResults, SortsByNameWithTheUnderscoreInTheKey)
{
    QStringList astrLines = Header();
    for (const char* pName : {"b", "a", "a_x", "aa", "aZ", "a b", "a"})
        astrLines << Entry(pName, pName);
    CSysAuditResults results = Parsed(astrLines);
    results.SortItems();
    QStringList astrKeys;
    for (const QString& strItem : results.GetItems())
        astrKeys.append(strItem.section(u'\t', 0, 0));
    // Keys "a_0000000001" ...: a blank and capitals come before "_", small letters after.
    EXPECT_EQ(astrKeys, QStringList({"a b", "aZ", "a", "a", "a_x", "aa", "b"}));
    EXPECT_EQ(results.GetItems()[2], "a\ta\ta descr");
}

TEST(SysAuditResults, FlagsAndFilters)
{
    QStringList astrLines = Header() << "@DESCR_FLAGS : R=Read:W=Write:X:=odd";
    astrLines << Entry("1", "one", {"read", "R", "write", "RW"})
              << Entry("2", "two", {"read", "R-", "read", "W"}) << Entry("3", "three", {"exec", "X"})
              << Entry("4", "four");
    const CSysAuditResults results = Parsed(astrLines);

    QStringList astrNames;
    QStringList astrDescriptions;
    results.GetFlags(astrNames, astrDescriptions);
    EXPECT_EQ(astrNames, QStringList({"exec", "read", "write"}));
    EXPECT_EQ(astrDescriptions, QStringList({"X", "W", "RW"})); // the last "read" wins

    struct Case
    {
        BOOL bMatchAll;
        QStringList astrChosen;
        BOOL bByDescription;
        QStringList expected;
    };
    const Case CASES[] = {
        // By value names: a value named twice does not stand in for a second chosen name, and a
        // name chosen twice counts once.
        {TRUE, {"read", "write"}, FALSE, {"1\tone\tone descr\tread\tR\twrite\tRW"}},
        {TRUE,
         {"read", "read"},
         FALSE,
         {"1\tone\tone descr\tread\tR\twrite\tRW", "2\ttwo\ttwo descr\tread\tR-\tread\tW"}},
        {FALSE, {"exec", "none"}, FALSE, {"3\tthree\tthree descr\texec\tX"}},
        {TRUE, {}, FALSE, results.GetItems()},
        {FALSE, {}, FALSE, {}},
        // By description: only the matching values stay; an entry without one goes.
        {TRUE, {"R", "W"}, TRUE, {"1\tone\tone descr\twrite\tRW"}},
        {FALSE, {"W"}, TRUE, {"1\tone\tone descr\twrite\tRW", "2\ttwo\ttwo descr\tread\tW"}},
        {TRUE, {}, TRUE, results.GetItems()},
        {FALSE, {}, TRUE, {}},
    };
    for (const Case& c : CASES) {
        CSysAuditResults copy = results;
        copy.Filter(c.bMatchAll, c.astrChosen, c.bByDescription);
        EXPECT_EQ(copy.GetItems(), c.expected)
            << c.bMatchAll << " " << c.astrChosen.join(',').toStdString() << " " << c.bByDescription;
    }
    CSysAuditResults all = results;
    all.FilterAll({"read", "write"}, FALSE);
    CSysAuditResults any = results;
    any.FilterAny({"exec"}, FALSE);
    EXPECT_EQ(all.GetItems().size(), 1);
    EXPECT_EQ(any.GetItems().size(), 1);

    EXPECT_EQ(results.DescribeFlags({"W", "X", "Q", "R"}), "W (Write), X, R (Read)");
    EXPECT_EQ(results.DescribeFlags({"=odd"}), "=odd");
}
