// Where the alarms service keeps its files. Never the program folder, which is read-only: one
// folder under the machine-wide root (platform/Locations.h) holds the configuration file
// "Sentrova.cfg", the definitions "TarvexAlarmDefinitions.txt", the scripts
// "TarvexAlarmScripts.txt" and the dated service log. Only trusted accounts (root, the service's
// account and the product's admin group) may change the files the service reads from there
// (platform/files/TrustedFile.h).
#pragma once

#include <QString>

namespace ServiceFolders {

// <machine root>/Sentrova, without a trailing "/".
QString DataFolder();
// A file in the data folder.
QString DataFile(const QString& strName);
// Creates the data folder for the admin group; true when it exists afterwards.
bool CreateDataFolder();

// Whether the service may read the file as configuration. A missing file is no problem (the
// caller treats it as missing); a file that untrusted accounts could change is refused with a
// service-log line "Refusing %s: %s" (the file's role, what is wrong).
bool MayRead(const QString& strPath, const QString& strRole);

} // namespace ServiceFolders
