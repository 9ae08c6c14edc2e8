// A temporary machine-wide root: TARVEX_ROOT, the XDG folders, HOME and TMPDIR point into a
// fresh folder for as long as the object lives, and back to what they were afterwards. So does
// the current directory, which the programs move into their data folder.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

class CTempRoot
{
public:
    CTempRoot();
    ~CTempRoot();
    CTempRoot(const CTempRoot&) = delete;
    CTempRoot& operator=(const CTempRoot&) = delete;

    // The root folder (TARVEX_ROOT).
    QString Path() const;
    // A path below the root.
    QString FilePath(const QString& strRelative) const;

private:
    void SetVariable(const char* pName, const QString& strValue);

    QString m_strPreviousDirectory;
    QTemporaryDir m_dir;
    std::map<std::string, std::optional<std::string>> m_previous;
};
