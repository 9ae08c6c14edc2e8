/*
 * Keeps one table of "prompt\ntip" texts by id and answers tooltip events from it. InstallToolTips
 * makes the manager an event filter of a window. On a tooltip event the filter finds the window's
 * direct child under the mouse, reads that child's control id and shows the tip stored for the id.
 * A tip can appear only once SetString has stored a text for that id.
 */
#include "console/ui/ShortcutManager.h"

#include "console/ui/ControlIds.h"
#include "console/ui/PromptText.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

void CShortcutManager::SetString(quint32 nID, const QString& strPromptTip)
{
    m_astrStrings.insert(nID, strPromptTip);
}

QString CShortcutManager::GetString(quint32 nID) const
{
    return m_astrStrings.value(nID);
}

QString CShortcutManager::OnToolTipText(quint32 nID) const
{
    if (nID == 0)
        return {};
    // The whole text is cut to 256 characters before the tip part is split off, and the tip is
    // then cut to 79.
    return SplitPromptText(GetString(nID).left(MAX_STRING)).strTip.left(MAX_TIP);
}

void CShortcutManager::InstallToolTips(QWidget* pWindow)
{
    pWindow->installEventFilter(this);
}

bool CShortcutManager::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ToolTip || !pWatched->isWidgetType())
        return false;
    auto* pWindow = static_cast<QWidget*>(pWatched);
    auto* pHelp = static_cast<QHelpEvent*>(pEvent);
    // The direct child under the mouse names the text; a window without such a child keeps its own.
    QWidget* pChild = pWindow->childAt(pHelp->pos());
    while (pChild && pChild->parentWidget() != pWindow)
        pChild = pChild->parentWidget();
    const qint32 nID = pChild ? ControlId::Get(pChild) : 0;
    // Returning false lets the event go on to the window's own tooltip handling.
    if (nID == 0)
        return false;
    const QString strTip = OnToolTipText(quint32(nID));
    if (strTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(pHelp->globalPos(), strTip, pChild);
    // Once a child has an id, the event is consumed even when its tip is empty, so the tooltip is
    // hidden rather than left to the window.
    return true;
}

CShortcutManager* GetShortcutManager()
{
    // A function-local static, made on the first call and shared by every caller.
    static CShortcutManager manager;
    return &manager;
}
