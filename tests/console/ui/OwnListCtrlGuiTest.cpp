#include "console/ui/OwnListCtrl.h"

#include "console/ui/ListAccessible.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>

namespace {

class COwnListCtrlGuiTest : public CGuiTest
{
protected:
    COwnListCtrlGuiTest()
    {
        const LIST_COLUMN columns[] = {{QStringLiteral("Name"), LVCFMT_LEFT},
                                       {QStringLiteral("Size"), LVCFMT_RIGHT}};
        m_list.InsertColumns(columns, 2);
        m_list.resize(300, 200);
    }

    // Rows of (name, size), item data 100 + index, image index = index.
    void Fill(const QStringList& astrNames)
    {
        for (const QString& strName : astrNames) {
            const int nItem = m_list.InsertItem(m_list.GetItemCount(), strName);
            m_list.SetItemText(nItem, 1, QString::number(nItem * 10));
            m_list.SetItemData(nItem, 100 + nItem);
            m_list.SetItemImage(nItem, nItem);
        }
    }

    QStringList Column(int nCol) const
    {
        QStringList astrTexts;
        m_list.GetColumnTexts(astrTexts, nCol);
        return astrTexts;
    }

    void ClickHeader(int nCol)
    {
        QHeaderView* pHeader = m_list.horizontalHeader();
        const QPoint at(pHeader->sectionViewportPosition(nCol) + pHeader->sectionSize(nCol) / 2,
                        pHeader->height() / 2);
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, at);
    }

    COwnListCtrl m_list;
};

TEST_F(COwnListCtrlGuiTest, SortIsOrdinalAndCarriesTheRowAlong)
{
    Fill({QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")});
    m_list.SetCheckBoxes();
    m_list.SetCheck(0, true);
    m_list.SelectItem(0, true);

    m_list.SortByColumn(0, true);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")}))
        << "with check boxes, the checked row comes first";
    m_list.UncheckAll();
    m_list.SortByColumn(0, false);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("0")}));
    std::vector<quintptr> anData;
    m_list.GetAllItemsData(anData);
    EXPECT_EQ(anData, (std::vector<quintptr>{101, 102, 100}));
    EXPECT_EQ(m_list.GetItemImage(2), 0);
    EXPECT_EQ(m_list.GetSelectedItem(), 2) << "the selection stays with its row";
    EXPECT_EQ(m_list.GetSortColumn(), 0);
    EXPECT_FALSE(m_list.IsSortedDescending());
}

TEST_F(COwnListCtrlGuiTest, CheckedRowsFirstEachGroupInTextOrder)
{
    Fill({QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    m_list.SetCheckBoxes();
    m_list.SetCheck(0, true);
    m_list.SetCheck(2, true);
    m_list.SortByColumn(0, true);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a"),
                                      QStringLiteral("c")}));
    EXPECT_TRUE(m_list.GetCheck(0));
    EXPECT_TRUE(m_list.GetCheck(1));
    EXPECT_FALSE(m_list.GetCheck(2));
    EXPECT_EQ(m_list.GetCheckedCount(), 2);
}

TEST_F(COwnListCtrlGuiTest, SecondHeaderClickSortsDescendingThirdAscending)
{
    Fill({QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")});
    QObject::connect(&m_list, &COwnListCtrl::ColumnClicked, &m_list, &COwnListCtrl::OnColumnClick);
    m_list.show();
    ClickHeader(0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    ClickHeader(0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B")}));
    EXPECT_TRUE(m_list.IsSortedDescending());
    EXPECT_EQ(m_list.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(0);
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    m_list.SortByFirstColumn();
    EXPECT_FALSE(m_list.IsSortedDescending()) << "sorting by the first column is always ascending";
}

TEST_F(COwnListCtrlGuiTest, FewerThanTwoRowsLeaveTheSortStateAlone)
{
    Fill({QStringLiteral("only")});
    m_list.SortByColumn(1, false);
    EXPECT_EQ(m_list.GetSortColumn(), -1);
}

TEST_F(COwnListCtrlGuiTest, SwapKeepsSelectionWithItsRow)
{
    Fill({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    m_list.SetCheckBoxes();
    m_list.SetCheck(1, true);
    m_list.SelectItem(1, true);
    EXPECT_TRUE(m_list.CanMoveSelectionUp());
    EXPECT_TRUE(m_list.CanMoveSelectionDown());
    m_list.SwapItems(1, 2);
    EXPECT_EQ(Column(0),
              (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
    EXPECT_EQ(m_list.GetSelectedItem(), 2);
    EXPECT_TRUE(m_list.GetCheck(2));
    EXPECT_EQ(m_list.GetItemData(2), 101u);
    EXPECT_FALSE(m_list.CanMoveSelectionDown());
}

TEST_F(COwnListCtrlGuiTest, EdgeCasesOfCountsAndMoves)
{
    EXPECT_TRUE(m_list.AreAllChecked()) << "an empty list has all its items checked";
    Fill({QStringLiteral("one")});
    m_list.SelectItem(0, true);
    EXPECT_FALSE(m_list.CanMoveSelectionDown());
    EXPECT_FALSE(m_list.CanMoveSelectionUp());
    m_list.SelectItem(5, true); // beyond the items: nothing
    EXPECT_EQ(m_list.GetSelectedCount(), 1);
}

TEST_F(COwnListCtrlGuiTest, AutoSizeGrowsToTheWidestTextPlusSixteen)
{
    Fill({QStringLiteral("short"), QStringLiteral("a rather longer name")});
    const int nText = m_list.fontMetrics().horizontalAdvance(QStringLiteral("a rather longer name"));
    m_list.setColumnWidth(0, 10);
    m_list.AutoSizeColumns(true);
    EXPECT_EQ(m_list.GetColumnWidth(0), nText + 16);
    m_list.setColumnWidth(0, 500);
    m_list.AutoSizeColumns(true);
    EXPECT_EQ(m_list.GetColumnWidth(0), 500) << "only grow never narrows";
    m_list.AutoSizeColumns(false);
    EXPECT_EQ(m_list.GetColumnWidth(0), nText + 16);
}

TEST_F(COwnListCtrlGuiTest, ClickOnTheBoxAndSpaceToggleTheCheckAndAnnounceIt)
{
    Fill({QStringLiteral("alpha"), QStringLiteral("beta")});
    m_list.SetCheckBoxes();
    m_list.show();
    QSignalSpy changes(m_list.Model(), &QAbstractItemModel::dataChanged);
    const auto checkChanges = [&changes] {
        int nCount = 0;
        for (const QList<QVariant>& change : changes)
            nCount += change[2].value<QList<int>>().contains(Qt::CheckStateRole) ? 1 : 0;
        changes.clear();
        return nCount;
    };

    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.CheckBoxRect(1).center());
    EXPECT_TRUE(m_list.GetCheck(1));
    EXPECT_FALSE(m_list.GetCheck(0));
    EXPECT_EQ(checkChanges(), 1);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.CheckBoxRect(1).center());
    EXPECT_FALSE(m_list.GetCheck(1));
    EXPECT_EQ(checkChanges(), 1);
    // A click on the text only selects.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {},
                      m_list.visualRect(m_list.Model()->index(0, 1)).center());
    EXPECT_FALSE(m_list.GetCheck(0));
    EXPECT_TRUE(m_list.IsItemSelected(0));
    EXPECT_EQ(checkChanges(), 0);

    // The space bar toggles the current row, though its current cell is not the first.
    ASSERT_EQ(m_list.currentIndex(), m_list.Model()->index(0, 1));
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_TRUE(m_list.GetCheck(0));
    EXPECT_EQ(checkChanges(), 1);
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_FALSE(m_list.GetCheck(0));

    // Screen readers see a check box.
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(&m_list);
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pList->tableInterface(), nullptr);
    QAccessibleInterface* pBox = pList->tableInterface()->cellAt(1, 0);
    ASSERT_NE(pBox, nullptr);
    const QAccessible::State state = pBox->state();
    EXPECT_TRUE(state.checkable);
}

TEST_F(COwnListCtrlGuiTest, WithoutCheckBoxesClicksAndSpaceCheckNothing)
{
    Fill({QStringLiteral("alpha"), QStringLiteral("beta")});
    m_list.show();
    const QRect rcFirst = m_list.visualRect(m_list.Model()->index(0, 0));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {},
                      rcFirst.topLeft() + QPoint(6, rcFirst.height() / 2));
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_FALSE(m_list.GetCheck(0));
    EXPECT_TRUE(m_list.IsItemSelected(0));

    // A screen reader's Toggle selects and unselects the row, as for any table.
    QAccessibleInterface* pCell =
        QAccessible::queryAccessibleInterface(&m_list)->tableInterface()->cellAt(1, 1);
    ASSERT_NE(pCell, nullptr);
    EXPECT_FALSE(pCell->state().checkable);
    pCell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_list.IsItemSelected(1));
    EXPECT_TRUE(pCell->state().selected);
    pCell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(m_list.IsItemSelected(1));
    EXPECT_FALSE(m_list.GetCheck(1));
}

// What a screen reader does to a row's box: every cell of the row shows the box's check, and its
// Toggle ticks the box as the space bar does (one announced change, the selection left alone).
TEST_F(COwnListCtrlGuiTest, AScreenReaderTicksARowsBoxFromAnyOfItsCells)
{
    Fill({QStringLiteral("alpha"), QStringLiteral("beta")});
    m_list.SetCheckBoxes();
    m_list.show();
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(&m_list);
    ASSERT_NE(pList->tableInterface(), nullptr);
    QAccessibleInterface* pBox = pList->tableInterface()->cellAt(1, 0);
    QAccessibleInterface* pSize = pList->tableInterface()->cellAt(1, 1);
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pSize, nullptr);
    EXPECT_EQ(pSize->text(QAccessible::Name), "10");
    EXPECT_EQ(pSize->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::toggleAction()});
    for (QAccessibleInterface* pCell : {pBox, pSize}) {
        EXPECT_TRUE(pCell->state().checkable);
        EXPECT_FALSE(pCell->state().checked);
    }

    QSignalSpy changes(m_list.Model(), &QAbstractItemModel::dataChanged);

    pSize->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_list.GetCheck(1));
    EXPECT_FALSE(m_list.GetCheck(0));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    EXPECT_FALSE(m_list.IsItemSelected(1));
    for (QAccessibleInterface* pCell : {pBox, pSize})
        EXPECT_TRUE(pCell->state().checked);

    pBox->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(m_list.GetCheck(1));
    EXPECT_FALSE(pSize->state().checked);
}

// The cells are numbered as the view numbers them in its focus and selection events, and keep to
// their rows when rows come and go.
TEST_F(COwnListCtrlGuiTest, AccessibleCellsFollowTheirRows)
{
    Fill({QStringLiteral("alpha"), QStringLiteral("beta")});
    m_list.SetCheckBoxes();
    m_list.show();
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(&m_list);
    QAccessibleInterface* pBeta = pList->tableInterface()->cellAt(1, 1);
    ASSERT_NE(pBeta, nullptr);
    // Row 1 + 1 heading row, 2 columns + 1 heading column.
    EXPECT_EQ(pList->indexOfChild(pBeta), 2 * 3 + 2);
    EXPECT_EQ(pList->child(2 * 3 + 2), pBeta);
    EXPECT_EQ(pList->child(2)->text(QAccessible::Name), "Size");
    EXPECT_EQ(pList->child(2)->role(), QAccessible::ColumnHeader);
    m_list.setCurrentIndex(m_list.Model()->index(1, 1));
    EXPECT_EQ(pList->focusChild(), pBeta);

    const QAccessible::Id nAlpha = QAccessible::uniqueId(pList->tableInterface()->cellAt(0, 1));
    m_list.InsertItem(0, QStringLiteral("first"));
    EXPECT_EQ(pList->tableInterface()->cellAt(2, 1), pBeta);
    EXPECT_EQ(pList->indexOfChild(pBeta), 3 * 3 + 2);
    m_list.DeleteItem(1);
    EXPECT_EQ(QAccessible::accessibleInterface(nAlpha), nullptr);
    EXPECT_EQ(pList->tableInterface()->cellAt(1, 1), pBeta);
    m_list.SetCheck(1, true);
    EXPECT_TRUE(pBeta->state().checked);
}

} // namespace

namespace {

// The list's own measure of a column beside Qt's, which lays out every cell it samples (every
// row, once the header's precision says so).
class CMeasuredList : public COwnListCtrl
{
public:
    int Ours(int nColumn) const { return sizeHintForColumn(nColumn); }
    int Qts(int nColumn) const { return QTableView::sizeHintForColumn(nColumn); }
    // What the delegate makes of one cell.
    int CellWidth(int nRow, int nColumn) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex index = Model()->index(nRow, nColumn);
        return itemDelegateForIndex(index)->sizeHint(option, index).width();
    }
};

} // namespace

// A column is as wide as Qt's measure of every row makes it, wherever its widest cell lies, whatever
// script it is in, with images and check boxes, and with many equal widths.
TEST(COwnListCtrlWidthGuiTest, ColumnWidthsMatchQtsMeasureOfEveryRow)
{
    struct CASE
    {
        const char* pszName;
        int nWidestRow;
        QString strWidest;
        bool bImages;
    };
    const CASE cases[] = {
        {"widest in view", 3, QStringLiteral("Accepted publickey for user42 from 10.0.0.7 port 22"), false},
        {"widest far below the view", 900, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), true},
        {"widest beyond Latin-1", 500,
         QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30e1\u30c3\u30bb\u30fc\u30b8"), false},
        {"kerned pairs", 40, QStringLiteral("AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV To Ty Yo"), true},
        {"no widest: equal dates", -1, QString(), true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMeasuredList list;
        const LIST_COLUMN columns[] = {{QStringLiteral("Text"), LVCFMT_LEFT},
                                       {QStringLiteral("Time"), LVCFMT_RIGHT}};
        list.InsertColumns(columns, 2);
        list.resize(400, 300);
        list.horizontalHeader()->setResizeContentsPrecision(-1);
        if (c.bImages) {
            QPixmap picture(16, 16);
            picture.fill(Qt::red);
            list.SetImageList({QIcon(picture)});
            list.SetCheckBoxes();
        }
        list.show();
        for (int i = 0; i < 2000; ++i) {
            const int nItem = list.InsertItem(
                i, i == c.nWidestRow ? c.strWidest : QStringLiteral("host%1 sshd[%2]").arg(i % 50).arg(i));
            list.SetItemText(nItem, 1,
                             QStringLiteral("2026-01-%1 10:%2:%3")
                                 .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                 .arg(i % 60, 2, 10, QChar(u'0'))
                                 .arg(i % 59, 2, 10, QChar(u'0')));
            if (c.bImages)
                list.SetItemImage(nItem, 0);
        }
        for (int nColumn = 0; nColumn < 2; ++nColumn)
            EXPECT_EQ(list.Ours(nColumn), list.Qts(nColumn)) << "column " << nColumn;
        // Both columns at once, each as resizeColumnToContents would make it.
        const int anColumns[] = {0, 1};
        list.ResizeColumnsToContents(anColumns);
        for (const int nColumn : anColumns)
            EXPECT_EQ(list.GetColumnWidth(nColumn),
                      std::max(list.Qts(nColumn), list.horizontalHeader()->sectionSizeHint(nColumn)));
        // Scrolled down, every row still counts.
        const int nAtTop = list.Ours(0);
        list.scrollTo(list.Model()->index(1500, 0), QAbstractItemView::PositionAtTop);
        EXPECT_EQ(list.Ours(0), nAtTop);
    }
}

// Kerning makes "AVAV..." a tenth narrower than its characters' advances add up to: 200 such texts,
// more than any number of candidates that sums alone would pick, cannot keep a plainer text far
// below that is really wider from fitting its column.
TEST(COwnListCtrlWidthGuiTest, KernedTextsCannotHideAWiderPlainerOne)
{
    CMeasuredList list;
    const LIST_COLUMN columns[] = {{QStringLiteral("Message"), LVCFMT_LEFT}};
    list.InsertColumns(columns, 1);
    list.resize(400, 300);
    list.horizontalHeader()->setResizeContentsPrecision(-1);
    list.show();
    const QFontMetricsF metrics(list.font());
    const auto sum = [&](const QString& str) {
        qreal dSum = 0;
        for (const QChar ch : str)
            dSum += metrics.horizontalAdvance(ch);
        return dSum;
    };
    const auto kerned = [](int i) {
        return QString(QStringLiteral("AV")).repeated(40) + QString::number(1000 + i);
    };
    QString strPlain = QStringLiteral("Message ");
    while (metrics.horizontalAdvance(strPlain) < metrics.horizontalAdvance(kerned(0)) + 8)
        strPlain += u'n';
    ASSERT_LT(sum(strPlain), sum(kerned(0)) - 8) << "the plain text's advances add up to less";
    constexpr int nPlainRow = 1900;
    for (int i = 0; i < 2000; ++i)
        list.InsertItem(i, i < 200          ? kerned(i)
                           : i == nPlainRow ? strPlain
                                            : QStringLiteral("short %1").arg(i));

    EXPECT_EQ(list.Ours(0), list.Qts(0));
    list.AutoSizeColumnsToHeader();
    EXPECT_GE(list.GetColumnWidth(0), list.CellWidth(nPlainRow, 0));
    EXPECT_EQ(list.GetColumnWidth(0), list.Qts(0));
}

// The widest text counts wherever it lies, however the column is fitted: a report of 100,000 rows
// sorted by its messages, with the view at the top, fits its message column to the long message
// 90,000 rows down, and a huge one to no more than the screen.
TEST(COwnListCtrlWidthGuiTest, AFitTakesTheWidestTextOfAllRowsWhereverTheViewStands)
{
    const QString strLong =
        QStringLiteral("sshd[4242]: Accepted publickey for operator from 192.168.100.200 port 52022");
    constexpr int nRows = 100000;
    constexpr int nWidestRow = 90000;
    for (const QString& strWidest : {strLong, QString(20000, u'W')}) {
        SCOPED_TRACE(strWidest.left(20).toStdString());
        CMeasuredList list;
        const LIST_COLUMN columns[] = {{QStringLiteral("Host"), LVCFMT_LEFT},
                                       {QStringLiteral("Message"), LVCFMT_LEFT}};
        list.InsertColumns(columns, 2);
        list.SetTextCallback([&](int nItem, int nSubItem) {
            if (nSubItem == 0)
                return QStringLiteral("host%1").arg(nItem % 50);
            return nItem == nWidestRow ? strWidest : QStringLiteral("session %1 closed").arg(nItem);
        });
        list.resize(400, 300);
        list.show();
        for (int i = 0; i < nRows; ++i)
            list.InsertItem(i, LPSTR_TEXTCALLBACK);
        list.scrollToTop();
        const int nExpected =
            std::min(list.CellWidth(nWidestRow, 1), list.screen()->availableGeometry().width());
        ASSERT_GT(nExpected, list.CellWidth(0, 1) * 2);

        EXPECT_EQ(list.Ours(1), nExpected) << "a double click on the divider";
        list.AutoSizeColumnsToHeader();
        EXPECT_EQ(list.GetColumnWidth(1), nExpected) << "Fit Column Widths";
        list.setColumnWidth(1, 50);
        const int anColumns[] = {1};
        list.ResizeColumnsToContents(anColumns);
        EXPECT_EQ(list.GetColumnWidth(1), nExpected) << "the fit after a load";
    }
}

// After a load the columns fit the rows around the view at once and every row from the event loop:
// the message 90,000 rows down widens its column once the pass is through; rows that come meanwhile,
// before or after where it stands, are measured with the others, and a column that the user sizes
// meanwhile keeps the user's width. Rows it has measured that go, or rows given other texts (a new
// load, a sort), end it with the widths of the rows around the view.
TEST(COwnListCtrlWidthGuiTest, TheFitAfterALoadMeasuresEveryRowFromTheEventLoop)
{
    const QString strLong =
        QStringLiteral("sshd[4242]: Accepted publickey for operator from 192.168.100.200 port 52022");
    // The texts travel with their rows, as a report's records do.
    std::vector<QString> astrMessages;
    for (int i = 0; i < 100000; ++i)
        astrMessages.push_back(i == 90000 ? strLong : QStringLiteral("session %1 closed").arg(i));
    CMeasuredList list;
    const LIST_COLUMN columns[] = {{QStringLiteral("Host"), LVCFMT_LEFT},
                                   {QStringLiteral("Message"), LVCFMT_LEFT},
                                   {QStringLiteral("Time"), LVCFMT_LEFT}};
    list.InsertColumns(columns, 3);
    list.SetTextCallback([&](int nItem, int nSubItem) {
        return nSubItem == 1 ? astrMessages[size_t(nItem)] : QStringLiteral("host%1").arg(nItem % 50);
    });
    list.resize(400, 300);
    list.show();
    for (size_t i = 0; i < astrMessages.size(); ++i)
        list.InsertItem(int(i), LPSTR_TEXTCALLBACK);
    const auto insertRow = [&](int nRow, const QString& strMessage) {
        astrMessages.insert(astrMessages.begin() + nRow, strMessage);
        list.InsertItem(nRow, LPSTR_TEXTCALLBACK);
    };
    const auto waitForThePass = [&list] {
        const QDeadlineTimer deadline(60000);
        while (list.IsFittingColumns() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        return !list.IsFittingColumns();
    };
    const int anColumns[] = {0, 1, 2};

    // Rows inserted at the top and at the end while the pass runs, twice started: the long message
    // has moved two rows down and still counts; a wider one at the top counts too.
    list.FitColumnsAfterLoad(anColumns);
    list.FitColumnsAfterLoad(anColumns);
    EXPECT_TRUE(list.IsFittingColumns());
    EXPECT_LT(list.GetColumnWidth(1), list.CellWidth(90000, 1)) << "at once, only the rows around the view";
    QCoreApplication::processEvents();
    insertRow(0, QStringLiteral("short"));
    insertRow(list.GetItemCount(), QStringLiteral("short"));
    QCoreApplication::processEvents();
    insertRow(0, QStringLiteral("short"));
    list.setColumnWidth(2, 33);
    ASSERT_TRUE(waitForThePass());
    EXPECT_EQ(astrMessages[90002], strLong);
    EXPECT_EQ(list.GetColumnWidth(1), list.CellWidth(90002, 1));
    EXPECT_EQ(list.GetColumnWidth(2), 33);
    list.FitColumnsAfterLoad(anColumns);
    insertRow(1, strLong + QStringLiteral(" (and more)"));
    ASSERT_TRUE(waitForThePass());
    EXPECT_EQ(list.GetColumnWidth(1), list.CellWidth(1, 1));

    // What ends it: the widths stay those of the rows around the view.
    const struct
    {
        const char* pszWhat;
        std::function<void()> change;
    } ENDS[] = {
        {"a measured row deleted", [&] { list.DeleteItem(0); }},
        {"a row given another text", [&] { list.SetItemText(5, 1, QStringLiteral("x")); }},
        {"every row deleted", [&] { list.DeleteAllItems(); }},
    };
    for (const auto& end : ENDS) {
        SCOPED_TRACE(end.pszWhat);
        list.setColumnWidth(1, 10);
        list.FitColumnsAfterLoad(anColumns);
        const int nQuick = list.GetColumnWidth(1);
        ASSERT_TRUE(list.IsFittingColumns());
        QCoreApplication::processEvents();
        end.change();
        EXPECT_FALSE(list.IsFittingColumns());
        QCoreApplication::processEvents();
        EXPECT_EQ(list.GetColumnWidth(1), nQuick);
    }
}

// A fit makes a column at most as wide as the list's screen, however it is fitted and however many
// rows are measured: a row with a huge message leaves the columns to its right within reach.
TEST(COwnListCtrlWidthGuiTest, AFitIsNoWiderThanTheScreen)
{
    const auto doubleClickDivider = [](COwnListCtrl& list) {
        QHeaderView* pHeader = list.horizontalHeader();
        const int x = pHeader->sectionViewportPosition(1) + pHeader->sectionSize(1) - 1;
        QTest::mouseDClick(pHeader->viewport(), Qt::LeftButton, {}, QPoint(x, pHeader->height() / 2));
    };
    const struct
    {
        const char* pszName;
        std::function<void(COwnListCtrl&)> fit;
    } fits[] = {
        {"double click on the divider", doubleClickDivider},
        {"fit to heading and contents", [](COwnListCtrl& list) { list.AutoSizeColumnsToHeader(); }},
        {"fit to the widest text", [](COwnListCtrl& list) { list.AutoSizeColumns(); }},
    };
    // Few rows are measured by Qt's delegate alone, many by their characters first.
    for (const int nRows : {10, 300}) {
        for (const auto& c : fits) {
            SCOPED_TRACE(testing::Message() << c.pszName << ", " << nRows << " rows");
            COwnListCtrl list;
            const LIST_COLUMN columns[] = {{QStringLiteral("Host"), LVCFMT_LEFT},
                                           {QStringLiteral("Message"), LVCFMT_LEFT},
                                           {QStringLiteral("Time"), LVCFMT_LEFT}};
            list.InsertColumns(columns, 3);
            list.resize(400, 300);
            list.show();
            for (int i = 0; i < nRows; ++i) {
                const int nItem = list.InsertItem(i, QStringLiteral("host%1").arg(i));
                list.SetItemText(nItem, 1, i == nRows / 2 ? QString(20000, u'W') : QStringLiteral("short"));
                list.SetItemText(nItem, 2, QStringLiteral("10:00:00"));
            }
            c.fit(list);
            EXPECT_EQ(list.GetColumnWidth(1), list.screen()->availableGeometry().width());
        }
    }
}

// A plain list's boxes (the query dialog's choices, the toolbars of Customize) are read and ticked as
// the own list's, as the item delegate ticks them on Space; the items keep Qt's numbers.
TEST(CPlainListAccessibleGuiTest, AScreenReaderTicksTheBoxOfAnItem)
{
    QListWidget list;
    InstallOwnListAccessible();
    for (const char* pszText : {"alpha", "beta"}) {
        auto* pItem = new QListWidgetItem(QString::fromLatin1(pszText), &list);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        pItem->setCheckState(Qt::Unchecked);
    }
    new QListWidgetItem(QStringLiteral("plain"), &list);
    list.show();
    QSignalSpy changes(&list, &QListWidget::itemChanged);
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(pList->role(), QAccessible::List);
    QAccessibleInterface* pBeta = pList->child(1);
    ASSERT_NE(pBeta, nullptr);
    EXPECT_EQ(pBeta->text(QAccessible::Name), "beta");
    EXPECT_EQ(pBeta->role(), QAccessible::CheckBox);
    EXPECT_TRUE(pBeta->state().checkable);
    ASSERT_TRUE(AccessibleToggle(pBeta));
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(pBeta->state().checked);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QListWidgetItem*>(), list.item(1));
    EXPECT_FALSE(list.item(1)->isSelected());

    QAccessibleInterface* pPlain = pList->child(2);
    EXPECT_EQ(pPlain->role(), QAccessible::ListItem);
    EXPECT_FALSE(pPlain->state().checkable);
    ASSERT_TRUE(AccessibleToggle(pPlain));
    EXPECT_TRUE(list.item(2)->isSelected());
    EXPECT_EQ(pList->indexOfChild(pPlain), 2);
}
