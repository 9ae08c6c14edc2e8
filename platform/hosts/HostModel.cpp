/*
 * Maps computer names of the host model onto folders and paths, identifies the local computer and
 * its user, and reads and writes the domain file. Names lose their leading backslashes and are
 * resolved by CanonicalName. The local computer is known by an empty name, by "." or by its host
 * name. ComputerFolder builds on CanonicalName, and MapComputerPath builds on ComputerFolder. The
 * domain file is tab-separated text that LoadDomain reads and SaveDomain rewrites whole.
 */
#include "platform/hosts/HostModel.h"

#include "platform/Locations.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/registry/Hive.h"
#include "platform/win32/LastError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace {

// Example: " \\PC1 " becomes "PC1". Forward slashes and inner backslashes are left alone.
QString WithoutBackslashes(const QString& strComputer)
{
    QString strName = strComputer.trimmed();
    while (strName.startsWith(u'\\'))
        strName.remove(0, 1);
    return strName;
}

bool IsBadPathCharacter(QChar ch)
{
    // Control characters and ':' are refused in every path part, so no drive letter or colon can
    // appear after the leading drive is removed.
    return ch.unicode() < 0x20 || ch == u':';
}

// The folder itself, or the nearest folder above it that exists, resolved through links.
QString CanonicalExisting(QString strPath)
{
    while (!strPath.isEmpty()) {
        const QFileInfo info(strPath);
        if (info.exists())
            return info.canonicalFilePath();
        const QString strParent = info.absolutePath();
        // For the root, absolutePath gives the root again, which ends the climb. When nothing
        // along the way exists, the result is an empty string.
        if (strParent == strPath)
            break;
        strPath = strParent;
    }
    return {};
}

// Needs exactly one dot with an unsigned number on each side. "6.1" gives 6 and 1, while "6",
// "6.1.2" and "6.x" fail.
bool ParseVersion(const QString& strVersion, DWORD& nMajor, DWORD& nMinor)
{
    const QStringList astrParts = strVersion.split(u'.');
    if (astrParts.size() != 2)
        return false;
    bool bMajor = false;
    bool bMinor = false;
    nMajor = astrParts[0].toUInt(&bMajor);
    nMinor = astrParts[1].toUInt(&bMinor);
    return bMajor && bMinor;
}

} // namespace

namespace Hosts {

QString LocalComputerName()
{
    char szHost[HOST_NAME_MAX + 1] = {};
    // One byte is held back so the array stays NUL-terminated even when the name fills the buffer.
    // A failure or an empty name gives "LOCALHOST".
    if (::gethostname(szHost, sizeof(szHost) - 1) != 0 || szHost[0] == '\0')
        return QStringLiteral("LOCALHOST");
    QString strName = QString::fromLocal8Bit(szHost);
    // Only the part before the first dot is kept, then upper-cased: "pc1.example.lan" gives "PC1".
    // A name beginning with a dot is kept whole.
    const qsizetype nDot = strName.indexOf(u'.');
    if (nDot > 0)
        strName.truncate(nDot);
    return strName.toUpper();
}

QString CurrentUserName()
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* pResult = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &pResult) == 0 && pResult)
        return QString::fromLocal8Bit(pResult->pw_name);
    // An account without an entry in the user database (as in some containers).
    return qEnvironmentVariable("USER");
}

QString CurrentAccountName()
{
    // Example: "PC1\alice", clipped to 512 characters.
    return (LocalComputerName() + u'\\' + CurrentUserName()).left(512);
}

bool RunsAsSuperUser()
{
    return ::geteuid() == 0;
}

bool IsLocalComputer(const QString& strComputer)
{
    const QString strName = WithoutBackslashes(strComputer);
    // The comparison ignores case, so when the local computer is PC1, both "pc1" and "\\PC1" name
    // it.
    return strName.isEmpty() || strName == u"." ||
           strName.compare(LocalComputerName(), Qt::CaseInsensitive) == 0;
}

std::optional<QString> CanonicalName(const QString& strComputer)
{
    if (IsLocalComputer(strComputer))
        return LocalComputerName();
    // Any other name goes to Hive::ComputerFolderName. When that gives no result, ComputerFolder
    // and CreateComputer return ERROR_INVALID_COMPUTERNAME.
    return Hive::ComputerFolderName(WithoutBackslashes(strComputer));
}

DWORD ComputerFolder(const QString& strComputer, QString& strFolder, bool bCreate)
{
    strFolder.clear();
    const std::optional<QString> strName = CanonicalName(strComputer);
    if (!strName)
        return ERROR_INVALID_COMPUTERNAME;
    const QString strPath = Hive::HostFolder(*strName);
    // The local computer's folder is made only on request; without bCreate it is returned even
    // when it does not exist yet. Another computer counts as present only when its folder is a
    // directory.
    if (IsLocalComputer(*strName)) {
        if (bCreate) {
            if (const DWORD nError = SharedFiles::EnsureFolder(strPath, FileScope::Machine))
                return nError;
        }
    } else if (!QFileInfo(strPath).isDir()) {
        return ERROR_BAD_NETPATH;
    }
    strFolder = strPath;
    return ERROR_SUCCESS;
}

DWORD CreateComputer(const QString& strComputer)
{
    const std::optional<QString> strName = CanonicalName(strComputer);
    if (!strName)
        return ERROR_INVALID_COMPUTERNAME;
    const QString strHosts = QFileInfo(Hive::HostFolder(*strName)).absolutePath();
    // The hosts folder above the computer's folder is ensured first, so both folders get the
    // machine-wide mode.
    if (const DWORD nError = SharedFiles::EnsureFolder(strHosts, FileScope::Machine))
        return nError;
    return SharedFiles::EnsureFolder(Hive::HostFolder(*strName), FileScope::Machine);
}

DWORD MapComputerPath(const QString& strComputer, const QString& strPath, QString& strLocal)
{
    strLocal.clear();
    QString strFolder;
    if (const DWORD nError = ComputerFolder(strComputer, strFolder))
        return nError;
    QString strRest = strPath.trimmed();
    // A leading drive letter is dropped: "C:\Windows\win.ini" maps to the computer's folder plus
    // "/Windows/win.ini".
    if (strRest.size() >= 2 && strRest[1] == u':' && strRest[0].isLetter())
        strRest.remove(0, 2);
    QStringList astrParts;
    for (const QString& strPart : strRest.replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts)) {
        // The split skips empty parts, but "." and ".." are refused, so a path cannot name its way
        // out of the computer's folder.
        if (strPart == u"." || strPart == u".." ||
            std::any_of(strPart.begin(), strPart.end(), IsBadPathCharacter))
            return ERROR_INVALID_NAME;
        astrParts.append(strPart);
    }
    // A path with no parts left, such as "C:\" or an empty one, names no file.
    if (astrParts.isEmpty())
        return ERROR_INVALID_NAME;
    const QString strMapped = strFolder + u'/' + astrParts.join(u'/');
    // A link inside the computer's folder must not carry the path elsewhere.
    const QString strRoot = CanonicalExisting(strFolder);
    const QString strReached = CanonicalExisting(QFileInfo(strMapped).absolutePath());
    // When the computer's folder does not exist, there is no root to compare against and this
    // check is passed over.
    if (!strRoot.isEmpty() && strReached != strRoot && !strReached.startsWith(strRoot + u'/'))
        return ERROR_INVALID_NAME;
    strLocal = strMapped;
    return ERROR_SUCCESS;
}

QString DomainFilePath()
{
    return Locations::MachineRoot() + QStringLiteral("/hosts/domain.txt");
}

DWORD LoadDomain(DomainInfo& domain)
{
    domain = DomainInfo();
    QFile file;
    if (const DWORD nError = SharedFiles::OpenForReading(DomainFilePath(), file))
        return nError;
    const std::optional<QByteArray> bytes = SharedFiles::ReadAtMost(file, MAX_HOSTS_FILE_BYTES);
    if (!bytes)
        return ERROR_INVALID_DATA;
    for (QString strLine : QString::fromUtf8(*bytes).split(u'\n')) {
        if (strLine.endsWith(u'\r'))
            strLine.chop(1);
        if (strLine.trimmed().isEmpty() || strLine.startsWith(u'#'))
            continue;
        const QStringList astrFields = strLine.split(u'\t');
        // A domain line must have exactly two fields. A "domain" line with more falls through to
        // the member check and is refused.
        if (astrFields[0] == u"domain" && astrFields.size() == 2) {
            domain.strName = astrFields[1];
            continue;
        }
        DomainMember member;
        bool bType = false;
        // A line that is neither a domain line nor a member line makes the whole load fail with
        // ERROR_INVALID_DATA.
        if (astrFields[0] != u"member" || astrFields.size() != 5 || astrFields[1].isEmpty())
            return ERROR_INVALID_DATA;
        member.strName = astrFields[1];
        // Base 0 accepts the type as SaveDomain writes it, "0x" followed by hex digits, and also
        // plain decimal.
        member.nType = astrFields[2].toUInt(&bType, 0);
        if (!bType || !ParseVersion(astrFields[3], member.nVersionMajor, member.nVersionMinor))
            return ERROR_INVALID_DATA;
        member.strComment = astrFields[4];
        domain.members.append(member);
    }
    return ERROR_SUCCESS;
}

DWORD SaveDomain(const DomainInfo& domain)
{
    // Tabs and line ends would break the fields and lines apart.
    const auto clean = [](QString str) {
        for (QChar& ch : str) {
            if (ch == u'\t' || ch == u'\n' || ch == u'\r')
                ch = u' ';
        }
        return str;
    };
    QString strText = QStringLiteral("# The domain of the host model and its member computers\n");
    strText += QStringLiteral("domain\t") + clean(domain.strName) + u'\n';
    for (const DomainMember& member : domain.members) {
        // Example: type 4 and version 6.1 are written as the tab-separated fields "member", the
        // name, "0x00000004", "6.1" and the comment.
        strText += QStringLiteral("member\t") + clean(member.strName) + QStringLiteral("\t0x") +
                   QString::number(member.nType, 16).rightJustified(8, u'0') + u'\t' +
                   QString::number(member.nVersionMajor) + u'.' + QString::number(member.nVersionMinor) +
                   u'\t' + clean(member.strComment) + u'\n';
    }
    const QString strPath = DomainFilePath();
    // The folder above the domain file is created first, so the file can be written on a fresh
    // model.
    if (const DWORD nError = SharedFiles::EnsureFolder(QFileInfo(strPath).absolutePath(), FileScope::Machine))
        return nError;
    return AtomicWriteFile(strPath, strText.toUtf8());
}

} // namespace Hosts
