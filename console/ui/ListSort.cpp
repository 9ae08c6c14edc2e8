#include "console/ui/ListSort.h"

#include "Common/StringEx.h"
#include "platform/oledate/OleDateTime.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>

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
        HexDigitValue(str[i + 2]) >= 0)
        i += 2;
    if (i == str.size())
        return std::nullopt;
    std::uint64_t nValue = 0;
    for (; i < str.size(); ++i) {
        const int nDigit = HexDigitValue(str[i]);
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
    QVarLengthArray<char, 64> strAscii;
    strAscii.reserve(nEnd - i);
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

// The form the report views give a date column while they sort ("%Y-%m-%d %H:%M:%S"), read
// digit by digit. Its value is the one ParseDateTime gives the text; any other text, and any
// date or time out of range, takes ParseDateTime's own way, which looks at the locale's names
// and orders and costs a hundred times as much.
std::optional<COleDateTime> ReadSortableDate(const QString& str)
{
    constexpr QStringView SHAPE = u"0000-00-00 00:00:00";
    if (str.size() != SHAPE.size())
        return std::nullopt;
    for (qsizetype i = 0; i < SHAPE.size(); ++i) {
        const char16_t c = str[i].unicode();
        if (SHAPE[i] == u'0' ? (c < u'0' || c > u'9') : c != SHAPE[i].unicode())
            return std::nullopt;
    }
    const auto number = [&](qsizetype nFrom, qsizetype nDigits) {
        int nValue = 0;
        for (qsizetype i = nFrom; i < nFrom + nDigits; ++i)
            nValue = nValue * 10 + (str[i].unicode() - u'0');
        return nValue;
    };
    const COleDateTime dt(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                          number(17, 2));
    if (dt.GetStatus() != COleDateTime::valid)
        return std::nullopt;
    return dt;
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
    if (!m_hex) {
        m_dDecimal = ReadDecimal(m_strText);
        m_bDecimalRead = true;
    }
}

const std::optional<double>& CCellSortKey::Decimal() const
{
    if (!m_bDecimalRead) {
        m_bDecimalRead = true;
        m_dDecimal = ReadDecimal(m_strText);
    }
    return m_dDecimal;
}

const std::optional<COleDateTime>& CCellSortKey::Date() const
{
    if (!m_bDateRead) {
        m_bDateRead = true;
        if (!m_strText.isEmpty()) {
            m_date = ReadSortableDate(m_strText);
            COleDateTime dt;
            if (!m_date && dt.ParseDateTime(m_strText))
                m_date = dt;
        }
    }
    return m_date;
}

int CompareSortKeys(const CCellSortKey& key1, const CCellSortKey& key2)
{
    // Two signed digit runs compare by value: the same order as hexadecimal up to 8 digits, and
    // right beyond them and below zero, where the 32-bit reading went wrong.
    if (key1.m_signed && key2.m_signed)
        return CompareSigned(*key1.m_signed, *key2.m_signed);
    if (key1.m_hex && key2.m_hex)
        return CompareSigned(*key1.m_hex, *key2.m_hex);
    // A hexadecimal text is a decimal one too when it has no letters; a text that failed the
    // hexadecimal test has been read as a decimal already, so the decimal test is only asked for
    // when one of the two passed it.
    const bool bDecimal1 = !key1.m_hex && key1.Decimal();
    const bool bDecimal2 = !key2.m_hex && key2.Decimal();
    if (bDecimal1 || bDecimal2) {
        const std::optional<double>& d1 = key1.Decimal();
        const std::optional<double>& d2 = key2.Decimal();
        if (d1 && d2)
            return Sign(*d1, *d2);
    }
    if (!key1.Text().isEmpty() && !key2.Text().isEmpty()) {
        const std::optional<COleDateTime>& date1 = key1.Date();
        if (date1) {
            const std::optional<COleDateTime>& date2 = key2.Date();
            if (date2) {
                // Before day 0 the fraction counts forwards: the comparison takes the points in time.
                const auto c = *date1 <=> *date2;
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
        }
    }
    return Sign(QStringView(key1.Text()).compare(key2.Text(), Qt::CaseSensitive), 0);
}

CColumnSortKeys::CColumnSortKeys(std::vector<CCellSortKey> keys) : m_keys(std::move(keys))
{
    if (m_keys.empty())
        return;
    if (std::all_of(m_keys.begin(), m_keys.end(),
                    [](const CCellSortKey& key) { return key.m_signed.has_value(); })) {
        m_signed.reserve(m_keys.size());
        for (const CCellSortKey& key : m_keys)
            m_signed.push_back(*key.m_signed);
        return;
    }
    // A date column: no text is a number of any kind, and every one is a date (the first text
    // tells cheaply whether to read the others as dates).
    const auto isDate = [](const CCellSortKey& key) {
        return !key.m_signed && !key.m_hex && !key.Decimal() && !key.Text().isEmpty() && key.Date();
    };
    if (!isDate(m_keys.front()) || !std::all_of(m_keys.begin(), m_keys.end(), isDate))
        return;
    m_dates.reserve(m_keys.size());
    for (const CCellSortKey& key : m_keys)
        m_dates.push_back(*key.Date());
}

int CColumnSortKeys::Compare(int nRow1, int nRow2) const
{
    const auto n1 = static_cast<size_t>(nRow1);
    const auto n2 = static_cast<size_t>(nRow2);
    if (!m_signed.empty())
        return CompareSigned(m_signed[n1], m_signed[n2]);
    if (!m_dates.empty()) {
        const auto c = m_dates[n1] <=> m_dates[n2];
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareSortKeys(m_keys[n1], m_keys[n2]);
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
