/*
 * Maps a hive kind and a computer name to its hive file, and builds the sentences shown when a
 * hive cannot be used. Resolve turns a Host hive of the local computer into the machine hive.
 * Path, Settings and Refusal all pass through Resolve, so that hive is named, located and checked
 * as the machine hive. ComputerFolderName checks names for display, while HostFolder takes the
 * host model's canonical name.
 */
#include "platform/registry/Hive.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/HiveFiles.h"

namespace {

// Characters that Windows refuses in a computer name; a path separator among them keeps the
// name inside the hosts folder.
bool IsForbidden(QChar ch)
{
    // Control characters below 0x20 are refused too; "A/B" is refused for its slash.
    return ch.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(ch);
}

// What the hive holds, as the sentences name it.
QString Settings(RegHive hive, const QString& strComputer)
{
    // The hive is resolved first, so the Host hive of the local computer reads "the machine
    // settings".
    switch (Hive::Resolve(hive, strComputer)) {
    case RegHive::Machine:
    case RegHive::Volatile:
        return QStringLiteral("the machine settings");
    case RegHive::User:
        return QStringLiteral("the user settings");
    case RegHive::Host:
        // A name that is not a valid folder name is shown as given.
        return QStringLiteral("the settings of computer %1")
            .arg(Hive::ComputerFolderName(strComputer).value_or(strComputer));
    }
    return {};
}

} // namespace

namespace Hive {

std::optional<QString> ComputerFolderName(const QString& strComputer)
{
    // " pc1 " becomes "PC1"; "." and ".." are refused as folder names that lead out of the hosts
    // folder.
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
    // A name that CanonicalName refuses gives an empty folder.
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
        // An invalid computer name gives an empty path, which Refusal and Describe answer with
        // empty text.
        return strFolder.isEmpty() ? QString() : strFolder + QStringLiteral("/registry.hive");
    }
    }
    return {};
}

QString Refusal(RegHive hive, const QString& strComputer, bool bWrite)
{
    const QString strPath = Path(hive, strComputer);
    if (strPath.isEmpty())
        return {};
    // The file scope comes from the resolved hive, so a local Host hive is checked as the machine
    // hive.
    return SharedFiles::StoreRefusal(Settings(hive, strComputer), strPath,
                                     HiveFiles::ScopeOf(Resolve(hive, strComputer)), bWrite);
}

QString Describe(RegHive hive, const QString& strComputer, DWORD nError, bool bWrite)
{
    if (nError == ERROR_ACCESS_DENIED)
        return Refusal(hive, strComputer, bWrite);
    if (nError == ERROR_BUSY) {
        const QString strPath = Path(hive, strComputer);
        if (strPath.isEmpty())
            return {};
        QString strText =
            QStringLiteral("%1 in %2 are in use by another program; try again when it has finished.")
                .arg(Settings(hive, strComputer), strPath);
        // "the machine settings in …" becomes "The machine settings in …".
        strText[0] = strText[0].toUpper();
        return strText;
    }
    // For other errors the caller shows the error's own text.
    return {};
}

} // namespace Hive
