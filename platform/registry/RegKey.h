// Registry keys over the hive files of Hive.h, with the behaviour the programs expect of the
// Windows registry: typed values kept as raw bytes, key and value names compared without
// regard to case, Win32 result codes, and several processes reading and writing one hive at
// once. HKEY_LOCAL_MACHINE is the machine hive together with the volatile hive: a key created
// with REG_OPTION_VOLATILE below it lives in the volatile hive under the same path, so it is
// gone when the runtime folder is wiped (as at a reboot).
//
// A key handle names its hive and path; it holds no file open, so handles may be copied and
// used from any thread. An operation on a key that has been deleted gives ERROR_KEY_DELETED.
// Access follows the hive file's permission bits, read as an access list: a hive whose mode
// grants this process no write permission refuses writes with ERROR_ACCESS_DENIED.
//
// Behind the handles, each thread keeps one connection per hive file with its statements
// prepared once and the ids of the keys it looked up (forgotten whenever another connection has
// changed the hive). Every operation looks at the hive file again: a file put in its place is
// connected to anew, and a change of the file's owner, group or mode is checked again; the
// process's own user and groups are taken as they were at that check.
#pragma once

#include "platform/registry/Hive.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

using REGSAM = DWORD;

// Value types.
enum : DWORD
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Access rights asked for when a key is opened.
enum : REGSAM
{
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// Options and dispositions of CRegKey::Create.
enum : DWORD
{
    REG_OPTION_NON_VOLATILE = 0,
    REG_OPTION_VOLATILE = 1,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// One value: its name, type and bytes as they were set.
struct RegValue
{
    QString strName;
    DWORD nType = REG_NONE;
    QByteArray data;
    // The hive holds it protected with the machine key (a secret value written since secrets are
    // protected); false for a plain row, as an older hive may hold a secret.
    bool bProtected = false;
    // A protected value that this process could not open: why (ERROR_ACCESS_DENIED when it may not
    // read the machine key, ERROR_INVALID_DATA when the key does not open it: a key that is gone or
    // replaced, a hive copied from another machine). Its data is then empty.
    DWORD nOpenError = ERROR_SUCCESS;
};

class CRegKey
{
public:
    // A closed handle: every operation on it gives ERROR_INVALID_HANDLE.
    CRegKey() = default;

    // The predefined roots, always open.
    static CRegKey LocalMachine();
    static CRegKey CurrentUser();
    // HKEY_LOCAL_MACHINE of a computer of the host model; LocalMachine() for the local computer.
    static CRegKey Computer(const QString& strComputer);
    // The root of one hive file on its own (the machine hive without the volatile keys, or the
    // volatile hive alone), for tools that look inside the files.
    static CRegKey HiveRoot(RegHive hive, const QString& strComputer = {});
    // Closes the connections this thread keeps to the hive files (not while a batch of the
    // thread is open); the next operation connects anew. For code that removes a whole folder of
    // hives, whose files the connections would otherwise keep open.
    static void CloseThreadHives();
    // Values whose data is a secret: connection parameters and passwords. Their data never reaches
    // a hive file in plain: SetValue protects it with the machine key (platform/crypto) unless it
    // is a protected value already, and reads give it back as it was set. Writing one fails with
    // the machine key's error when the key cannot be read or made; reading one that cannot be
    // opened gives RegValue::nOpenError, never an empty value (QueryValue, EnumValues).
    static bool IsSecretValueName(QStringView strName);

    bool IsOpen() const { return m_bOpen; }
    void Close();
    // The path below the hive's root, components separated by a backslash.
    const QString& Path() const { return m_strPath; }
    // The hive the key lives in, and the computer of a Host hive. A key of HKEY_LOCAL_MACHINE in
    // the machine hive reaches into the volatile hive too (its volatile subkeys).
    RegHive GetHive() const { return m_hive; }
    const QString& GetComputer() const { return m_strComputer; }
    bool ReachesVolatile() const { return m_bWithVolatile; }

    // Opens an existing key below the parent; ERROR_FILE_NOT_FOUND when it does not exist,
    // ERROR_ACCESS_DENIED when write access is asked for and the hive may not be written.
    DWORD Open(const CRegKey& parent, QStringView strSubKey, REGSAM nAccess = KEY_READ);
    // Opens the key, creating it and any missing key on the way. An existing key is opened as
    // it is, whatever the options say. pnDisposition receives REG_CREATED_NEW_KEY or
    // REG_OPENED_EXISTING_KEY.
    DWORD Create(const CRegKey& parent, QStringView strSubKey, DWORD nOptions = REG_OPTION_NON_VOLATILE,
                 REGSAM nAccess = KEY_ALL_ACCESS, DWORD* pnDisposition = nullptr);

    // As RegQueryValueEx: with pData null only the size is given back; when *pcbData is too
    // small the result is ERROR_MORE_DATA and *pcbData the size needed. pnType and pcbData may
    // be null. A protected value that cannot be opened gives its RegValue::nOpenError.
    DWORD QueryValue(QStringView strName, DWORD* pnType, void* pData, DWORD* pcbData) const;
    // The whole value in one read. A protected value that cannot be opened gives its nOpenError,
    // with the value's name, type, bProtected and nOpenError filled in.
    DWORD QueryValue(QStringView strName, RegValue& value) const;
    DWORD SetValue(QStringView strName, DWORD nType, QByteArrayView data);
    // Adds nDelta to a REG_DWORD value (wrapping past 0xFFFFFFFF) in one step that no other
    // thread or process comes between; a missing value counts as 0 and is made a REG_DWORD.
    // pnValue, when given, receives the new value. ERROR_INVALID_DATA, and the value left as it
    // is, when it is not a REG_DWORD of four bytes.
    DWORD IncrementValue(QStringView strName, DWORD nDelta = 1, DWORD* pnValue = nullptr);
    // Deleting a secret value (IsSecretValueName), or a key that holds one, or replacing one, also
    // drops the older copies of it from the hive's files as Flush does, once the change is made
    // (inside a batch: when it commits). While other connections keep reading an older version,
    // that is left to the next write of the hive (by any process) or the close of this thread's
    // connection, and the change still succeeds; Flush tells whether copies are left.
    DWORD DeleteValue(QStringView strName);
    // Deletes the subkey with everything below it; an empty name deletes everything below this
    // key (its subkeys and values) and keeps the key.
    DWORD DeleteTree(QStringView strSubKey);

    // As RegFlushKey: the key's hive file takes in every change made so far, and the older
    // versions of its pages are gone from disk, so that a value replaced or deleted before leaves
    // no copy behind. Never waits for readers: ERROR_BUSY inside a batch of the hive, or while
    // other connections keep reading an older version (any account that may read the hive can);
    // the drop is then tried again after the next write of the hive and when the thread's
    // connection closes.
    DWORD Flush() const;

    // The names of the direct subkeys and the values, in the order they were created. A protected
    // value that cannot be opened is listed with its nOpenError set and no data: every other value
    // is still given, and the result is ERROR_SUCCESS.
    DWORD EnumSubKeys(QStringList& astrNames) const;
    DWORD EnumValues(QList<RegValue>& values) const;

private:
    friend class CRegistryBatch;

    CRegKey(RegHive hive, const QString& strComputer, bool bWithVolatile);
    bool MayWrite() const { return (m_nAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

    bool m_bOpen = false;
    RegHive m_hive = RegHive::Machine;
    // A machine-hive key of HKEY_LOCAL_MACHINE: subkeys may also live in the volatile hive.
    bool m_bWithVolatile = false;
    QString m_strComputer;
    QString m_strPath;
    REGSAM m_nAccess = KEY_ALL_ACCESS;
};

// Several operations on the keys of one hive as one transaction, for callers that write many
// values at once: from its construction until Commit, every operation of this thread on a key
// of the hive that holds `key` is part of it, and Commit makes all their changes lasting at once,
// or none of them when one failed (a missing value or key to delete is no failure).
//
//     CRegistryBatch batch(volatileKey);
//     volatileKey.SetValue(u"AlarmQueueSize", REG_DWORD, RegData::FromDword(nLength));
//     volatileKey.IncrementValue(u"AlarmAnalysed");
//     if (const DWORD nError = batch.Commit())
//         ...; // nothing was written
//
// - The operations give their own results as usual, and see the batch's changes; other threads
//   and processes see none of them before Commit.
// - The batch holds the hive's write lock from its construction to its end: writers of other
//   threads and processes wait meanwhile (at most 30 s, then ERROR_BUSY), so keep it short and
//   wait for nothing inside it. A batch belongs to the thread that made it.
// - Keys of other hives are not part of it, the volatile keys of HKEY_LOCAL_MACHINE included
//   when the batch was made for a machine-hive key: their changes are made at once.
// - When the batch cannot begin (the hive may not be written, or stays busy), its operations on
//   the hive fail with the same code, and Commit gives it.
// - A batch of the same hive made while one is open in the thread is part of the outer one: its
//   Commit hands its changes on to the outer batch, and its end without Commit (or a failure in
//   it) undoes its own changes alone.
// - Ending without Commit (the destructor, as when an exception passes) undoes every change.
class CRegistryBatch
{
public:
    explicit CRegistryBatch(const CRegKey& key);
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;

    // Ends the batch: ERROR_SUCCESS when its changes are made, else why none are. A second call
    // gives ERROR_INVALID_HANDLE.
    DWORD Commit();

private:
    quint64 m_nSerial = 0;
    DWORD m_nBeginError = ERROR_SUCCESS;
    bool m_bEnded = false;
};

// Text helpers for values: REG_SZ and REG_EXPAND_SZ are UTF-16 with a terminating NUL,
// REG_MULTI_SZ one NUL after each string and one more at the end.
namespace RegData {

QByteArray FromDword(DWORD nValue);
QByteArray FromString(QStringView str);
QByteArray FromMultiString(const QStringList& astr);
// The text up to its first NUL, never past the stored bytes (a missing terminator or an odd
// size is tolerated).
QString ToString(QByteArrayView data);
// The strings of a multi-string up to its first empty string, never past the stored bytes.
QStringList ToMultiString(QByteArrayView data);

} // namespace RegData
