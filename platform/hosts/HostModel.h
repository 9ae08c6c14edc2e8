// The computers of the domain, kept as a folder tree. Every computer has a folder below
// <machine root>/hosts (Hive::HostFolder) that holds its registry hive ("registry.hive"), its
// event logs ("eventlog/") and whatever files paths on that computer name; the domain file
// <machine root>/hosts/domain.txt names the domain and lists its members.
//
// The local computer is this machine. Its name is the host name; "." and an empty name mean it
// too. Its registry is the machine hive (HKEY_LOCAL_MACHINE), so that what this machine's
// programs register is what a reader of "the local computer" finds; its folder is made when
// something is first stored there. Any other computer exists when its folder does: a member of
// the domain file without a folder is a computer that cannot be reached.
//
// Computer names may be given with the two leading backslashes of a network name ("\\PC1").
// Names, and paths built from them, never lead out of the hosts folder.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>

#include <optional>

namespace Hosts {

// This machine's computer name: the host name up to its first ".", in upper case.
QString LocalComputerName();
// The login name of the account this process runs as; empty when the system cannot tell.
QString CurrentUserName();
// The account as the event log and the journals name it, "COMPUTER\login", at most 512 characters.
QString CurrentAccountName();
// Whether this process runs with the superuser's rights (effective user root).
bool RunsAsSuperUser();

// Whether the name means this machine: empty, ".", or its name in any case, with or without
// leading backslashes.
bool IsLocalComputer(const QString& strComputer);
// The name as the host model files it: without leading backslashes, the local name for "." and
// an empty name, upper case. Nothing when it is no computer name (it holds a path separator or
// another character that Windows refuses in computer names, or is "..").
std::optional<QString> CanonicalName(const QString& strComputer);

// The computer's folder. ERROR_INVALID_COMPUTERNAME for a name that is none, ERROR_BAD_NETPATH
// for a computer that the host model does not hold. The local computer's folder is given even
// before it exists; bCreate makes it (for a writer).
DWORD ComputerFolder(const QString& strComputer, QString& strFolder, bool bCreate = false);
// Adds a computer to the host model: makes its folder. For setting up a model and for tests.
DWORD CreateComputer(const QString& strComputer);

// A path on a computer ("C:\Logs\Backup.evt", "eventlog\x.evt") as a path inside its folder:
// a drive ("C:") and leading separators are dropped, "\" and "/" both separate, and the parts
// are used as they are written (case matters). ERROR_INVALID_NAME for an empty path, a part "."
// or "..", a control character or a ":" after the drive, and for a path whose existing folders
// lead out of the computer's folder through a link.
DWORD MapComputerPath(const QString& strComputer, const QString& strPath, QString& strLocal);

// One member of the domain: its name and what the server information of the member says.
struct DomainMember
{
    QString strName;
    DWORD nType = 0; // server type bits
    DWORD nVersionMajor = 0;
    DWORD nVersionMinor = 0;
    QString strComment;
};

struct DomainInfo
{
    QString strName;
    QList<DomainMember> members;
};

// The domain file. Lines (UTF-8, tabs between the fields, "#" begins a comment line):
//     domain<TAB>NAME
//     member<TAB>NAME<TAB>TYPE<TAB>MAJOR.MINOR<TAB>COMMENT     (TYPE in hexadecimal, 0x...)
QString DomainFilePath();

// The largest hosts file (the domain's list, the accounts) that is read: thousands of entries.
inline constexpr qint64 MAX_HOSTS_FILE_BYTES = 4 * 1024 * 1024;
// ERROR_FILE_NOT_FOUND (and an empty domain) without a file; ERROR_INVALID_DATA for a line that
// cannot be read.
DWORD LoadDomain(DomainInfo& domain);
// Replaces the file as a whole.
DWORD SaveDomain(const DomainInfo& domain);

} // namespace Hosts
