#include "console/reports/QueryLinesTimeFrame.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/TextFile.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"

#include <QTemporaryFile>

namespace {

template <typename Defs> QString FirstTimeFrame(const QString& strPath)
{
    Defs defs;
    defs.ReadFile(strPath);
    return defs.GetCount() > 0 ? defs.GetAt(0)->GetTimeFrameText() : QString();
}

} // namespace

QString QueryLinesTimeFrame(int nPlatform, const QStringList& astrLines)
{
    if (astrLines.isEmpty())
        return {};
    // The kind's list reads files only. A file of its own for each call: the console and its
    // batch run may read at the same time.
    QTemporaryFile file(CAppPaths::GetInstance().GetTempFolder() + QStringLiteral("/query-XXXXXX.txt"));
    if (!file.open()) {
        CActivityLog::LogError("Time frame of a web report ..: no temporary file - %s", file.errorString());
        return {};
    }
    file.close();
    // A character without a single-byte form becomes "?" and is reported as an error; the numbers
    // and dates of a time frame have none, so the file serves all the same.
    CTextFile(file.fileName()).WriteLines(astrLines);
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return FirstTimeFrame<CLogQueryDefsWindows>(file.fileName());
    case PLATFORM_SYSLOG:
        return FirstTimeFrame<CLogQueryDefsSyslog>(file.fileName());
    case PLATFORM_SNMP:
        return FirstTimeFrame<CLogQueryDefsSNMP>(file.fileName());
    case PLATFORM_OPENVMS:
        return FirstTimeFrame<CLogQueryDefsOpenVMS>(file.fileName());
    case PLATFORM_ALL:
        return FirstTimeFrame<CLogQueryDefsALL>(file.fileName());
    default:
        return {};
    }
}
