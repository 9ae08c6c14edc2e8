// Who may use a hive's files (the hive, its -wal and its -shm): the rule of every store
// (SharedFiles.h), with the scope of each hive. For the registry's own .cpp files.
//
// The machine-wide hives are read and written by their owner and the admin group alone (0660
// group tarvex, 0600 without the group), the per-user hive by its user.
#pragma once

#include "platform/files/SharedFiles.h"
#include "platform/registry/Hive.h"

#include <QByteArray>

namespace HiveFiles {

FileScope ScopeOf(RegHive hive);

// SharedFiles::NarrowStore with the hive's scope.
bool Narrow(RegHive hive, const QByteArray& path, bool bReplaceOpenShm);

} // namespace HiveFiles
