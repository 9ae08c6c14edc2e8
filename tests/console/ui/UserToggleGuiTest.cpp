/*
 * Checks that handlers bound to checkable commands, check boxes, radio buttons, button groups and
 * exclusive action groups run once when a user changes a check, and not when the program sets the
 * state itself. Each test runs three times through the test parameter, once for each way of
 * changing a check: a mouse click, the space key, and the accessibility toggle. CCommandRegistry's
 * update handlers push the program's state onto the actions. The tests expect checks made while a
 * CProgramCheckScope lives not to reach the OnUserToggle handlers.
 */
#include "console/ui/UserToggle.h"

#include "console/ui/CommandRegistry.h"

#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The three ways a user changes a check.
struct USER_WAY
{
    // Printed in failure output by PrintTo, and used as the instance name by the instantiation
    // below, with its spaces swapped for underscores.
    const char* pszName;
    // Changes the check of the given button; each test gives the button focus before calling it.
    std::function<void(QAbstractButton*)> change;
};

// ASSERT inside a lambda returns only from the lambda, so a failed accessible toggle marks the
// test failed while the calling test carries on.
const USER_WAY USER_WAYS[] = {
    {"click", [](QAbstractButton* pButton) { QTest::mouseClick(pButton, Qt::LeftButton); }},
    {"key", [](QAbstractButton* pButton) { QTest::keyClick(pButton, Qt::Key_Space); }},
    {"screen reader", [](QAbstractButton* pButton) { ASSERT_TRUE(AccessibleToggle(pButton)); }},
};

// Lets gtest print the parameter by its name rather than as the bytes of the struct.
void PrintTo(const USER_WAY& way, std::ostream* pStream)
{
    *pStream << way.pszName;
}

// Every widget is made a child of m_window, so the fixture's destruction after each test deletes
// them all with it.
class CUserToggleGuiTest : public CGuiTest, public ::testing::WithParamInterface<USER_WAY>
{
protected:
    QWidget m_window;
};

// Command ID of the checkable command; the group test also uses the ID right after it.
constexpr quint32 ID_VIEW_LIVE = 32810;

TEST_P(CUserToggleGuiTest, ACheckableCommandRunsOnceAndNotWhenItsStateIsShown)
{
    CCommandRegistry commands;
    bool bLive = false;
    int nRuns = 0;
    commands.Add(ID_VIEW_LIVE, QStringLiteral("&Live"));
    // The handler flips bLive and the update handler copies it into the check, so the tick follows
    // the state only when UpdateAll runs.
    commands.SetHandler(ID_VIEW_LIVE, [&] {
        ++nRuns;
        bLive = !bLive;
    });
    commands.SetUpdateHandler(ID_VIEW_LIVE, [&](CCmdUI& cmdUI) { cmdUI.SetCheck(bLive); });
    // UpdateAll before showing gives the action its first, unchecked, state through the update
    // handler.
    commands.UpdateAll();
    auto* pLayout = new QVBoxLayout(&m_window);
    auto* pToolBar = new QToolBar(&m_window);
    pLayout->addWidget(pToolBar);
    pToolBar->addAction(commands.Action(ID_VIEW_LIVE));
    m_window.show();
    auto* pButton = qobject_cast<QToolButton*>(pToolBar->widgetForAction(commands.Action(ID_VIEW_LIVE)));
    ASSERT_NE(pButton, nullptr);
    pButton->setFocus();

    // One user change must run the handler exactly once and leave the button showing the new
    // state.
    GetParam().change(pButton);
    EXPECT_EQ(nRuns, 1);
    EXPECT_TRUE(bLive);
    EXPECT_TRUE(pButton->isChecked());

    // The state changing elsewhere shows on the tick and runs nothing.
    bLive = false;
    // With bLive reset behind the command's back, UpdateAll unchecks the button; nRuns staying 1
    // shows that the program's own check runs nothing.
    commands.UpdateAll();
    EXPECT_FALSE(pButton->isChecked());
    EXPECT_EQ(nRuns, 1);

    // A command that keeps its state puts the check back.
    commands.SetHandler(ID_VIEW_LIVE, [&] { ++nRuns; });
    // The new handler leaves bLive false, so the button ends unchecked instead of keeping the tick
    // the user just gave it.
    GetParam().change(pButton);
    EXPECT_EQ(nRuns, 2);
    EXPECT_FALSE(pButton->isChecked());
}

TEST_P(CUserToggleGuiTest, ACheckBoxHandlerRunsOnceAndNotForTheProgramsOwnChecks)
{
    auto* pBox = new QCheckBox(QStringLiteral("&Debug"), &m_window);
    std::vector<bool> abRuns;
    // The handler is given the new check state: two changes starting from unchecked record true
    // and then false.
    OnUserToggle(pBox, &m_window, [&](bool bChecked) { abRuns.push_back(bChecked); });
    m_window.show();
    pBox->setFocus();

    GetParam().change(pBox);
    GetParam().change(pBox);
    EXPECT_EQ(abRuns, (std::vector<bool>{true, false}));

    // setChecked inside the scope is the program's check, so the handler list must stay at two
    // entries.
    const CProgramCheckScope programChecks;
    pBox->setChecked(true);
    EXPECT_EQ(abRuns.size(), 2u);
}

TEST_P(CUserToggleGuiTest, OnlyTheRadioButtonTurnedOnActs)
{
    auto* pLayout = new QVBoxLayout(&m_window);
    // Radio buttons of a group and radio buttons that are exclusive among their siblings.
    auto* pGroup = new QButtonGroup(&m_window);
    // A plain parent widget keeps these two auto-exclusive buttons apart from the grouped ones,
    // which sit directly under m_window.
    QWidget* pSiblings = new QWidget(&m_window);
    new QVBoxLayout(pSiblings);
    QRadioButton* apGrouped[2];
    QRadioButton* apSiblings[2];
    std::vector<int> anGroupRuns;
    std::vector<std::pair<int, bool>> aSiblingRuns;
    for (int i = 0; i < 2; ++i) {
        apGrouped[i] = new QRadioButton(QStringLiteral("Group %1").arg(i), &m_window);
        pLayout->addWidget(apGrouped[i]);
        pGroup->addButton(apGrouped[i], i);
        apSiblings[i] = new QRadioButton(QStringLiteral("Sibling %1").arg(i), pSiblings);
        pSiblings->layout()->addWidget(apSiblings[i]);
        // Each sibling has its own handler tagged with its index, so a run for the button turned
        // off would show up as a second entry.
        OnUserToggle(apSiblings[i], &m_window,
                     [&, i](bool bChecked) { aSiblingRuns.emplace_back(i, bChecked); });
    }
    pLayout->addWidget(pSiblings);
    // The group handler receives the ID passed to addButton, which here is the button's index.
    OnUserToggle(pGroup, &m_window, [&](int nId) { anGroupRuns.push_back(nId); });
    {
        // The starting selection is made as the program's checks, so neither handler records it.
        const CProgramCheckScope programChecks;
        apGrouped[0]->setChecked(true);
        apSiblings[0]->setChecked(true);
    }
    m_window.show();

    apGrouped[1]->setFocus();
    // Turning on the second button of each kind turns off the first; only the button turned on may
    // act, so each list ends with one entry.
    GetParam().change(apGrouped[1]);
    apSiblings[1]->setFocus();
    GetParam().change(apSiblings[1]);
    EXPECT_EQ(anGroupRuns, std::vector<int>{1});
    EXPECT_EQ(aSiblingRuns, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_TRUE(apGrouped[1]->isChecked());
    EXPECT_FALSE(apSiblings[0]->isChecked());
}

TEST_P(CUserToggleGuiTest, OnlyTheGroupEntryTurnedOnRunsItsCommand)
{
    CCommandRegistry commands;
    int nChosen = 0;
    std::vector<quint32> anRuns;
    auto* pGroup = new QActionGroup(&m_window);
    // ExclusiveOptional lets the update handlers leave every entry unchecked without the group
    // forcing one on.
    pGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    auto* pToolBar = new QToolBar(&m_window);
    for (quint32 nID : {ID_VIEW_LIVE, ID_VIEW_LIVE + 1}) {
        pGroup->addAction(commands.Add(nID, QString::number(nID)));
        // Running an entry records its ID and makes it the chosen one, which the update handlers
        // then show as the only check.
        commands.SetHandler(nID, [&, nID] {
            anRuns.push_back(nID);
            nChosen = int(nID);
        });
        commands.SetUpdateHandler(nID, [&, nID](CCmdUI& cmdUI) { cmdUI.SetCheck(nChosen == int(nID)); });
        pToolBar->addAction(commands.Action(nID));
    }
    // The first entry starts as the chosen one, shown through UpdateAll.
    nChosen = ID_VIEW_LIVE;
    commands.UpdateAll();
    new QVBoxLayout(&m_window);
    m_window.layout()->addWidget(pToolBar);
    m_window.show();

    auto* pSecond = qobject_cast<QToolButton*>(pToolBar->widgetForAction(commands.Action(ID_VIEW_LIVE + 1)));
    pSecond->setFocus();
    // Only the second entry's command may run; the first entry losing its check must not run its
    // own command.
    GetParam().change(pSecond);
    EXPECT_EQ(anRuns, std::vector<quint32>{ID_VIEW_LIVE + 1});
    EXPECT_TRUE(pSecond->isChecked());
    EXPECT_FALSE(commands.Action(ID_VIEW_LIVE)->isChecked());
}

// Names each instance after its way, with spaces replaced by underscores, since gtest allows only
// letters, digits and underscores in test names.
INSTANTIATE_TEST_SUITE_P(Ways, CUserToggleGuiTest, ::testing::ValuesIn(USER_WAYS), [](const auto& info) {
    std::string strName = info.param.pszName;
    std::replace(strName.begin(), strName.end(), ' ', '_');
    return strName;
});

} // namespace
