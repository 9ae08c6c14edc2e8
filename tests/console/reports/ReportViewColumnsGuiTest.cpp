/*
 * GUI tests of a report view's columns on the Windows kind. Heading clicks sort the rows by value,
 * with the column to the left breaking ties and dates sorted by time, and a sort keeps the
 * selection on the same records. Grid lines toggle and persist in the client settings. A runner
 * lambda stands in for the column layout dialog: it reorders and picks columns, and the view
 * stores both lists and keeps widths. SetUp clears every kind's stored lists and the grid flag and
 * makes Windows the default kind; TearDown resets both static hooks so no other test inherits
 * them.
 */
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/ui/CommandTable.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/oledate/OleDateTime.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row of test input. The key becomes the record's prime key, which Keys reads back as item
// data.
struct WINDOWS_ROW
{
    int nKey;
    int nEventID;
    const char16_t* pszComputer;
    int nYear;
    int nMonth;
    int nDay;
};

// Builds a Windows record from a row. The text is "text <key>", so no two rows share a text.
CLogRecordWindows WindowsRecord(const WINDOWS_ROW& row)
{
    CLogRecordWindows record;
    record.GetPrimeKey() = row.nKey;
    record.GetEventID() = row.nEventID;
    record.GetMachineName() = QString::fromUtf16(row.pszComputer);
    // Every row is at 12:00, so the Generated order depends on the date alone.
    record.GetTimeGenerated() = COleDateTime(row.nYear, row.nMonth, row.nDay, 12, 0, 0);
    record.GetText() = QStringLiteral("text %1").arg(row.nKey);
    return record;
}

class CReportViewColumnsGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        // Empty on and order lists for every kind, so each view falls back to its default columns
        // and not to a layout a test stored earlier.
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS}) {
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
            pSettings->SetStringArray(CReportView::OrderListName(nPlatform), {});
        }
        // Grid lines start off, so the first toggle in GridLinesFollowTheCommandAndTheProfile
        // turns them on.
        pSettings->SetBool(QStringLiteral("CReportView::m_bGridLines"), FALSE);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // Views open as the Windows kind, whose titles ("ID", "Generated") ColumnOf looks up.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
    }
    void TearDown() override
    {
        // Both hooks are static, so leaving them set would reach views in later tests.
        CReportView::SetDefaultLayoutSource({});
        CReportView::SetColumnLayoutRunner({});
    }

    // A Windows view with the rows, in this order.
    void Fill(CReportView& view, std::initializer_list<WINDOWS_ROW> rows)
    {
        // Columns are built before any insert; -1 puts each record after the last, keeping the
        // given order.
        view.OnInitialUpdate();
        for (const WINDOWS_ROW& row : rows)
            view.InsertRecord(-1, WindowsRecord(row));
    }

    // The record keys in list order, read from each item's data.
    static QList<DWORD> Keys(const CReportView& view)
    {
        QList<DWORD> anKeys;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            anKeys.append(view.GetList()->GetItemData(i));
        return anKeys;
    }

    // Index of the column with that heading among the current titles, or -1 when the kind does not
    // show it.
    static int ColumnOf(const CReportView& view, const char* pszTitle)
    {
        return int(view.GetColumnTitles().indexOf(QString::fromUtf8(pszTitle)));
    }
};

TEST_F(CReportViewColumnsGuiTest, ClicksOnAHeadingSortAscendingThenDescending)
{
    CReportView view;
    Fill(view, {{1, 100, u"B", 2026, 1, 2},
                {2, 20, u"B", 2025, 12, 31},
                {3, 3, u"A", 2026, 3, 1},
                {4, 20, u"A", 2024, 6, 6}});
    // Shown at a fixed size so the header has real section positions to click.
    view.resize(700, 300);
    view.show();
    const int nID = ColumnOf(view, "ID");
    ASSERT_GE(nID, 0);
    QHeaderView* pHeader = view.GetList()->horizontalHeader();
    // 4 pixels inside the left edge of the ID section and halfway down, so the click hits the
    // heading and not a divider.
    const QPoint ptID(pHeader->sectionViewportPosition(nID) + 4, pHeader->height() / 2);

    // By value, not by the first digit; the two 20s by the computer, the column left of it.
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, ptID);
    // Ascending by number: 3, 20, 20, 100. As text, "100" would sort before "20". The two 20s
    // (keys 2 and 4) are ordered by computer, A before B, so key 4 comes before key 2.
    EXPECT_EQ(Keys(view), QList<DWORD>({3, 4, 2, 1}));
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, ptID);
    // The second click reverses the whole order, the tie between keys 4 and 2 included.
    EXPECT_EQ(Keys(view), QList<DWORD>({1, 2, 4, 3}));
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::DescendingOrder);
    // A third click returns to ascending: the clicks alternate, with no unsorted step between.
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, ptID);
    EXPECT_EQ(Keys(view), QList<DWORD>({3, 4, 2, 1}));
    // The cells follow their records.
    EXPECT_EQ(view.GetList()->GetItemText(0, nID), "3");
    EXPECT_EQ(view.GetList()->GetItemText(3, nID), "100");

    // Dates by their time, across years, although the list shows them in the user's form.
    view.OnColumnClick(ColumnOf(view, "Generated"));
    EXPECT_EQ(Keys(view), QList<DWORD>({4, 2, 1, 3}));
    Screenshot(&view);
}

TEST_F(CReportViewColumnsGuiTest, SelectedRecordsStaySelectedAfterASort)
{
    CReportView view;
    Fill(view, {{1, 5, u"C", 2026, 1, 1},
                {2, 4, u"C", 2026, 1, 1},
                {3, 3, u"C", 2026, 1, 1},
                {4, 2, u"C", 2026, 1, 1}});
    CReportListCtrl* pList = view.GetList();
    // Before the sort, rows 0 and 2 hold keys 1 and 3.
    pList->SelectItem(0, true);
    pList->SelectItem(2, true);
    view.OnColumnClick(ColumnOf(view, "ID"));
    // Event IDs 5, 4, 3, 2 sorted ascending reverse the keys, moving keys 1 and 3 to rows 3 and 1.
    ASSERT_EQ(Keys(view), QList<DWORD>({4, 3, 2, 1}));
    QList<DWORD> anSelected;
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        if (pList->IsItemSelected(i))
            anSelected.append(pList->GetItemData(i));
    }
    // The selection moved with the records and did not stay on rows 0 and 2.
    EXPECT_EQ(anSelected, QList<DWORD>({3, 1}));
}

TEST_F(CReportViewColumnsGuiTest, ASingleRowIsNotTouched)
{
    CReportView view;
    Fill(view, {{9, 1, u"A", 2026, 1, 1}});
    // With one row, a heading click neither reorders it nor shows a sort indicator.
    view.OnColumnClick(0);
    EXPECT_EQ(Keys(view), QList<DWORD>({9}));
    EXPECT_FALSE(view.GetList()->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(CReportViewColumnsGuiTest, GridLinesFollowTheCommandAndTheProfile)
{
    CReportView view;
    view.OnInitialUpdate();
    view.OnGridLines();
    EXPECT_TRUE(view.GetList()->showGrid());
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bGridLines"), FALSE));
    // Checked() is an optional, so it equals true only when OnUpdateGridLines both set a check and
    // set it on.
    CCmdUI cmdUI(32823);
    view.OnUpdateGridLines(cmdUI);
    EXPECT_EQ(cmdUI.Checked(), std::optional<bool>(true));
    // The next view starts with the last choice.
    CReportView next;
    next.OnInitialUpdate();
    EXPECT_TRUE(next.GetList()->showGrid());
    next.OnGridLines();
    EXPECT_FALSE(next.GetList()->showGrid());
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bGridLines"), TRUE));
}

TEST_F(CReportViewColumnsGuiTest, LayoutDialogChangesColumnsAndProfile)
{
    CReportView view;
    Fill(view, {{1, 5, u"C", 2026, 1, 1}});
    CReportListCtrl* pList = view.GetList();
    // A width no default would give, to see whether it survives the layout change.
    pList->setColumnWidth(ColumnOf(view, "ID"), 77);
    const QStringList astrBefore = view.GetColumnTitles();

    // Cancel: columns and rows stay.
    CReportView::SetColumnLayoutRunner([](CReportView&, int, QStringList&, QStringList& astrOn) {
        astrOn = QStringList({"Text"});
        return false;
    });
    view.OnColumnLayout();
    EXPECT_EQ(view.GetColumnTitles(), astrBefore);
    EXPECT_EQ(pList->GetItemCount(), 1);

    int nKind = 0;
    QStringList astrOffered;
    CReportView::SetColumnLayoutRunner(
        [&](CReportView& owner, int nPlatform, QStringList& astrOrder, QStringList& astrOn) {
            nKind = nPlatform;
            astrOffered = astrOn;
            astrOrder = owner.GetKindState(nPlatform).astrDefaultOrder;
            // ID moves to the front of the kind's default order, which is why the shown columns
            // start with ID.
            astrOrder.move(astrOrder.indexOf("ID"), 0);
            astrOn = QStringList({"ID", "User", "Computer"});
            return true;
        });
    view.OnColumnLayout();
    EXPECT_EQ(nKind, PLATFORM_WINDOWS);
    // The runner was offered the currently shown titles as the on list.
    EXPECT_EQ(astrOffered, astrBefore);
    EXPECT_EQ(view.GetColumnTitles(), QStringList({"ID", "User", "Computer"}));
    // The list is empty right after the change; the rows come back in a later reload.
    EXPECT_EQ(pList->GetItemCount(), 0);
    // A column shown before keeps its width; a new one is as wide as its heading.
    EXPECT_EQ(pList->GetColumnWidth(0), 77);
    EXPECT_GE(pList->GetColumnWidth(1), pList->fontMetrics().horizontalAdvance(QStringLiteral("User")));
    // Narrower than DEFAULT_COLUMN_WIDTH, yet wide enough for its heading text.
    EXPECT_LT(pList->GetColumnWidth(1), CReportView::DEFAULT_COLUMN_WIDTH);
    const int nUserWidth = pList->GetColumnWidth(1);

    QStringList astrStored;
    CClientSettings::GetInstance()->GetStringArray(CReportView::OnListName(PLATFORM_WINDOWS), astrStored);
    EXPECT_EQ(astrStored, QStringList({"ID", "User", "Computer"}));
    CClientSettings::GetInstance()->GetStringArray(CReportView::OrderListName(PLATFORM_WINDOWS), astrStored);
    EXPECT_EQ(astrStored.value(0), "ID");
    // The view's state for the kind holds the same order it wrote to the profile.
    EXPECT_EQ(view.GetKindState(PLATFORM_WINDOWS).astrOrder, astrStored);

    // The reload follows once the dialog is gone, and keeps the widths.
    view.InsertRecord(-1, WindowsRecord({2, 7, u"A very long computer name indeed", 2026, 1, 1}));
    // Lets the pending reload run; column 1 must keep the width it had before.
    QCoreApplication::processEvents();
    EXPECT_EQ(pList->GetColumnWidth(1), nUserWidth);
}

TEST_F(CReportViewColumnsGuiTest, KindSwitchKeepsEachKindsWidths)
{
    // Syslog as the default kind for this test only; TearDown clears it.
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
    CReportView view;
    view.OnInitialUpdate();
    CReportListCtrl* pList = view.GetList();
    const int nHostname = ColumnOf(view, "Hostname");
    ASSERT_GE(nHostname, 0);
    pList->setColumnWidth(nHostname, 222);
    view.SetPlatform(PLATFORM_WINDOWS);
    // The Windows kind has no Hostname column.
    EXPECT_EQ(ColumnOf(view, "Hostname"), -1);
    view.SetPlatform(PLATFORM_SYSLOG);
    // Back on Syslog, the 222 set before the switch returns.
    EXPECT_EQ(pList->GetColumnWidth(ColumnOf(view, "Hostname")), 222);
    // The remembered widths live in the view, not in the profile.
    CReportView other;
    other.OnInitialUpdate();
    // A fresh view gets another width, so the 222 was kept in the first view and not written to
    // the settings.
    EXPECT_NE(other.GetList()->GetColumnWidth(ColumnOf(other, "Hostname")), 222);
}

} // namespace
