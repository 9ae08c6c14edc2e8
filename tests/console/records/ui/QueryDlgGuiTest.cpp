/*
 * Tests the log-query dialog of every query kind under CGuiTest. A fixture opens each dialog
 * through CreateQueryDlg, with a CQueryOwner as owner, and finds its controls by numeric ID. It
 * then checks the dialog's live Query, its SQL preview text and the nMsgQuery messages the owner
 * received. A fake clock fixes "now" for every test, and a captured log collects log texts. The
 * value-list opener hook is cleared around each test. A parameterized round trip checks each
 * kind's stored query field by field after OK; the other tests cover maxima, filter parsing, time
 * flags, check lists, Apply and the RunQueryDlg factory.
 */
#include "console/records/ui/QueryDlg.h"

#include "Common/Prompter.h"
#include "console/records/ui/QueryValuesDlg.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The fixed "now" of the fake clock. Unticked From and To times are expected to equal it, so every
// time comparison against NOW depends on this value.
const QDateTime NOW(QDate(2026, 3, 10), QTime(14, 30, 0));

// Builds a COleDateTime from its parts, so expected times read in the same form as the stored
// ones.
COleDateTime At(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    return COleDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}

// The owner of a dialog, as a report view answers nMsgQuery: it keeps what it was asked to run.
class CQueryOwner : public QWidget
{
public:
    // Every QUERY_TEXT delivered to this widget, in arrival order. Tests count it to see how often
    // OK or Apply ran the query.
    QList<QUERY_TEXT> received;

protected:
    bool event(QEvent* pEvent) override
    {
        // Only the nMsgQuery message is recorded and consumed. Every other event goes on to
        // QWidget, so the owner still works as a normal parent window.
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
    // The kinds are compared by address, so both queries must refer to the same QUERY_KIND object.
    // ASSERT ends the function on a mismatch, so the per-kind loops and the cast below only run on
    // matching kinds.
    const QUERY_KIND& kind = expected.Kind();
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
    // The loops run over the expected kind's filter and list counts; a failing filter is labelled
    // with its field name.
    for (size_t i = 0; i < kind.filters.size(); ++i)
        EXPECT_EQ(actual.Filter(int(i)), expected.Filter(int(i)))
            << kind.filters[i].strField.toString().toStdString();
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        EXPECT_EQ(actual.TextList(int(i)), expected.TextList(int(i)));
        EXPECT_EQ(actual.NumberList(int(i)), expected.NumberList(int(i)));
    }
    // Only Windows queries carry event types. The cast of actual relies on the kind check above.
    if (auto* pWindows = dynamic_cast<CLogQueryWindows*>(&expected)) {
        EXPECT_EQ(dynamic_cast<CLogQueryWindows&>(actual).GetEventTypes(), pWindows->GetEventTypes());
    }
    // The SQL, ORDER BY and WHERE texts are built from all the fields, so they are compared after
    // the fields themselves.
    EXPECT_EQ(actual.GetSQL(), expected.GetSQL());
    EXPECT_EQ(actual.GetOrderBy(), expected.GetOrderBy());
    EXPECT_EQ(actual.GetWhere(), expected.GetWhere());
}

class CQueryDlgGuiTest : public CGuiTest
{
protected:
    // The opener hook is cleared both before and after each test, so a hook installed by one test
    // cannot reach the next.
    void SetUp() override { CQueryDlg::SetValueListOpener({}); }
    void TearDown() override { CQueryDlg::SetValueListOpener({}); }

    // The caller owns the returned dialog. m_owner is its owner and receives its query messages.
    std::unique_ptr<CQueryDlg> Open(const CLogQueryCore& query)
    {
        std::unique_ptr<CQueryDlg> pDlg = CreateQueryDlg(&m_owner, query);
        pDlg->show();
        return pDlg;
    }
    // Finds a control by ID and casts it to the wanted type. A missing control or a wrong type
    // fails the test with the ID, but null is still returned.
    template <typename Widget = QWidget> static Widget* Ctl(const CQueryDlg& dlg, qint32 nID)
    {
        auto* pWidget = qobject_cast<Widget*>(dlg.Control(nID));
        EXPECT_NE(pWidget, nullptr) << nID;
        return pWidget;
    }
    static void Click(const CQueryDlg& dlg, qint32 nID) { Ctl<QAbstractButton>(dlg, nID)->click(); }
    static bool IsTicked(const CQueryDlg& dlg, qint32 nID)
    {
        return Ctl<QAbstractButton>(dlg, nID)->isChecked();
    }
    // A line edit is read first; any other control is expected to be a plain-text edit.
    static QString Text(const CQueryDlg& dlg, qint32 nID)
    {
        if (auto* pLine = qobject_cast<QLineEdit*>(dlg.Control(nID)))
            return pLine->text();
        return Ctl<QPlainTextEdit>(dlg, nID)->toPlainText();
    }
    // The check list's item of that text.
    static QListWidgetItem* Item(const CQueryDlg& dlg, qint32 nList, const QString& strText)
    {
        const QList<QListWidgetItem*> apItems =
            Ctl<QListWidget>(dlg, nList)->findItems(strText, Qt::MatchExactly);
        // Exactly one item must match the exact text; when none matches, value(0) gives null.
        EXPECT_EQ(apItems.size(), 1) << strText.toStdString();
        return apItems.value(0);
    }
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

    // The clock starts at NOW for the whole test, before any dialog opens.
    CFakeClock m_clock{NOW};
    CCapturedLog m_log;
    CQueryOwner m_owner;
};

// ---- A stored query comes back unchanged, kind by kind -------------------------------------------

struct ROUND_TRIP
{
    const char* pName;
    // Builds a fresh stored query on each run, because the dialog and ExpectSameQuery both take a
    // mutable query.
    std::function<std::unique_ptr<CLogQueryCore>()> make;
    // Controls that show the stored values: {control, text} for edits, {control, ""} for ticked boxes.
    std::vector<std::pair<qint32, QString>> shown;
    // Check-list items that are checked, by list.
    std::vector<std::pair<qint32, QStringList>> checked;
};

// Gives every kind the same base fields: the name, a maximum of 2500, ascending order, range 0,
// and fixed From and To times. It then applies the kind's own setup. BuildSQL runs after the time
// adjustment, so the expected SQL, ORDER BY and WHERE come from the final fields.
template <typename Query> std::unique_ptr<CLogQueryCore> Stored(const std::function<void(Query&)>& setup)
{
    auto pQuery = std::make_unique<Query>();
    pQuery->SetName(QStringLiteral("Stored query"));
    pQuery->SetMaxRecords(2500);
    // FALSE here is why the order combo is expected to read "Oldest".
    pQuery->SetDescending(FALSE);
    pQuery->SetRange(0);
    pQuery->SetFrom(At(2026, 2, 1, 8, 15, 30));
    pQuery->SetTo(At(2026, 2, 28, 17, 45, 10));
    setup(*pQuery);
    // The dialog keeps an unticked time at now.
    if (!(pQuery->GetFlags() & QUERY_FLAG_FROM))
        pQuery->SetFrom(COleDateTime(NOW));
    if (!(pQuery->GetFlags() & QUERY_FLAG_TO))
        pQuery->SetTo(COleDateTime(NOW));
    pQuery->BuildSQL();
    return pQuery;
}

// One stored query per dialog kind, with the control contents expected after opening. Flags mix
// named QUERY_FLAG values with plain bits. In shown, an empty text means a box that must be
// ticked; any other text is an edit that must hold it.
const ROUND_TRIP ROUND_TRIPS[] = {
    {"All",
     [] {
         return Stored<CLogQueryALL>([](CLogQueryALL& q) {
             // From, To and Range together: the All dialog keeps them apart.
             q.SetFlags(QUERY_FLAG_FROM | QUERY_FLAG_TO | QUERY_FLAG_RANGE | 16 | 8);
             q.SetRange(86400);
             q.SetReceivedName("=gateway|router");
             q.SetRecordText("disk full");
             q.SetSeverities({"Warning", "Audit Failure"});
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
             // Codes 3, 5 and 33 must appear as three ticked items, listed in the check list's own
             // order.
             q.SetMessageTypes({3, 5, 33});
         });
     },
     {{1074, "vms1"}, {1184, "NODE7"}, {1003, "SYSTEM"}, {1025, "breakin"}, {1185, ""}, {1021, ""}},
     {{1075, {"Breakin attempt", "Login failure", "Persona event"}}}},
    {"SNMP",
     [] {
         return Stored<CLogQuerySNMP>([](CLogQuerySNMP& q) {
             q.SetFlags(QUERY_FLAG_RANGE | 8 | 8192 | 4096 | 2048);
             // Only Range among the time flags, so Stored replaces both times with NOW.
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
             // Only From is flagged, so To becomes NOW.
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
             // Only To is flagged, so From becomes NOW. The event types are a bit mask.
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

TEST_P(CQueryDlgRoundTrip, StoredQueryLoadsIntoTheControlsAndComesBackUnchangedOnOK)
{
    const ROUND_TRIP& trip = GetParam();
    const std::unique_ptr<CLogQueryCore> pStored = trip.make();
    const std::unique_ptr<CQueryDlg> pDlg = Open(*pStored);
    Screenshot(pDlg.get());

    // Stored gives every kind the same name, maximum and ascending order, so these three checks
    // hold for all kinds. The maximum is shown with a thousands separator.
    EXPECT_EQ(Text(*pDlg, 1037), QStringLiteral("Stored query"));
    EXPECT_EQ(Ctl<COwnComboBox>(*pDlg, 1016)->GetSelectedText(), QStringLiteral("2,500"));
    EXPECT_EQ(Ctl<COwnComboBox>(*pDlg, 1018)->GetSelectedText(), QStringLiteral("Oldest"));
    for (const auto& [nID, strText] : trip.shown) {
        SCOPED_TRACE(nID);
        if (strText.isEmpty()) {
            EXPECT_TRUE(IsTicked(*pDlg, nID));
        } else {
            EXPECT_EQ(Text(*pDlg, nID), strText);
        }
    }
    for (const auto& [nList, astrChecked] : trip.checked)
        EXPECT_EQ(CheckedItems(*pDlg, nList), astrChecked);
    // The preview must already equal the SQL that BuildSQL made, before any control is touched.
    EXPECT_EQ(Text(*pDlg, 1026), pStored->GetSQL());

    Click(*pDlg, IDOK);
    EXPECT_EQ(pDlg->result(), QDialog::Accepted);
    ExpectSameQuery(pDlg->Query(), *pStored);
    // OK ran the query in the owner once, with its maximum and its ORDER BY and WHERE texts.
    ASSERT_EQ(m_owner.received.size(), 1);
    EXPECT_EQ(m_owner.received[0].nMaxEntries, 2500);
    // The owner receives the ORDER BY and WHERE joined by a tab, with the maximum in nMaxEntries.
    EXPECT_EQ(m_owner.received[0].strQuery, pStored->GetOrderBy() + u'\t' + pStored->GetWhere());
}

// Names each instance after pName, so each kind runs as its own test.
INSTANTIATE_TEST_SUITE_P(Kinds, CQueryDlgRoundTrip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const ::testing::TestParamInfo<ROUND_TRIP>& info) { return info.param.pName; });

// ---- Faults of stored queries --------------------------------------------------------------------

TEST_F(CQueryDlgGuiTest, MaximumThatNoRowCarriesIsShownAndKept)
{
    // 300 is not one of the fixed rows, so the dialog inserts it in sorted order between 250 and
    // 500. That gives 15 rows instead of 14.
    CLogQuerySNMP stored;
    stored.SetMaxRecords(300);
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    auto* pMax = Ctl<COwnComboBox>(*pDlg, 1016);
    EXPECT_EQ(pMax->GetSelectedText(), QStringLiteral("300"));
    // In its numeric place among the fixed rows.
    EXPECT_EQ(pMax->itemText(pMax->currentIndex() - 1), QStringLiteral("250"));
    EXPECT_EQ(pMax->itemText(pMax->currentIndex() + 1), QStringLiteral("500"));
    EXPECT_EQ(pMax->count(), 15);
    Click(*pDlg, IDOK);
    // The inserted value is kept on OK and sent to the owner as the maximum.
    EXPECT_EQ(pDlg->Query().GetMaxRecords(), 300u);
    EXPECT_EQ(m_owner.received.value(0).nMaxEntries, 300);

    // A stored value that a row carries adds none.
    CLogQuerySNMP common;
    // 5000 is a fixed row, so the count stays at 14 and the value shows as "5,000".
    common.SetMaxRecords(5000);
    const std::unique_ptr<CQueryDlg> pCommon = Open(common);
    EXPECT_EQ(Ctl<COwnComboBox>(*pCommon, 1016)->count(), 14);
    EXPECT_EQ(Ctl<COwnComboBox>(*pCommon, 1016)->GetSelectedText(), QStringLiteral("5,000"));
}

TEST_F(CQueryDlgGuiTest, AQueryMadeFromARecordKeepsTheDefaultMaximumAndItsAuditSeverity)
{
    CLogRecordALL record;
    record.GetSeverity() = "Audit Success";
    record.GetRecordType() = "Windows";
    record.GetRecordText() = "logon";
    CLogQueryALL fromRecord;
    // InitFromRecord gives the query the record's "Audit Success" severity. The dialog opens with
    // the default maximum of 1,000 and two boxes already ticked.
    fromRecord.InitFromRecord(record);
    const std::unique_ptr<CQueryDlg> pDlg = Open(fromRecord);
    auto* pMax = Ctl<COwnComboBox>(*pDlg, 1016);
    EXPECT_EQ(pMax->GetSelectedText(), QStringLiteral("1,000"));
    EXPECT_EQ(pMax->count(), 14);
    EXPECT_TRUE(IsTicked(*pDlg, 1036));
    EXPECT_TRUE(IsTicked(*pDlg, 1158));
    // The boxes put the texts of the rows into the query, whatever their captions.
    Click(*pDlg, 1108);
    Ctl<QLineEdit>(*pDlg, 1037)->setText(QStringLiteral("Audits"));
    Screenshot(pDlg.get());
    Click(*pDlg, IDOK);
    auto& query = static_cast<CLogQueryALL&>(pDlg->Query());
    EXPECT_EQ(query.GetSeverities(), (QStringList{"Audit Success", "Audit Failure"}));
    EXPECT_TRUE(query.GetWhere().contains(
        QStringLiteral("([FLD_SEVERITY] = 'Audit Success') OR ([FLD_SEVERITY] = 'Audit Failure')")));
    EXPECT_EQ(query.GetMaxRecords(), 1000u);
    EXPECT_EQ(m_owner.received.value(0).nMaxEntries, 1000);

    // A query without a maximum (a definitions file that has none) opens with the default.
    CLogQuerySNMP noMaximum;
    // A maximum of 0 counts as missing. The combo shows the default without an extra row, and the
    // query holds 1000 even before OK.
    noMaximum.SetMaxRecords(0);
    const std::unique_ptr<CQueryDlg> pSnmp = Open(noMaximum);
    EXPECT_EQ(Ctl<COwnComboBox>(*pSnmp, 1016)->GetSelectedText(), QStringLiteral("1,000"));
    EXPECT_EQ(Ctl<COwnComboBox>(*pSnmp, 1016)->count(), 14);
    EXPECT_EQ(pSnmp->Query().GetMaxRecords(), 1000u);
}

TEST_F(CQueryDlgGuiTest, TypedFilterTextsAreKeptAndNumbersThatAreNoneAreSaid)
{
    // What is typed is what the query keeps and looks for: backslashes and empty pieces included.
    const std::unique_ptr<CQueryDlg> pSyslog = Open(CLogQuerySyslog());
    // 1024 is clicked before typing, so the typed text adds conditions to the preview.
    Click(*pSyslog, 1024);
    QTest::keyClicks(Ctl<QPlainTextEdit>(*pSyslog, 1025), QStringLiteral("C:\\_x||b"));
    EXPECT_EQ(static_cast<CLogQuerySyslog&>(pSyslog->Query()).GetMessage(), QStringLiteral("C:\\_x||b"));
    // The text is split at '|' into "C:\_x", an empty piece and "b". Each piece becomes a LIKE
    // with '%' on both sides, and the backslash and underscore stay as typed.
    const QString strPieces = QStringLiteral(
        "(([FLD_MESSAGE] LIKE '%C:\\_x%') OR ([FLD_MESSAGE] LIKE '%%') OR ([FLD_MESSAGE] LIKE '%b%'))");
    EXPECT_TRUE(pSyslog->GetSQLText().contains(strPieces)) << pSyslog->GetSQLText().toStdString();
    Click(*pSyslog, IDOK);
    // Reopening from the accepted query shows the same text and builds the same pieces.
    const std::unique_ptr<CQueryDlg> pAgain = Open(pSyslog->Query());
    EXPECT_EQ(Text(*pAgain, 1025), QStringLiteral("C:\\_x||b"));
    EXPECT_TRUE(pAgain->GetSQLText().contains(strPieces));

    // Blanks around event identifiers do not matter; a piece that is no number is said under the
    // SQL, and the text stays as typed. The Logfile is not told at each key.
    m_log.Clear();
    const std::unique_ptr<CQueryDlg> pDlg = Open(CLogQueryWindows());
    Click(*pDlg, 1023);
    auto* pEventID = Ctl<QLineEdit>(*pDlg, 1005);
    // Blanks around '|' are ignored, and the two numbers become an OR of equalities.
    QTest::keyClicks(pEventID, QStringLiteral("4625 | 4740"));
    EXPECT_TRUE(
        pDlg->GetSQLText().contains(QStringLiteral("(([FLD_EVENT_ID] = 4625) OR ([FLD_EVENT_ID] = 4740))")))
        << pDlg->GetSQLText().toStdString();
    auto* pRefused = qobject_cast<QLabel*>(pDlg->Control(QueryDlgId::REFUSED_VALUES));
    ASSERT_NE(pRefused, nullptr);
    EXPECT_TRUE(pRefused->isHidden());
    // "47OO" ends in letter O, so it is no number. It is left out of the SQL and named in the
    // REFUSED_VALUES label, whose accessible name matches. The edit keeps it as typed, and nothing
    // about it is logged.
    QTest::keyClicks(pEventID, QStringLiteral(" | 47OO"));
    EXPECT_TRUE(pRefused->isVisible());
    EXPECT_EQ(pRefused->text(),
              QStringLiteral("The value \"47OO\" for FLD_EVENT_ID is no number and was left out"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pRefused)->text(QAccessible::Name), pRefused->text());
    EXPECT_EQ(pEventID->text(), QStringLiteral("4625 | 4740 | 47OO"));
    EXPECT_TRUE(m_log.Texts().filter(QStringLiteral("is no number")).isEmpty())
        << m_log.Texts().join(u'\n').toStdString();
    Screenshot(pDlg.get());
    // Two Backspaces and "00" turn the piece into 4700. That is a number, so the label hides and
    // its equality joins the SQL.
    QTest::keyClick(pEventID, Qt::Key_Backspace);
    QTest::keyClick(pEventID, Qt::Key_Backspace);
    QTest::keyClicks(pEventID, QStringLiteral("00"));
    EXPECT_TRUE(pRefused->isHidden());
    EXPECT_TRUE(pDlg->GetSQLText().contains(QStringLiteral("([FLD_EVENT_ID] = 4700)")));
}

TEST_F(CQueryDlgGuiTest, UntickedFromAndToAreNowAndTickingStartsFromToday)
{
    CLogQueryALL stored;
    stored.SetFlags(QUERY_FLAG_FROM | QUERY_FLAG_TO);
    stored.SetFrom(At(2026, 1, 5, 9, 0, 0));
    stored.SetTo(At(2026, 1, 6, 9, 0, 0));
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    // Both times start ticked, so these clicks untick them. After OK the flags are 0 and both
    // times are NOW, not the stored ones.
    Click(*pDlg, 1010);
    Click(*pDlg, 1012);
    Click(*pDlg, IDOK);
    CLogQueryCore& query = pDlg->Query();
    EXPECT_EQ(query.GetFlags(), 0u);
    EXPECT_EQ(query.GetFrom(), COleDateTime(NOW));
    EXPECT_EQ(query.GetTo(), COleDateTime(NOW));

    // The next opening shows now, and ticking From takes it.
    const std::unique_ptr<CQueryDlg> pNext = Open(query);
    EXPECT_EQ(Ctl<QDateTimeEdit>(*pNext, 1011)->date(), NOW.date());
    Click(*pNext, 1010);
    EXPECT_EQ(pNext->Query().GetFrom(), COleDateTime(NOW));
    EXPECT_EQ(pNext->Query().GetFlags(), QUERY_FLAG_FROM);
}

TEST_F(CQueryDlgGuiTest, SyslogFacilitiesTenAndFifteenTickTheirOwnItem)
{
    struct CASE
    {
        unsigned nCode;
        const char* pOwnItem;
        const char* pSharedMeaning;
    };
    // Codes 10 and 15 each have their own item with the code in its caption. A second item carries
    // the same meaning for another code. A stored 10 or 15 ticks only its own item and comes back
    // unchanged on OK.
    for (const CASE& c : {CASE{10, "Security/authorization (10)", "Security/authorization"},
                          CASE{15, "Clock daemon (15)", "Clock daemon"}}) {
        SCOPED_TRACE(c.nCode);
        CLogQuerySyslog stored;
        stored.SetFacilities({c.nCode});
        const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
        EXPECT_EQ(CheckedItems(*pDlg, 1076), QStringList{c.pOwnItem});
        Click(*pDlg, IDOK);
        EXPECT_EQ(static_cast<CLogQuerySyslog&>(pDlg->Query()).GetFacilities(), CUIntArray{c.nCode});

        // The item of the shared meaning stands for its own code alone.
        const std::unique_ptr<CQueryDlg> pOther = Open(CLogQuerySyslog());
        // Checking the item of the shared meaning yields 4 for the meaning of 10 and 9 for the
        // meaning of 15.
        Item(*pOther, 1076, c.pSharedMeaning)->setCheckState(Qt::Checked);
        EXPECT_EQ(static_cast<CLogQuerySyslog&>(pOther->Query()).GetFacilities(),
                  CUIntArray{c.nCode == 10 ? 4u : 9u});
    }
}

TEST_F(CQueryDlgGuiTest, WindowsTitleLongerThanTheLimitIsRefusedOnceOnOKWithTheReason)
{
    CLogQueryWindows stored;
    // 129 characters, one more than the 128 the Windows dialog allows. The overlong name still
    // loads into the title.
    stored.SetName(QString(129, u'x'));
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    // Opening and changing controls ask nothing.
    Click(*pDlg, 1019);
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    Click(*pDlg, IDOK);
    // OK prompts once with the limit, leaves the dialog open, sends nothing, and selects the whole
    // 129-character title.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, QStringLiteral("Please enter no more than 128 characters."));
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_TRUE(m_owner.received.isEmpty());
    auto* pTitle = Ctl<QLineEdit>(*pDlg, 1037);
    EXPECT_EQ(pTitle->selectedText().size(), 129);

    // The long title may be shortened but not lengthened; at the limit OK closes.
    QTest::keyClick(pTitle, Qt::Key_End);
    QTest::keyClick(pTitle, Qt::Key_A);
    EXPECT_EQ(pTitle->text().size(), 129);
    QTest::keyClick(pTitle, Qt::Key_Backspace);
    QTest::keyClick(pTitle, Qt::Key_A);
    EXPECT_EQ(pTitle->text().size(), 128);
    Click(*pDlg, IDOK);
    EXPECT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(pDlg->result(), QDialog::Accepted);
    EXPECT_EQ(pDlg->Query().GetName(), QString(128, u'x'));
}

// ---- What every dialog shares --------------------------------------------------------------------

TEST_F(CQueryDlgGuiTest, OKAppliesOnlyWhenTheSQLChangedSinceTheLastApply)
{
    struct CASE
    {
        const char* pName;
        std::function<void(CQueryDlg&)> before;
        int nSent;
    };
    // Each case counts the nMsgQuery messages. OK sends one only when the SQL differs from what
    // the last Apply (1028) sent, or when nothing was applied. Changing the sort changes the SQL
    // and makes OK send again, while a title change does not.
    const CASE cases[] = {
        {"OK at once", [](CQueryDlg&) {}, 1},
        {"Apply, then OK", [](CQueryDlg& dlg) { Click(dlg, 1028); }, 1},
        {"Apply, a change, OK",
         [](CQueryDlg& dlg) {
             Click(dlg, 1028);
             Ctl<COwnComboBox>(dlg, 1018)->SelectItemData(QUERY_SORT_OLDEST);
         },
         2},
        {"a title change is no SQL change",
         [](CQueryDlg& dlg) {
             Click(dlg, 1028);
             Ctl<QLineEdit>(dlg, 1037)->setText(QStringLiteral("Renamed"));
         },
         1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pName);
        m_owner.received.clear();
        const std::unique_ptr<CQueryDlg> pDlg = Open(CLogQueryWindows());
        c.before(*pDlg);
        Click(*pDlg, IDOK);
        EXPECT_EQ(m_owner.received.size(), c.nSent);
        // The last message always carries the final ORDER BY and WHERE.
        EXPECT_EQ(m_owner.received.last().strQuery,
                  pDlg->Query().GetOrderBy() + u'\t' + pDlg->Query().GetWhere());
    }
    // Cancel sends nothing.
    m_owner.received.clear();
    const std::unique_ptr<CQueryDlg> pDlg = Open(CLogQueryWindows());
    Click(*pDlg, IDCANCEL);
    EXPECT_EQ(pDlg->result(), QDialog::Rejected);
    EXPECT_TRUE(m_owner.received.isEmpty());
}

TEST_F(CQueryDlgGuiTest, QueryHoldsWhatTheControlsShow)
{
    // A query made from a record loses its read restriction and its key at the first rebuild.
    CLogQueryALL fromRecord;
    fromRecord.SetUnreadOnly(TRUE);
    fromRecord.SetMinPrimeKey(4711);
    // Unread-only and the minimum key are gone as soon as the dialog rebuilds the query while
    // opening.
    std::unique_ptr<CQueryDlg> pDlg = Open(fromRecord);
    EXPECT_FALSE(pDlg->Query().GetUnreadOnly());
    EXPECT_EQ(pDlg->Query().GetMinPrimeKey(), 0u);

    // Severities come back in box order, as the rows hold them, without texts that no box carries.
    CLogQueryALL listed;
    // The stored texts match the box texts regardless of case. They come back in the boxes'
    // spelling and order, and "Critical", which no box carries, is dropped.
    listed.SetSeverities({"Error", "warning", "Critical", "Information", "Audit success"});
    pDlg = Open(listed);
    EXPECT_EQ(static_cast<CLogQueryALL&>(pDlg->Query()).GetSeverities(),
              (QStringList{"Information", "Warning", "Error", "Audit Success"}));

    // A text in an unticked row is kept but adds no condition.
    pDlg = Open(CLogQuerySNMP());
    Ctl<QLineEdit>(*pDlg, 1099)->setText(QStringLiteral("switch"));
    auto& snmp = static_cast<CLogQuerySNMP&>(pDlg->Query());
    EXPECT_EQ(snmp.GetSenderName(), QStringLiteral("switch"));
    EXPECT_FALSE(snmp.GetWhere().contains(QStringLiteral("FLD_SENDER_NAME")));
    // Community and Trap stand second and third but set their own bits.
    Click(*pDlg, 1105);
    Click(*pDlg, 1107);
    EXPECT_EQ(snmp.GetFlags(), 8192u | 4096u);
}

TEST_F(CQueryDlgGuiTest, TitleDecidesWhetherOKIsEnabled)
{
    const std::unique_ptr<CQueryDlg> pDlg = Open(CLogQuerySyslog());
    auto* pTitle = Ctl<QLineEdit>(*pDlg, 1037);
    QWidget* pOK = pDlg->Control(IDOK);
    // A title of blanks disables OK. One non-blank character enables it, and the name keeps the
    // trailing blank as typed.
    pTitle->setText(QStringLiteral("   "));
    EXPECT_FALSE(pOK->isEnabled());
    pTitle->setText(QStringLiteral("a "));
    EXPECT_TRUE(pOK->isEnabled());
    EXPECT_EQ(pDlg->Query().GetName(), QStringLiteral("a "));
}

TEST_F(CQueryDlgGuiTest, FromToAndRangeExcludeEachOtherExceptInTheAllDialog)
{
    struct CASE
    {
        std::function<std::unique_ptr<CLogQueryCore>()> make;
        unsigned nAfterRange;
    };
    // From, To and Range are clicked in that order on a query without flags. The All dialog keeps
    // all three; the other kinds end with Range alone. Control 1011 is enabled only while the From
    // flag is set.
    const CASE cases[] = {
        {[] { return std::make_unique<CLogQueryALL>(); }, QUERY_FLAG_FROM | QUERY_FLAG_TO | QUERY_FLAG_RANGE},
        {[] { return std::make_unique<CLogQueryOpenVMS>(); }, QUERY_FLAG_RANGE},
        {[] { return std::make_unique<CLogQuerySNMP>(); }, QUERY_FLAG_RANGE},
        {[] { return std::make_unique<CLogQuerySyslog>(); }, QUERY_FLAG_RANGE},
        {[] { return std::make_unique<CLogQueryWindows>(); }, QUERY_FLAG_RANGE},
    };
    for (const CASE& c : cases) {
        const std::unique_ptr<CLogQueryCore> pQuery = c.make();
        pQuery->SetFlags(0);
        const std::unique_ptr<CQueryDlg> pDlg = Open(*pQuery);
        SCOPED_TRACE(pDlg->windowTitle().toStdString());
        Click(*pDlg, 1010);
        Click(*pDlg, 1012);
        Click(*pDlg, 1014);
        EXPECT_EQ(pDlg->Query().GetFlags(), c.nAfterRange);
        EXPECT_EQ(Ctl<QWidget>(*pDlg, 1011)->isEnabled(), (c.nAfterRange & QUERY_FLAG_FROM) != 0);
        // In the twins ticking From again leaves Range unticked.
        if (c.nAfterRange == QUERY_FLAG_RANGE) {
            Click(*pDlg, 1010);
            EXPECT_EQ(pDlg->Query().GetFlags(), QUERY_FLAG_FROM);
            // With Range off again, control 1015 is disabled too.
            EXPECT_FALSE(Ctl<QWidget>(*pDlg, 1015)->isEnabled());
        }
    }
}

TEST_F(CQueryDlgGuiTest, AScreenReadersToggleRebuildsTheQueryAsAClickDoes)
{
    struct CASE
    {
        std::function<std::unique_ptr<CLogQueryCore>()> make;
        qint32 nFilterEdit; // given a text first, or 0
        std::vector<qint32> anBoxes;
    };
    // For each kind the same boxes are clicked in one dialog and toggled through the accessibility
    // action in the other. Where a filter edit is given, its text is typed first in both, so
    // ticking its box changes the WHERE.
    const CASE cases[] = {
        {[] { return std::make_unique<CLogQueryALL>(); }, 1025, {1036, 1024}},
        {[] { return std::make_unique<CLogQueryWindows>(); }, 1025, {1035, 1024}},
        {[] { return std::make_unique<CLogQuerySNMP>(); }, 1106, {1105, 1107}},
        // Range turns From off in the twins.
        {[] { return std::make_unique<CLogQuerySyslog>(); }, 0, {1010, 1014}},
    };
    for (const CASE& c : cases) {
        const std::unique_ptr<CLogQueryCore> pQuery = c.make();
        pQuery->SetFlags(0);
        const std::unique_ptr<CQueryDlg> pClicked = Open(*pQuery);
        const std::unique_ptr<CQueryDlg> pToggled = Open(*pQuery);
        SCOPED_TRACE(pToggled->windowTitle().toStdString());
        if (c.nFilterEdit) {
            for (const CQueryDlg* pDlg : {pClicked.get(), pToggled.get()}) {
                if (auto* pLine = qobject_cast<QLineEdit*>(pDlg->Control(c.nFilterEdit)))
                    pLine->setText(QStringLiteral("disk"));
                else
                    Ctl<QPlainTextEdit>(*pDlg, c.nFilterEdit)->setPlainText(QStringLiteral("disk"));
            }
        }
        // The WHERE before the toggles, to show that the toggles changed the query and not just
        // the boxes.
        const QString strBefore = pToggled->Query().GetWhere();
        for (const qint32 nID : c.anBoxes) {
            Click(*pClicked, nID);
            ASSERT_TRUE(AccessibleToggle(Ctl<QWidget>(*pToggled, nID))) << nID;
        }
        EXPECT_NE(pToggled->Query().GetWhere(), strBefore);
        // Both dialogs must end with the same flags and WHERE.
        EXPECT_EQ(pToggled->Query().GetFlags(), pClicked->Query().GetFlags());
        EXPECT_EQ(pToggled->Query().GetWhere(), pClicked->Query().GetWhere());
        // Apply loads the query that the boxes show.
        m_owner.received.clear();
        // Apply (1028) sends the toggled dialog's query, which must equal the clicked one's.
        Click(*pToggled, 1028);
        ASSERT_EQ(m_owner.received.size(), 1);
        EXPECT_EQ(m_owner.received.last().strQuery,
                  pClicked->Query().GetOrderBy() + u'\t' + pClicked->Query().GetWhere());
    }
}

TEST_F(CQueryDlgGuiTest, ValueListOpensWithTheRowCaptionAndReplacesTheTextWhole)
{
    QStringList astrCaptions;
    QStringList astrValues;
    std::optional<QString> answer = QStringLiteral("=a|b");
    // The hook records the caption and current text of each opening and returns answer. A text
    // replaces the row's text whole; nullopt leaves it.
    CQueryDlg::SetValueListOpener([&](QWidget* pParent, const QString& strCaption, const QString& strValues) {
        EXPECT_TRUE(qobject_cast<CQueryDlg*>(pParent));
        astrCaptions.append(strCaption);
        astrValues.append(strValues);
        return answer;
    });
    CLogQuerySNMP stored;
    stored.SetVarOid("1.3|=x");
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    // 1096 is clicked first, then 1128 opens the list. The stored "1.3|=x" is handed over whole
    // and replaced whole by "=a|b", whose leading '=' makes the pieces equalities.
    Click(*pDlg, 1096);
    Click(*pDlg, 1128);
    EXPECT_EQ(Text(*pDlg, 1104), QStringLiteral("=a|b"));
    EXPECT_EQ(static_cast<CLogQuerySNMP&>(pDlg->Query()).GetVarOid(), QStringLiteral("=a|b"));
    EXPECT_TRUE(pDlg->GetSQLText().contains(QStringLiteral("[FLD_VAR_OID] = 'a'")));
    answer = std::nullopt; // cancelled: the text stays
    // The Trap row is empty, so an empty text reaches the hook, and the cancelled answer leaves it
    // empty.
    Click(*pDlg, 1107);
    Click(*pDlg, 1122);
    EXPECT_EQ(astrCaptions, (QStringList{"Data OID", "Trap"}));
    EXPECT_EQ(astrValues, (QStringList{"1.3|=x", ""}));
    EXPECT_EQ(Text(*pDlg, 1108), QString());

    // The All dialog opens the list with its own row's caption.
    const std::unique_ptr<CQueryDlg> pAll = Open(CLogQueryALL());
    Click(*pAll, 1080);
    Click(*pAll, 1120);
    EXPECT_EQ(astrCaptions.last(), QStringLiteral("From"));
}

TEST_F(CQueryDlgGuiTest, ValueListDialogEditsTheFilterOfItsRow)
{
    CLogQueryWindows stored;
    stored.SetFlags(16);
    stored.SetSourceName("=Security");
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    QString strCaption;
    // The values dialog is modal, so its steps are queued on a zero-time timer and run inside its
    // event loop. They record the title, type into value edit 1, and accept.
    QTimer::singleShot(0, [&] {
        auto* pValues = qobject_cast<CQueryValuesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pValues, nullptr);
        strCaption = pValues->windowTitle();
        Screenshot(pValues);
        QTest::keyClicks(pValues->GetValueEdit(1), QStringLiteral("EventLog"));
        pValues->accept();
    });
    Click(*pDlg, 1121);
    EXPECT_EQ(strCaption, QStringLiteral("Source"));
    // The typed value is added after the existing "=Security" with '|', and the SQL gets an
    // equality for EventLog.
    EXPECT_EQ(Text(*pDlg, 1002), QStringLiteral("=Security|EventLog"));
    EXPECT_TRUE(pDlg->GetSQLText().contains(QStringLiteral("([FLD_SOURCE_NAME] = 'EventLog')")));
}

TEST_F(CQueryDlgGuiTest, DayButtonsSetTheTimesAndKeepTheDates)
{
    CLogQueryWindows stored;
    stored.SetFlags(QUERY_FLAG_FROM | QUERY_FLAG_TO);
    stored.SetFrom(At(2026, 2, 3, 10, 11, 12));
    stored.SetTo(At(2026, 2, 4, 13, 14, 15));
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    // 1271 moves From to the start of its day, and 1272 moves To to 23:59:59. Both keep their
    // stored dates.
    Click(*pDlg, 1271);
    Click(*pDlg, 1272);
    EXPECT_EQ(pDlg->Query().GetFrom(), At(2026, 2, 3, 0, 0, 0));
    EXPECT_EQ(pDlg->Query().GetTo(), At(2026, 2, 4, 23, 59, 59));
}

TEST_F(CQueryDlgGuiTest, CopySQLPutsThePreviewOnTheClipboard)
{
    const std::unique_ptr<CQueryDlg> pDlg = Open(CLogQueryOpenVMS());
    // The clipboard must hold the whole preview, and the preview must not be empty.
    Click(*pDlg, 1061);
    EXPECT_EQ(QApplication::clipboard()->text(), pDlg->GetSQLText());
    EXPECT_FALSE(pDlg->GetSQLText().isEmpty());
}

// ---- Lists of values, kind by kind ---------------------------------------------------------------

TEST_F(CQueryDlgGuiTest, CheckListsGiveCodesInListOrder)
{
    // OpenVMS message types: codes follow the alphabetical list.
    CLogQueryOpenVMS vms;
    // 34 matches no item, so nothing is ticked and the query's message types are empty once the
    // dialog opens.
    vms.SetMessageTypes({34});
    std::unique_ptr<CQueryDlg> pDlg = Open(vms);
    EXPECT_TRUE(CheckedItems(*pDlg, 1075).isEmpty());
    auto& vmsQuery = static_cast<CLogQueryOpenVMS&>(pDlg->Query());
    EXPECT_TRUE(vmsQuery.GetMessageTypes().isEmpty());
    // The codes follow the items' order in the list, not the order of ticking: the second ticking
    // yields 1 before 3.
    Item(*pDlg, 1075, "Persona event")->setCheckState(Qt::Checked);
    EXPECT_EQ(vmsQuery.GetMessageTypes(), CUIntArray{33});
    Item(*pDlg, 1075, "Persona event")->setCheckState(Qt::Unchecked);
    Item(*pDlg, 1075, "Breakin attempt")->setCheckState(Qt::Checked);
    Item(*pDlg, 1075, "Audit server control message")->setCheckState(Qt::Checked);
    EXPECT_EQ(vmsQuery.GetMessageTypes(), (CUIntArray{1, 3}));
    EXPECT_EQ(Ctl<QListWidget>(*pDlg, 1075)->count(), 33);

    // Syslog severities, and facilities that share the growth with them.
    pDlg = Open(CLogQuerySyslog());
    auto& syslog = static_cast<CLogQuerySyslog&>(pDlg->Query());
    Item(*pDlg, 1075, "Emergency")->setCheckState(Qt::Checked);
    Item(*pDlg, 1075, "Debug")->setCheckState(Qt::Checked);
    Item(*pDlg, 1076, "Kernel")->setCheckState(Qt::Checked);
    Item(*pDlg, 1076, "Clock daemon")->setCheckState(Qt::Checked);
    // Both results, {7, 0} and {9, 0}, follow the lists' own order rather than code order or tick
    // order.
    EXPECT_EQ(syslog.GetSeverities(), (CUIntArray{7, 0}));
    EXPECT_EQ(syslog.GetFacilities(), (CUIntArray{9, 0}));
    EXPECT_EQ(Ctl<QListWidget>(*pDlg, 1076)->count(), 24);
}

TEST_F(CQueryDlgGuiTest, WindowsEventTypesAreBits)
{
    CLogQueryWindows stored;
    // 6 ticks 1032 and 1033 only. After unticking both and ticking 1034 and 1036, the mask reads
    // 17.
    stored.SetEventTypes(6);
    const std::unique_ptr<CQueryDlg> pDlg = Open(stored);
    EXPECT_TRUE(IsTicked(*pDlg, 1032));
    EXPECT_TRUE(IsTicked(*pDlg, 1033));
    EXPECT_FALSE(IsTicked(*pDlg, 1034));
    Click(*pDlg, 1032);
    Click(*pDlg, 1033);
    Click(*pDlg, 1034);
    Click(*pDlg, 1036);
    EXPECT_EQ(static_cast<CLogQueryWindows&>(pDlg->Query()).GetEventTypes(), 17u);
}

TEST_F(CQueryDlgGuiTest, FactoryRunsTheDialogOfTheKindAndCopiesTheQueryBackOnOK)
{
    CLogQueryOther other;
    // No answer is queued here, so RunQueryDlg must return false for CLogQueryOther without
    // running a modal dialog.
    EXPECT_FALSE(RunQueryDlg(&m_owner, other));

    CLogQuerySyslog query;
    query.SetName(QStringLiteral("Before"));
    QList<int> anApplied;
    // Queues the answer before the modal dialog starts; inside its event loop the answer sets the
    // title and presses OK or Cancel.
    const auto answer = [](const QString& strTitle, bool bOK) {
        QTimer::singleShot(0, [strTitle, bOK] {
            auto* pDlg = qobject_cast<CQueryDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            Ctl<QLineEdit>(*pDlg, 1037)->setText(strTitle);
            Click(*pDlg, bOK ? IDOK : IDCANCEL);
        });
    };
    answer(QStringLiteral("After"), false);
    EXPECT_FALSE(RunQueryDlg(&m_owner, query, [&](int nMax, const QString&) { anApplied.append(nMax); }));
    // Cancel leaves the caller's query as it was.
    EXPECT_EQ(query.GetName(), QStringLiteral("Before"));
    answer(QStringLiteral("After"), true);
    EXPECT_TRUE(RunQueryDlg(&m_owner, query, [&](int nMax, const QString&) { anApplied.append(nMax); }));
    // On OK the edited query is copied back into the caller's query. The handler is called once
    // with the default maximum of 1000, in place of a message to the owner.
    EXPECT_EQ(query.GetName(), QStringLiteral("After"));
    // The handler took the Apply of OK; the owner got no message.
    EXPECT_EQ(anApplied, QList<int>{1000});
    EXPECT_TRUE(m_owner.received.isEmpty());
}

} // namespace
