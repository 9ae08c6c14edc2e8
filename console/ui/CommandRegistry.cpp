#include "console/ui/CommandRegistry.h"

#include "console/ui/ListAccessible.h"
#include "console/ui/MenuAccessible.h"
#include "console/ui/PromptText.h"
#include "console/ui/ShortcutManager.h"
#include "console/ui/UserToggle.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

CCommandRegistry::CCommandRegistry(QObject* pParent) : QObject(pParent)
{
    // Screen readers hear the checkable commands of the menus and the boxes of the lists as check
    // boxes, and can toggle them.
    InstallMenuAccessible();
    InstallOwnListAccessible();
}

QAction* CCommandRegistry::Add(quint32 nID, const QString& strText, const QString& strPromptTip)
{
    m_table.Add(nID, strText, strPromptTip);
    // Tooltips of every window come from one table.
    if (!strPromptTip.isEmpty())
        GetShortcutManager()->SetString(nID, strPromptTip);
    QAction*& pAction = m_actions[nID];
    if (!pAction) {
        pAction = new QAction(this);
        pAction->setData(nID);
        // A checkable command runs on toggled, which a click emits before triggered and a screen
        // reader's toggle of its toolbar button emits alone.
        connect(pAction, &QAction::triggered, this, [this, pAction, nID] {
            if (!pAction->isCheckable())
                Run(nID);
        });
        connect(pAction, &QAction::toggled, this, [this, pAction, nID](bool bChecked) {
            if (IsUserToggle(pAction, bChecked))
                Run(nID);
        });
    }
    const PROMPT_TEXT texts = SplitPromptText(strPromptTip);
    pAction->setText(strText);
    pAction->setStatusTip(texts.strPrompt);
    pAction->setToolTip(texts.strTip.isEmpty() ? QString(strText).remove(u'&') : texts.strTip);
    Apply(nID, m_table.State(nID));
    return pAction;
}

QAction* CCommandRegistry::Action(quint32 nID) const
{
    const auto it = m_actions.find(nID);
    return it == m_actions.end() ? nullptr : it->second;
}

void CCommandRegistry::SetHandler(quint32 nID, CCommandTable::Handler handler)
{
    m_table.SetHandler(nID, std::move(handler));
}

void CCommandRegistry::SetUpdateHandler(quint32 nID, CCommandTable::UpdateHandler handler)
{
    m_table.SetUpdateHandler(nID, std::move(handler));
}

void CCommandRegistry::Update(quint32 nID)
{
    if (m_actions.count(nID))
        Apply(nID, m_table.Update(nID));
}

void CCommandRegistry::UpdateAll()
{
    for (const auto& [nID, pAction] : m_actions)
        Apply(nID, m_table.Update(nID));
}

void CCommandRegistry::AttachMenu(QMenu* pMenu)
{
    connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu] { UpdateMenu(pMenu); });
    // A submenu asks again when it opens: its parent may have been open a while.
    for (QAction* pAction : pMenu->actions()) {
        if (QMenu* pSubMenu = pAction->menu())
            AttachMenu(pSubMenu);
    }
}

void CCommandRegistry::UpdateMenu(QMenu* pMenu)
{
    for (QAction* pAction : pMenu->actions()) {
        if (QMenu* pSubMenu = pAction->menu())
            UpdateMenu(pSubMenu);
        else if (pAction->parent() == this)
            Update(pAction->data().toUInt());
    }
}

void CCommandRegistry::Run(quint32 nID)
{
    m_table.Execute(nID);
    // What the command changed shows at once, not at the next tick.
    UpdateAll();
}

void CCommandRegistry::Apply(quint32 nID, const COMMAND_STATE& state)
{
    QAction* pAction = Action(nID);
    if (!pAction)
        return;
    pAction->setEnabled(state.bEnabled);
    if (state.bCheckable) {
        // Showing the state runs no command.
        const CProgramCheckScope programChecks;
        pAction->setCheckable(true);
        pAction->setChecked(state.bChecked);
    }
    if (pAction->text() != state.strText)
        pAction->setText(state.strText);
}

QMenu* FindMainMenu(const QWidget* pWidget, const QString& strTitle)
{
    const auto* pMain = qobject_cast<const QMainWindow*>(pWidget->window());
    const auto* pMenuBar = pMain ? qobject_cast<const QMenuBar*>(pMain->menuWidget()) : nullptr;
    if (!pMenuBar)
        return nullptr;
    for (QAction* pMenu : pMenuBar->actions()) {
        if (pMenu->menu() && QString(pMenu->text()).remove(u'&') == strTitle)
            return pMenu->menu();
    }
    return nullptr;
}
