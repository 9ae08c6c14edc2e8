#include "platform/registry/RegKey.h"

#include "platform/files/SharedFiles.h"
#include "platform/sqlite/SqliteDb.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Writers wait for each other; a registry write holds its lock for well under a millisecond, so
// the wait only ends early when a process hangs inside a transaction.
constexpr int BUSY_TIMEOUT_MS = 30000;
// Tries of the switch to the write-ahead log, 20 ms apart.
constexpr int JOURNAL_MODE_TRIES = 500;
constexpr int SCHEMA_VERSION = 1;
constexpr qint64 ROOT_ID = 1;

using CHiveError = CSqliteError;
using Sqlite::Exec;
using Sqlite::UserVersion;

FileScope ScopeOf(RegHive hive)
{
    return hive == RegHive::User ? FileScope::User : FileScope::Machine;
}

DWORD CreateHiveFile(RegHive hive, const QString& strPath)
{
    const QString strFolder = QFileInfo(strPath).absolutePath();
    if (hive == RegHive::Host) {
        // A computer exists in the host model when its folder does; no folder is made up here.
        if (!QFileInfo(strFolder).isDir())
            return ERROR_BAD_NETPATH;
    } else if (const DWORD nError = SharedFiles::EnsureFolder(strFolder, ScopeOf(hive))) {
        return nError;
    }
    return SharedFiles::CreateFile(strPath, ScopeOf(hive));
}

// ---- Connections: one per hive file and thread, reopened when the file was replaced --------

struct CConnection
{
    sqlite3* pDb = nullptr;
    dev_t nDevice = 0;
    ino_t nInode = 0;

    CConnection() = default;
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;
    ~CConnection()
    {
        if (pDb)
            sqlite3_close_v2(pDb);
    }
};

thread_local std::unordered_map<std::string, std::unique_ptr<CConnection>> t_connections;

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

void OpenConnection(const QByteArray& path, RegHive hive, bool bWritable, CConnection& connection)
{
    const int nResult = sqlite3_open_v2(path.constData(), &connection.pDb,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (nResult != SQLITE_OK) {
        const DWORD nError = Sqlite::ToWin32(connection.pDb, nResult);
        throw CHiveError{nError == ERROR_SUCCESS ? ERROR_CANTOPEN : nError};
    }
    sqlite3* pDb = connection.pDb;
    sqlite3_busy_timeout(pDb, BUSY_TIMEOUT_MS);
    // The write-ahead log and its index stay when the last writer closes, so that users who may
    // only read the hive can still open it.
    int nPersist = 1;
    sqlite3_file_control(pDb, "main", SQLITE_FCNTL_PERSIST_WAL, &nPersist);
    // ... but cut back to nothing whenever it has been written back into the hive.
    Exec(pDb, "PRAGMA journal_size_limit = 0");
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

struct OpenedHive
{
    sqlite3* pDb = nullptr;
    bool bWritable = false;
};

// What to do when the hive file does not exist yet.
enum class Missing
{
    Absent,          // ERROR_FILE_NOT_FOUND: as good as an empty hive
    CreateIfAllowed, // create it (with its top keys) when this user may, else as Absent
    Create,          // create it, or fail
};

// Readers see the top keys of a hive that nobody has written yet; a volatile hive only
// appears when a volatile key is created.
Missing ForReading(RegHive hive)
{
    return hive == RegHive::Volatile ? Missing::Absent : Missing::CreateIfAllowed;
}

// The hive's database for one operation.
DWORD AcquireHive(RegHive hive, const QString& strComputer, Missing missing, OpenedHive& opened)
{
    const QString strPath = Hive::Path(hive, strComputer);
    if (strPath.isEmpty())
        return ERROR_INVALID_COMPUTERNAME;
    const QByteArray path = QFile::encodeName(strPath);
    const std::string strKey(path.constData(), static_cast<size_t>(path.size()));
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Win32ErrorFromErrno(errno);
        t_connections.erase(strKey);
        if (missing == Missing::Absent)
            return ERROR_FILE_NOT_FOUND;
        if (const DWORD nError = CreateHiveFile(hive, strPath))
            return nError == ERROR_ACCESS_DENIED && missing == Missing::CreateIfAllowed ? ERROR_FILE_NOT_FOUND
                                                                                        : nError;
        if (::stat(path.constData(), &st) != 0)
            return Win32ErrorFromErrno(errno);
    }
    if (!SharedFiles::Grants(st, false))
        return ERROR_ACCESS_DENIED;
    const bool bWritable = SharedFiles::Grants(st, true);

    std::unique_ptr<CConnection>& pConnection = t_connections[strKey];
    // A hive that was deleted and made anew (the runtime folder wiped) is a different file.
    if (pConnection && (pConnection->nDevice != st.st_dev || pConnection->nInode != st.st_ino))
        pConnection.reset();
    if (!pConnection) {
        auto pNew = std::make_unique<CConnection>();
        try {
            OpenConnection(path, hive, bWritable, *pNew);
        } catch (const CHiveError& error) {
            t_connections.erase(strKey);
            return error.nCode;
        }
        pNew->nDevice = st.st_dev;
        pNew->nInode = st.st_ino;
        pConnection = std::move(pNew);
    }
    opened.pDb = pConnection->pDb;
    opened.bWritable = bWritable;
    return ERROR_SUCCESS;
}

// ---- Paths --------------------------------------------------------------------------------

QStringList SplitPath(QStringView strPath)
{
    QStringList astr;
    for (const QStringView part : strPath.split(u'\\', Qt::SkipEmptyParts))
        astr.append(part.toString());
    return astr;
}

QString Folded(const QStringList& astrPath)
{
    return astrPath.join(u'\\').toUpper();
}

std::optional<qint64> FindKey(sqlite3* pDb, const QStringList& astrPath)
{
    if (astrPath.isEmpty())
        return ROOT_ID;
    CStatement statement(pDb, "SELECT id FROM keys WHERE path = ?1");
    statement.Bind(1, Folded(astrPath));
    if (!statement.Step())
        return std::nullopt;
    return statement.Int(0);
}

// The key's id, creating the missing keys of the path; bCreated tells whether the last was new.
qint64 CreateKeyPath(sqlite3* pDb, const QStringList& astrPath, bool& bCreated)
{
    qint64 nId = ROOT_ID;
    bCreated = false;
    QStringList astrPrefix;
    for (const QString& strName : astrPath) {
        astrPrefix.append(strName);
        if (const std::optional<qint64> nFound = FindKey(pDb, astrPrefix)) {
            nId = *nFound;
            bCreated = false;
            continue;
        }
        CStatement(pDb, "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)")
            .Bind(1, nId)
            .Bind(2, strName)
            .Bind(3, Folded(astrPrefix))
            .Step();
        nId = sqlite3_last_insert_rowid(pDb);
        bCreated = true;
    }
    return nId;
}

// Where a key was found: in the hive, not in it, or the hive does not exist at all.
struct Probe
{
    bool bFound = false;
    bool bWritable = false;
};

Probe ProbeKey(RegHive hive, const QString& strComputer, const QStringList& astrPath, Missing missing)
{
    OpenedHive opened;
    const DWORD nError = AcquireHive(hive, strComputer, missing, opened);
    if (nError == ERROR_FILE_NOT_FOUND)
        return {astrPath.isEmpty(), false};
    if (nError != ERROR_SUCCESS)
        throw CHiveError{nError};
    CTransaction transaction(opened.pDb, false);
    return {FindKey(opened.pDb, astrPath).has_value(), opened.bWritable};
}

// Deletes the key's values and everything below it, and the key itself unless bKeepKey.
void DeleteSubtree(sqlite3* pDb, qint64 nId, const QStringList& astrPath, bool bKeepKey)
{
    if (astrPath.isEmpty()) {
        Exec(pDb, "DELETE FROM vals; DELETE FROM keys WHERE id <> 1;");
        return;
    }
    // Every path below "P" lies between "P\" and "P]" (']' follows '\' in every encoding).
    const QString strFolded = Folded(astrPath);
    const QString strLow = strFolded + u'\\';
    const QString strHigh = strFolded + u']';
    CStatement(
        pDb, "DELETE FROM vals WHERE key = ?1 OR key IN (SELECT id FROM keys WHERE path >= ?2 AND path < ?3)")
        .Bind(1, nId)
        .Bind(2, strLow)
        .Bind(3, strHigh)
        .Step();
    CStatement(pDb, "DELETE FROM keys WHERE path >= ?1 AND path < ?2")
        .Bind(1, strLow)
        .Bind(2, strHigh)
        .Step();
    if (!bKeepKey)
        CStatement(pDb, "DELETE FROM keys WHERE id = ?1").Bind(1, nId).Step();
}

} // namespace

// ---- CRegKey ------------------------------------------------------------------------------

CRegKey::CRegKey(RegHive hive, const QString& strComputer, bool bWithVolatile)
    : m_bOpen(true), m_hive(hive), m_bWithVolatile(bWithVolatile), m_strComputer(strComputer)
{
}

CRegKey CRegKey::LocalMachine()
{
    return CRegKey(RegHive::Machine, {}, true);
}

CRegKey CRegKey::CurrentUser()
{
    return CRegKey(RegHive::User, {}, false);
}

CRegKey CRegKey::Computer(const QString& strComputer)
{
    if (Hive::Resolve(RegHive::Host, strComputer) == RegHive::Machine)
        return LocalMachine();
    return CRegKey(RegHive::Host, strComputer, false);
}

CRegKey CRegKey::HiveRoot(RegHive hive, const QString& strComputer)
{
    const RegHive resolved = Hive::Resolve(hive, strComputer);
    return CRegKey(resolved, resolved == RegHive::Host ? strComputer : QString(), false);
}

void CRegKey::Close()
{
    *this = CRegKey();
}

namespace {

// The code for a key that could not be found below an open parent: the parent itself may have
// been deleted in the meantime.
DWORD MissingBelow(RegHive hive, const QString& strComputer, const QStringList& astrParent)
{
    return ProbeKey(hive, strComputer, astrParent, Missing::Absent).bFound ? ERROR_FILE_NOT_FOUND
                                                                           : ERROR_KEY_DELETED;
}

bool WantsWrite(REGSAM nAccess)
{
    return (nAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
}

} // namespace

DWORD CRegKey::Open(const CRegKey& parent, QStringView strSubKey, REGSAM nAccess)
{
    if (!parent.m_bOpen)
        return ERROR_INVALID_HANDLE;
    const QStringList astrParent = SplitPath(parent.m_strPath);
    const QStringList astrPath = astrParent + SplitPath(strSubKey);
    try {
        RegHive hive = parent.m_hive;
        bool bWithVolatile = parent.m_bWithVolatile;
        Probe probe = ProbeKey(hive, parent.m_strComputer, astrPath, ForReading(hive));
        if (!probe.bFound && bWithVolatile) {
            probe = ProbeKey(RegHive::Volatile, {}, astrPath, Missing::Absent);
            hive = RegHive::Volatile;
            bWithVolatile = false;
        }
        if (!probe.bFound)
            return MissingBelow(parent.m_hive, parent.m_strComputer, astrParent);
        if (WantsWrite(nAccess) && !probe.bWritable && !astrPath.isEmpty())
            return ERROR_ACCESS_DENIED;
        CRegKey key(hive, parent.m_strComputer, bWithVolatile);
        key.m_strPath = astrPath.join(u'\\');
        key.m_nAccess = nAccess;
        *this = key;
        return ERROR_SUCCESS;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::Create(const CRegKey& parent, QStringView strSubKey, DWORD nOptions, REGSAM nAccess,
                      DWORD* pnDisposition)
{
    if (!parent.m_bOpen)
        return ERROR_INVALID_HANDLE;
    const QStringList astrParent = SplitPath(parent.m_strPath);
    const QStringList astrSub = SplitPath(strSubKey);
    const QStringList astrPath = astrParent + astrSub;
    try {
        // An existing key is opened as it is, volatile or not.
        const DWORD nOpen = Open(parent, strSubKey, nAccess);
        if (nOpen != ERROR_FILE_NOT_FOUND) {
            if (nOpen == ERROR_SUCCESS && pnDisposition)
                *pnDisposition = REG_OPENED_EXISTING_KEY;
            return nOpen;
        }
        RegHive hive = parent.m_hive;
        bool bWithVolatile = parent.m_bWithVolatile;
        if (bWithVolatile) {
            // New keys go to the volatile hive when asked, and below a key that lives there.
            bool bVolatile = (nOptions & REG_OPTION_VOLATILE) != 0;
            QStringList astrPrefix = astrParent;
            for (qsizetype i = 0; !bVolatile && i < astrSub.size(); ++i) {
                astrPrefix.append(astrSub[i]);
                if (ProbeKey(RegHive::Machine, {}, astrPrefix, Missing::CreateIfAllowed).bFound)
                    continue;
                bVolatile = ProbeKey(RegHive::Volatile, {}, astrPrefix, Missing::Absent).bFound;
                break;
            }
            if (bVolatile) {
                if (!ProbeKey(RegHive::Machine, {}, astrParent, Missing::CreateIfAllowed).bFound)
                    return ERROR_KEY_DELETED;
                hive = RegHive::Volatile;
                bWithVolatile = false;
            }
        }
        OpenedHive opened;
        if (const DWORD nError = AcquireHive(hive, parent.m_strComputer, Missing::Create, opened))
            return nError;
        if (!opened.bWritable)
            return ERROR_ACCESS_DENIED;
        bool bCreated = false;
        {
            CTransaction transaction(opened.pDb, true);
            // The parent must still be there, except where the volatile hive takes the new keys
            // of a machine key (checked above).
            if (hive == parent.m_hive && !FindKey(opened.pDb, astrParent))
                return ERROR_KEY_DELETED;
            CreateKeyPath(opened.pDb, astrPath, bCreated);
            transaction.Commit();
        }
        CRegKey key(hive, parent.m_strComputer, bWithVolatile);
        key.m_strPath = astrPath.join(u'\\');
        key.m_nAccess = nAccess;
        *this = key;
        if (pnDisposition)
            *pnDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::QueryValue(QStringView strName, RegValue& value) const
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    try {
        const QStringList astrPath = SplitPath(m_strPath);
        OpenedHive opened;
        const DWORD nError = AcquireHive(m_hive, m_strComputer, ForReading(m_hive), opened);
        if (nError == ERROR_FILE_NOT_FOUND)
            return astrPath.isEmpty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        if (nError != ERROR_SUCCESS)
            return nError;
        CTransaction transaction(opened.pDb, false);
        const std::optional<qint64> nKey = FindKey(opened.pDb, astrPath);
        if (!nKey)
            return ERROR_KEY_DELETED;
        CStatement statement(opened.pDb, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
        statement.Bind(1, *nKey).Bind(2, strName.toString().toUpper());
        if (!statement.Step())
            return ERROR_FILE_NOT_FOUND;
        value.strName = statement.Text(0);
        value.nType = static_cast<DWORD>(statement.Int(1));
        value.data = statement.Blob(2);
        return ERROR_SUCCESS;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::QueryValue(QStringView strName, DWORD* pnType, void* pData, DWORD* pcbData) const
{
    RegValue value;
    if (const DWORD nError = QueryValue(strName, value))
        return nError;
    const DWORD cbValue = static_cast<DWORD>(value.data.size());
    if (pnType)
        *pnType = value.nType;
    if (!pData) {
        if (pcbData)
            *pcbData = cbValue;
        return ERROR_SUCCESS;
    }
    if (!pcbData)
        return ERROR_INVALID_PARAMETER;
    if (*pcbData < cbValue) {
        *pcbData = cbValue;
        return ERROR_MORE_DATA;
    }
    if (cbValue)
        std::memcpy(pData, value.data.constData(), cbValue);
    *pcbData = cbValue;
    return ERROR_SUCCESS;
}

namespace {

// Runs one change of a key's values inside a write transaction of its hive. The change gets the
// database and the key's row and returns the result code; the transaction is committed only
// when that code is ERROR_SUCCESS or ERROR_FILE_NOT_FOUND (nothing to delete is no failure of
// the hive).
template <typename Change>
DWORD ChangeKeyValues(RegHive hive, const QString& strComputer, const QString& strPath, Change change)
{
    try {
        OpenedHive opened;
        if (const DWORD nError = AcquireHive(hive, strComputer, Missing::Create, opened))
            return nError;
        if (!opened.bWritable)
            return ERROR_ACCESS_DENIED;
        CTransaction transaction(opened.pDb, true);
        const std::optional<qint64> nKey = FindKey(opened.pDb, SplitPath(strPath));
        if (!nKey)
            return ERROR_KEY_DELETED;
        const DWORD nResult = change(opened.pDb, *nKey);
        if (nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND)
            transaction.Commit();
        return nResult;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

} // namespace

DWORD CRegKey::SetValue(QStringView strName, DWORD nType, QByteArrayView data)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return ERROR_ACCESS_DENIED;
    return ChangeKeyValues(m_hive, m_strComputer, m_strPath, [&](sqlite3* pDb, qint64 nKey) {
        // An existing value keeps its name's spelling and its place in the enumeration.
        CStatement(pDb, "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")
            .Bind(1, nKey)
            .Bind(2, strName.toString().toUpper())
            .Bind(3, strName)
            .Bind(4, static_cast<qint64>(nType))
            .Bind(5, data)
            .Step();
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CRegKey::DeleteValue(QStringView strName)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return ERROR_ACCESS_DENIED;
    return ChangeKeyValues(m_hive, m_strComputer, m_strPath, [&](sqlite3* pDb, qint64 nKey) {
        CStatement(pDb, "DELETE FROM vals WHERE key = ?1 AND fold = ?2")
            .Bind(1, nKey)
            .Bind(2, strName.toString().toUpper())
            .Step();
        return sqlite3_changes(pDb) > 0 ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_FILE_NOT_FOUND);
    });
}

DWORD CRegKey::DeleteTree(QStringView strSubKey)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return ERROR_ACCESS_DENIED;
    const QStringList astrKey = SplitPath(m_strPath);
    const QStringList astrTarget = astrKey + SplitPath(strSubKey);
    const bool bKeepKey = astrTarget.size() == astrKey.size();
    try {
        // The key may have parts in the volatile hive as well (HKEY_LOCAL_MACHINE).
        std::vector<RegHive> hives{m_hive};
        if (m_bWithVolatile)
            hives.push_back(RegHive::Volatile);
        bool bFound = false;
        bool bKeyExists = false;
        for (const RegHive hive : hives) {
            OpenedHive opened;
            const DWORD nError = AcquireHive(hive, m_strComputer, ForReading(hive), opened);
            if (nError == ERROR_FILE_NOT_FOUND)
                continue;
            if (nError != ERROR_SUCCESS)
                return nError;
            CTransaction transaction(opened.pDb, opened.bWritable);
            if (hive == m_hive)
                bKeyExists = FindKey(opened.pDb, astrKey).has_value();
            if (const std::optional<qint64> nTarget = FindKey(opened.pDb, astrTarget)) {
                if (!opened.bWritable)
                    return ERROR_ACCESS_DENIED;
                DeleteSubtree(opened.pDb, *nTarget, astrTarget, bKeepKey);
                bFound = true;
            }
            transaction.Commit();
        }
        if (!bKeyExists && !astrKey.isEmpty())
            return ERROR_KEY_DELETED;
        if (bKeepKey)
            return ERROR_SUCCESS;
        return bFound ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::EnumSubKeys(QStringList& astrNames) const
{
    astrNames.clear();
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    const QStringList astrPath = SplitPath(m_strPath);
    try {
        std::vector<RegHive> hives{m_hive};
        if (m_bWithVolatile)
            hives.push_back(RegHive::Volatile);
        QStringList astrFolded;
        bool bKeyExists = astrPath.isEmpty();
        for (const RegHive hive : hives) {
            OpenedHive opened;
            const DWORD nError = AcquireHive(hive, m_strComputer, ForReading(hive), opened);
            if (nError == ERROR_FILE_NOT_FOUND)
                continue;
            if (nError != ERROR_SUCCESS)
                return nError;
            CTransaction transaction(opened.pDb, false);
            const std::optional<qint64> nKey = FindKey(opened.pDb, astrPath);
            if (!nKey)
                continue;
            if (hive == m_hive)
                bKeyExists = true;
            CStatement statement(opened.pDb, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id");
            statement.Bind(1, *nKey);
            while (statement.Step()) {
                const QString strName = statement.Text(0);
                if (!astrFolded.contains(strName.toUpper())) {
                    astrFolded.append(strName.toUpper());
                    astrNames.append(strName);
                }
            }
        }
        return bKeyExists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::EnumValues(QList<RegValue>& values) const
{
    values.clear();
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    const QStringList astrPath = SplitPath(m_strPath);
    try {
        OpenedHive opened;
        const DWORD nError = AcquireHive(m_hive, m_strComputer, ForReading(m_hive), opened);
        if (nError == ERROR_FILE_NOT_FOUND)
            return astrPath.isEmpty() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        if (nError != ERROR_SUCCESS)
            return nError;
        CTransaction transaction(opened.pDb, false);
        const std::optional<qint64> nKey = FindKey(opened.pDb, astrPath);
        if (!nKey)
            return ERROR_KEY_DELETED;
        CStatement statement(opened.pDb, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
        statement.Bind(1, *nKey);
        while (statement.Step())
            values.append({statement.Text(0), static_cast<DWORD>(statement.Int(1)), statement.Blob(2)});
        return ERROR_SUCCESS;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

// ---- Value data ---------------------------------------------------------------------------

namespace RegData {

QByteArray FromDword(DWORD nValue)
{
    QByteArray data(4, '\0');
    std::memcpy(data.data(), &nValue, 4);
    return data;
}

QByteArray FromString(QStringView str)
{
    QByteArray data(reinterpret_cast<const char*>(str.utf16()), str.size() * 2);
    data.append(2, '\0');
    return data;
}

QByteArray FromMultiString(const QStringList& astr)
{
    QByteArray data;
    for (const QString& str : astr)
        data += FromString(str);
    data.append(2, '\0');
    return data;
}

} // namespace RegData

namespace {

// All whole UTF-16 units of the bytes; an odd last byte is no character.
QString ToStringWhole(QByteArrayView data)
{
    const qsizetype nChars = data.size() / 2;
    QString str(nChars, Qt::Uninitialized);
    if (nChars)
        std::memcpy(str.data(), data.data(), static_cast<size_t>(nChars) * 2);
    return str;
}

} // namespace

namespace RegData {

QString ToString(QByteArrayView data)
{
    QString str = ToStringWhole(data);
    const qsizetype nEnd = str.indexOf(QChar(u'\0'));
    if (nEnd >= 0)
        str.truncate(nEnd);
    return str;
}

QStringList ToMultiString(QByteArrayView data)
{
    const QString strAll = ToStringWhole(data);
    QStringList astr;
    qsizetype nStart = 0;
    while (nStart < strAll.size()) {
        qsizetype nEnd = strAll.indexOf(QChar(u'\0'), nStart);
        if (nEnd < 0)
            nEnd = strAll.size();
        if (nEnd == nStart)
            break; // the empty string that ends the list
        astr.append(strAll.mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return astr;
}

} // namespace RegData
