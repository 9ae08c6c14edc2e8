#include "console/ui/KeptMdiChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void HideMdiChild(QMdiSubWindow* pChild)
{
    QMdiArea* pArea = pChild->mdiArea();
    const bool bCurrent = pArea && pArea->currentSubWindow() == pChild;
    const bool bMaximised = pChild->isMaximized();
    pChild->hide();
    if (!bCurrent)
        return;
    pArea->activateNextSubWindow();
    QMdiSubWindow* pNext = pArea->currentSubWindow();
    if (bMaximised && pNext && pNext != pChild)
        pNext->showMaximized();
}
