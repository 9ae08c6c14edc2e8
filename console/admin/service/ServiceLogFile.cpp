/*
 * Loads the collector's log for display. Read fetches at most the file's last nMaxBytes plus one
 * byte through FileTail, and cuts the start to a whole line when the file is larger. PlainText
 * then turns the bytes into a string fit to show, and failures come back as sentences for the user
 * built by RefusalText.
 */
#include "console/admin/service/ServiceLogFile.h"

#include "Common/AnsiCodePage.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "platform/files/FileTail.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>

namespace {

QString Grouped(qint64 nNumber)
{
    CStringEx str = Format("%lld", nNumber);
    str.FormatNumber();
    return str;
}

QString RefusalText(const QString& strPath, DWORD nError)
{
    switch (nError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Format("The service log \"%s\" does not exist.", strPath);
    case ERROR_NOT_SUPPORTED:
        return Format("The service log \"%s\" is not a regular file and is not shown.", strPath);
    case ERROR_ACCESS_DENIED:
        return Format("The service log \"%s\" may not be read.", strPath);
    default:
        return Format("Error reading the service log \"%s\"\n%s", strPath, CWin32Error(nError).GetText());
    }
}

// The bytes hold one byte more than may be shown, the one before the cut: the text starts at the
// first whole line. Without a line feed it starts at the next whole character.
QByteArrayView FromWholeLine(QByteArrayView bytes)
{
    const qsizetype nLineFeed = bytes.indexOf('\n');
    if (nLineFeed >= 0)
        return bytes.sliced(nLineFeed + 1);
    // With no line feed, the extra byte is dropped, then up to three UTF-8 continuation bytes
    // (10xxxxxx), the most one character carries, so the text starts on a lead byte.
    bytes = bytes.sliced(std::min<qsizetype>(1, bytes.size()));
    qsizetype nStart = 0;
    while (nStart < bytes.size() && nStart < 3 && (static_cast<unsigned char>(bytes[nStart]) & 0xC0) == 0x80)
        ++nStart;
    return bytes.sliced(nStart);
}

} // namespace

bool CServiceLogFile::IsViewable(const QString& strPath)
{
    // A relative name would be taken from wherever the console happens to stand.
    return !strPath.isEmpty() && QDir::isAbsolutePath(strPath) && FileTail::Check(strPath) == ERROR_SUCCESS;
}

bool CServiceLogFile::Read(const QString& strPath, SERVICE_LOG_TEXT& log, QString& strError, qint64 nMaxBytes)
{
    log = {};
    if (strPath.isEmpty() || !QDir::isAbsolutePath(strPath)) {
        strError = Format("The service names no log file by its full path (\"%s\").", strPath);
        return false;
    }
    FILE_TAIL tail;
    // Asking for one byte more than the limit lets FromWholeLine see the byte before the cut: when
    // that byte is a line feed, all nMaxBytes are shown as whole lines.
    if (const DWORD nError = FileTail::Read(strPath, nMaxBytes + 1, tail)) {
        strError = RefusalText(strPath, nError);
        return false;
    }
    QByteArrayView bytes = tail.bytes;
    if (tail.nFileSize > nMaxBytes) {
        bytes = FromWholeLine(bytes);
        // Counts the bytes left after the cut, so the note states exactly what is shown.
        log.strNote = Format("The log holds %s bytes; only its last %s bytes are shown.",
                             Grouped(tail.nFileSize), Grouped(bytes.size()));
    }
    log.strText = PlainText(bytes);
    return true;
}

QString CServiceLogFile::PlainText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString strText = decoder.decode(bytes);
    // A single invalid sequence sends the whole text through the ANSI code page.
    if (decoder.hasError())
        strText = FromAnsi(bytes);
    // CRLF pairs are joined before lone carriage returns become line feeds; in the other order
    // each pair would give two line breaks.
    strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& ch : strText) {
        const char16_t c = ch.unicode();
        if (c == u'\r')
            ch = u'\n';
        else if ((c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7F && c <= 0x9F))
            ch = QChar::ReplacementCharacter;
    }
    return strText;
}
