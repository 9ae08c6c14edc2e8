// Where the programs keep their state on this machine. The one source of every folder:
// CAppPaths in Common and the stand-ins in platform/ build their paths from these roots.
//
// TARVEX_ROOT moves all machine-wide state (hives, host model, data folders, logs and the
// volatile state) to another folder; tests give every process its own. Per-user state follows
// the XDG variables.
#pragma once

#include <QString>

// The Windows special-folder ids that the programs ask for (SpecialFolder below maps them).
enum : int
{
    CSIDL_PERSONAL = 0x0005,
    CSIDL_APPDATA = 0x001A,
    CSIDL_COMMON_APPDATA = 0x0023,
};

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

// The user's private temporary folder: "tarvex-<uid>" in the temporary folder, created with mode
// 0700. An existing one is used only when it is a real folder of this user (then closed to
// everyone else); a planted link or another user's folder is passed over for a fresh private
// folder with a unique name. Empty when no folder can be made.
QString UserTempFolder();

// The full path of the running executable; empty when the system cannot tell.
QString ProgramPath();

// The program's read-only data installed with it (the defaults that are copied to the data
// folders on first use): TARVEX_DATA_DIR when it is set; else "share/tarvex" beside the
// executable's folder, as the installed tree (bin/, share/tarvex/) and the build tree have it.
QString InstalledDataFolder();

// The place of a special folder: CSIDL_APPDATA the user's data root, CSIDL_COMMON_APPDATA the
// machine root, CSIDL_PERSONAL the documents folder. Empty for any other id.
QString SpecialFolder(int nFolder);

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const QString& strPath);

// Gives the ODBC driver manager its system folder (ODBCSYSINI: the system data sources in its
// odbc.ini, the drivers in its odbcinst.ini) for the rest of the process. Under a moved root
// (TARVEX_ROOT) that is "odbc" under the root, so that a test, a trial run or a second root never
// adds data sources to the machine's list; its odbcinst.ini is a link to the machine's, so the
// installed drivers are found by name as before. Without TARVEX_ROOT, or with ODBCSYSINI set,
// the environment is left as it is. The driver manager reads ODBCSYSINI once, when it is first
// used: the ODBC layer calls this before each use, and only the first call does anything.
void UseOdbcSystemFolder();

} // namespace Locations
