#include "console/ui/ListSort.h"

#include "platform/oledate/OleDateTime.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <string>

namespace {

int Sign(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsSpace(QChar ch)
{
    // wcstoul and wcstod skip what iswspace calls blank in the C locale.
    const char16_t c = ch.unicode();
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Blanks and a sign, as the C conversions take them; the index after them.
qsizetype SkipBlanksAndSign(const QString& str, bool& bNegative)
{
    qsizetype i = 0;
    while (i < str.size() && IsSpace(str[i]))
        ++i;
    bNegative = false;
    if (i < str.size() && (str[i] == u'+' || str[i] == u'-')) {
        bNegative = str[i] == u'-';
        ++i;
    }
    return i;
}

std::optional<std::pair<bool, std::uint64_t>> ReadSigned(const QString& str)
{
    bool bNegative = false;
    qsizetype i = SkipBlanksAndSign(str, bNegative);
    if (i == str.size())
        return std::nullopt;
    std::uint64_t nValue = 0;
    constexpr std::uint64_t nMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < str.size(); ++i) {
        const char16_t c = str[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned nDigit = c - u'0';
        // Beyond 64 bits the text is no number of this kind; the hexadecimal test still takes it.
        if (nValue > (nMax - nDigit) / 10)
            return std::nullopt;
        nValue = nValue * 10 + nDigit;
    }
    return std::make_pair(bNegative && nValue != 0, nValue);
}

std::optional<std::pair<bool, std::uint64_t>> ReadHex(const QString& str)
{
    bool bNegative = false;
    qsizetype i = SkipBlanksAndSign(str, bNegative);
    // "0x" counts as a prefix only when a digit follows, as in wcstoul.
    if (i + 2 < str.size() && str[i] == u'0' && (str[i + 1] == u'x' || str[i + 1] == u'X') &&
        HexDigit(str[i + 2]) >= 0)
        i += 2;
    if (i == str.size())
        return std::nullopt;
    std::uint64_t nValue = 0;
    for (; i < str.size(); ++i) {
        const int nDigit = HexDigit(str[i]);
        if (nDigit < 0)
            return std::nullopt;
        // More digits than 64 bits hold read as the largest value, as wcstoul does in 32.
        nValue = nValue > (std::numeric_limits<std::uint64_t>::max() >> 4)
                     ? std::numeric_limits<std::uint64_t>::max()
                     : (nValue << 4) | std::uint64_t(nDigit);
    }
    return std::make_pair(bNegative && nValue != 0, nValue);
}

std::optional<double> ReadDecimal(const QString& str)
{
    qsizetype nEnd = str.size();
    if (nEnd > 0 && str[nEnd - 1] == u'%')
        --nEnd;
    qsizetype i = 0;
    while (i < nEnd && IsSpace(str[i]))
        ++i;
    // wcstod reads in the C locale whatever the user's locale: from_chars never looks at it.
    std::string strAscii;
    strAscii.reserve(static_cast<size_t>(nEnd - i));
    for (; i < nEnd; ++i) {
        const char16_t c = str[i].unicode();
        if (c > 0x7F)
            return std::nullopt;
        strAscii.push_back(static_cast<char>(c));
    }
    const char* p = strAscii.data();
    const char* pEnd = p + strAscii.size();
    bool bNegative = false;
    if (p != pEnd && (*p == '+' || *p == '-')) {
        bNegative = *p == '-';
        ++p;
    }
    if (p == pEnd || *p == '+' || *p == '-')
        return std::nullopt;
    double dValue = 0;
    const auto result = std::from_chars(p, pEnd, dValue);
    if (result.ec == std::errc::invalid_argument || result.ptr != pEnd)
        return std::nullopt;
    return bNegative ? -dValue : dValue;
}

int CompareSigned(const std::pair<bool, std::uint64_t>& a, const std::pair<bool, std::uint64_t>& b)
{
    if (a.first != b.first)
        return a.first ? -1 : 1;
    return a.first ? Sign(b.second, a.second) : Sign(a.second, b.second);
}

} // namespace

CCellSortKey::CCellSortKey(QString strText) : m_strText(std::move(strText))
{
    if (m_strText.isEmpty())
        return;
    m_signed = ReadSigned(m_strText);
    m_hex = ReadHex(m_strText);
    if (!m_hex)
        m_dDecimal = ReadDecimal(m_strText);
}

const std::optional<double>& CCellSortKey::Date() const
{
    if (!m_bDateRead) {
        m_bDateRead = true;
        COleDateTime dt;
        if (!m_strText.isEmpty() && dt.ParseDateTime(m_strText))
            m_dDate = dt.m_dt;
    }
    return m_dDate;
}

int CompareSortKeys(const CCellSortKey& key1, const CCellSortKey& key2)
{
    // Two signed digit runs compare by value: the same order as hexadecimal up to 8 digits, and
    // right beyond them and below zero, where the 32-bit reading went wrong.
    if (key1.m_signed && key2.m_signed)
        return CompareSigned(*key1.m_signed, *key2.m_signed);
    if (key1.m_hex && key2.m_hex)
        return CompareSigned(*key1.m_hex, *key2.m_hex);
    // A hexadecimal text is a decimal one too when it has no letters; the key reads it only for
    // texts that fail the hexadecimal test, so read it here for the other.
    const auto decimal = [](const CCellSortKey& key) -> std::optional<double> {
        if (key.m_dDecimal)
            return key.m_dDecimal;
        if (key.m_hex)
            return ReadDecimal(key.Text());
        return std::nullopt;
    };
    if (key1.m_dDecimal || key2.m_dDecimal) {
        const std::optional<double> d1 = decimal(key1);
        const std::optional<double> d2 = decimal(key2);
        if (d1 && d2)
            return Sign(*d1, *d2);
    }
    if (!key1.Text().isEmpty() && !key2.Text().isEmpty()) {
        const std::optional<double>& date1 = key1.Date();
        if (date1) {
            const std::optional<double>& date2 = key2.Date();
            if (date2) {
                // Before day 0 the fraction counts forwards, so compare the points in time.
                const auto c = COleDateTime(*date1) <=> COleDateTime(*date2);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
        }
    }
    return Sign(QStringView(key1.Text()).compare(key2.Text(), Qt::CaseSensitive), 0);
}

int CompareCellTexts(const QString& str1, const QString& str2)
{
    return CompareSortKeys(CCellSortKey(str1), CCellSortKey(str2));
}

std::vector<int> SortOwnListRows(const std::vector<QStringList>& rows, int nColumn, bool bCheckBoxes)
{
    const auto entry = [&](const QStringList& row, qsizetype n) -> QStringView {
        QStringView str(row[n]);
        // The check marker orders by column 0 only when that is the sort column.
        return (n == 0 && bCheckBoxes && n != nColumn) ? str.mid(1) : str;
    };
    const auto less = [&](int a, int b) {
        const QStringList& rowA = rows[static_cast<size_t>(a)];
        const QStringList& rowB = rows[static_cast<size_t>(b)];
        if (nColumn >= 0 && nColumn < rowA.size()) {
            const int c = QStringView(rowA[nColumn]).compare(rowB[nColumn], Qt::CaseSensitive);
            if (c != 0)
                return c < 0;
        }
        for (qsizetype n = 0; n < rowA.size() && n < rowB.size(); ++n) {
            if (n == nColumn)
                continue;
            const int c = entry(rowA, n).compare(entry(rowB, n), Qt::CaseSensitive);
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Every row ends in its distinct former position, so this comparison is a total order.
    std::sort(order.begin(), order.end(), less);
    return order;
}
