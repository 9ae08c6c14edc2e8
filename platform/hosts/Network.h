// The network neighbourhood of the host model, in place of the network-provider enumeration and
// the LAN Manager server information. The network has one provider; below it stands the domain
// of the domain file, and below the domain its members, as servers named "\\NAME":
//
//     (top)  ->  provider "Tarvex Host Network"  ->  domain "TARVEX"  ->  server "\\PC1" ...
//
// A member's server information is what the domain file says of it; a member whose computer is
// not in the host model cannot be reached (ERROR_BAD_NETPATH). The local computer answers even
// when the domain file does not list it.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <memory>
#include <vector>

// What an entry of the network is (the display types of a network resource).
enum : DWORD
{
    RESOURCEDISPLAYTYPE_GENERIC = 0,
    RESOURCEDISPLAYTYPE_DOMAIN = 1,
    RESOURCEDISPLAYTYPE_SERVER = 2,
    RESOURCEDISPLAYTYPE_NETWORK = 6,
};

enum : DWORD
{
    RESOURCE_GLOBALNET = 2,
    RESOURCETYPE_ANY = 0,
    RESOURCEUSAGE_CONTAINER = 2,
    ERROR_EXTENDED_ERROR = 1208,
    ERROR_NO_NETWORK = 1222,
};

// One entry of the network.
struct NETRESOURCE
{
    DWORD dwScope = RESOURCE_GLOBALNET;
    DWORD dwType = RESOURCETYPE_ANY;
    DWORD dwDisplayType = RESOURCEDISPLAYTYPE_GENERIC;
    DWORD dwUsage = RESOURCEUSAGE_CONTAINER;
    QString strRemoteName;
    QString strComment;
    QString strProvider;
};

// Server information, level 101.
struct SERVER_INFO_101
{
    QString strName;
    DWORD nVersionMajor = 0;
    DWORD nVersionMinor = 0;
    DWORD nType = 0;
    QString strComment;
};

// The name of the one network provider.
inline constexpr const char16_t* HOST_NETWORK_PROVIDER = u"Tarvex Host Network";

// The entries below one entry of the network, handed out in batches (WNetOpenEnum,
// WNetEnumResource, WNetCloseEnum).
class CNetEnum
{
public:
    CNetEnum();
    ~CNetEnum();
    CNetEnum(const CNetEnum&) = delete;
    CNetEnum& operator=(const CNetEnum&) = delete;

    // Opens the entries below the parent; null is the top of the network. ERROR_NO_NETWORK
    // without a domain file; ERROR_INVALID_DATA (also kept as the provider's error) for one that
    // cannot be read.
    DWORD Open(const NETRESOURCE* pParent);
    // Appends to the list as many of the next entries as the buffer size holds (each counts as
    // its fixed part and its texts in UTF-16 with their NULs). ERROR_NO_MORE_ITEMS when none is
    // left, ERROR_MORE_DATA (and cbNeeded) when the next entry alone does not fit.
    DWORD Enum(DWORD cbBuffer, std::vector<NETRESOURCE>& entries, DWORD& cbNeeded);
    void Close();

    // The bytes an entry takes in an enumeration buffer.
    static DWORD EntryBytes(const NETRESOURCE& entry);

private:
    std::vector<NETRESOURCE> m_entries;
    size_t m_nNext = 0;
    bool m_bOpen = false;
};

namespace HostNetwork {

// The provider's last error on this thread (WNetGetLastError): the code, its text and the
// provider's name; empty texts when the provider reports nothing.
void GetLastError(DWORD& nCode, QString& strError, QString& strProvider);
// Server information of a computer, given with or without leading backslashes (NetServerGetInfo).
DWORD GetServerInfo(const QString& strComputer, SERVER_INFO_101& info);

} // namespace HostNetwork
