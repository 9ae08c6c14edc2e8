// Console control events for a program run in a terminal: Ctrl+C (SIGINT) arrives as
// CTRL_C_EVENT; SIGTERM, the request to end that a terminal program gets from outside, arrives as
// CTRL_BREAK_EVENT. The handlers run on a thread of their own, newest first, until one returns
// TRUE; when none does, the signal takes its default action and the process ends.
#pragma once

#include "platform/win32/Win32Types.h"

enum : DWORD
{
    CTRL_C_EVENT = 0,
    CTRL_BREAK_EVENT = 1,
};

using PHANDLER_ROUTINE = BOOL (*)(DWORD nCtrlType);

// Adds (bAdd TRUE) or removes a handler; ERROR_NO_SYSTEM_RESOURCES when the signals cannot be
// caught.
DWORD SetConsoleCtrlHandler(PHANDLER_ROUTINE pHandler, BOOL bAdd);
