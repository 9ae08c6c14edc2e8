/*
 * Adds string and list helpers on top of Qt strings. CStringEx splits text, reads and groups
 * decimal numbers, and edits the text in place. CStringArrayEx searches, edits, sorts and
 * de-duplicates a list of strings, and packs it into a NUL-separated multi-string or unpacks one.
 * ReadDecimal does the number reading; ToInt32 and ToUInt32 give it different limits, and
 * SplitNumbers and FormatNumber rely on ToInt32. The three Format methods share GroupDigits.
 */
#include "Common/StringEx.h"

#include "Common/AnsiCodePage.h"

#include <algorithm>
#include <limits>
#include <vector>

void CStringEx::Split(QChar chSeparator, QStringList& astrOut) const
{
    astrOut.clear();
    if (isEmpty())
        return;
    // Pieces are one more than separators, so "a,b" gives two pieces and "a," gives "a" and an
    // empty piece.
    astrOut.reserve(CountChar(chSeparator) + 1);
    qsizetype nStart = 0;
    for (;;) {
        const qsizetype nFound = indexOf(chSeparator, nStart);
        if (nFound < 0) {
            astrOut.append(mid(nStart));
            return;
        }
        astrOut.append(mid(nStart, nFound - nStart));
        // When the separator is the last character, nStart reaches size() and the next round
        // appends the empty trailing piece.
        nStart = nFound + 1;
    }
}

namespace {

// The sign and digits at the start of a text as the C library's number readers take them: blanks
// first, then "+" or "-", then digits for as long as the value stays at or below nLimit.
struct DECIMAL
{
    bool bNegative = false;
    quint64 nValue = 0;
    bool bBeyond = false; // more digits than nLimit allows
};

// Skips a space and tab, LF, VT, FF, CR, then takes an optional sign and stops at the first
// non-digit. Because nValue is at most nLimit before each step and no caller's limit exceeds 2^32,
// nValue * 10 + 9 never overflows 64 bits.
DECIMAL ReadDecimal(QStringView text, quint64 nLimit)
{
    DECIMAL number;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number.bNegative = text[i++] == u'-';
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        number.nValue = number.nValue * 10 + (text[i].unicode() - u'0');
        if (number.nValue > nLimit) {
            number.bBeyond = true;
            break;
        }
    }
    return number;
}

} // namespace

qint32 CStringEx::ToInt32(QStringView text)
{
    // The limit is 2147483648, so "-2147483648" reads exactly as the minimum. "2147483648" reads
    // as 2147483648 and is clamped to 2147483647. "99999999999" stops at 9999999999 and is clamped
    // the same way.
    const DECIMAL number = ReadDecimal(text, std::numeric_limits<qint32>::max() + 1ULL);
    const long long nValue =
        number.bNegative ? -static_cast<long long>(number.nValue) : static_cast<long long>(number.nValue);
    return static_cast<qint32>(std::clamp<long long>(nValue, std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max()));
}

quint32 CStringEx::ToUInt32(QStringView text)
{
    const DECIMAL number = ReadDecimal(text, std::numeric_limits<quint32>::max());
    if (number.bBeyond)
        return std::numeric_limits<quint32>::max();
    const quint32 nValue = static_cast<quint32>(number.nValue);
    // Negation wraps modulo 2^32: "-1" gives 4294967295. A value marked bBeyond returns the
    // maximum before this, whatever its sign.
    return number.bNegative ? 0u - nValue : nValue;
}

void CStringEx::SplitNumbers(QChar chSeparator, CUIntArray& anOut) const
{
    anOut.clear();
    QStringList astrPieces;
    Split(chSeparator, astrPieces);
    anOut.reserve(astrPieces.size());
    for (const QString& strPiece : astrPieces)
        anOut.append(static_cast<quint32>(ToInt32(strPiece)));
}

namespace {

// Puts the separator before every digit whose distance from the end is a multiple of three.
QString GroupDigits(const QString& strPlain, QChar chSeparator)
{
    // Four characters or fewer can need no separator: "-123" has only three digits after its sign.
    if (strPlain.size() < 4)
        return strPlain;
    QString strSign;
    QStringView digits = strPlain;
    if (digits[0] == u'-' || digits[0] == u'+') {
        strSign = digits[0];
        digits = digits.mid(1);
    }
    QString strOut = strSign;
    strOut.reserve(strPlain.size() + digits.size() / 3);
    const qsizetype nDigits = digits.size();
    // For "1234567", nDigits is 7, so separators go before i = 1 and i = 4: "1,234,567".
    for (qsizetype i = 0; i < nDigits; ++i) {
        if (i > 0 && (nDigits - i) % 3 == 0)
            strOut.append(chSeparator);
        strOut.append(digits[i]);
    }
    return strOut;
}

} // namespace

void CStringEx::FormatInt(quint32 nValue)
{
    FormatIntSeparator(nValue, u',');
}

// "%+d" always writes a sign, so 1234 gives "+1,234" and 0 gives "+0".
void CStringEx::FormatSignedInt(qint32 nValue)
{
    *this = GroupDigits(::Format("%+d", nValue), u',');
}

void CStringEx::FormatIntSeparator(quint32 nValue, QChar chSeparator)
{
    *this = GroupDigits(QString::number(nValue), chSeparator);
}

// "-12345.678" loses its sign, groups "12345" into "12,345", keeps ".678" and gets the sign back.
// Text without digits reads as 0, so "abc" becomes "0". A leading point (".5") writes no integer
// part.
void CStringEx::FormatNumber()
{
    QString strSign;
    QString strText = *this;
    if (!strText.isEmpty() && (strText[0] == u'-' || strText[0] == u'+')) {
        strSign = strText[0];
        strText.remove(0, 1);
    }
    const qsizetype nPoint = strText.indexOf(u'.');
    CStringEx strResult;
    if (nPoint < 0) {
        strResult.FormatInt(static_cast<quint32>(ToInt32(strText)));
    } else {
        if (nPoint > 0)
            strResult.FormatInt(static_cast<quint32>(ToInt32(QStringView(strText).left(nPoint))));
        strResult.append(QStringView(strText).mid(nPoint));
    }
    *this = strSign + strResult;
}

QByteArray CStringEx::ToAnsi() const
{
    return ::ToAnsi(*this);
}

void CStringEx::SpaceOut()
{
    if (size() < 2)
        return;
    QString strOut;
    strOut.reserve(size() * 2 - 1);
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            strOut.append(u' ');
        strOut.append(at(i));
    }
    *this = strOut;
}

bool CStringEx::ReplaceNoCase(QStringView strOld, QStringView strNew, bool bCaseSensitive)
{
    if (strOld.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = bCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    bool bReplaced = false;
    qsizetype nFrom = 0;
    for (;;) {
        // The search resumes after the inserted text, so replacing "a" by "aa" in "aa" gives
        // "aaaa" and stops. An empty strOld is refused at the top because it would match at every
        // position.
        const qsizetype nFound = indexOf(strOld, nFrom, cs);
        if (nFound < 0)
            return bReplaced;
        replace(nFound, strOld.size(), strNew.toString());
        nFrom = nFound + strNew.size();
        bReplaced = true;
    }
}

void CStringEx::TrimLeftChar(QChar ch)
{
    qsizetype n = 0;
    while (n < size() && at(n) == ch)
        ++n;
    remove(0, n);
}

int CStringEx::CountChar(QChar ch) const
{
    return static_cast<int>(count(ch));
}

bool CStringArrayEx::Contains(QStringView str) const
{
    return Find(str, true) >= 0;
}

bool CStringArrayEx::ContainsNoCase(QStringView str) const
{
    return Find(str, false) >= 0;
}

int CStringArrayEx::Find(QStringView str, bool bExact) const
{
    const Qt::CaseSensitivity cs = bExact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype i = 0; i < size(); ++i) {
        if (QStringView(at(i)).compare(str, cs) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int CStringArrayEx::FindSubstring(QStringView str, bool bCaseSensitive) const
{
    // The needle is lowered once. Each element is lowered again on every call.
    const QString strLower = bCaseSensitive ? QString() : str.toString().toLower();
    for (qsizetype i = 0; i < size(); ++i) {
        const bool bFound = bCaseSensitive ? at(i).contains(str) : at(i).toLower().contains(strLower);
        if (bFound)
            return static_cast<int>(i);
    }
    return -1;
}

void CStringArrayEx::ReplaceCharInAll(QChar chOld, QChar chNew)
{
    for (QString& str : *this)
        str.replace(chOld, chNew);
}

void CStringArrayEx::ReplaceInAll(QStringView strOld, QStringView strNew)
{
    // An empty strOld leaves every element unchanged.
    if (strOld.isEmpty())
        return;
    for (QString& str : *this) {
        if (str.contains(strOld))
            str.replace(strOld.toString(), strNew.toString());
    }
}

void CStringArrayEx::RemoveFirst(QStringView str)
{
    // Only the first case-sensitive match goes, whereas RemoveString removes every equal element.
    const int nIndex = Find(str, true);
    if (nIndex >= 0)
        removeAt(nIndex);
}

void CStringArrayEx::RemoveString(QStringView str)
{
    removeIf([&](const QString& strElement) { return strElement == str; });
}

void CStringArrayEx::RemoveContaining(QStringView str)
{
    removeIf([&](const QString& strElement) { return strElement.contains(str); });
}

QString CStringArrayEx::Join(QStringView strSeparator) const
{
    return join(strSeparator);
}

bool CStringArrayEx::IsEqual(const QStringList& other) const
{
    return static_cast<const QStringList&>(*this) == other;
}

namespace {

// Only A to Z are folded. Any other unit, such as "É", compares by its UTF-16 value.
char16_t FoldAsciiUpper(char16_t ch)
{
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

bool LessFoldingAscii(const QString* pLeft, const QString* pRight)
{
    const qsizetype n = std::min(pLeft->size(), pRight->size());
    const char16_t* a = reinterpret_cast<const char16_t*>(pLeft->utf16());
    const char16_t* b = reinterpret_cast<const char16_t*>(pRight->utf16());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = FoldAsciiUpper(a[i]);
        const char16_t cb = FoldAsciiUpper(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // When one string is a prefix of the other, the shorter comes first: "ab" sorts before "abc".
    return pLeft->size() < pRight->size();
}

} // namespace

void CStringArrayEx::Sort(bool bCaseSensitive)
{
    if (size() < 2)
        return;
    // Sort pointers and rebuild the list once instead of moving strings during the sort.
    std::vector<const QString*> apSorted;
    apSorted.reserve(size());
    // The pointers aim into this list, so it must stay unchanged until astrSorted holds the
    // copies. It is replaced only at the end.
    for (const QString& str : std::as_const(*this))
        apSorted.push_back(&str);
    if (bCaseSensitive)
        std::sort(apSorted.begin(), apSorted.end(),
                  [](const QString* a, const QString* b) { return *a < *b; });
    else
        std::sort(apSorted.begin(), apSorted.end(), LessFoldingAscii);
    QStringList astrSorted;
    astrSorted.reserve(size());
    for (const QString* p : apSorted)
        astrSorted.append(*p);
    QStringList::operator=(std::move(astrSorted));
}

// Sorting is case-sensitive, so "a" and "A" both stay.
void CStringArrayEx::SortUnique()
{
    Sort(true);
    RemoveDuplicates();
}

void CStringArrayEx::Reverse()
{
    std::reverse(begin(), end());
}

void CStringArrayEx::RemoveDuplicates()
{
    QStringList astrKept;
    astrKept.reserve(size());
    // Keeps the first of each set of equal strings. Each contains() call scans the kept list, so
    // the cost grows with the square of the size.
    for (const QString& str : std::as_const(*this)) {
        if (!astrKept.contains(str))
            astrKept.append(str);
    }
    QStringList::operator=(std::move(astrKept));
}

void CStringArrayEx::RemoveBlank()
{
    // Elements that hold only whitespace are removed too, not just empty ones.
    removeIf([](const QString& str) { return str.trimmed().isEmpty(); });
}

std::u16string CStringArrayEx::ToMultiSz(int& nLength) const
{
    // Starts at 1 for the closing NUL: ["ab", "c"] needs 3 + 2 + 1 = 6 units, "ab\0c\0\0". An
    // empty list gives a single NUL.
    std::size_t nTotal = 1;
    for (const QString& str : *this)
        nTotal += static_cast<std::size_t>(str.size()) + 1;
    // The buffer starts as all NULs, so only the text has to be copied and the separators are
    // already in place.
    std::u16string buffer(nTotal, u'\0');
    std::size_t nPos = 0;
    for (const QString& str : *this) {
        std::copy_n(reinterpret_cast<const char16_t*>(str.utf16()), str.size(), buffer.begin() + nPos);
        nPos += static_cast<std::size_t>(str.size()) + 1;
    }
    nLength = static_cast<int>(nTotal);
    return buffer;
}

std::u16string CStringArrayEx::GetMultiSz() const
{
    int nLength = 0;
    return ToMultiSz(nLength);
}

void CStringArrayEx::SetMultiSz(int nCount, std::u16string_view buffer)
{
    clear();
    std::size_t nPos = 0;
    while (nPos < buffer.size()) {
        // The check comes before each element is read, so exactly nCount are taken and empty ones
        // count. With nCount 2, "a\0\0b\0" gives "a" and "".
        if (nCount >= 1 && size() >= nCount)
            return;
        std::size_t nEnd = buffer.find(u'\0', nPos);
        const bool bTerminated = nEnd != std::u16string_view::npos;
        // A last element without a NUL runs to the end of the buffer: "ab\0cd" gives "ab" and
        // "cd".
        if (!bTerminated)
            nEnd = buffer.size();
        const std::u16string_view element = buffer.substr(nPos, nEnd - nPos);
        if (!bTerminated && element.empty())
            return;
        if (nCount < 1 && element.empty() && !isEmpty())
            return; // the double NUL that ends the list
        // Copied as it stands: QString::fromUtf16 would drop a leading U+FEFF and byte-swap the
        // rest after a leading U+FFFE, taking them for byte-order marks.
        append(QStringView(element.data(), static_cast<qsizetype>(element.size())).toString());
        // For "ab\0c\0\0", the NUL after "c" is followed by another, so reading stops there
        // without adding an empty element.
        if (nCount < 1 && bTerminated && nEnd + 1 < buffer.size() && buffer[nEnd + 1] == u'\0')
            return;
        nPos = nEnd + 1;
    }
}

QString CStringEx::BackslashEscaped(QStringView text, bool bTab)
{
    QString strOut;
    strOut.reserve(text.size() + 8);
    for (const QChar ch : text) {
        // The backslash is doubled first, so a literal backslash and "n" become two backslashes
        // and "n", which cannot be mistaken for an escaped line feed.
        if (ch == u'\\')
            strOut += QStringLiteral("\\\\");
        else if (ch == u'\n')
            strOut += QStringLiteral("\\n");
        else if (ch == u'\r')
            strOut += QStringLiteral("\\r");
        else if (bTab && ch == u'\t')
            strOut += QStringLiteral("\\t");
        else
            strOut += ch;
    }
    return strOut;
}

int HexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}
