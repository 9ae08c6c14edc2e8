// What the system-audit window tests share. The embedded browser's sandbox is the program's own
// decision, made in the tests' main as in the console's (console/ui/WebEngineSandbox.h).
#pragma once

#include "Common/AppPaths.h"
#include "tests/support/GuiTest.h"

#include <QFile>

#include <sys/stat.h>

class CSysAuditGuiTest : public CGuiTest
{
protected:
    CSysAuditGuiTest()
    {
        // The definitions file and the browser's page go to the user data folder of the test's root.
        CAppPaths::GetInstance().CreateUserDataFolder();
    }

    // The permission bits of a file, or -1 when it cannot be examined.
    static int FileMode(const QString& strPath)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
};
