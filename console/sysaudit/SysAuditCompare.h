// The pages of the "System Audit" dialog: the bodies of the analysis of one results file and of
// the comparison of two files of the same title and category, the bodies that stand in for them,
// and the page assembly that wraps a body in its head, style sheet and footer. A body is a list of
// HTML lines.
#pragma once

#include "console/sysaudit/SysAuditResults.h"

#include <QString>
#include <QStringList>

#include <optional>

class CSysAuditCompare
{
public:
    // The style sheet of a page.
    enum : int
    {
        STYLE_NONE = 0,
        STYLE_DEFAULT = 1,
        STYLE_OTHER = 2,
    };

    // The dialog's settings that a body or page depends on.
    int m_nDetail = 0;  // 0 value names, 1 value descriptions, 2 both
    int m_nFilter = 0;  // 0 none, 1 match all chosen texts, 2 match any
    int m_nEntries = 0; // 0 all, 1 changed only (brief), 2 changed only (full)
    QStringList m_astrChosen;
    QString m_strFilterText;
    int m_nStyleSheet = STYLE_DEFAULT;
    QString m_strStyleSheet; // the file of STYLE_OTHER

    QStringList BuildAnalysis(const CSysAuditResults& results) const;
    // The caller makes sure both are valid and of the same type.
    QStringList BuildComparison(const CSysAuditResults& resultsBase,
                                const CSysAuditResults& resultsNew) const;

    // The page of a body: the head titled strTitle (escaped here), the style sheet, the body with
    // its table of contents after the contents marker line ("<p>", a link to each h1 to h3
    // heading, "</p>"), the footer and the end. The body is taken, not copied: a large page is
    // held once.
    QStringList AssemblePage(QStringList astrBody, const QString& strTitle) const;
    // The lines of the page's style element; nullopt for a page without one. An "Other" file that
    // cannot be read gives an empty element, one that would end the element early none.
    std::optional<QStringList> StyleSheetLines() const;
    // A style sheet may go into a page's style element unless it holds "</style" (in any case),
    // which would end the element and make the rest of the file markup of the page.
    static bool IsStyleSheetSafe(const QString& strText);
    // The largest style sheet that goes into a page.
    static constexpr qint64 MAX_STYLE_SHEET_BYTES = 512 * 1024;
    // The text of a style-sheet file (UTF-8); nullopt when it cannot be read or is larger.
    static std::optional<QString> ReadStyleSheet(const QString& strPath);

    // The body of a file that is no valid results file: the file's label and path.
    static QStringList InvalidBody(const QString& strLabel, const QString& strPath);
    // The body of two files of different titles or categories.
    static QStringList IncompatibleBody(const QString& strPath1, const CSysAuditResults& results1,
                                        const QString& strPath2, const CSysAuditResults& results2);

    QString GetValueText(const QString& strName, const QString& strSecond) const;
    static QString GetItemColumnTitle(const CSysAuditResults& results) { return results.GetItemTitle(); }
    QString GetValueColumnTitle(const CSysAuditResults& results) const;

private:
    // Filters the copy as the settings say; the filter line, or an empty text.
    QString ApplyFilter(CSysAuditResults& results, BOOL bByDescription, const CSysAuditResults& first) const;
};
