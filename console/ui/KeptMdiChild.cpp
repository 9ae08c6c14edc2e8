/*
 * Hides and shows kept MDI subwindows with their tabs, the tab bar being the area's direct QTabBar
 * child, indexed by the window's place in subWindowList().
 */
#include "console/ui/KeptMdiChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace {

// The area's tabs follow its windows' order, moved tabs included.
void SetTabVisible(QMdiSubWindow* pChild, bool bVisible)
{
    QMdiArea* pArea = pChild->mdiArea();
    auto* pTabBar = pArea ? pArea->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const int nTab = pArea ? int(pArea->subWindowList().indexOf(pChild)) : -1;
    if (pTabBar && nTab >= 0 && nTab < pTabBar->count())
        pTabBar->setTabVisible(nTab, bVisible);
}

} // namespace

void HideMdiChild(QMdiSubWindow* pChild)
{
    QMdiArea* pArea = pChild->mdiArea();
    // Taken before hiding, since activation and the maximised state are handed on only when this
    // child was current.
    const bool bCurrent = pArea && pArea->currentSubWindow() == pChild;
    const bool bMaximised = pChild->isMaximized();
    pChild->hide();
    SetTabVisible(pChild, false);
    if (!bCurrent)
        return;
    pArea->activateNextSubWindow();
    QMdiSubWindow* pNext = pArea->currentSubWindow();
    // Skips the case where no window, or this same child, became current.
    if (bMaximised && pNext && pNext != pChild)
        pNext->showMaximized();
}

void ShowMdiChild(QMdiSubWindow* pChild)
{
    pChild->show();
    SetTabVisible(pChild, true);
    if (pChild->isMinimized())
        pChild->showNormal();
    if (QMdiArea* pArea = pChild->mdiArea())
        pArea->setActiveSubWindow(pChild);
}
