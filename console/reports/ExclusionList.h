// The exclusion list: record texts that the user does not want to see, each for one data kind,
// matched exactly or as a part of the record text. The console has one list, owned by the
// application object and shared by every report window and the web reports; dialogs edit a copy.
//
// The list's file holds each entry as keyed lines with its text as hexadecimal UTF-16, so any
// character and any line break survives. A damaged file keeps the entries before the damage and
// is kept aside as "<file>.damaged" before the list overwrites it.
#pragma once

#include "Common/KeyedLineFile.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct CExclusionEntry
{
    BOOL m_bEnable = FALSE;
    // TRUE: the whole record text must equal m_strText; FALSE: m_strText must occur in it.
    BOOL m_bExact = FALSE;
    // Kept through files and copies and compared by Find; the console itself always writes 0.
    BOOL m_bFlag = FALSE;
    QString m_strText;
    // GetChecksum of the text when the entry was added; an exact entry whose checksum does not
    // belong to its text never matches.
    DWORD m_dwChecksum = 0;
    int m_nPlatform = 0;

    void Clear() { *this = CExclusionEntry(); }
};

class CExclusionList : public CKeyedLineFile
{
public:
    // Who changes the shared list; an empty name counts as nobody logged on.
    using UserSource = std::function<QString()>;

    static constexpr DWORD CHECKSUM_SEED = 0xC0DEFEED;

    CExclusionList() = default;
    ~CExclusionList() override;
    CExclusionList(const CExclusionList&) = delete;
    CExclusionList& operator=(const CExclusionList& other)
    {
        Copy(other);
        return *this;
    }

    // "TarvexVantrelExclusionList.txt" in the common data folder.
    static QString GetFilePath();
    // ReadFile and WriteFile of that one path. Both return false with the reason on failure.
    bool Load(QString* pstrError = nullptr);
    bool Save(QString* pstrError = nullptr);
    // Replaces the entries with those of the file. A missing file or one of "#" lines only changes
    // nothing. A damaged line ends the reading: the entries before it are kept, the one it
    // interrupted is dropped, and the error names the file and the line. An entry without its
    // end line is dropped.
    bool ReadFile(const QString& strPath, QString* pstrError = nullptr);
    bool WriteFile(const QString& strPath, QString* pstrError = nullptr);

    // Appends an entry, unless a present entry (enabled or not) already covers the text.
    void Add(int nPlatform, BOOL bEnable, BOOL bExact, BOOL bFlag, const QString& strText);
    // The first entry with exactly these values; -1 when there is none.
    int Find(int nPlatform, BOOL bExact, BOOL bFlag, const QString& strText) const;
    void Remove(int nPlatform, BOOL bExact, BOOL bFlag, const QString& strText);
    BOOL IsExcluded(int nPlatform, const QString& strText, BOOL bEnabledOnly) const;
    static DWORD GetChecksum(const QString& strText);

    // Replaces the entries with copies of the other list's; the number copied.
    int Copy(const CExclusionList& other);
    void RemoveAt(int nIndex);
    void RemoveAll();
    CExclusionEntry& GetAt(int nIndex) { return *m_apEntries[size_t(nIndex)]; }
    const CExclusionEntry& GetAt(int nIndex) const { return *m_apEntries[size_t(nIndex)]; }
    int GetSize() const { return int(m_apEntries.size()); }

    // Makes this the shared list: from now on every added or removed entry is written to the
    // activity log and the Application event log with the user that getUser names.
    void SetAudit(UserSource getUser);

private:
    void Append(const CExclusionEntry& entry);
    void Audit(const char16_t* pszAction, const CExclusionEntry& entry) const;

    std::vector<std::unique_ptr<CExclusionEntry>> m_apEntries;
    UserSource m_getUser;
    bool m_bAudit = false;
    CDamagedFileKeeper m_damagedFile;
};
