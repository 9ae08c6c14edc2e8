// Where the registry hives live. Every hive is one SQLite file; these functions are the one
// place that names those files.
//
//   machine   <MachineRoot>/registry/machine.hive   HKEY_LOCAL_MACHINE of this machine
//   volatile  <RuntimeRoot>/registry/volatile.hive  its volatile keys (gone with the runtime folder)
//   user      <UserConfigRoot>/user.hive            HKEY_CURRENT_USER
//   host      <MachineRoot>/hosts/<COMPUTER>/registry.hive
//                                                   HKEY_LOCAL_MACHINE of one computer of the host model;
//                                                   for the local computer, the machine hive
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <optional>

enum class RegHive
{
    Machine,
    Volatile,
    User,
    Host,
};

namespace Hive {

// A computer name as the host model files it (upper case), or nothing when the name could
// leave the hosts folder or is not a computer name at all.
std::optional<QString> ComputerFolderName(const QString& strComputer);

// The folder of one computer of the host model (platform/hosts/HostModel.h): its hive, its event
// logs and its files. Empty when the name is not a valid computer name; ".", an empty name and
// leading backslashes are taken as the host model takes them.
QString HostFolder(const QString& strComputer);

// The hive that holds a hive's keys: the machine hive for the Host hive of the local computer,
// else the hive itself. The one place that decides it.
RegHive Resolve(RegHive hive, const QString& strComputer);

// The file of a hive; strComputer names the computer of a Host hive and is ignored otherwise.
// Empty for a Host hive whose computer name is not valid.
QString Path(RegHive hive, const QString& strComputer = {});

// Why this process may not read the hive (or, with bWrite, change it), as a sentence that names
// the file and says how to be let in; empty when the files allow it (a hive not made yet too).
QString Refusal(RegHive hive, const QString& strComputer, bool bWrite);
// A sentence for a hive operation that failed with nError when the hive itself is the cause: the
// Refusal for ERROR_ACCESS_DENIED, or that another program holds the hive (ERROR_BUSY); else
// empty, and the error's own text says it.
QString Describe(RegHive hive, const QString& strComputer, DWORD nError, bool bWrite);

} // namespace Hive
