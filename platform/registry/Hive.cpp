#include "platform/registry/Hive.h"

#include "platform/Locations.h"
#include "platform/hosts/HostModel.h"

namespace {

// Characters that Windows refuses in a computer name; a path separator among them keeps the
// name inside the hosts folder.
bool IsForbidden(QChar ch)
{
    return ch.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(ch);
}

} // namespace

namespace Hive {

std::optional<QString> ComputerFolderName(const QString& strComputer)
{
    const QString strName = strComputer.trimmed().toUpper();
    if (strName.isEmpty() || strName == u"." || strName == u"..")
        return std::nullopt;
    for (const QChar ch : strName) {
        if (IsForbidden(ch))
            return std::nullopt;
    }
    return strName;
}

QString HostFolder(const QString& strComputer)
{
    const std::optional<QString> strName = Hosts::CanonicalName(strComputer);
    if (!strName)
        return {};
    return Locations::MachineRoot() + QStringLiteral("/hosts/") + *strName;
}

RegHive Resolve(RegHive hive, const QString& strComputer)
{
    return hive == RegHive::Host && Hosts::IsLocalComputer(strComputer) ? RegHive::Machine : hive;
}

QString Path(RegHive hive, const QString& strComputer)
{
    switch (Resolve(hive, strComputer)) {
    case RegHive::Machine:
        return Locations::MachineRoot() + QStringLiteral("/registry/machine.hive");
    case RegHive::Volatile:
        return Locations::RuntimeRoot() + QStringLiteral("/registry/volatile.hive");
    case RegHive::User:
        return Locations::UserConfigRoot() + QStringLiteral("/user.hive");
    case RegHive::Host: {
        const QString strFolder = HostFolder(strComputer);
        return strFolder.isEmpty() ? QString() : strFolder + QStringLiteral("/registry.hive");
    }
    }
    return {};
}

} // namespace Hive
