/*
 * Wraps the network, event-log and registry calls used by the poll window and by loading records.
 * GetDomainMembers walks the network's resources down to the named domain, and GetDomainServers
 * lists its servers, keeping those whose server type matches an included row of SERVER_TYPE_TABLE.
 * Results are cached in client settings per domain and depth, and every step is written to
 * m_astrTrace. The event-log calls read records into CLogRecordWindows through FillRecord and
 * m_formatter. The poll marks are DWORDs in the registry, keyed by computer, log and mark. The
 * remote registry helpers read and write single values through ConnectRegistry.
 */
#include "console/eventlogs/PollEventsHelper.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Registry.h"
#include "Common/Win32Error.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The top level offers part of its area, a domain the whole of it.
constexpr DWORD ENUM_AREA_BYTES = 2097152;
constexpr DWORD ENUM_TOP_OFFER_BYTES = 65536;
constexpr DWORD READ_BUFFER_BYTES = 65536;
constexpr int MAX_DATA_BYTES = 8192;
// Both parts of a network error text are cut to this many characters.
constexpr qsizetype MAX_NETWORK_TEXT = 511;
constexpr DWORD REMOTE_DWORD_BUFFER = 1024;
constexpr DWORD REMOTE_STRING_BUFFER = 4096;
// The masks that the table names Domain controller, Backup domain controller and Server NT; any of
// them makes GetServerInfo and GetServerTypeText say Server.
constexpr DWORD SERVER_BITS = 0x8 | 0x10 | 0x8000;

QString ErrorText(DWORD nCode)
{
    return CWin32Error(nCode).GetText();
}

// Domain "CORP" at depth 1 for "Names" gives the key "CPollEventsHelper::CORP::1::Names".
QString CacheName(const QString& strDomain, int nDepth, const char* pWhat)
{
    return Format("CPollEventsHelper::%s::%d::%s", strDomain, nDepth, QString::fromLatin1(pWhat));
}

// Written at every depth that finishes, even when the lists are empty. An empty cache is never
// taken on a later read, so that case is enumerated again.
void WriteCache(const QString& strDomain, int nDepth, const QStringList& astrNames,
                const QStringList& astrComments, const CUIntArray& anTypes)
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetStringArray(CacheName(strDomain, nDepth, "Names"), astrNames);
    settings.SetStringArray(CacheName(strDomain, nDepth, "Comments"), astrComments);
    settings.SetIntArray(CacheName(strDomain, nDepth, "Types"), anTypes);
}

// The computer's registry root; the host model's codes for a computer that is not there.
DWORD ConnectRegistry(const QString& strComputer, RemoteHive, CRegKey& root)
{
    // The computer must first be known to the host model; its error code is returned as it is, and
    // the root is not set.
    QString strFolder;
    if (const DWORD nError = Hosts::ComputerFolder(strComputer, strFolder))
        return nError;
    root = CRegKey::Computer(strComputer);
    return ERROR_SUCCESS;
}

// A value read as RegQueryValueEx reads it into a buffer of the given size.
DWORD QueryRemoteValue(const QString& strComputer, RemoteHive hive, const QString& strKey,
                       const QString& strValue, DWORD cbBuffer, DWORD& nType, QByteArray& data)
{
    // The root and key are opened on every call, not kept between calls.
    CRegKey root;
    if (const DWORD nError = ConnectRegistry(strComputer, hive, root))
        return nError;
    CRegKey key;
    if (const DWORD nError = key.Open(root, strKey, KEY_READ))
        return nError;
    data.resize(cbBuffer);
    DWORD cbData = cbBuffer;
    if (const DWORD nError = key.QueryValue(strValue, &nType, data.data(), &cbData))
        return nError;
    // The buffer is cut to the bytes the value actually holds, so callers see only the data.
    data.truncate(cbData);
    return ERROR_SUCCESS;
}

// Turns seconds since 1970 into local date and time.
COleDateTime LocalTime(DWORD tSeconds)
{
    return COleDateTime(QDateTime::fromSecsSinceEpoch(tSeconds));
}

} // namespace

// Each row is a type mask, its text for the trace and whether a server with that type is listed.
// Only the row with the 0x1000 mask has the flag set, so it alone decides whether a server is
// taken.
const SERVER_TYPE CPollEventsHelper::SERVER_TYPE_TABLE[SERVER_TYPE_COUNT] = {
    {0x1, "LAN Manager workstation", false},
    {0x2, "LAN Manager server", false},
    {0x4, "SQL Server", false},
    {0x8, "Domain controller", false},
    {0x10, "Backup domain controller", false},
    {0x100, "Domain member", false},
    {0x20, "Time source", false},
    {0x40, "Apple file protocol server", false},
    {0x80, "Novell server", false},
    {0x100, "LAN Manager 2.x domain member", false},
    {0x40000000, "Servers maintained by browser", false},
    {0x200, "Printq server", false},
    {0x400, "Dialin server", false},
    {0x800, "Xenix/Unix server", false},
    {0x4000, "Microsoft file and print for NetWare", false},
    {0x1000, "Windows NT", true},
    {0x2000, "Windows for Workgroups", false},
    {0x8000, "Server NT", false},
    {0x10000, "Can run browser service", false},
    {0x20000, "Backup browser server", false},
    {0x40000, "Master browser server", false},
    {0x80000, "Domain master browser", false},
    {0x80000000, "Primary domain", false},
    {0x400000, "Windows 95 or later", false},
    {0x2000000, "Terminal server", false},
    {0x1000000, "Clusters available in domain", false},
    {0x4000000, "Cluster virtual servers available in domain", false},
};

CPollEventsHelper::CPollEventsHelper() = default;

CPollEventsHelper::~CPollEventsHelper() = default;

// Fills the three parallel lists with the members of strDomain, from the cache when allowed or by
// enumerating from pStart down. The top level is called with a null pStart.
BOOL CPollEventsHelper::GetDomainMembers(const NETRESOURCE* pStart, const QString& strDomain,
                                         QStringList& astrNames, QStringList& astrComments,
                                         CUIntArray& anTypes, QString& strError, int nDepth, BOOL bUseCache)
{
    if (bUseCache) {
        const CClientSettings& settings = *CClientSettings::GetInstance();
        settings.GetStringArray(CacheName(strDomain, nDepth, "Names"), astrNames);
        settings.GetStringArray(CacheName(strDomain, nDepth, "Comments"), astrComments);
        settings.GetIntArray(CacheName(strDomain, nDepth, "Types"), anTypes);
        // A cached result is taken only if it has names and all three lists are the same length;
        // anything else is thrown away and enumerated again.
        if (!astrNames.isEmpty() && astrNames.size() == astrComments.size() &&
            astrNames.size() == anTypes.size()) {
            strError.clear();
            return TRUE;
        }
        astrNames.clear();
        astrComments.clear();
        anTypes.clear();
    }

    CNetEnum enumeration;
    const DWORD nOpen = enumeration.Open(pStart);
    // A separator goes in before the new depth only when the trace already has lines.
    if (!m_astrTrace.isEmpty())
        m_astrTrace.AddFormat("%d ---", nDepth);
    if (pStart)
        m_astrTrace.AddFormat("%d Starting enumeration, parent = %s", nDepth, pStart->strRemoteName);
    m_astrTrace.AddFormat("%d Starting enumeration, status = %u", nDepth, nOpen);
    m_astrTrace.AddFormat("%d ---", nDepth);
    if (nOpen != ERROR_SUCCESS) {
        strError = GetNetworkErrorText();
        m_astrTrace.AddFormat("%d Starting enumeration, error  = %s", nDepth, strError);
        return FALSE;
    }

    // Blocks are fetched until some name was found; a recursive call or GetDomainServers fills the
    // shared lists.
    while (astrNames.isEmpty()) {
        std::vector<NETRESOURCE> entries;
        DWORD cbNeeded = 0;
        const DWORD nStatus = enumeration.Enum(ENUM_TOP_OFFER_BYTES, entries, cbNeeded);
        m_astrTrace.AddFormat("%d Enumeration, status   = %u", nDepth, nStatus);
        // Running out of resources without finding the domain still counts as success, with empty
        // lists.
        if (nStatus == ERROR_NO_MORE_ITEMS) {
            strError = GetNetworkErrorText();
            m_astrTrace.AddFormat("%d Enumeration, error    = %s", nDepth,
                                  QStringLiteral("No more data is available"));
            enumeration.Close();
            WriteCache(strDomain, nDepth, astrNames, astrComments, anTypes);
            return TRUE;
        }
        if (nStatus != ERROR_SUCCESS) {
            strError = GetNetworkErrorText();
            m_astrTrace.AddFormat("%d Enumeration, error    = %s", nDepth, strError);
            enumeration.Close();
            return FALSE;
        }
        m_astrTrace.AddFormat("%d Enumeration, count    = %u", nDepth, DWORD(entries.size()));
        m_astrTrace.AddFormat("%d Enumeration, scope    = %u", nDepth, pStart ? pStart->dwScope : DWORD(0));
        m_astrTrace.AddFormat("%d Enumeration, buffer   = %u bytes", nDepth, ENUM_TOP_OFFER_BYTES);
        // The scan of a block stops as soon as a call below has put names into the lists.
        for (size_t i = 0; i < entries.size() && astrNames.isEmpty(); ++i) {
            const NETRESOURCE& entry = entries[i];
            m_astrTrace.AddFormat("%d ---", nDepth);
            m_astrTrace.AddFormat("%d Enumeration, index    = %u", nDepth, DWORD(i));
            if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN) {
                m_astrTrace.AddFormat("%d Enumeration, type     = %u (Domain)", nDepth, entry.dwDisplayType);
                m_astrTrace.AddFormat("%d Enumeration, name     = %s", nDepth, entry.strRemoteName);
                // Domain names are NetBIOS names, which know no letter case.
                if (entry.strRemoteName.compare(strDomain, Qt::CaseInsensitive) == 0) {
                    // Once the matching domain is found, its servers end the walk at this level.
                    GetDomainServers(entry, astrNames, astrComments, anTypes, strError, nDepth + 1);
                    break;
                }
            } else {
                m_astrTrace.AddFormat("%d Enumeration, type     = %u (Unknown)", nDepth, entry.dwDisplayType);
                m_astrTrace.AddFormat("%d Enumeration, name     = %s", nDepth, entry.strRemoteName);
                // Any entry that is not a domain is taken as a container and searched one level
                // deeper, writing its own cache at that depth.
                GetDomainMembers(&entry, strDomain, astrNames, astrComments, anTypes, strError, nDepth + 1,
                                 bUseCache);
            }
        }
    }
    enumeration.Close();
    WriteCache(strDomain, nDepth, astrNames, astrComments, anTypes);
    return TRUE;
}

// Appends to the caller's lists and does not clear them first. Returns TRUE only when the
// enumeration ran out of items, and FALSE on any other stop.
BOOL CPollEventsHelper::GetDomainServers(const NETRESOURCE& domain, QStringList& astrNames,
                                         QStringList& astrComments, CUIntArray& anTypes, QString& strError,
                                         int nDepth)
{
    CNetEnum enumeration;
    const DWORD nOpen = enumeration.Open(&domain);
    m_astrTrace.AddFormat("%d ---", nDepth);
    m_astrTrace.AddFormat("%d Starting enumeration, status = %u", nDepth, nOpen);
    if (nOpen != ERROR_SUCCESS) {
        strError = GetNetworkErrorText();
        m_astrTrace.AddFormat("%d Starting enumeration, error  = %s", nDepth, strError);
        return FALSE;
    }
    DWORD nStatus = ERROR_SUCCESS;
    for (;;) {
        std::vector<NETRESOURCE> entries;
        DWORD cbNeeded = 0;
        // Each block is offered the whole area size.
        nStatus = enumeration.Enum(ENUM_AREA_BYTES, entries, cbNeeded);
        m_astrTrace.AddFormat("%d ---", nDepth);
        m_astrTrace.AddFormat("%d Enumeration, status  = %u", nDepth, nStatus);
        if (nStatus != ERROR_SUCCESS)
            break;
        m_astrTrace.AddFormat("%d Enumeration, domain   = %s", nDepth, domain.strRemoteName);
        m_astrTrace.AddFormat("%d Enumeration, comment  = %s", nDepth, domain.strComment);
        m_astrTrace.AddFormat("%d Enumeration, scope    = %u", nDepth, domain.dwScope);
        m_astrTrace.AddFormat("%d Enumeration, count    = %u", nDepth, DWORD(entries.size()));
        m_astrTrace.AddFormat("%d Enumeration, buffer   = %u bytes", nDepth, ENUM_AREA_BYTES);
        for (size_t i = 0; i < entries.size(); ++i) {
            const NETRESOURCE& entry = entries[i];
            m_astrTrace.AddFormat("%d ---", nDepth);
            m_astrTrace.AddFormat("%d Enumeration, index    = %u", nDepth, DWORD(i));
            m_astrTrace.AddFormat("%d Enumeration, type     = %u", nDepth, entry.dwDisplayType);
            // Only server entries are looked at; every other display type is skipped.
            if (entry.dwDisplayType != RESOURCEDISPLAYTYPE_SERVER)
                continue;
            m_astrTrace.AddFormat("%d Enumeration, type     = Server", nDepth);
            m_astrTrace.AddFormat("%d Enumeration, name     = %s", nDepth, entry.strRemoteName);
            m_astrTrace.AddFormat("%d Enumeration, comment  = %s", nDepth, entry.strComment);
            SERVER_INFO_101 info;
            // A server whose information cannot be read is logged and left out of the lists.
            if (const DWORD nError = HostNetwork::GetServerInfo(entry.strRemoteName, info)) {
                m_astrTrace.AddFormat("%d Server info, error    = %s", nDepth, ErrorText(nError));
                continue;
            }
            CStringArrayEx astrTypes;
            bool bInclude = false;
            // Every matching row adds a trace line, and any one matching row with the flag set is
            // enough to include the server.
            for (const SERVER_TYPE& row : SERVER_TYPE_TABLE) {
                if ((row.nMask & info.nType) == 0)
                    continue;
                astrTypes.AddFormat("%d Server info, type     = %s", nDepth, QString::fromLatin1(row.pText));
                bInclude = bInclude || row.bInclude;
            }
            m_astrTrace.AddFormat("%d Server info, mask     = x%08X", nDepth, info.nType);
            // The type lines of one server are sorted before they go into the trace, so their
            // order does not follow the table.
            astrTypes.Sort(true);
            m_astrTrace.append(astrTypes);
            // The three lists grow together, one entry each, which keeps them parallel for the
            // cache check.
            if (bInclude) {
                anTypes.append(info.nType);
                astrNames.append(entry.strRemoteName);
                astrComments.append(entry.strComment);
            }
        }
    }
    // Any status other than success ends the loop; only running out of items counts as a normal
    // end.
    if (nStatus == ERROR_NO_MORE_ITEMS) {
        m_astrTrace.AddFormat("%d Enumeration, status  = No more data is available", nDepth);
        enumeration.Close();
        return TRUE;
    }
    strError = GetNetworkErrorText();
    m_astrTrace.AddFormat("%d Enumeration, status  = %s", nDepth, strError);
    enumeration.Close();
    return FALSE;
}

// Gives "provider: text" from the last network error, or a fixed text when both parts are empty.
QString CPollEventsHelper::GetNetworkErrorText() const
{
    DWORD nCode = 0;
    QString strError;
    QString strProvider;
    HostNetwork::GetLastError(nCode, strError, strProvider);
    strError.truncate(MAX_NETWORK_TEXT);
    strProvider.truncate(MAX_NETWORK_TEXT);
    if (strError.isEmpty() && strProvider.isEmpty())
        return QStringLiteral("No error text available");
    return Format("%s: %s", strProvider, strError);
}

// Outputs are cleared first, so on failure both are empty.
BOOL CPollEventsHelper::GetLocalDomain(QString& strDomain, QString& strComputer, QString& strError)
{
    strDomain.clear();
    strComputer.clear();
    Hosts::DomainInfo domain;
    const DWORD nLoad = Hosts::LoadDomain(domain);
    // A load that reports file-not-found goes on, and fails below only if no domain name came
    // back.
    if (nLoad != ERROR_SUCCESS && nLoad != ERROR_FILE_NOT_FOUND) {
        strError = ErrorText(nLoad);
        return FALSE;
    }
    if (domain.strName.isEmpty()) {
        strError = ErrorText(1355); // the specified domain does not exist
        return FALSE;
    }
    // As the SAM-compatible name of the computer's account: DOMAIN\NAME$.
    const QString strAccount = domain.strName + u'\\' + Hosts::LocalComputerName() + u'$';
    // Split at the first backslash: domain "CORP" and computer "PC7" give "CORP" and "PC7$",
    // keeping the trailing dollar sign.
    const qsizetype nSlash = strAccount.indexOf(u'\\');
    strDomain = strAccount.left(nSlash);
    strComputer = strAccount.mid(nSlash + 1);
    return TRUE;
}

BOOL CPollEventsHelper::GetCurrentUser(QString& strDomain, QString& strUser, QString& strError)
{
    strDomain.clear();
    strUser = Hosts::CurrentUserName();
    // An empty user name is the only failure.
    if (strUser.isEmpty()) {
        strError = ErrorText(1332); // no account name for this process
        return FALSE;
    }
    // Accounts of this system are local accounts: their domain is the computer.
    strDomain = Hosts::LocalComputerName();
    return TRUE;
}

// On success the software text reads like "Workstation v6.1" for version 6.1 with none of the
// server bits.
BOOL CPollEventsHelper::GetServerInfo(const QString& strComputer, QString& strSoftware, QString& strComment,
                                      QString& strError)
{
    SERVER_INFO_101 info;
    if (const DWORD nError = HostNetwork::GetServerInfo(strComputer, info)) {
        strError = ErrorText(nError);
        return FALSE;
    }
    strSoftware = (info.nType & SERVER_BITS) ? QStringLiteral("Server") : QStringLiteral("Workstation");
    strSoftware += QStringLiteral(" v") + Format("%d.%d", int(info.nVersionMajor), int(info.nVersionMinor));
    strComment = info.strComment;
    return TRUE;
}

QString CPollEventsHelper::GetServerTypeText(DWORD nType)
{
    // The server bits win over the workstation bit; a type with neither gives an empty text.
    if (nType & SERVER_BITS)
        return QStringLiteral("Server");
    if (nType & 0x1)
        return QStringLiteral("Workstation");
    return {};
}

BOOL CPollEventsHelper::ConfirmDomainScan(QObject* pParent, const QString& strDomain)
{
    const QString strText =
        Format("Really scan for members of %s ?", strDomain) +
        QStringLiteral("\n\n(This may take a few minutes depending on the size of the domain.)");
    // Only Yes lets the scan go on.
    return CPrompter::Get().MessageBox(pParent, strText, QStringLiteral("Scan Domain"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL CPollEventsHelper::GetEventLogNames(const QString& strComputer, QStringList& astrNames,
                                         QString& strError)
{
    QStringList astrLogs;
    // Appends to the caller's list, so names already in it stay.
    if (const DWORD nError = EventLogs::GetLogNames(strComputer, astrLogs)) {
        strError = ErrorText(nError);
        return FALSE;
    }
    astrNames.append(astrLogs);
    return TRUE;
}

// Opens its own handle, independent of OpenEventLog. Fails only when the log cannot be opened; a
// count or oldest number that cannot be read is left at 0.
BOOL CPollEventsHelper::GetEventLogInfo(const QString& strComputer, const QString& strLog, DWORD& nCount,
                                        DWORD& nOldest, DWORD& tOldest, QString& strError)
{
    CEventLog log;
    if (const DWORD nError = log.Open(strComputer, strLog)) {
        strError = ErrorText(nError);
        return FALSE;
    }
    nCount = 0;
    nOldest = 0;
    log.GetNumberOfRecords(nCount);
    log.GetOldestRecord(nOldest);
    tOldest = 0;
    if (nOldest != 0) {
        // A record that cannot be read has no time: 0, never the time of this call.
        std::vector<EventLogRecord> records;
        DWORD cbNeeded = 0;
        // The first read with a zero buffer only learns the size, and the second read uses that
        // size.
        DWORD nError = log.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nOldest, 0, records, cbNeeded);
        if (nError == ERROR_INSUFFICIENT_BUFFER)
            nError =
                log.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nOldest, cbNeeded, records, cbNeeded);
        if (nError == ERROR_SUCCESS && !records.empty())
            tOldest = records.front().tTimeGenerated;
    }
    log.Close();
    return TRUE;
}

// The caller's handle is replaced only after a successful open; on failure it is left as it was.
BOOL CPollEventsHelper::OpenEventLog(const QString& strComputer, const QString& strLog,
                                     std::unique_ptr<CEventLog>& hLog, QString& strError)
{
    auto pLog = std::make_unique<CEventLog>();
    if (const DWORD nError = pLog->Open(strComputer, strLog)) {
        strError = ErrorText(nError);
        return FALSE;
    }
    hLog = std::move(pLog);
    return TRUE;
}

// Releasing the handle closes the log; this always returns TRUE and leaves the error text alone.
BOOL CPollEventsHelper::CloseEventLog(std::unique_ptr<CEventLog>& hLog, QString&)
{
    hLog.reset();
    return TRUE;
}

BOOL CPollEventsHelper::ReadEventRecord(CEventLog& hLog, const QString& strComputer, const QString& strLog,
                                        DWORD nRecord, CLogRecordWindows& record, QString& strError)
{
    std::vector<EventLogRecord> raw;
    DWORD cbNeeded = 0;
    // The size is probed with an empty buffer first, then read again with the size the log asked
    // for.
    DWORD nError = hLog.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nRecord, 0, raw, cbNeeded);
    if (nError == ERROR_INSUFFICIENT_BUFFER)
        nError = hLog.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nRecord, cbNeeded, raw, cbNeeded);
    if (nError != ERROR_SUCCESS || raw.empty()) {
        // A successful read that returned no record is reported with the end-of-file text.
        strError = ErrorText(nError != ERROR_SUCCESS ? nError : ERROR_HANDLE_EOF);
        return FALSE;
    }
    // The formatter gets the name without leading backslashes, while the row's own fields keep
    // strComputer as passed.
    QString strFormatterComputer = strComputer;
    while (strFormatterComputer.startsWith(u'\\'))
        strFormatterComputer.remove(0, 1);
    FillRecord(raw.front(), strComputer, strFormatterComputer, strLog, record);
    return TRUE;
}

// Reads one block forwards from nFirst and appends every record in it; how many records come back
// depends on their sizes.
BOOL CPollEventsHelper::ReadEventRecords(CEventLog& hLog, const QString& strComputer, const QString& strLog,
                                         DWORD nFirst, std::vector<CLogRecordWindows>& records,
                                         QString& strError)
{
    std::vector<EventLogRecord> raw;
    DWORD cbNeeded = 0;
    DWORD nError =
        hLog.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nFirst, READ_BUFFER_BYTES, raw, cbNeeded);
    // When even one record does not fit, the retry offers twice the size the log asked for.
    if (nError == ERROR_INSUFFICIENT_BUFFER)
        nError = hLog.Read(EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, nFirst, 2 * cbNeeded, raw, cbNeeded);
    if (nError != ERROR_SUCCESS) {
        strError = ErrorText(nError);
        return FALSE;
    }
    for (const EventLogRecord& entry : raw) {
        CLogRecordWindows record;
        FillRecord(entry, strComputer, strComputer, strLog, record);
        records.push_back(record);
    }
    return TRUE;
}

// Polled rows: the fixed fields first, then category, account and description from the remote
// formatter.
void CPollEventsHelper::FillRecord(const EventLogRecord& raw, const QString& strComputer,
                                   const QString& strFormatterComputer, const QString& strLog,
                                   CLogRecordWindows& record)
{
    FillRecordFields(raw, strComputer, strLog, QStringLiteral("Polled"), record);
    record.GetEventCategory() = m_formatter.GetRemoteCategory(strFormatterComputer, raw, strLog);
    record.GetUsername() = m_formatter.GetRemoteAccountName(strFormatterComputer, raw);
    record.GetText() = m_formatter.GetRemoteDescription(strFormatterComputer, raw, strLog);
}

// Shared by the polled and the local loads; the host description is the one field that tells them
// apart.
void CPollEventsHelper::FillRecordFields(const EventLogRecord& raw, const QString& strComputer,
                                         const QString& strLog, const QString& strHostDescription,
                                         CLogRecordWindows& record)
{
    // Computer name, received address and host name all take the same strComputer, while the
    // machine name comes from the record itself.
    record.GetFlags() = 1;
    record.GetTimeGenerated() = LocalTime(raw.tTimeGenerated);
    record.GetTimeWritten() = LocalTime(raw.tTimeWritten);
    // The column is a signed 32-bit integer: a number of 2^31 and above goes in as its bits.
    record.GetRecordNumber() = static_cast<int>(raw.nRecordNumber);
    record.GetEventID() = static_cast<int>(raw.nEventId);
    record.GetEventType() = raw.nEventType;
    record.GetReceivedAddress() = strComputer;
    record.GetReceivedName() = strComputer;
    record.GetHostComputerName() = strComputer;
    record.GetLogfile() = strLog;
    record.GetHostDescription() = strHostDescription;
    record.GetSourceName() = raw.strSource;
    record.GetMachineName() = raw.strComputer;
    // At most 8192 bytes of data, as uppercase hex: the bytes 0A FF give "0AFF", so the text is up
    // to 16384 characters.
    record.GetData() = QString::fromLatin1(raw.data.left(MAX_DATA_BYTES).toHex().toUpper());
}

// Computer "\\SRV1" and log "System" give "Event Log - \\SRV1 - System", to which each mark
// appends its own suffix.
QString CPollEventsHelper::GetPollMarkName(const QString& strComputer, const QString& strLog)
{
    return Format("Event Log - %s - %s", strComputer, strLog);
}

DWORD CPollEventsHelper::GetPollMark(const QString& strComputer, const QString& strLog,
                                     const char* pSuffix) const
{
    // A mark that was never written reads as 0.
    return CRegistry::GetInstance()->GetDWORD(
        Format("%s %s", GetPollMarkName(strComputer, strLog), QString::fromLatin1(pSuffix)), 0);
}

void CPollEventsHelper::SetPollMark(const QString& strComputer, const QString& strLog, const char* pSuffix,
                                    DWORD nValue)
{
    CRegistry::GetInstance()->SetDWORD(
        Format("%s %s", GetPollMarkName(strComputer, strLog), QString::fromLatin1(pSuffix)), nValue, FALSE);
}

DWORD CPollEventsHelper::GetPollOldestRecord(const QString& strComputer, const QString& strLog) const
{
    return GetPollMark(strComputer, strLog, "Oldest record");
}

DWORD CPollEventsHelper::GetPollOldestTime(const QString& strComputer, const QString& strLog) const
{
    return GetPollMark(strComputer, strLog, "Oldest time");
}

DWORD CPollEventsHelper::GetPollLastRecord(const QString& strComputer, const QString& strLog) const
{
    return GetPollMark(strComputer, strLog, "Last record");
}

void CPollEventsHelper::SetPollOldestRecord(const QString& strComputer, const QString& strLog, DWORD nValue)
{
    SetPollMark(strComputer, strLog, "Oldest record", nValue);
}

void CPollEventsHelper::SetPollOldestTime(const QString& strComputer, const QString& strLog, DWORD nValue)
{
    SetPollMark(strComputer, strLog, "Oldest time", nValue);
}

void CPollEventsHelper::SetPollLastRecord(const QString& strComputer, const QString& strLog, DWORD nValue)
{
    SetPollMark(strComputer, strLog, "Last record", nValue);
}

// A DWORD is taken only when the read succeeded, the type is REG_DWORD and at least four bytes
// came back; otherwise only the error is set.
REMOTE_DWORD CPollEventsHelper::ReadRemoteDWORD(const QString& strComputer, RemoteHive hive,
                                                const QString& strKey, const QString& strValue)
{
    REMOTE_DWORD value;
    DWORD nType = REG_NONE;
    QByteArray data;
    value.nError = QueryRemoteValue(strComputer, hive, strKey, strValue, REMOTE_DWORD_BUFFER, nType, data);
    if (value.nError == ERROR_SUCCESS && nType == REG_DWORD && data.size() >= 4) {
        value.bDword = true;
        // The bytes are read little-endian: 01 02 00 00 gives 513.
        value.nValue = DWORD(quint8(data[0])) | DWORD(quint8(data[1])) << 8 | DWORD(quint8(data[2])) << 16 |
                       DWORD(quint8(data[3])) << 24;
    }
    return value;
}

BOOL CPollEventsHelper::GetRemoteDWORD(const QString& strComputer, RemoteHive hive, const QString& strKey,
                                       const QString& strValue, DWORD& nValue, QString& strError)
{
    strError.clear();
    const REMOTE_DWORD value = ReadRemoteDWORD(strComputer, hive, strKey, strValue);
    nValue = value.nValue;
    // nValue is handed back even when the read fails.
    if (value.nError != ERROR_SUCCESS) {
        strError = ErrorText(value.nError);
        return FALSE;
    }
    return TRUE;
}

BOOL CPollEventsHelper::GetRemoteString(const QString& strComputer, RemoteHive hive, const QString& strKey,
                                        const QString& strValue, QString& strText, QString& strError)
{
    strText.clear();
    strError.clear();
    DWORD nType = REG_NONE;
    QByteArray data;
    if (const DWORD nError =
            QueryRemoteValue(strComputer, hive, strKey, strValue, REMOTE_STRING_BUFFER, nType, data)) {
        strError = ErrorText(nError);
        return FALSE;
    }
    // Other value types leave the text empty but still return TRUE.
    if (nType == REG_SZ || nType == REG_EXPAND_SZ)
        strText = RegData::ToString(data);
    return TRUE;
}

BOOL CPollEventsHelper::SetRemoteDWORD(const QString& strComputer, RemoteHive hive, const QString& strKey,
                                       const QString& strValue, DWORD nValue, QString& strError)
{
    CRegKey root;
    // Each step runs only if the previous one succeeded, and the first failing step's code is the
    // one reported.
    DWORD nError = ConnectRegistry(strComputer, hive, root);
    CRegKey key;
    if (nError == ERROR_SUCCESS)
        nError = key.Open(root, strKey, KEY_WRITE);
    if (nError == ERROR_SUCCESS)
        nError = key.SetValue(strValue, REG_DWORD, RegData::FromDword(nValue));
    if (nError != ERROR_SUCCESS) {
        strError = ErrorText(nError);
        return FALSE;
    }
    return TRUE;
}
