#include "Common/TextFile.h"

#include "Common/AnsiCodePage.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/VersionInfo.h"
#include "Common/Win32Error.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString HEADER_RULE(60, u'#');
const QString CONTENTS_PREFIX = QStringLiteral("#   Contents ..: ");

// Each character is stored as the byte of its code, so only codes 0 to 255 fit; every other
// character is written as "?" and collected in strUnmapped (a surrogate pair as its two units).
QByteArray ToSingleBytes(QStringView line, QString& strUnmapped)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i].unicode() > 0xFF)
            strUnmapped += line[i];
    }
    return line.toLatin1();
}

// The characters in the order of their first appearance, each once.
QString Distinct(const QString& strCharacters)
{
    QString strOut;
    for (qsizetype i = 0; i < strCharacters.size(); ++i) {
        const qsizetype nLength = strCharacters[i].isHighSurrogate() && i + 1 < strCharacters.size() ? 2 : 1;
        const QStringView ch = QStringView(strCharacters).mid(i, nLength);
        if (!strOut.contains(ch))
            strOut += ch;
        i += nLength - 1;
    }
    return strOut;
}

// Whether the bytes are UTF-8 throughout. They are checked piece by piece, each piece ending
// before a byte that can begin a character, so that no valid sequence is cut in two.
bool IsUtf8(QByteArrayView bytes)
{
    constexpr qsizetype PIECE_BYTES = 64 * 1024;
    constexpr qsizetype LONGEST_SEQUENCE = 4;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString strScratch(decoder.requiredSpace(PIECE_BYTES + LONGEST_SEQUENCE), Qt::Uninitialized);
    const auto continues = [&bytes](qsizetype n) { return (static_cast<uchar>(bytes[n]) & 0xC0) == 0x80; };
    qsizetype nStart = 0;
    while (nStart < bytes.size()) {
        qsizetype nEnd = std::min(nStart + PIECE_BYTES, bytes.size());
        for (int i = 0; i < LONGEST_SEQUENCE && nEnd < bytes.size() && continues(nEnd); ++i)
            ++nEnd;
        decoder.appendToBuffer(strScratch.data(), bytes.sliced(nStart, nEnd - nStart));
        if (decoder.hasError())
            return false;
        nStart = nEnd;
    }
    return true;
}

} // namespace

bool CTextFile::ReadAll(QStringList& astrLines, ENCODING encoding) const
{
    return Read(astrLines, false, encoding);
}

bool CTextFile::ReadLines(QStringList& astrLines, bool bSkipComments) const
{
    return Read(astrLines, bSkipComments, SINGLE_BYTE);
}

bool CTextFile::Read(QStringList& astrLines, bool bSkipComments, ENCODING encoding) const
{
    astrLines.clear();
    CTextFileLines lines;
    if (!ReadKept(lines, encoding))
        return false;
    // Each line is converted by itself, so that the file is not held as one text besides its lines.
    lines.ForEach([&](QString&& strLine) {
        if (!bSkipComments || !strLine.startsWith(u'#'))
            astrLines.append(std::move(strLine));
    });
    return !astrLines.isEmpty();
}

bool CTextFile::ReadKept(CTextFileLines& lines, ENCODING encoding) const
{
    lines = CTextFileLines();
    m_strReadProblem.clear();
    QFile file;
    QString strProblem;
    if (const DWORD nError = SharedFiles::OpenForReading(m_strPath, file, &strProblem)) {
        if (nError != ERROR_FILE_NOT_FOUND && nError != ERROR_PATH_NOT_FOUND)
            m_strReadProblem = strProblem;
        return false;
    }
    // A read error ends the reading; the lines read until then are kept.
    std::optional<QByteArray> read = SharedFiles::ReadAtMost(file, m_nMaxBytes);
    if (!read) {
        m_strReadProblem = Format("%s is larger than %lld bytes", m_strPath, m_nMaxBytes);
        return false;
    }
    if (read->isEmpty())
        return false;
    QByteArray bytes = std::move(*read);
    bytes.squeeze(); // kept: without the room that reading left over
    lines = CTextFileLines(std::move(bytes), encoding);
    return true;
}

CTextFileLines::CTextFileLines(QByteArray bytes, CTextFile::ENCODING encoding)
    : m_bytes(std::move(bytes)), m_encoding(encoding),
      m_bUtf8(encoding == CTextFile::UTF8_OR_ANSI && IsUtf8(m_bytes))
{
}

void CTextFileLines::ForEach(const std::function<void(QString&&)>& take) const
{
    // A line feed is never part of a longer UTF-8 sequence, so the lines can be cut in the bytes.
    QStringDecoder utf8(QStringDecoder::Utf8); // drops a byte order mark at the start
    qsizetype nStart = 0;
    while (nStart < m_bytes.size()) {
        qsizetype nEnd = m_bytes.indexOf('\n', nStart);
        if (nEnd < 0)
            nEnd = m_bytes.size();
        QByteArrayView line = QByteArrayView(m_bytes).sliced(nStart, nEnd - nStart);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_bUtf8)
            take(QString(utf8.decode(line)));
        else
            take(m_encoding == CTextFile::UTF8_OR_ANSI ? FromAnsi(line) : QString::fromLatin1(line));
        nStart = nEnd + 1;
    }
}

QStringList CTextFileLines::ToList() const
{
    QStringList astrLines;
    astrLines.reserve(m_bytes.count('\n') + 1);
    ForEach([&astrLines](QString&& strLine) { astrLines.append(std::move(strLine)); });
    return astrLines;
}

bool CTextFile::WriteLines(const QStringList& astrLines, QString* pstrError) const
{
    qsizetype nSize = 0;
    for (const QString& strLine : astrLines)
        nSize += strLine.size() + 2;
    QByteArray bytes;
    bytes.reserve(nSize);
    QString strUnmapped;
    for (const QString& strLine : astrLines) {
        bytes += ToSingleBytes(strLine, strUnmapped);
        bytes += "\r\n";
    }

    QString strError;
    if (const DWORD nError = AtomicWriteFile(m_strPath, bytes); nError != ERROR_SUCCESS)
        strError = Format("Error writing file %s - %s", m_strPath, CWin32Error(nError).GetText());
    else if (!strUnmapped.isEmpty())
        strError = Format("Characters without a single-byte form were written as \"?\" in %s: %s", m_strPath,
                          Distinct(strUnmapped));
    if (pstrError)
        *pstrError = strError;
    return strError.isEmpty();
}

bool CTextFile::WriteWithHeader(const QStringList& astrLines, const QString& strContents,
                                QString* pstrError) const
{
    const CVersionInfo version;
    CStringArrayEx astrFile;
    astrFile.reserve(astrLines.size() + 14);
    astrFile.append(HEADER_RULE);
    astrFile.append(QStringLiteral("#"));
    astrFile.append(CONTENTS_PREFIX + strContents);
    astrFile.AddFormat("#   Created ...: %s", CDateTimeFormat::GetNow());
    astrFile.AddFormat("#   Product ...: %s", version.GetProductText());
    astrFile.append(QStringLiteral("#"));
    astrFile.AddFormat("#   %s", version.GetLegalCopyright());
    astrFile.append(QStringLiteral("#"));
    astrFile.append(QStringLiteral("#   Do not edit this file!"));
    astrFile.append(QStringLiteral("#"));
    astrFile.append(HEADER_RULE);
    astrFile.append(QStringLiteral("#"));
    astrFile.append(QStringLiteral("#"));
    astrFile.append(QStringLiteral("#"));
    astrFile.append(astrLines);
    return WriteLines(astrFile, pstrError);
}

std::optional<QString> CTextFile::ReadContents() const
{
    QStringList astrLines;
    Read(astrLines, false, SINGLE_BYTE);
    for (const QString& strLine : std::as_const(astrLines)) {
        if (!strLine.startsWith(u'#'))
            break;
        if (strLine.startsWith(CONTENTS_PREFIX))
            return strLine.mid(CONTENTS_PREFIX.size());
    }
    return std::nullopt;
}

void CTextFile::Delete() const
{
    QFile::remove(m_strPath);
}
