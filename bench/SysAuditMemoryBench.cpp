// Peak memory of a results file shown as the "System Audit" dialog shows it: the file read, its
// analysis page (and a report engine's standard page) built and written; then two such files and
// their comparison page (and the engine's delta page). Each case runs in a process of its own, so
// its peak is its own. Prints the file size, the peak resident set, and the growth over the
// process's resident set before the file was read, against the size of the file(s) read.
//
// The files have the shape of a real results file (tests/support/SysAuditLargeFile.h): the header
// tags, then entries of a registry-like audit with four values each.
// The second file drops, adds and changes some entries of the first.
//
// Run: build/bin/bench_sysaudit_memory [MB per file]   (default 30; files go to a temporary folder)
#include "console/sysaudit/SysAuditCompare.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/SysAuditResults.h"

#include "tests/support/ProcessMemory.h"
#include "tests/support/SysAuditLargeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

double MiB(qint64 nBytes)
{
    return double(nBytes) / (1 << 20);
}

CSysAuditResults Loaded(const QString& strPath)
{
    CSysAuditResults results;
    if (!results.Load(strPath) || !results.IsValid()) {
        std::fprintf(stderr, "%s is no valid results file\n", qPrintable(strPath));
        std::exit(1);
    }
    return results;
}

// One case in this process: the results kept as the dialog keeps them while the page is written.
int RunCase(const QString& strCase, const QStringList& astrFiles)
{
    const double dBefore = MiB(ProcessMemory::StatusBytes("VmRSS"));
    qint64 nBytes = 0;
    for (const QString& strPath : astrFiles)
        nBytes += QFileInfo(strPath).size();
    const CSysAuditResults results1 = Loaded(astrFiles[0]);
    const CSysAuditResults results2 = astrFiles.size() > 1 ? Loaded(astrFiles[1]) : results1;
    const QString strPage = astrFiles[0] + QStringLiteral(".html");
    bool bWritten = false;
    if (strCase.startsWith(QStringLiteral("dialog"))) {
        CSysAuditCompare compare;
        compare.m_nDetail = 2;
        const QStringList astrPage =
            compare.AssemblePage(astrFiles.size() > 1 ? compare.BuildComparison(results1, results2)
                                                      : compare.BuildAnalysis(results1),
                                 results1.GetTitle());
        bWritten = CSysAuditReport::WritePageFile(strPage, astrPage);
    } else {
        CSysAuditReport report;
        QStringList astrPage;
        QStringList astrMetaNames;
        QStringList astrMetaValues;
        QString strSummary;
        report.BuildPage(results1, results2, astrFiles.size() > 1, CSysAuditReport::PERIOD_WEEK, 0, 2, 0,
                         QString(), {}, FALSE, QString(), astrPage, astrMetaNames, astrMetaValues,
                         strSummary);
        bWritten = CSysAuditReport::WritePageFile(strPage, astrPage);
    }
    const double dPeak = MiB(ProcessMemory::StatusBytes("VmHWM"));
    const double dFileMiB = double(nBytes) / (1 << 20);
    std::printf("%-18s files %6.1f MiB, page %6.1f MiB%s: peak %6.1f MiB, %6.1f MiB over the %5.1f MiB "
                "before = %4.2f x the files\n",
                qPrintable(strCase), dFileMiB, double(QFileInfo(strPage).size()) / (1 << 20),
                bWritten ? "" : " (NOT WRITTEN)", dPeak, dPeak - dBefore, dBefore,
                (dPeak - dBefore) / dFileMiB);
    return bWritten ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList astrArgs = app.arguments();
    if (astrArgs.size() > 2 && astrArgs[1].startsWith(QStringLiteral("--case=")))
        return RunCase(astrArgs[1].mid(7), astrArgs.mid(2));

    const double dMiB = astrArgs.size() > 1 ? std::max(1.0, astrArgs[1].toDouble()) : 30.0;
    QTemporaryDir folder;
    const QString strFile1 = folder.filePath(QStringLiteral("results1.txt"));
    const QString strFile2 = folder.filePath(QStringLiteral("results2.txt"));
    const qint64 nBytes = qint64(dMiB * (1 << 20));
    if (!SysAuditLargeFile::Write(strFile1, nBytes, 0) || !SysAuditLargeFile::Write(strFile2, nBytes, 1)) {
        std::fprintf(stderr, "The results files cannot be written in %s\n", qPrintable(folder.path()));
        return 1;
    }
    int nFailed = 0;
    const std::pair<const char*, QStringList> CASES[] = {
        {"dialog-analysis", {strFile1}},
        {"dialog-comparison", {strFile1, strFile2}},
        {"report-standard", {strFile1}},
        {"report-delta", {strFile1, strFile2}},
    };
    for (const auto& [pszCase, astrFiles] : CASES) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--case=") + QString::fromLatin1(pszCase)} + astrFiles);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++nFailed;
    }
    return nFailed == 0 ? 0 : 1;
}
