// What the system-audit window tests share: the embedded browser's sandbox cannot run as root,
// which the tests are in CI, so they (and only they) switch it off before the first page.
#pragma once

#include "Common/AppPaths.h"
#include "tests/support/GuiTest.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

class CSysAuditGuiTest : public CGuiTest
{
protected:
    CSysAuditGuiTest()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
