/*
 * Checks how the shortcut manager turns the text stored for a command id into a tooltip, both read
 * back directly and shown over a widget. The first test covers tip extraction, its limits and ids
 * with no tip; the second shows that commands added through a registry land in the manager's one
 * table; the third shows installed tooltips appearing for a child with a control id.
 */
#include "console/ui/ShortcutManager.h"

#include "console/ui/CommandRegistry.h"
#include "console/ui/ControlIds.h"
#include "tests/support/GuiTest.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

namespace {

class CShortcutManagerGuiTest : public CGuiTest
{
};

TEST_F(CShortcutManagerGuiTest, TipIsTheSecondPartOfTheIdsTextCutToTheBuffer)
{
    CShortcutManager& manager = *GetShortcutManager();
    // A 100-character tip comes back cut to its first 79 characters.
    const QString strLong(100, u'x');
    const QString strBeyond = QString(260, u'p') + QStringLiteral("\nTip");
    struct CASE
    {
        quint32 nID;
        QString strText;
        QString strTip;
    } const cases[] = {
        {61001, QStringLiteral("New report window\nNew Report"), QStringLiteral("New Report")},
        {61002, QStringLiteral("Only a prompt"), QString()},
        {61003, QStringLiteral("Prompt\nTip\nThird part"), QStringLiteral("Tip")},
        {61004, QStringLiteral("Prompt\n") + strLong, strLong.left(79)},
        // The text is read at most 256 characters long, so a tip beyond that is not found.
        {61005, strBeyond, QString()},
        {0, QStringLiteral("Prompt\nTip of id 0"), QString()},
    };
    for (const CASE& c : cases) {
        manager.SetString(c.nID, c.strText);
        // Streaming the id names the failing case.
        EXPECT_EQ(manager.OnToolTipText(c.nID), c.strTip) << c.nID;
    }
    EXPECT_EQ(manager.OnToolTipText(61999), QString()) << "an id without a text";
}

TEST_F(CShortcutManagerGuiTest, CommandsOfAnyWindowFillTheOneTable)
{
    CCommandRegistry commands;
    commands.Add(32779, QStringLiteral("&New"), QStringLiteral("New report window\nNew Report"));
    // The registry is local, yet its text is read back from the shared manager.
    EXPECT_EQ(GetShortcutManager()->OnToolTipText(32779), "New Report");
}

TEST_F(CShortcutManagerGuiTest, ChildWithAControlIdShowsItsTip)
{
    QWidget window;
    window.resize(200, 100);
    auto* pChild = new QLabel(QStringLiteral("child"), &window);
    pChild->setGeometry(10, 10, 80, 30);
    ControlId::Set(pChild, 61010);
    GetShortcutManager()->SetString(61010, QStringLiteral("Prompt of the control\nControl Tip"));
    GetShortcutManager()->InstallToolTips(&window);
    window.show();

    // (20,20) lies inside the label's 10..90 by 10..40 area, so the help event reaches the child.
    const QPoint pt(20, 20);
    QHelpEvent help(QEvent::ToolTip, pt, window.mapToGlobal(pt));
    QApplication::sendEvent(&window, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Control Tip");
    // Hiding keeps the tip from staying shown after the test.
    QToolTip::hideText();
}

} // namespace
