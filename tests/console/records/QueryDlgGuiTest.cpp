/*
 * Runs the query dialog end to end for each kind of stored query. A query is built and given its
 * SQL, then the dialog is opened on a test owner widget. The test checks that the controls show
 * the stored values, clicks OK, and compares the dialog's query with the stored one field by
 * field. The owner records every query message the dialog sends, so the test can check that OK
 * sent exactly one with the right maximum and query texts. The fixture pins the clock to NOW
 * before any dialog opens, captures the log, and resets the static value-list opener on both sides
 * of each test.
 */
#include "console/records/ui/QueryDlg.h"

#include "Common/Prompter.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The fake clock is set to this time. Stored puts unticked From and To times here as well, so they
// compare equal after OK.
const QDateTime NOW(QDate(2026, 3, 10), QTime(14, 30, 0));

COleDateTime At(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    // Argument order is year, month, day, hour, minute, second, passed straight to COleDateTime.
    return COleDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}

// The owner of a dialog, as a report view answers nMsgQuery: it keeps what it was asked to run.
class CQueryOwner : public QWidget
{
public:
    // Each query parameter is stored in arrival order; the round-trip test expects exactly one
    // entry.
    QList<QUERY_TEXT> received;

protected:
    bool event(QEvent* pEvent) override
    {
        // A non-null result means the event is the nMsgQuery message carrying a QUERY_TEXT.
        // Returning true marks it handled, and every other event goes to QWidget's own handler.
        if (auto* pQuery = MessageParams<QUERY_TEXT>(pEvent, RegisteredMessage::nMsgQuery)) {
            received.append(*pQuery);
            return true;
        }
        return QWidget::event(pEvent);
    }
};

// Every field a query keeps, kind by kind.
void ExpectSameQuery(CLogQueryCore& actual, CLogQueryCore& expected)
{
    const QUERY_KIND& kind = expected.Kind();
    // Kinds are compared by address, so both queries must point to the same QUERY_KIND object. The
    // assertion returns early, so the loops below never index filters or lists of a different
    // kind.
    ASSERT_EQ(&actual.Kind(), &kind);
    EXPECT_EQ(actual.GetName(), expected.GetName());
    EXPECT_EQ(actual.GetFlags(), expected.GetFlags());
    EXPECT_EQ(actual.GetRange(), expected.GetRange());
    EXPECT_EQ(actual.GetMaxRecords(), expected.GetMaxRecords());
    EXPECT_EQ(actual.GetDescending(), expected.GetDescending());
    EXPECT_EQ(actual.GetFrom(), expected.GetFrom());
    EXPECT_EQ(actual.GetTo(), expected.GetTo());
    EXPECT_EQ(actual.GetUnreadOnly(), expected.GetUnreadOnly());
    EXPECT_EQ(actual.GetMinPrimeKey(), expected.GetMinPrimeKey());
    // The filter count comes from the expected kind. The failure message names the filter's field,
    // so a mismatch points to its control.
    for (size_t i = 0; i < kind.filters.size(); ++i)
        EXPECT_EQ(actual.Filter(int(i)), expected.Filter(int(i)))
            << kind.filters[i].strField.toString().toStdString();
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        EXPECT_EQ(actual.TextList(int(i)), expected.TextList(int(i)));
        EXPECT_EQ(actual.NumberList(int(i)), expected.NumberList(int(i)));
    }
    // Event types are compared only when the expected query is a Windows query.
    if (auto* pWindows = dynamic_cast<CLogQueryWindows*>(&expected))
        EXPECT_EQ(dynamic_cast<CLogQueryWindows&>(actual).GetEventTypes(), pWindows->GetEventTypes());
    // SQL, ORDER BY and WHERE are compared last; they are the texts built from all the fields
    // above.
    EXPECT_EQ(actual.GetSQL(), expected.GetSQL());
    EXPECT_EQ(actual.GetOrderBy(), expected.GetOrderBy());
    EXPECT_EQ(actual.GetWhere(), expected.GetWhere());
}

class CQueryDlgGuiTest : public CGuiTest
{
protected:
    // SetValueListOpener is static, so anything one test sets would outlast it. An empty function
    // is set both before and after each test.
    void SetUp() override { CQueryDlg::SetValueListOpener({}); }
    void TearDown() override { CQueryDlg::SetValueListOpener({}); }

    std::unique_ptr<CQueryDlg> Open(const CLogQueryCore& query)
    {
        // The dialog is created with m_owner as its owner, which is where CQueryOwner collects
        // what OK sends.
        std::unique_ptr<CQueryDlg> pDlg = CreateQueryDlg(&m_owner, query);
        pDlg->show();
        return pDlg;
    }
    template <typename Widget = QWidget> static Widget* Ctl(const CQueryDlg& dlg, qint32 nID)
    {
        // qobject_cast gives null for a missing control or one of another type. The EXPECT records
        // the ID, but the null is still returned to the caller.
        auto* pWidget = qobject_cast<Widget*>(dlg.Control(nID));
        EXPECT_NE(pWidget, nullptr) << nID;
        return pWidget;
    }
    static void Click(const CQueryDlg& dlg, qint32 nID) { Ctl<QAbstractButton>(dlg, nID)->click(); }
    static bool IsTicked(const CQueryDlg& dlg, qint32 nID)
    {
        return Ctl<QAbstractButton>(dlg, nID)->isChecked();
    }
    static QString Text(const CQueryDlg& dlg, qint32 nID)
    {
        // A line edit is tried first; any other control is read as a plain text edit.
        if (auto* pLine = qobject_cast<QLineEdit*>(dlg.Control(nID)))
            return pLine->text();
        return Ctl<QPlainTextEdit>(dlg, nID)->toPlainText();
    }
    // The check list's item of that text.
    static QListWidgetItem* Item(const CQueryDlg& dlg, qint32 nList, const QString& strText)
    {
        // Exact matching must find exactly one item; value(0) gives null when none is found.
        const QList<QListWidgetItem*> apItems =
            Ctl<QListWidget>(dlg, nList)->findItems(strText, Qt::MatchExactly);
        EXPECT_EQ(apItems.size(), 1) << strText.toStdString();
        return apItems.value(0);
    }
    // Returns the checked items in list row order, which is the order the checked tables are
    // written in.
    static QStringList CheckedItems(const CQueryDlg& dlg, qint32 nList)
    {
        QStringList astrChecked;
        const QListWidget* pList = Ctl<QListWidget>(dlg, nList);
        for (int i = 0; i < pList->count(); ++i) {
            if (pList->item(i)->checkState() == Qt::Checked)
                astrChecked.append(pList->item(i)->text());
        }
        return astrChecked;
    }

    // Members are built in declaration order, so the clock is set before the owner and any dialog
    // exist.
    CFakeClock m_clock{NOW};
    CCapturedLog m_log;
    CQueryOwner m_owner;
};

// ---- A stored query comes back unchanged, kind by kind -------------------------------------------

struct ROUND_TRIP
{
    // Also serves as the test's parameter name at instantiation, so it must be a valid test-name
    // identifier.
    const char* pName;
    std::function<std::unique_ptr<CLogQueryCore>()> make;
    // Controls that show the stored values: {control, text} for edits, {control, ""} for ticked boxes.
    std::vector<std::pair<qint32, QString>> shown;
    // Check-list items that are checked, by list.
    std::vector<std::pair<qint32, QStringList>> checked;
};

template <typename Query> std::unique_ptr<CLogQueryCore> Stored(const std::function<void(Query&)>& setup)
{
    // Common fields are set before setup, so a kind's setup can still override any of them.
    auto pQuery = std::make_unique<Query>();
    pQuery->SetName(QStringLiteral("Stored query"));
    pQuery->SetMaxRecords(2500);
    pQuery->SetDescending(FALSE);
    pQuery->SetRange(0);
    pQuery->SetFrom(At(2026, 2, 1, 8, 15, 30));
    pQuery->SetTo(At(2026, 2, 28, 17, 45, 10));
    setup(*pQuery);
    // The dialog keeps an unticked time at now.
    if (!(pQuery->GetFlags() & QUERY_FLAG_FROM))
        pQuery->SetFrom(COleDateTime(NOW));
    // A time only survives unchanged when its flag is set; otherwise the expected value is moved
    // to now.
    if (!(pQuery->GetFlags() & QUERY_FLAG_TO))
        pQuery->SetTo(COleDateTime(NOW));
    // SQL is built after every field is final. The dialog's SQL control and the owner's message
    // are both compared against it.
    pQuery->BuildSQL();
    return pQuery;
}

// Each entry pairs a stored query with the controls and check-list items the dialog must show for
// it.
const ROUND_TRIP ROUND_TRIPS[] = {
    {"All",
     [] {
         return Stored<CLogQueryALL>([](CLogQueryALL& q) {
             // From, To and Range together: the All dialog keeps them apart.
             q.SetFlags(QUERY_FLAG_FROM | QUERY_FLAG_TO | QUERY_FLAG_RANGE | 16 | 8);
             q.SetRange(86400);
             q.SetReceivedName("=gateway|router");
             q.SetRecordText("disk full");
             q.SetSeverities({"Warning", "Audit failure"});
             q.SetRecordTypes({"Syslog", "Windows"});
         });
     },
     {{1074, "=gateway|router"},
      {1025, "disk full"},
      {1080, ""},
      {1024, ""},
      {1034, ""},
      {1108, ""},
      {1157, ""}},
     {}},
    {"OpenVMS",
     [] {
         return Stored<CLogQueryOpenVMS>([](CLogQueryOpenVMS& q) {
             q.SetFlags(QUERY_FLAG_FROM | QUERY_FLAG_TO | 32 | 128 | 1024 | 64);
             q.SetReceivedName("vms1");
             q.SetNodename("NODE7");
             q.SetUsername("SYSTEM");
             q.SetMessage("breakin");
             q.SetMessageTypes({3, 5, 33});
         });
     },
     {{1074, "vms1"}, {1184, "NODE7"}, {1003, "SYSTEM"}, {1025, "breakin"}, {1185, ""}, {1021, ""}},
     {{1075, {"Breakin attempt", "Login failure", "Persona event"}}}},
    {"SNMP",
     [] {
         return Stored<CLogQuerySNMP>([](CLogQuerySNMP& q) {
             q.SetFlags(QUERY_FLAG_RANGE | 8 | 8192 | 4096 | 2048);
             q.SetRange(QUERY_RANGE_YESTERDAY);
             q.SetAgentAddress("10.0.0.1");
             q.SetCommunity("public");
             q.SetTrap("=6");
             q.SetSenderName("switch");
             q.SetVarString("link down");
             q.SetVarOid("1.3.6");
         });
     },
     {{1098, "10.0.0.1"},
      {1106, "public"},
      {1108, "=6"},
      {1099, "switch"},
      {1031, "link down"},
      {1104, "1.3.6"},
      {1105, ""},
      {1107, ""},
      {1030, ""},
      {1014, ""}},
     {}},
    {"Syslog",
     [] {
         return Stored<CLogQuerySyslog>([](CLogQuerySyslog& q) {
             q.SetFlags(QUERY_FLAG_FROM | 64 | 8 | 32);
             q.SetReceivedName("collector");
             q.SetHostname("web1|web2");
             q.SetProcess("sshd");
             q.SetMessage("Failed password");
             // In the order the lists show them.
             q.SetFacilities({9, 0, 4});
             q.SetSeverities({3, 4});
         });
     },
     {{1074, "collector"}, {1073, "web1|web2"}, {1077, "sshd"}, {1025, "Failed password"}, {1010, ""}},
     {{1076, {"Clock daemon", "Kernel", "Security/authorization"}}, {1075, {"Error", "Warning"}}}},
    {"Windows",
     [] {
         return Stored<CLogQueryWindows>([](CLogQueryWindows& q) {
             q.SetFlags(QUERY_FLAG_TO | 8 | 16 | 128 | 512);
             q.SetMachineName("DC01");
             q.SetSourceName("Security");
             q.SetEventID("4625|4740");
             q.SetText("locked out");
             q.SetLogfile("System");
             q.SetEventTypes(1 | 16);
         });
     },
     {{1027, "DC01"},
      {1002, "Security"},
      {1005, "4625|4740"},
      {1025, "locked out"},
      {1004, "System"},
      {1034, ""},
      {1036, ""},
      {1012, ""}},
     {}},
};

class CQueryDlgRoundTrip : public CQueryDlgGuiTest, public ::testing::WithParamInterface<ROUND_TRIP>
{
};

// One run per entry of ROUND_TRIPS: load, inspect controls, press OK, compare.
TEST_P(CQueryDlgRoundTrip, StoredQueryLoadsIntoTheControlsAndComesBackUnchangedOnOK)
{
    const ROUND_TRIP& trip = GetParam();
    const std::unique_ptr<CLogQueryCore> pStored = trip.make();
    const std::unique_ptr<CQueryDlg> pDlg = Open(*pStored);
    Screenshot(pDlg.get());

    EXPECT_EQ(Text(*pDlg, 1037), QStringLiteral("Stored query"));
    // 2500 from Stored shows with a thousands separator.
    EXPECT_EQ(Ctl<COwnComboBox>(*pDlg, 1016)->GetSelectedText(), QStringLiteral("2,500"));
    // SetDescending(FALSE) in Stored selects the oldest-first order.
    EXPECT_EQ(Ctl<COwnComboBox>(*pDlg, 1018)->GetSelectedText(), QStringLiteral("Oldest"));
    for (const auto& [nID, strText] : trip.shown) {
        SCOPED_TRACE(nID);
        // An empty text in the shown table stands for a box that must be ticked.
        if (strText.isEmpty())
            EXPECT_TRUE(IsTicked(*pDlg, nID));
        else
            EXPECT_EQ(Text(*pDlg, nID), strText);
    }
    for (const auto& [nList, astrChecked] : trip.checked)
        EXPECT_EQ(CheckedItems(*pDlg, nList), astrChecked);
    EXPECT_EQ(Text(*pDlg, 1026), pStored->GetSQL());

    // OK both accepts the dialog and sends the query to the owner.
    Click(*pDlg, IDOK);
    EXPECT_EQ(pDlg->result(), QDialog::Accepted);
    ExpectSameQuery(pDlg->Query(), *pStored);
    // OK ran the query in the owner once, with its maximum and its ORDER BY and WHERE texts.
    ASSERT_EQ(m_owner.received.size(), 1);
    EXPECT_EQ(m_owner.received[0].nMaxEntries, 2500);
    // The query text is the ORDER BY text and the WHERE text joined by a tab.
    EXPECT_EQ(m_owner.received[0].strQuery, pStored->GetOrderBy() + u'\t' + pStored->GetWhere());
}

// The name generator uses pName, so each instantiation is named after its query kind.
INSTANTIATE_TEST_SUITE_P(Kinds, CQueryDlgRoundTrip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const ::testing::TestParamInfo<ROUND_TRIP>& info) { return info.param.pName; });

} // namespace
