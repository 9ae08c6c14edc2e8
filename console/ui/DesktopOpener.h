// Opening a file or an address with the desktop's program for it, the one way the console hands
// something to the desktop (CWidgetPrompter::OpenWithDesktop). The desktop's opener, xdg-open,
// finds the viewer or browser and often runs it until it ends; it is started as a watched child
// (COutsideProgram::StartWatched), so the console goes on at once. When it cannot start, ends with
// an exit code other than 0 (3: no program is there for it; 4: the program failed, as a browser
// that refuses to run as root) or is killed, the user gets an "Error" box with its message and
// the activity log the same as a line. Without xdg-open, Qt's own choice of program is asked,
// which can only say whether it started one.
#pragma once

#include <QString>

class CDesktopOpener
{
public:
    static constexpr const char16_t* OPENER = u"xdg-open";

    // Starts the opener for a path or an address (http:, mailto: ...). False when no program
    // could be started for it: the caller tells the user. Every later failure is told here.
    static bool Open(const QString& strFileOrAddress);
    // Openers started and not ended yet.
    static int Running();

    // The text of the "Error" box about a target that could not be opened.
    static QString ErrorText(const QString& strTarget, const QString& strReason);
};
