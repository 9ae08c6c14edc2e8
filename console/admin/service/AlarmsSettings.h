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

// What became of a change of the address or the port text.
struct ALARMS_FIELD_EDIT
{
    // Empty when the text was written; else why it was not, and which value stays in use.
    QString strRefusal;
    // The store refused a write (its line says why): the field shows the stored value again.
    bool bStoreFailed = false;
};

class CAlarmsSettings
{
public:
    static const QString DEFAULT_ADDRESS;
    static const QString DEFAULT_PORT;
    // Characters of an address, at most.
    static constexpr qsizetype ADDRESS_LIMIT = 128;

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

    // A change of the address or port field, written at once when the text may be stored (an
    // address of at most ADDRESS_LIMIT characters, a port from 1 to 65535). A refused text is not
    // written, and when typing led to it (each change inserted into the text before it), the value
    // stored before that typing began is stored again: "7000", written on the way to "70000",
    // is a port nobody asked for.
    ALARMS_FIELD_EDIT EditAddress(const QString& strText);
    ALARMS_FIELD_EDIT EditPort(const QString& strText);
    // The field shows the stored value (again): the next change begins new typing.
    void AddressShown();
    void PortShown();

    CRegistry& AlarmsStore() { return m_alarms; }

private:
    // The typing in one field: the text after the last change, the value stored before it began.
    struct TYPING
    {
        QString strText;
        QString strBefore;
    };
    ALARMS_FIELD_EDIT Edit(TYPING& typing, const QString& strName, const QString& strDefault,
                           const QString& strText, const QString& strRefusal);
    void Shown(TYPING& typing, const QString& strName, const QString& strDefault);

    CRegistry* m_pProduct;
    mutable CRegistry m_alarms;
    TYPING m_addressTyping;
    TYPING m_portTyping;
};
