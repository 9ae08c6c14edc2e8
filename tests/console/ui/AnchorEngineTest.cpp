/*
 * Checks CAnchorEngine, which turns per-control anchor modes into new sizes and positions when a
 * window changes size. SizeShare and MoveShare give each mode's part of a change under three
 * numberings (Dialog, FormView and Layout); the tests check them against a table. Each engine test
 * runs SetAnchors, then Record with the design window size and a callback that looks up control
 * rectangles by id, then Place at a new size. The tests then read the placements back by id.
 * FormView placements also take a callback for a control's current size, and the recorded table
 * can be edited after Record.
 */
#include "console/ui/AnchorEngine.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One row of the share table: the numbering, the mode number, the change in window size, and the
// expected size and move shares.
struct SHARE_CASE
{
    AnchorModes modes;
    int nMode;
    int nChange;
    int nSize; // the share of a width or height
    int nMove; // the share of a move
};

// The three numberings, with growth and shrinkage (division truncates toward zero).
const SHARE_CASE SHARES[] = {
    {AnchorModes::Dialog, 0, 10, 0, 0},    {AnchorModes::Dialog, 1, 10, 5, 5},
    {AnchorModes::Dialog, 2, 10, 10, 10},  {AnchorModes::Dialog, 3, 10, 3, 3},
    {AnchorModes::Dialog, 4, 10, 6, 6},    {AnchorModes::Dialog, 3, -10, -3, -3},
    {AnchorModes::Dialog, 4, -10, -6, -6}, {AnchorModes::Dialog, 1, -7, -3, -3},
    {AnchorModes::Dialog, 5, 10, 0, 0},    {AnchorModes::Dialog, -1, 10, 0, 0},
    {AnchorModes::FormView, 1, 10, 2, 2},  {AnchorModes::FormView, 2, 10, 5, 5},
    {AnchorModes::FormView, 3, 10, 7, 7},  {AnchorModes::FormView, 4, 10, 10, 10},
    {AnchorModes::FormView, 5, 10, 0, 0},  {AnchorModes::FormView, 6, 10, 0, 0},
    {AnchorModes::Layout, 1, 10, 5, 5},    {AnchorModes::Layout, 2, 10, 10, 10},
    {AnchorModes::Layout, 3, 10, 0, 0},    {AnchorModes::Layout, 4, 10, 3, 0},
    {AnchorModes::Layout, 5, 10, 6, 0},    {AnchorModes::Layout, 6, 10, 0, 3},
    {AnchorModes::Layout, 7, 10, 0, 6},    {AnchorModes::Layout, 7, -10, 0, -6},
    {AnchorModes::Layout, 8, 10, 0, 0},
};

// Every row checks both shares. Dialog mode 1 with a change of -7 gives -3, that is -7 / 2
// truncated toward zero. FormView mode 3 with 10 gives 7 (three quarters of 10 is 7.5). Layout
// modes 4 and 5 share only the size and 6 and 7 only the move. Modes outside a numbering's range,
// such as Dialog 5 and -1 or Layout 8, give 0.
TEST(AnchorEngine, ModesTakeTheirShareOfTheChange)
{
    for (const SHARE_CASE& c : SHARES) {
        // All rows run inside one test, so the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << "numbering " << static_cast<int>(c.modes) << " mode " << c.nMode
                                        << " change " << c.nChange);
        EXPECT_EQ(CAnchorEngine::SizeShare(c.modes, c.nMode, c.nChange), c.nSize);
        EXPECT_EQ(CAnchorEngine::MoveShare(c.modes, c.nMode, c.nChange), c.nMove);
    }
}

// Controls of a 300 x 200 window by id.
const std::map<qint32, QRect> CONTROLS = {
    {1, QRect(10, 10, 200, 20)},
    {2, QRect(10, 40, 200, 100)},
    {3, QRect(220, 170, 70, 24)},
};

// Lookup callback for Record: ids not in CONTROLS give nullopt, which is how id 99 below ends up
// with no rectangle.
std::optional<QRect> RectOf(qint32 nID)
{
    const auto it = CONTROLS.find(nID);
    return it == CONTROLS.end() ? std::nullopt : std::optional<QRect>(it->second);
}

// Linear search by id; it returns a pointer into the vector, so it is valid only while that vector
// is neither destroyed nor reassigned.
const ANCHOR_PLACEMENT* Find(const std::vector<ANCHOR_PLACEMENT>& placements, qint32 nID)
{
    for (const ANCHOR_PLACEMENT& placement : placements) {
        if (placement.nID == nID)
            return &placement;
    }
    return nullptr;
}

// Under Dialog numbering the window grows by 40 x 30. Control 1 (width mode 2, all) becomes 200 +
// 40 = 240 wide. Control 3 (both moves mode 2) goes to 220 + 40 = 260 and 170 + 30 = 200. A
// placement's size and pos are set only when a size or move mode applies, and the placements come
// in SetAnchors order.
TEST(AnchorEngine, SizeOnlyKeepsPlaceAndMoveOnlyKeepsSize)
{
    CAnchorEngine engine(AnchorModes::Dialog);
    const ANCHOR_ITEM items[] = {{1, 2, 0, 0, 0}, {3, 0, 0, 2, 2}};
    engine.SetAnchors(items);
    engine.Record(QSize(300, 200), RectOf);
    const auto placements = engine.Place(QSize(340, 230));
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements[0].size, QSize(240, 20));
    EXPECT_FALSE(placements[0].pos);
    EXPECT_FALSE(placements[1].size);
    EXPECT_EQ(placements[1].pos, QPoint(260, 200));
}

// Place before any Record yields no placements. After Record, id 99 has no rectangle, so it is
// passed over and only control 1 is placed.
TEST(AnchorEngine, NothingBeforeRecordingAndMissingControlsArePassedOver)
{
    CAnchorEngine engine(AnchorModes::Dialog);
    const ANCHOR_ITEM items[] = {{1, 2, 0, 0, 0}, {99, 2, 2, 2, 2}};
    engine.SetAnchors(items);
    EXPECT_TRUE(engine.Place(QSize(400, 300)).empty());
    engine.Record(QSize(300, 200), RectOf);
    const auto placements = engine.Place(QSize(400, 300));
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].nID, 1);
}

// Items: control 2 takes width mode 4 and height mode 2, control 3 takes move modes 3 across and 1
// down, and control 1 takes width mode 5.
TEST(AnchorEngine, FormViewGrowsOnlyBeyondItsDesignSize)
{
    CAnchorEngine engine(AnchorModes::FormView);
    const ANCHOR_ITEM items[] = {{2, 4, 2, 0, 0}, {3, 0, 0, 3, 1}, {1, 5, 0, 0, 0}};
    engine.SetAnchors(items);
    engine.Record(QSize(300, 200), RectOf);

    // Smaller than the design: everything at its design size and place.
    auto placements = engine.Place(QSize(250, 150), [](qint32) { return QSize(123, 45); });
    EXPECT_EQ(Find(placements, 2)->size, QSize(200, 100));
    EXPECT_EQ(Find(placements, 3)->pos, QPoint(220, 170));

    // At 320 x 240 the excess over the 300 x 200 design is 20 x 40. Control 2 is 200 + 20 = 220
    // wide (mode 4, all) and 100 + 20 = 120 high (mode 2, half of 40). Control 3 moves 15 across
    // (three quarters of 20) to 235 and 10 down (a quarter of 40) to 180.
    placements = engine.Place(QSize(320, 240), [](qint32) { return QSize(123, 45); });
    EXPECT_EQ(Find(placements, 2)->size, QSize(220, 120));
    EXPECT_EQ(Find(placements, 3)->pos, QPoint(235, 180));
    // Mode 5 takes the control's own current width; the height keeps its recorded size.
    EXPECT_EQ(Find(placements, 1)->size, QSize(123, 20));
}

// Placing at the very size that was recorded still counts as a change of one pixel. Control 1's
// width (mode 2) becomes 201 and control 3's x (mode 2) becomes 221. Control 2's modes are all 3,
// which Layout numbering gives no share, so it stays at its design rectangle.
TEST(AnchorEngine, LayoutChangeIsOnePixelMore)
{
    CAnchorEngine engine(AnchorModes::Layout);
    const ANCHOR_ITEM items[] = {{1, 2, 0, 0, 0}, {3, 0, 0, 2, 0}, {2, 3, 3, 3, 3}};
    engine.SetAnchors(items);
    engine.Record(QSize(300, 200), RectOf);
    const auto placements = engine.Place(QSize(300, 200));
    EXPECT_EQ(Find(placements, 1)->size, QSize(201, 20));
    EXPECT_EQ(Find(placements, 3)->pos, QPoint(221, 170));
    EXPECT_EQ(Find(placements, 2)->size, QSize(200, 100));
    EXPECT_EQ(Find(placements, 2)->pos, QPoint(10, 40));
}

// Two records share id 2, so the test can see which of them each edit reaches.
TEST(AnchorEngine, FormViewEditsOfTheTable)
{
    CAnchorEngine engine(AnchorModes::FormView);
    const ANCHOR_ITEM items[] = {{2, 0, 4, 0, 0}, {2, 0, 0, 0, 0}};
    engine.SetAnchors(items);
    engine.Record(QSize(300, 200), RectOf);

    // AdjustBottom changes the recorded height of the first matching record only: 100 - 30 = 70.
    engine.AdjustBottom(2, -30);
    EXPECT_EQ(engine.Records()[0].rcRecorded.height(), 70);
    EXPECT_EQ(engine.Records()[1].rcRecorded.height(), 100); // only the first record
    // SetBottom counts from the design bottom, not from the adjusted record: 100 + 10 = 110, not
    // 70 + 10.
    engine.SetBottom(2, 10);
    EXPECT_EQ(engine.Records()[0].rcRecorded.height(), 110); // design bottom + 10

    // SetModes, unlike the bottom edits, reaches every record with the id.
    engine.SetModes(2, 4, 0, 0, 0);
    for (const ANCHOR_RECORD& record : engine.Records())
        EXPECT_EQ(record.item.nWidthMode, 4);
}

} // namespace
