// Files that a program acts on as configuration (service registrations, the alarms service's
// configuration, definitions and scripts) must be changeable only by trusted accounts: root, the
// account the program runs as, and members of the product's admin group (TARVEX_ADMIN_GROUP).
// Anyone else who could change such a file, or replace it through one of its folders, could make
// the program send mail, run scripts or start commands of their choosing.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

namespace TrustedFile {

// Checks the file and every folder above it (links resolved): each must belong to a trusted
// account; none may be writable by others (a folder with the sticky bit excepted, as /tmp); group
// write is allowed only for the admin group, root's group, or the owner's own private group.
// ERROR_SUCCESS when the file may be trusted; ERROR_FILE_NOT_FOUND when it does not exist;
// ERROR_ACCESS_DENIED with strProblem saying which path is wrong and why.
DWORD Check(const QString& strPath, QString& strProblem);

// Folders for such files are made with SharedFiles::EnsureFolder(..., FileScope::Machine).

} // namespace TrustedFile
