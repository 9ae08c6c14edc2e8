#include "alarmsvc/ServiceFolders.h"

#include "alarmsvc/ServiceLog.h"
#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/files/TrustedFile.h"

namespace ServiceFolders {

QString DataFolder()
{
    return Locations::MachineRoot() + QStringLiteral("/Sentrova");
}

QString DataFile(const QString& strName)
{
    return DataFolder() + u'/' + strName;
}

bool CreateDataFolder()
{
    return SharedFiles::EnsureFolder(DataFolder(), FileScope::Machine) == ERROR_SUCCESS;
}

bool MayRead(const QString& strPath, const QString& strRole)
{
    QString strProblem;
    const DWORD nResult = TrustedFile::Check(strPath, strProblem);
    if (nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND)
        return true;
    CServiceLog::GetInstance().Log("Refusing %s: %s", strRole, strProblem);
    return false;
}

} // namespace ServiceFolders
