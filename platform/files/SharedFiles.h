// Files kept for the whole machine (registry hives, event logs, the host model, the machine key,
// the embedded databases) or for one user alone, and who may use them. The product's admin group
// shares the machine-wide files; where the system has no such group, they are their owner's.
// A file's permission bits are read as its access list, for root too, so that a store made
// read-only refuses writes to everybody.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

class QFile;

// The product's admin group: its members administer the machine-wide files.
inline constexpr const char* TARVEX_ADMIN_GROUP = "tarvex";

// The group id of the admin group, or nothing when the system has no such group.
std::optional<gid_t> AdminGroupId();
// Whether the account belongs to the admin group (as its primary group or as a member).
bool IsAdminMember(uid_t nUser, gid_t nAdminGroup);

// Who may use a file, and the modes that say so. Folders get the setgid bit with the group, so
// that files made inside belong to the group too. Without the group, the owner alone writes.
enum class FileScope
{
    User,           // the user's alone: 0600, folders 0700
    Machine,        // read by everybody, written by the admin group: 0664, folders 2775
                    // (without the group 0644, 0755)
    AdminRead,      // read by the admin group, nobody else: 0640, folders 2750 (else 0600, 0700)
    AdminReadWrite, // read and written by the admin group, nobody else: 0660, folders 2770
                    // (else 0600, 0700)
};

namespace SharedFiles {

// Creates the folder with the scope's mode when it is missing; missing parents get the user's
// folder mode for a user folder, else the machine-wide folder mode.
DWORD EnsureFolder(const QString& strFolder, FileScope scope);
// Creates an empty file exclusively with the scope's mode, never through a link; when the name
// is taken, ERROR_ALREADY_EXISTS with bMustBeNew, else ERROR_SUCCESS. The folder must exist.
DWORD CreateFile(const QString& strPath, FileScope scope, bool bMustBeNew = false);
// Creates a new file holding the bytes with the scope's mode, never replacing or following
// anything at the name (ERROR_FILE_EXISTS when it is taken); written through to the disk. On a
// failure nothing is left at the name.
DWORD CreateNewFile(const QString& strPath, FileScope scope, QByteArrayView bytes);
// Whether the bits of a file grant this process reading (or writing).
bool Grants(const struct stat& st, bool bWrite);

// What a program found in a folder that it writes its own files in.
struct FolderCheck
{
    // ERROR_ACCESS_DENIED: others may add, replace or remove files there, and the folder is not
    // this process's to put right. Other codes: the folder cannot be used at all.
    DWORD nError = ERROR_SUCCESS;
    // Why others could write there (also when the folder has been put right).
    QString strProblem;
    // The folder was this process's own and now has the scope's folder mode and group.
    bool bPutRight = false;
};

// Checks an existing folder before the program writes files there: a link planted in a folder
// that others may write would make the program write wherever the link points. Others may
// write when the folder is writable by everybody (a sticky bit is no help: a name taken first
// stays taken), writable by a group other than the admin group, or belongs to an account that
// is neither root, this process's, nor a member of the admin group. A folder of this process's
// own account is then given the scope's folder mode (and the admin group); any other is left
// alone and refused. The folder is opened once and checked and changed through that handle.
FolderCheck SecureFolder(const QString& strFolder, FileScope scope);

// What SecureFolderChain found: the check of the folder that failed (of the last one when none
// failed), that folder's path, and the problems of the folders that were put right on the way.
struct FolderChainCheck
{
    FolderCheck check;
    QString strFolder;
    QStringList astrPutRight;
};

// Makes or enters strRoot/astrNames[0]/astrNames[1]/... in turn and checks each folder as
// SecureFolder does, stopping at the first that fails. The root is opened as SecureFolder opens
// a folder, but one with the sticky bit (such as /tmp) is refused, never closed to the others
// who share it. Every folder below is opened from the handle of the one above and never through a
// link (a link at its name fails with ERROR_ACCESS_DENIED, "... is a link"), and a missing one is
// made with the scope's folder mode. Once it succeeds, nobody but the trusted accounts can change
// what the path below the root leads to.
FolderChainCheck SecureFolderChain(const QString& strRoot, const QStringList& astrNames, FileScope scope);

// Opens a file for appending into the closed QFile, never through a link: a new file is made
// with the scope's mode; an existing one must be a plain file with no other name (a hard link)
// and is given the scope's mode when it is this process's own. Returns ERROR_SUCCESS, else the
// error with strProblem saying what is wrong ("... is a link").
DWORD OpenForAppend(const QString& strPath, FileScope scope, QFile& file, QString& strProblem);
// Opens a file for writing from its start into the closed QFile, as OpenForAppend does, and
// empties it; an existing file must be this process's own, so that what is written never goes
// into a file that somebody else may read. FileScope::User gives the files that only their
// user may read.
DWORD OpenForRewrite(const QString& strPath, FileScope scope, QFile& file, QString& strProblem);

// A folder that this process has just made for itself, held open. Its files are made through the
// handle, so they stay in it whatever later happens to its name: where others may write in the
// folder above, they could rename it and put a link in its place.
class CNewFolder
{
public:
    // A name passed over because something was there already, and why ("... is a link", "... was
    // not made by this run"). bOthers: a link, or what another account put there.
    struct PASSED_OVER
    {
        QString strWhy;
        bool bOthers = false;
    };

    CNewFolder() = default;
    ~CNewFolder();
    CNewFolder(CNewFolder&& other) noexcept;
    CNewFolder& operator=(CNewFolder&& other) noexcept;

    // Makes the folder strName in the folder strParent. When the name is taken, by anything,
    // "strName (2)" up to "strName (9)" are tried, then the name with a random ending that nobody
    // can make in advance, a bounded number of times. What stands at a taken name is never
    // entered, followed or removed. The parent is the user's choice; it is opened as
    // SecureFolderChain opens its root (a link of another account is refused). It may be shared
    // with other accounts only where they cannot move the new folder: a parent that others may
    // write without the sticky bit, or that belongs to another account, is refused
    // (ERROR_ACCESS_DENIED, "... may be written by everybody" in SecureFolder's words) and never
    // changed, as the user may share it on purpose.
    static CNewFolder Make(const QString& strParent, const QString& strName, FileScope scope);

    // ERROR_SUCCESS when the folder was made, else why not in GetProblem.
    DWORD GetError() const { return m_nError; }
    const QString& GetProblem() const { return m_strProblem; }
    // The path of the folder made.
    const QString& GetPath() const { return m_strPath; }
    const std::vector<PASSED_OVER>& GetPassedOver() const { return m_aPassedOver; }

    // Makes the new file strName in the folder with the scope's mode and opens it for writing into
    // the closed QFile. A name that is taken, by a link too, is ERROR_FILE_EXISTS: nothing is
    // followed or replaced. strProblem says what is wrong.
    DWORD NewFile(const QString& strName, FileScope scope, QFile& file, QString& strProblem) const;

    // Where the folder is now: a path that leads to this very folder, for showing it or handing
    // it to another program. Where others may write in the folder above, they can move it away
    // and put a link at its name, and the path it was made at then leads to what they chose.
    struct LOCATION
    {
        DWORD nError = ERROR_SUCCESS; // else no path leads to the folder (strProblem says why)
        QString strPath;
        bool bMoved = false; // not at the path it was made at
        QString strProblem;
    };
    // The path it was made at when that still leads to it (links in the parent's path are the
    // user's; none at the folder's own name), else the path the system gives for the handle when
    // no step of it is a link and it leads to the folder. Checked now: what a path leads to can
    // change at any later moment.
    LOCATION Locate() const;

private:
    int m_fd = -1;
    DWORD m_nError = ERROR_INVALID_HANDLE;
    QString m_strProblem;
    QString m_strPath;
    std::vector<PASSED_OVER> m_aPassedOver;
};

// Opens an existing file for reading into the closed QFile without ever waiting. A name that a
// user picks or another account can replace may stand for a pipe (whose open waits for a writer),
// a device or a folder: only a plain file is opened, anything else is ERROR_ACCESS_DENIED with
// "... is not a plain file". A link at the name is followed. Returns ERROR_SUCCESS, else the error
// (ERROR_FILE_NOT_FOUND for a missing file) with *pstrProblem saying what is wrong when given.
DWORD OpenForReading(const QString& strPath, QFile& file, QString* pstrProblem = nullptr);

// The rest of an open file when it holds at most nMaxBytes, else std::nullopt (a file whose size
// is already over the bound is not read at all; else nothing more is read than one byte over).
// A file that another user or machine can write is never read whole without such a bound: it
// may be huge, or grow while it is read. What is held grows with what was read, never to the
// bound at once, so a large bound costs a small file nothing.
std::optional<QByteArray> ReadAtMost(QIODevice& file, qint64 nMaxBytes);

// ---- SQLite stores ----------------------------------------------------------------------------
// Every SQLite file the programs keep (registry hives, event logs, the embedded databases) is a
// store. Any account that may open a store's file, its -wal, -shm or -journal can hold a lock there
// that every other process then waits on: SQLite gives up a read after some ten seconds and a
// write after STORE_BUSY_TIMEOUT_MS. So a store is open to its owner and the admin group alone
// (FileScope::AdminReadWrite: 0660 group tarvex, else 0600), or to its user (FileScope::User).

// How long a store's user waits for a lock that another connection holds: a write holds its lock
// for well under a millisecond, so the wait ends only when a process hangs inside a transaction.
inline constexpr int STORE_BUSY_TIMEOUT_MS = 10000;

// Whether this process may read (or write) a store file with this status. The permission bits are
// the store's access list, for root too: root has the owner's rights, so that it reaches a store
// of another account and a store made read-only stays read-only for everybody.
bool StoreGrants(const struct stat& st, bool bWrite);

// Takes from the store's files (path, -wal, -shm, -journal) what the scope does not allow, where
// this process owns them or is root: every right of others, and the group's unless the file
// belongs to the admin group, which then has its owner's rights (whatever the file's group and
// group bits were). A name that is a link is left as it is (an administrator's). With
// bReplaceOpenShm (this process has no connection to the store), a -shm that others could open is
// removed when no SQLite connection of any process uses it: those who opened it before keep it
// open, and their locks with it. True when something was changed.
bool NarrowStore(const QByteArray& path, FileScope scope, bool bReplaceOpenShm);

// Why this process may not read the store (or, with bWrite, change it), as a sentence that names
// what it holds (strWhat: "the machine settings"), the file, and how to be let in; empty when the
// files allow it (a store not made yet too).
QString StoreRefusal(const QString& strWhat, const QString& strPath, FileScope scope, bool bWrite);

// This process's hold on a store for one connection, for as long as the connection is open.
class CStoreHold
{
public:
    CStoreHold() = default;
    ~CStoreHold();
    CStoreHold(CStoreHold&&) noexcept = default;
    CStoreHold& operator=(CStoreHold&& other) noexcept;
    CStoreHold(const CStoreHold&) = delete;
    CStoreHold& operator=(const CStoreHold&) = delete;

    // Narrows the store's files (NarrowStore) and then makes a connection with connect (which gives
    // ERROR_SUCCESS when it made one), holding the store for it. The process makes its connections
    // to one store one at a time, and replaces a -shm only while none of them is open: the close of
    // a handle of its own would drop the locks that its SQLite connections hold on the file.
    static DWORD Connect(const QString& strPath, FileScope scope, const std::function<DWORD()>& connect,
                         CStoreHold& hold);

private:
    struct STORE;
    std::shared_ptr<STORE> m_pStore;
};

// Tests that run as an ordinary user cannot give a folder to somebody else: they may make
// SecureFolder take another account for this process's own. Nothing while empty.
void SetOwnAccountForTests(std::optional<uid_t> account);

// What tests put in place of the system's admin group, so that both branches of the rules run on
// any machine: a group (one the test runs in, or not), or none. The system's group while empty.
struct ADMIN_GROUP_STAND_IN
{
    std::optional<gid_t> group;
};
void SetAdminGroupForTests(std::optional<ADMIN_GROUP_STAND_IN> standIn);

} // namespace SharedFiles
