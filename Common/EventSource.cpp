/*
 * Writes Application event-log entries under a source name and registers the source in the machine
 * registry when first needed. Every Report variant goes through Write, which first calls
 * EnsureRegistered. That checks a process-wide set of sources already confirmed, reads the
 * registry values and calls Install only when they are not in place. Write then opens the log for
 * the source and fills an EventLogRecord with the clock's time, the computer and user names, the
 * texts and the data. g_mutex guards the program source name, the confirmed set and the reasons
 * ReportOrLog has already logged.
 */
#include "Common/EventSource.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Win32Error.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/Hive.h"
#include "platform/registry/RegKey.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

const QString LOG_NAME = QStringLiteral("Application");
constexpr DWORD TYPES_SUPPORTED = 31; // error, warning, information, audit success and failure
constexpr DWORD CATEGORY_COUNT = 10;

QMutex g_mutex;
// The program source stays the console's until SetProgramSource replaces it.
QString g_strProgramSource = QString::fromUtf16(EVENT_SOURCE_CONSOLE);
// The sources whose registration this process has seen in place.
QSet<QString> g_registered;
// The reasons of failed entries that the activity log has been told.
QSet<QString> g_loggedFailures;

// One registry value with its type and encoded bytes. Install writes these values and
// ReadRegistration compares against them, so a match means byte-for-byte what Install would write.
struct RegistrationValue
{
    const char16_t* pszName;
    DWORD nType;
    QByteArray data;
};

QList<RegistrationValue> RegistrationValues()
{
    const QString& strFolder = CAppPaths::GetInstance().GetProgramFolder();
    return {
        {u"EventMessageFile", REG_EXPAND_SZ,
         RegData::FromString(strFolder + QStringLiteral("EventMessageFile.dll"))},
        {u"CategoryMessageFile", REG_EXPAND_SZ,
         RegData::FromString(strFolder + QStringLiteral("CategoryMessageFile.dll"))},
        {u"TypesSupported", REG_DWORD, RegData::FromDword(TYPES_SUPPORTED)},
        {u"CategoryCount", REG_DWORD, RegData::FromDword(CATEGORY_COUNT)},
    };
}

QString RegistrationKey(const QString& strSource)
{
    return EventLogs::SourceKeyPath(LOG_NAME, strSource);
}

// The text of a registry failure: how to be let in where the machine hive keeps the account out.
QString RegistryFailureText(DWORD nError)
{
    // When Hive has no refusal text for the error, the plain Win32 error text is used instead.
    const QString strRefusal = Hive::Describe(RegHive::Machine, {}, nError, true);
    return strRefusal.isEmpty() ? CWin32Error(nError).GetText() : strRefusal;
}

// What the registration in the registry is: missing, in place as this program would write it,
// or there but different.
enum class Registration
{
    Missing,
    InPlace,
    Different,
};

Registration ReadRegistration(const QString& strSource)
{
    // A key that cannot be opened for reading counts as Missing for any reason, including denied
    // access, so EnsureRegistered then tries Install.
    CRegKey key;
    if (key.Open(CRegKey::LocalMachine(), RegistrationKey(strSource), KEY_READ) != ERROR_SUCCESS)
        return Registration::Missing;
    // bAll stays true only if every value exists with matching type and data; bAny records that at
    // least one exists. For example, two of four present gives Different, none readable gives
    // Missing.
    bool bAll = true;
    bool bAny = false;
    for (const RegistrationValue& expected : RegistrationValues()) {
        RegValue value;
        if (key.QueryValue(QString::fromUtf16(expected.pszName), value) != ERROR_SUCCESS) {
            bAll = false;
            continue;
        }
        bAny = true;
        if (value.nType != expected.nType || value.data != expected.data)
            bAll = false;
    }
    if (bAll)
        return Registration::InPlace;
    return bAny ? Registration::Different : Registration::Missing;
}

} // namespace

// The program source is read when the object is built, so a later SetProgramSource does not affect
// existing objects.
CEventSource::CEventSource() : m_strSource(GetProgramSource()) {}

CEventSource::CEventSource(const QString& strSource) : m_strSource(strSource) {}

void CEventSource::SetProgramSource(const QString& strSource)
{
    QMutexLocker lock(&g_mutex);
    g_strProgramSource = strSource;
}

QString CEventSource::GetProgramSource()
{
    QMutexLocker lock(&g_mutex);
    return g_strProgramSource;
}

BOOL CEventSource::Report(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText,
                          QString& strError)
{
    return Write(nType, nCategory, nEventId, {strText}, {}, strError);
}

BOOL CEventSource::ReportPair(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText1,
                              const QString& strText2, QString& strError)
{
    return Write(nType, nCategory, nEventId, {strText1, strText2}, {}, strError);
}

BOOL CEventSource::ReportList(WORD nType, WORD nCategory, DWORD nEventId, const QStringList& astrTexts,
                              QString& strError)
{
    // The count is checked before anything else, so an overlong list writes nothing and does not
    // touch the registry.
    if (astrTexts.size() > MAX_STRINGS) {
        strError = CWin32Error(ERROR_INVALID_PARAMETER).GetText();
        return FALSE;
    }
    return Write(nType, nCategory, nEventId, astrTexts, {}, strError);
}

BOOL CEventSource::ReportData(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText,
                              const void* pData, DWORD nSize, QString& strError)
{
    // A null pointer or a zero size both give an empty data block.
    const QByteArray data =
        (pData && nSize) ? QByteArray(static_cast<const char*>(pData), nSize) : QByteArray();
    return Write(nType, nCategory, nEventId, {strText}, data, strError);
}

BOOL CEventSource::Install(QString& strError)
{
    strError.clear();
    CRegKey key;
    // Any nonzero error code from Create means failure; the message carries the machine hive's
    // refusal text when there is one.
    if (const DWORD nError = key.Create(CRegKey::LocalMachine(), RegistrationKey(m_strSource))) {
        strError = Format("Could not create the registry key(s): %s", RegistryFailureText(nError));
        return FALSE;
    }
    // Values are written in list order and the first failure stops the loop; values written before
    // it stay in the registry.
    for (const RegistrationValue& value : RegistrationValues()) {
        const DWORD nError = key.SetValue(QString::fromUtf16(value.pszName), value.nType, value.data);
        if (nError == ERROR_SUCCESS)
            continue;
        const QString strText = RegistryFailureText(nError);
        // The message is chosen by type and name: both REG_EXPAND_SZ values report as the event
        // message file.
        if (value.nType == REG_EXPAND_SZ)
            strError = Format("Could not set the event message file: %s", strText);
        else if (value.pszName == std::u16string_view(u"TypesSupported"))
            strError = Format("Could not set the supported types: %s", strText);
        else
            strError = Format("Could not set the Category Count: %s", strText);
        return FALSE;
    }
    return TRUE;
}

BOOL CEventSource::EnsureRegistered(QString& strError)
{
    {
        QMutexLocker lock(&g_mutex);
        // The source is upper-cased, so names differing only in case count as one. The lock is
        // released before the registry is read or written.
        if (g_registered.contains(m_strSource.toUpper()))
            return TRUE;
    }
    const Registration registration = ReadRegistration(m_strSource);
    // A registration that is there but cannot be rewritten still lets the events be written.
    const bool bInPlace =
        registration == Registration::InPlace || Install(strError) || registration == Registration::Different;
    if (!bInPlace)
        return FALSE;
    // Clears the error Install may have left when a Different registration was accepted anyway.
    strError.clear();
    QMutexLocker lock(&g_mutex);
    // Once recorded, later writes for this source skip the registry entirely.
    g_registered.insert(m_strSource.toUpper());
    return TRUE;
}

BOOL CEventSource::Write(WORD nType, WORD nCategory, DWORD nEventId, const QStringList& astrTexts,
                         const QByteArray& data, QString& strError)
{
    // Cleared first so that a successful write leaves the error text empty.
    strError.clear();
    if (!EnsureRegistered(strError))
        return FALSE;

    CEventLog log;
    if (const DWORD nError = log.OpenForSource(QString(), m_strSource)) {
        strError = CWin32Error(nError).GetText();
        return FALSE;
    }
    // The clock's seconds since the epoch, cut to a DWORD, serve as both the generated and written
    // time.
    const DWORD tNow = static_cast<DWORD>(CClock::Get().Now().toSecsSinceEpoch());
    EventLogRecord record;
    record.tTimeGenerated = tNow;
    record.tTimeWritten = tNow;
    record.nEventId = nEventId;
    record.nEventType = nType;
    record.nEventCategory = nCategory;
    record.strSource = m_strSource;
    record.strComputer = Hosts::LocalComputerName();
    record.strUser = Hosts::CurrentUserName();
    record.astrStrings = astrTexts;
    record.data = data;
    if (const DWORD nError = log.Report(record)) {
        // Only denied access asks EventLogs for refusal text; other errors, or an empty refusal,
        // fall back to the Win32 error text.
        const QString strRefusal =
            nError == ERROR_ACCESS_DENIED ? EventLogs::Refusal(QString(), log.GetLogName(), true) : QString();
        strError = strRefusal.isEmpty() ? CWin32Error(nError).GetText() : strRefusal;
        return FALSE;
    }
    return TRUE;
}

BOOL CEventSource::ReportOrLog(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText)
{
    QString strError;
    if (Report(nType, nCategory, nEventId, strText, strError))
        return TRUE;
    // An account that may not even read the machine settings has been told so, with how to be let
    // in, by the registry's own line at the start: the entry's line points to it.
    const QString strSettingsRefusal = Hive::Refusal(RegHive::Machine, {}, false);
    // Replacing the refusal before the lookup below means the deduplication works on the final
    // text, so the same refusal is logged once.
    if (!strSettingsRefusal.isEmpty() && strError.contains(strSettingsRefusal))
        strError.replace(strSettingsRefusal,
                         QStringLiteral("the machine settings may not be read (see above)."));
    {
        QMutexLocker lock(&g_mutex);
        // Each distinct reason reaches the activity log once per process; FALSE is returned either
        // way.
        if (g_loggedFailures.contains(strError))
            return FALSE;
        g_loggedFailures.insert(strError);
    }
    CActivityLog::AddLine(LOG_WARNING,
                          Format("An entry could not be written to the Application event log: %s", strError));
    return FALSE;
}
