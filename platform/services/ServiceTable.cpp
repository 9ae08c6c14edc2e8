/*
 * Reads and writes the service table's plain-text files: each service has a lower-cased folder
 * under the host's services folder, holding files of key-tab-value lines. The process record and
 * the reported status are two such files. A recorded process counts as alive only while /proc
 * shows its pid with the recorded start time, so a pid the system has handed to another program is
 * not taken for the service.
 */
#include "platform/services/ServiceTable.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/Hive.h"

#include <QFile>

namespace ServiceTable {

namespace {

// A service's entry is a few short lines.
constexpr qint64 MAX_ENTRY_BYTES = 64 * 1024;

} // namespace

QString TableFolder()
{
    return Hive::HostFolder(Hosts::LocalComputerName()) + QStringLiteral("/services");
}

std::optional<QString> ServiceFolder(const QString& strName)
{
    // Rejects names that would leave the table folder or make an unusable file name.
    if (strName.isEmpty() || strName.size() > 256 || strName == u"." || strName == u"..")
        return std::nullopt;
    for (const QChar ch : strName) {
        if (ch.unicode() < 0x20 || ch == u'/' || ch == u'\\' || ch.unicode() == 0x7F)
            return std::nullopt;
    }
    // Names that differ only in case share one folder: "MySvc" and "mysvc" both map to
    // <table>/mysvc.
    return TableFolder() + u'/' + strName.toLower();
}

std::optional<Fields> ReadFields(const QString& strPath)
{
    QFile file;
    if (SharedFiles::OpenForReading(strPath, file) != ERROR_SUCCESS)
        return std::nullopt;
    Fields fields;
    // At most MAX_ENTRY_BYTES are read; a failure from the reader gives nothing.
    const std::optional<QByteArray> bytes = SharedFiles::ReadAtMost(file, MAX_ENTRY_BYTES);
    if (!bytes)
        return std::nullopt;
    for (const QByteArray& line : bytes->split('\n')) {
        const qsizetype nTab = line.indexOf('\t');
        // Only the first tab splits, so a value may hold later tabs; lines without a tab, lines
        // starting with one and the empty piece after the last line break are skipped.
        if (nTab > 0)
            fields.append({QString::fromUtf8(line.left(nTab)), QString::fromUtf8(line.mid(nTab + 1))});
    }
    return fields;
}

DWORD WriteFields(const QString& strPath, const Fields& fields)
{
    QByteArray bytes;
    for (const auto& [strKey, strValue] : fields)
        bytes += strKey.toUtf8() + '\t' + strValue.toUtf8() + '\n';
    return AtomicWriteFile(strPath, bytes);
}

QString Field(const Fields& fields, const QString& strKey)
{
    // The first entry with the key wins; a missing key gives an empty string.
    for (const auto& [strName, strValue] : fields) {
        if (strName == strKey)
            return strValue;
    }
    return {};
}

std::optional<ProcessRecord> ReadProcess(const QString& strFolder)
{
    const std::optional<Fields> fields = ReadFields(strFolder + u'/' + QString::fromUtf16(PROCESS_FILE));
    if (!fields)
        return std::nullopt;
    ProcessRecord record;
    record.nPid = Field(*fields, QStringLiteral("pid")).toLongLong();
    record.nStartTime = Field(*fields, QStringLiteral("started")).toULongLong();
    record.bStopRequested = Field(*fields, QStringLiteral("stop")) == u"1";
    // A missing or non-numeric pid converts to 0 and rejects the record.
    if (record.nPid <= 0)
        return std::nullopt;
    return record;
}

DWORD WriteProcess(const QString& strFolder, const ProcessRecord& record)
{
    return WriteFields(
        strFolder + u'/' + QString::fromUtf16(PROCESS_FILE),
        {{QStringLiteral("pid"), QString::number(record.nPid)},
         {QStringLiteral("started"), QString::number(record.nStartTime)},
         {QStringLiteral("stop"), record.bStopRequested ? QStringLiteral("1") : QStringLiteral("0")}});
}

std::optional<quint64> ProcessStartTime(qint64 nPid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold blanks; the fields after it are plain.
    const qsizetype nClose = stat.lastIndexOf(')');
    if (nClose < 0)
        return std::nullopt;
    // The last ")" is used since the name may hold one; the offset skips ")" and the blank after
    // it, so for "1234 (my svc) S 1 ..." fields[0] is "S".
    const QList<QByteArray> fields = stat.mid(nClose + 2).split(' ');
    // fields[0] is the state (field 3 of the file), fields[19] the start time (field 22).
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    bool bOk = false;
    const quint64 nStart = fields[19].toULongLong(&bOk);
    return bOk ? std::optional<quint64>(nStart) : std::nullopt;
}

bool IsAlive(const ProcessRecord& record)
{
    const std::optional<quint64> nStart = ProcessStartTime(record.nPid);
    // A zombie or a gone process gives no start time and so false.
    return nStart && *nStart == record.nStartTime;
}

DWORD WriteStatus(const QString& strFolder, qint64 nPid, const SERVICE_STATUS& status)
{
    // The reporting process's pid is stored with the status so a reader can tell which process
    // wrote it.
    return WriteFields(strFolder + u'/' + QString::fromUtf16(STATUS_FILE),
                       {{QStringLiteral("pid"), QString::number(nPid)},
                        {QStringLiteral("type"), QString::number(status.dwServiceType)},
                        {QStringLiteral("state"), QString::number(status.dwCurrentState)},
                        {QStringLiteral("controls"), QString::number(status.dwControlsAccepted)},
                        {QStringLiteral("exit"), QString::number(status.dwWin32ExitCode)},
                        {QStringLiteral("specific"), QString::number(status.dwServiceSpecificExitCode)},
                        {QStringLiteral("checkpoint"), QString::number(status.dwCheckPoint)},
                        {QStringLiteral("waithint"), QString::number(status.dwWaitHint)}});
}

bool ReadStatus(const QString& strFolder, qint64& nPid, SERVICE_STATUS& status)
{
    const std::optional<Fields> fields = ReadFields(strFolder + u'/' + QString::fromUtf16(STATUS_FILE));
    if (!fields)
        return false;
    // A missing or non-numeric field reads as 0.
    const auto number = [&](const char* pKey) { return Field(*fields, QString::fromLatin1(pKey)).toUInt(); };
    nPid = Field(*fields, QStringLiteral("pid")).toLongLong();
    status.dwServiceType = number("type");
    status.dwCurrentState = number("state");
    status.dwControlsAccepted = number("controls");
    status.dwWin32ExitCode = number("exit");
    status.dwServiceSpecificExitCode = number("specific");
    status.dwCheckPoint = number("checkpoint");
    status.dwWaitHint = number("waithint");
    // True only with a positive pid; the status fields are filled either way.
    return nPid > 0;
}

} // namespace ServiceTable
