/*
 * Checks CWindowGeometry's helpers for storing window rectangles. They build value names from two
 * numbers and write a rectangle as left, right, top and bottom edges. They parse a stored comma
 * list of a given length and resolve stored edges against the current rectangle. They also bring a
 * rectangle back onto screens that exist.
 */
#include "console/ui/WindowGeometry.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, ValueNames)
{
    // Each number is written as eight upper-case hex digits, so 185 becomes 000000B9; a second
    // number of -1 is left out.
    EXPECT_EQ(CWindowGeometry::ValueName(185, 0), QStringLiteral("Window Geometry 000000B9 00000000"));
    EXPECT_EQ(CWindowGeometry::ValueName(185, 3), QStringLiteral("Window Geometry 000000B9 00000003"));
    EXPECT_EQ(CWindowGeometry::ValueName(185, -1), QStringLiteral("Window Geometry 000000B9"));
}

TEST(WindowGeometry, EdgesAreLeftRightTopBottomWithRightAndBottomOutside)
{
    // Right and bottom lie one past the last pixel: 120 + 360 = 480 and 80 + 260 = 340, where
    // QRect::right() would give 479.
    EXPECT_EQ(CWindowGeometry::Edges(QRect(120, 80, 360, 260)), (QList<qint32>{120, 480, 80, 340}));
    EXPECT_EQ(CWindowGeometry::Edges(QRect(-1500, -20, 300, 200)), (QList<qint32>{-1500, -1200, -20, 180}));
}

TEST(WindowGeometry, OnlyAWholeListParses)
{
    struct CASE
    {
        const char* pValue;
        std::optional<QList<qint32>> expected;
    };
    // Only exactly the requested count of whole 32-bit integers parses; 99999999999 lies outside
    // the qint32 range.
    const CASE cases[] = {
        {"120,480,80,340,0", QList<qint32>{120, 480, 80, 340, 0}},
        {"-1500,-1200,-20,180,0", QList<qint32>{-1500, -1200, -20, 180, 0}},
        {"-1,-1,-1,-1,0", QList<qint32>{-1, -1, -1, -1, 0}},
        {"", std::nullopt},
        {"120,480,80,340", std::nullopt},     // four entries where five are kept
        {"120,480,80,340,0,0", std::nullopt}, // six
        {"120,480,8O,340,0", std::nullopt},   // a letter O for a zero
        {"120,480,,340,0", std::nullopt},
        {"120,480,80,340.5,0", std::nullopt},
        {"120,480,80,99999999999,0", std::nullopt},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pValue);
        EXPECT_EQ(CWindowGeometry::Parse(QString::fromLatin1(c.pValue), 5), c.expected);
    }
    // The caller sets the count, so four entries parse when four are asked for.
    EXPECT_EQ(CWindowGeometry::Parse(QStringLiteral("1,2,3,4"), 4), (QList<qint32>{1, 2, 3, 4}));
}

TEST(WindowGeometry, ResolveKeepsEdgesStoredAsMinusOneAndWantsAPositiveSize)
{
    const QRect rcCurrent(50, 60, 300, 200);
    // Width and height come from the edges: 480 - 120 = 360 and 340 - 80 = 260. Any fifth entry is
    // ignored.
    EXPECT_EQ(CWindowGeometry::Resolve({120, 480, 80, 340}, rcCurrent), QRect(120, 80, 360, 260));
    EXPECT_EQ(CWindowGeometry::Resolve({-1, -1, -1, -1, 0}, rcCurrent), rcCurrent);
    // An edge of -1 keeps the current rectangle's edge: left 50 and top 60 are kept, so the width
    // is 500 - 50 = 450 and the height stays 200.
    EXPECT_EQ(CWindowGeometry::Resolve({-1, 500, -1, -1}, rcCurrent), QRect(50, 60, 450, 200));
    // A width of 100 - 100 = 0 fails, as does a negative width and a width as large as 2000000000.
    EXPECT_EQ(CWindowGeometry::Resolve({100, 100, 80, 340}, rcCurrent), std::nullopt);
    EXPECT_EQ(CWindowGeometry::Resolve({100, 50, 80, 340}, rcCurrent), std::nullopt);
    EXPECT_EQ(CWindowGeometry::Resolve({0, 2000000000, 0, 100}, rcCurrent), std::nullopt);
}

TEST(WindowGeometry, ClampKeepsRectanglesOnScreensThatExistAndBringsBackTheOthers)
{
    // A primary work area 1920 by 1040, one screen to its left, one above it, and a small one to
    // its right.
    const QRect rcPrimary(0, 0, 1920, 1040);
    const QRect rcLeft(-1280, 0, 1280, 1024);
    const QRect rcAbove(0, -1080, 1920, 1080);
    const QRect rcSmallRight(1920, 0, 800, 600);
    struct CASE
    {
        const char* pWhat;
        QRect rc;
        QList<QRect> screens;
        QRect expected;
    };
    const CASE cases[] = {
        {"on the primary screen", QRect(100, 100, 400, 300), {rcPrimary}, QRect(100, 100, 400, 300)},
        {"on a screen to the left",
         QRect(-1000, 200, 400, 300),
         {rcLeft, rcPrimary},
         QRect(-1000, 200, 400, 300)},
        {"left screen gone", QRect(-1000, 200, 400, 300), {rcPrimary}, QRect(0, 200, 400, 300)},
        {"on a screen above", QRect(100, -900, 400, 300), {rcPrimary, rcAbove}, QRect(100, -900, 400, 300)},
        {"screen above gone", QRect(100, -900, 400, 300), {rcPrimary}, QRect(100, 0, 400, 300)},
        {"across two screens", QRect(-200, 100, 400, 300), {rcLeft, rcPrimary}, QRect(-200, 100, 400, 300)},
        {"over the right edge", QRect(1800, 100, 400, 300), {rcPrimary}, QRect(1520, 100, 400, 300)},
        {"below the small screen",
         QRect(2000, 700, 400, 300),
         {rcPrimary, rcSmallRight},
         QRect(2000, 300, 400, 300)},
        {"larger than the screen", QRect(-50, -50, 2500, 1200), {rcPrimary}, QRect(0, 0, 2500, 1200)},
        {"far away", QRect(9000, 9000, 400, 300), {rcLeft, rcPrimary}, QRect(1520, 740, 400, 300)},
        {"no screens", QRect(-1000, 200, 400, 300), {}, QRect(-1000, 200, 400, 300)},
    };
    // Going by the cases: a rectangle that fits within the listed screens stays, even across two
    // of them. One crossing the only screen's right edge moves in, to 1920 - 400 = 1520. One far
    // from every screen lands at the primary's bottom right, (1520, 740) with 740 = 1040 - 300.
    // One larger than the screen keeps its size at the top left. With no screens, the rectangle is
    // returned unchanged.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pWhat);
        EXPECT_EQ(CWindowGeometry::ClampToScreens(c.rc, c.screens), c.expected);
    }
}

} // namespace
