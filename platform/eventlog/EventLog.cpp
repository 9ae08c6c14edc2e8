/*
 * Keeps each event log of a computer as a SQLite database and offers Windows-style event log calls
 * on top of it, with each log's settings and registered sources kept under registry keys.
 * CEventLog turns a computer and log name into a store path through LocateStore, and its CStore
 * connects lazily: every operation reconnects first, only writes create the file, and a missing
 * file reads as an empty log. Records sit in a records table, and a one-row state table holds the
 * next number, the total record length and the full flag, which Report, Clear and
 * SetNextRecordNumber change inside write transactions. Each public call returns a Win32 code that
 * Result also leaves as the last error; SQLite failures arrive as CSqliteError and become that
 * code.
 */
#include "platform/eventlog/EventLog.h"

#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"
#include "platform/sqlite/SqliteDb.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

// A database whose user_version is below this has no schema yet, and InitialiseStore or Open
// creates it.
constexpr int SCHEMA_VERSION = 1;
// The fixed part of a Windows event record.
constexpr qint64 FIXED_RECORD_BYTES = 56;
const QString DEFAULT_LOG = QStringLiteral("Application");
// A store is open to its owner and the admin group alone, as every store (SharedFiles.h).
constexpr FileScope STORE_SCOPE = FileScope::AdminReadWrite;

// The result of an operation, also left as the thread's last error, as the Windows calls do.
DWORD Result(DWORD nError)
{
    SetLastError(nError);
    return nError;
}

// Cuts a string at its first embedded NUL, where a C string would end; everything stored or
// measured uses the part before it.
QStringView UpToNul(const QString& str)
{
    const qsizetype nEnd = str.indexOf(QChar(u'\0'));
    return nEnd < 0 ? QStringView(str) : QStringView(str).left(nEnd);
}

// UTF-16 bytes plus a terminator: "abc" gives (3 + 1) * 2 = 8.
qint64 Units(QStringView str)
{
    return (str.size() + 1) * 2;
}

// Rounds up to a multiple of 4: 57 becomes 60, and 60 stays 60.
qint64 Align4(qint64 n)
{
    return (n + 3) & ~qint64(3);
}

// A log name is one registry key name and one file name.
bool IsValidLogName(const QString& strLog)
{
    // Rejects blank names, "." and "..", and names longer than 200 characters.
    if (strLog.trimmed().isEmpty() || strLog == u"." || strLog == u".." || strLog.size() > 200)
        return false;
    for (const QChar ch : strLog) {
        // Control characters and path separators would split a registry path or a file path.
        if (ch.unicode() < 0x20 || ch == u'\\' || ch == u'/' || ch == u':')
            return false;
    }
    return true;
}

// Upper-casing makes names that differ only in case share one store: "System" and "system" both
// use SYSTEM.evtdb.
QString StoreFileName(const QString& strLog)
{
    return strLog.toUpper() + QStringLiteral(".evtdb");
}

// The insertion strings as UTF-16, each closed by a NUL.
QByteArray PackStrings(const QStringList& astrStrings)
{
    // Each string is followed by two zero bytes; an empty list packs to an empty blob.
    QByteArray packed;
    for (const QString& str : astrStrings) {
        const QStringView view = UpToNul(str);
        packed.append(reinterpret_cast<const char*>(view.utf16()), view.size() * 2);
        packed.append(2, '\0');
    }
    return packed;
}

QStringList UnpackStrings(const QByteArray& packed)
{
    QStringList astrStrings;
    // An odd trailing byte is dropped.
    const qsizetype nUnits = packed.size() / 2;
    QString strAll(nUnits, Qt::Uninitialized);
    if (nUnits)
        std::memcpy(strAll.data(), packed.constData(), static_cast<size_t>(nUnits) * 2);
    qsizetype nStart = 0;
    // Splits at each NUL; the last terminator ends the loop without adding an entry. For example,
    // the units a, NUL, NUL, b, NUL give "a", "" and "b", and an empty blob gives an empty list.
    while (nStart < strAll.size()) {
        qsizetype nEnd = strAll.indexOf(QChar(u'\0'), nStart);
        if (nEnd < 0)
            nEnd = strAll.size();
        astrStrings.append(strAll.mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return astrStrings;
}

void CreateSchema(sqlite3* pDb)
{
    // length holds each record's Length(), so Read can fit records into a byte budget without
    // rebuilding them; the CHECK keeps state to the single row with id 1.
    Sqlite::Exec(pDb, "CREATE TABLE records("
                      " number INTEGER PRIMARY KEY,"
                      " generated INTEGER NOT NULL,"
                      " written INTEGER NOT NULL,"
                      " event_id INTEGER NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " category INTEGER NOT NULL,"
                      " source TEXT NOT NULL,"
                      " computer TEXT NOT NULL,"
                      " user TEXT NOT NULL,"
                      " strings BLOB NOT NULL,"
                      " data BLOB NOT NULL,"
                      " length INTEGER NOT NULL);"
                      // The next record number, the bytes the records take, the full state.
                      "CREATE TABLE state("
                      " id INTEGER PRIMARY KEY CHECK (id = 1),"
                      " next INTEGER NOT NULL,"
                      " size INTEGER NOT NULL,"
                      " full INTEGER NOT NULL);"
                      "INSERT INTO state(id, next, size, full) VALUES(1, 1, 0, 0);"
                      "PRAGMA user_version = 1;");
}

void InitialiseStore(sqlite3* pDb)
{
    // WAL mode lets readers carry on while another connection writes.
    Sqlite::Exec(pDb, "PRAGMA journal_mode = WAL");
    Sqlite::Exec(pDb, "PRAGMA synchronous = NORMAL");
    // The version check and the schema creation commit together in one transaction.
    CTransaction transaction(pDb, true);
    if (Sqlite::UserVersion(pDb) < SCHEMA_VERSION)
        CreateSchema(pDb);
    transaction.Commit();
}

// Makes the store complete under a name of its own and links it into place, so that a process
// never meets a store that another one is still setting up. The first one made wins.
DWORD CreateStoreFile(const QString& strPath)
{
    // The hidden temporary name in the same folder lets link put the finished file in place
    // without copying it.
    const QFileInfo info(strPath);
    const QString strTemporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                 QString::number(QRandomGenerator::global()->generate64(), 16) +
                                 QStringLiteral(".new");
    // Clears any leftover file under that name before the new file is created.
    QFile::remove(strTemporary);
    if (const DWORD nError = SharedFiles::CreateFile(strTemporary, STORE_SCOPE, true))
        return nError;
    const QByteArray temporary = QFile::encodeName(strTemporary);
    DWORD nResult = ERROR_SUCCESS;
    sqlite3* pDb = nullptr;
    try {
        Sqlite::Check(pDb, sqlite3_open_v2(temporary.constData(), &pDb,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr));
        InitialiseStore(pDb);
    } catch (const CSqliteError& error) {
        // An error that carries a success code becomes ERROR_CANTWRITE, so a failed setup is never
        // reported as success.
        nResult = error.nCode == ERROR_SUCCESS ? ERROR_CANTWRITE : error.nCode;
    }
    // Closed before linking, so the store is complete on disk when it appears under its name;
    // closing a null handle does nothing.
    sqlite3_close_v2(pDb);
    // EEXIST means another process linked its store first; that store is used and this copy is
    // dropped.
    if (nResult == ERROR_SUCCESS &&
        ::link(temporary.constData(), QFile::encodeName(strPath).constData()) != 0 && errno != EEXIST)
        nResult = Win32ErrorFromErrno(errno);
    // The temporary name goes in every case; after a successful link the store stays under its
    // real name.
    QFile::remove(strTemporary);
    return nResult;
}

// Column indexes follow SELECT_RECORDS; the length column, index 11, is read by Read instead.
EventLogRecord ReadRow(const CStatement& statement)
{
    EventLogRecord record;
    record.nRecordNumber = static_cast<DWORD>(statement.Int(0));
    record.tTimeGenerated = static_cast<DWORD>(statement.Int(1));
    record.tTimeWritten = static_cast<DWORD>(statement.Int(2));
    record.nEventId = static_cast<DWORD>(statement.Int(3));
    record.nEventType = static_cast<WORD>(statement.Int(4));
    record.nEventCategory = static_cast<WORD>(statement.Int(5));
    record.strSource = statement.Text(6);
    record.strComputer = statement.Text(7);
    record.strUser = statement.Text(8);
    record.astrStrings = UnpackStrings(statement.Blob(9));
    record.data = statement.Blob(10);
    return record;
}

const char* const SELECT_RECORDS =
    "SELECT number, generated, written, event_id, type, category, source, computer,"
    " user, strings, data, length FROM records";

} // namespace

// ---- EventLogRecord -----------------------------------------------------------------------

DWORD EventLogRecord::Length() const
{
    // Example: source "App" and computer "PC1" give 56 + 8 + 8 = 72, already aligned; an empty
    // user adds nothing, the string "x" adds 4 and 3 data bytes give 79, aligned to 80, plus 4 is
    // 84.
    qint64 n = FIXED_RECORD_BYTES + Units(UpToNul(strSource)) + Units(UpToNul(strComputer));
    n = Align4(n);
    // Unlike source and computer, the user counts only when the raw string is non-empty.
    if (!strUser.isEmpty())
        n += Units(UpToNul(strUser));
    for (const QString& str : astrStrings)
        n += Units(UpToNul(str));
    n += data.size();
    return static_cast<DWORD>(Align4(n) + 4);
}

// ---- The store of one log -----------------------------------------------------------------

struct CEventLog::CStore
{
    // Canonical computer name, needed when the store file has to be created.
    QString strComputer;
    QString strPath;
    // Null until the first successful Connect, then reused by later calls.
    sqlite3* pDb = nullptr;
    // Set on every open from the file's grants; ConnectForWriting and Clear refuse writes while it
    // is false.
    bool bWritable = false;
    // Released after the connection is closed.
    SharedFiles::CStoreHold hold;

    // The destructor body runs before members are destroyed, so the connection closes before hold
    // is released.
    ~CStore()
    {
        if (pDb)
            sqlite3_close_v2(pDb);
    }

    // Connects to the store file. Without a file: ERROR_FILE_NOT_FOUND, unless bCreate makes it.
    DWORD Connect(bool bCreate)
    {
        const QByteArray path = QFile::encodeName(strPath);
        struct stat st;
        // A stat on every call notices a file that was deleted after the connection was made.
        if (::stat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return Win32ErrorFromErrno(errno);
            if (pDb) {
                // The file went away under an open connection: start over with a new one.
                sqlite3_close_v2(pDb);
                pDb = nullptr;
                // The hold is released after the connection is closed, in the same order as the
                // destructor.
                hold = {};
            }
            if (!bCreate)
                return ERROR_FILE_NOT_FOUND;
            QString strFolder;
            if (const DWORD nError = Hosts::ComputerFolder(strComputer, strFolder, true))
                return nError;
            // The eventlog folder is made with Machine scope, while the store file itself gets
            // STORE_SCOPE.
            if (const DWORD nError =
                    SharedFiles::EnsureFolder(QFileInfo(strPath).absolutePath(), FileScope::Machine))
                return nError;
            // When several processes create the same store at once, the link inside
            // CreateStoreFile decides which file is used.
            if (const DWORD nError = CreateStoreFile(strPath))
                return nError;
            // Confirms the file is now in place, whether this process or another one made it.
            if (::stat(path.constData(), &st) != 0)
                return Win32ErrorFromErrno(errno);
        }
        // A connection to a file that still exists is kept and reused.
        if (pDb)
            return ERROR_SUCCESS;
        // The store's files are narrowed first, and looked at again after that.
        return SharedFiles::CStoreHold::Connect(
            strPath, STORE_SCOPE, [&] { return Open(path); }, hold);
    }

    // Requires read access from the file's grants, and opens read-write only when the grants also
    // allow writing.
    DWORD Open(const QByteArray& path)
    {
        struct stat st;
        if (::stat(path.constData(), &st) != 0)
            return Win32ErrorFromErrno(errno);
        if (!SharedFiles::StoreGrants(st, false))
            return ERROR_ACCESS_DENIED;
        bWritable = SharedFiles::StoreGrants(st, true);
        // No-mutex mode means the connection takes no lock of its own, so one CStore must not be
        // used by two threads at once.
        const int nResult = sqlite3_open_v2(path.constData(), &pDb,
                                            (bWritable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                                                SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                            nullptr);
        try {
            // sqlite3_open_v2 usually returns a handle even when it fails, which is why the catch
            // closes pDb.
            Sqlite::Check(pDb, nResult);
            // Waits up to the shared timeout for locks held by other processes instead of failing
            // at once.
            sqlite3_busy_timeout(pDb, SharedFiles::STORE_BUSY_TIMEOUT_MS);
            // The write-ahead log stays when the last writer closes, so that readers who may not
            // write can still open the store; it is cut back whenever it has been written back.
            int nPersist = 1;
            sqlite3_file_control(pDb, "main", SQLITE_FCNTL_PERSIST_WAL, &nPersist);
            Sqlite::Exec(pDb, "PRAGMA journal_size_limit = 0");
            if (Sqlite::UserVersion(pDb) < SCHEMA_VERSION) {
                if (!bWritable)
                    throw CSqliteError{ERROR_FILE_NOT_FOUND}; // not set up yet: as good as empty
                InitialiseStore(pDb);
            }
        } catch (const CSqliteError& error) {
            sqlite3_close_v2(pDb);
            pDb = nullptr;
            // An error that carries a success code becomes ERROR_CANTOPEN.
            return error.nCode == ERROR_SUCCESS ? ERROR_CANTOPEN : error.nCode;
        }
        return ERROR_SUCCESS;
    }

    // For readers: true when there is a store to read; a missing one is an empty log.
    bool ConnectForReading(DWORD& nError)
    {
        // Three outcomes: true means connected; false with success means there is no file; false
        // with an error means failure.
        nError = Connect(false);
        if (nError == ERROR_FILE_NOT_FOUND) {
            nError = ERROR_SUCCESS;
            return false;
        }
        return nError == ERROR_SUCCESS;
    }

    DWORD ConnectForWriting()
    {
        if (const DWORD nError = Connect(true))
            return nError;
        // A store this process may only read fails writes even when it was just found or created.
        return bWritable ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }
};

// Defaulted here, where CStore is a complete type, so destroying and moving m_pStore can see its
// full definition.
CEventLog::CEventLog() = default;
CEventLog::~CEventLog() = default;
CEventLog::CEventLog(CEventLog&& other) noexcept = default;
CEventLog& CEventLog::operator=(CEventLog&& other) noexcept = default;

namespace {

// The store file of a log of a computer that exists.
DWORD LocateStore(const QString& strComputer, const QString& strLog, QString& strCanonical, QString& strPath)
{
    // A computer name Hosts cannot resolve fails with ERROR_INVALID_COMPUTERNAME before any other
    // check.
    const std::optional<QString> strName = Hosts::CanonicalName(strComputer);
    if (!strName)
        return ERROR_INVALID_COMPUTERNAME;
    QString strFolder;
    if (const DWORD nError = Hosts::ComputerFolder(*strName, strFolder))
        return nError;
    if (!IsValidLogName(strLog))
        return ERROR_INVALID_NAME;
    strCanonical = *strName;
    // For example, <computer folder>/eventlog/APPLICATION.evtdb.
    strPath = strFolder + QStringLiteral("/eventlog/") + StoreFileName(strLog);
    return ERROR_SUCCESS;
}

} // namespace

DWORD CEventLog::Open(const QString& strComputer, const QString& strLog)
{
    // Closing first means a failed Open leaves the object closed rather than on the previous log.
    Close();
    QString strCanonical;
    QString strPath;
    if (const DWORD nError = LocateStore(strComputer, strLog, strCanonical, strPath))
        return Result(nError);
    auto pStore = std::make_unique<CStore>();
    pStore->strComputer = strCanonical;
    pStore->strPath = strPath;
    const DWORD nConnect = pStore->Connect(false);
    // Open never creates a store, so a log without records is accepted only when its registry key
    // exists.
    if (nConnect == ERROR_FILE_NOT_FOUND) {
        // No records yet: the log exists when its key does.
        CRegKey key;
        const DWORD nKey = key.Open(CRegKey::Computer(strCanonical), EventLogs::LogKeyPath(strLog));
        if (nKey != ERROR_SUCCESS)
            return Result(nKey == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : nKey);
    } else if (nConnect != ERROR_SUCCESS) {
        return Result(nConnect);
    }
    // The members are set only after every check has passed.
    m_pStore = std::move(pStore);
    m_strComputer = strCanonical;
    m_strLog = strLog;
    // Sequential reading starts at number 0, which takes every record from the oldest.
    m_nNextSequential = 0;
    return Result(ERROR_SUCCESS);
}

// Picks the first registered log whose key holds a subkey for the source, falling back to
// Application; unlike Open, it does not connect or check that the log exists, and Report creates
// the store on the first write.
DWORD CEventLog::OpenForSource(const QString& strComputer, const QString& strSource)
{
    Close();
    QString strLog = DEFAULT_LOG;
    QStringList astrLogs;
    // When the log names cannot be listed, the default log is used.
    if (EventLogs::GetLogNames(strComputer, astrLogs) == ERROR_SUCCESS) {
        for (const QString& strCandidate : astrLogs) {
            CRegKey key;
            if (key.Open(CRegKey::Computer(strComputer), EventLogs::SourceKeyPath(strCandidate, strSource)) ==
                ERROR_SUCCESS) {
                strLog = strCandidate;
                break;
            }
        }
    }
    QString strCanonical;
    QString strPath;
    if (const DWORD nError = LocateStore(strComputer, strLog, strCanonical, strPath))
        return Result(nError);
    m_pStore = std::make_unique<CStore>();
    m_pStore->strComputer = strCanonical;
    m_pStore->strPath = strPath;
    m_strComputer = strCanonical;
    m_strLog = strLog;
    m_nNextSequential = 0;
    return Result(ERROR_SUCCESS);
}

void CEventLog::Close()
{
    m_pStore.reset();
    m_strComputer.clear();
    m_strLog.clear();
    m_nNextSequential = 0;
}

bool CEventLog::IsOpen() const
{
    return m_pStore != nullptr;
}

DWORD CEventLog::GetNumberOfRecords(DWORD& nCount) const
{
    nCount = 0;
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    try {
        DWORD nError = ERROR_SUCCESS;
        // A missing store counts as zero records and success.
        if (!m_pStore->ConnectForReading(nError))
            return Result(nError);
        CStatement statement(m_pStore->pDb, "SELECT COUNT(*) FROM records");
        statement.Step();
        nCount = static_cast<DWORD>(statement.Int(0));
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::GetOldestRecord(DWORD& nNumber) const
{
    nNumber = 0;
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    try {
        DWORD nError = ERROR_SUCCESS;
        if (!m_pStore->ConnectForReading(nError))
            return Result(nError);
        CStatement statement(m_pStore->pDb, "SELECT MIN(number) FROM records");
        // An aggregate always returns one row, so this steps even on an empty table.
        if (statement.Step())
            nNumber = static_cast<DWORD>(statement.Int(0));
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::GetFull(BOOL& bFull) const
{
    bFull = FALSE;
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    try {
        DWORD nError = ERROR_SUCCESS;
        if (!m_pStore->ConnectForReading(nError))
            return Result(nError);
        CStatement statement(m_pStore->pDb, "SELECT full FROM state WHERE id = 1");
        // Without a state row the log is reported as not full.
        if (statement.Step())
            bFull = statement.Int(0) != 0 ? TRUE : FALSE;
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::Read(DWORD nFlags, DWORD nRecordOffset, DWORD cbMaxBytes,
                      std::vector<EventLogRecord>& records, DWORD& cbNeeded)
{
    cbNeeded = 0;
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    // nHow must be exactly one of the two modes.
    const DWORD nHow = nFlags & (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_SEEK_READ);
    // Only forward reads are accepted: FORWARDS with SEQUENTIAL passes, while FORWARDS with both
    // SEQUENTIAL and SEEK, or a backwards read, gives ERROR_INVALID_PARAMETER.
    if ((nFlags & ~(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ)) != 0 ||
        (nFlags & EVENTLOG_FORWARDS_READ) == 0 ||
        (nHow != EVENTLOG_SEQUENTIAL_READ && nHow != EVENTLOG_SEEK_READ))
        return Result(ERROR_INVALID_PARAMETER);
    const bool bSeek = nHow == EVENTLOG_SEEK_READ;
    try {
        DWORD nError = ERROR_SUCCESS;
        if (!m_pStore->ConnectForReading(nError))
            return Result(nError == ERROR_SUCCESS ? ERROR_HANDLE_EOF : nError);
        sqlite3* pDb = m_pStore->pDb;
        // One read transaction, so the range query and the record query see the same snapshot.
        CTransaction transaction(pDb, false);
        qint64 nStart = m_nNextSequential;
        if (bSeek) {
            CStatement range(pDb, "SELECT MIN(number), MAX(number) FROM records");
            range.Step();
            const qint64 nOldest = range.Int(0);
            const qint64 nNewest = range.Int(1);
            // With records 5 to 9, offset 10 gives ERROR_HANDLE_EOF, offset 3 or 0 gives
            // ERROR_INVALID_PARAMETER, and offset 7 starts at 7; a newest number of 0 means the
            // table is empty.
            if (nNewest == 0 || nRecordOffset > nNewest)
                return Result(ERROR_HANDLE_EOF);
            if (nRecordOffset == 0 || nRecordOffset < nOldest)
                return Result(ERROR_INVALID_PARAMETER);
            nStart = nRecordOffset;
        }
        CStatement statement(
            pDb, (QByteArray(SELECT_RECORDS) + " WHERE number >= ?1 ORDER BY number").constData());
        statement.Bind(1, nStart);
        qint64 nUsed = 0;
        qint64 nLast = -1;
        while (statement.Step()) {
            const qint64 nLength = statement.Int(11);
            // The stored lengths are added up against cbMaxBytes. With a limit of 200 and records
            // of 84 bytes, two fit (168) and the third stops the loop. A first record that does
            // not fit at all reports its length in cbNeeded with ERROR_INSUFFICIENT_BUFFER.
            if (nUsed + nLength > cbMaxBytes) {
                if (nLast < 0) {
                    cbNeeded = static_cast<DWORD>(nLength);
                    return Result(ERROR_INSUFFICIENT_BUFFER);
                }
                break;
            }
            // Records are appended to whatever the vector already holds.
            records.push_back(ReadRow(statement));
            nUsed += nLength;
            nLast = statement.Int(0);
        }
        if (nLast < 0)
            return Result(ERROR_HANDLE_EOF);
        // The next sequential read continues after the last record returned, and a seek read moves
        // that position too.
        m_nNextSequential = static_cast<DWORD>(nLast + 1);
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::Report(EventLogRecord& record)
{
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    // Settings are read on every Report, so a registry change applies from the next write.
    const EventLogs::LogSettings settings = EventLogs::ReadLogSettings(m_strComputer, m_strLog);
    // A MaxSize of 0 from the registry is treated as the default.
    const qint64 nMaxSize = settings.nMaxSize != 0 ? settings.nMaxSize : EventLogs::DEFAULT_MAX_SIZE;
    // A zero written time becomes the current time, and it is written back into the caller's
    // record.
    if (record.tTimeWritten == 0)
        record.tTimeWritten = static_cast<DWORD>(std::time(nullptr));
    // Strings are cut at NUL before Length, so the stored length matches the bytes stored.
    for (QString& str : record.astrStrings)
        str = UpToNul(str).toString();
    const qint64 nLength = record.Length();
    try {
        if (const DWORD nError = m_pStore->ConnectForWriting())
            return Result(nError);
        sqlite3* pDb = m_pStore->pDb;
        CTransaction transaction(pDb, true);
        CStatement state(pDb, "SELECT next, size FROM state WHERE id = 1");
        if (!state.Step())
            return Result(ERROR_EVENTLOG_FILE_CORRUPT);
        const qint64 nNumber = state.Int(0);
        const qint64 nSize = state.Int(1);

        // The oldest records that must go to make room, as far as the retention lets them.
        qint64 nFreed = 0;
        qint64 nLastDropped = 0;
        // RETENTION_NEVER keeps every record, 0 lets records of any age go, and any other value
        // lets go only records written at least that many seconds before the new one. Example: max
        // 1000, size 950, new length 84: the oldest record, 84 bytes written 100 s ago, goes under
        // retention 60 but stops the loop under 3600.
        bool bRoom = nSize + nLength <= nMaxSize;
        if (!bRoom && settings.nRetention != EventLogs::RETENTION_NEVER) {
            CStatement oldest(pDb, "SELECT number, written, length FROM records ORDER BY number");
            while (!bRoom && oldest.Step()) {
                const qint64 nAge = qint64(record.tTimeWritten) - oldest.Int(1);
                // Rows come in number order, so the first record that is too young stops all
                // dropping.
                if (settings.nRetention != 0 && nAge < qint64(settings.nRetention))
                    break;
                nLastDropped = oldest.Int(0);
                nFreed += oldest.Int(2);
                bRoom = nSize - nFreed + nLength <= nMaxSize;
            }
        }
        // The full flag is committed even though the record itself is refused.
        if (!bRoom) {
            Sqlite::Exec(pDb, "UPDATE state SET full = 1 WHERE id = 1");
            transaction.Commit();
            return Result(ERROR_LOG_FILE_FULL);
        }
        // One statement deletes every record up to and including the last one chosen.
        if (nLastDropped != 0)
            CStatement(pDb, "DELETE FROM records WHERE number <= ?1").Bind(1, nLastDropped).Step();
        // The number comes from state.next, not from the highest stored number, so numbers keep
        // rising after deletions and after Clear resets them.
        CStatement(pDb, "INSERT INTO records(number, generated, written, event_id, type, category, source,"
                        " computer, user, strings, data, length)"
                        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
            .Bind(1, nNumber)
            .Bind(2, qint64(record.tTimeGenerated))
            .Bind(3, qint64(record.tTimeWritten))
            .Bind(4, qint64(record.nEventId))
            .Bind(5, qint64(record.nEventType))
            .Bind(6, qint64(record.nEventCategory))
            .Bind(7, UpToNul(record.strSource))
            .Bind(8, UpToNul(record.strComputer))
            .Bind(9, UpToNul(record.strUser))
            .Bind(10, PackStrings(record.astrStrings))
            .Bind(11, record.data)
            .Bind(12, nLength)
            .Step();
        // The total size drops by what was freed and grows by the new record, and the full flag is
        // cleared.
        CStatement(pDb, "UPDATE state SET next = ?1, size = ?2, full = 0 WHERE id = 1")
            .Bind(1, nNumber + 1)
            .Bind(2, nSize - nFreed + nLength)
            .Step();
        transaction.Commit();
        // The number given to the record is returned through the caller's record.
        record.nRecordNumber = static_cast<DWORD>(nNumber);
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::SetNextRecordNumber(DWORD nNext)
{
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    try {
        if (const DWORD nError = m_pStore->ConnectForWriting())
            return Result(nError);
        sqlite3* pDb = m_pStore->pDb;
        CTransaction transaction(pDb, true);
        CStatement count(pDb, "SELECT COUNT(*) FROM records");
        // The next number can be changed only on an empty log and must not be 0.
        if (nNext == 0 || !count.Step() || count.Int(0) != 0)
            return Result(ERROR_INVALID_PARAMETER);
        CStatement(pDb, "UPDATE state SET next = ?1 WHERE id = 1").Bind(1, qint64(nNext)).Step();
        transaction.Commit();
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::Clear(const QString& strBackupFile)
{
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    // Backup runs first, and a failed backup leaves the log untouched.
    if (!strBackupFile.isEmpty()) {
        if (const DWORD nError = Backup(strBackupFile))
            return Result(nError);
    }
    try {
        // Connect(false), so clearing never creates a store.
        const DWORD nConnect = m_pStore->Connect(false);
        if (nConnect == ERROR_FILE_NOT_FOUND)
            return Result(ERROR_SUCCESS); // nothing was ever written
        if (nConnect != ERROR_SUCCESS)
            return Result(nConnect);
        if (!m_pStore->bWritable)
            return Result(ERROR_ACCESS_DENIED);
        CTransaction transaction(m_pStore->pDb, true);
        Sqlite::Exec(m_pStore->pDb,
                     "DELETE FROM records; UPDATE state SET next = 1, size = 0, full = 0 WHERE id = 1;");
        transaction.Commit();
        // Sequential reading starts again from the beginning.
        m_nNextSequential = 0;
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        return Result(error.nCode);
    }
}

DWORD CEventLog::Backup(const QString& strBackupFile)
{
    if (!m_pStore)
        return Result(ERROR_INVALID_HANDLE);
    QString strTarget;
    // The backup path is mapped for the log's computer before it is used.
    if (const DWORD nError = Hosts::MapComputerPath(m_strComputer, strBackupFile, strTarget))
        return Result(nError);
    // The target's folder must already exist.
    if (!QFileInfo(QFileInfo(strTarget).absolutePath()).isDir())
        return Result(ERROR_PATH_NOT_FOUND);
    // Made exclusively first, so that an existing file is never overwritten.
    if (const DWORD nError = SharedFiles::CreateFile(strTarget, STORE_SCOPE, true))
        return Result(nError);
    const QByteArray target = QFile::encodeName(strTarget);
    try {
        const DWORD nConnect = m_pStore->Connect(false);
        if (nConnect == ERROR_FILE_NOT_FOUND) {
            // A log without records backs up as an empty store.
            sqlite3* pDb = nullptr;
            const int nResult = sqlite3_open_v2(target.constData(), &pDb,
                                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
            try {
                Sqlite::Check(pDb, nResult);
                CreateSchema(pDb);
            } catch (const CSqliteError&) {
                sqlite3_close_v2(pDb);
                throw;
            }
            sqlite3_close_v2(pDb);
            return Result(ERROR_SUCCESS);
        }
        // Other connection errors go through the catch, so the target file made above is removed.
        if (nConnect != ERROR_SUCCESS)
            throw CSqliteError{nConnect};
        // VACUUM INTO writes a consistent copy into the empty file made above.
        CStatement(m_pStore->pDb, "VACUUM INTO ?1").Bind(1, QString::fromUtf8(target)).Step();
        return Result(ERROR_SUCCESS);
    } catch (const CSqliteError& error) {
        // A failed backup leaves no file behind, including the empty one made at the start.
        QFile::remove(strTarget);
        return Result(error.nCode == ERROR_SUCCESS ? ERROR_CANTWRITE : error.nCode);
    }
}

// ---- Settings and registrations -----------------------------------------------------------

namespace EventLogs {

QString LogKeyPath(const QString& strLog)
{
    return QString::fromUtf16(EVENTLOG_KEY) + u'\\' + strLog;
}

QString SourceKeyPath(const QString& strLog, const QString& strSource)
{
    return LogKeyPath(strLog) + u'\\' + strSource;
}

DWORD GetLogNames(const QString& strComputer, QStringList& astrLogs)
{
    astrLogs.clear();
    // The computer name is only checked here; the registry is opened with the name as given.
    if (!Hosts::CanonicalName(strComputer))
        return Result(ERROR_INVALID_COMPUTERNAME);
    CRegKey key;
    const DWORD nOpen = key.Open(CRegKey::Computer(strComputer), QString::fromUtf16(EVENTLOG_KEY));
    // A computer on which nothing has been logged yet has no logs.
    if (nOpen == ERROR_FILE_NOT_FOUND)
        return Result(ERROR_SUCCESS);
    if (nOpen != ERROR_SUCCESS)
        return Result(nOpen);
    // Each subkey of the event log key names one log.
    return Result(key.EnumSubKeys(astrLogs));
}

DWORD CreateLog(const QString& strComputer, const QString& strLog)
{
    if (!Hosts::CanonicalName(strComputer))
        return Result(ERROR_INVALID_COMPUTERNAME);
    if (!IsValidLogName(strLog))
        return Result(ERROR_INVALID_NAME);
    CRegKey key;
    DWORD nDisposition = 0;
    if (const DWORD nError = key.Create(CRegKey::Computer(strComputer), LogKeyPath(strLog),
                                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &nDisposition))
        return Result(nError);
    // An existing key keeps its values, and creating the log again still succeeds.
    if (nDisposition != REG_CREATED_NEW_KEY)
        return Result(ERROR_SUCCESS);
    // A new log gets the default size, a retention of 0 and a File value that names its store
    // relative to the computer folder.
    DWORD nError = key.SetValue(u"MaxSize", REG_DWORD, RegData::FromDword(DEFAULT_MAX_SIZE));
    if (!nError)
        nError = key.SetValue(u"Retention", REG_DWORD, RegData::FromDword(0));
    if (!nError)
        nError = key.SetValue(u"File", REG_EXPAND_SZ,
                              RegData::FromString(QStringLiteral("eventlog\\") + StoreFileName(strLog)));
    return Result(nError);
}

QString Refusal(const QString& strComputer, const QString& strLog, bool bWrite)
{
    QString strCanonical;
    QString strPath;
    // A log that cannot be located gives an empty string instead of a message.
    if (LocateStore(strComputer, strLog, strCanonical, strPath) != ERROR_SUCCESS)
        return {};
    // The local computer is named only by its log; another computer's name is added to the text.
    const QString strWhat = Hosts::IsLocalComputer(strCanonical)
                                ? QStringLiteral("the %1 event log").arg(strLog)
                                : QStringLiteral("the %1 event log of computer %2").arg(strLog, strCanonical);
    return SharedFiles::StoreRefusal(strWhat, strPath, STORE_SCOPE, bWrite);
}

LogSettings ReadLogSettings(const QString& strComputer, const QString& strLog)
{
    LogSettings settings;
    // These values stay when the key is missing or a value is malformed.
    settings.nMaxSize = DEFAULT_MAX_SIZE;
    CRegKey key;
    if (key.Open(CRegKey::Computer(strComputer), LogKeyPath(strLog)) != ERROR_SUCCESS)
        return settings;
    RegValue value;
    // Accepted only as a REG_DWORD of exactly 4 bytes, copied in host byte order.
    if (key.QueryValue(u"MaxSize", value) == ERROR_SUCCESS && value.nType == REG_DWORD &&
        value.data.size() == 4)
        std::memcpy(&settings.nMaxSize, value.data.constData(), 4);
    if (key.QueryValue(u"Retention", value) == ERROR_SUCCESS && value.nType == REG_DWORD &&
        value.data.size() == 4)
        std::memcpy(&settings.nRetention, value.data.constData(), 4);
    // REG_SZ and REG_EXPAND_SZ are both accepted, and the text is taken as it is.
    if (key.QueryValue(u"File", value) == ERROR_SUCCESS &&
        (value.nType == REG_SZ || value.nType == REG_EXPAND_SZ))
        settings.strFile = RegData::ToString(value.data);
    return settings;
}

} // namespace EventLogs
