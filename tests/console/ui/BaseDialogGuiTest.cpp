/*
 * Checks CBaseDialog through a test dialog whose seven controls come from the CONTROLS table. The
 * tests cover anchored controls following resizes, the opening size as minimum, a fixed height and
 * the size grip, and the geometry stored in the client settings under the dialog id (185, shown as
 * 000000B9 in the key). They also cover how a stored rectangle is restored, moved back onto a
 * screen or rejected, F1 being swallowed, toolbar commands whose enabled and checked states follow
 * update handlers, control prompts, and the cancel confirmation answered through the test
 * prompter.
 */
#include "console/ui/BaseDialog.h"

#include "Common/ClientSettings.h"
#include "console/ui/ControlIds.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace {

constexpr quint32 IDD_TEST = 185;
constexpr quint32 ID_TEST_REFRESH = 32801;
constexpr quint32 ID_TEST_LIVE = 32802;

// One control per row of the table: where it is in the 300 x 200 dialog, its modes, and where it
// must be when the dialog is 30 pixels wider and 60 higher.
struct CONTROL_CASE
{
    qint32 nID;
    QRect rcDesign;
    ANCHOR_ITEM item;
    // Expected rectangle after a resize from 300 x 200 to 330 x 260, that is 30 more across and 60
    // down, under Dialog numbering.
    QRect rcGrown;
};

// For example, row 102 grows 10 across (a third of 30) and 30 down (half of 60). Row 106 moves 20
// across (two thirds of 30) and grows 20 down (a third of 60).
const CONTROL_CASE CONTROLS[] = {
    {101, QRect(10, 10, 200, 22), {101, 2, 0, 0, 0}, QRect(10, 10, 230, 22)},   // width: all
    {102, QRect(10, 40, 200, 100), {102, 3, 1, 0, 0}, QRect(10, 40, 210, 130)}, // a third, half
    {103, QRect(220, 166, 70, 24), {103, 0, 0, 2, 2}, QRect(250, 226, 70, 24)}, // moves: all
    {104, QRect(10, 150, 100, 20), {104, 0, 0, 0, 1}, QRect(10, 180, 100, 20)}, // down: half
    {105, QRect(220, 40, 70, 24), {105, 0, 0, 3, 0}, QRect(230, 40, 70, 24)},   // across: a third
    {106, QRect(220, 70, 70, 24), {106, 0, 3, 4, 0}, QRect(240, 70, 70, 44)},   // two thirds, a third
    {107, QRect(220, 120, 70, 24), {107, 0, 0, 0, 0}, QRect(220, 120, 70, 24)}, // none
};

class CTestDlg : public CBaseDialog
{
public:
    // The widgets are created in the same order as the CONTROLS rows, because the loop gives
    // apControls[i] the id and design rectangle of row i. The dialog is sized to 300 x 200 before
    // SetAnchors, the size the table's grown rectangles are counted from.
    explicit CTestDlg(QWidget* pParent = nullptr) : CBaseDialog(IDD_TEST, pParent)
    {
        setWindowTitle(QStringLiteral("Anchors"));
        auto* pEdit = new QLineEdit(QStringLiteral("Grows across"), this);
        auto* pList = new QListWidget(this);
        pList->addItems({QStringLiteral("Grows across and down"), QStringLiteral("Second row")});
        auto* pOk = new QPushButton(QStringLiteral("OK"), this);
        auto* pLabel = new QLabel(QStringLiteral("Half way down"), this);
        auto* pThird = new QPushButton(QStringLiteral("Third"), this);
        auto* pTwoThirds = new QPushButton(QStringLiteral("2/3"), this);
        auto* pStays = new QPushButton(QStringLiteral("Stays"), this);
        QWidget* apControls[] = {pEdit, pList, pOk, pLabel, pThird, pTwoThirds, pStays};
        std::vector<ANCHOR_ITEM> items;
        for (size_t i = 0; i < std::size(CONTROLS); ++i) {
            ControlId::Set(apControls[i], CONTROLS[i].nID);
            apControls[i]->setGeometry(CONTROLS[i].rcDesign);
            items.push_back(CONTROLS[i].item);
        }
        resize(300, 200);
        SetAnchors(items);
        SetGeometrySubId(0);
        m_pEdit = pEdit;
    }

    // Kept so the F1 test can focus the edit and check its text afterwards.
    QLineEdit* m_pEdit;
};

class CBaseDialogGuiTest : public CGuiTest
{
protected:
    // Reads the stored rectangle for IDD_TEST: left, right, top, bottom and a fifth field, which
    // is 0 in these tests.
    static QString StoredValue()
    {
        return CClientSettings::GetInstance()->GetString(QStringLiteral("Window Geometry 000000B9 00000000"));
    }
    static void Store(const QString& strValue)
    {
        CClientSettings::GetInstance()->SetString(QStringLiteral("Window Geometry 000000B9 00000000"),
                                                  strValue);
    }
    // The primary screen's available area, against which the moved or centred dialogs are checked.
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

// Shrinking back to 300 x 200 is expected to give every design rectangle exactly, so no rounding
// drift may build up over the two resizes.
TEST_F(CBaseDialogGuiTest, AnchoredControlsMoveAndGrowByTheirShares)
{
    CTestDlg dlg;
    dlg.show();
    ASSERT_EQ(dlg.size(), QSize(300, 200));
    Screenshot(&dlg, QStringLiteral("300x200"));

    dlg.resize(330, 260);
    for (const CONTROL_CASE& c : CONTROLS) {
        SCOPED_TRACE(c.nID);
        EXPECT_EQ(ControlId::Find(&dlg, c.nID)->geometry(), c.rcGrown);
    }
    Screenshot(&dlg, QStringLiteral("330x260"));

    // Back to the start: every control where it began.
    dlg.resize(300, 200);
    for (const CONTROL_CASE& c : CONTROLS)
        EXPECT_EQ(ControlId::Find(&dlg, c.nID)->geometry(), c.rcDesign);
}

// The opening size becomes the minimum, so a width of 250 is held at 300. DisableVerticalResize
// pins the height at 200 even when 400 is asked for. The size grip is on until HideSizeGrip.
TEST_F(CBaseDialogGuiTest, OpeningSizeIsTheMinimumAndHeightCanBeFixed)
{
    CTestDlg dlg;
    dlg.DisableVerticalResize();
    dlg.show();
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 200));
    EXPECT_EQ(dlg.maximumHeight(), 200);
    EXPECT_TRUE(dlg.isSizeGripEnabled());
    dlg.HideSizeGrip();
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    dlg.resize(250, 400);
    EXPECT_EQ(dlg.size(), QSize(300, 200));
    dlg.resize(420, 400);
    EXPECT_EQ(dlg.size(), QSize(420, 200));
}

// accept stores the rectangle: 120, 120 + 360, 80, 80 + 260.
TEST_F(CBaseDialogGuiTest, RectangleIsRestoredWhenTheDialogOpensAgain)
{
    {
        CTestDlg dlg;
        dlg.show();
        EXPECT_TRUE(dlg.IsGeometryLoaded());
        dlg.setGeometry(QRect(120, 80, 360, 260));
        dlg.accept();
    }
    EXPECT_EQ(StoredValue(), QStringLiteral("120,480,80,340,0"));

    CTestDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.geometry(), QRect(120, 80, 360, 260));
    // The anchors act from the restored size.
    EXPECT_EQ(ControlId::Find(&dlg, 103)->geometry(), QRect(280, 226, 70, 24));
}

TEST_F(CBaseDialogGuiTest, RectangleOfAScreenThatIsGoneComesBackOntoAScreen)
{
    // Last shown on a monitor left of the primary one, which is not there now.
    Store(QStringLiteral("-1500,-1140,100,340,0"));
    // The stored rectangle is 360 x 240 at x -1500. On opening, the left edge comes back to the
    // primary screen's left, while the top (100) and the size are kept.
    CTestDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.geometry(), QRect(Screen().left(), 100, 360, 240));
    Screenshot(&dlg);
}

TEST_F(CBaseDialogGuiTest, DamagedRectangleIsNotApplied)
{
    // The top field holds a letter O, so the value does not parse.
    Store(QStringLiteral("120,480,8O,340,0"));
    CTestDlg dlg;
    dlg.show();
    // Centred at its own size, as without a stored rectangle.
    EXPECT_EQ(dlg.size(), QSize(300, 200));
    EXPECT_EQ(dlg.geometry().center(), Screen().center());
}

TEST_F(CBaseDialogGuiTest, NoSizeLeavesTheDialogWhereItIs)
{
    // Left and right are both 200, a zero width, so the stored value is ignored and the geometry
    // set before show is kept.
    Store(QStringLiteral("200,200,80,340,0"));
    CTestDlg dlg;
    dlg.setGeometry(40, 30, 300, 200);
    dlg.show();
    EXPECT_EQ(dlg.geometry(), QRect(40, 30, 300, 200));
}

TEST_F(CBaseDialogGuiTest, MaximisedDialogKeepsItsLastNormalRectangle)
{
    CTestDlg dlg;
    dlg.show();
    // A geometry change on a shown dialog is stored without an explicit save: 60, 60 + 320, 50, 50
    // + 220.
    dlg.setGeometry(QRect(60, 50, 320, 220));
    const QString strNormal = StoredValue();
    EXPECT_EQ(strNormal, QStringLiteral("60,380,50,270,0"));
    dlg.showMaximized();
    ASSERT_TRUE(dlg.isMaximized());
    // Waits until the maximised size has arrived, so SaveGeometry runs on the maximised window;
    // the stored value is still expected to be the last normal rectangle.
    WaitForEvents([&] { return dlg.size() != QSize(320, 220); });
    dlg.SaveGeometry();
    dlg.close();
    EXPECT_EQ(StoredValue(), strNormal);
}

TEST_F(CBaseDialogGuiTest, F1DoesNothing)
{
    // The main window's help command answers F1 everywhere else.
    QWidget mainWindow;
    int nHelp = 0;
    QAction help(&mainWindow);
    help.setShortcut(Qt::Key_F1);
    help.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&help, &QAction::triggered, [&] { ++nHelp; });
    mainWindow.addAction(&help);
    mainWindow.show();

    // A plain dialog lets the help command have it: the check below can see F1 arrive.
    QDialog plain(&mainWindow);
    auto* pPlainEdit = new QLineEdit(&plain);
    plain.show();
    QApplication::setActiveWindow(&plain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
    pPlainEdit->setFocus();
    // The plain dialog proves the application-wide F1 action fires from a focused edit, so an
    // unchanged count below really means the base dialog swallowed the key.
    QTest::keyClick(pPlainEdit, Qt::Key_F1);
    ASSERT_EQ(nHelp, 1);
    plain.close();

    CTestDlg dlg(&mainWindow);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_pEdit->setFocus();
    // F1 is sent to both the focused edit and the dialog; neither may reach the help action, close
    // the dialog or change the edit's text.
    QTest::keyClick(dlg.m_pEdit, Qt::Key_F1);
    QTest::keyClick(&dlg, Qt::Key_F1);
    EXPECT_EQ(nHelp, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_pEdit->text(), QStringLiteral("Grows across"));
}

TEST_F(CBaseDialogGuiTest, ToolbarCommandsFollowTheirHandlersOnTheTick)
{
    CTestDlg dlg;
    bool bCanRefresh = false;
    bool bLive = false;
    int nRefreshes = 0;
    // The prompt is split at the newline: the part before it becomes the status tip, the part
    // after it the tooltip.
    dlg.Commands().Add(ID_TEST_REFRESH, QStringLiteral("&Refresh"),
                       QStringLiteral("Reload the list\nRefresh"));
    dlg.Commands().SetHandler(ID_TEST_REFRESH, [&] { ++nRefreshes; });
    dlg.Commands().SetUpdateHandler(ID_TEST_REFRESH, [&](CCmdUI& cmdUI) { cmdUI.Enable(bCanRefresh); });
    dlg.Commands().Add(ID_TEST_LIVE, QStringLiteral("&Live"), QStringLiteral("Follow new records\nLive"));
    dlg.Commands().SetHandler(ID_TEST_LIVE, [&] { bLive = !bLive; });
    dlg.Commands().SetUpdateHandler(ID_TEST_LIVE, [&](CCmdUI& cmdUI) { cmdUI.SetCheck(bLive); });
    // Id 4711 was never added to the commands, so a toolbar listing it fails to load.
    ASSERT_TRUE(dlg.LoadToolbar({ID_TEST_REFRESH, 0, ID_TEST_LIVE}, TRUE));
    EXPECT_FALSE(dlg.LoadToolbar({ID_TEST_REFRESH, 4711}, TRUE));
    dlg.show();

    // The toolbar made the dialog taller and moved the controls below it.
    const int nBar = dlg.GetToolbarHeight();
    EXPECT_GT(nBar, 4);
    // The toolbar's height is added to the dialog's size and to its minimum, and the anchored
    // controls move down by the same amount.
    EXPECT_EQ(dlg.size(), QSize(300, 200 + nBar));
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 200 + nBar));
    EXPECT_EQ(ControlId::Find(&dlg, 101)->geometry(), QRect(10, 10 + nBar, 200, 22));

    QAction* pRefresh = dlg.Commands().Action(ID_TEST_REFRESH);
    QAction* pLive = dlg.Commands().Action(ID_TEST_LIVE);
    EXPECT_EQ(pRefresh->toolTip(), QStringLiteral("Refresh"));
    EXPECT_EQ(pRefresh->statusTip(), QStringLiteral("Reload the list"));
    EXPECT_FALSE(pRefresh->isEnabled());

    bCanRefresh = true;
    bLive = true;
    // Update handlers run on a later tick rather than when the flags change, so the test polls
    // with WaitForEvents.
    EXPECT_TRUE(WaitForEvents([&] { return pRefresh->isEnabled() && pLive->isChecked(); }));
    Screenshot(&dlg);

    pRefresh->trigger();
    EXPECT_EQ(nRefreshes, 1);
    bCanRefresh = false;
    EXPECT_TRUE(WaitForEvents([&] { return !pRefresh->isEnabled(); }));
    // Triggering the disabled action must not call the handler, so the count stays at 1.
    pRefresh->trigger();
    EXPECT_EQ(nRefreshes, 1);
}

TEST_F(CBaseDialogGuiTest, ControlPromptsAndConfirmCancel)
{
    CTestDlg dlg;
    // SetControlPrompt splits its text like a command prompt: status tip before the newline,
    // tooltip after.
    dlg.SetControlPrompt(103, QStringLiteral("Saves the changes and closes\nOK"));
    EXPECT_EQ(ControlId::Find(&dlg, 103)->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(ControlId::Find(&dlg, 103)->statusTip(), QStringLiteral("Saves the changes and closes"));

    // Answers are queued in order: NO for the first ConfirmCancel and YES for the second, each of
    // which shows exactly one Yes/No question box.
    Prompter().Answer(IDNO);
    Prompter().Answer(IDYES);
    EXPECT_FALSE(dlg.ConfirmCancel());
    EXPECT_TRUE(dlg.ConfirmCancel());
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              QStringLiteral("You have outstanding changes - really cancel ?"));
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, QStringLiteral("Cancel"));
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
}

} // namespace
