// The bodies of the "System Audit" dialog's pages: the analysis of one results file and the
// comparison of two files of the same title and category. A body is a list of HTML lines that
// the page assembly wraps in its head and footer.
#pragma once

#include "console/sysaudit/SysAuditResults.h"

#include <QString>
#include <QStringList>

class CSysAuditCompare
{
public:
    // The dialog's settings that a body depends on.
    int m_nDetail = 0;  // 0 value names, 1 value descriptions, 2 both
    int m_nFilter = 0;  // 0 none, 1 match all chosen texts, 2 match any
    int m_nEntries = 0; // 0 all, 1 changed only (brief), 2 changed only (full)
    QStringList m_astrChosen;
    QString m_strFilterText;

    QStringList BuildAnalysis(const CSysAuditResults& results) const;
    // The caller makes sure both are valid and of the same type.
    QStringList BuildComparison(const CSysAuditResults& resultsBase,
                                const CSysAuditResults& resultsNew) const;

    QString GetValueText(const QString& strName, const QString& strSecond) const;
    static QString GetItemColumnTitle(const CSysAuditResults& results) { return results.GetItemTitle(); }
    QString GetValueColumnTitle(const CSysAuditResults& results) const;

private:
    // Filters the copy as the settings say; the filter line, or an empty text.
    QString ApplyFilter(CSysAuditResults& results, BOOL bByDescription, const CSysAuditResults& first) const;
};
