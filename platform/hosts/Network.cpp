/*
 * Answers network-enumeration and server-information calls from the host model's domain file and
 * computer folders. CNetEnum::Open builds the whole list of one parent's children at once. Enum
 * then hands them out from a cursor in batches sized in bytes, and Close drops them; Enum answers
 * ERROR_INVALID_HANDLE until an Open has succeeded. A failing Open is kept per thread for
 * HostNetwork::GetLastError. GetServerInfo reads a member's line of the domain file once the
 * computer's folder is found.
 */
#include "platform/hosts/Network.h"

#include "platform/hosts/HostModel.h"

namespace {

constexpr DWORD NETRESOURCE_FIXED_BYTES = 32;

struct LastNetworkError
{
    DWORD nCode = 0;
    QString strError;
    QString strProvider;
};

// Each thread keeps its own last error. Only a failing Open sets it, so a later success leaves the
// earlier error in place, and a thread that never failed reads code 0 and empty texts.
thread_local LastNetworkError t_lastError;

void SetLastNetworkError(DWORD nCode, const QString& strError)
{
    t_lastError = {nCode, strError, QString::fromUtf16(HOST_NETWORK_PROVIDER)};
}

// Drops every leading backslash ("\\PC1" gives "PC1"), so domain-file names written with or
// without them match canonical names.
QString WithoutBackslashes(QString strName)
{
    while (strName.startsWith(u'\\'))
        strName.remove(0, 1);
    return strName;
}

} // namespace

CNetEnum::CNetEnum() = default;

CNetEnum::~CNetEnum() = default;

DWORD CNetEnum::Open(const NETRESOURCE* pParent)
{
    // Reopening starts from an empty list at the first entry. The handle counts as closed until
    // this Open succeeds, so after a failing Open, Enum answers ERROR_INVALID_HANDLE.
    Close();
    const QString strProvider = QString::fromUtf16(HOST_NETWORK_PROVIDER);
    // One entry is reused for every child: each child sets the fields that differ, and the
    // provider name stays.
    NETRESOURCE entry;
    entry.strProvider = strProvider;
    if (!pParent) {
        entry.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
        entry.strRemoteName = strProvider;
        m_entries.push_back(entry);
        m_bOpen = true;
        return ERROR_SUCCESS;
    }
    if (pParent->dwDisplayType != RESOURCEDISPLAYTYPE_NETWORK &&
        pParent->dwDisplayType != RESOURCEDISPLAYTYPE_DOMAIN) {
        m_bOpen = true; // a server holds no further entries here
        return ERROR_SUCCESS;
    }
    // Only the network and the domain read the domain file, and they read it anew on each Open.
    Hosts::DomainInfo domain;
    if (const DWORD nError = Hosts::LoadDomain(domain)) {
        if (nError == ERROR_FILE_NOT_FOUND) {
            SetLastNetworkError(ERROR_NO_NETWORK,
                                QStringLiteral("The network is not present or not started."));
            return ERROR_NO_NETWORK;
        }
        SetLastNetworkError(nError, QStringLiteral("The domain file cannot be read."));
        return nError;
    }
    if (pParent->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK) {
        if (!domain.strName.isEmpty()) {
            entry.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
            entry.strRemoteName = domain.strName;
            m_entries.push_back(entry);
        }
    } else if (pParent->strRemoteName.compare(domain.strName, Qt::CaseInsensitive) == 0) {
        for (const Hosts::DomainMember& member : std::as_const(domain.members)) {
            entry.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
            entry.dwUsage = RESOURCEUSAGE_CONTAINER;
            entry.strRemoteName = QStringLiteral("\\\\") + member.strName;
            entry.strComment = member.strComment;
            m_entries.push_back(entry);
        }
    }
    m_bOpen = true;
    return ERROR_SUCCESS;
}

DWORD CNetEnum::Enum(DWORD cbBuffer, std::vector<NETRESOURCE>& entries, DWORD& cbNeeded)
{
    cbNeeded = 0;
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (m_nNext >= m_entries.size())
        return ERROR_NO_MORE_ITEMS;
    DWORD cbUsed = 0;
    const size_t nFirst = m_nNext;
    while (m_nNext < m_entries.size()) {
        const DWORD cbEntry = EntryBytes(m_entries[m_nNext]);
        // Entries are taken whole and in order. With cbBuffer 100 and entries of 86 bytes, the
        // first fits, the second would bring the total to 172, and the batch stops.
        if (cbUsed + cbEntry > cbBuffer)
            break;
        cbUsed += cbEntry;
        entries.push_back(m_entries[m_nNext++]);
    }
    // Not even the next entry fit. The cursor stays where it is, so a call with a buffer of
    // cbNeeded bytes or more resumes at the same entry.
    if (m_nNext == nFirst) {
        cbNeeded = EntryBytes(m_entries[m_nNext]);
        return ERROR_MORE_DATA;
    }
    return ERROR_SUCCESS;
}

void CNetEnum::Close()
{
    m_entries.clear();
    m_nNext = 0;
    m_bOpen = false;
}

DWORD CNetEnum::EntryBytes(const NETRESOURCE& entry)
{
    // Each text counts as UTF-16 with its terminating NUL. "\\PC1" with no comment and a
    // 19-character provider name takes 32 + 12 + 2 + 40 = 86 bytes.
    const auto textBytes = [](const QString& str) { return DWORD(2 * (str.size() + 1)); };
    return NETRESOURCE_FIXED_BYTES + textBytes(entry.strRemoteName) + textBytes(entry.strComment) +
           textBytes(entry.strProvider);
}

namespace HostNetwork {

void GetLastError(DWORD& nCode, QString& strError, QString& strProvider)
{
    nCode = t_lastError.nCode;
    strError = t_lastError.strError;
    strProvider = t_lastError.strProvider;
}

DWORD GetServerInfo(const QString& strComputer, SERVER_INFO_101& info)
{
    // Cleared first, so every failure hands back an empty record.
    info = SERVER_INFO_101();
    const std::optional<QString> strName = Hosts::CanonicalName(strComputer);
    if (!strName)
        return ERROR_INVALID_COMPUTERNAME;
    QString strFolder;
    if (const DWORD nError = Hosts::ComputerFolder(*strName, strFolder))
        return nError;
    info.strName = *strName;
    Hosts::DomainInfo domain;
    // Without a domain file the member list stays empty, and only the local computer gets past the
    // search.
    Hosts::LoadDomain(domain);
    for (const Hosts::DomainMember& member : std::as_const(domain.members)) {
        // The first member whose name matches, ignoring case and leading backslashes, supplies the
        // record.
        if (WithoutBackslashes(member.strName).compare(*strName, Qt::CaseInsensitive) == 0) {
            info.nType = member.nType;
            info.nVersionMajor = member.nVersionMajor;
            info.nVersionMinor = member.nVersionMinor;
            info.strComment = member.strComment;
            return ERROR_SUCCESS;
        }
    }
    // Reached by a computer whose folder exists but which the domain file does not list; of these,
    // only the local computer is answered.
    if (!Hosts::IsLocalComputer(*strName))
        return ERROR_BAD_NETPATH;
    // This machine outside the domain file: a workstation and server of the NT line.
    info.nType = 0x00001003;
    info.nVersionMajor = 10;
    return ERROR_SUCCESS;
}

} // namespace HostNetwork
