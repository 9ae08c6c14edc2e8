#include "Common/Registry.h"

#include "Common/ActivityLog.h"
#include "Common/AnsiCodePage.h"
#include "Common/Win32Error.h"
#include "platform/crypto/ProtectedData.h"

#include <QFileInfo>

#include <utility>

namespace {

QString ErrorText(DWORD nError)
{
    return CWin32Error(nError).GetText();
}

// The sentence that says how the key's hive caused the failure (who may not read it, or that
// another program holds it), or empty.
QString HiveCause(const CRegKey& key, DWORD nError, bool bWrite)
{
    QString strCause = Hive::Describe(key.GetHive(), key.GetComputer(), nError, bWrite);
    if (strCause.isEmpty() && key.ReachesVolatile())
        strCause = Hive::Describe(RegHive::Volatile, {}, nError, bWrite);
    return strCause;
}

} // namespace

CRegistry::~CRegistry() = default;

CRegistry* CRegistry::GetInstance()
{
    static CRegistry registry;
    return &registry;
}

void CRegistry::Open(const CRegKey& root, const QString& strPath, const QString& strVolatileName)
{
    m_hMain.Close();
    m_hVolatile.Close();
    m_nOpenError = ERROR_INVALID_HANDLE;
    m_bOpenTried = true;
    m_bVolatileTried = !strVolatileName.isEmpty();
    m_hRoot = root;
    m_strPath = strPath;

    // The first component must exist; the others are created when missing. Nothing is kept
    // from a walk that stopped half way, so every access then fails as before Open.
    const QStringList astrParts = strPath.split(u'\\', Qt::SkipEmptyParts);
    CRegKey key;
    DWORD nError = key.Open(root, astrParts.value(0), KEY_ALL_ACCESS);
    for (qsizetype i = 1; nError == ERROR_SUCCESS && i < astrParts.size(); ++i) {
        CRegKey next;
        nError = next.Create(key, astrParts[i]);
        key = next;
    }
    if (nError != ERROR_SUCCESS) {
        ReportError("Error initialising registry path to %s  - %s", strPath, ErrorText(nError));
        // The walk asks for all access. The system's text alone leaves the user guessing which file
        // and what to do about it.
        m_nOpenError = nError;
        m_strOpenProblem = HiveCause(root, nError, true);
        if (!m_strOpenProblem.isEmpty())
            ReportError("%s", m_strOpenProblem);
        else
            m_strOpenProblem = ErrorText(nError).trimmed();
        return;
    }
    m_nOpenError = ERROR_SUCCESS;
    m_strOpenProblem.clear();
    m_hMain = key;
    ReportMessage("Registry path set to HKEY_LOCAL_MACHINE\\%s", strPath);

    if (strVolatileName.isEmpty())
        return;
    CRegKey whole;
    if (whole.Open(root, strPath, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    nError = m_hVolatile.Create(whole, strVolatileName, REG_OPTION_VOLATILE, KEY_ALL_ACCESS);
    if (nError != ERROR_SUCCESS) {
        ReportError("Error initialising volatile registry path to %s\\%s  - %s", strPath, strVolatileName,
                    ErrorText(nError));
        if (const QString strCause = Hive::Describe(RegHive::Volatile, {}, nError, true); !strCause.isEmpty())
            ReportError("%s", strCause);
    }
}

bool CRegistry::IsReported(const CRegKey& key, DWORD nError) const
{
    if (nError == ERROR_FILE_NOT_FOUND)
        return false;
    // A key that the store refused to Open stays shut for the run: the console's timers read their
    // values several times a second, and a line each would bury the one that says why. A root that
    // was no key at all is a caller's fault, reported at each use.
    if (nError == ERROR_INVALID_HANDLE && !key.IsOpen() && m_bOpenTried &&
        m_nOpenError != ERROR_INVALID_HANDLE)
        return &key == &m_hVolatile && !m_bVolatileTried;
    return true;
}

DWORD CRegistry::WriteError(const CRegKey& key, DWORD nError) const
{
    // The handle of a main key that Open could not open says nothing; why Open failed does.
    if (nError == ERROR_INVALID_HANDLE && &key == &m_hMain && !key.IsOpen() && m_bOpenTried)
        return m_nOpenError;
    return nError;
}

// ---- Numbers ------------------------------------------------------------------------------

DWORD CRegistry::ReadDWORD(const CRegKey& key, const QString& strName, DWORD nDefault, bool bVolatile)
{
    // Read into four bytes whatever the type: a longer value fails with ERROR_MORE_DATA.
    DWORD nValue = 0;
    DWORD cbValue = sizeof nValue;
    const DWORD nError = key.QueryValue(strName, nullptr, &nValue, &cbValue);
    if (nError == ERROR_SUCCESS)
        return nValue;
    if (IsReported(key, nError)) {
        if (bVolatile)
            ReportError("Error reading volatile registry value %s  - %s", strName, ErrorText(nError));
        else
            ReportError("Error reading registry value %s  - %s", strName, ErrorText(nError));
    }
    return nDefault;
}

BOOL CRegistry::WriteDWORD(CRegKey& key, const QString& strName, DWORD nValue, BOOL bQuiet, bool bVolatile)
{
    const DWORD nError = WriteError(key, key.SetValue(strName, REG_DWORD, RegData::FromDword(nValue)));
    if (nError != ERROR_SUCCESS) {
        if (bVolatile)
            ReportError("Error setting volatile registry value %s to %u (%08X) - %s", strName, nValue, nValue,
                        ErrorText(nError));
        else
            ReportError("Error setting registry value %s to %u (%08X) - %s", strName, nValue, nValue,
                        ErrorText(nError));
        return FALSE;
    }
    if (!bQuiet) {
        if (bVolatile)
            ReportMessage("Volatile registry value '%s' set to %u (0x%08X)", strName, nValue, nValue);
        else
            ReportMessage("Registry value '%s' set to %u (0x%08X)", strName, nValue, nValue);
    }
    return TRUE;
}

DWORD CRegistry::GetDWORD(const QString& strName, DWORD nDefault)
{
    return ReadDWORD(m_hMain, strName, nDefault, false);
}

BOOL CRegistry::SetDWORD(const QString& strName, DWORD nValue, BOOL bQuiet)
{
    return WriteDWORD(m_hMain, strName, nValue, bQuiet, false);
}

BOOL CRegistry::GetBool(const QString& strName, BOOL bDefault)
{
    return GetDWORD(strName, static_cast<DWORD>(bDefault)) == 1 ? TRUE : FALSE;
}

BOOL CRegistry::SetBool(const QString& strName, BOOL bValue, BOOL bQuiet)
{
    return SetDWORD(strName, static_cast<DWORD>(bValue), bQuiet);
}

DWORD CRegistry::GetVolatileDWORD(const QString& strName, DWORD nDefault)
{
    return ReadDWORD(m_hVolatile, strName, nDefault, true);
}

BOOL CRegistry::SetVolatileDWORD(const QString& strName, DWORD nValue, BOOL bQuiet)
{
    return WriteDWORD(m_hVolatile, strName, nValue, bQuiet, true);
}

// ---- Texts --------------------------------------------------------------------------------

QString CRegistry::ReadString(const CRegKey& key, const QString& strName, const QString& strDefault)
{
    RegValue value;
    const DWORD nError = key.QueryValue(strName, value);
    if (nError == ERROR_SUCCESS)
        return RegData::ToString(value.data); // up to the first NUL, never past the stored bytes
    if (IsReported(key, nError))
        ReportError("Error reading registry value %s  - %s", strName, ErrorText(nError));
    return strDefault;
}

BOOL CRegistry::WriteString(CRegKey& key, const QString& strName, const QString& strValue, BOOL bQuiet)
{
    const DWORD nError = WriteError(key, key.SetValue(strName, REG_SZ, RegData::FromString(strValue)));
    // A secret is named, never shown.
    const bool bSecret = IsSecretValueName(strName);
    if (nError != ERROR_SUCCESS) {
        if (bSecret)
            ReportError("Error setting registry value %s - %s", strName, ErrorText(nError));
        else
            ReportError("Error setting registry value %s to %s - %s", strName, strValue, ErrorText(nError));
        return FALSE;
    }
    if (bSecret)
        DropOldCopies(key, strName);
    if (!bQuiet) {
        if (bSecret)
            ReportMessage("Registry value '%s' set.", strName);
        else
            ReportMessage("Registry value '%s' set to '%s'", strName, strValue);
    }
    return TRUE;
}

QString CRegistry::GetString(const QString& strName, const QString& strDefault)
{
    return ReadString(m_hMain, strName, strDefault);
}

QString CRegistry::GetVolatileString(const QString& strName, const QString& strDefault)
{
    return ReadString(m_hVolatile, strName, strDefault);
}

BOOL CRegistry::SetString(const QString& strName, const QString& strValue, BOOL bQuiet)
{
    return WriteString(m_hMain, strName, strValue, bQuiet);
}

BOOL CRegistry::SetVolatileString(const QString& strName, const QString& strValue, BOOL bQuiet)
{
    return WriteString(m_hVolatile, strName, strValue, bQuiet);
}

// ---- Binary blocks ------------------------------------------------------------------------

std::optional<QByteArray> CRegistry::GetBinary(const QString& strName)
{
    std::optional<RegValue> value = GetValue(strName);
    if (!value)
        return std::nullopt;
    return std::move(value->data);
}

std::optional<RegValue> CRegistry::GetValue(const QString& strName)
{
    RegValue value;
    if (QueryValue(strName, value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

DWORD CRegistry::QueryValue(const QString& strName, RegValue& value)
{
    value = RegValue();
    const DWORD nError = m_hMain.QueryValue(strName, value);
    // A secret that the machine key cannot open is the key's failure, not the registry's.
    if (value.nOpenError != ERROR_SUCCESS)
        ReportError("%s", SecretErrorText(strName, value.nOpenError));
    else if (nError != ERROR_SUCCESS && IsReported(m_hMain, nError))
        ReportError("Error reading registry value %s  - %s", strName, ErrorText(nError));
    return nError;
}

BOOL CRegistry::SetBinary(const QString& strName, QByteArrayView data, BOOL bQuiet)
{
    const DWORD nError = WriteError(m_hMain, m_hMain.SetValue(strName, REG_BINARY, data));
    if (nError != ERROR_SUCCESS) {
        ReportError("Error setting registry value %s - %s", strName, ErrorText(nError));
        return FALSE;
    }
    if (IsSecretValueName(strName))
        DropOldCopies(m_hMain, strName);
    if (!bQuiet)
        ReportMessage("Registry value '%s' set.", strName);
    return TRUE;
}

void CRegistry::DropOldCopies(const CRegKey& key, const QString& strName)
{
    // The hive's log keeps the pages that held the value before (protected; plain text in a hive
    // written before secrets were protected) until it is written back. A reader of the hive (any
    // account may hold one) keeps that from happening now: the set is made, and the registry drops
    // the copies at the hive's next write; never wait for it here (the console's GUI thread).
    if (const DWORD nError = key.Flush())
        ReportWarning(
            "Registry value %s was set, but older copies of it stay in the hive's log while another "
            "process reads the hive; they are dropped at its next write - %s",
            strName, ErrorText(nError));
}

QString CRegistry::GetString(const char* pName, const QString& strDefault)
{
    return GetString(FromAnsi(pName), strDefault);
}

BOOL CRegistry::SetString(const char* pName, const QString& strValue, BOOL bQuiet)
{
    return SetString(FromAnsi(pName), strValue, bQuiet);
}

std::optional<QByteArray> CRegistry::GetBinary(const char* pName)
{
    return GetBinary(FromAnsi(pName));
}

std::optional<RegValue> CRegistry::GetValue(const char* pName)
{
    return GetValue(FromAnsi(pName));
}

DWORD CRegistry::QueryValue(const char* pName, RegValue& value)
{
    return QueryValue(FromAnsi(pName), value);
}

BOOL CRegistry::SetBinary(const char* pName, QByteArrayView data, BOOL bQuiet)
{
    return SetBinary(FromAnsi(pName), data, bQuiet);
}

bool CRegistry::IsSecretValueName(const QString& strName)
{
    return CRegKey::IsSecretValueName(strName);
}

QString CRegistry::SecretOpenReason(DWORD nError)
{
    const QString strReason = ErrorText(nError).trimmed();
    const QString strKey = ProtectedData::KeyPath();
    if (nError == ERROR_ACCESS_DENIED)
        return Format("this account may not read the machine key %s (%s)", strKey, strReason);
    // The registry gives ERROR_INVALID_DATA for a key that is gone as well as for another one.
    if (!QFileInfo::exists(strKey))
        return Format("the machine key %s is missing", strKey);
    return Format("not a protected value of this machine (%s)", strReason);
}

QString CRegistry::SecretErrorText(const QString& strName, DWORD nError)
{
    // A key that is there and readable but does not open the value: the value is the odd one out.
    if (nError != ERROR_ACCESS_DENIED && QFileInfo::exists(ProtectedData::KeyPath()))
        return Format("%s is %s", strName, SecretOpenReason(nError));
    return Format("%s cannot be opened: %s", strName, SecretOpenReason(nError));
}

QString CRegistry::ReadErrorText(const QString& strName, DWORD nError, const RegValue& value)
{
    if (value.nOpenError != ERROR_SUCCESS)
        return SecretErrorText(strName, value.nOpenError);
    return Format("%s cannot be read (%s)", strName, ErrorText(nError).trimmed());
}

// ---- Lines --------------------------------------------------------------------------------

void CRegistry::PassError(const QString& strText)
{
    if (m_bLogErrors)
        CActivityLog::AddLine(LOG_ERROR, strText);
    else
        m_astrErrors.append(strText);
}

void CRegistry::PassMessage(const QString& strText)
{
    if (IsLogMessages())
        CActivityLog::AddLine(LOG_REGISTRY, strText);
    else
        m_astrMessages.append(strText);
}

void CRegistry::PassWarning(const QString& strText)
{
    if (m_warned.contains(strText))
        return;
    m_warned.insert(strText);
    if (m_bLogErrors)
        CActivityLog::AddLine(LOG_REGISTRY, QStringLiteral("Warning: ") + strText);
    else
        m_astrWarnings.append(strText);
}

void CRegistry::GetErrors(QStringList& astrErrors)
{
    astrErrors = std::exchange(m_astrErrors, {});
}

void CRegistry::GetMessages(QStringList& astrMessages)
{
    astrMessages = std::exchange(m_astrMessages, {});
}

void CRegistry::GetWarnings(QStringList& astrWarnings)
{
    astrWarnings = std::exchange(m_astrWarnings, {});
}

void CRegistry::ShowPendingInActivityLog(BOOL bLogMessages)
{
    QStringList astrErrors, astrMessages, astrWarnings;
    GetErrors(astrErrors);
    GetMessages(astrMessages);
    GetWarnings(astrWarnings);
    SetLogMessages(bLogMessages);
    SetLogErrors(TRUE);
    for (const QString& strText : std::as_const(astrMessages))
        CActivityLog::AddLine(LOG_REGISTRY, strText);
    for (const QString& strText : std::as_const(astrWarnings))
        CActivityLog::AddLine(LOG_REGISTRY, QStringLiteral("Warning: ") + strText);
    for (const QString& strText : std::as_const(astrErrors))
        CActivityLog::AddLine(LOG_ERROR, strText);
}
