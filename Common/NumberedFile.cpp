/*
 * Tries the numbers 0 to nCount - 1 in order until a create ends in anything but
 * ERROR_FILE_EXISTS. With folder "d", prefix "log" and extension ".txt", the first name tried is
 * "d/log_000.txt".
 */
#include "Common/NumberedFile.h"

#include "Common/Format.h"
#include "platform/files/SharedFiles.h"

NUMBERED_SAVE SaveNumberedFile(const QString& strFolder, const QString& strPrefix, const QString& strExt,
                               QByteArrayView bytes, int nCount)
{
    NUMBERED_SAVE save;
    save.nError = SharedFiles::EnsureFolder(strFolder, FileScope::User);
    if (save.nError != ERROR_SUCCESS) {
        save.strPath = strFolder;
        return save;
    }
    for (int n = 0; n < nCount; ++n) {
        save.strPath = Format("%s/%s_%03d%s", strFolder, strPrefix, n, strExt);
        save.nError = SharedFiles::CreateNewFile(save.strPath, FileScope::User, bytes);
        if (save.nError != ERROR_FILE_EXISTS)
            break;
    }
    return save;
}
