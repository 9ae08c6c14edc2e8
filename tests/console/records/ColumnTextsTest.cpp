/*
 * Checks how each kind of log record turns its members into list texts through GetColumnText,
 * which fills a shown text and a full text for one column code, in a display form and a sortable
 * form. CheckTexts drives every column case through both forms, and the ColumnTexts fixture pins a
 * month-first locale so date-times have a known shape. Later tests cover the column table, the
 * severity level and name of each kind, and the All Data summary that SetFromWindows,
 * SetFromSyslog, SetFromSNMP and SetFromOpenVMS build. The last tests cover the numbered-line text
 * form written by WriteText and parsed by ReadText, including a round trip in several locales.
 */
#include "console/records/LogRecords.h"

#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Day 13 cannot be read as a month, so a swapped day and month would show; hour 14 checks the
// switch to "2:05:09 PM" in the 12-hour display.
const COleDateTime MARCH_13(2026, 3, 13, 14, 5, 9);
// Single-digit month, day and hours check the padding: unpadded "1/2/2026 3:04:05 AM" in the
// display, zero-padded "2026-01-02 03:04:05" in the sortable text.
const COleDateTime JANUARY_2(2026, 1, 2, 3, 4, 5);

// One column of a record: the text as listed and as sorted, and the full text where it differs.
struct TextCase
{
    // Codes outside the record's own range are listed too, with an empty text, because
    // GetColumnText must then empty both outputs.
    ColumnCode nCode;
    const char16_t* pText;
    const char16_t* pSortable = nullptr; // nullptr: the same as pText
    const char16_t* pFullText = nullptr; // nullptr: the same as the text
};

// Each case is checked twice, as display and as sortable; a missing pSortable falls back to pText,
// and a missing pFullText falls back to whichever text that pass expects.
template <typename Record> void CheckTexts(const Record& record, const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        for (const BOOL bSortable : {FALSE, TRUE}) {
            // The trace names the code in hex and the pass, so a failure shows which of the two
            // calls broke.
            SCOPED_TRACE(testing::Message()
                         << "code 0x" << std::hex << int(c.nCode) << (bSortable ? " sortable" : ""));
            const QString strExpected = QString::fromUtf16(bSortable && c.pSortable ? c.pSortable : c.pText);
            // Both outputs start as "stale" so the test proves GetColumnText overwrites them, also
            // where it must leave them empty.
            QString strText = QStringLiteral("stale");
            QString strFull = QStringLiteral("stale");
            record.GetColumnText(c.nCode, bSortable, strText, strFull);
            EXPECT_EQ(strText, strExpected);
            // pFullText, where given, is the same for both passes: the full text never takes the
            // sortable form.
            EXPECT_EQ(strFull, c.pFullText ? QString::fromUtf16(c.pFullText) : strExpected);
        }
    }
}

class ColumnTexts : public testing::Test
{
protected:
    // The date-times of the list are the user's; pinned here to a month-first locale.
    CLocaleScope m_locale{QStringLiteral("en_US")};
};

} // namespace

TEST_F(ColumnTexts, Windows)
{
    CLogRecordWindows r;
    // The display shows the key as is, while the sortable text pads it to ten digits so that text
    // order matches number order (42 before 100).
    r.GetPrimeKey() = 42;
    // Flags show as eight upper-case hex digits in both forms: 0x1A2B gives "00001A2B".
    r.GetFlags() = 0x1A2B;
    // Any non-zero Read shows "Yes"; zero shows "No".
    r.GetRead() = 1;
    r.GetReceivedAddress() = QStringLiteral("10.0.0.1");
    r.GetReceivedName() = QStringLiteral("gw");
    r.GetHostComputerName() = QStringLiteral("agent1");
    r.GetHostDescription() = QStringLiteral("Agent one");
    r.GetMachineName() = QStringLiteral("PC1");
    r.GetLogfile() = QStringLiteral("System");
    r.GetArchived() = MARCH_13;
    r.GetTimeGenerated() = JANUARY_2;
    r.GetTimeWritten() = MARCH_13;
    r.GetRecordNumber() = 7;
    r.GetSourceName() = QStringLiteral("Srv");
    r.GetEventCategory() = QStringLiteral("None");
    // Only the low 16 bits are shown: 0xC0001234 keeps 0x1234, which is 4660, padded to
    // "0000004660" for sorting.
    r.GetEventID() = int(0xC0001234u); // facility and severity bits above the id
    r.GetEventType() = 32;             // no name: shown as its number
    r.GetUsername() = QStringLiteral("bob");
    // In the shown text a tab becomes a blank and each line break (CR LF, CR or LF alone) becomes
    // a comma, giving "a b,c,d,e"; the full text keeps the original.
    r.GetText() = QStringLiteral("a\tb\r\nc\rd\ne");
    r.GetData() = QStringLiteral("00 01");
    CheckTexts(r, {
                      {0x00, u"42", u"0000000042"},
                      {0x01, u"00001A2B"},
                      {0x02, u"Yes"},
                      {0x03, u"10.0.0.1"},
                      {0x04, u"gw"},
                      {0x05, u"agent1"},
                      {0x06, u"Agent one"},
                      {0x07, u"PC1"},
                      {0x08, u"System"},
                      {0x09, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x0A, u"1/2/2026 3:04:05 AM", u"2026-01-02 03:04:05"},
                      {0x0B, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x0C, u"7", u"0000000007"},
                      {0x0D, u"Srv"},
                      {0x0E, u"None"},
                      {0x0F, u"4660", u"0000004660"},
                      {0x10, u"32"},
                      {0x11, u"bob"},
                      {0x12, u"a b,c,d,e", nullptr, u"a\tb\r\nc\rd\ne"},
                      {0x13, u"00 01"},
                      // Codes of other kinds empty both texts.
                      {0x14, u""},
                      {0x3C, u""},
                  });
    // An event type with no severity of its own counts as information.
    EXPECT_EQ(r.GetSeverityLevel(), SEVERITY_INFORMATION);
    // The record's own type name falls back to the number, while GetWindowsTypeName gives
    // "Unknown" for the same 32 in SeverityLevels.
    EXPECT_EQ(r.GetTypeName(), "32");
}

TEST_F(ColumnTexts, Syslog)
{
    CLogRecordSyslog r;
    // Stored in an int this value is negative; the texts read it as unsigned, and at ten digits it
    // needs no padding.
    r.GetPrimeKey() = int(4000000000u); // keys beyond the signed range stay unsigned
    r.GetFlags() = 0;
    r.GetRead() = 0;
    r.GetReceivedAddress() = QStringLiteral("10.0.0.2");
    r.GetReceivedName() = QStringLiteral("router");
    r.GetTimestamp() = JANUARY_2;
    r.GetTimeWritten() = MARCH_13;
    r.GetHostname() = QStringLiteral("host");
    r.GetFacilityName() = QStringLiteral("daemon");
    r.GetSeverityName() = QStringLiteral("warning");
    r.GetProcess() = QStringLiteral("sshd[12]");
    // Syslog messages are not folded: the tab stays in the shown text.
    r.GetMessage() = QStringLiteral("a\tb");
    r.GetOriginal() = QStringLiteral("<28>a\tb");
    CheckTexts(r, {
                      {0x14, u"4000000000", u"4000000000"},
                      {0x15, u"00000000"},
                      {0x16, u"No"},
                      {0x17, u"10.0.0.2"},
                      {0x18, u"router"},
                      {0x19, u"1/2/2026 3:04:05 AM", u"2026-01-02 03:04:05"},
                      {0x1A, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x1B, u"host"},
                      {0x1C, u"daemon"},
                      {0x1D, u"warning"},
                      {0x1E, u"sshd[12]"},
                      {0x1F, u"a\tb"},
                      {0x20, u"<28>a\tb"},
                      {0x00, u""},
                      {0x21, u""},
                  });
}

TEST_F(ColumnTexts, SNMP)
{
    CLogRecordSNMP r;
    r.GetPrimeKey() = 3;
    // 5 still shows "Yes": only zero is "No".
    r.GetRead() = 5;
    // The SNMP time stamp is a string, so both forms return it unchanged rather than as a date.
    r.GetTimestamp() = QStringLiteral("1:02:03.04");
    r.GetTimeWritten() = MARCH_13;
    r.GetTrap() = QStringLiteral("coldStart");
    r.GetCommunity() = QStringLiteral("public");
    r.GetAgentAddress() = QStringLiteral("10.0.0.3");
    r.GetSenderName() = QStringLiteral("sw1");
    r.GetSenderContact() = QStringLiteral("ops");
    r.GetSenderLocation() = QStringLiteral("rack 4");
    r.GetSenderDescription() = QStringLiteral("switch");
    r.GetEnterprise() = QStringLiteral("1.3.6.1.4.1.9");
    r.GetVarOid() = QStringLiteral("1.3.6.1.2.1.1.3.0");
    r.GetVarString() = QStringLiteral("uptime");
    r.GetVarValue() = QStringLiteral("12345");
    CheckTexts(r, {
                      {0x21, u"3", u"0000000003"},
                      {0x23, u"Yes"},
                      {0x26, u"1:02:03.04"}, // the trap's own time stamp, as it came
                      {0x27, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x28, u"coldStart"},
                      {0x29, u"public"},
                      {0x2A, u"10.0.0.3"},
                      {0x2B, u"sw1"},
                      {0x2C, u"ops"},
                      {0x2D, u"rack 4"},
                      {0x2E, u"switch"},
                      {0x2F, u"1.3.6.1.4.1.9"},
                      {0x30, u"1.3.6.1.2.1.1.3.0"},
                      {0x31, u"uptime"},
                      {0x32, u"12345"},
                      {0x33, u""},
                  });
    EXPECT_EQ(r.GetSeverityLevel(), SEVERITY_TRAP);
}

TEST_F(ColumnTexts, AllData)
{
    CLogRecordALL r;
    r.GetPrimeKey() = 9;
    // Read is left unset, so the "No" below is the default of a new record.
    r.GetFlags() = 0xFF;
    r.GetTimestamp() = MARCH_13;
    r.GetRecordType() = QStringLiteral("OpenVMS");
    r.GetSeverity() = QStringLiteral("Information");
    r.GetRecordLink() = QStringLiteral("TAB_VMS_001:9");
    // With record type OpenVMS, the line break and the blanks after it fold into ", ".
    r.GetRecordText() = QStringLiteral("x\n  y");
    CheckTexts(r, {
                      {0x33, u"9", u"0000000009"},
                      {0x34, u"000000FF"},
                      {0x35, u"No"},
                      // The locale form, also where a sortable text is asked for.
                      {0x38, u"3/13/2026 2:05:09 PM"},
                      {0x39, u"OpenVMS"},
                      {0x3A, u"Information"},
                      {0x3B, u"TAB_VMS_001:9"},
                      {0x3C, u"x, y", nullptr, u"x\n  y"},
                      {0x3D, u""},
                  });

    // The text is folded by the type of its detail row, exactly as named.
    struct TypeCase
    {
        // Record type as stored; the folding is chosen by this exact text.
        const char* pType;
        const char* pText;
        // The shown text expected; the full text must always equal pText.
        const char* pShown;
    };
    // Windows folds as in its own record, OpenVMS also squeezes a run of inner blanks into one ("q
    // r" to "q r"), and other types, including the lower-case "windows", are left unchanged, so
    // the match is case-sensitive.
    const TypeCase types[] = {
        {"Windows", "a\tb\r\nc", "a b,c"},
        {"OpenVMS", "p\n   q  r", "p, q r"},
        {"Syslog", "a\tb\nc", "a\tb\nc"},
        {"windows", "a\tb", "a\tb"},
    };
    for (const TypeCase& c : types) {
        r.GetRecordType() = QString::fromUtf8(c.pType);
        r.GetRecordText() = QString::fromUtf8(c.pText);
        QString strText;
        QString strFull;
        // Only the display pass is run here; folding does not depend on the pass.
        r.GetColumnText(0x3C, FALSE, strText, strFull);
        EXPECT_EQ(strText, c.pShown) << c.pType;
        EXPECT_EQ(strFull, c.pText) << c.pType;
    }
}

TEST_F(ColumnTexts, OpenVMS)
{
    CLogRecordOpenVMS r;
    r.GetPrimeKey() = 11;
    r.GetTimestamp() = JANUARY_2;
    r.GetTimeWritten() = MARCH_13;
    r.GetNodename() = QStringLiteral("VAX1");
    r.GetType() = QStringLiteral("LOGFAIL");
    r.GetSubtype() = QStringLiteral("NETWORK");
    r.GetEvent() = QStringLiteral("Login failure");
    // Trailing blanks are trimmed from the user name in both the shown and the full text, unlike
    // the Windows text, whose full text keeps its form.
    r.GetUsername() = QStringLiteral("SYSTEM      ");
    r.GetInformation() = QStringLiteral("info");
    r.GetMessage() = QStringLiteral("msg");
    CheckTexts(r, {
                      {0x3D, u"11", u"0000000011"},
                      {0x3E, u"00000000"},
                      {0x42, u"1/2/2026 3:04:05 AM", u"2026-01-02 03:04:05"},
                      {0x43, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x44, u"VAX1"},
                      {0x45, u"LOGFAIL"},
                      {0x46, u"NETWORK"},
                      {0x47, u"Login failure"},
                      {0x48, u"SYSTEM"},
                      {0x49, u"info"},
                      {0x4A, u"msg"},
                      {0x4B, u""},
                  });
    r.GetUsername() = QStringLiteral("JONES");
    // A name with no trailing blanks comes back unchanged.
    CheckTexts(r, {{0x48, u"JONES"}});
    // GetTimestampText gives the same locale form as the display column.
    EXPECT_EQ(r.GetTimestampText(), "1/2/2026 3:04:05 AM");
}

TEST_F(ColumnTexts, SystemAudit)
{
    CLogRecordSysAudit r;
    r.GetPrimeKey() = 5;
    r.GetTimestampStart() = JANUARY_2;
    r.GetTimestampEnd() = MARCH_13;
    r.GetCategory() = QStringLiteral("Users");
    r.GetTitle() = QStringLiteral("Accounts");
    r.GetRemark() = QStringLiteral("note");
    r.GetSysName() = QStringLiteral("srv");
    r.GetSysPlatform() = QStringLiteral("Linux");
    r.GetSysUsername() = QStringLiteral("root");
    r.GetData() = QStringLiteral("d");
    r.GetFields() = QStringLiteral("f");
    r.GetInput() = QStringLiteral("i");
    // 0x8C to 0x8E all show the remark, and 0x87 stays empty even for a filled record; 0x85 and
    // 0x95 lie just outside the range.
    CheckTexts(r, {
                      {0x86, u"5", u"0000000005"},
                      {0x87, u""},
                      {0x88, u"1/2/2026 3:04:05 AM", u"2026-01-02 03:04:05"},
                      {0x89, u"3/13/2026 2:05:09 PM", u"2026-03-13 14:05:09"},
                      {0x8A, u"Users"},
                      {0x8B, u"Accounts"},
                      {0x8C, u"note"},
                      {0x8D, u"note"},
                      {0x8E, u"note"},
                      {0x8F, u"srv"},
                      {0x90, u"Linux"},
                      {0x91, u"root"},
                      {0x92, u"d"},
                      {0x93, u"f"},
                      {0x94, u"i"},
                      {0x95, u""},
                      {0x85, u""},
                  });
}

TEST_F(ColumnTexts, DateTimesFollowTheUserLocale)
{
    // This scope overrides the fixture's en_US for the rest of the test.
    CLocaleScope german(QStringLiteral("de_DE"));
    CLogRecordSyslog r;
    r.GetTimestamp() = JANUARY_2;
    CheckTexts(r, {{0x19, u"02.01.2026 03:04:05", u"2026-01-02 03:04:05"}});
    // The static FormatDateTime follows the locale too: day first, dots, 24-hour clock.
    EXPECT_EQ(CLogRecordOther::FormatDateTime(MARCH_13), "13.03.2026 14:05:09");
}

// A row without a time (NULL reads as the all-zero date, which is none) or with one out of range
// shows an empty cell, and its sortable text is empty too, so it sorts before every time.
TEST_F(ColumnTexts, RowsWithoutATimeHaveEmptyTexts)
{
    COleDateTime nullDate;
    nullDate.SetStatus(COleDateTime::null);
    // The three cases: the all-zero date, year 50 (out of range) and an explicit null status.
    for (const COleDateTime& date :
         {COleDateTime(0, 0, 0, 0, 0, 0), COleDateTime(50, 1, 1, 0, 0, 0), nullDate}) {
        // A fresh record per case, so no earlier time stamp leaks in.
        CLogRecordSyslog r;
        r.GetTimestamp() = date;
        CheckTexts(r, {{0x19, u""}});
    }
}

TEST(ColumnCodes, TitledColumnsAndRanges)
{
    // The console's column table: a heading for each column of five kinds, none for Other and
    // the system audit.
    int nTitled = 0;
    // The table is dense: every code from 0 to the last system-audit code has an entry whose nCode
    // equals its index.
    for (ColumnCode nCode = 0; nCode <= COLUMN_CODE_SYS_AUDIT_LAST; ++nCode) {
        const COLUMN_DEF* pColumn = FindColumn(nCode);
        ASSERT_NE(pColumn, nullptr) << int(nCode);
        EXPECT_EQ(pColumn->nCode, nCode);
        // An empty title is allowed only from COLUMN_CODE_OTHER_FIRST on.
        if (!pColumn->strTitle.isEmpty())
            ++nTitled;
        else
            EXPECT_GE(nCode, COLUMN_CODE_OTHER_FIRST) << int(nCode);
    }
    // 75 titled columns in all; adding or removing a heading changes this count.
    EXPECT_EQ(nTitled, 75);
    // One past the last code finds no entry.
    EXPECT_EQ(FindColumn(COLUMN_CODE_SYS_AUDIT_LAST + 1), nullptr);
    EXPECT_EQ(ColumnTitle(0x10), "Type");
    EXPECT_EQ(ColumnTitle(0x3E), "Flags");
    // The Syslog flags column is titled "Internal Flags", while the OpenVMS one at 0x3E is just
    // "Flags".
    EXPECT_EQ(ColumnTitle(0x15), "Internal Flags");
    // Columns(kind) is indexed from that kind's first code, so code 0x7C is element 0x7C -
    // COLUMN_CODE_OTHER_FIRST.
    EXPECT_EQ(Columns(ColumnKind::Other)[0x7C - COLUMN_CODE_OTHER_FIRST].strMember, u"Date001");
}

TEST(SeverityLevels, ByKind)
{
    struct WindowsCase
    {
        int nEventType;
        SeverityLevel level;
        const char* pName;
    };
    // Event type 0 ("Success") and types with no name (32) both map to information.
    const WindowsCase windows[] = {
        {0, SEVERITY_INFORMATION, "Success"},
        {1, SEVERITY_ERROR, "Error"},
        {2, SEVERITY_WARNING, "Warning"},
        {4, SEVERITY_INFORMATION, "Information"},
        {8, SEVERITY_AUDIT_SUCCESS, "Audit Success"},
        {16, SEVERITY_AUDIT_FAILURE, "Audit Failure"},
        {32, SEVERITY_INFORMATION, "Unknown"},
    };
    for (const WindowsCase& c : windows) {
        CLogRecordWindows r;
        r.GetEventType() = c.nEventType;
        EXPECT_EQ(r.GetSeverityLevel(), c.level) << c.nEventType;
        EXPECT_EQ(CLogRecordALL::GetWindowsTypeName(c.nEventType), c.pName) << c.nEventType;
    }

    struct SyslogCase
    {
        int nSeverity;
        SeverityLevel level;
        const char* pName;
    };
    // Syslog severities 0 to 3 are errors, 4 a warning, 5 to 7 information; out-of-range values,
    // -1 or 8, are "Unknown" and count as information.
    const SyslogCase syslog[] = {
        {-1, SEVERITY_INFORMATION, "Unknown"},
        {0, SEVERITY_ERROR, "Error"},
        {3, SEVERITY_ERROR, "Error"},
        {4, SEVERITY_WARNING, "Warning"},
        {5, SEVERITY_INFORMATION, "Information"},
        {7, SEVERITY_INFORMATION, "Information"},
        {8, SEVERITY_INFORMATION, "Unknown"},
    };
    for (const SyslogCase& c : syslog) {
        CLogRecordSyslog r;
        r.GetSeverity() = c.nSeverity;
        EXPECT_EQ(r.GetSeverityLevel(), c.level) << c.nSeverity;
        EXPECT_EQ(CLogRecordALL::GetSyslogSeverityName(c.nSeverity), c.pName) << c.nSeverity;
    }

    // The All Data severity text matches a level regardless of case but as a whole text; "Success"
    // and the empty text fall back to information.
    const std::pair<const char*, SeverityLevel> all[] = {
        {"Error", SEVERITY_ERROR},
        {"WARNING", SEVERITY_WARNING},
        {"audit success", SEVERITY_AUDIT_SUCCESS},
        {"Audit failure", SEVERITY_AUDIT_FAILURE},
        {"Success", SEVERITY_INFORMATION},
        {"Audit Failure ", SEVERITY_INFORMATION}, // the whole text must match
        {"", SEVERITY_INFORMATION},
    };
    for (const auto& [pSeverity, level] : all) {
        CLogRecordALL r;
        r.GetSeverity() = QString::fromUtf8(pSeverity);
        EXPECT_EQ(r.GetSeverityLevel(), level) << pSeverity;
    }

    EXPECT_EQ(CLogRecordSNMP().GetSeverityLevel(), SEVERITY_TRAP);
    EXPECT_EQ(CLogRecordOpenVMS().GetSeverityLevel(), SEVERITY_INFORMATION);
    EXPECT_EQ(CLogRecordOther().GetSeverityLevel(), SEVERITY_INFORMATION);
    EXPECT_EQ(CLogRecordALL::GetSNMPSeverityName(), "Information");
    // Only 1 to 3 have names; 0 and 4 are "Unknown".
    const std::pair<int, const char*> other[] = {
        {0, "Unknown"}, {1, "Error"}, {2, "Warning"}, {3, "Information"}, {4, "Unknown"}};
    for (const auto& [nSeverity, pText] : other)
        EXPECT_EQ(CLogRecordOther::GetSeverityText(nSeverity), pText) << nSeverity;
}

// ---- The All Data summary of a detail record ------------------------------------------------------

TEST(AllDataConversion, EachKindFillsItsSummary)
{
    CFakeClock clock;
    // A summary with non-default values, so each SetFrom call is seen to overwrite key, severity
    // and text.
    const auto stale = [] {
        CLogRecordALL all;
        all.GetPrimeKey() = 99;
        all.GetSeverity() = QStringLiteral("stale");
        all.GetRecordText() = QStringLiteral("stale");
        return all;
    };
    const auto checkCommon = [](const CLogRecordALL& all, int nFlags, int nRead) {
        // The summary's own key becomes 0; the source key goes into the record link instead.
        EXPECT_EQ(all.GetPrimeKey(), 0);
        EXPECT_EQ(all.GetFlags(), nFlags);
        EXPECT_EQ(all.GetRead(), nRead);
        EXPECT_EQ(all.GetReceivedAddress(), "10.1.1.1");
        EXPECT_EQ(all.GetReceivedName(), "peer");
    };

    CLogRecordWindows windows;
    windows.GetPrimeKey() = 17;
    windows.GetFlags() = 3;
    windows.GetRead() = 1;
    windows.GetReceivedAddress() = QStringLiteral("10.1.1.1");
    windows.GetReceivedName() = QStringLiteral("peer");
    windows.GetTimeGenerated() = JANUARY_2;
    windows.GetTimeWritten() = MARCH_13;
    windows.GetEventType() = 16;
    // The summary text shows the low 16 bits: 0x80000101 gives EventID = 257.
    windows.GetEventID() = int(0x80000101u);
    windows.GetText() = QStringLiteral("Logon failed");
    windows.GetLogfile() = QStringLiteral("Security");
    windows.GetEventCategory() = QStringLiteral("Logon");
    windows.GetSourceName() = QStringLiteral("Security");
    windows.GetUsername() = QStringLiteral("bob");
    CLogRecordALL all = stale();
    all.SetFromWindows(windows);
    checkCommon(all, 3, 1);
    // The Windows summary takes TimeGenerated, not TimeWritten.
    EXPECT_EQ(all.GetTimestamp(), JANUARY_2);
    EXPECT_EQ(all.GetSeverity(), "Audit Failure");
    EXPECT_EQ(all.GetRecordType(), "Windows");
    EXPECT_EQ(all.GetRecordLink(), "TAB_WINDOWS_001:17");
    // The Windows text is the message followed by logfile, category, source, user and event id in
    // brackets.
    EXPECT_EQ(all.GetRecordText(), "Logon failed (Logfile = Security, Category = Logon, Source = Security, "
                                   "User = bob, EventID = 257)");

    CLogRecordSyslog syslog;
    syslog.GetPrimeKey() = 4711;
    syslog.GetReceivedAddress() = QStringLiteral("10.1.1.1");
    syslog.GetReceivedName() = QStringLiteral("peer");
    syslog.GetSeverity() = 4;
    syslog.GetTimestamp() = JANUARY_2;
    syslog.GetTimeWritten() = MARCH_13;
    // The summary text is the original line, not the parsed message.
    syslog.GetOriginal() = QStringLiteral("<12>disk full");
    all = stale();
    all.SetFromSyslog(syslog);
    checkCommon(all, 0, 0);
    EXPECT_EQ(all.GetTimestamp(), JANUARY_2);
    EXPECT_EQ(all.GetSeverity(), "Warning");
    EXPECT_EQ(all.GetRecordType(), "Syslog");
    EXPECT_EQ(all.GetRecordLink(), "TAB_SYSLOG_001:4711");
    EXPECT_EQ(all.GetRecordText(), "<12>disk full");

    CLogRecordSNMP snmp;
    snmp.GetPrimeKey() = 5;
    snmp.GetReceivedAddress() = QStringLiteral("10.1.1.1");
    snmp.GetReceivedName() = QStringLiteral("peer");
    snmp.GetTimeWritten() = MARCH_13;
    snmp.GetVarValue() = QStringLiteral("42");
    all = stale();
    all.SetFromSNMP(snmp);
    checkCommon(all, 0, 0);
    // SNMP keeps its own time stamp as a string, so the summary takes TimeWritten.
    EXPECT_EQ(all.GetTimestamp(), MARCH_13);
    EXPECT_EQ(all.GetSeverity(), "Information");
    EXPECT_EQ(all.GetRecordType(), "SNMP");
    EXPECT_EQ(all.GetRecordLink(), "TAB_SNMP_001:5");
    // The SNMP summary text is the variable value alone.
    EXPECT_EQ(all.GetRecordText(), "42");

    CLogRecordOpenVMS vms;
    vms.GetPrimeKey() = 6;
    vms.GetReceivedAddress() = QStringLiteral("10.1.1.1");
    vms.GetReceivedName() = QStringLiteral("peer");
    vms.GetTimestamp() = JANUARY_2;
    vms.GetTimeWritten() = MARCH_13;
    vms.GetMessage() = QStringLiteral("Login failure");
    all = stale();
    all.SetFromOpenVMS(vms);
    checkCommon(all, 0, 0);
    // OpenVMS also takes TimeWritten, although its own Timestamp is set.
    EXPECT_EQ(all.GetTimestamp(), MARCH_13);
    EXPECT_EQ(all.GetSeverity(), "Information");
    EXPECT_EQ(all.GetRecordType(), "OpenVMS");
    EXPECT_EQ(all.GetRecordLink(), "TAB_VMS_001:6");
    EXPECT_EQ(all.GetRecordText(), "Login failure");
}

// ---- The numbered-field text form ----------------------------------------------------------------

TEST(RecordTextForm, SyslogLinesAreNumberedInDeclarationOrder)
{
    CLogRecordSyslog r;
    r.GetTimestamp() = COleDateTime(2026, 1, 13, 8, 9, 10);
    r.GetTimeWritten() = COleDateTime(2026, 12, 31, 23, 59, 58);
    r.GetFlags() = 2;
    r.GetRead() = 1;
    r.GetPrimeKey() = 77;
    r.GetFacility() = 4;
    r.GetSeverity() = 3;
    r.GetFacilityName() = QStringLiteral("auth");
    r.GetSeverityName() = QStringLiteral("err");
    r.GetHostname() = QStringLiteral("h");
    r.GetProcess() = QStringLiteral("p");
    r.GetMessage() = QStringLiteral("m");
    r.GetOriginal() = QStringLiteral("o");
    r.GetReceivedAddress() = QStringLiteral("a");
    r.GetReceivedName() = QStringLiteral("n");
    // The list starts non-empty to prove WriteText replaces it rather than appending.
    QStringList astrLines{QStringLiteral("stale")};
    r.WriteText(astrLines);
    EXPECT_EQ(astrLines,
              QStringList({"# Syslog", "000 13-01-2026 08:09:10", "001 31-12-2026 23:59:58", "002 0", "003 0",
                           "004 0", "005 2", "006 1", "007 77", "008 4", "009 3", "010 auth", "011 err",
                           "012 h", "013 p", "014 m", "015 o", "016 a", "017 n"}));
}

// Days above 12 must not swap with the month, whatever the user's date order.
TEST(RecordTextForm, RoundTripKeepsEveryMemberInEveryLocale)
{
    CFakeClock clock;
    for (const char* pLocale : {"en_US", "de_DE", "ja_JP"}) {
        SCOPED_TRACE(pLocale);
        CLocaleScope locale(QString::fromUtf8(pLocale));

        CLogRecordWindows windows;
        // Day 13 in January would not survive a day-month swap in any locale.
        windows.GetArchived() = COleDateTime(2026, 1, 13, 0, 0, 1);
        windows.GetTimeGenerated() = COleDateTime(2025, 12, 31, 23, 59, 59);
        windows.GetTimeWritten() = COleDateTime(2026, 2, 28, 12, 0, 0);
        // -1 checks that negative flags survive the text form.
        windows.GetFlags() = -1;
        windows.GetRead() = 1;
        windows.GetRecordNumber() = 123456;
        windows.GetEventID() = int(0xC0000005u); // negative as an int
        windows.GetEventType() = 16;
        windows.GetPrimeKey() = 5;
        windows.GetLogfile() = QStringLiteral("Security");
        windows.GetMachineName() = QStringLiteral("PC");
        // Inner and trailing blanks and the empty data must come back exactly.
        windows.GetText() = QStringLiteral("text with  blanks ");
        windows.GetData() = QStringLiteral("");
        QStringList astrLines;
        windows.WriteText(astrLines);
        CLogRecordWindows back;
        back.ReadText(astrLines);
        QStringList astrAgain;
        back.WriteText(astrAgain);
        // Writing the read record again must give the same lines, so no member is lost or
        // reformatted.
        EXPECT_EQ(astrAgain, astrLines);
        EXPECT_EQ(back.GetArchived(), windows.GetArchived());
        EXPECT_EQ(back.GetTimeGenerated(), windows.GetTimeGenerated());
        EXPECT_EQ(back.GetEventID(), windows.GetEventID());
        EXPECT_EQ(back.GetFlags(), -1);

        CLogRecordOpenVMS vms;
        vms.GetTimestamp() = COleDateTime(2026, 7, 13, 1, 2, 3);
        vms.GetUsername() = QStringLiteral("SYSTEM  ");
        // The list from the Windows record is reused; WriteText replaces it with the OpenVMS
        // lines.
        vms.WriteText(astrLines);
        EXPECT_EQ(astrLines.at(0), "# OpenVMS");
        CLogRecordOpenVMS vmsBack;
        vmsBack.ReadText(astrLines);
        EXPECT_EQ(vmsBack.GetTimestamp(), vms.GetTimestamp());
        // The text form keeps the trailing blanks that the user name column trims.
        EXPECT_EQ(vmsBack.GetUsername(), "SYSTEM  ");

        CLogRecordSNMP snmp;
        // The SNMP string time stamp must round-trip as text.
        snmp.GetTimestamp() = QStringLiteral("0:00:01");
        snmp.GetTimeWritten() = COleDateTime(2026, 5, 31, 5, 6, 7);
        snmp.WriteText(astrLines);
        EXPECT_EQ(astrLines.at(0), "# SNMP");
        CLogRecordSNMP snmpBack;
        snmpBack.ReadText(astrLines);
        EXPECT_EQ(snmpBack.GetTimeWritten(), snmp.GetTimeWritten());
        EXPECT_EQ(snmpBack.GetTimestamp(), "0:00:01");
    }
}

TEST(RecordTextForm, ReadTextStartsFromAClearedRecord)
{
    CFakeClock clock;
    CLocaleScope locale(QStringLiteral("en_US"));
    CLogRecordSyslog r;
    // Values set before ReadText must not survive: the record is cleared first.
    r.GetHostname() = QStringLiteral("stale");
    r.GetFacility() = 9;
    r.ReadText({
        QStringLiteral("# Syslog"),
        QStringLiteral(""),      // names no member
        QStringLiteral("002 5"), // a reserved member: any non-zero value is 1
        QStringLiteral("014 the message"), QStringLiteral("099 no such member"),
        QStringLiteral("001 1/14/2026 8:09:10 AM"), // not the written form: read in the user's locale
    });
    // With no 000 line the time stamp takes LogRecordNow(), held fixed by the fake clock.
    EXPECT_EQ(r.GetTimestamp(), LogRecordNow());
    // "1/14/2026 8:09:10 AM" is not the dd-MM-yyyy form, so it is parsed in the en_US locale as
    // month first.
    EXPECT_EQ(r.GetTimeWritten(), COleDateTime(2026, 1, 14, 8, 9, 10));
    EXPECT_EQ(r.GetHostname(), "");
    EXPECT_EQ(r.GetMessage(), "the message");
    // No 008 or 009 line, so facility and severity are the cleared record's 1 and 6, not the 9 set
    // before.
    EXPECT_EQ(r.GetFacility(), 1);
    EXPECT_EQ(r.GetSeverity(), 6);
    QStringList astrLines;
    r.WriteText(astrLines);
    EXPECT_EQ(astrLines.at(3), "002 1");
}
