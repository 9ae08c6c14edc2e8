/*
 * Resolves host names and IPv4 addresses with the C library's getaddrinfo and getnameinfo, and
 * lets one resolver object be installed in place of the built-in one. Both lookups report failure
 * through WSASetLastError with codes from WsaErrorFromResolver, so callers read them as socket
 * errors. Get returns whichever resolver is installed at the moment of the call, else a static
 * default instance.
 */
#include "platform/net/HostResolver.h"

#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

// Shared by all threads and atomic, so Install and Get may run on different threads; the resolver
// it points to is not owned here.
std::atomic<const CHostResolver*> g_pInstalled{nullptr};

} // namespace

std::optional<std::uint32_t> CHostResolver::AddressOf(const std::string& strName) const
{
    addrinfo hints{};
    // Asking only for AF_INET and one socket type keeps the list to IPv4 entries, without one
    // entry per protocol.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    const int nResult = ::getaddrinfo(strName.c_str(), nullptr, &hints, &pResult);
    if (nResult != 0) {
        WSASetLastError(WsaErrorFromResolver(nResult));
        return std::nullopt;
    }
    std::optional<std::uint32_t> address;
    for (const addrinfo* p = pResult; p != nullptr && !address; p = p->ai_next) {
        if (p->ai_family == AF_INET)
            address = ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(pResult);
    if (!address)
        WSASetLastError(11004); // the name exists, but has no IPv4 address
    return address;
}

std::optional<std::string> CHostResolver::NameOf(std::uint32_t nAddress) const
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(nAddress);
    char szHost[NI_MAXHOST] = {};
    // Only a real entry counts: without NI_NAMEREQD the system answers with the dotted address.
    const int nResult = ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof(address), szHost,
                                      sizeof(szHost), nullptr, 0, NI_NAMEREQD);
    if (nResult != 0) {
        WSASetLastError(WsaErrorFromResolver(nResult));
        return std::nullopt;
    }
    return std::string(szHost);
}

const CHostResolver& CHostResolver::Get()
{
    static const CHostResolver s_system;
    const CHostResolver* pInstalled = g_pInstalled.load();
    // A null pointer, at the start or after Install(nullptr), selects the built-in resolver.
    return pInstalled ? *pInstalled : s_system;
}

void CHostResolver::Install(const CHostResolver* pResolver)
{
    g_pInstalled.store(pResolver);
}
