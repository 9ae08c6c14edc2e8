/*
 * Checks CBaseFormView. Buttons are placed on its Form() widget at a 300 x 200 design size, and
 * each takes a FormView-numbering share of how far the view exceeds that size. A view smaller than
 * the design keeps the form at design size and the controls at their design rectangles.
 * AutoSizeListColumns widens a tree's columns to fit both headings and contents, and it also
 * accepts null.
 */
#include "console/ui/BaseFormView.h"

#include "console/ui/ControlIds.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

constexpr QSize FORM(300, 200);

// Controls of the form with their modes, and where they are with 40 x 20 pixels of excess.
struct CONTROL_CASE
{
    qint32 nID;
    QRect rcDesign;
    ANCHOR_ITEM item;
    QRect rcExcess;
};

// With 40 x 20 of excess: 201 grows 10 (a quarter of 40), 202 grows 20 and 203 grows 30. 204 grows
// 40 across and 20 down. 205 moves 40 across and 10 down (half of 20). Mode 5 on 206 is expected
// to move nothing.
const CONTROL_CASE CONTROLS[] = {
    {201, QRect(10, 10, 100, 20), {201, 1, 0, 0, 0}, QRect(10, 10, 110, 20)},    // a quarter
    {202, QRect(10, 40, 100, 20), {202, 2, 0, 0, 0}, QRect(10, 40, 120, 20)},    // half
    {203, QRect(10, 70, 100, 20), {203, 3, 0, 0, 0}, QRect(10, 70, 130, 20)},    // three quarters
    {204, QRect(10, 100, 200, 80), {204, 4, 4, 0, 0}, QRect(10, 100, 240, 100)}, // all
    {205, QRect(220, 10, 70, 24), {205, 0, 0, 4, 2}, QRect(260, 20, 70, 24)},    // moves
    {206, QRect(220, 40, 70, 24), {206, 0, 0, 5, 5}, QRect(220, 40, 70, 24)},    // 5 moves nothing
};

class CTestFormView : public CBaseFormView
{
public:
    // NoFrame lets the frame take no pixels, so the excess is exactly the 40 x 20 added in the
    // test. The buttons are placed on Form() before SetFormSize and SetAnchors.
    CTestFormView() : CBaseFormView(300)
    {
        setFrameShape(QFrame::NoFrame);
        for (const CONTROL_CASE& c : CONTROLS) {
            auto* pButton = new QPushButton(QString::number(c.nID), Form());
            ControlId::Set(pButton, c.nID);
            pButton->setGeometry(c.rcDesign);
        }
        SetFormSize(FORM);
        std::vector<ANCHOR_ITEM> items;
        for (const CONTROL_CASE& c : CONTROLS)
            items.push_back(c.item);
        SetAnchors(items);
    }
};

class CBaseFormViewGuiTest : public CGuiTest
{
};

TEST_F(CBaseFormViewGuiTest, ControlsTakeTheirShareOfTheExcessOverTheDesignSize)
{
    CTestFormView view;
    view.resize(FORM + QSize(40, 20));
    view.show();
    for (const CONTROL_CASE& c : CONTROLS) {
        SCOPED_TRACE(c.nID);
        EXPECT_EQ(ControlId::Find(view.Form(), c.nID)->geometry(), c.rcExcess);
    }
    Screenshot(&view);
}

TEST_F(CBaseFormViewGuiTest, SmallerViewScrollsItsFormAtDesignSize)
{
    CTestFormView view;
    // Smaller than the 300 x 200 form in both directions, so the shares are expected to count as
    // zero.
    view.resize(200, 120);
    view.show();
    EXPECT_EQ(view.Form()->size(), FORM);
    for (const CONTROL_CASE& c : CONTROLS)
        EXPECT_EQ(ControlId::Find(view.Form(), c.nID)->geometry(), c.rcDesign);
}

TEST_F(CBaseFormViewGuiTest, ListColumnsFitTheirHeadingsAndContents)
{
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("A much longer heading than its text"), QStringLiteral("B")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("x")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("A much longer text than its heading B")));
    QTreeView tree;
    tree.setModel(&model);
    // Both columns are squeezed to 10 pixels first, so any width reached afterwards comes from
    // AutoSizeListColumns.
    tree.header()->resizeSection(0, 10);
    tree.header()->resizeSection(1, 10);
    CBaseFormView::AutoSizeListColumns(&tree);
    EXPECT_GE(tree.header()->sectionSize(0), tree.header()->sectionSizeHint(0));
    // Column 1's text is longer than its heading, so it must end up wider than the heading alone
    // needs.
    EXPECT_GT(tree.header()->sectionSize(1), tree.header()->sectionSizeHint(1));
    CBaseFormView::AutoSizeListColumns(nullptr);
}

} // namespace
