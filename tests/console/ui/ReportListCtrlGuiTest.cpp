#include "console/ui/ReportListCtrl.h"

#include "tests/support/EventCounter.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <span>
#include <vector>

namespace {

// A report list as the views fill it: owner texts from a vector of records found through the row's
// data (the prime key), columns Host, Count (right-aligned), Message.
class CReportListCtrlGuiTest : public CGuiTest
{
protected:
    struct RECORD
    {
        QString strHost;
        QString strCount;
        QString strMessage;
    };

    CReportListCtrlGuiTest()
    {
        m_list.SetTextCallback([this](int nItem, int nSubItem) {
            const RECORD& record = m_records[m_list.GetItemData(nItem)];
            return nSubItem == 0 ? record.strHost : nSubItem == 1 ? record.strCount : record.strMessage;
        });
        m_list.SetColumns(QStringLiteral("Host,100;Count,60,2;Message,200"));
        m_list.resize(420, 240);
    }

    void Fill(const std::vector<RECORD>& records)
    {
        m_records = records;
        for (size_t i = 0; i < records.size(); ++i) {
            const int nItem = m_list.InsertItem(static_cast<int>(i), LPSTR_TEXTCALLBACK);
            m_list.SetItemData(nItem, static_cast<DWORD>(i));
        }
    }

    void FillHosts(const QStringList& astrHosts)
    {
        std::vector<RECORD> records;
        for (qsizetype i = 0; i < astrHosts.size(); ++i)
            records.push_back({astrHosts[i], QString::number(i), QStringLiteral("message %1").arg(i)});
        Fill(records);
    }

    QStringList Column(int nCol) const
    {
        QStringList astrTexts;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            astrTexts.append(m_list.GetItemText(i, nCol));
        return astrTexts;
    }

    QPoint CellCentre(int nItem, int nCol) const
    {
        return m_list.visualRect(m_list.Model()->index(nItem, nCol)).center();
    }

    void Click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(m_list.viewport(), button, {}, at);
    }

    void ClickHeader(int nCol)
    {
        QHeaderView* pHeader = m_list.horizontalHeader();
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                          QPoint(pHeader->sectionViewportPosition(nCol) + 10, pHeader->height() / 2));
    }

    QColor PixelAt(const QPoint& at) { return m_list.viewport()->grab().toImage().pixelColor(at); }

    std::vector<RECORD> m_records;
    CReportListCtrl m_list;
};

TEST_F(CReportListCtrlGuiTest, HeaderClicksSortTypedAscendingThenDescending)
{
    // Not hexadecimal digits, so they compare as text: ordinal, upper case first.
    FillHosts({QStringLiteral("h"), QStringLiteral("H"), QStringLiteral("g")});
    m_records[0].strCount = QStringLiteral("-5");
    m_records[1].strCount = QStringLiteral("3");
    m_records[2].strCount = QStringLiteral("12345678901");
    QObject::connect(&m_list, &CReportListCtrl::ColumnClicked, &m_list, &CReportListCtrl::SortOnColumnClick);
    QSignalSpy sorted(&m_list, &CReportListCtrl::Sorted);
    m_list.show();

    ClickHeader(0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("H"), QStringLiteral("g"), QStringLiteral("h")}));
    ClickHeader(0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("h"), QStringLiteral("g"), QStringLiteral("H")}));
    EXPECT_FALSE(m_list.IsSortAscending());
    EXPECT_EQ(m_list.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(1);
    EXPECT_EQ(Column(1),
              (QStringList{QStringLiteral("-5"), QStringLiteral("3"), QStringLiteral("12345678901")}));
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted.last(), (QList<QVariant>{1, true}));
    // The rows' data moved with them, so the owner still answers for the right record.
    EXPECT_EQ(m_list.GetItemData(0), 0u);

    m_list.SetItemText(0, 2, QStringLiteral("fixed"));
    EXPECT_EQ(m_list.GetSortColumn(), -1) << "a text change clears the sort state";
}

TEST_F(CReportListCtrlGuiTest, SortWithoutHeaderButtonsOrInvalidColumnDoesNothing)
{
    FillHosts({QStringLiteral("b"), QStringLiteral("a")});
    QSignalSpy sorted(&m_list, &CReportListCtrl::Sorted);
    m_list.SortRows(3, true);
    m_list.SetHeaderButtons(false);
    m_list.SortRows(0, true);
    EXPECT_EQ(sorted.size(), 0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    m_list.SetHeaderButtons(true);
    m_list.DeleteItem(1);
    m_list.SortRows(0, true);
    EXPECT_EQ(sorted.size(), 1) << "one row still reports the sort";
}

TEST_F(CReportListCtrlGuiTest, GroupSeparatorRowsStayAndGroupsSortApart)
{
    FillHosts({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("--"), QStringLiteral("z"),
               QStringLiteral("b"), QStringLiteral("--"), QStringLiteral("y")});
    m_list.SetGroupSeparator(QStringLiteral("--"));
    m_list.SortRows(0, true);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("--"),
                                      QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("--"),
                                      QStringLiteral("y")}));
}

// A screen reader's "Toggle" of a cell of the row is a click on the row's box.
TEST_F(CReportListCtrlGuiTest, CheckClicksFollowTheMode)
{
    struct CASE
    {
        int nMode;
        bool bClickedChecked; // the check box of row 1 after the click
        bool bOtherChecked;   // row 0 was checked before; after the click
        int nCheckClickSignals;
    };
    const CASE cases[] = {
        {CHECK_MODE_NONE, false, true, 0},
        {CHECK_MODE_MULTIPLE, true, true, 1},
        {CHECK_MODE_SINGLE, true, false, 1},
        {CHECK_MODE_LOCKED, false, true, 0},
    };
    m_list.show();
    for (const bool bScreenReader : {false, true})
        for (const CASE& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.nMode << (bScreenReader ? ", screen reader" : ", click"));
            m_list.DeleteItems(ITEM_STATE_ANY);
            FillHosts({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
            m_list.SetCheckMode(CHECK_MODE_MULTIPLE);
            m_list.SetCheck(0, true);
            m_list.SetCheckMode(c.nMode);
            m_list.SelectItem(2, true);
            QSignalSpy clicks(&m_list, &CReportListCtrl::CheckClicked);
            // Where the check box is, or would be without check boxes.
            const QRect box =
                c.nMode == CHECK_MODE_NONE
                    ? QRect(m_list.visualRect(m_list.Model()->index(1, 0)).topLeft() + QPoint(2, 2),
                            QSize(8, 8))
                    : m_list.CheckBoxRect(1);
            ASSERT_FALSE(box.isEmpty());
            if (bScreenReader) {
                QAccessibleInterface* pCell =
                    QAccessible::queryAccessibleInterface(&m_list)->tableInterface()->cellAt(1, 2);
                ASSERT_NE(pCell, nullptr);
                EXPECT_EQ(pCell->state().checkable, c.nMode != CHECK_MODE_NONE);
                pCell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else {
                Click(box.center());
            }
            EXPECT_EQ(m_list.GetCheck(1), c.bClickedChecked);
            EXPECT_EQ(m_list.GetCheck(0), c.bOtherChecked);
            ASSERT_EQ(clicks.size(), c.nCheckClickSignals);
            if (c.nCheckClickSignals) {
                EXPECT_EQ(clicks[0][0].toInt(), 1);
                EXPECT_EQ(m_list.GetItemStateFlags(1) & (ITEM_STATE_SELECTED | ITEM_STATE_FOCUSED),
                          DWORD(ITEM_STATE_SELECTED | ITEM_STATE_FOCUSED));
                EXPECT_EQ(m_list.GetItemCountInState(ITEM_STATE_SELECTED), 1);
            }
        }
    // A right click never toggles.
    m_list.SetCheckMode(CHECK_MODE_MULTIPLE);
    const bool bBefore = m_list.GetCheck(2);
    Click(m_list.CheckBoxRect(2).center(), Qt::RightButton);
    EXPECT_EQ(m_list.GetCheck(2), bBefore);
}

TEST_F(CReportListCtrlGuiTest, SpaceBarDoesNothingWithoutAnEdit)
{
    FillHosts({QStringLiteral("one"), QStringLiteral("two")});
    m_list.SetCheckMode(CHECK_MODE_MULTIPLE);
    m_list.show();
    m_list.SelectItem(0, true);
    m_list.SetItemFocus(0, true);
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_FALSE(m_list.GetCheck(0));
    EXPECT_EQ(m_list.GetItemCountInState(ITEM_STATE_SELECTED), 1);
}

TEST_F(CReportListCtrlGuiTest, SecondClickOpensTheEditorReturnEscapeAndTab)
{
    FillHosts({QStringLiteral("one"), QStringLiteral("two")});
    m_list.show();
    QSignalSpy edited(&m_list, &CReportListCtrl::CellEdited);

    Click(CellCentre(0, 1));
    Click(CellCentre(0, 1));
    EXPECT_FALSE(m_list.IsEditActive()) << "editing is off by default";

    m_list.EnableCellEditing(true);
    Click(CellCentre(1, 1));
    EXPECT_FALSE(m_list.IsEditActive()) << "the first click selects";
    Click(CellCentre(1, 1));
    ASSERT_TRUE(m_list.IsEditActive());
    QLineEdit* pEditor = m_list.GetCellEditor();
    EXPECT_EQ(pEditor->text(), QStringLiteral("1"));
    EXPECT_TRUE(pEditor->alignment() & Qt::AlignRight) << "the column is right-aligned";
    Screenshot(&m_list, QStringLiteral("editing"));

    // Escape: nothing changes and nothing is told.
    pEditor->setText(QStringLiteral("99"));
    QTest::keyClick(pEditor, Qt::Key_Escape);
    EXPECT_FALSE(m_list.IsEditActive());
    EXPECT_EQ(m_list.GetItemText(1, 1), QStringLiteral("1"));
    EXPECT_EQ(edited.size(), 0);

    // Return with the text unchanged tells nothing; with a change it tells the cell.
    ASSERT_TRUE(m_list.BeginCellEdit(1, 1));
    QTest::keyClick(pEditor, Qt::Key_Return);
    EXPECT_EQ(edited.size(), 0);
    ASSERT_TRUE(m_list.BeginCellEdit(1, 1));
    pEditor->setText(QStringLiteral("42"));
    QTest::keyClick(pEditor, Qt::Key_Return);
    EXPECT_FALSE(m_list.IsEditActive());
    EXPECT_EQ(m_list.GetItemText(1, 1), QStringLiteral("42"));
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0], (QList<QVariant>{1, 1}));

    // Tab commits and moves on; after the last column to column 0.
    ASSERT_TRUE(m_list.BeginCellEdit(0, 2));
    pEditor->setText(QStringLiteral("changed"));
    QTest::keyClick(pEditor, Qt::Key_Tab);
    EXPECT_EQ(m_list.GetItemText(0, 2), QStringLiteral("changed"));
    EXPECT_EQ(m_list.GetEditRow(), 0);
    EXPECT_EQ(m_list.GetEditColumn(), 0);
    EXPECT_EQ(pEditor->text(), QStringLiteral("one"));

    // Up on row 0 is left alone; Down moves the edit one row down.
    QTest::keyClick(pEditor, Qt::Key_Up);
    EXPECT_EQ(m_list.GetEditRow(), 0);
    QTest::keyClick(pEditor, Qt::Key_Down);
    EXPECT_EQ(m_list.GetEditRow(), 1);
    EXPECT_EQ(m_list.GetEditColumn(), 0);

    // Deleting the edited row ends the edit without commit.
    pEditor->setText(QStringLiteral("lost"));
    const int nEdits = static_cast<int>(edited.size());
    m_list.DeleteItem(1);
    EXPECT_FALSE(m_list.IsEditActive());
    EXPECT_EQ(edited.size(), nEdits);
}

TEST_F(CReportListCtrlGuiTest, ColoursPerCellRowColumnAndAll)
{
    FillHosts({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    const COLORREF crRed = RGB(255, 0, 0);
    const COLORREF crBlue = RGB(0, 0, 255);
    const COLORREF crGreen = RGB(0, 160, 0);
    m_list.SetItemBkColour(1, 2, crRed, false);   // one cell
    m_list.SetItemBkColour(2, -1, crBlue, false); // a row
    m_list.SetItemTextColour(-1, 1, crGreen);     // a column
    EXPECT_EQ(m_list.GetItemBkColour(1, 2), crRed);
    EXPECT_EQ(m_list.GetItemBkColour(1, 1), ColorrefFromColor(QApplication::palette().color(QPalette::Base)));
    EXPECT_EQ(m_list.GetItemBkColour(2, 0), crBlue);
    EXPECT_EQ(m_list.GetItemBkColour(2, 2), crBlue);
    EXPECT_EQ(m_list.GetItemTextColour(0, 1), crGreen);
    EXPECT_EQ(m_list.GetItemTextColour(2, 1), crGreen);
    EXPECT_EQ(m_list.GetItemTextColour(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(m_list.GetItemBkColour(0, 7), 0xFFFFFFFFu);

    m_list.show();
    const QPoint redCell = m_list.visualRect(m_list.Model()->index(1, 2)).topLeft() + QPoint(2, 2);
    const QPoint blueCell = m_list.visualRect(m_list.Model()->index(2, 0)).topLeft() + QPoint(2, 2);
    EXPECT_EQ(PixelAt(redCell), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(blueCell), QColor(0, 0, 255));

    // A column inserted later gets the system colours in every row; deleting it takes them away.
    m_list.InsertColumn(0, QStringLiteral("New"));
    EXPECT_EQ(m_list.GetItemBkColour(1, 3), crRed);
    m_list.DeleteColumn(0);
    EXPECT_EQ(m_list.GetItemBkColour(1, 2), crRed);

    m_list.SetItemBkColour(-1, -1, crGreen, false); // every cell
    EXPECT_EQ(m_list.GetItemBkColour(0, 0), crGreen);
    EXPECT_EQ(m_list.GetItemBkColour(1, 2), crGreen);
    Screenshot(&m_list);
}

TEST_F(CReportListCtrlGuiTest, ImagesPerCellAndInTheHeader)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    m_list.SetSmallImageList({QIcon(red), QIcon(blue)});
    FillHosts({QStringLiteral("one"), QStringLiteral("two")});
    m_list.SetItemImage(0, 0, 0);
    m_list.SetItemImage(1, 2, 1);
    m_list.SetHeaderImage(1, 1);
    EXPECT_EQ(m_list.GetItemImage(1, 2), 1);
    EXPECT_EQ(m_list.GetItemImage(1, 0), -1);
    EXPECT_EQ(m_list.GetHeaderImage(1), 1);
    EXPECT_FALSE(m_list.Model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());

    m_list.show();
    const QImage picture = m_list.viewport()->grab().toImage();
    const QRect cell = m_list.visualRect(m_list.Model()->index(1, 2));
    bool bBlue = false;
    for (int x = cell.left(); x < cell.left() + 30 && !bBlue; ++x)
        bBlue = picture.pixelColor(x, cell.center().y()) == QColor(Qt::blue);
    EXPECT_TRUE(bBlue) << "the cell's image is drawn in front of its text";

    // The editor of a cell with an image starts right of it.
    m_list.EnableCellEditing(true);
    ASSERT_TRUE(m_list.BeginCellEdit(1, 2));
    EXPECT_EQ(m_list.GetCellEditor()->geometry().left(), cell.left() + 16);
    Screenshot(&m_list);
}

// An image of column 0 set on a row of owner texts is kept without cells; it stays when the row
// takes cells of its own, moves with its column and goes with it.
TEST_F(CReportListCtrlGuiTest, AFirstColumnImageFollowsItsColumn)
{
    FillHosts({QStringLiteral("one"), QStringLiteral("two")});
    m_list.SetItemImage(0, 0, 3);
    m_list.SetItemImage(1, 0, 4);
    EXPECT_EQ(m_list.GetItemImage(0, 0), 3);
    EXPECT_EQ(m_list.GetItemImage(0, 1), -1);
    ASSERT_TRUE(m_list.SetItemText(0, 2, QStringLiteral("own text")));
    EXPECT_EQ(m_list.GetItemImage(0, 0), 3);
    EXPECT_EQ(m_list.GetItemText(0, 2), QStringLiteral("own text"));

    m_list.InsertColumn(0, QStringLiteral("New"));
    for (const int nRow : {0, 1}) {
        EXPECT_EQ(m_list.GetItemImage(nRow, 0), -1) << nRow;
        EXPECT_EQ(m_list.GetItemImage(nRow, 1), 3 + nRow) << nRow;
    }
    m_list.DeleteColumn(0);
    EXPECT_EQ(m_list.GetItemImage(1, 0), 4);
    m_list.DeleteColumn(0);
    EXPECT_EQ(m_list.GetItemImage(0, 0), -1);
    EXPECT_EQ(m_list.GetItemImage(1, 0), -1);
}

// A block of owner rows is what InsertItem, SetItemData and SetItemImage make row by row; rows
// added below a list full to its bottom are reached by scrolling, with their texts; new data for
// existing rows and a cut at the end act on the rows named only.
TEST_F(CReportListCtrlGuiTest, OwnerRowsGoInGetNewDataAndGoInBlocks)
{
    std::vector<RECORD> records;
    for (int i = 0; i < 400; ++i)
        records.push_back(
            {QStringLiteral("host-%1").arg(i), QString::number(i), QStringLiteral("m%1").arg(i)});
    m_records = records;
    m_list.show();
    const std::vector<OWNER_ITEM> first = {{0, 1}, {1, -1}, {2, 2}};
    EXPECT_EQ(m_list.InsertItems(0, first), 0);
    ASSERT_EQ(m_list.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_list.GetItemData(i), first[size_t(i)].dwData);
        EXPECT_EQ(m_list.GetItemImage(i, 0), first[size_t(i)].nImage);
        EXPECT_EQ(m_list.GetItemText(i, 0), records[size_t(i)].strHost);
    }
    // The colours of each cell are those a row inserted alone starts with.
    const int nAlone = m_list.InsertItem(3, LPSTR_TEXTCALLBACK);
    for (int nCol = 0; nCol < m_list.GetColumnCount(); ++nCol) {
        EXPECT_EQ(m_list.GetItemTextColour(2, nCol), m_list.GetItemTextColour(nAlone, nCol));
        EXPECT_EQ(m_list.GetItemBkColour(2, nCol), m_list.GetItemBkColour(nAlone, nCol));
    }
    m_list.DeleteItem(nAlone);

    std::vector<OWNER_ITEM> rest;
    for (DWORD dwKey = 3; dwKey < 400; ++dwKey)
        rest.push_back({dwKey, -1});
    m_list.InsertItems(m_list.GetItemCount(), std::span(rest).first(100));
    QApplication::processEvents();
    ASSERT_GE(m_list.rowAt(m_list.viewport()->height() - 1), 0) << "the list is full to its bottom";
    m_list.InsertItems(m_list.GetItemCount(), std::span(rest).subspan(100));
    QApplication::processEvents();
    ASSERT_EQ(m_list.GetItemCount(), 400);
    m_list.verticalScrollBar()->setValue(m_list.verticalScrollBar()->maximum());
    EXPECT_EQ(m_list.rowAt(m_list.viewport()->height() - 1), 399)
        << "the scroll range takes the last rows in";
    EXPECT_EQ(m_list.GetItemText(399, 2), QStringLiteral("m399"));

    m_list.SetItems(398, std::vector<OWNER_ITEM>{{7, 2}, {8, 1}, {9, 0}});
    EXPECT_EQ(m_list.GetItemCount(), 400);
    EXPECT_EQ(m_list.GetItemData(397), 397u);
    EXPECT_EQ(m_list.GetItemData(399), 8u);
    EXPECT_EQ(m_list.GetItemImage(399, 0), 1);
    EXPECT_EQ(m_list.GetItemText(399, 0), QStringLiteral("host-8"));
    m_list.TruncateItems(2);
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(m_list.GetItemData(1), 1u);
}

// Rows that go in as one block start with the same colours, but a colour given to some of them,
// a column added or removed, and a second block leave every other row's colours as they were.
TEST_F(CReportListCtrlGuiTest, RowsOfOneBlockTakeColoursEachOfTheirOwn)
{
    m_records = {{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("m1")},
                 {QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("m2")},
                 {QStringLiteral("c"), QStringLiteral("3"), QStringLiteral("m3")}};
    const COLORREF crBase = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
    const COLORREF crText = ColorrefFromColor(QApplication::palette().color(QPalette::Text));
    const COLORREF crRed = RGB(255, 0, 0);
    const COLORREF crGreen = RGB(0, 160, 0);
    m_list.InsertItems(0, std::vector<OWNER_ITEM>{{0, -1}, {1, -1}});
    m_list.InsertItems(2, std::vector<OWNER_ITEM>{{2, -1}});
    m_list.SetItemBkColour(1, -1, crRed, false);
    m_list.SetItemTextColour(1, 2, crGreen, false);
    m_list.SetItemTextColour(2, 0, crGreen, false);
    const auto colours = [&](bool bText) {
        std::vector<std::vector<COLORREF>> aRows;
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            aRows.emplace_back();
            for (int nCol = 0; nCol < m_list.GetColumnCount(); ++nCol)
                aRows.back().push_back(bText ? m_list.GetItemTextColour(i, nCol)
                                             : m_list.GetItemBkColour(i, nCol));
        }
        return aRows;
    };
    using ROWS = std::vector<std::vector<COLORREF>>;
    EXPECT_EQ(colours(false),
              (ROWS{{crBase, crBase, crBase}, {crRed, crRed, crRed}, {crBase, crBase, crBase}}));
    EXPECT_EQ(colours(true),
              (ROWS{{crText, crText, crText}, {crText, crText, crGreen}, {crGreen, crText, crText}}));

    m_list.InsertColumn(1, QStringLiteral("New"));
    EXPECT_EQ(colours(false), (ROWS{{crBase, crBase, crBase, crBase},
                                    {crRed, crBase, crRed, crRed},
                                    {crBase, crBase, crBase, crBase}}));
    EXPECT_EQ(colours(true), (ROWS{{crText, crText, crText, crText},
                                   {crText, crText, crText, crGreen},
                                   {crGreen, crText, crText, crText}}));
    m_list.SetItemBkColour(-1, 1, crGreen, false);
    m_list.DeleteColumn(0);
    EXPECT_EQ(colours(false),
              (ROWS{{crGreen, crBase, crBase}, {crGreen, crRed, crRed}, {crGreen, crBase, crBase}}));
    EXPECT_EQ(colours(true),
              (ROWS{{crText, crText, crText}, {crText, crText, crGreen}, {crText, crText, crText}}));
}

// Rows that go in where they are seen are painted: only rows below a full list are left out of the
// next paint. What the screen shows is read back from the window's buffer, not drawn anew.
TEST_F(CReportListCtrlGuiTest, RowsAddedInSightArePainted)
{
    m_records = {{QStringLiteral("alpha"), QStringLiteral("1"), QStringLiteral("first")},
                 {QStringLiteral("beta"), QStringLiteral("2"), QStringLiteral("second")}};
    m_list.show();
    m_list.InsertItems(0, std::vector<OWNER_ITEM>{{0, -1}});
    ASSERT_TRUE(WaitForEvents([&] { return m_list.visualRect(m_list.Model()->index(0, 0)).isValid(); }));
    QApplication::processEvents();
    const QRect firstRow = m_list.visualRect(m_list.Model()->index(0, 0));
    const QRect secondRow = firstRow.translated(0, firstRow.height());
    const auto onScreen = [&](const QRect& rect) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(m_list.winId()).toImage();
        return screen.copy(QRect(m_list.viewport()->mapTo(&m_list, rect.topLeft()), rect.size()));
    };
    const QImage before = onScreen(secondRow);
    m_list.InsertItems(1, std::vector<OWNER_ITEM>{{1, -1}});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_NE(onScreen(secondRow), before) << "the new row in sight was not painted";
}

// Rows added below a full list, as a large load adds its blocks, leave the rows in sight as they
// were painted: only the scroll bar takes them in, at once and after the event loop's turn.
TEST_F(CReportListCtrlGuiTest, RowsAddedBelowAFullListPaintOnlyTheScrollBar)
{
    FillHosts(QStringList(40, QStringLiteral("host")));
    m_list.show();
    ASSERT_TRUE(WaitForEvents([&] { return m_list.rowAt(m_list.viewport()->height() - 1) >= 0; }));
    QApplication::processEvents();
    const CEventCounter paints(m_list.viewport(), QEvent::Paint);
    const int nRangeBefore = m_list.verticalScrollBar()->maximum();

    std::vector<OWNER_ITEM> rows(200, OWNER_ITEM{0, -1});
    m_list.InsertItems(m_list.GetItemCount(), rows);
    m_list.doItemsLayout();
    EXPECT_GT(m_list.verticalScrollBar()->maximum(), nRangeBefore);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(paints.Count(), 0) << "the rows in sight were painted again";
    EXPECT_EQ(m_list.GetItemCount(), 240);
}

TEST_F(CReportListCtrlGuiTest, RowsMoveAndExchangeWithTheirRecords)
{
    FillHosts({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    m_list.SetItemBkColour(0, -1, RGB(1, 2, 3), false);
    EXPECT_EQ(m_list.MoveItemToBottom(0), 3);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                      QStringLiteral("a")}));
    EXPECT_EQ(m_list.GetItemBkColour(3, 1), RGB(1, 2, 3));
    EXPECT_EQ(m_list.MoveItemToTop(3), 0);
    EXPECT_EQ(m_list.MoveItem(2, 2), 2);
    EXPECT_EQ(m_list.MoveItem(9, 0), -1);
    EXPECT_TRUE(m_list.ExchangeRows(0, 3));
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c"),
                                      QStringLiteral("a")}));
    EXPECT_EQ(m_list.GetItemData(3), 0u);
    EXPECT_FALSE(m_list.ExchangeRows(0, 4));
    m_list.SelectItem(2, true);
    EXPECT_EQ(m_list.FindFirstItemInState(ITEM_STATE_SELECTED, -5), 2);
    EXPECT_EQ(m_list.FindLastItemInState(ITEM_STATE_UNSELECTED, 99), 3);
}

TEST_F(CReportListCtrlGuiTest, ColumnSpecificationText)
{
    FillHosts({QStringLiteral("a")});
    EXPECT_TRUE(m_list.SetColumns(QStringLiteral("Name,,2;Value,80,1")));
    EXPECT_EQ(m_list.GetItemCount(), 0);
    ASSERT_EQ(m_list.GetColumnCount(), 2);
    EXPECT_EQ(m_list.GetColumnWidth(0), 2);
    EXPECT_EQ(m_list.Model()->Format(0), LVCFMT_LEFT);
    EXPECT_EQ(m_list.Model()->Format(1), LVCFMT_CENTER);
    EXPECT_EQ(m_list.GetColumnHeading(1), QStringLiteral("Value"));
    EXPECT_FALSE(m_list.SetColumns(QStringLiteral(";;,;")));
    EXPECT_EQ(m_list.GetColumnCount(), 0);
}

TEST_F(CReportListCtrlGuiTest, TypedTextsSetTheirFormats)
{
    FillHosts({QStringLiteral("a")});
    struct CASE
    {
        std::function<void()> set;
        const char* pExpected;
    };
    const CASE cases[] = {
        {[&] { m_list.SetItemText(0, 1, -7); }, "-7"},
        {[&] { m_list.SetItemText(0, 1, 4000000000u); }, "4000000000"},
        {[&] { m_list.SetItemText(0, 1, 1.5, -1); }, "1.5"},
        {[&] { m_list.SetItemText(0, 1, 100.0, -1); }, "100"},
        {[&] { m_list.SetItemText(0, 1, 2.0 / 3.0, 2); }, "0.67"},
        {[&] { m_list.SetItemText(0, 1, QChar(u'x')); }, "x"},
    };
    for (const CASE& c : cases) {
        c.set();
        EXPECT_EQ(m_list.GetItemText(0, 1), QString::fromUtf8(c.pExpected));
    }
}

TEST_F(CReportListCtrlGuiTest, OwnerIsAskedOnlyForShownCells)
{
    std::vector<RECORD> records(20000,
                                RECORD{QStringLiteral("host"), QStringLiteral("1"), QStringLiteral("m")});
    Fill(records);
    m_list.show();
    m_list.Model()->ResetCallbackCount();
    m_list.viewport()->grab(); // one paint of the visible rows
    const long long nCalls = m_list.Model()->CallbackCount();
    const int nVisibleRows = m_list.viewport()->height() / m_list.rowHeight(0) + 2;
    EXPECT_GT(nCalls, 0);
    EXPECT_LE(nCalls, 3LL * nVisibleRows * 3) << "a few asks per visible cell, never per row";
}

// Scrolled down and to the right, a cell or heading in view is where it shows on the screen (the part
// of it in view), and one scrolled out of view is marked as not showing and has an empty place:
// never one far above or left of the list, where a tool that clicks by place would click nowhere.
TEST_F(CReportListCtrlGuiTest, AScreenReaderFindsCellsAndHeadingsWhereTheyShowAfterScrolling)
{
    std::vector<RECORD> records;
    for (int i = 0; i < 5000; ++i)
        records.push_back(
            {QStringLiteral("host%1").arg(i), QString::number(i), QStringLiteral("message %1").arg(i)});
    Fill(records);
    m_list.setColumnWidth(2, 900);
    m_list.show();
    ProcessPostedEvents();
    m_list.scrollToBottom();
    // The list scrolls a column at a time: the host column out of view, the message column cut at
    // the right edge.
    m_list.horizontalScrollBar()->setValue(1);
    ProcessPostedEvents();

    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(&m_list);
    QAccessibleTableInterface* pTable = pList->tableInterface();
    const QWidget* pPort = m_list.viewport();
    const QRect rcPort(pPort->mapToGlobal(QPoint(0, 0)), pPort->size());
    const QWidget* pHeader = m_list.horizontalHeader()->viewport();
    const QRect rcHeader(pHeader->mapToGlobal(QPoint(0, 0)), pHeader->size());

    // The last row's message: in view, found again at its place.
    QAccessibleInterface* pShown = pTable->cellAt(4999, 2);
    EXPECT_TRUE(rcPort.contains(pShown->rect())) << testing::PrintToString(pShown->rect());
    EXPECT_FALSE(pShown->rect().isEmpty());
    EXPECT_FALSE(pShown->state().offscreen);
    EXPECT_FALSE(pShown->state().invisible);
    EXPECT_EQ(pList->childAt(pShown->rect().center().x(), pShown->rect().center().y()), pShown);
    QAccessibleInterface* pMessageHeading = pShown->tableCellInterface()->columnHeaderCells().value(0);
    ASSERT_NE(pMessageHeading, nullptr);
    EXPECT_TRUE(rcHeader.contains(pMessageHeading->rect()))
        << testing::PrintToString(pMessageHeading->rect());
    EXPECT_FALSE(pMessageHeading->state().offscreen);

    // The first row, thousands of rows up; the host, scrolled away to the left; its heading; and the
    // heading of the first row (the list shows no row headings).
    const struct
    {
        const char* pszName;
        QAccessibleInterface* pChild;
    } hidden[] = {
        {"first row's message", pTable->cellAt(0, 2)},
        {"last row's host", pTable->cellAt(4999, 0)},
        {"Host heading", pTable->cellAt(4999, 0)->tableCellInterface()->columnHeaderCells().value(0)},
        {"first row's heading", pList->child(m_list.Model()->columnCount() + 1)},
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.pszName);
        ASSERT_NE(c.pChild, nullptr);
        EXPECT_TRUE(c.pChild->rect().isEmpty()) << testing::PrintToString(c.pChild->rect());
        EXPECT_TRUE(c.pChild->state().offscreen);
        EXPECT_TRUE(c.pChild->state().invisible);
    }
    // The heading's empty place is where the heading would be, left of the header
    // (ListScreenReaderGuiTest asks for it over the accessibility bus).
    const QHeaderView* pHeadings = m_list.horizontalHeader();
    EXPECT_EQ(hidden[2].pChild->rect().topLeft(),
              pHeadings->viewport()->mapToGlobal(QPoint(pHeadings->sectionViewportPosition(0), 0)));
    Screenshot(&m_list);
}

TEST_F(CReportListCtrlGuiTest, PictureOfFiftyThousandColouredRowsSorted)
{
    std::vector<RECORD> records;
    for (int i = 0; i < 50000; ++i)
        records.push_back({QStringLiteral("host-%1").arg(i % 97, 2, 10, QChar(u'0')),
                           QString::number((i * 7919) % 50000),
                           QStringLiteral("event %1 of the night shift").arg(i)});
    Fill(records);
    m_list.SetSmallImageList({});
    const COLORREF aBk[] = {RGB(255, 235, 235), RGB(235, 255, 235), RGB(235, 235, 255)};
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        m_list.SetItemBkColour(i, static_cast<int>(m_list.GetItemData(i) % 3), aBk[m_list.GetItemData(i) % 3],
                               false);
        if (m_list.GetItemData(i) % 5 == 0)
            m_list.SetItemTextColour(i, 1, RGB(200, 0, 0), false);
    }
    m_list.SetGridLines(true);
    m_list.resize(520, 360);
    m_list.show();
    m_list.SortRows(1, false);
    EXPECT_EQ(m_list.GetItemText(0, 1), QStringLiteral("49999"));
    EXPECT_EQ(m_list.GetItemText(1, 1), QStringLiteral("49998"));
    Screenshot(&m_list);
}

} // namespace
