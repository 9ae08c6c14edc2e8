// Reading the end of a file that another program writes (a service's log), to show it. Only a
// regular file is read: a name that leads to a FIFO, a device or a folder is refused before it
// is opened, since opening a FIFO waits for a writer and opening a device may act on it.
// Whether the file may be read follows its permission bits, for root too (SharedFiles.h).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>

struct FILE_TAIL
{
    QByteArray bytes;     // the file's last bytes, at most the limit asked for
    qint64 nFileSize = 0; // the whole file's size when it was read
};

namespace FileTail {

// ERROR_SUCCESS when the name leads to a regular file that may be read; ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when nothing is there; ERROR_NOT_SUPPORTED when it is no regular file;
// ERROR_ACCESS_DENIED when its bits do not grant reading.
DWORD Check(const QString& strPath);

// The last nMaxBytes of the file, with the same refusals as Check.
DWORD Read(const QString& strPath, qint64 nMaxBytes, FILE_TAIL& tail);

} // namespace FileTail
