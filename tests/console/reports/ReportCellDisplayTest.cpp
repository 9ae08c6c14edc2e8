/*
 * Tests the pure display logic of report rows: the text and full text of a cell, the row image,
 * and the row colours from highlighting. Cell texts are tabled per column code for each record
 * kind, under a fixed en_US locale and a fake clock at NOW, with the records built fresh by Cell
 * for each case. CRowHighlighter is built from HIGHLIGHT_SETTINGS, a highlighting switch, a
 * current time and a key-to-time lookup, and it returns band or age colours for a row index and a
 * key. The last test reads the settings from the client profile, changes them, and restores the
 * defaults it found.
 */
#include "console/reports/ReportCellDisplay.h"

#include "Common/ClientSettings.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// NOW is the fake clock's time, and WRITTEN lies a day earlier; the sortable form is
// year-month-day with a 24-hour time.
const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));
const COleDateTime WRITTEN(2026, 1, 14, 9, 5, 7);
const QString WRITTEN_SORTABLE = QStringLiteral("2026-01-14 09:05:07");
// A prime key that a signed 32-bit reading would make negative.
constexpr int KEY_HIGH = int(0x80000005u);

QString Locale(const COleDateTime& dt)
{
    // Locale-form expectations come from the same formatter, so they follow the en_US scope rather
    // than a fixed string.
    return CLogRecordOther::FormatDateTime(dt);
}

// One cell: the record is built by the row, the texts are asked of the cell display.
struct CELL_CASE
{
    const char* pszName;
    std::function<void(ColumnCode, BOOL, QString&, QString&)> text;
    ColumnCode nCode;
    BOOL bSort;
    QString strText;
    // Empty: the same as strText.
    QString strFull = {};
};

// Each call builds and fills a new record, so no case sees state left by another; fill is captured
// by value and outlives the caller's lambda.
template <typename Record> auto Cell(std::function<void(Record&)> fill)
{
    return [fill](ColumnCode nCode, BOOL bSort, QString& strText, QString& strFull) {
        Record record;
        fill(record);
        CReportCellDisplay::GetCellText(record, nCode, bSort, strText, strFull);
    };
}

TEST(ReportCellDisplay, CellTextsOfEveryKind)
{
    CLocaleScope locale(QStringLiteral("en_US"));
    CFakeClock clock(NOW);
    const auto windows = Cell<CLogRecordWindows>([](CLogRecordWindows& r) {
        r.GetPrimeKey() = KEY_HIGH;
        r.GetFlags() = 0x1A;
        r.GetTimeWritten() = WRITTEN;
        // Type 32 is shown as its plain number in the cases below.
        r.GetEventType() = 32;
        // Only the low word is shown: 0x0457 is 1111.
        r.GetEventID() = 0x40000457;
        r.GetText() = QStringLiteral("a\tb\r\nc\rd\ne");
    });
    const auto syslog = Cell<CLogRecordSyslog>([](CLogRecordSyslog& r) {
        r.GetPrimeKey() = 42;
        r.GetTimestamp() = WRITTEN;
        r.GetMessage() = QStringLiteral("disk full");
    });
    const auto snmp = Cell<CLogRecordSNMP>([](CLogRecordSNMP& r) {
        r.GetFlags() = 0xBEEF;
        r.GetTimestamp() = QStringLiteral("0:01:02.03");
    });
    const auto vms = Cell<CLogRecordOpenVMS>([](CLogRecordOpenVMS& r) {
        r.GetTimeWritten() = WRITTEN;
        // The trailing spaces are trimmed in the shown text.
        r.GetUsername() = QStringLiteral("SYSTEM      ");
    });
    const auto all = Cell<CLogRecordALL>([](CLogRecordALL& r) {
        r.GetTimestamp() = WRITTEN;
        r.GetRecordType() = QStringLiteral("OpenVMS");
        r.GetRecordText() = QStringLiteral("x\n  y");
    });
    auto other = [](const QString& strType, const QString& strText) {
        return Cell<CLogRecordOther>([=](CLogRecordOther& r) {
            r.GetPrimeKey() = KEY_HIGH;
            r.GetFlags() = 0xC140FFB1;
            r.GetRead() = 3;
            r.GetTimestamp() = WRITTEN;
            r.GetRecordType() = strType;
            r.GetRecordText() = strText;
            r.GetString32001() = QStringLiteral("s32");
            r.GetMemo004() = QStringLiteral("memo");
            r.GetDate001() = WRITTEN;
            // Shown as unsigned: -1 becomes 4294967295.
            r.GetInteger001() = -1;
            r.GetInteger006() = 77;
        });
    };
    const auto otherPlain = other(QStringLiteral("Custom"), QStringLiteral("p\nq"));

    // Sortable numbers are zero-padded to ten digits, so the key 2147483653, already ten digits,
    // looks the same both ways. In Windows text a tab becomes a space and CRLF, CR or LF each
    // become a comma; in OpenVMS text a newline with its leading spaces becomes ", ". Other rows
    // fold their text only when the type is exactly "Windows" or "OpenVMS", case included, and
    // their timestamps and dates keep the locale form even while sorting.
    const CELL_CASE CASES[] = {
        {"windows key above 2^31", windows, 0x00, FALSE, "2147483653"},
        {"windows key sortable", windows, 0x00, TRUE, "2147483653"},
        {"windows flags", windows, 0x01, FALSE, "0000001A"},
        {"windows written", windows, 0x0B, FALSE, Locale(WRITTEN)},
        {"windows written sortable", windows, 0x0B, TRUE, WRITTEN_SORTABLE},
        {"windows id low word", windows, 0x0F, FALSE, "1111"},
        {"windows unnamed type", windows, 0x10, FALSE, "32"},
        {"windows text folded, full text kept", windows, 0x12, FALSE, "a b,c,d,e", "a\tb\r\nc\rd\ne"},
        {"syslog key sortable", syslog, 0x14, TRUE, "0000000042"},
        {"syslog message", syslog, 0x1F, FALSE, "disk full"},
        {"syslog timestamp", syslog, 0x19, TRUE, WRITTEN_SORTABLE},
        {"snmp internal flags are its own", snmp, 0x22, FALSE, "0000BEEF"},
        {"snmp timestamp as stored", snmp, 0x26, FALSE, "0:01:02.03"},
        {"openvms archived", vms, 0x43, FALSE, Locale(WRITTEN)},
        {"openvms archived sortable", vms, 0x43, TRUE, WRITTEN_SORTABLE},
        {"openvms user name unpadded", vms, 0x48, FALSE, "SYSTEM"},
        {"all timestamp stays in locale form", all, 0x38, TRUE, Locale(WRITTEN)},
        {"all openvms text folded", all, 0x3C, FALSE, "x, y", "x\n  y"},
        {"other key", otherPlain, 0x4B, FALSE, "2147483653"},
        {"other key sortable", otherPlain, 0x4B, TRUE, "2147483653"},
        {"other flags", otherPlain, 0x4C, FALSE, "C140FFB1"},
        {"other read", otherPlain, 0x4D, FALSE, "Yes"},
        {"other timestamp in locale form while sorting", otherPlain, 0x50, TRUE, Locale(WRITTEN)},
        {"other text of another type as stored", otherPlain, 0x53, FALSE, "p\nq", "p\nq"},
        {"other windows text", other("Windows", "a\tb\r\nc"), 0x53, FALSE, "a b,c", "a\tb\r\nc"},
        {"other openvms text", other("OpenVMS", "x\n  y"), 0x53, FALSE, "x, y", "x\n  y"},
        {"other type compared with case", other("windows", "a\tb"), 0x53, FALSE, "a\tb", "a\tb"},
        {"other first string", otherPlain, 0x54, FALSE, "s32"},
        {"other last memo", otherPlain, 0x7B, FALSE, "memo"},
        {"other date while sorting", otherPlain, 0x7C, TRUE, Locale(WRITTEN)},
        {"other integer unsigned", otherPlain, 0x80, FALSE, "4294967295"},
        {"other last integer", otherPlain, 0x85, FALSE, "77"},
        // Numbers sort as texts too: while sorting they have the leading zeros of the keys.
        {"other integer sortable", otherPlain, 0x85, TRUE, "0000000077"},
        {"windows id sortable", windows, 0x0F, TRUE, "0000001111"},
        // A code of another kind, or past the Other codes, gives no text.
        {"windows asked for a syslog code", windows, 0x1F, FALSE, ""},
        {"other asked for a windows code", otherPlain, 0x00, FALSE, ""},
        {"other asked for an audit code", otherPlain, 0x86, FALSE, ""},
    };
    for (const CELL_CASE& c : CASES) {
        SCOPED_TRACE(c.pszName);
        // Both outputs start stale, so every case must overwrite both, including the cases that
        // give no text.
        QString strText = QStringLiteral("stale");
        QString strFull = QStringLiteral("stale");
        c.text(c.nCode, c.bSort, strText, strFull);
        EXPECT_EQ(strText, c.strText);
        // An empty strFull in a case means the full text equals the shown text.
        EXPECT_EQ(strFull, c.strFull.isEmpty() ? c.strText : c.strFull);
    }
}

TEST(ReportCellDisplay, UnreadableDateShowsNoTextInsteadOfFailing)
{
    CLogRecordOther record;
    record.GetTimestamp().SetStatus(COleDateTime::invalid);
    QString strText;
    QString strFull = {};
    // An invalid date gives an empty cell text.
    CReportCellDisplay::GetCellText(record, 0x50, FALSE, strText, strFull);
    EXPECT_EQ(strText, "");
    // Same record: the default read mark shows as "No".
    CReportCellDisplay::GetCellText(record, 0x4D, FALSE, strText, strFull);
    EXPECT_EQ(strText, "No");
}

TEST(ReportCellDisplay, RowImages)
{
    const struct
    {
        ReportPlatform nPlatform;
        int nRowType;
        int nImage;
    } CASES[] = {
        {PLATFORM_WINDOWS, 1, 4}, {PLATFORM_WINDOWS, 2, 2},  {PLATFORM_WINDOWS, 4, 0},
        {PLATFORM_WINDOWS, 8, 6}, {PLATFORM_WINDOWS, 16, 8}, {PLATFORM_WINDOWS, 0, 0},
        {PLATFORM_WINDOWS, 3, 0}, {PLATFORM_OPENVMS, 0, 0},  {PLATFORM_SYSLOG, 0, 4},
        {PLATFORM_SYSLOG, 3, 4},  {PLATFORM_SYSLOG, 4, 2},   {PLATFORM_SYSLOG, 5, 0},
        {PLATFORM_SYSLOG, 7, 0},  {PLATFORM_SYSLOG, -1, 0},  {PLATFORM_SNMP, 0, 10},
        {PLATFORM_OTHER, 0, 10},  {PLATFORM_ALL, 6, 6},      {PLATFORM_ALL, 8, 8},
    };
    // Windows types 1, 2, 4, 8 and 16 map to images 4, 2, 0, 6 and 8, and 0 and 3 give 0; Syslog 0
    // to 3 give 4, 4 gives 2, and 5, 7 and -1 give 0; SNMP and Other give 10.
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.nPlatform << "/" << c.nRowType);
        EXPECT_EQ(CReportCellDisplay::GetRowImage(c.nPlatform, c.nRowType), c.nImage);
    }
}

// ---- Highlighting ----------------------------------------------------------------------------------

constexpr COLORREF DEFAULT = REPORT_DEFAULT_COLOUR;
// COLORREF keeps red in the low byte, then green, then blue, so 0x00FF00 is green and 0x00FFFF is
// yellow.
constexpr COLORREF GREY = 0xEFEFEF;
constexpr COLORREF GREEN = 0x00FF00;
constexpr COLORREF YELLOW = 0x00FFFF;

// The rows' times as the view gives them: an invalid time for a key without one.
CRowHighlighter::RowTimeSource TimesOf(const QHash<DWORD, QDateTime>& times)
{
    // The lambda keeps a reference to the hash, which must outlive the highlighter; a key without
    // an entry yields an invalid QDateTime.
    return [&times](DWORD dwKey) { return times.value(dwKey); };
}

HIGHLIGHT_SETTINGS Settings(int nOption, BOOL bNew, BOOL bOld)
{
    HIGHLIGHT_SETTINGS settings;
    settings.nOption = nOption;
    settings.bNew = bNew;
    settings.bOld = bOld;
    return settings;
}

TEST(ReportCellDisplay, BandsAlternateInPairs)
{
    const QHash<DWORD, QDateTime> times;
    // Option 0 and no times: only the banding can show.
    const CRowHighlighter highlighter(Settings(0, TRUE, TRUE), true, NOW, TimesOf(times));
    const COLORREF EXPECTED[] = {DEFAULT, DEFAULT, GREY,    GREY,    DEFAULT, DEFAULT,
                                 GREY,    GREY,    DEFAULT, DEFAULT, GREY,    GREY};
    // Row i is grey when i / 2 is odd: row 2 gives 1, grey, and row 5 gives 2, default; text is 0
    // on grey and the default colour otherwise.
    for (int i = 0; i < int(std::size(EXPECTED)); ++i) {
        SCOPED_TRACE(i);
        const ROW_COLOURS colours = highlighter.RowColours(i, 1);
        EXPECT_EQ(colours.crBackground, EXPECTED[i]);
        EXPECT_EQ(colours.crText, EXPECTED[i] == GREY ? 0u : DEFAULT);
    }
}

TEST(ReportCellDisplay, AgeColoursAtAFixedNow)
{
    // Row 2 lies in a grey band, so a band colour shows as grey.
    constexpr int ROW = 2;
    // The new colour holds while the age is under the new limit (4:59 green, 5:00 not); the old
    // colour runs from there to the old limit (10 minutes yellow, 40 grey). With new off, young
    // rows take the old colour, and a time in the future, a negative age, counts as new.
    const struct
    {
        const char* pszName;
        HIGHLIGHT_SETTINGS settings;
        bool bBox;
        // Age in seconds; -1 no entry in the time map, -2 an entry without a valid time.
        qint64 nAge;
        COLORREF crBackground;
    } CASES[] = {
        {"new row", Settings(1, TRUE, FALSE), true, 4 * 60, GREEN},
        {"new row one second before its limit", Settings(1, TRUE, FALSE), true, 5 * 60 - 1, GREEN},
        {"exactly at the new limit", Settings(1, TRUE, FALSE), true, 5 * 60, GREY},
        {"exactly at the new limit, old on", Settings(1, TRUE, TRUE), true, 5 * 60, YELLOW},
        {"old row", Settings(1, TRUE, TRUE), true, 10 * 60, YELLOW},
        {"older than old", Settings(1, TRUE, TRUE), true, 40 * 60, GREY},
        {"old only marks every young row", Settings(1, FALSE, TRUE), true, 60, YELLOW},
        {"box cleared", Settings(1, TRUE, TRUE), false, 60, GREY},
        {"option not 1", Settings(2, TRUE, TRUE), true, 60, GREY},
        {"no time", Settings(1, TRUE, TRUE), true, -1, GREY},
        {"time that could not be read", Settings(1, TRUE, TRUE), true, -2, GREY},
        {"time in the future", Settings(1, TRUE, FALSE), true, -3600, GREEN},
    };
    // The same high key as above, taken as a DWORD key.
    constexpr DWORD KEY = 0x80000005u;
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        QHash<DWORD, QDateTime> times;
        // -2 stores an invalid QDateTime, while -1 stores nothing; both fall back to the band
        // colour.
        if (c.nAge == -2)
            times.insert(KEY, QDateTime());
        else if (c.nAge != -1)
            times.insert(KEY, NOW.addSecs(-c.nAge));
        const CRowHighlighter highlighter(c.settings, c.bBox, NOW, TimesOf(times));
        EXPECT_EQ(highlighter.RowColours(ROW, KEY).crBackground, c.crBackground);
    }
}

TEST(ReportCellDisplay, ProfileGivesSettingsAndColours)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    // These are the profile defaults, read before any value is set.
    const HIGHLIGHT_SETTINGS defaults = HIGHLIGHT_SETTINGS::Read();
    EXPECT_EQ(defaults.nOption, 1);
    EXPECT_FALSE(defaults.bNew);
    EXPECT_FALSE(defaults.bOld);
    EXPECT_EQ(defaults.nNewMinutes, 5);
    EXPECT_EQ(defaults.nOldMinutes, 30);
    EXPECT_EQ(defaults.crNew, GREEN);
    EXPECT_EQ(defaults.crOld, YELLOW);
    EXPECT_EQ(defaults.crNewText, 0u);
    EXPECT_EQ(defaults.crOldText, 0u);

    pSettings->SetInt(QStringLiteral("Highlight::New"), 1);
    pSettings->SetInt(QStringLiteral("Highlight::Old"), 1);
    pSettings->SetInt(QStringLiteral("Highlight::NewMinutes"), 1);
    pSettings->SetInt(QStringLiteral("Highlight::OldMinutes"), 2);
    pSettings->SetInt(QStringLiteral("Highlight::NewColour"), 0x0000FF);
    pSettings->SetInt(QStringLiteral("Highlight::NewText"), 0xFFFFFF);
    pSettings->SetInt(QStringLiteral("Highlight::OldColour"), 0xFF0000);
    pSettings->SetInt(QStringLiteral("Highlight::OldText"), 0x00FF00);
    // Ages of 30, 90 and 150 seconds against a new limit of 1 minute and an old limit of 2.
    const QHash<DWORD, QDateTime> times = {
        {1, NOW.addSecs(-30)}, {2, NOW.addSecs(-90)}, {3, NOW.addSecs(-150)}};
    const CRowHighlighter highlighter(HIGHLIGHT_SETTINGS::Read(), true, NOW, TimesOf(times));
    // Back to the defaults for the other tests of the process.
    pSettings->SetInt(QStringLiteral("Highlight::New"), 0);
    pSettings->SetInt(QStringLiteral("Highlight::Old"), 0);
    pSettings->SetInt(QStringLiteral("Highlight::NewMinutes"), 5);
    pSettings->SetInt(QStringLiteral("Highlight::OldMinutes"), 30);
    pSettings->SetInt(QStringLiteral("Highlight::NewColour"), int(GREEN));
    pSettings->SetInt(QStringLiteral("Highlight::NewText"), 0);
    pSettings->SetInt(QStringLiteral("Highlight::OldColour"), int(YELLOW));
    pSettings->SetInt(QStringLiteral("Highlight::OldText"), 0);

    // Key 1 gets the new background and text colours and key 2 the old ones; key 3, past 2
    // minutes, expects a value-initialised ROW_COLOURS.
    EXPECT_EQ(highlighter.RowColours(0, 1), (ROW_COLOURS{0x0000FF, 0xFFFFFF}));
    EXPECT_EQ(highlighter.RowColours(0, 2), (ROW_COLOURS{0xFF0000, 0x00FF00}));
    EXPECT_EQ(highlighter.RowColours(0, 3), ROW_COLOURS{});
}

} // namespace
