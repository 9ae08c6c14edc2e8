// Who may use a hive's files (the hive, its -wal and its -shm), and the modes they are kept at.
// For the registry's own .cpp files.
//
// Any account that may open a hive's -shm can hold a lock on it, and SQLite then waits on that
// lock for every process: so the machine-wide hives are read and written by their owner and the
// admin group alone (0660 group tarvex, 0600 without the group), the per-user hive by its user.
#pragma once

#include "platform/files/SharedFiles.h"
#include "platform/registry/Hive.h"

#include <QByteArray>

#include <sys/stat.h>

namespace HiveFiles {

FileScope ScopeOf(RegHive hive);

// Whether this process may read (or write) a hive file with this status. The permission bits are
// the hive's access list, for root too: root has the owner's rights, so that it reaches a hive of
// another account and a hive made read-only stays read-only for everybody.
bool Grants(const struct stat& st, bool bWrite);

// Takes from the hive file, its -wal and its -shm what the scope does not allow (every right of
// others; the group's unless it is the admin group) where this process owns them or is root. A
// machine-wide file that comes to the admin group gives the group its owner's rights. A name that
// is a link is left as it is (an administrator's). With bReplaceOpenShm (this process has no
// connection to the hive), a -shm that others could open is removed when no SQLite connection of
// any process uses it: those who opened it before keep it open, and their locks with it. True when
// something was changed.
bool Narrow(RegHive hive, const QByteArray& path, bool bReplaceOpenShm);

} // namespace HiveFiles
