// Saves under the first free numbered name of a folder ("%s/%s_%03d%s"): each name is created
// exclusively, so a file that another program made meanwhile is never overwritten.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArrayView>
#include <QString>

struct NUMBERED_SAVE
{
    // The name written, or, after a failure, the last name tried.
    QString strPath;
    // ERROR_SUCCESS, ERROR_FILE_EXISTS when every number is taken, or what else failed.
    DWORD nError = ERROR_SUCCESS;
};

// Numbers 0 to nCount - 1; the folder is created when it is missing.
NUMBERED_SAVE SaveNumberedFile(const QString& strFolder, const QString& strPrefix, const QString& strExt,
                               QByteArrayView bytes, int nCount = 100);
