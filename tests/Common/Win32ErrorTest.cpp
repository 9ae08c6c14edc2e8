/*
 * Checks that CWin32Error turns codes into message texts: system messages become one line that
 * ends in a blank, and codes without text give "Unknown error" with the number. It also covers
 * inserts that fill in a system message, messages taken from a module's table, Clear, and
 * ShowMessageBox, whose request a scripted prompter records.
 */
#include "Common/Win32Error.h"

#include "platform/messages/MessageTable.h"
#include "platform/win32/LastError.h"
#include "tests/support/ScriptedPrompter.h"

#include <gtest/gtest.h>

TEST(Win32Error, SystemMessagesAreOneLineEndingInABlank)
{
    EXPECT_EQ(CWin32Error(ERROR_FILE_NOT_FOUND).GetText(), "The system cannot find the file specified. ");
    EXPECT_EQ(CWin32Error(ERROR_ACCESS_DENIED).GetText(), "Access is denied. ");
    EXPECT_EQ(CWin32Error(ERROR_MORE_DATA).GetText(), "More data is available. ");
    EXPECT_EQ(CWin32Error(987654).GetText(), "Unknown error 987654");

    // The default constructor takes the thread's last error, so nothing may run between this call
    // and that constructor.
    SetLastError(ERROR_INVALID_HANDLE);
    const CWin32Error lastError;
    EXPECT_EQ(lastError.GetCode(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(lastError.GetText(), "The handle is invalid. ");
}

TEST(Win32Error, InsertsAndLineEnds)
{
    // The two strings fill the message's inserts in order.
    EXPECT_EQ(CWin32Error(ERROR_MR_MID_NOT_FOUND, QStringLiteral("1F"), QStringLiteral("System")).GetText(),
              "The system cannot find message text for message number 0x1F in the message file for System. ");

    // A module's message keeps its inserts; CR LF and LF CR pairs become one blank, lone ones stay.
    CMessageTable module;
    // Traced: "\r\n" and "\n\r" each become one blank, the lone "\r" stays, and the final "\r\n"
    // gives the trailing blank. "%1" stays because no inserts are given.
    module.Add(100, QStringLiteral("Line %1\r\nnext\n\rthird\rlone\r\n"));
    const CWin32Error fromModule(&module, 100);
    EXPECT_EQ(fromModule.GetText(), "Line %1 next third\rlone ");
    EXPECT_EQ(CWin32Error(&module, 101).GetText(), "Unknown error 101");

    CWin32Error cleared(ERROR_ACCESS_DENIED);
    cleared.Clear();
    EXPECT_EQ(cleared.GetCode(), 0u);
    EXPECT_TRUE(cleared.GetText().isEmpty());
}

TEST(Win32Error, MessageBoxNamesWhatFailed)
{
    CScriptedPrompter prompter;
    CWin32Error(ERROR_ACCESS_DENIED).ShowMessageBox(nullptr, QStringLiteral("Error opening key"));
    ASSERT_EQ(prompter.Prompts().size(), 1);
    // The text is the given description, then " -\n", then the error text.
    EXPECT_EQ(prompter.Prompts()[0].strText, "Error opening key -\nAccess is denied. ");
    EXPECT_EQ(prompter.Prompts()[0].strCaption, "Error");
    EXPECT_EQ(prompter.Prompts()[0].nType, unsigned(MB_ICONERROR | MB_OK));
}
