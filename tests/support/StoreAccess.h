// The stores (hives, event logs, databases) as other accounts and other programs meet them.
#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>

// The account that other accounts' attempts run as.
inline constexpr uid_t NOBODY = 65534;
// The WAL write lock of SQLite's -shm (the byte a lock holder takes to hold up every writer).
inline constexpr off_t SHM_WRITE_LOCK_BYTE = 120;

// A child process that opens a file and holds a read lock on one of its bytes, as any program can
// with a file it may open: as another account, or as this one.
class CLockHolder
{
public:
    // As the account nUid (which needs root), else as this one. The child makes system calls only.
    CLockHolder(const QString& strFile, off_t nByte, std::optional<uid_t> nUid);
    ~CLockHolder();
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    // 0 while it holds the lock; the errno of its open; minus the errno of its lock.
    int Result() const { return m_nResult; }

private:
    int m_report[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_child = -1;
    int m_nResult = -1;
};

// Opens the test's temporary folders above the root to other accounts, as /var/lib is: only the
// files of the stores keep them out.
void OpenTheWayToTheRoot(const QString& strRoot);

// The mode a machine-wide store of this process has: 0660 where it can be given to the admin
// group (root, or a member), else 0600.
mode_t AdminStoreMode();
