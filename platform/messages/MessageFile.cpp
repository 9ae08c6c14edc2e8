/*
 * Reads and writes the message-file text format for a CMessageTable. Parse walks the text line by
 * line in two states, between messages and inside one, and hands each finished text to the table.
 * Load reads a size-limited file and parses it. Write emits the table so that Parse reads the same
 * texts back.
 */
#include "platform/messages/MessageFile.h"

#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cctype>

namespace {

const QByteArray HEAD_NAME = QByteArrayLiteral("MessageId");

// Accepts only digits after an optional 0x prefix, and only values that fit 32 bits: "0x40000064"
// gives 0x40000064, while " -1", "0x" and "4294967296" fail. A hex letter first passes the digit
// check but fails the base-10 conversion.
bool ParseCode(QByteArrayView text, DWORD& nCode)
{
    bool bOk = false;
    QByteArray strNumber = text.trimmed().toByteArray();
    int nBase = 10;
    if (strNumber.startsWith("0x") || strNumber.startsWith("0X")) {
        strNumber.remove(0, 2);
        nBase = 16;
    }
    // toULongLong takes a sign and blanks, which a code may not have.
    if (strNumber.isEmpty() || !std::isxdigit(static_cast<unsigned char>(strNumber[0])))
        return false;
    const qulonglong nValue = strNumber.toULongLong(&bOk, nBase);
    if (!bOk || nValue > 0xFFFFFFFFull)
        return false;
    nCode = static_cast<DWORD>(nValue);
    return true;
}

} // namespace

namespace MessageFiles {

DWORD Parse(QByteArrayView text, CMessageTable& table, int* pnLine)
{
    const auto fail = [pnLine](int nLine) {
        if (pnLine)
            *pnLine = nLine;
        return ERROR_INVALID_DATA;
    };
    bool bInMessage = false;
    DWORD nCode = 0;
    QString strText;
    int nLine = 0;
    int nHeadLine = 0;
    qsizetype nPos = 0;
    while (nPos < text.size()) {
        qsizetype nEnd = text.indexOf('\n', nPos);
        if (nEnd < 0)
            nEnd = text.size();
        QByteArrayView line = text.sliced(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        ++nLine;
        // A CR before the LF is dropped, so CR LF and LF files parse alike and the closing "."
        // still matches.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!bInMessage) {
            // Skipped only between messages; inside one, empty lines and "#" lines are text.
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            // "MessageId", blanks allowed around the "=".
            if (!line.startsWith(HEAD_NAME))
                return fail(nLine);
            // The head must begin in the first column; "MessageIdX=1" fails because the rest must
            // start with "=".
            const QByteArrayView rest = line.sliced(HEAD_NAME.size()).trimmed();
            if (!rest.startsWith('=') || !ParseCode(rest.sliced(1), nCode))
                return fail(nLine);
            bInMessage = true;
            nHeadLine = nLine;
            strText.clear();
            continue;
        }
        if (line == ".") {
            table.Add(nCode, strText);
            bInMessage = false;
            continue;
        }
        if (line.startsWith('.'))
            line = line.sliced(1);
        // Every text line, the last one included, gains CR LF: the lines "a" and "..b" give
        // "a\r\n.b\r\n".
        strText += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    // A text that ends inside a message reports the head line of that message.
    if (bInMessage)
        return fail(nHeadLine);
    return ERROR_SUCCESS;
}

DWORD Load(const QString& strPath, CMessageTable& table, int* pnLine)
{
    QFile file;
    if (const DWORD nError = SharedFiles::OpenForReading(strPath, file))
        return nError;
    const std::optional<QByteArray> text = SharedFiles::ReadAtMost(file, MAX_FILE_BYTES);
    // An empty result becomes ERROR_NOT_ENOUGH_MEMORY, the answer for a file above MAX_FILE_BYTES.
    if (!text)
        return ERROR_NOT_ENOUGH_MEMORY;
    return Parse(*text, table, pnLine);
}

QByteArray Write(const CMessageTable& table)
{
    QList<DWORD> anCodes = table.Codes();
    std::sort(anCodes.begin(), anCodes.end());
    QByteArray out;
    for (const DWORD nCode : anCodes) {
        // Codes are written as eight upper-case hex digits: 100 becomes "MessageId=0x00000064".
        out += HEAD_NAME + "=0x" + QByteArray::number(nCode, 16).rightJustified(8, '0').toUpper() + "\r\n";
        QString strText = *table.Find(nCode);
        // An empty text has no line at all. Otherwise the last line end is the one every line
        // gets; a text without one gains it.
        if (!strText.isEmpty()) {
            if (strText.endsWith(QStringLiteral("\r\n")))
                strText.chop(2);
            // "a\r\nb\r\n" becomes the lines "a" and "b". A text that is a lone CR LF becomes one
            // empty line, which Parse reads back as CR LF. A line "." is written "..", so it
            // cannot end the message.
            for (QString strLine : strText.split(QStringLiteral("\r\n"))) {
                if (strLine.startsWith(u'.'))
                    strLine.prepend(u'.');
                out += strLine.toUtf8() + "\r\n";
            }
        }
        out += ".\r\n";
    }
    return out;
}

} // namespace MessageFiles
