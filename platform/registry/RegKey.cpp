#include "platform/registry/RegKey.h"

#include "platform/crypto/ProtectedData.h"
#include "platform/registry/HiveConnection.h"
#include "platform/sqlite/SqliteDb.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using CHiveError = CSqliteError;

// ---- Paths --------------------------------------------------------------------------------

QStringList SplitPath(QStringView strPath)
{
    QStringList astr;
    for (const QStringView part : strPath.split(u'\\', Qt::SkipEmptyParts))
        astr.append(part.toString());
    return astr;
}

QString Joined(const QStringList& astrPath)
{
    return astrPath.join(u'\\');
}

// Readers see the top keys of a hive that nobody has written yet; a volatile hive only
// appears when a volatile key is created.
Missing ForReading(RegHive hive)
{
    return hive == RegHive::Volatile ? Missing::Absent : Missing::CreateIfAllowed;
}

// The key's id, creating the missing keys of the path; bCreated tells whether the last was new.
qint64 CreateKeyPath(CHiveConnection& hive, const QStringList& astrPath, bool& bCreated)
{
    qint64 nId = ROOT_KEY_ID;
    bCreated = false;
    QStringList astrPrefix;
    for (const QString& strName : astrPath) {
        astrPrefix.append(strName);
        const QString strPrefix = Joined(astrPrefix);
        if (const std::optional<qint64> nFound = hive.FindKey(strPrefix)) {
            nId = *nFound;
            bCreated = false;
            continue;
        }
        hive.Statement(HiveSql::InsertKey).Bind(1, nId).Bind(2, strName).Bind(3, Folded(strPrefix)).Step();
        nId = sqlite3_last_insert_rowid(hive.Db());
        hive.RememberKey(strPrefix, nId);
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
    CHiveConnection* pHive = nullptr;
    const DWORD nError = AcquireHive(hive, strComputer, missing, pHive);
    if (nError == ERROR_FILE_NOT_FOUND)
        return {astrPath.isEmpty(), false};
    if (nError != ERROR_SUCCESS)
        throw CHiveError{nError};
    CHiveTransaction transaction(*pHive, false);
    return {pHive->FindKey(Joined(astrPath)).has_value(), pHive->Writable()};
}

// ---- Secret values ------------------------------------------------------------------------

// A secret value is protected with the machine key before it reaches SQLite: any account may
// read the hive's files, and SQLite leaves older pages in the log for as long as another
// connection keeps a read open. Its row then holds the protected bytes, and its type with
// PROTECTED_ROW added; a read gives back the value as it was set. A value that is protected
// already (a REG_BINARY that this machine's key opens) is stored as it is.
constexpr qint64 PROTECTED_ROW = qint64{1} << 32;
constexpr DWORD PROTECT_FLAGS = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

struct StoredValue
{
    qint64 nType = REG_NONE;
    QByteArray data;
};

// Nothing but zeros (an empty text is its terminating NUL) tells nothing: an empty secret is
// stored as it is, so that a machine key lost later does not make it unreadable.
bool IsEmptyData(QByteArrayView data)
{
    return std::all_of(data.begin(), data.end(), [](char ch) { return ch == '\0'; });
}

// Whether a protected row that cannot be opened held an empty value: the cipher keeps the length,
// and the registry writes every text with its NUL, so two bytes of a text are the empty text.
// Rows like that were written before empty secrets were stored as they are.
std::optional<QByteArray> EmptyPlain(DWORD nType, QByteArrayView storedData)
{
    const std::optional<qsizetype> nSize = ProtectedData::PlainSize(storedData);
    if (!nSize)
        return std::nullopt;
    const bool bText = nType == REG_SZ || nType == REG_EXPAND_SZ;
    if (*nSize == 0 || (bText && *nSize == qsizetype(sizeof(char16_t))))
        return QByteArray(*nSize, '\0');
    return std::nullopt;
}

// The row of a value; never the plain bytes of a secret. The machine key's error when it cannot
// be read or made.
DWORD ToStored(QStringView strName, DWORD nType, QByteArrayView data, StoredValue& stored)
{
    stored = {nType, data.toByteArray()};
    if (!CRegKey::IsSecretValueName(strName) || IsEmptyData(data))
        return ERROR_SUCCESS;
    if (nType == REG_BINARY) {
        QByteArray plain;
        const BOOL bProtected = CryptUnprotectData(data, PROTECT_FLAGS, plain);
        plain.fill('\0');
        if (bProtected)
            return ERROR_SUCCESS;
    }
    stored.data.fill('\0');
    if (!CryptProtectData(data, PROTECT_FLAGS, stored.data))
        return GetLastError();
    stored.nType = nType | PROTECTED_ROW;
    return ERROR_SUCCESS;
}

// The value of a row as it was set. A protected one that cannot be opened keeps its type, gets no
// data and the reason in nOpenError, which is also the result: ERROR_ACCESS_DENIED when this
// process may not read the machine key, ERROR_INVALID_DATA when the key does not open it (a
// missing key included: ERROR_FILE_NOT_FOUND would read as "no such value").
DWORD FromStored(qint64 nStoredType, QByteArray storedData, RegValue& value)
{
    value.nType = static_cast<DWORD>(nStoredType);
    value.bProtected = (nStoredType & PROTECTED_ROW) != 0;
    value.nOpenError = ERROR_SUCCESS;
    if (!value.bProtected) {
        value.data = std::move(storedData);
        return ERROR_SUCCESS;
    }
    if (CryptUnprotectData(storedData, PROTECT_FLAGS, value.data))
        return ERROR_SUCCESS;
    const DWORD nError = GetLastError();
    if (std::optional<QByteArray> empty = EmptyPlain(value.nType, storedData)) {
        value.data = std::move(*empty);
        return ERROR_SUCCESS;
    }
    value.data.clear();
    value.nOpenError = nError == ERROR_ACCESS_DENIED ? nError : DWORD(ERROR_INVALID_DATA);
    return value.nOpenError;
}

// Runs a statement that deletes values and gives their names: whether one of them was a secret.
bool DeletedSecret(CStatement& deleteValues)
{
    bool bSecret = false;
    while (deleteValues.Step())
        bSecret = bSecret || CRegKey::IsSecretValueName(deleteValues.Text(0));
    return bSecret;
}

// Deletes the key's values and everything below it, and the key itself unless bKeepKey. True when
// a secret value was among them.
bool DeleteSubtree(CHiveConnection& hive, qint64 nId, const QStringList& astrPath, bool bKeepKey)
{
    hive.ForgetKeys();
    sqlite3* pDb = hive.Db();
    if (astrPath.isEmpty()) {
        CStatement deleteValues(pDb, "DELETE FROM vals RETURNING name");
        const bool bSecret = DeletedSecret(deleteValues);
        Sqlite::Exec(pDb, "DELETE FROM keys WHERE id <> 1");
        return bSecret;
    }
    // Every path below "P" lies between "P\" and "P]" (']' follows '\' in every encoding).
    const QString strFolded = Folded(Joined(astrPath));
    const QString strLow = strFolded + u'\\';
    const QString strHigh = strFolded + u']';
    const bool bSecret = DeletedSecret(
        CStatement(
            pDb,
            "DELETE FROM vals WHERE key = ?1 OR key IN (SELECT id FROM keys WHERE path >= ?2 AND path < ?3)"
            " RETURNING name")
            .Bind(1, nId)
            .Bind(2, strLow)
            .Bind(3, strHigh));
    CStatement(pDb, "DELETE FROM keys WHERE path >= ?1 AND path < ?2")
        .Bind(1, strLow)
        .Bind(2, strHigh)
        .Step();
    if (!bKeepKey)
        CStatement(pDb, "DELETE FROM keys WHERE id = ?1").Bind(1, nId).Step();
    return bSecret;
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

void CRegKey::CloseThreadHives()
{
    CloseThreadConnections();
}

bool CRegKey::IsSecretValueName(QStringView strName)
{
    return strName.compare(u"DSN Parameters", Qt::CaseInsensitive) == 0 ||
           strName.contains(u"password", Qt::CaseInsensitive);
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
    const auto create = [&]() -> DWORD {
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
        CHiveConnection* pHive = nullptr;
        if (const DWORD nError = AcquireHive(hive, parent.m_strComputer, Missing::Create, pHive))
            return nError;
        if (!pHive->Writable())
            return ERROR_ACCESS_DENIED;
        bool bCreated = false;
        {
            CHiveTransaction transaction(*pHive, true);
            // The parent must still be there, except where the volatile hive takes the new keys
            // of a machine key (checked above).
            if (hive == parent.m_hive && !pHive->FindKey(Joined(astrParent)))
                return ERROR_KEY_DELETED;
            CreateKeyPath(*pHive, astrPath, bCreated);
            transaction.Commit();
        }
        CRegKey key(hive, parent.m_strComputer, bWithVolatile);
        key.m_strPath = Joined(astrPath);
        key.m_nAccess = nAccess;
        *this = key;
        if (pnDisposition)
            *pnDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    };
    DWORD nResult = ERROR_SUCCESS;
    try {
        nResult = create();
    } catch (const CHiveError& error) {
        nResult = error.nCode;
    }
    return HiveBatches::NoteChange(parent.m_hive, parent.m_strComputer, nResult);
}

namespace {

// Reads one value of the key at the path; its name as stored only when bWithName.
DWORD ReadValue(RegHive hive, const QString& strComputer, const QString& strPath, QStringView strName,
                RegValue& value, bool bWithName)
{
    try {
        CHiveConnection* pHive = nullptr;
        const DWORD nError = AcquireHive(hive, strComputer, ForReading(hive), pHive);
        if (nError == ERROR_FILE_NOT_FOUND)
            return strPath.isEmpty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        if (nError != ERROR_SUCCESS)
            return nError;
        const QString strFold = Folded(strName);
        const auto take = [&](const CStatement& statement) {
            if (bWithName)
                value.strName = statement.Text(0);
            return FromStored(statement.Int(1), statement.Blob(2), value);
        };
        // With the key's id known, one statement is a read of its own; its answer holds when
        // nobody else has changed the hive since the id was looked up.
        if (const std::optional<qint64> nKey = pHive->RememberedKey(strPath)) {
            CStatement statement = pHive->Statement(HiveSql::SelectValue);
            statement.Bind(1, *nKey).Bind(2, strFold);
            const bool bFound = statement.Step();
            if (pHive->SameDataVersion()) {
                if (!bFound)
                    return ERROR_FILE_NOT_FOUND;
                return take(statement);
            }
        }
        CHiveTransaction transaction(*pHive, false);
        const std::optional<qint64> nKey = pHive->FindKey(strPath);
        if (!nKey)
            return ERROR_KEY_DELETED;
        CStatement statement = pHive->Statement(HiveSql::SelectValue);
        statement.Bind(1, *nKey).Bind(2, strFold);
        if (!statement.Step())
            return ERROR_FILE_NOT_FOUND;
        return take(statement);
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

} // namespace

DWORD CRegKey::QueryValue(QStringView strName, RegValue& value) const
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    return ReadValue(m_hive, m_strComputer, m_strPath, strName, value, true);
}

DWORD CRegKey::QueryValue(QStringView strName, DWORD* pnType, void* pData, DWORD* pcbData) const
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    RegValue value;
    if (const DWORD nError = ReadValue(m_hive, m_strComputer, m_strPath, strName, value, false))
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
// hive and the key's row and returns the result code; the transaction is committed only when
// that code is ERROR_SUCCESS or ERROR_FILE_NOT_FOUND (nothing to delete is no failure of the
// hive).
template <typename Change>
DWORD ChangeKeyValues(RegHive hive, const QString& strComputer, const QString& strPath, Change change)
{
    try {
        CHiveConnection* pHive = nullptr;
        if (const DWORD nError = AcquireHive(hive, strComputer, Missing::Create, pHive))
            return nError;
        if (!pHive->Writable())
            return ERROR_ACCESS_DENIED;
        CHiveTransaction transaction(*pHive, true);
        const std::optional<qint64> nKey = pHive->FindKey(strPath);
        if (!nKey)
            return ERROR_KEY_DELETED;
        const DWORD nResult = change(*pHive, *nKey);
        if (nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND)
            transaction.Commit();
        return nResult;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

// Sets a value of the key from its row (ToStored): an existing one keeps its name's spelling and
// its place in the enumeration. A secret that replaces an earlier one notes the earlier copies
// for the hive to drop.
void StoreValue(CHiveConnection& hive, qint64 nKey, const QString& strFold, QStringView strName,
                const StoredValue& stored)
{
    hive.Statement(HiveSql::UpdateValue)
        .Bind(1, nKey)
        .Bind(2, strFold)
        .Bind(3, stored.nType)
        .Bind(4, stored.data)
        .Step();
    if (sqlite3_changes(hive.Db()) > 0) {
        if (CRegKey::IsSecretValueName(strName))
            hive.NoteStaleCopies();
        return;
    }
    hive.Statement(HiveSql::InsertValue)
        .Bind(1, nKey)
        .Bind(2, strFold)
        .Bind(3, strName)
        .Bind(4, stored.nType)
        .Bind(5, stored.data)
        .Step();
}

// IncrementValue of a secret: its protected row cannot be added to in SQL.
DWORD IncrementSecret(CHiveConnection& hive, qint64 nKey, const QString& strFold, QStringView strName,
                      DWORD nDelta, DWORD& nValue)
{
    nValue = 0;
    {
        CStatement current = hive.Statement(HiveSql::SelectValue);
        current.Bind(1, nKey).Bind(2, strFold);
        if (current.Step()) {
            RegValue value;
            if (const DWORD nError = FromStored(current.Int(1), current.Blob(2), value))
                return nError;
            if (value.nType != REG_DWORD || value.data.size() != sizeof nValue)
                return DWORD(ERROR_INVALID_DATA);
            std::memcpy(&nValue, value.data.constData(), sizeof nValue);
        }
    }
    nValue += nDelta;
    StoredValue stored;
    if (const DWORD nError = ToStored(strName, REG_DWORD, RegData::FromDword(nValue), stored))
        return nError;
    StoreValue(hive, nKey, strFold, strName, stored);
    return DWORD(ERROR_SUCCESS);
}

} // namespace

DWORD CRegKey::SetValue(QStringView strName, DWORD nType, QByteArrayView data)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return HiveBatches::NoteChange(m_hive, m_strComputer, ERROR_ACCESS_DENIED);
    // Protected before the hive's write lock is taken.
    StoredValue stored;
    if (const DWORD nError = ToStored(strName, nType, data, stored))
        return HiveBatches::NoteChange(m_hive, m_strComputer, nError);
    const DWORD nResult =
        ChangeKeyValues(m_hive, m_strComputer, m_strPath, [&](CHiveConnection& hive, qint64 nKey) {
            StoreValue(hive, nKey, Folded(strName), strName, stored);
            return DWORD(ERROR_SUCCESS);
        });
    return HiveBatches::NoteChange(m_hive, m_strComputer, nResult);
}

DWORD CRegKey::IncrementValue(QStringView strName, DWORD nDelta, DWORD* pnValue)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return HiveBatches::NoteChange(m_hive, m_strComputer, ERROR_ACCESS_DENIED);
    DWORD nValue = 0;
    const DWORD nResult =
        ChangeKeyValues(m_hive, m_strComputer, m_strPath, [&](CHiveConnection& hive, qint64 nKey) {
            const QString strFold = Folded(strName);
            if (IsSecretValueName(strName))
                return IncrementSecret(hive, nKey, strFold, strName, nDelta, nValue);
            hive.Statement(HiveSql::IncrementValue)
                .Bind(1, nKey)
                .Bind(2, strFold)
                .Bind(3, static_cast<qint64>(nDelta))
                .Step();
            if (sqlite3_changes(hive.Db()) > 0) {
                nValue = hive.IncrementedValue();
                return DWORD(ERROR_SUCCESS);
            }
            // No REG_DWORD of that name: a new one, unless a value of another kind is there.
            CStatement current = hive.Statement(HiveSql::SelectValue);
            current.Bind(1, nKey).Bind(2, strFold);
            if (current.Step())
                return DWORD(ERROR_INVALID_DATA);
            nValue = nDelta;
            StoreValue(hive, nKey, strFold, strName, {REG_DWORD, RegData::FromDword(nValue)});
            return DWORD(ERROR_SUCCESS);
        });
    if (nResult == ERROR_SUCCESS && pnValue)
        *pnValue = nValue;
    return HiveBatches::NoteChange(m_hive, m_strComputer, nResult);
}

DWORD CRegKey::DeleteValue(QStringView strName)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return HiveBatches::NoteChange(m_hive, m_strComputer, ERROR_ACCESS_DENIED);
    const DWORD nResult =
        ChangeKeyValues(m_hive, m_strComputer, m_strPath, [&](CHiveConnection& hive, qint64 nKey) {
            hive.Statement(HiveSql::DeleteValue).Bind(1, nKey).Bind(2, Folded(strName)).Step();
            if (sqlite3_changes(hive.Db()) == 0)
                return DWORD(ERROR_FILE_NOT_FOUND);
            if (IsSecretValueName(strName))
                hive.NoteStaleCopies();
            return DWORD(ERROR_SUCCESS);
        });
    return HiveBatches::NoteChange(m_hive, m_strComputer, nResult);
}

DWORD CRegKey::Flush() const
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    try {
        CHiveConnection* pHive = nullptr;
        if (const DWORD nError = AcquireHive(m_hive, m_strComputer, Missing::Absent, pHive))
            return nError == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_SUCCESS) : nError;
        // The batch's transaction holds the log until it ends.
        if (pHive->InBatch())
            return ERROR_BUSY;
        return pHive->DropStaleCopies(STALE_DROP_WAIT);
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

DWORD CRegKey::DeleteTree(QStringView strSubKey)
{
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    if (!MayWrite())
        return HiveBatches::NoteChange(m_hive, m_strComputer, ERROR_ACCESS_DENIED);
    const QStringList astrKey = SplitPath(m_strPath);
    const QStringList astrTarget = astrKey + SplitPath(strSubKey);
    const bool bKeepKey = astrTarget.size() == astrKey.size();
    const auto deleteTree = [&]() -> DWORD {
        // The key may have parts in the volatile hive as well (HKEY_LOCAL_MACHINE).
        std::vector<RegHive> hives{m_hive};
        if (m_bWithVolatile)
            hives.push_back(RegHive::Volatile);
        bool bFound = false;
        bool bKeyExists = false;
        for (const RegHive hive : hives) {
            CHiveConnection* pHive = nullptr;
            const DWORD nError = AcquireHive(hive, m_strComputer, ForReading(hive), pHive);
            if (nError == ERROR_FILE_NOT_FOUND)
                continue;
            if (nError != ERROR_SUCCESS)
                return nError;
            CHiveTransaction transaction(*pHive, pHive->Writable());
            if (hive == m_hive)
                bKeyExists = pHive->FindKey(m_strPath).has_value();
            bool bSecret = false;
            if (const std::optional<qint64> nTarget = pHive->FindKey(Joined(astrTarget))) {
                if (!pHive->Writable())
                    return ERROR_ACCESS_DENIED;
                bSecret = DeleteSubtree(*pHive, *nTarget, astrTarget, bKeepKey);
                bFound = true;
            }
            if (bSecret)
                pHive->NoteStaleCopies();
            transaction.Commit();
        }
        if (!bKeyExists && !astrKey.isEmpty())
            return ERROR_KEY_DELETED;
        if (!bKeepKey && !bFound)
            return ERROR_FILE_NOT_FOUND;
        return DWORD(ERROR_SUCCESS);
    };
    DWORD nResult = ERROR_SUCCESS;
    try {
        nResult = deleteTree();
    } catch (const CHiveError& error) {
        nResult = error.nCode;
    }
    return HiveBatches::NoteChange(m_hive, m_strComputer, nResult);
}

DWORD CRegKey::EnumSubKeys(QStringList& astrNames) const
{
    astrNames.clear();
    if (!m_bOpen)
        return ERROR_INVALID_HANDLE;
    try {
        std::vector<RegHive> hives{m_hive};
        if (m_bWithVolatile)
            hives.push_back(RegHive::Volatile);
        QStringList astrFolded;
        bool bKeyExists = m_strPath.isEmpty();
        for (const RegHive hive : hives) {
            CHiveConnection* pHive = nullptr;
            const DWORD nError = AcquireHive(hive, m_strComputer, ForReading(hive), pHive);
            if (nError == ERROR_FILE_NOT_FOUND)
                continue;
            if (nError != ERROR_SUCCESS)
                return nError;
            CHiveTransaction transaction(*pHive, false);
            const std::optional<qint64> nKey = pHive->FindKey(m_strPath);
            if (!nKey)
                continue;
            if (hive == m_hive)
                bKeyExists = true;
            CStatement statement = pHive->Statement(HiveSql::SubKeys);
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
    try {
        CHiveConnection* pHive = nullptr;
        const DWORD nError = AcquireHive(m_hive, m_strComputer, ForReading(m_hive), pHive);
        if (nError == ERROR_FILE_NOT_FOUND)
            return m_strPath.isEmpty() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        if (nError != ERROR_SUCCESS)
            return nError;
        CHiveTransaction transaction(*pHive, false);
        const std::optional<qint64> nKey = pHive->FindKey(m_strPath);
        if (!nKey)
            return ERROR_KEY_DELETED;
        CStatement statement = pHive->Statement(HiveSql::Values);
        statement.Bind(1, *nKey);
        while (statement.Step()) {
            // A secret that cannot be opened is listed as such; the other values are still given.
            RegValue value;
            value.strName = statement.Text(0);
            FromStored(statement.Int(1), statement.Blob(2), value);
            values.append(std::move(value));
        }
        return ERROR_SUCCESS;
    } catch (const CHiveError& error) {
        return error.nCode;
    }
}

// ---- CRegistryBatch -----------------------------------------------------------------------

CRegistryBatch::CRegistryBatch(const CRegKey& key)
{
    m_nBeginError = key.m_bOpen ? HiveBatches::Begin(key.m_hive, key.m_strComputer, m_nSerial)
                                : DWORD(ERROR_INVALID_HANDLE);
}

CRegistryBatch::~CRegistryBatch()
{
    if (!m_bEnded && m_nSerial != 0)
        HiveBatches::End(m_nSerial, false);
}

DWORD CRegistryBatch::Commit()
{
    if (m_bEnded)
        return ERROR_INVALID_HANDLE;
    m_bEnded = true;
    return m_nSerial != 0 ? HiveBatches::End(m_nSerial, true) : m_nBeginError;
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
