// The files of the service table (ServiceControl.h), shared by the controller side and the
// service side (ServiceDispatcher.h). Used inside platform/services only.
#pragma once

#include "platform/services/ServiceControl.h"
#include "platform/win32/Win32Types.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace ServiceTable {

// What the controller puts into the environment of a service it starts.
inline constexpr const char* ENV_SERVICE_NAME = "TARVEX_SERVICE_NAME";
inline constexpr const char* ENV_SERVICE_ARGS = "TARVEX_SERVICE_ARGS";
// Separates the start arguments in ENV_SERVICE_ARGS; no argument may hold it.
inline constexpr char16_t ARG_SEPARATOR = u'\x1f';

inline constexpr const char16_t* SERVICE_FILE = u"service.txt";
inline constexpr const char16_t* PROCESS_FILE = u"process.txt";
inline constexpr const char16_t* STATUS_FILE = u"status.txt";
inline constexpr const char16_t* LOCK_FILE = u"lock";

// <host folder of this computer>/services
QString TableFolder();
// The folder of one service, or nothing for a name that cannot be a service name (empty, longer
// than 256 characters, ".", "..", or holding a slash, a backslash or a control character).
std::optional<QString> ServiceFolder(const QString& strName);

// Files of "key<TAB>value" lines in UTF-8; a key may repeat and the order is kept. Values never
// hold a line break or a tab.
using Fields = QList<QPair<QString, QString>>;
std::optional<Fields> ReadFields(const QString& strPath);
DWORD WriteFields(const QString& strPath, const Fields& fields);
QString Field(const Fields& fields, const QString& strKey);

// The process record of the last start.
struct ProcessRecord
{
    qint64 nPid = 0;
    quint64 nStartTime = 0; // clock ticks after boot (/proc/<pid>/stat), to tell a reused pid
    bool bStopRequested = false;
};
std::optional<ProcessRecord> ReadProcess(const QString& strFolder);
DWORD WriteProcess(const QString& strFolder, const ProcessRecord& record);

// The start time of a live process (not a zombie), or nothing when there is none.
std::optional<quint64> ProcessStartTime(qint64 nPid);
bool IsAlive(const ProcessRecord& record);

// The status a service process reported, with its pid.
DWORD WriteStatus(const QString& strFolder, qint64 nPid, const SERVICE_STATUS& status);
bool ReadStatus(const QString& strFolder, qint64& nPid, SERVICE_STATUS& status);

} // namespace ServiceTable
