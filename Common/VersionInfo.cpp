#include "Common/VersionInfo.h"

#include "Common/AppPaths.h"
#include "Common/Format.h"

#include <QFileInfo>

// Replaced by the definition that the build generates for each program. GCC never inlines a weak
// function, so the program's own definition is the one called.
__attribute__((weak)) const VERSION_RESOURCE* ProgramVersionResource()
{
    return nullptr;
}

namespace {

bool IsRunningProgram(const QString& strFilePath, const QString& strProgramPath)
{
    const QFileInfo file(strFilePath);
    const QFileInfo program(strProgramPath);
    return file.exists() && program.exists() && file.canonicalFilePath() == program.canonicalFilePath();
}

} // namespace

CVersionInfo::CVersionInfo(const QString& strFilePath)
{
    const VERSION_RESOURCE* pProgram = ProgramVersionResource();
    // Without a resource the date is that of this file's compilation, which is part of the program.
    const char* pszDate = pProgram ? pProgram->pszBuildDate : __DATE__;
    const char* pszTime = pProgram ? pProgram->pszBuildTime : __TIME__;
    m_strBuildDate = Format("%s at %s", pszDate, pszTime);

    m_bFile = !strFilePath.isEmpty();
    m_strFilePath = m_bFile ? strFilePath : CAppPaths().GetProgramPath();
    m_nBuildNumber = pProgram ? pProgram->nBuildNumber : 0;
    if (!m_bFile || IsRunningProgram(m_strFilePath, CAppPaths().GetProgramPath()))
        m_pResource = pProgram;
    if (!m_pResource)
        return;

    m_strProductText = Format("%s %s build %u", GetProductName(), GetProductVersion(), m_nBuildNumber);
    m_strVersionText = Format("Version %s build %u", GetProductVersion(), m_nBuildNumber);
    m_strFullText = Format("%s version %s build %u, %s", GetProductName(), GetProductVersion(),
                           m_nBuildNumber, GetLegalCopyright());
}

QString CVersionInfo::GetValue(QStringView strName) const
{
    if (!m_pResource)
        return {};
    for (std::size_t i = 0; i < m_pResource->nValues; ++i) {
        const VERSION_VALUE& value = m_pResource->pValues[i];
        if (strName.compare(QStringView(value.pszName), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(value.pszValue);
    }
    return {};
}
