/*
 * Gives each hive its file scope and narrows the hive's store to that scope.
 */
#include "platform/registry/HiveFiles.h"

namespace HiveFiles {

FileScope ScopeOf(RegHive hive)
{
    // Every hive other than User gets the admin read-write scope.
    return hive == RegHive::User ? FileScope::User : FileScope::AdminReadWrite;
}

bool Narrow(RegHive hive, const QByteArray& path, bool bReplaceOpenShm)
{
    return SharedFiles::NarrowStore(path, ScopeOf(hive), bReplaceOpenShm);
}

} // namespace HiveFiles
