/*
 * Keeps the parameter texts of named data sources in a mutex-guarded map and persists them as one
 * protected binary registry value. Setters and getters work on the map and the modified flag. Save
 * turns the map into NUL-ended "name<TAB>parameters" lines of little-endian UTF-16, protects them
 * and writes them. Load does the reverse and replaces the map only when every step succeeds. A
 * value that exists but cannot be read leaves its error in m_strReadError, and Save refuses to
 * write until a later Load clears it.
 */
#include "console/database/DSNParameters.h"

#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/win32/LastError.h"

#include <QtEndian>

#include <string>

namespace {

// Load and Save use the same flags: no prompt is ever shown, and the protection is bound to the
// machine, not the user.
constexpr DWORD PROTECT_FLAGS = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

} // namespace

CDSNParameters::CDSNParameters(CRegistry* pRegistry) : m_pRegistry(pRegistry) {}

CDSNParameters::~CDSNParameters() = default;

CDSNParameters* CDSNParameters::Get()
{
    // One shared instance, built with the default constructor on the first call.
    static CDSNParameters s_parameters;
    return &s_parameters;
}

CRegistry& CDSNParameters::Registry() const
{
    // Without a registry given at construction, the process-wide CRegistry instance is used.
    return m_pRegistry ? *m_pRegistry : *CRegistry::GetInstance();
}

BOOL CDSNParameters::SetParameters(const QString& strDsn, const QString& strParameters)
{
    // The stored form separates the name at its first TAB and ends each line at a NUL.
    if (strDsn.isEmpty() || strDsn.contains(u'\t') || strDsn.contains(QChar(0)) ||
        strParameters.contains(QChar(0)))
        return FALSE;
    const std::lock_guard lock(m_lock);
    // An existing name has its text replaced. Every successful set marks the store modified, even
    // when the text is unchanged.
    m_entries.insert(strDsn, strParameters);
    m_bModified = TRUE;
    return TRUE;
}

BOOL CDSNParameters::GetParameters(const QString& strDsn, QString& strParameters) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_entries.constFind(strDsn);
    if (it == m_entries.cend())
        return FALSE;
    strParameters = *it;
    return TRUE;
}

void CDSNParameters::RemoveParameters(const QString& strDsn)
{
    const std::lock_guard lock(m_lock);
    m_entries.remove(strDsn);
    // Marks the store modified even when the name was not present.
    m_bModified = TRUE;
}

void CDSNParameters::GetDSNs(QStringList& astrDsns) const
{
    astrDsns.clear();
    const std::lock_guard lock(m_lock);
    // Names come in the map's ascending key order.
    astrDsns = m_entries.keys();
}

void CDSNParameters::CopyFrom(const CDSNParameters& other)
{
    if (&other == this)
        return;
    const std::lock_guard lock(m_lock);
    m_entries.clear();
    QStringList astrDsns;
    other.GetDSNs(astrDsns);
    for (const QString& strDsn : std::as_const(astrDsns)) {
        QString strParameters;
        if (other.GetParameters(strDsn, strParameters))
            SetParameters(strDsn, strParameters);
    }
    m_bModified = other.IsModified();
    // The read error is copied too, so a copy of a store that failed to load also refuses to save.
    m_strReadError = other.GetReadError();
}

BOOL CDSNParameters::IsModified() const
{
    const std::lock_guard lock(m_lock);
    return m_bModified;
}

void CDSNParameters::SetModified(BOOL bModified)
{
    const std::lock_guard lock(m_lock);
    m_bModified = bModified;
}

QByteArray CDSNParameters::ToPlainData(const QMap<QString, QString>& entries)
{
    CStringArrayEx astrLines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        astrLines.AddFormat("%s\t%s", it.key(), it.value());
    int nLength = 0;
    const std::u16string multi = astrLines.ToMultiSz(nLength);
    // Two bytes per UTF-16 unit, in little-endian order whatever the host, so 12 units give 24
    // bytes.
    QByteArray plain(static_cast<qsizetype>(multi.size()) * 2, '\0');
    for (size_t i = 0; i < multi.size(); ++i)
        qToLittleEndian<quint16>(multi[i], plain.data() + 2 * i);
    return plain;
}

QMap<QString, QString> CDSNParameters::FromPlainData(const QByteArray& plain)
{
    // An odd last byte belongs to no character.
    std::u16string text(static_cast<size_t>(plain.size() / 2), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = qFromLittleEndian<quint16>(plain.constData() + 2 * i);
    CStringArrayEx astrLines;
    astrLines.SetMultiSz(0, text);
    QMap<QString, QString> entries;
    for (const QString& strLine : std::as_const(astrLines)) {
        // Lines are split at the first TAB only, so parameters may contain tabs. Lines without a
        // TAB are dropped, and a repeated name keeps its last text.
        const qsizetype nTab = strLine.indexOf(u'\t');
        if (nTab >= 0)
            entries.insert(strLine.left(nTab), strLine.mid(nTab + 1));
    }
    return entries;
}

BOOL CDSNParameters::Save()
{
    QByteArray plain;
    {
        const std::lock_guard lock(m_lock);
        if (!m_strReadError.isEmpty()) {
            Registry().ReportError("Registry value %s not replaced: it cannot be read - %s",
                                   QString::fromLatin1(VALUE_NAME), m_strReadError);
            return FALSE;
        }
        plain = ToPlainData(m_entries);
        m_bModified = FALSE;
    }
    QByteArray protectedData;
    const BOOL bProtected = CryptProtectData(plain, PROTECT_FLAGS, protectedData);
    // The cleartext buffer is overwritten as soon as protection has run, whether or not it
    // succeeded.
    plain.fill('\0');
    if (!bProtected)
        return FALSE;
    return Registry().SetBinary(VALUE_NAME, protectedData);
}

BOOL CDSNParameters::Load()
{
    const QString strName = QString::fromLatin1(VALUE_NAME);
    RegValue value;
    const DWORD nError = Registry().QueryValue(strName, value);
    // No value, or a store that is not open (it reports that itself): nothing is known of one.
    if (nError == ERROR_FILE_NOT_FOUND || nError == ERROR_KEY_DELETED || nError == ERROR_INVALID_HANDLE) {
        const std::lock_guard lock(m_lock);
        m_strReadError.clear();
        // The map is left as it was and the read error is cleared, so Save may create the value
        // later.
        return FALSE;
    }
    // A value that is there but cannot be read is never taken for an empty set.
    QString strReadError;
    QByteArray plain;
    if (nError != ERROR_SUCCESS)
        strReadError = CRegistry::ReadErrorText(strName, nError, value);
    else if (!CryptUnprotectData(value.data, PROTECT_FLAGS, plain))
        strReadError = CRegistry::SecretErrorText(strName, GetLastError());
    // The protected bytes and then the cleartext are wiped before the lock is taken.
    value.data.fill('\0');
    QMap<QString, QString> entries = FromPlainData(plain);
    plain.fill('\0');
    const std::lock_guard lock(m_lock);
    m_strReadError = strReadError;
    // On a read error, the current map and modified flag stay untouched.
    if (!strReadError.isEmpty())
        return FALSE;
    m_bModified = FALSE;
    m_entries = std::move(entries);
    return TRUE;
}

QString CDSNParameters::GetReadError() const
{
    const std::lock_guard lock(m_lock);
    return m_strReadError;
}
