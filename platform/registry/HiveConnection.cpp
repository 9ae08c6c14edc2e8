#include "platform/registry/HiveConnection.h"

#include "platform/files/SharedFiles.h"
#include "platform/registry/HiveFiles.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Writers wait for each other as long as for every other store.
constexpr int BUSY_TIMEOUT_MS = SharedFiles::STORE_BUSY_TIMEOUT_MS;
// Tries of the switch to the write-ahead log, 20 ms apart.
constexpr int JOURNAL_MODE_TRIES = 500;
constexpr int SCHEMA_VERSION = 1;
// The note that a hive's log still holds older copies of a secret: a row of the values table
// under a key id that no key has, so no enumeration shows it. Its data counts the changes that
// left copies, so that a drop takes away only the note it has seen.
constexpr qint64 STALE_COPIES_KEY_ID = 0;
const QString STALE_COPIES_NAME = QStringLiteral("STALE COPIES");
// How long a drop of stale copies waits when the connection closes (a short-lived tool's last
// chance to drop them; else the next writer does).
constexpr std::chrono::milliseconds STALE_DROP_WAIT_AT_CLOSE{500};
// A connection remembers the ids of at most this many key paths; a hive has far fewer keys that
// one process works with.
constexpr qsizetype MAX_REMEMBERED_KEYS = 1024;

using CHiveError = CSqliteError;
using Sqlite::Exec;
using Sqlite::UserVersion;

const char* const STATEMENTS[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // Starts the read transaction of a BEGIN at once, so that its version is known.
    "PRAGMA data_version",
    "SELECT id FROM keys WHERE path = ?1",
    "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY id",
    "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2",
    "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
    // An existing value keeps its name's spelling and its place in the enumeration. OR FAIL: the
    // one row changed needs no statement journal to undo it (nothing bound is ever NULL).
    "UPDATE OR FAIL vals SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2",
    // A REG_DWORD of four bytes plus ?3, in the one statement that reads and writes it.
    "UPDATE OR FAIL vals SET data = registry_dword_add(data, ?3)"
    " WHERE key = ?1 AND fold = ?2 AND type = 4 AND length(data) = 4",
    "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid",
};
static_assert(std::size(STATEMENTS) == static_cast<size_t>(HiveSql::Count));

// The folders of the machine-wide hives may be listed by everybody; their files may not be opened.
FileScope FolderScopeOf(RegHive hive)
{
    return hive == RegHive::User ? FileScope::User : FileScope::Machine;
}

void OpenDatabase(const QByteArray& path, RegHive hive, bool bWritable, sqlite3*& pDb);

DWORD CreateHiveFile(RegHive hive, const QString& strPath)
{
    const QString strFolder = QFileInfo(strPath).absolutePath();
    if (hive == RegHive::Host) {
        // A computer exists in the host model when its folder does; no folder is made up here.
        if (!QFileInfo(strFolder).isDir())
            return ERROR_BAD_NETPATH;
    } else if (const DWORD nError = SharedFiles::EnsureFolder(strFolder, FolderScopeOf(hive))) {
        return nError;
    }
    // A hive comes into place whole: it is made and set up under a name of its own, then linked to
    // its name, so that no other process ever opens it half made. A new SQLite file starts with the
    // rollback journal, which several processes setting up one file at once trip over (disk I/O
    // errors on its locks and its deleted journal).
    static std::atomic<unsigned> s_nSerial{0};
    const QString strNew = QStringLiteral("%1.new-%2-%3").arg(strPath).arg(::getpid()).arg(++s_nSerial);
    const QByteArray newPath = QFile::encodeName(strNew);
    DWORD nResult = SharedFiles::CreateFile(strNew, HiveFiles::ScopeOf(hive), true);
    if (nResult == ERROR_SUCCESS) {
        sqlite3* pDb = nullptr;
        try {
            OpenDatabase(newPath, hive, true, pDb);
        } catch (const CHiveError& error) {
            nResult = error.nCode;
        }
        // Closing writes the log back into the file; the log's files keep the name made up here.
        sqlite3_close_v2(pDb);
        ::unlink((newPath + "-wal").constData());
        ::unlink((newPath + "-shm").constData());
        // Another process that linked its hive first has won: that one is used.
        if (nResult == ERROR_SUCCESS &&
            ::link(newPath.constData(), QFile::encodeName(strPath).constData()) != 0 && errno != EEXIST)
            nResult = Win32ErrorFromErrno(errno);
        ::unlink(newPath.constData());
    }
    return nResult;
}

void CreateSchema(sqlite3* pDb, RegHive hive)
{
    Exec(pDb, "CREATE TABLE keys("
              " id INTEGER PRIMARY KEY,"
              " parent INTEGER,"
              " name TEXT NOT NULL,"
              " path TEXT NOT NULL UNIQUE);" // the full path in upper case: keys ignore case
              "CREATE INDEX keys_parent ON keys(parent);"
              "CREATE TABLE vals("
              " key INTEGER NOT NULL,"
              " fold TEXT NOT NULL,"
              " name TEXT NOT NULL,"
              " type INTEGER NOT NULL,"
              " data BLOB NOT NULL,"
              " UNIQUE(key, fold));"
              "INSERT INTO keys(id, parent, name, path) VALUES(1, NULL, '', '');");
    // The top keys that every Windows hive of the kind starts with.
    const char* const* pSeeds = nullptr;
    static const char* const MACHINE_SEEDS[] = {"SOFTWARE", "SYSTEM", nullptr};
    static const char* const USER_SEEDS[] = {"Software", nullptr};
    if (hive == RegHive::Machine || hive == RegHive::Host)
        pSeeds = MACHINE_SEEDS;
    else if (hive == RegHive::User)
        pSeeds = USER_SEEDS;
    for (; pSeeds && *pSeeds; ++pSeeds) {
        const QString strName = QString::fromLatin1(*pSeeds);
        CStatement(pDb, "INSERT INTO keys(parent, name, path) VALUES(1, ?1, ?2)")
            .Bind(1, strName)
            .Bind(2, strName.toUpper())
            .Step();
    }
    Exec(pDb, "PRAGMA user_version = 1");
}

// Writers hold a hive's lock for tens of microseconds: a busy hive is tried again soon, then less
// and less often (SQLite's own wait sleeps a millisecond and more at once), until BUSY_TIMEOUT_MS
// have passed, or until the deadline that pDeadline points to, when given.
int WaitWhileBusy(void* pDeadline, int nTries)
{
    thread_local std::chrono::steady_clock::time_point t_start;
    const auto now = std::chrono::steady_clock::now();
    if (nTries == 0)
        t_start = now;
    const auto deadline = pDeadline ? *static_cast<const std::chrono::steady_clock::time_point*>(pDeadline)
                                    : t_start + std::chrono::milliseconds(BUSY_TIMEOUT_MS);
    if (now >= deadline)
        return 0;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::microseconds(20 << std::min(nTries, 9)), deadline - now));
    return 1;
}

// The writers of one hive file in this process take turns here before they ask SQLite for the
// file's write lock, so that they wake as soon as the lock is theirs.
std::shared_ptr<std::timed_mutex> WriterTurn(const QString& strPath)
{
    static std::mutex s_mutex;
    static std::unordered_map<QString, std::shared_ptr<std::timed_mutex>> s_turns;
    const std::lock_guard lock(s_mutex);
    std::shared_ptr<std::timed_mutex>& pTurn = s_turns[strPath];
    if (!pTurn)
        pTurn = std::make_shared<std::timed_mutex>();
    return pTurn;
}

// Held while a thread of this process connects to the hive file.
std::mutex& OpeningLock(const QString& strPath)
{
    static std::mutex s_mutex;
    static std::unordered_map<QString, std::unique_ptr<std::mutex>> s_locks;
    const std::lock_guard lock(s_mutex);
    std::unique_ptr<std::mutex>& pLock = s_locks[strPath];
    if (!pLock)
        pLock = std::make_unique<std::mutex>();
    return *pLock;
}

void OpenDatabase(const QByteArray& path, RegHive hive, bool bWritable, sqlite3*& pDb)
{
    const int nResult =
        sqlite3_open_v2(path.constData(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (nResult != SQLITE_OK) {
        const DWORD nError = Sqlite::ToWin32(pDb, nResult);
        throw CHiveError{nError == ERROR_SUCCESS ? ERROR_CANTOPEN : nError};
    }
    sqlite3_busy_handler(pDb, WaitWhileBusy, nullptr);
    // The write-ahead log and its index stay when the last writer closes, so that users who may
    // only read the hive can still open it.
    int nPersist = 1;
    sqlite3_file_control(pDb, "main", SQLITE_FCNTL_PERSIST_WAL, &nPersist);
    // ... but cut back to nothing whenever it has been written back into the hive.
    Exec(pDb, "PRAGMA journal_size_limit = 0");
    // Hives hold secrets (a password until it is protected): what a change frees is zeroed, so
    // no page keeps a replaced or deleted value.
    Exec(pDb, "PRAGMA secure_delete = ON");
    if (UserVersion(pDb) >= SCHEMA_VERSION) {
        // A setting of the connection, not of the file: without it every commit of a later
        // connection waits for the disk (the hive stays consistent either way in WAL mode).
        Exec(pDb, "PRAGMA synchronous = NORMAL");
        return;
    }
    if (!bWritable)
        throw CHiveError{ERROR_FILE_NOT_FOUND}; // not set up yet: as good as no hive
    // Switching a new hive to the write-ahead log needs the file to itself, and SQLite reports a
    // busy file here at once instead of waiting: several processes creating one hive meet here.
    for (int nTry = 1;; ++nTry) {
        try {
            Exec(pDb, "PRAGMA journal_mode = WAL");
            break;
        } catch (const CHiveError& error) {
            if (error.nCode != ERROR_BUSY || nTry >= JOURNAL_MODE_TRIES)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    Exec(pDb, "PRAGMA synchronous = NORMAL");
    CTransaction transaction(pDb, true);
    if (UserVersion(pDb) < SCHEMA_VERSION)
        CreateSchema(pDb, hive);
    transaction.Commit();
}

// registry_dword_add(data, delta): the four little-endian bytes of a REG_DWORD plus delta, wrapping
// as a DWORD does. The new value is kept for the connection that asked (the function's data), so
// that an increment needs no second statement to tell it.
void DwordAdd(sqlite3_context* pContext, int, sqlite3_value** apArgs)
{
    quint32 nValue = 0;
    if (sqlite3_value_bytes(apArgs[0]) != sizeof nValue) {
        sqlite3_result_error(pContext, "not a DWORD", -1);
        return;
    }
    std::memcpy(&nValue, sqlite3_value_blob(apArgs[0]), sizeof nValue);
    nValue += static_cast<quint32>(sqlite3_value_int64(apArgs[1]));
    *static_cast<quint32*>(sqlite3_user_data(pContext)) = nValue;
    sqlite3_result_blob(pContext, &nValue, sizeof nValue, SQLITE_TRANSIENT);
}

// One connection per hive file and thread: SQLite connections are not shared between threads
// here (SQLITE_OPEN_NOMUTEX), and each thread keeps its statements and key ids to itself.
thread_local std::unordered_map<QString, std::unique_ptr<CHiveConnection>> t_connections;

// ---- Batches ------------------------------------------------------------------------------

// A savepoint names a batch opened inside another of the same hive; the latest of the name is
// the one released or rolled back to.
const char* const SAVEPOINT = "SAVEPOINT registry_batch";
const char* const RELEASE = "RELEASE registry_batch";
const char* const ROLLBACK_TO = "ROLLBACK TO registry_batch";

struct CBatch
{
    quint64 nSerial = 0;
    // The hive as the batch was made for it (an inner batch takes the outer one's), so that its
    // operations find it without working out the file's path.
    RegHive hive = RegHive::Machine;
    QString strComputer;
    QString strPath;
    // Null when the batch could not begin.
    CHiveConnection* pHive = nullptr;
    // Why the batch could not begin: its operations fail with it.
    DWORD nBeginError = ERROR_SUCCESS;
    // The first change in the batch that failed: the batch is undone.
    DWORD nFailure = ERROR_SUCCESS;
    bool bSavepoint = false;
};

// The open batches of the thread, innermost last.
thread_local std::vector<CBatch> t_batches;
thread_local quint64 t_nLastSerial = 0;

CBatch* InnermostBatch(const QString& strPath)
{
    for (auto it = t_batches.rbegin(); it != t_batches.rend(); ++it) {
        if (it->strPath == strPath)
            return &*it;
    }
    return nullptr;
}

// The batch open on the hive; by the file's path only when the hive was named otherwise (a host
// hive that is the machine hive).
CBatch* InnermostBatch(RegHive hive, const QString& strComputer)
{
    if (t_batches.empty())
        return nullptr;
    for (auto it = t_batches.rbegin(); it != t_batches.rend(); ++it) {
        if (it->hive == hive && it->strComputer == strComputer)
            return &*it;
    }
    return InnermostBatch(Hive::Path(hive, strComputer));
}

} // namespace

QString Folded(QStringView str)
{
    // Names are mostly ASCII, which needs none of Qt's case tables.
    QString strFolded(str.size(), Qt::Uninitialized);
    QChar* pOut = strFolded.data();
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t ch = str[i].unicode();
        if (ch >= 0x80)
            return str.toString().toUpper();
        pOut[i] = QChar(ch >= u'a' && ch <= u'z' ? char16_t(ch - (u'a' - u'A')) : ch);
    }
    return strFolded;
}

// ---- CHiveConnection ----------------------------------------------------------------------

CHiveConnection::CHiveConnection(const QString& strPath, const QByteArray& path)
    : m_path(path), m_pWriterTurn(WriterTurn(strPath))
{
}

CHiveConnection::~CHiveConnection()
{
    // The last chance of this connection to drop what a reader kept it from dropping before.
    if (m_pDb && m_bStaleCopiesDue && !m_bInBatch && sqlite3_get_autocommit(m_pDb))
        DropStaleCopies(STALE_DROP_WAIT_AT_CLOSE);
    ReleaseWriterTurn();
    for (sqlite3_stmt* pStatement : m_statements)
        sqlite3_finalize(pStatement);
    if (m_pDb)
        sqlite3_close_v2(m_pDb);
}

CStatement CHiveConnection::Statement(HiveSql sql)
{
    sqlite3_stmt*& pStatement = m_statements[static_cast<size_t>(sql)];
    if (!pStatement)
        Sqlite::Check(m_pDb, sqlite3_prepare_v3(m_pDb, STATEMENTS[static_cast<size_t>(sql)], -1,
                                                SQLITE_PREPARE_PERSISTENT, &pStatement, nullptr));
    return CStatement(m_pDb, pStatement);
}

std::optional<qint64> CHiveConnection::FindKey(const QString& strPath)
{
    if (const std::optional<qint64> nId = RememberedKey(strPath))
        return nId;
    CStatement statement = Statement(HiveSql::FindKey);
    statement.Bind(1, Folded(strPath));
    if (!statement.Step())
        return std::nullopt;
    const qint64 nId = statement.Int(0);
    RememberKey(strPath, nId);
    return nId;
}

std::optional<qint64> CHiveConnection::RememberedKey(const QString& strPath) const
{
    if (strPath.isEmpty())
        return ROOT_KEY_ID;
    if (const auto it = m_keys.constFind(strPath); it != m_keys.constEnd())
        return *it;
    return std::nullopt;
}

void CHiveConnection::RememberKey(const QString& strPath, qint64 nId)
{
    if (m_keys.size() >= MAX_REMEMBERED_KEYS)
        m_keys.clear();
    m_keys.insert(strPath, nId);
}

void CHiveConnection::ForgetKeys()
{
    m_keys.clear();
}

unsigned int CHiveConnection::DataVersion() const
{
    // Counts every change of the file, this connection's own commits too; SQLite takes in the
    // changes of other connections when a read begins.
    unsigned int nVersion = 0;
    Sqlite::Check(m_pDb, sqlite3_file_control(m_pDb, "main", SQLITE_FCNTL_DATA_VERSION, &nVersion));
    return nVersion;
}

bool CHiveConnection::SameDataVersion()
{
    const unsigned int nVersion = DataVersion();
    if (m_nDataVersion == nVersion)
        return true;
    m_keys.clear();
    m_nDataVersion = nVersion;
    return false;
}

void CHiveConnection::BeginTransaction(bool bWrite)
{
    if (bWrite) {
        if (!m_pWriterTurn->try_lock_for(std::chrono::milliseconds(BUSY_TIMEOUT_MS)))
            throw CHiveError{ERROR_BUSY};
        m_bWriterTurn = true;
        try {
            Statement(HiveSql::BeginWrite).Step();
        } catch (const CHiveError&) {
            ReleaseWriterTurn();
            throw;
        }
    } else {
        Statement(HiveSql::Begin).Step();
    }
    try {
        // A write transaction has begun its read already; a deferred one begins it here.
        if (!bWrite)
            Statement(HiveSql::StartRead).Step();
        SameDataVersion();
        m_bOthersCommitted = m_nStaleKnownVersion != m_nDataVersion;
        m_bStaleNotedInTransaction = false;
    } catch (const CHiveError&) {
        EndTransaction(bWrite, false);
        throw;
    }
}

void CHiveConnection::EndTransaction(bool bWrite, bool bCommit)
{
    // A read transaction has nothing to undo: it ends the same either way.
    if (!bWrite || bCommit) {
        // Another process may have left stale copies that it could not drop: its note tells.
        if (bWrite && !m_bStaleCopiesDue && !m_bStaleNotedInTransaction && m_bOthersCommitted) {
            CStatement note = Statement(HiveSql::SelectValue);
            note.Bind(1, STALE_COPIES_KEY_ID).Bind(2, STALE_COPIES_NAME);
            m_bStaleCopiesDue = note.Step();
        }
        Statement(HiveSql::Commit).Step();
        if (bWrite) {
            // The count now takes in this connection's own commit.
            m_nDataVersion = DataVersion();
            m_nStaleKnownVersion = m_nDataVersion;
            ReleaseWriterTurn();
            m_bStaleCopiesDue = m_bStaleCopiesDue || std::exchange(m_bStaleNotedInTransaction, false);
            // The changes are made whatever this gives; what it cannot drop now stays due.
            if (m_bStaleCopiesDue && !m_bDroppingStaleCopies)
                DropStaleCopies(STALE_DROP_WAIT);
        }
        return;
    }
    m_bStaleNotedInTransaction = false;
    try {
        Statement(HiveSql::Rollback).Step();
    } catch (const CHiveError&) {
        // Nothing left to roll back: SQLite has done it already.
    }
    ReleaseWriterTurn();
    // Keys made in the transaction are gone again.
    ForgetKeys();
    m_nDataVersion.reset();
}

void CHiveConnection::ReleaseWriterTurn()
{
    if (m_bWriterTurn) {
        m_bWriterTurn = false;
        m_pWriterTurn->unlock();
    }
}

DWORD CHiveConnection::CheckFile(const struct stat& st)
{
    if (!m_bChecked || st.st_mode != m_nMode || st.st_uid != m_nOwner || st.st_gid != m_nGroup) {
        m_bReadable = SharedFiles::StoreGrants(st, false);
        m_bWritable = SharedFiles::StoreGrants(st, true);
        m_nMode = st.st_mode;
        m_nOwner = st.st_uid;
        m_nGroup = st.st_gid;
        m_bChecked = true;
    }
    return m_bReadable ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool CHiveConnection::IsFile(const struct stat& st) const
{
    return m_pDb && m_nDevice == st.st_dev && m_nInode == st.st_ino;
}

void CHiveConnection::Open(RegHive hive, const struct stat& st)
{
    OpenDatabase(m_path, hive, m_bWritable, m_pDb);
    // Only our own statements may call it, never a trigger or view that a hive file brings.
    Sqlite::Check(m_pDb,
                  sqlite3_create_function_v2(m_pDb, "registry_dword_add", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                             &m_nIncremented, DwordAdd, nullptr, nullptr, nullptr));
    m_nDevice = st.st_dev;
    m_nInode = st.st_ino;
}

void CHiveConnection::NoteStaleCopies()
{
    Statement(HiveSql::IncrementValue)
        .Bind(1, STALE_COPIES_KEY_ID)
        .Bind(2, STALE_COPIES_NAME)
        .Bind(3, qint64{1})
        .Step();
    if (sqlite3_changes(m_pDb) == 0) {
        Statement(HiveSql::InsertValue)
            .Bind(1, STALE_COPIES_KEY_ID)
            .Bind(2, STALE_COPIES_NAME)
            .Bind(3, STALE_COPIES_NAME)
            .Bind(4, qint64{4}) // REG_DWORD
            .Bind(5, QByteArrayView("\1\0\0\0", 4))
            .Step();
    }
    m_bStaleNotedInTransaction = true;
}

DWORD CHiveConnection::DropStaleCopies(std::chrono::milliseconds wait)
{
    m_bDroppingStaleCopies = true;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    sqlite3_busy_handler(m_pDb, WaitWhileBusy, const_cast<std::chrono::steady_clock::time_point*>(&deadline));
    DWORD nResult = ERROR_SUCCESS;
    try {
        // The note as it is now; a change noted after this read keeps its own note.
        std::optional<QByteArray> note;
        {
            CStatement select = Statement(HiveSql::SelectValue);
            select.Bind(1, STALE_COPIES_KEY_ID).Bind(2, STALE_COPIES_NAME);
            if (select.Step())
                note = select.Blob(2);
        }
        const int nCheckpoint =
            sqlite3_wal_checkpoint_v2(m_pDb, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (nCheckpoint != SQLITE_OK) {
            nResult = Sqlite::ToWin32(m_pDb, nCheckpoint);
            m_bStaleCopiesDue = true;
        } else {
            if (note) {
                CStatement(m_pDb, "DELETE FROM vals WHERE key = ?1 AND fold = ?2 AND data = ?3")
                    .Bind(1, STALE_COPIES_KEY_ID)
                    .Bind(2, STALE_COPIES_NAME)
                    .Bind(3, *note)
                    .Step();
                // Its own commit: the ids it remembers still hold.
                m_nDataVersion = DataVersion();
                m_nStaleKnownVersion = m_nDataVersion;
            }
            m_bStaleCopiesDue = false;
        }
    } catch (const CHiveError& error) {
        nResult = error.nCode;
    }
    sqlite3_busy_handler(m_pDb, WaitWhileBusy, nullptr);
    m_bDroppingStaleCopies = false;
    return nResult;
}

// ---- The hive of an operation -------------------------------------------------------------

DWORD AcquireHive(RegHive hive, const QString& strComputer, Missing missing, CHiveConnection*& pHive)
{
    pHive = nullptr;
    if (const CBatch* pBatch = InnermostBatch(hive, strComputer)) {
        // The batch's transaction holds the hive as it was checked when the batch began.
        pHive = pBatch->pHive;
        return pBatch->nBeginError;
    }
    const QString strPath = Hive::Path(hive, strComputer);
    if (strPath.isEmpty())
        return ERROR_INVALID_COMPUTERNAME;

    std::unique_ptr<CHiveConnection>& pConnection = t_connections[strPath];
    const QByteArray path = pConnection ? pConnection->FilePath() : QFile::encodeName(strPath);
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        const int nErrno = errno;
        if (nErrno != ENOENT && nErrno != ENOTDIR)
            return Win32ErrorFromErrno(nErrno);
        pConnection.reset();
        if (missing == Missing::Absent)
            return ERROR_FILE_NOT_FOUND;
        if (const DWORD nError = CreateHiveFile(hive, strPath))
            return nError == ERROR_ACCESS_DENIED && missing == Missing::CreateIfAllowed ? ERROR_FILE_NOT_FOUND
                                                                                        : nError;
        if (::stat(path.constData(), &st) != 0)
            return Win32ErrorFromErrno(errno);
    }
    // A hive that was deleted and made anew (the runtime folder wiped), or another file put in its
    // place, is a different file: connected to and checked anew.
    if (pConnection && !pConnection->IsFile(st))
        pConnection.reset();
    if (pConnection && pConnection->Db()) {
        if (const DWORD nError = pConnection->CheckFile(st))
            return nError;
        pHive = pConnection.get();
        return ERROR_SUCCESS;
    }
    pConnection.reset();
    // The process connects to a hive one thread at a time, so that no connection of its own comes
    // to a -shm that Narrow removes.
    const std::lock_guard opening(OpeningLock(strPath));
    // Every connection of the process to the hive holds its writers' turn; here the map and this
    // function do.
    const bool bNoConnection = WriterTurn(strPath).use_count() == 2;
    if (HiveFiles::Narrow(hive, path, bNoConnection) && ::stat(path.constData(), &st) != 0)
        return Win32ErrorFromErrno(errno);
    pConnection = std::make_unique<CHiveConnection>(strPath, path);
    // A connection that is not made holds no writers' turn: it would keep other threads from
    // replacing a -shm that nobody uses.
    if (const DWORD nError = pConnection->CheckFile(st)) {
        pConnection.reset();
        return nError;
    }
    try {
        pConnection->Open(hive, st);
    } catch (const CHiveError& error) {
        pConnection.reset();
        return error.nCode;
    }
    pHive = pConnection.get();
    return ERROR_SUCCESS;
}

void CloseThreadConnections()
{
    if (t_batches.empty())
        t_connections.clear();
}

// ---- CHiveTransaction ---------------------------------------------------------------------

CHiveTransaction::CHiveTransaction(CHiveConnection& hive, bool bWrite) : m_hive(hive), m_bWrite(bWrite)
{
    if (hive.InBatch())
        return;
    hive.BeginTransaction(bWrite);
    m_bOpen = true;
}

CHiveTransaction::~CHiveTransaction()
{
    if (!m_bOpen)
        return;
    try {
        m_hive.EndTransaction(m_bWrite, false);
    } catch (const CHiveError&) {
        // A read transaction that cannot end is rolled back.
        m_hive.EndTransaction(true, false);
    }
}

void CHiveTransaction::Commit()
{
    if (!m_bOpen)
        return;
    m_hive.EndTransaction(m_bWrite, true);
    m_bOpen = false;
}

// ---- HiveBatches --------------------------------------------------------------------------

namespace HiveBatches {

namespace {

// Ends one batch: commits it (bCommit, and nothing in it failed) or undoes it. The result of a
// commit, or ERROR_SUCCESS when undone on purpose.
DWORD Finish(const CBatch& batch, bool bCommit)
{
    CHiveConnection* pHive = batch.pHive;
    if (!pHive)
        return batch.nBeginError;
    DWORD nResult = batch.nFailure;
    if (bCommit && nResult == ERROR_SUCCESS) {
        try {
            if (batch.bSavepoint) {
                Exec(pHive->Db(), RELEASE);
            } else {
                pHive->SetInBatch(false);
                pHive->EndTransaction(true, true);
            }
            return ERROR_SUCCESS;
        } catch (const CHiveError& error) {
            nResult = error.nCode;
        }
    }
    if (batch.bSavepoint) {
        // Back to where the inner batch began; the outer batch goes on.
        sqlite3_exec(pHive->Db(), ROLLBACK_TO, nullptr, nullptr, nullptr);
        sqlite3_exec(pHive->Db(), RELEASE, nullptr, nullptr, nullptr);
        pHive->ForgetKeys();
    } else {
        pHive->SetInBatch(false);
        pHive->EndTransaction(true, false);
    }
    return bCommit ? nResult : ERROR_SUCCESS;
}

} // namespace

DWORD Begin(RegHive hive, const QString& strComputer, quint64& nSerial)
{
    nSerial = 0;
    const QString strPath = Hive::Path(hive, strComputer);
    if (strPath.isEmpty())
        return ERROR_INVALID_COMPUTERNAME;
    CBatch batch;
    batch.hive = hive;
    batch.strComputer = strComputer;
    batch.strPath = strPath;
    if (const CBatch* pOuter = InnermostBatch(strPath)) {
        // Inside another batch of the hive: a savepoint of its transaction.
        batch.hive = pOuter->hive;
        batch.strComputer = pOuter->strComputer;
        batch.nBeginError = pOuter->nBeginError;
        if (batch.nBeginError == ERROR_SUCCESS) {
            try {
                Exec(pOuter->pHive->Db(), SAVEPOINT);
                batch.pHive = pOuter->pHive;
                batch.bSavepoint = true;
            } catch (const CHiveError& error) {
                batch.nBeginError = error.nCode;
            }
        }
    } else {
        CHiveConnection* pHive = nullptr;
        batch.nBeginError = AcquireHive(hive, strComputer, Missing::Create, pHive);
        if (batch.nBeginError == ERROR_SUCCESS && !pHive->Writable())
            batch.nBeginError = ERROR_ACCESS_DENIED;
        if (batch.nBeginError == ERROR_SUCCESS) {
            try {
                pHive->BeginTransaction(true);
                pHive->SetInBatch(true);
                batch.pHive = pHive;
            } catch (const CHiveError& error) {
                batch.nBeginError = error.nCode;
            }
        }
    }
    batch.nSerial = ++t_nLastSerial;
    nSerial = batch.nSerial;
    const DWORD nError = batch.nBeginError;
    t_batches.push_back(std::move(batch));
    return nError;
}

DWORD End(quint64 nSerial, bool bCommit)
{
    const auto it = std::find_if(t_batches.begin(), t_batches.end(),
                                 [&](const CBatch& batch) { return batch.nSerial == nSerial; });
    if (it == t_batches.end())
        return ERROR_INVALID_HANDLE;
    const QString strPath = it->strPath;
    // Batches of the hive opened inside it and still open end with it, undone.
    for (auto inner = std::prev(t_batches.end()); inner != it; --inner) {
        if (inner->strPath == strPath) {
            Finish(*inner, false);
            inner = t_batches.erase(inner);
        }
    }
    const CBatch batch = std::move(*it);
    t_batches.erase(it);
    return Finish(batch, bCommit);
}

DWORD NoteChange(RegHive hive, const QString& strComputer, DWORD nResult)
{
    if (t_batches.empty() || nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND)
        return nResult;
    if (CBatch* pBatch = InnermostBatch(hive, strComputer)) {
        if (pBatch->nFailure == ERROR_SUCCESS)
            pBatch->nFailure = nResult;
    }
    return nResult;
}

} // namespace HiveBatches
