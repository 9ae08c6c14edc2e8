// A raw client of the alarms service's listener, for tests and benchmarks: it sends frames whole
// or in pieces, reads the 20-byte acknowledgements and tells when the service has closed the
// connection. Unlike the console's alarm sender it sends whatever it is given, so that tests can
// send frames the sender never makes.
#pragma once

#include "platform/net/Socket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <chrono>
#include <cstdint>

class CAlarmTestClient
{
public:
    CAlarmTestClient() = default;
    ~CAlarmTestClient();
    CAlarmTestClient(const CAlarmTestClient&) = delete;
    CAlarmTestClient& operator=(const CAlarmTestClient&) = delete;

    // Connects to the port on the loopback address, from another loopback address (127.0.0.2, say)
    // to play a second peer; reads and writes wait at most 30 seconds.
    bool Connect(std::uint16_t nPort, std::uint32_t nFromAddress = IPV4_LOOPBACK);
    void Close();
    // Set before Connect: the connection's receive buffer, so that acknowledgements left unread
    // soon fill it.
    void SetReceiveBuffer(int nBytes) { m_nReceiveBuffer = nBytes; }
    // Closes with a reset, as a sender that goes without reading what it was sent.
    void Reset();
    bool IsConnected() const { return m_socket != INVALID_SOCKET; }

    bool Send(QByteArrayView bytes);
    // The bytes in pieces of nPiece bytes, each sent on its own after the pause.
    bool SendInPieces(QByteArrayView bytes, int nPiece, std::chrono::milliseconds pause);
    // Ends the sending side of the connection (a shutdown, not a close) and waits until the
    // service's system has acknowledged everything sent, the end included: from then on the
    // service finds the connection ended by its peer after what came, whenever it looks.
    bool EndSending();
    // Reads one acknowledgement; true when all 20 bytes came and they are one.
    bool ReadAck();
    // Waits until the service has closed the connection (true), or until nothing more came for
    // the read time-out.
    bool WaitForClose();

    // An alarm record frame (MSG_ALARM_RECORD) of the lines, as the console's sender frames them.
    static QByteArray RecordFrame(const QStringList& astrLines);
    // The lines of an alarm record as the console's sender writes them.
    static QStringList RecordLines(int nClass, const QString& strFrom, const QStringList& astrFields,
                                   const QStringList& astrValues);

private:
    SOCKET m_socket = INVALID_SOCKET;
    int m_nReceiveBuffer = 0;
};
