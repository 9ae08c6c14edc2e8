// A frame placed in an MDI child hears of the child's closing only through the child's own events,
// so it watches the child that holds it.
#pragma once

class QMdiSubWindow;
class QWidget;

// For the frame's event() on QEvent::ParentChange: moves the frame's event filter from the child
// that held it (if any) to the one that holds it now, and returns that one (null when none).
QMdiSubWindow* WatchHoldingMdiChild(QWidget* pFrame, QMdiSubWindow* pOldChild);
