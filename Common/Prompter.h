// The one way the programs ask the user something: message boxes, file and folder dialogs and
// opening a file or address with the desktop go through the installed prompter, so that a
// headless run or a test can answer them. The console installs the widget prompter
// (console/ui/WidgetPrompter.h); tests install a scripted one.
#pragma once

#include <QString>

#include <optional>

class QObject;

// Message box styles and answers, numbered as the programs have always numbered them.
enum : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The button that Enter presses; without one it is the first.
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

// The answer of a box closed without a button (Escape, or no one to ask): Cancel where there is
// one, else No for a question, else OK.
int EscapeAnswer(unsigned nType);

// What a file dialog asks for.
struct FILE_DIALOG
{
    QString strTitle;
    // The proposed file: its folder is where the dialog starts, its name the name it proposes.
    QString strPath;
    // As the programs write filters: pairs of a description and patterns, each ended by "|", and
    // one more "|": "Text Files (*.TXT)|*.TXT||".
    QString strFilter;
    // Added to a name typed without one, such as ".txt".
    QString strDefaultExt;
    // Open: only an existing file may be chosen.
    bool bMustExist = true;
    // Save: asks before an existing file is overwritten.
    bool bOverwritePrompt = true;
};

class CPrompter
{
public:
    virtual ~CPrompter() = default;
    // Shows a message box owned by pParent (a widget, or null) and returns the answer (IDOK ...).
    // The low four bits of nType choose the buttons (MB_OK, MB_OKCANCEL, MB_YESNOCANCEL, MB_YESNO),
    // the next four the icon, the four after them the default button (MB_DEFBUTTON2 ...).
    virtual int MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                           unsigned nType) = 0;

    // File dialogs: the chosen full path, or nullopt when the user cancels.
    virtual std::optional<QString> OpenFileName(QObject* pParent, const FILE_DIALOG& dialog) = 0;
    virtual std::optional<QString> SaveFileName(QObject* pParent, const FILE_DIALOG& dialog) = 0;
    // The chosen folder, starting at strFolder, or nullopt when the user cancels.
    virtual std::optional<QString> ChooseFolder(QObject* pParent, const QString& strTitle,
                                                const QString& strFolder) = 0;

    // Opens a file (a path) or an address (http:, mailto: ...) with the desktop's program for it;
    // false when nothing could open it. It does not wait for that program: one that fails later
    // is told to the user by the prompter itself (the console's: console/ui/DesktopOpener.h).
    virtual bool OpenWithDesktop(const QString& strFileOrAddress) = 0;

    // The installed prompter; without one, the text goes to the standard error and the answer
    // is the one that changes nothing (OK for a notice, No or Cancel for a question, Cancel for
    // a dialog, nothing opened).
    static CPrompter& Get();
    // Installs a prompter that the caller keeps alive; null restores the default.
    static void Install(CPrompter* pPrompter);
};
