/*
 * Checks CAnchorLayout on real widgets. PANE builds a frame holding a child window with three
 * id-tagged buttons. ApplyAnchors moves nothing until Attach has given the layout the anchored
 * child, the frame whose rectangle is kept, and an id. LoadSaveGeometry(0) stores the frame's
 * rectangle in the client settings under a key containing that id in hex, and LoadSaveGeometry(1)
 * restores it.
 */
#include "console/ui/AnchorLayout.h"

#include "Common/ClientSettings.h"
#include "console/ui/ControlIds.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QPushButton>

namespace {

class CAnchorLayoutGuiTest : public CGuiTest
{
};

// A pane's child window with two anchored buttons, in a frame whose rectangle is kept.
struct PANE
{
    // The buttons are 100 x 24, placed at y = 10 + 30 × id (40, 70 and 100), inside a 300 x 200
    // child of a 400 x 300 frame.
    PANE()
    {
        frame.resize(400, 300);
        child.setParent(&frame);
        child.setGeometry(0, 0, 300, 200);
        for (qint32 nID : {1, 2, 3}) {
            auto* pButton = new QPushButton(&child);
            ControlId::Set(pButton, nID);
            pButton->setGeometry(10, 10 + 30 * nID, 100, 24);
        }
    }
    QWidget* Control(qint32 nID) { return ControlId::Find(&child, nID); }

    QWidget frame;
    QWidget child;
};

// Control 3's modes (3, 3, 4, 5) are expected to leave it where it was built.
TEST_F(CAnchorLayoutGuiTest, FirstApplyIsOnePixelMoreAndUnknownModesDoNothing)
{
    PANE pane;
    CAnchorLayout layout;
    const ANCHOR_ITEM items[] = {{1, 2, 0, 0, 0}, {2, 0, 0, 2, 0}, {3, 3, 3, 4, 5}};
    layout.SetAnchors(items);
    layout.ApplyAnchors();
    EXPECT_EQ(pane.Control(1)->geometry(), QRect(10, 40, 100, 24));

    layout.Attach(&pane.child, &pane.frame, 0x4711);
    // The first apply after Attach acts as a one-pixel change at the same size: control 1 is 100 +
    // 1 wide and control 2 moves to x 10 + 1.
    layout.ApplyAnchors();
    EXPECT_EQ(pane.Control(1)->geometry(), QRect(10, 40, 101, 24));
    EXPECT_EQ(pane.Control(2)->geometry(), QRect(11, 70, 100, 24));
    EXPECT_EQ(pane.Control(3)->geometry(), QRect(10, 100, 100, 24));

    pane.child.resize(330, 230);
    // Growing by 30 adds 31 here (the 30 plus that one pixel), giving a width of 131 and an x of
    // 41.
    layout.ApplyAnchors();
    EXPECT_EQ(pane.Control(1)->geometry(), QRect(10, 40, 131, 24));
    EXPECT_EQ(pane.Control(2)->geometry(), QRect(41, 70, 100, 24));
}

TEST_F(CAnchorLayoutGuiTest, KeepsTheRectangleOfItsGeometryWindowAsFourEdges)
{
    {
        PANE pane;
        CAnchorLayout layout;
        layout.Attach(&pane.child, &pane.frame, 0x4711);
        layout.LoadSaveGeometry(1);
        pane.frame.setGeometry(50, 60, 420, 310);
        layout.LoadSaveGeometry(0);
    }
    // The stored rectangle is left, right, top, bottom: 50, 50 + 420, 60, 60 + 310.
    EXPECT_EQ(CClientSettings::GetInstance()->GetString(QStringLiteral("Window Geometry 00004711 00000000")),
              QStringLiteral("50,470,60,370"));

    PANE pane;
    CAnchorLayout layout;
    layout.Attach(&pane.child, &pane.frame, 0x4711);
    layout.LoadSaveGeometry(1);
    EXPECT_EQ(pane.frame.geometry(), QRect(50, 60, 420, 310));
}

} // namespace
