/*
 * Moves the frame's event filter from its previous MDI child to whichever subwindow now holds it.
 */
#include "console/ui/HoldingMdiChild.h"

#include <QMdiSubWindow>

QMdiSubWindow* WatchHoldingMdiChild(QWidget* pFrame, QMdiSubWindow* pOldChild)
{
    if (pOldChild)
        pOldChild->removeEventFilter(pFrame);
    QMdiSubWindow* pChild = qobject_cast<QMdiSubWindow*>(pFrame->parentWidget());
    if (pChild)
        pChild->installEventFilter(pFrame);
    return pChild;
}
