// The console's side of the alarm message. The row forwarder (AlarmRowForwarder.h) builds one
// CAlarmSender for every row that the database layer adds with forwarding on, adds the row's
// columns as FIELD/VALUE pairs and hands the record on. Each record is framed (MSG_ALARM_RECORD)
// and goes to the alarms service over the one TCP connection that the process keeps; the service
// answers every record with a 20-byte acknowledgement.
//
// Send waits for the record's acknowledgement. SendAhead does not: the records of a batch are
// written ahead of their acknowledgements, several to a send call, and the acknowledgements are
// read as they come; Drain, at the end of the batch, waits for the rest. The service reads no
// further than a record that it does not acknowledge: when the connection fails, the oldest
// record not acknowledged is the one reported and dropped, as if each record had been waited
// for, and the records behind it go again, in their order, over a new connection.
//
// The window that adds a record waits for it, as long as the record is on its way: a record is
// given up only when its connection has not moved (no byte written or taken by the service's
// system, no acknowledgement read) for TRANSFER_TIMEOUT_SECONDS, or when the service refuses or
// resets it. Every move starts that time again, and each record has its own: the records behind
// one given up go on with the whole time. A record that the service reset unread (it had no place
// for the connection) goes once more over a new connection; so does one whose new connection the
// service reset before connect returned.
//
// The address and port come from the alarms key ("AlarmAddress", "AlarmPort"), read at the first
// record of each batch (with Send, before every record); a change takes effect when the
// connection is next opened. After a failed connection attempt no new attempt is made for 120
// seconds; records in that time are dropped. A connection that the service took and then left
// without a move for the whole transfer time-out starts the same hold-off: a stuck service costs
// one wait, not one per record. A service that resets the connection (it had no place for it)
// starts none: the service is there. The first record dropped logs the failure, its time and
// until when records are dropped; the first record after the hold-off logs how many were dropped
// during it. Connection changes and delivery failures go to the activity log as LOG_ALARM lines;
// nothing reaches the caller. Used from one thread (the console's GUI thread): no lock is taken,
// and no thread of its own is started.
#pragma once

#include "Common/AlarmClass.h"
#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

class CAlarmSender
{
public:
    // nClass: an AlarmClass number.
    explicit CAlarmSender(int nClass);
    virtual ~CAlarmSender();

    void AddField(QStringView strName, QStringView strValue);
    // The number as "%u".
    void AddField(QStringView strName, DWORD nValue);
    // The user's short date and the time with seconds, joined by a blank; empty for no date.
    void AddField(QStringView strName, const TIMESTAMP_STRUCT& value);
    // The recordset's column count; not needed, the pairs are counted as they are added.
    void SetFieldCount(int /*nCount*/) {}

    // Sends the record, waits for its acknowledgement (and for those of the records sent ahead
    // before it) and writes the report lines to the activity log. Never fails.
    void Send();
    // Hands the record to the connection without waiting for its acknowledgement; report lines
    // are written when what they report happens, at the latest in Drain. Never fails.
    void SendAhead();
    // Waits until every record sent ahead is acknowledged, or reported as not delivered. The
    // end of a batch: the next record reads the alarms key again.
    static void Drain();

    // The record's frame: the record's lines as a UTF-16 multi-string (each line NUL-terminated,
    // one more NUL at the end), "End Of Record" and 19 zero bytes. nTime: the "TIME=" value, the
    // current time in seconds since 1970.
    QByteArray BuildFrame(std::uint32_t nTime) const;

    static BOOL Connect(const QString& strAddress, int nPort, QString& strError);
    static void Disconnect();
    static BOOL IsConnected();
    // The class name of the record's comment block; empty for a number without one.
    static QString GetAlarmClassName(int nClass);

    // Closes the connection and forgets the records outstanding, a failed attempt and the dropped
    // records, and takes TRANSFER_TIMEOUT_SECONDS again, as at start-up.
    static void ResetConnection();
    // The transfer time-out from now on, in seconds (1 at least), for connecting too; tests shorten
    // it.
    static void SetTransferTimeout(int nSeconds);
    // The error text of a record that MAX_SEND_CALLS calls did not carry: no socket error stands
    // behind it.
    static QString SendCallLimitText();

    static constexpr const char16_t* DEFAULT_ADDRESS = u"localhost";
    static constexpr int HOLD_OFF_SECONDS = 120;
    // How long a connection may go without a move (a byte written or taken, an acknowledgement
    // read) before its oldest record is given up; connecting may take as long. The default of
    // SetTransferTimeout.
    static constexpr int TRANSFER_TIMEOUT_SECONDS = 10;
    // A connection request that has had no answer for this long is repeated: another program that
    // floods the service's accept queue makes it drop requests, which the system repeats only
    // after a second.
    static constexpr int CONNECT_REPEAT_MS = 200;
    static constexpr int MAX_SEND_CHUNK = 32768;
    // Send calls that may carry one frame.
    static constexpr int MAX_SEND_CALLS = 64;
    static constexpr int ACK_LENGTH = 20;
    // How often a record that the service did not read (it reset the connection, or the record
    // was not written whole) is sent again over a new connection before it is dropped.
    static constexpr int MAX_RESENDS = 1;
    // Records written and not yet acknowledged, at most, and their bytes (one larger record may go
    // alone). Enough to keep the service reading while the console builds the next records; few
    // enough that their acknowledgements always fit into the socket's receive buffer, so that the
    // service never waits to send one while the console waits to send to it.
    static constexpr int MAX_AHEAD = 1024;
    static constexpr int MAX_AHEAD_BYTES = 4 * 1024 * 1024;
    // Bytes of records sent ahead that are written together, in several calls.
    static constexpr int WRITE_BURST = 8 * MAX_SEND_CHUNK;

private:
    int m_nClass;
    // The "FIELD=" and "VALUE=" lines, each ended by a NUL.
    QString m_strFields;
};
