// Event message files: the message tables that event sources register ("EventMessageFile",
// "CategoryMessageFile", "ParameterMessageFile"), kept as text files and read as data only.
//
// A message file is UTF-8 text. Outside a message, a line is empty, a comment ("#" first), or
// the head of a message:
//
//     # Messages of the disk monitor
//     MessageId=0x40000064
//     The disk %1 is %2 percent full.%n
//     Free space: %3 bytes.
//     .
//
// "MessageId=" takes the full 32-bit code in decimal or hexadecimal (0x...). The text lines
// follow up to a line that holds a single "."; each line is kept with a CR LF after it, so a
// text ends with its line end, as a message compiler leaves it. A text line that begins with
// "." is written with one more "." in front ("..." stands for ".."). The texts are message
// templates: "%1" to "%99" are inserts, "%n" a line end that stays, "%%" a percent sign.
#pragma once

#include "platform/messages/MessageTable.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace MessageFiles {

// Files larger than this are refused: a message file holds texts, not data.
inline constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

// Reads the text into the table (a code given twice keeps its last text). ERROR_INVALID_DATA
// for a line outside a message that is no head, a code that is no 32-bit number, or a message
// without its closing "."; *pnLine (when given) then names the line, counted from 1.
DWORD Parse(QByteArrayView text, CMessageTable& table, int* pnLine = nullptr);
// Reads a file: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY for a file
// above MAX_FILE_BYTES, or what Parse gives.
DWORD Load(const QString& strPath, CMessageTable& table, int* pnLine = nullptr);
// The table in the file format, codes in ascending order.
QByteArray Write(const CMessageTable& table);

} // namespace MessageFiles
