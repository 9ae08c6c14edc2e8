// The product's admin group (TARVEX_ADMIN_GROUP, "tarvex") and the machine-wide files that its
// members share: the registry hives, the machine key of the protected values, the embedded
// databases. Where the system has no such group, these files belong to their owner alone.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

// The group id of the admin group, or nothing when the system has no such group.
std::optional<gid_t> AdminGroupId();

namespace AdminGroup {

// Who besides the owner may use a file or folder: the admin group reading, or reading and
// writing. Nobody else ever gets any right.
enum class Access
{
    Read,
    ReadWrite,
};

// Creates the folder (its parents as for any folder) for the owner and the admin group; without
// the group, for the owner alone. An existing folder is left as it is. ERROR_SUCCESS or the Win32
// code of the failure.
DWORD EnsureFolder(const QString& strPath, Access access);

// Creates a new file with the bytes for the owner and the admin group; without the group, for the
// owner alone. Never replaces or follows anything at the name: ERROR_FILE_EXISTS when the name
// is taken.
DWORD CreateNewFile(const QString& strPath, Access access, QByteArrayView bytes = {});

} // namespace AdminGroup
