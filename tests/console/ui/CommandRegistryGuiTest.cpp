/*
 * Tests that a command registry keeps Qt actions in a menu and its submenu in step with handlers.
 * The fixture registers three commands: Live, with a handler and an update handler that read two
 * flags; Grid, with only a handler; and Nobody, with neither. It puts their actions into the menus
 * and attaches only the top menu. The tests then change the flags and check that the action states
 * follow, either as a menu pops up or when a timer calls UpdateAll.
 */
#include "console/ui/CommandRegistry.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

constexpr quint32 ID_VIEW_LIVE = 32810;
constexpr quint32 ID_VIEW_GRID = 32811;
constexpr quint32 ID_VIEW_NOBODY = 32812;

class CCommandRegistryGuiTest : public CGuiTest
{
protected:
    CCommandRegistryGuiTest()
    {
        m_commands.Add(ID_VIEW_LIVE, QStringLiteral("&Live"), QStringLiteral("Follow new records\nLive"));
        m_commands.SetHandler(ID_VIEW_LIVE, [this] { m_bLive = !m_bLive; });
        m_commands.SetUpdateHandler(ID_VIEW_LIVE, [this](CCmdUI& cmdUI) {
            cmdUI.Enable(m_bConnected);
            cmdUI.SetCheck(m_bLive);
        });
        m_commands.Add(ID_VIEW_GRID, QStringLiteral("&Grid"));
        m_commands.SetHandler(ID_VIEW_GRID, [] {});
        m_commands.Add(ID_VIEW_NOBODY, QStringLiteral("&Nobody"));
        // The submenu is filled but never attached itself, so popping it up alone later shows that
        // attaching the top menu also reaches nested menus.
        m_pSubMenu = m_menu.addMenu(QStringLiteral("&More"));
        m_menu.addAction(m_commands.Action(ID_VIEW_GRID));
        m_pSubMenu->addAction(m_commands.Action(ID_VIEW_LIVE));
        m_pSubMenu->addAction(m_commands.Action(ID_VIEW_NOBODY));
        m_commands.AttachMenu(&m_menu);
    }

    CCommandRegistry m_commands;
    QMenu m_menu;
    // Points into m_menu, which owns the menu made by addMenu.
    QMenu* m_pSubMenu;
    bool m_bConnected = false;
    bool m_bLive = false;
};

TEST_F(CCommandRegistryGuiTest, ActionsCarryTheirTexts)
{
    QAction* pLive = m_commands.Action(ID_VIEW_LIVE);
    EXPECT_EQ(pLive->text(), QStringLiteral("&Live"));
    EXPECT_EQ(pLive->statusTip(), QStringLiteral("Follow new records"));
    EXPECT_EQ(pLive->toolTip(), QStringLiteral("Live"));
    // Without a part after a line feed, the tool tip falls back to the menu text without its
    // ampersand: "&Grid" gives "Grid".
    EXPECT_EQ(m_commands.Action(ID_VIEW_GRID)->toolTip(), QStringLiteral("Grid"));
    // Adding an existing id again returns the action it already has and makes no new one.
    EXPECT_EQ(m_commands.Add(ID_VIEW_LIVE, QStringLiteral("L&ive")), pLive);
    EXPECT_EQ(m_commands.Action(4711), nullptr);
}

TEST_F(CCommandRegistryGuiTest, StatesFollowTheHandlersWhenTheMenuOpens)
{
    QAction* pLive = m_commands.Action(ID_VIEW_LIVE);
    // With both flags false, UpdateAll leaves Live disabled and unchecked, enables Grid because it
    // has a handler, and disables Nobody, which has none.
    m_commands.UpdateAll();
    EXPECT_FALSE(pLive->isEnabled());
    EXPECT_FALSE(pLive->isChecked());
    EXPECT_TRUE(m_commands.Action(ID_VIEW_GRID)->isEnabled());
    EXPECT_FALSE(m_commands.Action(ID_VIEW_NOBODY)->isEnabled());

    // No tick in between: the menu asks before it shows, submenus included.
    m_bConnected = true;
    m_bLive = true;
    m_menu.popup(QPoint(10, 10));
    EXPECT_TRUE(pLive->isEnabled());
    // Calling SetCheck in the update handler also makes the action checkable.
    EXPECT_TRUE(pLive->isCheckable());
    EXPECT_TRUE(pLive->isChecked());
    m_menu.hide();

    m_bConnected = false;
    m_pSubMenu->popup(QPoint(10, 10));
    EXPECT_FALSE(pLive->isEnabled());
    Screenshot(m_pSubMenu);
    m_pSubMenu->hide();
}

TEST_F(CCommandRegistryGuiTest, StatesFollowTheHandlersOnTheTick)
{
    QAction* pLive = m_commands.Action(ID_VIEW_LIVE);
    QTimer tick;
    tick.setInterval(CCommandRegistry::TICK_MS);
    QObject::connect(&tick, &QTimer::timeout, &m_commands, &CCommandRegistry::UpdateAll);
    tick.start();

    m_bConnected = true;
    EXPECT_TRUE(WaitForEvents([&] { return pLive->isEnabled(); }));
    pLive->trigger();
    // A triggered command shows its effect at once.
    EXPECT_TRUE(pLive->isChecked());
    EXPECT_TRUE(m_bLive);
    // Changing the flag outside any command leaves the check mark in place until the next tick's
    // UpdateAll clears it.
    m_bLive = false;
    EXPECT_TRUE(WaitForEvents([&] { return !pLive->isChecked(); }));
}

} // namespace
