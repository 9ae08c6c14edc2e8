#include "platform/registry/Hive.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/HiveFiles.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace {

// Characters that Windows refuses in a computer name; a path separator among them keeps the
// name inside the hosts folder.
bool IsForbidden(QChar ch)
{
    return ch.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(ch);
}

// What the hive holds, as the sentences name it.
QString Settings(RegHive hive, const QString& strComputer)
{
    switch (Hive::Resolve(hive, strComputer)) {
    case RegHive::Machine:
    case RegHive::Volatile:
        return QStringLiteral("the machine settings");
    case RegHive::User:
        return QStringLiteral("the user settings");
    case RegHive::Host:
        return QStringLiteral("the settings of computer %1")
            .arg(Hive::ComputerFolderName(strComputer).value_or(strComputer));
    }
    return {};
}

// How an account is let in to a hive that the file (st, when it could be looked at) keeps from it.
QString HowToBeLetIn(RegHive hive, const QString& strPath, const struct stat* pStat, bool bWrite)
{
    const char* const pGroup = TARVEX_ADMIN_GROUP;
    std::optional<gid_t> adminGroup;
    if (hive != RegHive::User)
        adminGroup = AdminGroupId();
    // Root has the owner's rights: a file that refuses its owner refuses everybody.
    if (pStat && (pStat->st_mode & (bWrite ? S_IWUSR : S_IRUSR)) == 0)
        return QStringLiteral(
                   "its permission bits refuse that to everybody, root too (an administrator allows it "
                   "with chmod %1 '%2'*)")
            .arg(QLatin1String(adminGroup ? "ug+rw" : "u+rw"), strPath);
    if (hive == RegHive::User)
        return QStringLiteral("the file belongs to another account");
    if (!adminGroup)
        return QStringLiteral(
                   "ask an administrator to create the group %1 and add your account to it (or run as root)")
            .arg(QLatin1String(pGroup));
    const mode_t nGroupRights = bWrite ? S_IRGRP | S_IWGRP : S_IRGRP;
    if (pStat && (pStat->st_gid != *adminGroup || (pStat->st_mode & nGroupRights) != nGroupRights))
        return QStringLiteral(
                   "ask an administrator to give the files to the group %1 (chgrp %1 '%2'* && chmod g+rw "
                   "'%2'*) and add your account to it (or run as root)")
            .arg(QLatin1String(pGroup), strPath);
    return QStringLiteral(
               "ask an administrator to add your account to the group %1 and log in again (or run as root)")
        .arg(QLatin1String(pGroup));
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

QString Refusal(RegHive hive, const QString& strComputer, bool bWrite)
{
    const QString strPath = Path(hive, strComputer);
    if (strPath.isEmpty())
        return {};
    struct stat st;
    const bool bFound = ::stat(QFile::encodeName(strPath).constData(), &st) == 0;
    // A folder on the way that may not be entered keeps the account out as well.
    if (!bFound && errno != EACCES)
        return {};
    const RegHive resolved = Resolve(hive, strComputer);
    const QString strSettings = Settings(hive, strComputer);
    if (!bFound || !HiveFiles::Grants(st, false))
        return QStringLiteral("You may not read %1 in %2: %3.")
            .arg(strSettings, strPath, HowToBeLetIn(resolved, strPath, bFound ? &st : nullptr, false));
    if (bWrite && !HiveFiles::Grants(st, true))
        return QStringLiteral("You may not change %1 in %2: %3.")
            .arg(strSettings, strPath, HowToBeLetIn(resolved, strPath, &st, true));
    return {};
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
        strText[0] = strText[0].toUpper();
        return strText;
    }
    return {};
}

} // namespace Hive
