// Files kept for the whole machine (registry hives, event logs, the host model) or for one user
// alone, and who may use them. A file's permission bits are read as its access list, for root
// too, so that a store made read-only refuses writes to everybody. Used inside platform/ only.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <sys/stat.h>

enum class FileScope
{
    User,    // the user's alone: 0600, folders 0700
    Machine, // written by the product's admin group when the system has one (0664, folders
             // 2775), else by the owner only (0644, 0755); read by everybody
};

namespace SharedFiles {

// Creates the folder with the scope's mode when it is missing (its parents as usual folders).
DWORD EnsureFolder(const QString& strFolder, FileScope scope);
// Creates an empty file exclusively with the scope's mode, never through a link; when the name
// is taken, ERROR_ALREADY_EXISTS with bMustBeNew, else ERROR_SUCCESS. The folder must exist.
DWORD CreateFile(const QString& strPath, FileScope scope, bool bMustBeNew = false);
// Whether the bits of a file grant this process reading (or writing).
bool Grants(const struct stat& st, bool bWrite);

} // namespace SharedFiles
