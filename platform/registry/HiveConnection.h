// Each thread's connections to the hive files, kept from one operation to the next: every
// connection with its statements prepared once, the ids of the keys it has looked up, and what
// the hive file allowed when it was last checked; and the batches (CRegistryBatch) open in the
// thread. For RegKey.cpp only.
#pragma once

#include "platform/registry/Hive.h"
#include "platform/sqlite/SqliteDb.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>

inline constexpr qint64 ROOT_KEY_ID = 1;

// How long a drop of stale copies after a write (or a flush) waits for other connections: honest
// writers hold the hive for microseconds; a reader that holds it longer (any account may open the
// hive and keep a read open) is not waited for: the drop is tried again later.
inline constexpr std::chrono::milliseconds STALE_DROP_WAIT{20};

// A key path or value name as the hive compares it: in upper case (names ignore case).
QString Folded(QStringView str);

// The statements of the registry, prepared on a connection when it first needs them.
enum class HiveSql
{
    Begin,
    BeginWrite,
    Commit,
    Rollback,
    StartRead,
    FindKey,
    InsertKey,
    SubKeys,
    SelectValue,
    InsertValue,
    UpdateValue,
    IncrementValue,
    DeleteValue,
    Values,
    Count,
};

class CHiveConnection
{
public:
    CHiveConnection(const QString& strPath, const QByteArray& path);
    ~CHiveConnection();
    CHiveConnection(const CHiveConnection&) = delete;
    CHiveConnection& operator=(const CHiveConnection&) = delete;

    // Null until Open.
    sqlite3* Db() const { return m_pDb; }
    const QByteArray& FilePath() const { return m_path; }
    // Whether the hive file's mode lets this process write it.
    bool Writable() const { return m_bWritable; }

    // Checks what the file allows this process when it is new to the connection or its owner,
    // group or mode changed since the last check: ERROR_ACCESS_DENIED when it may not be read.
    DWORD CheckFile(const struct stat& st);
    // Whether the file is the one the connection has open.
    bool IsFile(const struct stat& st) const;
    // Connects to the checked file (st), setting up a new hive when it is writable.
    void Open(RegHive hive, const struct stat& st);

    // The statement, prepared at its first use; the object resets it when it goes.
    CStatement Statement(HiveSql sql);

    // The id of the key at the path (components separated by a backslash, as CRegKey keeps it),
    // or nothing when the key does not exist. Call inside a transaction.
    std::optional<qint64> FindKey(const QString& strPath);
    // The id remembered for the path, if any; right only while SameDataVersion holds.
    std::optional<qint64> RememberedKey(const QString& strPath) const;
    void RememberKey(const QString& strPath, qint64 nId);
    // After keys were deleted, or a transaction that may have made keys was rolled back.
    void ForgetKeys();

    // Inside a read of the hive (a transaction, or a statement that has been stepped): whether
    // the hive is as this connection last saw it, nobody else having committed since. When not,
    // the ids remembered are forgotten (another connection may have deleted keys).
    bool SameDataVersion();

    // A transaction of its own, its ids checked with SameDataVersion.
    void BeginTransaction(bool bWrite);
    // Commits, or rolls back (a write transaction; quietly, and forgetting the ids remembered).
    void EndTransaction(bool bWrite, bool bCommit);

    // Inside a write transaction that replaced or removed a secret: older copies of it (protected
    // ones; plain ones in a hive written before secrets were protected) stay in the log and in the
    // hive file until the log is written back and cut. The hive itself keeps the note, so that the
    // next writer of any process drops them when this one cannot.
    void NoteStaleCopies();
    // Writes the log back into the hive file and cuts it to nothing, so that the older versions of
    // changed pages it holds are gone, waiting at most `wait` for other connections. Outside a
    // transaction. ERROR_BUSY while readers of an older version hold the log: the drop stays due,
    // and is tried again after the next write of the hive and when the connection closes.
    DWORD DropStaleCopies(std::chrono::milliseconds wait);
    // Whether this connection knows of older copies still to drop.
    bool StaleCopiesDue() const { return m_bStaleCopiesDue; }

    // The new value of the last REG_DWORD that HiveSql::IncrementValue changed.
    quint32 IncrementedValue() const { return m_nIncremented; }

    // Inside a batch of this thread: its transaction takes in every operation on the hive.
    bool InBatch() const { return m_bInBatch; }
    void SetInBatch(bool bInBatch) { m_bInBatch = bInBatch; }

private:
    unsigned int DataVersion() const;
    void ReleaseWriterTurn();

    sqlite3* m_pDb = nullptr;
    QByteArray m_path;
    std::array<sqlite3_stmt*, static_cast<size_t>(HiveSql::Count)> m_statements{};
    QHash<QString, qint64> m_keys;
    // SQLite's count of the changes to the file (by any connection) when this connection last
    // looked, or after its own last commit; nothing after a rollback.
    std::optional<unsigned int> m_nDataVersion;
    bool m_bInBatch = false;
    // The open write transaction noted stale copies; another connection had committed since this
    // one last knew whether the hive's note of stale copies was there.
    bool m_bStaleNotedInTransaction = false;
    bool m_bOthersCommitted = false;
    std::optional<unsigned int> m_nStaleKnownVersion;
    bool m_bStaleCopiesDue = false;
    bool m_bDroppingStaleCopies = false;
    quint32 m_nIncremented = 0;
    // Shared by the connections of this process to the file; held from the begin of a write
    // transaction to its end.
    std::shared_ptr<std::timed_mutex> m_pWriterTurn;
    bool m_bWriterTurn = false;

    // The hive file as it was checked: a file at another inode is another hive, and a change of
    // its owner, group or mode is checked again. The process's own ids are taken as they were.
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
    mode_t m_nMode = 0;
    uid_t m_nOwner = 0;
    gid_t m_nGroup = 0;
    bool m_bChecked = false;
    bool m_bReadable = false;
    bool m_bWritable = false;
};

// What to do when the hive file does not exist yet.
enum class Missing
{
    Absent,          // ERROR_FILE_NOT_FOUND: as good as an empty hive
    CreateIfAllowed, // create it (with its top keys) when this user may, else as Absent
    Create,          // create it, or fail
};

// The connection of this thread to the hive, checked for this operation: the file is still the
// one connected to (else it is connected anew), and this process may still read it. Inside a
// batch of the thread, the batch's connection as it is, or the error that keeps the batch from
// going on. The connection stays valid until the next call for the same hive.
DWORD AcquireHive(RegHive hive, const QString& strComputer, Missing missing, CHiveConnection*& pHive);
// Closes the thread's connections, unless a batch of the thread is open.
void CloseThreadConnections();

// One operation's transaction on a connection. A writer takes the write lock at once, so that two
// writers never deadlock on an upgrade. Inside a batch the operation is part of the batch's
// transaction, and this object does nothing.
class CHiveTransaction
{
public:
    CHiveTransaction(CHiveConnection& hive, bool bWrite);
    // Rolls back a write transaction that was not committed; ends a read transaction.
    ~CHiveTransaction();
    CHiveTransaction(const CHiveTransaction&) = delete;
    CHiveTransaction& operator=(const CHiveTransaction&) = delete;

    void Commit();

private:
    CHiveConnection& m_hive;
    bool m_bWrite;
    bool m_bOpen = false;
};

// The batches open in this thread, by hive file.
namespace HiveBatches {

// Opens a batch on the hive (a savepoint of the batch open on it, if any); nSerial names it for
// End. The result is why it could not begin: its operations then fail with the same code.
DWORD Begin(RegHive hive, const QString& strComputer, quint64& nSerial);
// Ends the batch: commits it (bCommit, and no change in it failed) or undoes it. Gives the
// result of the commit: ERROR_SUCCESS, the first failure, or why the batch could not begin.
DWORD End(quint64 nSerial, bool bCommit);
// Marks the thread's batch on the hive failed when a change to the hive failed (nothing to
// delete is no failure); gives nResult back.
DWORD NoteChange(RegHive hive, const QString& strComputer, DWORD nResult);

} // namespace HiveBatches
