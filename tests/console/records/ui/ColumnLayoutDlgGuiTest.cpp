/*
 * Checks the column-layout dialog in two layers. The free functions ColumnLayoutRows and
 * ColumnLayoutButtons are tested through case tables. CColumnLayoutDlg itself is driven under
 * CGuiTest by its buttons, mouse clicks and keys. Each GUI test builds the dialog from four lists:
 * every column, the default ticked set, a stored order and a stored ticked set. It then reads the
 * rows and ticks back through the dialog's COwnListCtrl. The tests end with OK or Cancel and
 * compare GetColumnOrder and GetShownColumns, so the expected lists depend on every click made
 * before.
 */
#include "console/records/ui/ColumnLayoutDlg.h"

#include "Common/Prompter.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every column the dialog under test knows, in default order; the reset-rows cases expect exactly
// this order when nothing is stored.
const QStringList ALL_COLUMNS = {"Type", "Generated", "Computer", "Source", "Event ID", "Text"};
// The columns ticked after Default: a subset of ALL_COLUMNS in the same order, which lets the
// Default test compare it directly with the checked texts read from the list.
const QStringList DEFAULT_ON = {"Type", "Generated", "Source", "Text"};

TEST(ColumnLayoutRulesTest, ResetRowsFollowTheStoredOrderThenTheNewColumns)
{
    struct CASE
    {
        const char* pName;
        QStringList astrOrder;
        QStringList astrRows;
    };
    // Stored names that ALL_COLUMNS contains come first, in stored order and once each, and known
    // columns missing from the stored order follow in ALL_COLUMNS order. In the last case
    // "Severity" is dropped, the second "Text" is skipped, and the four unstored columns are
    // appended after "Text" and "Type".
    const CASE cases[] = {
        {"nothing stored", {}, ALL_COLUMNS},
        {"stored order",
         {"Text", "Type", "Generated", "Computer", "Source", "Event ID"},
         {"Text", "Type", "Generated", "Computer", "Source", "Event ID"}},
        {"a column added later comes last",
         {"Source", "Type", "Text", "Generated", "Computer"},
         {"Source", "Type", "Text", "Generated", "Computer", "Event ID"}},
        {"gone columns and repeats are skipped",
         {"Text", "Severity", "Text", "Type"},
         {"Text", "Type", "Generated", "Computer", "Source", "Event ID"}},
    };
    for (const CASE& c : cases) {
        // Labels a failure with the case's name, since the loop runs all cases in one test.
        SCOPED_TRACE(c.pName);
        EXPECT_EQ(ColumnLayoutRows(ALL_COLUMNS, c.astrOrder), c.astrRows);
    }
}

TEST(ColumnLayoutRulesTest, ButtonsNeedOneSelectedRowAndOKOneTick)
{
    struct CASE
    {
        int nSelected;
        bool bTicked;
        int nTicked;
        // Each case runs against five rows, indices 0 to 4. Up needs a selected row above index 0
        // and Down one below index 4. Show needs an unticked selected row and Hide a ticked one.
        // OK needs at least one tick anywhere, whatever is selected, so with nSelected -1 only OK
        // is on.
        bool bUp, bDown, bShow, bHide, bOK;
    };
    // Five rows.
    const CASE cases[] = {
        {-1, false, 2, false, false, false, false, true}, // nothing selected
        {0, true, 2, false, true, false, true, true},     // the first row
        {4, false, 2, true, false, true, false, true},    // the last row
        {2, false, 0, true, true, true, false, false},    // nothing ticked
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.nSelected);
        const COLUMN_LAYOUT_BUTTONS b = ColumnLayoutButtons(5, c.nSelected, c.bTicked, c.nTicked);
        EXPECT_EQ(b.bUp, c.bUp);
        EXPECT_EQ(b.bDown, c.bDown);
        EXPECT_EQ(b.bShow, c.bShow);
        EXPECT_EQ(b.bHide, c.bHide);
        EXPECT_EQ(b.bOK, c.bOK);
    }
}

// Rows reads column 0 of every row in list order. Select clears the selection first, so only the
// named row ends up selected, which the row buttons need.
class CColumnLayoutDlgGuiTest : public CGuiTest
{
protected:
    static QStringList Rows(const CColumnLayoutDlg& dlg)
    {
        QStringList astrRows;
        dlg.GetList()->GetColumnTexts(astrRows, 0);
        return astrRows;
    }
    static void Select(CColumnLayoutDlg& dlg, const QString& strTitle)
    {
        dlg.GetList()->SelectNone();
        dlg.GetList()->SelectByText(strTitle, 0);
    }
    static void Click(CColumnLayoutDlg& dlg, qint32 nID) { dlg.Button(nID)->click(); }
};

TEST_F(CColumnLayoutDlgGuiTest, ReordersHidesAndShowsColumnsAndHandsBackTheLayout)
{
    // The stored order lacks "Event ID", and the stored ticked set differs from DEFAULT_ON, so the
    // rows and ticks shown must come from the stored layout.
    CColumnLayoutDlg dlg(nullptr, 1, QStringLiteral("Windows"), ALL_COLUMNS, DEFAULT_ON,
                         {"Generated", "Type", "Text", "Source", "Computer"}, {"Generated", "Type", "Text"});
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Windows: Column Layout"));
    // The stored layout, with the column it does not know at the end.
    EXPECT_EQ(Rows(dlg), (QStringList{"Generated", "Type", "Text", "Source", "Computer", "Event ID"}));
    // Nothing is selected yet, so all four row buttons start disabled.
    for (const qint32 nID : {CColumnLayoutDlg::IDC_UP, CColumnLayoutDlg::IDC_DOWN, CColumnLayoutDlg::IDC_SHOW,
                             CColumnLayoutDlg::IDC_HIDE})
        EXPECT_FALSE(dlg.Button(nID)->isEnabled()) << nID;
    Screenshot(&dlg);

    // "Type" to the top; the first row does not move further up.
    Select(dlg, QStringLiteral("Type"));
    // "Type" starts at index 1. One Up moves it to 0, which disables Up, and the second click must
    // leave the order as it is.
    Click(dlg, CColumnLayoutDlg::IDC_UP);
    EXPECT_FALSE(dlg.Button(CColumnLayoutDlg::IDC_UP)->isEnabled());
    Click(dlg, CColumnLayoutDlg::IDC_UP);
    EXPECT_EQ(Rows(dlg).mid(0, 2), (QStringList{"Type", "Generated"}));
    // The selection follows the moved row to index 0.
    EXPECT_EQ(dlg.GetList()->GetSelectedItem(), 0);
    // "Event ID" is shown, "Text" hidden, and the last row does not move down.
    Select(dlg, QStringLiteral("Event ID"));
    // "Event ID" is the last row, index 5, so Down changes nothing.
    Click(dlg, CColumnLayoutDlg::IDC_DOWN);
    EXPECT_EQ(Rows(dlg).last(), QStringLiteral("Event ID"));
    Click(dlg, CColumnLayoutDlg::IDC_SHOW);
    Select(dlg, QStringLiteral("Text"));
    Click(dlg, CColumnLayoutDlg::IDC_HIDE);
    // A double click toggles the tick.
    Select(dlg, QStringLiteral("Computer"));
    // After the move the rows are Type, Generated, Text, Source, Computer, Event ID, so index 4 is
    // "Computer". It was not in the stored ticked set, so the emitted double click ticks it.
    const QModelIndex computer = dlg.GetList()->Model()->index(4, 0);
    emit dlg.GetList()->doubleClicked(computer);
    Screenshot(&dlg, QStringLiteral("edited"));

    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The order is the final row order. The shown columns are the ticked rows in that order: Type
    // and Generated from the stored set, and Computer and Event ID newly ticked, while Text was
    // hidden.
    EXPECT_EQ(dlg.GetColumnOrder(),
              (QStringList{"Type", "Generated", "Text", "Source", "Computer", "Event ID"}));
    EXPECT_EQ(dlg.GetShownColumns(), (QStringList{"Type", "Generated", "Computer", "Event ID"}));
}

TEST_F(CColumnLayoutDlgGuiTest, DefaultResetAndCancel)
{
    const QStringList astrOrder = {"Text", "Type"};
    const QStringList astrOn = {"Text"};
    CColumnLayoutDlg dlg(nullptr, 2, QStringLiteral("Syslog"), ALL_COLUMNS, DEFAULT_ON, astrOrder, astrOn);
    dlg.show();
    // Default puts the rows back in ALL_COLUMNS order with the DEFAULT_ON ticks.
    Click(dlg, CColumnLayoutDlg::IDC_DEFAULT);
    EXPECT_EQ(Rows(dlg), ALL_COLUMNS);
    QStringList astrTicked;
    dlg.GetList()->GetCheckedTexts(astrTicked, 0);
    EXPECT_EQ(astrTicked, DEFAULT_ON);

    // Without a tick OK is refused.
    dlg.GetList()->UncheckAll();
    EXPECT_FALSE(dlg.Button(IDOK)->isEnabled());
    // accept() is called directly to show the refusal holds even when the disabled OK button is
    // bypassed.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());

    // Reset returns to the stored layout, "Text" then "Type" first, and re-ticks "Text", which
    // enables OK again.
    Click(dlg, CColumnLayoutDlg::IDC_RESET);
    EXPECT_EQ(Rows(dlg).mid(0, 2), astrOrder);
    EXPECT_TRUE(dlg.Button(IDOK)->isEnabled());
    Click(dlg, CColumnLayoutDlg::IDC_DEFAULT);
    // Cancel after Default hands back the stored order and ticked set, not the Default edits.
    Click(dlg, IDCANCEL);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.GetColumnOrder(), astrOrder);
    EXPECT_EQ(dlg.GetShownColumns(), astrOn);
}

TEST_F(CColumnLayoutDlgGuiTest, ColumnsAreTickedByAClickOnTheirBoxOrTheSpaceBar)
{
    // The stored ticked set is empty, so no row starts ticked.
    CColumnLayoutDlg dlg(nullptr, 1, QStringLiteral("Windows"), ALL_COLUMNS, DEFAULT_ON, ALL_COLUMNS, {});
    dlg.show();
    COwnListCtrl* pList = dlg.GetList();
    EXPECT_FALSE(dlg.Button(IDOK)->isEnabled()) << "nothing ticked yet";

    // "Computer", as the dialog's text asks: a click on its box.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->CheckBoxRect(2).center());
    // Row 2 is "Computer" in ALL_COLUMNS order. A click on its box ticks it without selecting it,
    // and that tick alone enables OK.
    EXPECT_TRUE(pList->GetCheck(2));
    EXPECT_TRUE(dlg.Button(IDOK)->isEnabled()) << "the buttons follow the tick";
    Screenshot(&dlg);

    // "Text" from the keyboard: selected with the arrow keys, ticked with the space bar.
    pList->setFocus();
    // A click on row 4, "Event ID", selects it, and Down moves the selection to row 5, "Text".
    // "Text" is unticked, so Show is enabled.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {},
                      pList->visualRect(pList->Model()->index(4, 0)).center());
    QTest::keyClick(pList, Qt::Key_Down);
    ASSERT_EQ(pList->GetSelectedItem(), 5);
    EXPECT_TRUE(dlg.Button(CColumnLayoutDlg::IDC_SHOW)->isEnabled());
    // Space ticks the selected row, and the buttons update at once: Hide on, Show off.
    QTest::keyClick(pList, Qt::Key_Space);
    EXPECT_TRUE(pList->GetCheck(5));
    EXPECT_TRUE(dlg.Button(CColumnLayoutDlg::IDC_HIDE)->isEnabled());
    EXPECT_FALSE(dlg.Button(CColumnLayoutDlg::IDC_SHOW)->isEnabled());

    // Two quick clicks on a box are two clicks on it, not a double click on the selected row.
    const QPoint ptBox = pList->CheckBoxRect(3).center();
    // Row 3, "Source", must end unticked as it began, so the click, double click and release act
    // on its box as an even number of toggles. Row 5, which is selected, keeps its tick, so no row
    // double click toggled it.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, ptBox);
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, ptBox);
    QTest::mouseRelease(pList->viewport(), Qt::LeftButton, {}, ptBox);
    EXPECT_FALSE(pList->GetCheck(3));
    EXPECT_TRUE(pList->GetCheck(5));

    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Only the two ticked rows are shown, in row order.
    EXPECT_EQ(dlg.GetShownColumns(), (QStringList{"Computer", "Text"}));
}

} // namespace
