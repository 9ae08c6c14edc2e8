/*
 * Turns entered host texts into dotted IPv4 addresses and back, each address a host-order 32-bit
 * number with the first byte in the top eight bits. ParseDottedAddress decides whether a text
 * already is an address; only when it is not does ResolveHostAddress ask the resolver.
 */
#include "Common/HostNames.h"

#include "Common/SocketError.h"
#include "platform/net/HostResolver.h"
#include "platform/net/Socket.h"

#include <QStringList>
#include <QSysInfo>

#include <cstdint>
#include <optional>
#include <string>

namespace {

QString DottedText(std::uint32_t nAddress)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(nAddress >> 24)
        .arg((nAddress >> 16) & 0xFF)
        .arg((nAddress >> 8) & 0xFF)
        .arg(nAddress & 0xFF);
}

} // namespace

BOOL ResolveHostAddress(const QString& strText, QString& strAddress, QString& strError)
{
    strAddress.clear();
    strError.clear();
    std::optional<std::uint32_t> address = ParseDottedAddress(strText);
    if (!address)
        address = CHostResolver::Get().AddressOf(strText.toStdString());
    if (!address) {
        // The error text is built from the last socket error code, read right after the failed
        // look-up.
        strError = CSocketError(WSAGetLastError()).GetText();
        return FALSE;
    }
    strAddress = DottedText(*address);
    return TRUE;
}

BOOL LookupHostName(const QString& strAddress, QString& strName, QString& strError)
{
    strName.clear();
    strError.clear();
    const std::optional<std::uint32_t> address = ParseDottedAddress(strAddress);
    if (!address)
        return FALSE;
    const std::optional<std::string> name = CHostResolver::Get().NameOf(*address);
    // An empty name counts as no name; strError stays empty on every failure here.
    if (!name || name->empty())
        return FALSE;
    strName = QString::fromStdString(*name);
    return TRUE;
}

QString GetLocalIPv4Address()
{
    const std::optional<std::uint32_t> address =
        CHostResolver::Get().AddressOf(QSysInfo::machineHostName().toStdString());
    return DottedText(address.value_or(IPV4_LOOPBACK));
}

std::optional<std::uint32_t> ParseDottedAddress(const QString& strText)
{
    const QStringList astrParts = strText.split(u'.');
    if (astrParts.size() != 4)
        return std::nullopt;
    std::uint32_t nAddress = 0;
    for (const QString& strPart : astrParts) {
        if (strPart.isEmpty() || strPart.size() > 3)
            return std::nullopt;
        for (const QChar ch : strPart) {
            if (ch < u'0' || ch > u'9')
                return std::nullopt;
        }
        // Three digits can still exceed a byte: "256" passes the digit checks and is refused here,
        // while "010" reads as 10.
        const unsigned nByte = strPart.toUInt();
        if (nByte > 255)
            return std::nullopt;
        nAddress = (nAddress << 8) | nByte;
    }
    return nAddress;
}
