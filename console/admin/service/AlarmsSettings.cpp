#include "console/admin/service/AlarmsSettings.h"

#include "Common/ProductKeys.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/admin/service/PortText.h"

namespace {

const QString DATABASE = QStringLiteral("AlarmDatabase");
const QString ADDRESS = QStringLiteral("AlarmAddress");
const QString PORT = QStringLiteral("AlarmPort");

} // namespace

// The alarm sender's own defaults: what it uses while nothing is stored.
const QString CAlarmsSettings::DEFAULT_ADDRESS = QString::fromUtf16(CAlarmSender::DEFAULT_ADDRESS);
const QString CAlarmsSettings::DEFAULT_PORT = QString::fromUtf16(DEFAULT_ALARM_PORT);

CAlarmsSettings::CAlarmsSettings(CRegistry* pProduct) : m_pProduct(pProduct)
{
    m_alarms.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    // The line of the opening says nothing the user needs; a failure to open does.
    QStringList astrOpened;
    m_alarms.GetMessages(astrOpened);
    m_alarms.ShowPendingInActivityLog(TRUE);
}

DWORD CAlarmsSettings::GetDatabase() const
{
    const DWORD nDatabase = m_pProduct->GetDWORD(DATABASE, ALARM_DATABASE_NONE);
    return nDatabase <= ALARM_DATABASE_NONE ? nDatabase : ALARM_DATABASE_NONE;
}

BOOL CAlarmsSettings::SetDatabase(DWORD nDatabase)
{
    return m_pProduct->SetDWORD(DATABASE, nDatabase);
}

QString CAlarmsSettings::GetAddress() const
{
    return m_alarms.GetString(ADDRESS, DEFAULT_ADDRESS);
}

QString CAlarmsSettings::GetPort() const
{
    return m_alarms.GetString(PORT, DEFAULT_PORT);
}

BOOL CAlarmsSettings::SetAddress(const QString& strAddress)
{
    return m_alarms.SetString(ADDRESS, strAddress);
}

BOOL CAlarmsSettings::SetPort(const QString& strPort)
{
    if (!ParsePortText(strPort))
        return FALSE;
    return m_alarms.SetString(PORT, strPort);
}

BOOL CAlarmsSettings::SetDefaults()
{
    const BOOL bAddress = SetAddress(DEFAULT_ADDRESS);
    const BOOL bPort = SetPort(DEFAULT_PORT);
    return bAddress && bPort;
}
