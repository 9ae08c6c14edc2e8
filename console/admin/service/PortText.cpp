/*
 * Checks the port texts the user types and words the reason a text is refused.
 */
#include "console/admin/service/PortText.h"

#include "Common/Format.h"

#include <algorithm>

namespace {

bool IsDecimalDigits(const QString& str)
{
    return std::all_of(str.cbegin(), str.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

} // namespace

std::optional<quint16> ParsePortText(const QString& strPort)
{
    // Digits only: toUInt would also take blanks and a sign.
    if (strPort.isEmpty() || strPort.size() > 5 || !IsDecimalDigits(strPort))
        return std::nullopt;
    const unsigned nPort = strPort.toUInt();
    // Five digits still allow 0 and 65536 to 99999, which are refused here.
    if (nPort < 1 || nPort > 65535)
        return std::nullopt;
    return static_cast<quint16>(nPort);
}

QString PortTextRule()
{
    return QStringLiteral("The port must be a number from 1 to 65535.");
}

QString PortTextRefusal(const QString& strPort)
{
    if (ParsePortText(strPort))
        return {};
    const QString strWhy = strPort.isEmpty()          ? QStringLiteral("No port is given.")
                           : IsDecimalDigits(strPort) ? Format("%s is out of range.", strPort)
                                                      : Format("\"%s\" is not a number.", strPort);
    return strWhy + u' ' + PortTextRule();
}
