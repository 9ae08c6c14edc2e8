// Save As Web Report of the report window.
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/records/LogQuery.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportColumns.h"
#include "console/reports/ReportView.h"
#include "console/webreports/WebReportDefns.h"
#include "console/webreports/ui/WebReportSaveDlg.h"

#include <QDialog>

namespace {

// The source sits in a function-local static, so it exists from the first call on. Until
// SetWebReportDefnsSource sets it, it stays an empty function.
CReportView::WebReportDefnsSource& DefnsSource()
{
    static CReportView::WebReportDefnsSource source;
    return source;
}

} // namespace

void CReportView::SetWebReportDefnsSource(WebReportDefnsSource source)
{
    DefnsSource() = std::move(source);
}

// With 500, "T", "a=1" and "x" this gives "SELECT TOP 500 * from T WHERE a=1 ORDER BY x". With an
// empty condition the WHERE and its space drop out: "SELECT TOP 500 * from T ORDER BY x".
QString CReportView::WebReportSQL(unsigned nMaxRecords, const QString& strTable, const QString& strWhere,
                                  const QString& strOrderBy)
{
    const bool bWhere = !strWhere.isEmpty();
    return Format("SELECT TOP %u * from %s %s%s%sORDER BY %s", nMaxRecords, strTable,
                  bWhere ? QStringLiteral("WHERE ") : QString(), strWhere,
                  bWhere ? QStringLiteral(" ") : QString(), strOrderBy);
}

// Returns the code of the first column of the kind whose title equals the heading, or 0 when none
// does.
int CReportView::WebReportColumnNumber(int nPlatform, const QString& strHeading)
{
    for (const REPORT_COLUMN& column : GetReportColumns()) {
        if (GetColumnPlatform(column.nCode) == nPlatform && GetReportColumnTitle(column) == strHeading)
            return int(column.nCode);
    }
    return 0;
}

void CReportView::OnSaveAsWebReport()
{
    CWebReportDefns* pDefns = DefnsSource() ? DefnsSource()() : nullptr;
    if (!pDefns)
        return;
    QStringList astrColumns;
    QList<int> anColumns;
    for (const QString& strHeading : GetColumnTitles()) {
        // The dialog gets headings cut to 255 characters, but the column number is looked up by
        // the full heading.
        astrColumns.append(strHeading.left(255));
        anColumns.append(WebReportColumnNumber(m_nPlatform, strHeading));
    }
    QString strName;
    QString strDescription;
    QStringList astrQuery;
    // The Other kind has no query here, so its name, description and query lines stay empty.
    if (m_nPlatform != PLATFORM_OTHER) {
        const CLogQueryCore& query = QueryOf(m_nPlatform);
        strName = query.GetName();
        strDescription = QueryDescription(m_nPlatform, query);
        astrQuery = QueryToLines(m_nPlatform, query);
    }
    CWebReportSaveDlg dlg(this, strName, TRUE, strDescription, QString(),
                          WebReportSQL(unsigned(m_nMaxRecords), m_strTable, m_strWhere, m_strOrderBy),
                          astrColumns, anColumns, m_nPlatform, m_nDatabase, astrQuery, m_bExclude);
    if (dlg.exec() != QDialog::Accepted)
        return;
    pDefns->Add(dlg.GetDefn());
    QString strError;
    // A failed save leaves the definition added to the list in memory; only a warning tells the
    // user.
    if (!pDefns->Save(&strError))
        CPrompter::Get().MessageBox(
            this, QStringLiteral("The web report was added but could not be saved.\n%1").arg(strError),
            QStringLiteral("Save As Web Report"), MB_OK | MB_ICONWARNING);
}
