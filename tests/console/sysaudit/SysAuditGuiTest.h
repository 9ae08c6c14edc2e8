// What the system-audit window tests share. The embedded browser's sandbox is the program's own
// decision, made in the tests' main as in the console's (console/ui/WebEngineSandbox.h).
#pragma once

#include "Common/AppPaths.h"
#include "tests/support/GuiTest.h"

class CSysAuditGuiTest : public CGuiTest
{
protected:
    CSysAuditGuiTest()
    {
        // The definitions file and the browser's page go to the user data folder of the test's root.
        CAppPaths::GetInstance().CreateUserDataFolder();
    }
};
