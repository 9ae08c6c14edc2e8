/*
 * Supplies the class code of a copied record, the titles and texts of its columns, and the lines
 * of its comparison file. Column choice comes from the report column table, filtered to the kind
 * and to columns marked as copied.
 */
#include "console/reports/RecordCopy.h"

#include "Common/AlarmClass.h"
#include "console/reports/ReportColumns.h"
#include "console/reports/ReportPlatform.h"

namespace RecordCopy {

unsigned ClassCode(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_SYSLOG:
        return ALARM_CLASS_SYSLOG;
    case PLATFORM_SNMP:
        return ALARM_CLASS_SNMP;
    case PLATFORM_ALL:
        return ALARM_CLASS_ALL;
    case PLATFORM_OPENVMS:
        return ALARM_CLASS_OPENVMS;
    case PLATFORM_OTHER:
        // The alarm classes have no Other; the block numbers it after them.
        return 5;
    // Windows, and any number not listed above, gets the Windows class.
    default:
        return ALARM_CLASS_WINDOWS;
    }
}

void Fields(int nPlatform, const CellTextSource& cellText, QStringList& astrNames, QStringList& astrValues)
{
    // Both lists are cleared first, so they hold only this record's columns, with entry i of one
    // matching entry i of the other.
    astrNames.clear();
    astrValues.clear();
    for (const REPORT_COLUMN& column : GetReportColumns()) {
        if (GetColumnPlatform(column.nCode) != nPlatform || !column.bCopied)
            continue;
        astrNames.append(GetReportColumnTitle(column));
        astrValues.append(cellText(column.nCode));
    }
}

QStringList DiffLines(int nPlatform, const CellTextSource& fullText)
{
    QStringList astrNames, astrValues;
    Fields(nPlatform, fullText, astrNames, astrValues);
    const QString strIndent(4, u' ');
    QStringList astrLines;
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        astrLines.append(astrNames[i] + u':');
        // The value is copied because remove changes the string in place. E.g. "a", a carriage
        // return, a line feed, then "b" becomes two indented lines.
        for (const QString& strPiece : QString(astrValues[i]).remove(u'\r').split(u'\n'))
            astrLines.append(strIndent + strPiece);
        astrLines.append(QString());
    }
    return astrLines;
}

} // namespace RecordCopy
