// System-audit report definitions: which reports one run of "Create reports using report
// definitions" makes, and their XML file in the user data folder.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CSysAuditReportDefn
{
public:
    // Report types of m_nReports.
    enum : int
    {
        REPORT_STANDARD = 1,
        REPORT_WEEK = 2,
        REPORT_MONTH = 4,
        REPORT_YEAR = 8,
    };

    CSysAuditReportDefn() = default;
    virtual ~CSysAuditReportDefn() = default;
    CSysAuditReportDefn(const CSysAuditReportDefn&) = default;
    CSysAuditReportDefn& operator=(const CSysAuditReportDefn&) = default;

    // Enabled, every other number 0, texts and lists empty.
    void Reset();
    void Copy(const CSysAuditReportDefn& other) { *this = other; }

    // "Brief 1" ... "Full 2", then ": " and the detail description when there is one.
    QString GetDetailText() const;
    QString GetEntriesText() const;
    QString GetFilterText() const;
    // The set report types, "Standard, Week, Month, Year" in that order.
    QString GetReportsText() const;

    int GetEnable() const { return m_bEnable; }
    int GetFilterIsFlags() const { return m_bFilterIsFlags; }
    int GetDetail() const { return m_nDetail; }
    int GetEntries() const { return m_nEntries; }
    int GetFilter() const { return m_nFilter; }
    int GetDelete() const { return m_bDelete; }
    int GetReports() const { return m_nReports; }
    const QString& GetCategory() const { return m_strCategory; }
    const QString& GetComment() const { return m_strComment; }
    const QString& GetDetailDesc() const { return m_strDetailDesc; }
    const QString& GetFilterDesc() const { return m_strFilterDesc; }
    const QString& GetPlatform() const { return m_strPlatform; }
    const QString& GetTitle() const { return m_strTitle; }
    const QStringList& GetComputers() const { return m_astrComputers; }
    const QStringList& GetFilters() const { return m_astrFilters; }

    void SetEnable(int bEnable) { m_bEnable = bEnable; }
    void SetFilterIsFlags(int bFilterIsFlags) { m_bFilterIsFlags = bFilterIsFlags; }
    void SetDetail(int nDetail) { m_nDetail = nDetail; }
    void SetEntries(int nEntries) { m_nEntries = nEntries; }
    void SetFilter(int nFilter) { m_nFilter = nFilter; }
    void SetDelete(int bDelete) { m_bDelete = bDelete; }
    void SetReports(int nReports) { m_nReports = nReports; }
    void SetCategory(const QString& str) { m_strCategory = str; }
    void SetComment(const QString& str) { m_strComment = str; }
    void SetDetailDesc(const QString& str) { m_strDetailDesc = str; }
    void SetFilterDesc(const QString& str) { m_strFilterDesc = str; }
    void SetPlatform(const QString& str) { m_strPlatform = str; }
    void SetTitle(const QString& str) { m_strTitle = str; }
    void SetComputers(const QStringList& astr) { m_astrComputers = astr; }
    void SetFilters(const QStringList& astr) { m_astrFilters = astr; }

    bool operator==(const CSysAuditReportDefn&) const = default;

    int m_bEnable = 0;
    int m_bFilterIsFlags = 0;
    int m_nDetail = 0;
    int m_nEntries = 0;
    int m_nFilter = 0;
    // Set only between marking the selected definitions and removing them.
    int m_bDelete = 0;
    int m_nReports = 0;
    QString m_strCategory;
    QString m_strComment;
    QString m_strDetailDesc;
    QString m_strFilterDesc;
    QString m_strPlatform;
    QString m_strTitle;
    // Empty: every computer of the platform.
    QStringList m_astrComputers;
    QStringList m_astrFilters;
};

class CSysAuditReportDefns
{
public:
    // A bare name: the file lies in the user data folder.
    static constexpr const char16_t* FILE_NAME = u"TarvexVantrelSystemAuditReportDefns.xml";

    CSysAuditReportDefns() = default;
    virtual ~CSysAuditReportDefns() = default;

    int GetCount() const { return static_cast<int>(m_apDefns.size()); }
    CSysAuditReportDefn* GetAt(int nIndex) const { return m_apDefns.at(nIndex).get(); }
    // Appends a copy.
    void Add(const CSysAuditReportDefn& defn);
    // Replaces the definition at the index by a copy.
    void SetAt(int nIndex, const CSysAuditReportDefn& defn);
    // Removes every definition whose deletion mark is set.
    void RemoveMarked();
    void RemoveAll() { m_apDefns.clear(); }

    // Replaces the list with the file's definitions; a missing or unreadable file gives none.
    // strFileName is for tests; the console uses the bare name.
    void Load(const QString& strFileName = QString::fromUtf16(FILE_NAME));
    // Writes the whole list, keeping the previous file as an archive copy. FALSE, with the reason
    // in pstrError when given, when the file could not be written.
    BOOL Save(const QString& strFileName = QString::fromUtf16(FILE_NAME), QString* pstrError = nullptr) const;

private:
    std::vector<std::unique_ptr<CSysAuditReportDefn>> m_apDefns;
};
