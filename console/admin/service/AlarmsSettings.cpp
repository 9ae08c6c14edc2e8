#include "console/admin/service/AlarmsSettings.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/admin/service/PortText.h"

namespace {

const QString DATABASE = QStringLiteral("AlarmDatabase");
const QString ADDRESS = QStringLiteral("AlarmAddress");
const QString PORT = QStringLiteral("AlarmPort");

// Whether strNew is strOld with characters inserted at one place, as a key or a paste into the
// text without a selection gives it.
bool IsInsertion(const QString& strOld, const QString& strNew)
{
    if (strNew.size() <= strOld.size())
        return false;
    qsizetype nPrefix = 0;
    while (nPrefix < strOld.size() && strOld[nPrefix] == strNew[nPrefix])
        ++nPrefix;
    const qsizetype nAdded = strNew.size() - strOld.size();
    return QStringView(strOld).mid(nPrefix) == QStringView(strNew).mid(nPrefix + nAdded);
}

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
    m_alarms.ShowPendingInActivityLog(FALSE);
    // Its writes are registry updates like the console's own: the Logfile shows them only while
    // Logfile > Registry Updates is on, as it says.
    m_alarms.FollowMessageSwitch(m_pProduct);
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

ALARMS_FIELD_EDIT CAlarmsSettings::EditAddress(const QString& strText)
{
    const QString strRefusal =
        strText.size() <= ADDRESS_LIMIT
            ? QString()
            : Format("The address may have at most %d characters (this one has %d).",
                     static_cast<int>(ADDRESS_LIMIT), static_cast<int>(strText.size()));
    ALARMS_FIELD_EDIT edit = Edit(m_addressTyping, ADDRESS, DEFAULT_ADDRESS, strText, strRefusal);
    if (!edit.strRefusal.isEmpty())
        edit.strRefusal += Format(" Address \"%s\" stays in use.", GetAddress());
    return edit;
}

ALARMS_FIELD_EDIT CAlarmsSettings::EditPort(const QString& strText)
{
    ALARMS_FIELD_EDIT edit = Edit(m_portTyping, PORT, DEFAULT_PORT, strText, PortTextRefusal(strText));
    if (!edit.strRefusal.isEmpty())
        edit.strRefusal += Format(" Port %s stays in use.", GetPort());
    return edit;
}

void CAlarmsSettings::AddressShown()
{
    Shown(m_addressTyping, ADDRESS, DEFAULT_ADDRESS);
}

void CAlarmsSettings::PortShown()
{
    Shown(m_portTyping, PORT, DEFAULT_PORT);
}

ALARMS_FIELD_EDIT CAlarmsSettings::Edit(TYPING& typing, const QString& strName, const QString& strDefault,
                                        const QString& strText, const QString& strRefusal)
{
    const QString strStored = m_alarms.GetString(strName, strDefault);
    if (!IsInsertion(typing.strText, strText))
        typing.strBefore = strStored;
    typing.strText = strText;
    if (strRefusal.isEmpty())
        return {{}, !m_alarms.SetString(strName, strText)};
    // Should the store refuse this write, the caller's note names the value it still holds.
    if (strStored != typing.strBefore)
        m_alarms.SetString(strName, typing.strBefore);
    return {strRefusal, false};
}

void CAlarmsSettings::Shown(TYPING& typing, const QString& strName, const QString& strDefault)
{
    typing.strBefore = m_alarms.GetString(strName, strDefault);
    typing.strText = typing.strBefore;
}
