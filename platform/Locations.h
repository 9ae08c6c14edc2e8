// Where the programs keep their state on this machine. The one source of every folder:
// CAppPaths in Common and the stand-ins in platform/ build their paths from these roots.
//
// TARVEX_ROOT moves all machine-wide state (hives, host model, data folders, logs and the
// volatile state) to another folder; tests give every process its own. Per-user state follows
// the XDG variables.
#pragma once

#include <QString>

namespace Locations {

// Machine-wide state: TARVEX_ROOT; else /var/lib/tarvex when this user may write there; else
// "tarvex" under XDG_DATA_HOME (~/.local/share).
QString MachineRoot();

// Machine-wide state that must not survive a reboot (the volatile hive): "run" under
// TARVEX_ROOT when it is set; else /run/tarvex when this user may write there; else "tarvex"
// under XDG_RUNTIME_DIR (or the temporary folder when that is not set).
QString RuntimeRoot();

// Per-user settings: "tarvex" under XDG_CONFIG_HOME (~/.config).
QString UserConfigRoot();

// Per-user data: "tarvex" under XDG_DATA_HOME (~/.local/share).
QString UserDataRoot();

// The user's documents folder (XDG_DOCUMENTS_DIR's usual place, ~/Documents, or the home folder).
QString DocumentsFolder();

// The temporary folder (TMPDIR or /tmp).
QString TempFolder();

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const QString& strPath);

} // namespace Locations
