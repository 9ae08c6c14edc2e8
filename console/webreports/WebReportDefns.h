// The web-report definitions: one definition per report page of the generated site (data kind,
// database, saved query, title, comment), kept in a keyed-line file, and the settings of the
// whole site (local root folder, exclusion switch, FTP upload, extra lines of the start page),
// kept in the per-user profile.
#pragma once

#include "Common/KeyedLineFile.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CWebReportDefn
{
public:
    CWebReportDefn() = default;
    CWebReportDefn(const CWebReportDefn&) = default;
    CWebReportDefn& operator=(const CWebReportDefn&) = default;
    virtual ~CWebReportDefn() = default;

    void Clear() { *this = CWebReportDefn(); }

    void SetEnable(BOOL bEnable) { m_bEnable = bEnable; }
    void SetStyleSheet(const QString& strStyleSheet) { m_strStyleSheet = strStyleSheet; }
    void SetTitle(const QString& strTitle) { m_strTitle = strTitle; }
    void SetQueryLines(const QStringList& astrQuery) { m_astrQuery = astrQuery; }
    void SetDatabase(int nDatabase) { m_nDatabase = nDatabase; }
    void SetPlatform(int nPlatform) { m_nPlatform = nPlatform; }
    void SetComment(const QString& strComment) { m_strComment = strComment; }

    BOOL IsEnabled() const { return m_bEnable; }
    const QString& GetStyleSheet() const { return m_strStyleSheet; }
    const QString& GetTitle() const { return m_strTitle; }
    const QStringList& GetQueryLines() const { return m_astrQuery; }
    int GetDatabase() const { return m_nDatabase; }
    int GetPlatform() const { return m_nPlatform; }
    const QString& GetComment() const { return m_strComment; }

    // "Windows", "Syslog", "SNMP Traps", "OpenVMS", "Other", "All Data", else "Unknown".
    QString GetPlatformText() const;
    // The time frame of the stored query, trimmed; "All" when there is none.
    QString GetTimeFrame() const;

    // Reads the time-frame text of a query stored as the lines of a query-definitions file of a
    // data kind; empty when the kind has no such file or the lines hold no query. The record
    // model installs it, so that this layer needs none of the query classes.
    using TIME_FRAME_READER = std::function<QString(int nPlatform, const QStringList& astrQuery)>;
    static void SetTimeFrameReader(TIME_FRAME_READER reader);

private:
    BOOL m_bEnable = FALSE;
    QString m_strComment;
    QString m_strStyleSheet;
    QString m_strTitle;
    QStringList m_astrQuery;
    int m_nDatabase = 0;
    int m_nPlatform = 0;
};

class CWebReportDefns : public CKeyedLineFile
{
public:
    // The file's name in the data folder (the working copy) and in the program folder (the
    // copy shipped with the program).
    static constexpr const char16_t* FILE_NAME = u"TarvexVantrelWebReportDefs.txt";

    CWebReportDefns() = default;
    CWebReportDefns(const CWebReportDefns& other) { *this = other; }
    CWebReportDefns& operator=(const CWebReportDefns& other);
    ~CWebReportDefns() override = default;

    int GetCount() const { return static_cast<int>(m_apDefns.size()); }
    // The record itself.
    CWebReportDefn* GetAt(int nIndex) const { return m_apDefns.at(size_t(nIndex)).get(); }
    // Appends a copy; its index.
    int Add(const CWebReportDefn& defn);
    void SetAt(int nIndex, const CWebReportDefn& defn);
    // Deletes the records whose indexes are listed; the others keep their order.
    void DeleteSelected(const CUIntArray& anIndexes);
    // No records, every setting off or empty.
    void Clear();

    const QString& GetRootFolder() const { return m_strRootFolder; }
    BOOL IsExclusionEnabled() const { return m_bExclude; }
    BOOL IsFTPEnabled() const { return m_bFTPEnable; }
    // Plain FTP is allowed when the server offers no TLS; off, the upload insists on TLS.
    BOOL IsFTPPlainAllowed() const { return m_bFTPPlain; }
    const QString& GetFTPDirectory() const { return m_strFTPDirectory; }
    const QString& GetFTPHostname() const { return m_strFTPHostname; }
    const QString& GetFTPPassword() const { return m_strFTPPassword; }
    // Why the stored FTP password could not be read at Load (the machine key gone or replaced, a
    // profile from another machine); empty when it was read or a new one was given since. The
    // password is then empty, and nothing may log in with it in the stored one's place.
    const QString& GetFTPPasswordError() const { return m_strFTPPasswordError; }
    const QString& GetFTPUsername() const { return m_strFTPUsername; }
    const QStringList& GetComments() const { return m_astrComment; }

    // Setting a value makes the settings this list's own: Save then writes them.
    void SetRootFolder(const QString& strFolder) { Known(m_strRootFolder) = strFolder; }
    void SetExclusion(BOOL bExclude) { Known(m_bExclude) = bExclude; }
    void SetFTPEnable(BOOL bEnable) { Known(m_bFTPEnable) = bEnable; }
    void SetFTPPlainAllowed(BOOL bAllowed) { Known(m_bFTPPlain) = bAllowed; }
    void SetFTPDirectory(const QString& strDirectory) { Known(m_strFTPDirectory) = strDirectory; }
    void SetFTPHostname(const QString& strHostname) { Known(m_strFTPHostname) = strHostname; }
    // An empty password leaves a stored one that could not be read as it is (GetFTPPasswordError):
    // the sheet gives back its empty field, which must not replace it.
    void SetFTPPassword(const QString& strPassword);
    void SetFTPUsername(const QString& strUsername) { Known(m_strFTPUsername) = strUsername; }
    void SetComments(const QStringList& astrComments) { Known(m_astrComment) = astrComments; }

    // The settings from the profile, then the working copy of the file (or the shipped copy,
    // which is then saved as the working copy).
    void Load();
    // The settings into the profile and the working copy of the file. Settings that this list
    // neither loaded nor was given are not written, so a list that was never loaded cannot
    // replace the stored ones with defaults. False with the reason when the file could not be
    // written or the password could not be protected.
    bool Save(QString* pstrError = nullptr);

    // The records of a file; a file without data lines leaves the list as it is. The settings
    // are not in the file and stay as they are.
    bool ReadFile(const QString& strPath);
    bool WriteFile(const QString& strPath, QString* pstrError = nullptr) const;
    // Appends the file's data lines, seven key lines and "-@-" per record.
    void ToLines(QStringList& astrLines) const;

    // Stable sort by data kind, then (with the flag) time frame, then title, ignoring case.
    void Sort(BOOL bTimeFrames);

    // The two copies of the file.
    static QString WorkingCopyPath();
    static QString ShippedCopyPath();

private:
    template <typename T> T& Known(T& member)
    {
        m_bSettingsKnown = true;
        return member;
    }
    void LoadSettings();
    bool SaveSettings(QString* pstrError);

    std::vector<std::unique_ptr<CWebReportDefn>> m_apDefns;
    bool m_bSettingsKnown = false;
    QString m_strRootFolder;
    BOOL m_bExclude = FALSE;
    BOOL m_bFTPEnable = FALSE;
    BOOL m_bFTPPlain = FALSE;
    QString m_strFTPDirectory;
    QString m_strFTPHostname;
    QString m_strFTPPassword;
    QString m_strFTPPasswordError;
    QString m_strFTPUsername;
    QStringList m_astrComment;
};
