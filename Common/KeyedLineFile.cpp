#include "Common/KeyedLineFile.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool HasFieldNumber(QStringView strLine)
{
    // Three leading digits are needed whatever follows; IsKeyedLine and IsEscapedLine then look at
    // the fourth character.
    return strLine.size() >= 3 && IsDigit(strLine[0]) && IsDigit(strLine[1]) && IsDigit(strLine[2]);
}

// A character that a line of the file cannot hold as it stands: a line break, or one above the
// single byte that the file keeps per character.
bool NeedsEscape(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch.unicode() > 0xFF;
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Each UTF-16 unit above one byte is written by itself, so a pair of surrogates is two "\uXXXX",
// and any text, even a broken pair, comes back unit for unit.
QString EscapeValue(QStringView strValue)
{
    QString strOut;
    strOut.reserve(strValue.size() + 8);
    for (const QChar ch : strValue) {
        // A backslash is doubled only in the escaped form, so the reader can tell "\\n" (a
        // backslash and an n) from "\n" (a line feed).
        if (ch == u'\\') {
            strOut += QStringLiteral("\\\\");
        } else if (ch == u'\n') {
            strOut += QStringLiteral("\\n");
        } else if (ch == u'\r') {
            strOut += QStringLiteral("\\r");
        } else if (ch.unicode() > 0xFF) {
            const char16_t c = ch.unicode();
            strOut += QStringLiteral("\\u");
            for (int nShift = 12; nShift >= 0; nShift -= 4)
                strOut += QLatin1Char(HEX_DIGITS[(c >> nShift) & 0xF]);
        } else {
            strOut += ch;
        }
    }
    return strOut;
}

// The unit of a "\uXXXX" that begins at nAt, or -1 when four hex digits do not follow.
int EscapedUnit(QStringView strValue, qsizetype nAt)
{
    // Six characters are needed, the backslash, "u" and four digits; a shorter tail or another
    // letter gives -1, and the backslash is then kept as it stands.
    if (nAt + 6 > strValue.size() || strValue[nAt + 1] != u'u')
        return -1;
    int nUnit = 0;
    for (qsizetype i = nAt + 2; i < nAt + 6; ++i) {
        const int nDigit = HexDigitValue(strValue[i]);
        if (nDigit < 0)
            return -1;
        nUnit = nUnit * 16 + nDigit;
    }
    return nUnit;
}

// A backslash before anything else (no writer makes one) stays, as the character itself. Writers
// before "\uXXXX" wrote a backslash of the value as two, so no earlier file holds one there.
QString UnescapeValue(QStringView strValue)
{
    QString strOut;
    strOut.reserve(strValue.size());
    for (qsizetype i = 0; i < strValue.size(); ++i) {
        const QChar ch = strValue[i];
        const QChar chNext = i + 1 < strValue.size() ? strValue[i + 1] : QChar();
        if (ch == u'\\' && (chNext == u'\\' || chNext == u'n' || chNext == u'r')) {
            strOut += chNext == u'n' ? QChar(u'\n') : chNext == u'r' ? QChar(u'\r') : chNext;
            ++i;
        } else if (const int nUnit = ch == u'\\' ? EscapedUnit(strValue, i) : -1; nUnit >= 0) {
            strOut += QChar(char16_t(nUnit));
            i += 5;
        } else {
            strOut += ch;
        }
    }
    return strOut;
}

bool IsEscapedLine(QStringView strLine)
{
    // The fourth character decides: "005~a\nb" is unescaped, while "005 a\nb" keeps its backslash,
    // since a plain line was written without escaping.
    return strLine.size() >= 4 && HasFieldNumber(strLine) && strLine[3] == CKeyedLineFile::ESCAPED_MARK;
}

// A line as an error message shows it: long ones are cut.
QString ShownLine(const QString& strLine)
{
    constexpr qsizetype MAX_SHOWN = 60;
    // A 100-character line shows as its first 60 characters and "...", 63 in all.
    return strLine.size() <= MAX_SHOWN ? strLine : strLine.left(MAX_SHOWN) + QStringLiteral("...");
}

} // namespace

bool CKeyedLineFile::ReadFile(const QString& strPath, QStringList& astrLines)
{
    return CTextFile(strPath).ReadLines(astrLines, true);
}

bool CKeyedLineFile::WriteFile(const QString& strPath, const QStringList& astrLines,
                               const QString& strContents, QString* pstrError)
{
    return CTextFile(strPath).WriteWithHeader(astrLines, strContents, pstrError);
}

void CKeyedLineFile::AddString(QStringList& astrLines, unsigned nField, const QString& strValue)
{
    // Only a value with a line break or a unit above 255 gets the "~" form: field 5 with "a", LF,
    // "b" becomes "005~a\nb", while "C:\dir" stays "005 C:\dir" with its single backslash.
    if (std::any_of(strValue.cbegin(), strValue.cend(), NeedsEscape))
        astrLines.append(Format("%03u", nField) + ESCAPED_MARK + EscapeValue(strValue));
    else
        astrLines.append(Format("%03u %s", nField, strValue));
}

void CKeyedLineFile::AddBool(QStringList& astrLines, unsigned nField, quint8 byValue)
{
    AddString(astrLines, nField, Format("%u", unsigned{byValue}));
}

void CKeyedLineFile::AddUInt(QStringList& astrLines, unsigned nField, quint32 nValue)
{
    AddString(astrLines, nField, Format("%u", nValue));
}

void CKeyedLineFile::AddDWord(QStringList& astrLines, unsigned nField, DWORD dwValue)
{
    AddString(astrLines, nField, Format("%u", dwValue));
}

void CKeyedLineFile::AddDouble(QStringList& astrLines, unsigned nField, double dValue)
{
    // Fixed notation with twenty decimals: 1.5 is written as "1.50000000000000000000".
    AddString(astrLines, nField, Format("%.20f", dValue));
}

void CKeyedLineFile::AddUIntArray(QStringList& astrLines, unsigned nField, const CUIntArray& anValues)
{
    QStringList astrValues;
    astrValues.reserve(anValues.size());
    for (const quint32 nValue : anValues)
        astrValues.append(Format("%u", nValue));
    // The numbers joined by TAB: {1, 22} gives "1", TAB, "22", which AddString writes plain, as a
    // TAB needs no escape.
    AddStringArray(astrLines, nField, astrValues, u'\t');
}

void CKeyedLineFile::AddStringArray(QStringList& astrLines, unsigned nField, const QStringList& astrValues,
                                    QChar chSeparator)
{
    AddString(astrLines, nField, astrValues.join(chSeparator));
}

int CKeyedLineFile::GetFieldNumber(QStringView strLine)
{
    return CStringEx::ToInt32(strLine.left(3));
}

QString CKeyedLineFile::GetFieldValue(const QString& strLine)
{
    if (IsEscapedLine(strLine))
        return UnescapeValue(QStringView(strLine).mid(4));
    // mid(4) skips the three digits and the blank; a line of three or fewer characters gives an
    // empty value.
    return strLine.mid(4);
}

CKeyedLineFile::ListRead CKeyedLineFile::ReadNumberedLines(const QString& strPath, QStringList& astrLines,
                                                           QStringView strNotRead, QString* pstrError)
{
    astrLines.clear();
    const CTextFile file(strPath);
    file.ReadAll(astrLines);
    // Any read problem makes the result UNREADABLE, whatever lines came back.
    if (!file.GetReadProblem().isEmpty()) {
        if (pstrError)
            *pstrError = Format("%s: %s.", strNotRead, file.GetReadProblem());
        return ListRead::UNREADABLE;
    }
    // Any line not starting with "#" counts as data, an empty line included, so only an empty file
    // or one of "#" lines alone gives NOTHING.
    const bool bData = std::any_of(astrLines.cbegin(), astrLines.cend(),
                                   [](const QString& strLine) { return !strLine.startsWith(u'#'); });
    return bData ? ListRead::DATA : ListRead::NOTHING;
}

QString CKeyedLineFile::DamagedLineError(const QString& strPath, int nLine, const QString& strLine,
                                         const QString& strLineKind, int nRead, const QString& strRecords)
{
    return Format("Error reading \"%s\", line %d: \"%s\" is no %s line. The %d %s before it were read; "
                  "the file was left as it is.",
                  strPath, nLine, ShownLine(strLine), strLineKind, nRead, strRecords);
}

QString CKeyedLineFile::SkippedRecordError(const QString& strPath, int nLine, const QString& strLine,
                                           const QString& strLineKind, const QString& strRecord)
{
    return Format("Error reading \"%s\", line %d: \"%s\" is no %s line. %s was skipped; its lines stay in "
                  "the file as they are.",
                  strPath, nLine, ShownLine(strLine), strLineKind, strRecord);
}

bool CKeyedLineFile::IsKeyedLine(QStringView strLine)
{
    // Exactly three digits is a line cut after the number; with more, the fourth character must be
    // the blank or "~", so "0051" is damage.
    return HasFieldNumber(strLine) &&
           (strLine.size() == 3 || strLine[3] == u' ' || strLine[3] == ESCAPED_MARK);
}

bool CDamagedFileKeeper::IsDamaged(const QString& strPath) const
{
    // Paths are compared as absolute paths, so "defs.txt" and "./defs.txt" name one file; an empty
    // m_strPath means no file is marked.
    return !m_strPath.isEmpty() &&
           QFileInfo(m_strPath).absoluteFilePath() == QFileInfo(strPath).absoluteFilePath();
}

void CDamagedFileKeeper::MarkRead(const QString& strPath)
{
    // Only the remembered file is forgotten; reading another file whole leaves the mark in place.
    if (IsDamaged(strPath))
        m_strPath.clear();
}

bool CDamagedFileKeeper::WriteFile(const QString& strPath, const QStringList& astrLines,
                                   const QString& strContents, const QString& strNotSaved, QString* pstrError)
{
    const bool bDamaged = IsDamaged(strPath);
    if (bDamaged) {
        const QString strCopy = strPath + QStringLiteral(".damaged");
        // An older copy is removed first, as QFile::copy does not overwrite an existing file.
        QFile::remove(strCopy);
        // A failed copy stops the write, so an existing damaged file is not replaced unless its
        // copy was made.
        if (QFile::exists(strPath) && !QFile::copy(strPath, strCopy)) {
            if (pstrError)
                *pstrError = Format("The damaged file \"%s\" could not be kept as \"%s\"; %s", strPath,
                                    strCopy, strNotSaved);
            return false;
        }
        CActivityLog::AddLine(LOG_WARNING,
                              Format("The damaged file \"%s\" was kept as \"%s\"", strPath, strCopy));
    }
    QString strError;
    if (!CKeyedLineFile::WriteFile(strPath, astrLines, strContents, &strError)) {
        if (pstrError)
            *pstrError = strError;
        return false;
    }
    // The mark is cleared only after a good write, so after a failed one the next write copies the
    // file again.
    if (bDamaged)
        m_strPath.clear();
    // On success the error is emptied, so a caller's earlier text does not linger.
    if (pstrError)
        pstrError->clear();
    return true;
}
