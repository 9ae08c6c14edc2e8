// Host names and IPv4 addresses through the system's resolver (getaddrinfo, getnameinfo). The
// programs ask the installed resolver, so that tests answer from a table of their own instead of
// the machine's hosts file and name servers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CHostResolver
{
public:
    virtual ~CHostResolver() = default;

    // The first IPv4 address (host byte order) of a host name; nothing, with a Winsock code in
    // WSAGetLastError, when the name is not known or has no IPv4 address. A dotted address is a
    // name too: the system gives it back unchanged.
    virtual std::optional<std::uint32_t> AddressOf(const std::string& strName) const;
    // The name that a reverse lookup gives for the address; nothing when it has none.
    virtual std::optional<std::string> NameOf(std::uint32_t nAddress) const;

    // The installed resolver, or the system's.
    static const CHostResolver& Get();
    // Installs a resolver that the caller keeps alive; null restores the system's.
    static void Install(const CHostResolver* pResolver);
};
