// Windows of the document area that live as long as the program (the logfile, the remote agents):
// closing one only hides it, so that its contents are there when it is shown again.
#pragma once

class QMdiSubWindow;

// Hides the child in place of closing it, and its tab until it is shown again. When it was the
// current window the next one takes over, maximised when it was, so the tabbed view stays.
void HideMdiChild(QMdiSubWindow* pChild);
// Shows the child and its tab again, restored when it was minimised, as the active window.
void ShowMdiChild(QMdiSubWindow* pChild);
