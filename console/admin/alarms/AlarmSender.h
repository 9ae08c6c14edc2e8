// The console's side of the alarm message. The row forwarder (AlarmRowForwarder.h) builds one
// CAlarmSender for every row that the database layer adds with forwarding on, adds the row's
// columns as FIELD/VALUE pairs and calls Send,
// which frames the record (MSG_ALARM_RECORD) and passes it to the alarms service over the one TCP
// connection that the process keeps open, then waits for the 20-byte acknowledgement.
//
// The address and port come from the alarms key ("AlarmAddress", "AlarmPort"), read before every
// record. After a failed connection attempt no new attempt is made for 120 seconds; records in
// that time are dropped and counted, and the first record after the hold-off logs the count once.
// Connection changes and delivery failures go to the activity log as LOG_ALARM lines; nothing
// reaches the caller. Used from one thread (the console's GUI thread): no lock is taken.
#pragma once

#include "Common/AlarmClass.h"
#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class CAlarmSender
{
public:
    // nClass: an AlarmClass number.
    explicit CAlarmSender(int nClass);
    virtual ~CAlarmSender();

    void AddField(const QString& strName, const QString& strValue);
    // The number as "%u".
    void AddField(const QString& strName, DWORD nValue);
    // The user's short date and the time with seconds, joined by a blank; empty for no date.
    void AddField(const QString& strName, const TIMESTAMP_STRUCT& value);
    // The recordset's column count; not needed, the pairs are counted as they are added.
    void SetFieldCount(int /*nCount*/) {}

    // Sends the record and writes the report lines to the activity log. Never fails.
    void Send();

    // Builds the record, reads the alarms key and transmits; gives the report lines.
    static QStringList SendRecord(int nClass, const QStringList& astrNames, const QStringList& astrValues);
    // Connects when needed, sends the frame of the multi-string and reads the acknowledgement.
    // strResult: the error text, or "Sent %d bytes to %s:%d".
    static BOOL TransmitMessage(const QString& strAddress, int nPort, QStringView multiString,
                                QString& strResult);
    static BOOL Connect(const QString& strAddress, int nPort, QString& strError);
    static void Disconnect();
    static BOOL IsConnected();
    // The class name of the record's comment block; empty for a number without one.
    static QString GetAlarmClassName(int nClass);

    // The record's lines, the multi-string that carries them (each line NUL-terminated, one more
    // NUL at the end) and the frame around it.
    static QStringList BuildRecordLines(int nClass, const QStringList& astrNames,
                                        const QStringList& astrValues);
    static QString ToMultiString(const QStringList& astrLines);
    static QByteArray BuildFrame(QStringView multiString);

    // Closes the connection and forgets a failed attempt and the dropped records, as at start-up.
    static void ResetConnection();

    static constexpr const char16_t* DEFAULT_ADDRESS = u"localhost";
    static constexpr int HOLD_OFF_SECONDS = 120;
    // Longer waits would freeze the window that added the record.
    static constexpr int CONNECT_TIMEOUT_SECONDS = 10;
    static constexpr int TRANSFER_TIMEOUT_SECONDS = 10;
    static constexpr int MAX_SEND_CHUNK = 32768;
    static constexpr int MAX_SEND_CALLS = 64;
    static constexpr int ACK_LENGTH = 20;

private:
    int m_nClass;
    QStringList m_astrNames;
    QStringList m_astrValues;
};
