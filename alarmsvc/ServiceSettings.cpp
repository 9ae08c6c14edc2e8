/*
 * Opens the registry store on the alarms key only after checking that no untrusted account may
 * change the hives that hold it, and keeps the reason when it cannot. An empty m_strProblem means
 * the settings can be read. m_bRefused separates a refused hive from a key the registry could not
 * open, which chooses the log wording. m_lastTry paces the new tries of RetryWhenDue.
 */
#include "alarmsvc/ServiceSettings.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/ServiceLog.h"
#include "platform/files/TrustedFile.h"
#include "platform/registry/Hive.h"

namespace {

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

// What is wrong with the hives that hold the alarms key, or nothing. A hive that does not exist
// yet is made by the registry layer with the admin group's modes.
QString UntrustedHive()
{
    for (const RegHive hive : {RegHive::Machine, RegHive::Volatile}) {
        QString strProblem;
        // Only a denial counts as untrusted; any other result, such as a hive not yet made, lets
        // the open go ahead.
        if (TrustedFile::Check(Hive::Path(hive), strProblem) == ERROR_ACCESS_DENIED)
            return strProblem;
    }
    return {};
}

} // namespace

CServiceSettings& CServiceSettings::GetInstance()
{
    static CServiceSettings s_settings;
    return s_settings;
}

bool CServiceSettings::Open()
{
    // Stamped before the try, so the next retry waits RETRY_INTERVAL from this attempt, whether it
    // succeeds or not.
    m_lastTry = std::chrono::steady_clock::now();
    CRegistry& registry = *CRegistry::GetInstance();
    m_strProblem = UntrustedHive();
    m_bRefused = !m_strProblem.isEmpty();
    if (!m_bRefused) {
        registry.Open(CRegKey::LocalMachine(), Name(ALARMS_KEY), Name(ALARMS_VOLATILE_KEY));
        if (registry.GetOpenError() != ERROR_SUCCESS)
            m_strProblem = registry.GetOpenProblem();
    }
    return IsRead();
}

void CServiceSettings::LogUnread() const
{
    if (IsRead())
        return;
    CServiceLog& log = CServiceLog::GetInstance();
    if (m_bRefused)
        log.Log("Refusing the registry key %s: %s", ALARMS_KEY, m_strProblem);
    else
        log.Log("The registry settings in %s cannot be read: %s", ALARMS_KEY, m_strProblem);
    log.Log("The service runs on its default settings until they can be read (tried again every %d seconds)",
            static_cast<int>(RETRY_INTERVAL.count()));
}

void CServiceSettings::WriteStartValues() const
{
    CRegistry& registry = *CRegistry::GetInstance();
    registry.SetDWORD(QStringLiteral("RestartService"), 0, TRUE);
    registry.SetVolatileString(QStringLiteral("ServiceStartup"), m_strStartup, TRUE);
    registry.SetVolatileString(QStringLiteral("ServiceLogfile"), CServiceLog::GetInstance().GetFilePath(),
                               TRUE);
}

bool CServiceSettings::RetryWhenDue()
{
    if (IsRead())
        return false;
    const auto now = std::chrono::steady_clock::now();
    // For example, when a try fails at 0 s, calls at 1 s and 2 s return false and the call at 3 s
    // opens again.
    if (m_lastTry && now - *m_lastTry < RETRY_INTERVAL)
        return false;
    const QString strBefore = m_strProblem;
    if (!Open()) {
        // Logged only when the reason changed, so a steady failure writes its lines once rather
        // than every three seconds.
        if (m_strProblem != strBefore)
            LogUnread();
        return false;
    }
    CServiceLog::GetInstance().Log("The registry settings in %s are read now", ALARMS_KEY);
    return true;
}
