#include "console/shell/UserActivity.h"

#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"

#include <QTest>
#include <QWidget>

namespace {

class CUserActivityGuiTest : public CGuiTest
{
protected:
    CUserActivityGuiTest()
    {
        CUserActivity::Get().Reset();
        CUserActivity::Get().Install();
        m_window.resize(200, 100);
        m_window.show();
    }
    static bool Active() { return CUserActivity::Get().IsUserActive(5); }

    CFakeClock m_clock;
    QWidget m_window;
};

TEST_F(CUserActivityGuiTest, MovesAndKeysCountClicksInPlaceDoNot)
{
    EXPECT_FALSE(Active()) << "no input yet";

    QTest::mouseMove(&m_window, QPoint(10, 10));
    EXPECT_TRUE(Active());
    m_clock.AdvanceMs(5000);
    EXPECT_TRUE(Active()) << "exactly 5 seconds back still counts";
    m_clock.AdvanceMs(1);
    EXPECT_FALSE(Active());

    // A click and a move to where the cursor already is are no activity.
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&m_window, QPoint(10, 10));
    EXPECT_FALSE(Active());

    // Back and forth over the same pixel counts each time.
    QTest::mouseMove(&m_window, QPoint(11, 10));
    EXPECT_TRUE(Active());
    m_clock.AdvanceSeconds(6);
    QTest::mouseMove(&m_window, QPoint(10, 10));
    EXPECT_TRUE(Active());

    m_clock.AdvanceSeconds(6);
    EXPECT_FALSE(Active());
    QTest::keyClick(&m_window, Qt::Key_A);
    EXPECT_TRUE(Active());
}

TEST_F(CUserActivityGuiTest, WallClockChangesDoNotMakeTheUserActive)
{
    QTest::mouseMove(&m_window, QPoint(30, 30));
    m_clock.AdvanceSeconds(10);
    // Setting the date back leaves the tick count alone.
    m_clock.Set(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(Active());
}

} // namespace
