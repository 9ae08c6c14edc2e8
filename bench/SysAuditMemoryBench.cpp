// Peak memory of a results file shown as the "System Audit" dialog shows it: the file read, its
// analysis page (and a report engine's standard page) built and written; then two such files and
// their comparison page (and the engine's delta page). Each case runs in a process of its own, so
// its peak is its own. Prints the file size, the peak resident set, and the growth over the
// process's resident set before the file was read, against the size of the file(s) read.
//
// The files have the shape of a real results file: the header tags, a few input-data lines, then
// entries of a registry-like audit (key, name, description, four values with their descriptions).
// The second file drops, adds and changes some entries of the first.
//
// Run: build/bin/bench_sysaudit_memory [MB per file]   (default 30; files go to a temporary folder)
#include "console/sysaudit/SysAuditCompare.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/SysAuditResults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A value of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 when unknown.
double StatusMiB(const char* pszName)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression value(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QString::fromLatin1(pszName)),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = value.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : 0;
}

// Writes a results file of about nBytes; nVariant 1 is the later run of the same audit.
bool WriteResultsFile(const QString& strPath, qint64 nBytes, int nVariant)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text;
    text += "@TITLE       : Installed software\n"
            "@CATEGORY    : Registry\n"
            "@REMARK      : Nightly audit of the uninstall keys\n"
            "@DETAIL      : 2\n"
            "@DESCR_FILTER: 0\n"
            "@DESCR_FLAGS : R=Read:W=Write:X=Execute\n"
            "@TIME_START  : 2026-01-15 10:20:30\n"
            "@TIME_END    : 2026-01-15 10:25:00\n"
            "@SYS_ADDRESS : 10.0.0.5\n"
            "@SYS_HOSTNAME: pc1.example.net\n"
            "@SYS_NAME    : PC1\n"
            "@SYS_PLATFORM: Windows\n"
            "@SYS_USERNAME: admin\n"
            "@FIELD_TITLES: Key:Program:Description:Value:Data\n";
    for (int i = 0; i < 5; ++i)
        text += QByteArray("@INPUT_DATA  : HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall ") +
                QByteArray::number(i) + '\n';
    static const char* const VALUES[][2] = {
        {"DisplayVersion", "the version the installer registered"},
        {"Publisher", "Example Software Corporation of Springfield"},
        {"InstallLocation", "C:\\Program Files\\Example\\Component"},
        {"EstimatedSize", "the size in KiB the installer estimated"},
    };
    for (qint64 n = 0; text.size() < nBytes; ++n) {
        // The later run lacks every 50th entry, has one of its own in their place and another
        // version for every 20th.
        if (n % 50 == 7 && nVariant == 1)
            continue;
        const QByteArray strId = QByteArray::number(n % 50 == 8 && nVariant == 1 ? n + 10000000 : n);
        text += "@ITEM_KEY    : HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{" + strId +
                "-4F2A-9C1B-00C04FD430C8}\n";
        text += "@ITEM_NAME   : Example Component " + strId + '\n';
        text += "@ITEM_DESCR  : An installed program registered by its installer\n";
        for (const auto& value : VALUES) {
            text += QByteArray("@VALUE_NAME  : ") + value[0] + '\n';
            text += QByteArray("@VALUE_DESCR : ") + value[1];
            if (value[0][0] == 'D')
                text += " " + QByteArray::number(nVariant == 1 && n % 20 == 3 ? 2 : 1);
            text += '\n';
        }
        text += "@EOR         \n";
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return false;
            nBytes -= text.size();
            text.clear();
        }
    }
    return file.write(text) == text.size() && file.flush();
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
    const double dBefore = StatusMiB("VmRSS");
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
        const QStringList astrPage = compare.AssemblePage(
            astrFiles.size() > 1 ? compare.BuildComparison(results1, results2) : compare.BuildAnalysis(results1),
            results1.GetTitle());
        bWritten = CSysAuditReport::WritePageFile(strPage, astrPage);
    } else {
        CSysAuditReport report;
        QStringList astrPage;
        QStringList astrMetaNames;
        QStringList astrMetaValues;
        QString strSummary;
        report.BuildPage(results1, results2, astrFiles.size() > 1, CSysAuditReport::PERIOD_WEEK, 0, 2, 0,
                         QString(), {}, FALSE, QString(), astrPage, astrMetaNames, astrMetaValues, strSummary);
        bWritten = CSysAuditReport::WritePageFile(strPage, astrPage);
    }
    const double dPeak = StatusMiB("VmHWM");
    const double dFileMiB = double(nBytes) / (1 << 20);
    std::printf("%-18s files %6.1f MiB, page %6.1f MiB%s: peak %6.1f MiB, %6.1f MiB over the %5.1f MiB "
                "before = %4.2f x the files\n",
                qPrintable(strCase), dFileMiB, double(QFileInfo(strPage).size()) / (1 << 20),
                bWritten ? "" : " (NOT WRITTEN)", dPeak, dPeak - dBefore, dBefore, (dPeak - dBefore) / dFileMiB);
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
    if (!WriteResultsFile(strFile1, nBytes, 0) || !WriteResultsFile(strFile2, nBytes, 1)) {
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
