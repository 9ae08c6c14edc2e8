/*
 * Installs itself as the host resolver while alive and answers from two in-memory tables:
 * lower-cased names to IPv4 addresses, and addresses to names. Addresses are kept as host-order
 * integers parsed by Dotted.
 */
#include "tests/support/TableResolver.h"

#include "platform/net/Socket.h"

#include <arpa/inet.h>

namespace {

std::optional<std::uint32_t> Dotted(const std::string& strText)
{
    in_addr address{};
    if (::inet_pton(AF_INET, strText.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace

CTableResolver::CTableResolver()
{
    CHostResolver::Install(this);
}

CTableResolver::~CTableResolver()
{
    CHostResolver::Install(nullptr);
}

void CTableResolver::AddName(const QString& strName, const QString& strAddress)
{
    // Keys are lower-cased so lookups ignore case; an address that does not parse is stored as 0,
    // and AddReverse likewise files it under key 0.
    m_names[strName.toLower().toStdString()] = Dotted(strAddress.toStdString()).value_or(0);
}

void CTableResolver::AddReverse(const QString& strAddress, const QString& strName)
{
    m_reverse[Dotted(strAddress.toStdString()).value_or(0)] = strName.toStdString();
}

std::optional<std::uint32_t> CTableResolver::AddressOf(const std::string& strName) const
{
    // A dotted literal is returned as it is, without consulting the table.
    if (const std::optional<std::uint32_t> address = Dotted(strName))
        return address;
    QString strKey = QString::fromStdString(strName).toLower();
    if (const auto it = m_names.find(strKey.toStdString()); it != m_names.end())
        return it->second;
    WSASetLastError(11001);
    return std::nullopt;
}

std::optional<std::string> CTableResolver::NameOf(std::uint32_t nAddress) const
{
    if (const auto it = m_reverse.find(nAddress); it != m_reverse.end())
        return it->second;
    WSASetLastError(11004);
    return std::nullopt;
}
