// Where the alarms service keeps its files. Never the program folder, which is read-only: one
// folder under the machine-wide root (platform/Locations.h) holds the configuration file
// "Sentrova.cfg", the definitions "TarvexAlarmDefinitions.txt", the scripts
// "TarvexAlarmScripts.txt" and the dated service log. Only trusted accounts (root, the service's
// account and the product's admin group) may change the files the service reads from there
// (platform/files/TrustedFile.h), and the service writes only in folders where nobody else can
// plant a link or a file of their own (CheckFolder).
#pragma once

#include <QString>

#include <optional>

namespace ServiceFolders {

// <machine root>/Sentrova, without a trailing "/".
QString DataFolder();
// A file in the data folder.
QString DataFile(const QString& strName);
// Creates the data folder for the admin group, or checks the existing one (CheckFolder); true
// when the service may write there.
bool CreateDataFolder();

// Nothing when the service may write its files in the existing folder, else why not. A folder
// that others may write in is given the admin group's modes when it is the service account's own;
// any other is refused. What was put right or refused goes once per folder and run to the event
// log, where an administrator sees it even when the service log has no place to go, and to the
// service log.
std::optional<QString> CheckFolder(const QString& strFolder);

// Whether the service may read the file as configuration. A missing file is no problem (the
// caller treats it as missing); a file that untrusted accounts could change is refused with a
// service-log line "Refusing %s: %s" (the file's role, what is wrong).
bool MayRead(const QString& strPath, const QString& strRole);

// The service's entries in the Application event log about its files (category 1).
inline constexpr unsigned FOLDER_REFUSED_EVENT_ID = 20;
inline constexpr unsigned FOLDER_PUT_RIGHT_EVENT_ID = 21;
inline constexpr unsigned LOG_NOT_OPENED_EVENT_ID = 22;
// Writes an error (or warning) entry under the service's source; false when it could not.
bool ReportFileEvent(bool bError, unsigned nEventId, const QString& strText);

} // namespace ServiceFolders
