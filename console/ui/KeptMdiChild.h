// Windows of the document area that live as long as the program (the logfile, the remote agents):
// closing one only hides it, so that its contents are there when it is shown again.
#pragma once

class QMdiSubWindow;

// Hides the child in place of closing it. Its tab stays, greyed, until it is shown again; when it
// was the current window the next one takes over, maximised when it was, so the tabbed view stays.
void HideMdiChild(QMdiSubWindow* pChild);
