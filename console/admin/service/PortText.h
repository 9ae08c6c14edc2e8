// A TCP port as the user types it and as the other programs read it back: decimal digits only,
// 1 to 65535. The alarms port and the ports of the forwarding targets are stored as such texts.
#pragma once

#include <QString>

#include <optional>

// The port, or nothing for an empty text, a text with anything but digits, 0 or more than 65535.
std::optional<quint16> ParsePortText(const QString& strPort);

// What the user is told while a port text is refused.
QString PortTextRule();

// Why ParsePortText refuses the text ("No port is given.", "70000 is out of range.", "\"7a\" is not
// a number."), then the rule; empty when it takes the text.
QString PortTextRefusal(const QString& strPort);
