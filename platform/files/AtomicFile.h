// Whole-file writes that never leave a half-written file behind.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArrayView>
#include <QString>

// Writes the bytes to a new file with a unique name in the target's folder, created exclusively
// and never through a link, and renames it over the target. The target then holds either its
// old content or all of the new; a link at the target's name is replaced, not followed. An
// existing target's permissions carry over. Returns ERROR_SUCCESS or the Win32 code of what
// failed; after a failure the temporary file is gone.
DWORD AtomicWriteFile(const QString& strPath, QByteArrayView bytes);
