/*
 * Answers the program's paths from the roots in platform/Locations.h, keeping each one in its
 * member on first use so that later calls return a reference to the same string. An empty member
 * means "not computed yet", so a root that comes back empty is asked for again at the next call.
 * The program's subfolders are built from the program folder, the temporary files from the
 * temporary folder and the product name. The data folders come from CreateDataFolder, which also
 * changes the process's current directory.
 */
#include "Common/AppPaths.h"

#include "Common/Format.h"
#include "Common/VersionInfo.h"
#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"

#include <QDir>

CAppPaths& CAppPaths::GetInstance()
{
    static CAppPaths s_paths;
    return s_paths;
}

const QString& CAppPaths::GetProgramPath()
{
    if (m_strProgramPath.isEmpty())
        m_strProgramPath = Locations::ProgramPath();
    return m_strProgramPath;
}

const QString& CAppPaths::GetProgramFolder()
{
    if (m_strProgramFolder.isEmpty()) {
        const QString& strPath = GetProgramPath();
        const qsizetype nSlash = strPath.lastIndexOf(u'/');
        // Keeps everything up to and including the last "/", so "/opt/app/bin/run" gives
        // "/opt/app/bin/"; a path with no "/" at all is kept whole.
        m_strProgramFolder = nSlash < 0 ? strPath : strPath.left(nSlash + 1);
    }
    return m_strProgramFolder;
}

const QString& CAppPaths::ProgramSubFolder(QString& strMember, const char16_t* pszName)
{
    // The program folder already ends in "/", so "Chart/Templates" gives "<program
    // folder>Chart/Templates/" with its own trailing "/".
    if (strMember.isEmpty())
        strMember = GetProgramFolder() + QString::fromUtf16(pszName) + u'/';
    return strMember;
}

const QString& CAppPaths::GetExamplesFolder()
{
    return ProgramSubFolder(m_strExamplesFolder, u"Examples");
}

const QString& CAppPaths::GetSamplesFolder()
{
    return ProgramSubFolder(m_strSamplesFolder, u"Samples");
}

const QString& CAppPaths::GetHtmlSamplesFolder()
{
    return ProgramSubFolder(m_strHtmlSamplesFolder, u"HTML Samples");
}

const QString& CAppPaths::GetModulesFolder()
{
    return ProgramSubFolder(m_strModulesFolder, u"Modules");
}

const QString& CAppPaths::GetVariousFolder()
{
    return ProgramSubFolder(m_strVariousFolder, u"Various");
}

const QString& CAppPaths::GetStyleSheetsFolder()
{
    return ProgramSubFolder(m_strStyleSheetsFolder, u"Style Sheets");
}

const QString& CAppPaths::GetChartTemplatesFolder()
{
    return ProgramSubFolder(m_strChartTemplatesFolder, u"Chart/Templates");
}

const QString& CAppPaths::GetChartTexturesFolder()
{
    return ProgramSubFolder(m_strChartTexturesFolder, u"Chart/Textures");
}

QString CAppPaths::GetInstalledDataFolder() const
{
    return Locations::InstalledDataFolder() + u'/';
}

void CAppPaths::GetSpecialFolder(int nFolder, QString& strOut)
{
    strOut = Locations::SpecialFolder(nFolder);
}

const QString& CAppPaths::GetAppDataFolder()
{
    if (m_strAppData.isEmpty())
        GetSpecialFolder(CSIDL_APPDATA, m_strAppData);
    return m_strAppData;
}

const QString& CAppPaths::GetCommonAppDataFolder()
{
    if (m_strCommonAppData.isEmpty())
        GetSpecialFolder(CSIDL_COMMON_APPDATA, m_strCommonAppData);
    return m_strCommonAppData;
}

const QString& CAppPaths::GetDocumentsFolder()
{
    if (m_strDocumentsFolder.isEmpty())
        GetSpecialFolder(CSIDL_PERSONAL, m_strDocumentsFolder);
    return m_strDocumentsFolder;
}

const QString& CAppPaths::GetTempFolder()
{
    if (m_strTempFolder.isEmpty())
        m_strTempFolder = Locations::UserTempFolder();
    return m_strTempFolder;
}

const QString& CAppPaths::GetTempTextFile()
{
    // The product name is read only on the first call; the kept path does not follow later
    // changes.
    if (m_strTempTextFile.isEmpty())
        m_strTempTextFile = Format("%s/%s tmp.txt", GetTempFolder(), CVersionInfo().GetProductName());
    return m_strTempTextFile;
}

const QString& CAppPaths::GetTempHtmlFile()
{
    if (m_strTempHtmlFile.isEmpty())
        m_strTempHtmlFile = Format("%s/%s tmp.html", GetTempFolder(), CVersionInfo().GetProductName());
    return m_strTempHtmlFile;
}

const QString& CAppPaths::GetTempCompanyFolder()
{
    // Only the path is kept after the first call; the folder is made again at every call, and
    // mkdir on a folder that already exists just returns false and changes nothing.
    if (m_strTempCompanyFolder.isEmpty())
        m_strTempCompanyFolder = Format("%s%s", GetTempFolder(), u"/Tarvex");
    // Inside the private temporary folder; recreated when someone removed it meanwhile.
    QDir().mkdir(m_strTempCompanyFolder,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return m_strTempCompanyFolder;
}

const QString& CAppPaths::GetProductTextFile()
{
    // Recomputed at every call and stored in the member only so that a reference can be returned.
    m_strProductTextFile = Format("%s.txt", CVersionInfo().GetProductName());
    return m_strProductTextFile;
}

bool CAppPaths::CreateCommonDataFolder()
{
    // The outcome is not checked here; callers learn how deep the creation got from
    // GetCommonDataFolder.
    CreateDataFolder(GetCommonAppDataFolder(), m_strCommonDataFolder, true);
    return true;
}

QString CAppPaths::GetCommonDataFile(const QString& strName)
{
    // The creation also makes the data folder the current directory, which is a side effect of
    // merely asking for a file name.
    if (m_strCommonDataFolder.isEmpty())
        CreateCommonDataFolder();
    if (m_strCommonDataFolder.isEmpty())
        return {};
    return QDir(m_strCommonDataFolder).filePath(strName);
}

bool CAppPaths::CreateUserDataFolder()
{
    CreateDataFolder(GetAppDataFolder(), m_strUserDataFolder, false);
    return true;
}

void CAppPaths::CreateDataFolder(const QString& strAppData, QString& strMember, bool bMachineWide)
{
    const CVersionInfo version;
    const QString strCompany = Format("%s/%s/", strAppData, version.GetCompanyName());
    const QString strProduct =
        Format("%s/%s/%s/", strAppData, version.GetCompanyName(), version.GetProductName());
    // Unlike Windows' application-data folders, the roots here may not exist yet.
    if (bMachineWide) {
        // Shared with the admin group as the machine-wide hives are, and closed to everyone else
        // whatever the umask: the programs write databases and logs there, some of them as root.
        SharedFiles::EnsureFolder(QDir::cleanPath(strProduct), FileScope::Machine);
    } else {
        // The root and both levels are made one after the other; each mkdir quietly fails when the
        // folder already exists or its parent is missing.
        Locations::EnsureFolder(strAppData);
        QDir().mkdir(strCompany);
        QDir().mkdir(strProduct);
    }

    // Cleared first so that a run in which no folder can be entered leaves it empty rather than
    // stale. Each folder that can be entered overwrites it, so the last success wins and stays the
    // current directory. The paths are absolute, so a failed middle step does not stop a later
    // one.
    strMember.clear();
    for (const QString& strFolder : {strAppData, strCompany, strProduct}) {
        if (QDir::setCurrent(strFolder))
            strMember = strFolder;
    }
}
