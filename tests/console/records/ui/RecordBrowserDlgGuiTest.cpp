/*
 * Runs the six record browser dialogs against a fake owner that serves records from a vector and
 * logs every row request. A typed test fills three rows for each record kind. It checks the
 * caption, stepping with wrap-around through OnVScroll, the owner's selection following each step,
 * and that an empty list leaves the shown record alone. Further tests cover ClampIndex, the pane
 * and copy texts of the All, Windows and SNMP dialogs, and the Syslog text choice. A last test
 * checks that field labels show plain text. RowText opens a separate dialog on the same owner, so
 * the typed test clears the request log after using it.
 */
#include "console/records/ui/BrowserDlgs.h"

#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The list of a report window as the dialogs see it: its records, and the row it selected last.
template <typename Record> class CFakeOwner : public CBrowserOwner<Record>
{
public:
    int GetBrowserSize() override { return int(m_records.size()); }
    // Logs each request as (row, step) and copies that row's record out. Only a step request moves
    // m_nSelected, as the owner of a stepping dialog would. nRow must be a valid index into
    // m_records.
    void GetBrowserData(int nRow, bool bStep, Record& record) override
    {
        m_requests.emplace_back(nRow, bStep);
        record = m_records[size_t(nRow)];
        if (bStep)
            m_nSelected = nRow;
    }

    std::vector<Record> m_records;
    // Every row request in call order, compared whole in the stepping test.
    std::vector<std::pair<int, bool>> m_requests;
    // Stays -1 until a step request arrives, so a test can tell that opening a dialog selected
    // nothing.
    int m_nSelected = -1;
};

// One fixed time for every record, so the rows differ only in the fields filled from i.
const COleDateTime WHEN(2026, 3, 14, 9, 26, 53);

// Each kind: its dialog, how a record of row i looks, and the field that tells the rows apart.
struct AllKind
{
    using Dlg = CAllBrowserDlg;
    using Record = CLogRecordALL;
    static constexpr const char* CAPTION = "All Browser";
    // The control the tests read to tell which row is shown; each Fill puts i into the text behind
    // it.
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_FROM;
    static void Fill(Record& r, int i)
    {
        r.GetTimestamp() = WHEN;
        r.GetSeverity() = QStringLiteral("Warning");
        r.GetRecordType() = QStringLiteral("Syslog");
        // Row 5 gives "TAB_SYSLOG_001:105", the link line expected in the copy test.
        r.GetRecordLink() = QStringLiteral("TAB_SYSLOG_001:%1").arg(100 + i);
        r.GetReceivedAddress() = QStringLiteral("10.0.0.%1").arg(i);
        r.GetReceivedName() = QStringLiteral("router-%1").arg(i);
        r.GetRecordText() = QStringLiteral("link eth%1 went down\nafter 3 retries").arg(i);
    }
};

struct WindowsKind
{
    using Dlg = CWindowsBrowserDlg;
    using Record = CLogRecordWindows;
    static constexpr const char* CAPTION = "Event Log Browser";
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_COMPUTER;
    static void Fill(Record& r, int i)
    {
        r.GetTimeGenerated() = WHEN;
        // Type 16 is the value TypeText names "Audit failure".
        r.GetEventType() = 16;
        r.GetUsername() = QStringLiteral("LAB\\operator");
        r.GetMachineName() = QStringLiteral("HOST-%1").arg(i);
        r.GetLogfile() = QStringLiteral("Security");
        r.GetSourceName() = QStringLiteral("Security");
        r.GetEventCategory() = QStringLiteral("Logon/Logoff");
        // The Event ID field is expected to show only 529, without the bit set above it.
        r.GetEventID() = 0x40000000 | 529;
        r.GetText() = QStringLiteral("Logon failure:\n\tReason: unknown user name or bad password");
    }
};

struct OpenVMSKind
{
    using Dlg = COpenVMSBrowserDlg;
    using Record = CLogRecordOpenVMS;
    static constexpr const char* CAPTION = "OpenVMS Audit Trail Browser";
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_COMPUTER;
    static void Fill(Record& r, int i)
    {
        r.GetTimestamp() = WHEN;
        r.GetNodename() = QStringLiteral("VAX%1").arg(i);
        r.GetEvent() = QStringLiteral("LOGFAIL");
        r.GetUsername() = QStringLiteral("SYSTEM      ");
        r.GetMessage() = QStringLiteral("Security alarm (SECURITY) on VAX%1\nAuto Login ID: SYSTEM").arg(i);
    }
};

struct OtherKind
{
    using Dlg = COtherBrowserDlg;
    using Record = CLogRecordOther;
    static constexpr const char* CAPTION = "Other Browser";
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_FROM;
    static void Fill(Record& r, int i)
    {
        r.GetTimestamp() = WHEN;
        r.GetSeverity() = QStringLiteral("Information");
        r.GetRecordType() = QStringLiteral("Backup");
        r.GetReceivedAddress() = QStringLiteral("192.168.1.%1").arg(i);
        r.GetReceivedName() = QStringLiteral("backup-%1").arg(i);
        r.GetRecordText() = QStringLiteral("Nightly backup %1 completed").arg(i);
    }
};

struct SnmpKind
{
    using Dlg = CSnmpBrowserDlg;
    using Record = CLogRecordSNMP;
    static constexpr const char* CAPTION = "SNMP Trap Browser";
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_TRAP;
    static void Fill(Record& r, int i)
    {
        r.GetTimeWritten() = WHEN;
        r.GetTrap() = QStringLiteral("linkDown %1").arg(i);
        r.GetAgentAddress() = QStringLiteral("10.1.1.1");
        r.GetCommunity() = QStringLiteral("public");
        // This kind's timestamp member is text; WHEN goes to TimeWritten instead.
        r.GetTimestamp() = QStringLiteral("2 days, 3:04:05");
        r.GetSenderName() = QStringLiteral("core-switch");
        r.GetSenderContact() = QStringLiteral("noc@example.net");
        r.GetSenderLocation() = QStringLiteral("Rack 4");
        r.GetSenderDescription() = QStringLiteral("48-port switch");
        r.GetEnterprise() = QStringLiteral("1.3.6.1.4.1.9");
        // Comma-separated lists; the pane puts each item on its own CR LF line, as the SNMP test
        // checks.
        r.GetVarOid() = QStringLiteral("1.3.6.1.2.1.2.2.1.1, 1.3.6.1.2.1.2.2.1.7");
        r.GetVarString() = QStringLiteral("ifIndex,ifAdminStatus");
        // Row 7 gives "7, 2", shown as the lines "7" and "2".
        r.GetVarValue() = QStringLiteral("%1, 2").arg(i);
    }
};

struct SyslogKind
{
    using Dlg = CSyslogBrowserDlg;
    using Record = CLogRecordSyslog;
    static constexpr const char* CAPTION = "Syslog Browser";
    static constexpr qint32 ROW_FIELD = CRecordBrowserDlg::IDC_PROCESS;
    static void Fill(Record& r, int i)
    {
        r.GetTimestamp() = WHEN;
        r.GetFacilityName() = QStringLiteral("auth");
        r.GetSeverityName() = QStringLiteral("Error");
        r.GetProcess() = QStringLiteral("sshd[%1]").arg(4000 + i);
        r.GetReceivedAddress() = QStringLiteral("10.2.0.%1").arg(i);
        r.GetReceivedName() = QStringLiteral("gateway");
        r.GetMessage() = QStringLiteral("Failed password for root from 10.9.9.%1").arg(i);
        r.GetOriginal() = QStringLiteral("<35>Mar 14 09:26:53 gateway sshd: Failed password");
    }
};

template <typename Kind> class CRecordBrowserKindGuiTest : public CGuiTest
{
protected:
    using Record = typename Kind::Record;

    // An owner with three rows that differ in the kind's row field.
    CFakeOwner<Record> ThreeRows()
    {
        // Returned by value; dialogs built later must point at the caller's copy.
        CFakeOwner<Record> owner;
        for (int i = 0; i < 3; ++i) {
            Record record;
            Kind::Fill(record, i);
            owner.m_records.push_back(record);
        }
        return owner;
    }
    // The text of the row field in row i.
    static QString RowText(CFakeOwner<Record>& owner, int i)
    {
        // A separate dialog shows row i without stepping. It logs an (i, false) request but leaves
        // the owner's selection as it was.
        typename Kind::Dlg dlg(&owner);
        dlg.ShowRecord(i, FALSE);
        return dlg.GetFieldText(Kind::ROW_FIELD);
    }
};

using Kinds = ::testing::Types<AllKind, WindowsKind, OpenVMSKind, OtherKind, SnmpKind, SyslogKind>;
TYPED_TEST_SUITE(CRecordBrowserKindGuiTest, Kinds);

TYPED_TEST(CRecordBrowserKindGuiTest, StepsThroughTheOwnersRowsAndWrapsAround)
{
    auto owner = this->ThreeRows();
    const QString astrRows[] = {this->RowText(owner, 0), this->RowText(owner, 1), this->RowText(owner, 2)};
    // The rows must differ, or a wrong row could pass the comparisons below.
    ASSERT_NE(astrRows[0], astrRows[1]);
    // Drops RowText's requests, so the log checked below holds only the dialog under test.
    owner.m_requests.clear();

    typename TypeParam::Dlg dlg(&owner);
    EXPECT_EQ(dlg.windowTitle(), TypeParam::CAPTION);
    EXPECT_FALSE(dlg.isModal());
    // Opened with no row selected: the last row, and the owner's selection stays.
    dlg.ShowRecord(-1, FALSE);
    dlg.show();
    EXPECT_EQ(dlg.GetCurrentIndex(), 2);
    EXPECT_EQ(dlg.GetFieldText(TypeParam::ROW_FIELD), astrRows[2]);
    EXPECT_EQ(owner.m_nSelected, -1);
    this->Screenshot(&dlg);

    struct STEP
    {
        int nPos;
        int nRow;
    };
    // Next from the last row is the first; previous from the first is the last.
    for (const STEP& step : {STEP{0, 0}, STEP{0, 1}, STEP{1, 0}, STEP{1, 2}}) {
        // Position 0 steps to the next row and 1 to the previous one. From row 2, 0 wraps to row
        // 0, 0 then gives row 1, 1 goes back to row 0, and 1 wraps from row 0 to row 2.
        dlg.OnVScroll(step.nPos);
        EXPECT_EQ(dlg.GetCurrentIndex(), step.nRow);
        EXPECT_EQ(dlg.GetFieldText(TypeParam::ROW_FIELD), astrRows[step.nRow]);
        // Stepping moves the owner's selection with it.
        EXPECT_EQ(owner.m_nSelected, step.nRow);
    }
    // The first request, (2, false), is the opening ShowRecord(-1) resolved to the last row; each
    // step asks with bStep true.
    EXPECT_EQ(owner.m_requests,
              (std::vector<std::pair<int, bool>>{{2, false}, {0, true}, {1, true}, {0, true}, {2, true}}));

    // A position beyond the list shows the first row.
    dlg.ShowRecord(7, FALSE);
    // With three rows, index 7 clamps to 0.
    EXPECT_EQ(dlg.GetCurrentIndex(), 0);
    EXPECT_EQ(dlg.GetFieldText(TypeParam::ROW_FIELD), astrRows[0]);

    // An empty list changes nothing.
    dlg.ShowRecord(1, FALSE);
    // Keeps row 1's copy text to show that nothing is redrawn once the records are gone.
    const QString strCopy = dlg.GetCopyText();
    owner.m_records.clear();
    // With no rows, neither a ShowRecord nor a step changes the current index or the shown record.
    dlg.ShowRecord(0, FALSE);
    dlg.OnVScroll(0);
    EXPECT_EQ(dlg.GetCurrentIndex(), 1);
    EXPECT_EQ(dlg.GetCopyText(), strCopy);
}

class CRecordBrowserGuiTest : public CGuiTest
{
};

TEST_F(CRecordBrowserGuiTest, ClampIndexWrapsBothEnds)
{
    struct CASE
    {
        int nIndex;
        int nCount;
        int nExpected;
    };
    // Negative indexes give the last row: -1 and -3 with 5 rows give 4. Indexes at or past the
    // count give 0, and with one row -1 gives 0.
    for (const CASE& c : {CASE{-1, 5, 4}, CASE{-3, 5, 4}, CASE{0, 5, 0}, CASE{4, 5, 4}, CASE{5, 5, 0},
                          CASE{99, 5, 0}, CASE{-1, 1, 0}})
        EXPECT_EQ(CRecordBrowserDlg::ClampIndex(c.nIndex, c.nCount), c.nExpected)
            << c.nIndex << " " << c.nCount;
}

TEST_F(CRecordBrowserGuiTest, AllDataCopyHoldsTheLabelledLinesAnEmptyLineAndTheTextWithLineFeeds)
{
    CFakeOwner<CLogRecordALL> owner;
    CLogRecordALL record;
    AllKind::Fill(record, 5);
    // The type OpenVMS switches the pane to CR LF line ends; the text mixes LF and CR LF.
    record.GetRecordType() = QStringLiteral("OpenVMS");
    record.GetRecordText() = QStringLiteral("first\nsecond\r\nthird");
    owner.m_records.push_back(record);

    CAllBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);
    // OpenVMS texts show with CR LF; one that has CR LF already keeps it single.
    EXPECT_EQ(dlg.GetPaneText(), QStringLiteral("first\r\nsecond\r\nthird"));

    // OnCopy puts the copy text on the application clipboard, which is read back below.
    dlg.OnCopy();
    const QString strDate = CLogRecordALL::FormatDateTime(WHEN);
    // Labels are padded to one width, and the received name sits on its own indented line under
    // From. An empty line separates the header from the text, which keeps plain LF ends unlike the
    // pane.
    const QString strExpected = QStringLiteral("Date/time: ") + strDate +
                                QStringLiteral("\r\n"
                                               "Severity:  Warning\r\n"
                                               "Link:      TAB_SYSLOG_001:105\r\n"
                                               "Type:      OpenVMS\r\n"
                                               "From:      10.0.0.5\r\n"
                                               "           router-5\r\n"
                                               "\r\n"
                                               "first\nsecond\nthird");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), strExpected);
}

TEST_F(CRecordBrowserGuiTest, SenderNameEqualToTheAddressShowsOneFromLine)
{
    CFakeOwner<CLogRecordSyslog> owner;
    CLogRecordSyslog record;
    SyslogKind::Fill(record, 1);
    // A name equal to the address leaves the second From line empty.
    record.GetReceivedName() = record.GetReceivedAddress();
    owner.m_records.push_back(record);
    // Refilling the same record sets the name back to "gateway" for row 2.
    SyslogKind::Fill(record, 2);
    owner.m_records.push_back(record);

    CSyslogBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_FROM), "10.2.0.1");
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_FROM_NAME), "");
    // The next record's own second line, not the one left over.
    dlg.OnVScroll(0);
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_FROM_NAME), "gateway");
}

TEST_F(CRecordBrowserGuiTest, WindowsTypeAndEventIdTexts)
{
    struct CASE
    {
        int nType;
        const char* pszText;
    };
    // Known type values map to names; any other value, such as 32, shows as its number.
    for (const CASE& c : {CASE{0, "Success"}, CASE{1, "Error"}, CASE{2, "Warning"}, CASE{4, "Information"},
                          CASE{8, "Audit success"}, CASE{16, "Audit failure"}, CASE{32, "32"}})
        EXPECT_EQ(CWindowsBrowserDlg::TypeText(c.nType), c.pszText);

    CFakeOwner<CLogRecordWindows> owner;
    CLogRecordWindows record;
    WindowsKind::Fill(record, 0);
    record.GetEventType() = 32;
    owner.m_records.push_back(record);
    CWindowsBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_TYPE), "32");
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_EVENT_ID), "529");
    EXPECT_EQ(dlg.GetPaneText(), "Logon failure:\r\n\tReason: unknown user name or bad password");
    // The data choices leave the description in the pane.
    dlg.SelectTextChoice(CWindowsBrowserDlg::TEXT_DATA_BYTES);
    EXPECT_EQ(dlg.GetTextChoice(), CWindowsBrowserDlg::TEXT_DATA_BYTES);
    EXPECT_EQ(dlg.GetPaneText(), "Logon failure:\r\n\tReason: unknown user name or bad password");
}

TEST_F(CRecordBrowserGuiTest, SyslogTextChoiceChangesOnlyThePaneAndSurvivesStepping)
{
    CFakeOwner<CLogRecordSyslog> owner;
    for (int i = 0; i < 2; ++i) {
        CLogRecordSyslog record;
        SyslogKind::Fill(record, i);
        record.GetOriginal() = QStringLiteral("<35>original %1").arg(i);
        owner.m_records.push_back(record);
    }
    CSyslogBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);
    dlg.show();
    EXPECT_EQ(dlg.GetPaneText(), "Failed password for root from 10.9.9.0");
    const QString strProcess = dlg.GetFieldText(CRecordBrowserDlg::IDC_PROCESS);

    // A click on the radio button, as the user makes it.
    QRadioButton* pOriginal = nullptr;
    // Finds the choice by its caption, so the click goes through the radio button itself.
    for (QRadioButton* pChoice : dlg.findChildren<QRadioButton*>()) {
        if (pChoice->text() == u"Original Text")
            pOriginal = pChoice;
    }
    ASSERT_NE(pOriginal, nullptr);
    pOriginal->click();
    EXPECT_EQ(dlg.GetPaneText(), "<35>original 0");
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>()->toPlainText(), "<35>original 0");
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_PROCESS), strProcess);
    // The choice redraws only the pane from the record already held. The owner was asked once, by
    // ShowRecord.
    EXPECT_EQ(owner.m_requests.size(), 1u);

    // Stepping keeps TEXT_ORIGINAL, so the pane shows the next row's original text.
    dlg.OnVScroll(0);
    EXPECT_EQ(dlg.GetTextChoice(), CSyslogBrowserDlg::TEXT_ORIGINAL);
    EXPECT_EQ(dlg.GetPaneText(), "<35>original 1");
    Screenshot(&dlg);

    // A screen reader's toggle of the other choice shows its text as the click does.
    QRadioButton* pMessage = nullptr;
    for (QRadioButton* pChoice : dlg.findChildren<QRadioButton*>()) {
        if (pChoice->text() == u"Message")
            pMessage = pChoice;
    }
    ASSERT_TRUE(AccessibleToggle(pMessage));
    EXPECT_TRUE(pMessage->isChecked());
    // Choice 0 is the message text.
    EXPECT_EQ(dlg.GetTextChoice(), 0);
    EXPECT_EQ(dlg.GetPaneText(), "Failed password for root from 10.9.9.1");
}

TEST_F(CRecordBrowserGuiTest, SnmpVariablesShowAsThreeGroupsAndCopyKeepsCrLf)
{
    CFakeOwner<CLogRecordSNMP> owner;
    CLogRecordSNMP record;
    SnmpKind::Fill(record, 7);
    owner.m_records.push_back(record);
    CSnmpBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);

    // The three lists from Fill with i = 7. Each item is on its own CR LF line, with an empty line
    // between lists.
    const QString strVariables = QStringLiteral("1.3.6.1.2.1.2.2.1.1\r\n1.3.6.1.2.1.2.2.1.7\r\n"
                                                "\r\n"
                                                "ifIndex\r\nifAdminStatus\r\n"
                                                "\r\n"
                                                "7\r\n2\r\n");
    EXPECT_EQ(dlg.GetPaneText(), strVariables);
    // The copy pads its labels to the "Date/time:   " width and ends with the variables, after the
    // Enterprise line and an empty line.
    EXPECT_TRUE(dlg.GetCopyText().startsWith(QStringLiteral("Date/time:   ")));
    EXPECT_TRUE(
        dlg.GetCopyText().endsWith(QStringLiteral("Enterprise:  1.3.6.1.4.1.9\r\n\r\n") + strVariables))
        << dlg.GetCopyText().toStdString();

    // Empty members give no lines at all.
    owner.m_records[0].GetVarOid().clear();
    owner.m_records[0].GetVarString().clear();
    owner.m_records[0].GetVarValue() = QStringLiteral("up");
    dlg.ShowRecord(0, FALSE);
    // Empty lists give no item lines, only the separators, so just "up" remains with its CR LF.
    EXPECT_EQ(dlg.GetPaneText(), "\r\n\r\nup\r\n");
}

TEST_F(CRecordBrowserGuiTest, TextsAreShownAsTextNeverAsMarkup)
{
    CFakeOwner<CLogRecordOther> owner;
    CLogRecordOther record;
    OtherKind::Fill(record, 0);
    record.GetSeverity() = QStringLiteral("<b>bold</b>");
    owner.m_records.push_back(record);
    COtherBrowserDlg dlg(&owner);
    dlg.ShowRecord(0, FALSE);
    QLabel* pSeverity = nullptr;
    // Finds the label by its text; only plain text format reads "<b>bold</b>" back unchanged.
    for (QLabel* pLabel : dlg.findChildren<QLabel*>()) {
        if (pLabel->text() == record.GetSeverity())
            pSeverity = pLabel;
    }
    ASSERT_NE(pSeverity, nullptr);
    EXPECT_EQ(pSeverity->textFormat(), Qt::PlainText);
    // Other records have no link.
    EXPECT_EQ(dlg.GetFieldText(CRecordBrowserDlg::IDC_LINK), "");
}

} // namespace
