// The one way the programs ask the user something: message boxes (and, in the GUI, file
// dialogs and shell opening) go through the installed prompter, so that a headless run or a
// test can answer them.
#pragma once

#include <QString>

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
};
enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

class CPrompter
{
public:
    virtual ~CPrompter() = default;
    // Shows a message box owned by pParent (a widget, or null) and returns the answer (IDOK ...).
    virtual int MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                           unsigned nType) = 0;

    // The installed prompter; without one, the text goes to the standard error and the answer
    // is the one that changes nothing (OK for a notice, No or Cancel for a question).
    static CPrompter& Get();
    // Installs a prompter that the caller keeps alive; null restores the default.
    static void Install(CPrompter* pPrompter);
};
