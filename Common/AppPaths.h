// Where the program's files belong: its own folder, the data folders of all users and of the
// user, the documents folder and the temporary folder. Every answer is built from the roots in
// platform/Locations.h, computed on first use and kept for the rest of the run.
//
// Folders end with "/" where the Windows original ended them with a backslash. Nothing is ever
// written into the program folder: it is the executable's folder and read-only.
#pragma once

#include <QString>

class CAppPaths
{
public:
    CAppPaths() = default;

    // The one object of the run.
    static CAppPaths& GetInstance();

    // The executable's folder with a trailing "/", and its full path.
    const QString& GetProgramFolder();
    const QString& GetProgramPath();
    // Folders below the program folder, each with a trailing "/"; nothing is created.
    const QString& GetExamplesFolder();
    const QString& GetSamplesFolder();
    const QString& GetHtmlSamplesFolder();
    const QString& GetModulesFolder();
    const QString& GetVariousFolder();
    const QString& GetStyleSheetsFolder();
    const QString& GetChartTemplatesFolder();
    const QString& GetChartTexturesFolder();
    // The read-only data installed with the program (Locations::InstalledDataFolder), with a
    // trailing "/"; formed anew at every call.
    QString GetInstalledDataFolder() const;

    // The user's and all users' application-data folders and the documents folder, without a
    // trailing "/".
    const QString& GetAppDataFolder();
    const QString& GetCommonAppDataFolder();
    const QString& GetDocumentsFolder();
    // The folder of a special-folder id (CSIDL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_PERSONAL);
    // emptied for an id that has no place here.
    void GetSpecialFolder(int nFolder, QString& strOut);

    // The user's private temporary folder (only the user may enter it), without a trailing "/".
    // Linux paths have no short form: the path is the answer.
    const QString& GetTempFolder();
    // "<temporary folder>/<product name> tmp.txt" and " tmp.html": the same names all run long.
    const QString& GetTempTextFile();
    const QString& GetTempHtmlFile();
    // "<temporary folder>/Tarvex", created (private to the user) at every call.
    const QString& GetTempCompanyFolder();
    // "<product name>.txt", formed anew at every call.
    const QString& GetProductTextFile();

    // Create "<company>/<product>/" below all users' (or the user's) application-data folder,
    // enter the application-data folder, the company folder and the product folder in turn, and
    // keep the deepest one entered as the data folder, which is then the current directory.
    // Failures leave a shallower folder (or none) and are not reported; returns TRUE.
    bool CreateCommonDataFolder();
    bool CreateUserDataFolder();
    // The data folders as the creations left them; empty before they ran.
    const QString& GetCommonDataFolder() const { return m_strCommonDataFolder; }
    const QString& GetUserDataFolder() const { return m_strUserDataFolder; }
    // A file of the common data folder, which is created first when the start-up has not made it
    // yet (a batch run, a tool, a dialog used early). Empty when there is no such folder, so
    // that the file is never looked for anywhere else (the root folder, the current directory).
    QString GetCommonDataFile(const QString& strName);

private:
    const QString& ProgramSubFolder(QString& strMember, const char16_t* pszName);
    static void CreateDataFolder(const QString& strAppData, QString& strMember, bool bMachineWide);

    QString m_strAppData;
    QString m_strCommonAppData;
    QString m_strCommonDataFolder;
    QString m_strProductTextFile;
    QString m_strExamplesFolder;
    QString m_strProgramFolder;
    QString m_strProgramPath;
    QString m_strChartTexturesFolder;
    QString m_strChartTemplatesFolder;
    QString m_strHtmlSamplesFolder;
    QString m_strModulesFolder;
    QString m_strDocumentsFolder;
    QString m_strUserDataFolder;
    QString m_strSamplesFolder;
    QString m_strStyleSheetsFolder;
    QString m_strTempFolder;
    QString m_strTempTextFile;
    QString m_strTempHtmlFile;
    QString m_strTempCompanyFolder;
    QString m_strVariousFolder;
};
