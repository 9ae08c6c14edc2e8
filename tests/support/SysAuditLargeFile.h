// Large system-audit results files with the shape of a real one, for the bounds on memory.
#pragma once

#include <QString>

namespace SysAuditLargeFile {

// Writes a results file of about nBytes: the header tags, a few input-data lines, then entries of
// a registry-like audit (key, name, description, four values with their descriptions). nVariant 1
// is a later run of the same audit: it lacks every 50th entry, has one of its own in its place and
// another version in every 20th. False when the file cannot be written.
bool Write(const QString& strPath, qint64 nBytes, int nVariant = 0);

} // namespace SysAuditLargeFile
