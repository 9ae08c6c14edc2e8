// Host names and dotted IPv4 addresses: for the windows that show or send to computers of the
// network (the agents list, the test Syslog message) and the alarms service's peer rules. Every look-up goes
// through the installed resolver (platform/net/HostResolver.h).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <cstdint>
#include <optional>

// Four decimal numbers of 0 to 255 joined by dots, nothing else ("10.1.1.5", never a name that
// happens to start with digits), as a host-order address.
std::optional<std::uint32_t> ParseDottedAddress(const QString& strText);

// A dotted IPv4 address for an entered text: the text itself when it is a dotted address (written
// again as "%u.%u.%u.%u"), else the first IPv4 address of the host of that name. Both outputs are
// emptied first; FALSE with the resolver's error text when the name is not known.
BOOL ResolveHostAddress(const QString& strText, QString& strAddress, QString& strError);

// The host name that a reverse look-up gives for a dotted address. Both outputs are emptied
// first; FALSE, with the error text still empty, when the address has no name (or is no dotted
// address).
BOOL LookupHostName(const QString& strAddress, QString& strName, QString& strError);

// The first IPv4 address of this computer's name, dotted; "127.0.0.1" when the name has none.
QString GetLocalIPv4Address();
