#include "console/admin/service/PortText.h"

std::optional<quint16> ParsePortText(const QString& strPort)
{
    // Digits only: toUInt would also take blanks and a sign.
    if (strPort.isEmpty() || strPort.size() > 5)
        return std::nullopt;
    for (const QChar ch : strPort) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    }
    const unsigned nPort = strPort.toUInt();
    if (nPort < 1 || nPort > 65535)
        return std::nullopt;
    return static_cast<quint16>(nPort);
}

QString PortTextRule()
{
    return QStringLiteral("The port must be a number from 1 to 65535.");
}
