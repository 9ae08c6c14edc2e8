// The test events of the Add Event dialog: entries in this computer's Application log under the
// console's own source, category 1, event id 1, the typed message as the one insertion string
// (data only, never a format) and an optional data block whose byte i holds i modulo 256.
#pragma once

#include "platform/eventlog/EventLog.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>

// The event type of each radio button of the dialog, in button order: Success, Information,
// Warning, Error, Audit success, Audit failure.
inline constexpr WORD TEST_EVENT_TYPES[6] = {0, 4, 2, 1, 8, 16};

// nBytes bytes, byte i holding i modulo 256.
QByteArray TestEventData(DWORD nBytes);

// Writes one test event; FALSE with the event log's error text.
BOOL WriteTestEvent(WORD nEventType, const QString& strMessage, DWORD nDataBytes, QString& strError);
