// Where the console sends records for alarm tests: the database whose added records the collector
// forwards ("AlarmDatabase" in the console's product key), and the address and port of the alarms
// service ("AlarmAddress", "AlarmPort" in the alarms key, which the console's alarm sender reads).
// The alarms key has a store of its own, opened here and kept as long as this object.
#pragma once

#include "Common/Registry.h"
#include "platform/win32/Win32Types.h"

#include <QString>

enum : DWORD
{
    ALARM_DATABASE_PRIMARY = 0,
    ALARM_DATABASE_SECONDARY = 1,
    ALARM_DATABASE_COMPLETE = 2,
    ALARM_DATABASE_NONE = 3,
};

class CAlarmsSettings
{
public:
    static const QString DEFAULT_ADDRESS;
    static const QString DEFAULT_PORT;

    // pProduct: the console's store (the database choice).
    explicit CAlarmsSettings(CRegistry* pProduct);

    // A value the collector does not know reads as the default, none.
    DWORD GetDatabase() const;
    BOOL SetDatabase(DWORD nDatabase);

    QString GetAddress() const;
    QString GetPort() const;
    // Written as typed; FALSE when the store refused it.
    BOOL SetAddress(const QString& strAddress);
    // A port that is no number from 1 to 65535 is not written (FALSE); the stored one stays.
    BOOL SetPort(const QString& strPort);
    // "localhost" and "7261", written even when they are stored already.
    BOOL SetDefaults();

    CRegistry& AlarmsStore() { return m_alarms; }

private:
    CRegistry* m_pProduct;
    mutable CRegistry m_alarms;
};
