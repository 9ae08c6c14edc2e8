/*
 * Produces the optional data block and writes one test event through a new CEventSource for each
 * call.
 */
#include "console/admin/testmessages/TestEvents.h"

#include "Common/EventSource.h"

QByteArray TestEventData(DWORD nBytes)
{
    QByteArray data(static_cast<qsizetype>(nBytes), '\0');
    // Example: a 300-byte block holds 0..255 and then 0..43.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 256);
    return data;
}

BOOL WriteTestEvent(WORD nEventType, const QString& strMessage, DWORD nDataBytes, QString& strError)
{
    const QByteArray data = TestEventData(nDataBytes);
    // An empty block is passed as a null pointer with size 0.
    return CEventSource().ReportData(nEventType, 1, 1, strMessage,
                                     data.isEmpty() ? nullptr : data.constData(),
                                     static_cast<DWORD>(data.size()), strError);
}
