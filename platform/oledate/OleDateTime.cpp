/*
 * Implements an automation-style date value and a time span on top of QDate. A day count is split
 * into a calendar date plus seconds of the day (Split) and rebuilt from them (Join). The getters,
 * ToQDateTime and both Format overloads go through that split, so a count out of range reads as
 * invalid even when the status says valid. Arithmetic and ordering first map counts onto one
 * continuous line (ToLinear/FromLinear), because before day 0 the fraction counts forwards while
 * the day counts down. Format(QString) uses a built-in strftime with English names; Format(DWORD)
 * and ParseDateTime use the user's locale, and parsing tokenises the text, classifies its tokens,
 * then assembles the date in the locale's day-month-year order.
 */
#include "platform/oledate/OleDateTime.h"

#include "platform/locale/LocaleFormat.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int SECONDS_PER_DAY = 86400;
constexpr int MIN_YEAR = 100;
constexpr int MAX_YEAR = 9999;
// Outside these day counts no valid date lies (1 January 100 and the day after 31 December 9999).
constexpr double MIN_DAY_COUNT = -657435.0;
constexpr double MAX_DAY_COUNT = 2958466.0;

const char16_t INVALID_TEXT[] = u"Invalid DateTime";

const std::array<const char16_t*, 7> DAY_NAMES = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};
const std::array<const char16_t*, 12> MONTH_NAMES = {u"January",   u"February", u"March",    u"April",
                                                     u"May",       u"June",     u"July",     u"August",
                                                     u"September", u"October",  u"November", u"December"};

// Julian day number of day 0, computed once on first call; adding a day count to it gives the
// Julian day that QDate::fromJulianDay turns into a calendar date.
qint64 JulianDayZero()
{
    static const qint64 nJulianDay = QDate(1899, 12, 30).toJulianDay();
    return nJulianDay;
}

// A day count split into its calendar day and the seconds of that day, rounded to the second.
struct CSplitDate
{
    QDate date;
    // Seconds since midnight, 0 to 86399 after Split, counted forwards also for days before day 0.
    int nSeconds = 0;
    qint64 nDays = 0; // days from day 0

    int Hour() const { return nSeconds / 3600; }
    int Minute() const { return nSeconds / 60 % 60; }
    int Second() const { return nSeconds % 60; }
    // Maps Qt's numbering onto 1 Sunday to 7 Saturday: Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 +
    // 1 = 2, Saturday 6 % 7 + 1 = 7.
    int DayOfWeek() const { return date.dayOfWeek() % 7 + 1; } // Qt: 1 Monday .. 7 Sunday
};

// The range is checked twice, on the raw count and on the resulting year, because rounding can
// carry into a further day.
std::optional<CSplitDate> Split(DATE dt)
{
    if (!(dt > MIN_DAY_COUNT && dt < MAX_DAY_COUNT))
        return std::nullopt; // NaN fails here too
    // The day part is truncated towards zero, so -1.25 gives day -1 and a fraction of magnitude
    // 0.25, which is 06:00 on 29 December 1899.
    const double dDays = std::trunc(dt);
    CSplitDate split;
    split.nDays = static_cast<qint64>(dDays);
    qint64 nSeconds = std::llround(std::fabs(dt - dDays) * SECONDS_PER_DAY);
    // Rounding can reach a full day: 1.9999999 gives 86399.99 seconds, which rounds to 86400. That
    // becomes 0 seconds on the next day away from zero, day 2, or day -2 for -1.9999999.
    if (nSeconds >= SECONDS_PER_DAY) {
        nSeconds -= SECONDS_PER_DAY;
        split.nDays += dt < 0 ? -1 : 1;
    }
    split.nSeconds = static_cast<int>(nSeconds);
    split.date = QDate::fromJulianDay(JulianDayZero() + split.nDays);
    // The carry can push the date past 31 December 9999, so the year is checked again.
    if (split.date.year() < MIN_YEAR || split.date.year() > MAX_YEAR)
        return std::nullopt;
    return split;
}

// The day count of a date and time; before day 0 the time still counts forwards.
DATE Join(const QDate& date, int nSeconds)
{
    const qint64 nDays = date.toJulianDay() - JulianDayZero();
    const double dFraction = static_cast<double>(nSeconds) / SECONDS_PER_DAY;
    // Example: 29 December 1899 06:00 gives nDays -1 and fraction 0.25, hence -1.25; day 0 takes
    // the positive branch, so 06:00 on it gives 0.25.
    return nDays >= 0 ? static_cast<double>(nDays) + dFraction : static_cast<double>(nDays) - dFraction;
}

// Day counts mapped onto one time line, so that they can be compared and added.
double ToLinear(DATE dt)
{
    if (dt >= 0)
        return dt;
    // A negative count has its fraction mirrored: -1.25 becomes -1 - (-0.25) = -0.75, which is
    // 0.75 days before day 0.
    const double dDays = std::trunc(dt);
    return dDays - (dt - dDays);
}

// Inverse of ToLinear: floor picks the day that holds the moment and the forward fraction is
// subtracted, so -0.75 gives -1 - 0.25 = -1.25 and -0.5 gives -1.5, noon on 29 December 1899.
DATE FromLinear(double dLinear)
{
    if (dLinear >= 0)
        return dLinear;
    const double dDays = std::floor(dLinear);
    return dDays - (dLinear - dDays);
}

std::optional<CSplitDate> SplitValue(const COleDateTime& dt)
{
    // Null and invalid values give nothing, and so does a valid status whose count lies out of
    // range.
    return dt.GetStatus() == COleDateTime::valid ? Split(dt.m_dt) : std::nullopt;
}

bool ValidDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // Years 100 to 9999 with a real calendar day; hour, minute and second in their ordinary
    // ranges, so 60 seconds is refused.
    return nYear >= MIN_YEAR && nYear <= MAX_YEAR && QDate::isValid(nYear, nMonth, nDay) && nHour >= 0 &&
           nHour < 24 && nMin >= 0 && nMin < 60 && nSec >= 0 && nSec < 60;
}

QString Number(int nValue, int nWidth, bool bNoLeadingZeros)
{
    const QString str = QString::number(nValue);
    // Zero padding unless the '#' flag asked for none: 7 at width 2 gives "07", or "7" with '#'.
    return bNoLeadingZeros ? str : str.rightJustified(nWidth, u'0');
}

// strftime over the parts of a valid value, in the C locale.
QString StrFTime(const CSplitDate& d, QStringView format)
{
    QString strOut;
    strOut.reserve(format.size() + 16);
    const int nDayOfWeek = d.DayOfWeek() - 1; // 0 Sunday
    // Day of year from 0, as the %U and %W formulas below need.
    const int nDayOfYear = d.date.dayOfYear() - 1;
    const int nHour12 = d.Hour() % 12 == 0 ? 12 : d.Hour() % 12;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A '%' that is the last character is copied as it stands.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            strOut += format[i];
            continue;
        }
        ++i;
        // '#' between '%' and the code only drops zero padding; a "%#" at the very end produces no
        // output.
        const bool bAlt = format[i] == u'#';
        if (bAlt && ++i >= format.size())
            break;
        switch (format[i].unicode()) {
        case u'Y':
            strOut += QString::number(d.date.year());
            break;
        case u'y':
            strOut += Number(d.date.year() % 100, 2, bAlt);
            break;
        case u'm':
            strOut += Number(d.date.month(), 2, bAlt);
            break;
        case u'd':
            strOut += Number(d.date.day(), 2, bAlt);
            break;
        case u'H':
            strOut += Number(d.Hour(), 2, bAlt);
            break;
        case u'I':
            strOut += Number(nHour12, 2, bAlt);
            break;
        case u'M':
            strOut += Number(d.Minute(), 2, bAlt);
            break;
        case u'S':
            strOut += Number(d.Second(), 2, bAlt);
            break;
        case u'j':
            strOut += Number(nDayOfYear + 1, 3, bAlt);
            break;
        case u'w':
            strOut += QString::number(nDayOfWeek);
            break;
        case u'U':
            // Sunday-first week number, with days before the first Sunday in week 0: if 1 January
            // is a Sunday (day 0, weekday 0), it gives 7 / 7 = 1.
            strOut += Number((nDayOfYear + 7 - nDayOfWeek) / 7, 2, bAlt);
            break;
        case u'W':
            // Monday-first week number, where (weekday + 6) % 7 counts days since Monday: if 1
            // January is a Sunday, it gives (0 + 7 - 6) / 7 = 0.
            strOut += Number((nDayOfYear + 7 - (nDayOfWeek + 6) % 7) / 7, 2, bAlt);
            break;
        case u'a':
            strOut += QStringView(DAY_NAMES[nDayOfWeek]).left(3);
            break;
        case u'A':
            strOut += QStringView(DAY_NAMES[nDayOfWeek]);
            break;
        case u'b':
            strOut += QStringView(MONTH_NAMES[d.date.month() - 1]).left(3);
            break;
        case u'B':
            strOut += QStringView(MONTH_NAMES[d.date.month() - 1]);
            break;
        case u'p':
            strOut += d.Hour() < 12 ? u"AM" : u"PM";
            break;
        case u'c':
            // %c, %x and %X recurse on a fixed pattern; with '#' the long English form is used.
            strOut += StrFTime(d, bAlt ? u"%A, %B %#d, %Y %H:%M:%S" : u"%m/%d/%y %H:%M:%S");
            break;
        case u'x':
            strOut += StrFTime(d, bAlt ? u"%A, %B %#d, %Y" : u"%m/%d/%y");
            break;
        case u'X':
            strOut += StrFTime(d, u"%H:%M:%S");
            break;
        case u'z':
        case u'Z':
            break; // the value knows no time zone
        case u'%':
            strOut += u'%';
            break;
        default:
            // Unknown codes are copied through, with the '#' flag kept.
            strOut += u'%';
            if (bAlt)
                strOut += u'#';
            strOut += format[i];
            break;
        }
    }
    return strOut;
}

// ---- Lenient parsing ----------------------------------------------------------------------

struct CToken
{
    // NUMBER is a run of digits, WORD a run of letters and dots, COLON a ':', SEPARATOR any other
    // single character.
    enum Kind
    {
        NUMBER,
        WORD,
        COLON,
        SEPARATOR,
    };
    Kind kind;
    QString strText; // a word in lower case without dots; a separator's character
    int nValue = 0;
    // The digit count lets a two-digit year be told from a longer one.
    int nDigits = 0;
    // Set when whitespace came directly before; the fraction-of-a-second rule needs the dot and
    // digits attached.
    bool bSpaceBefore = false;
};

// Applied alike to words from the text and to locale names, so "A.M." and "a.m." both match "am".
QString Normalise(QStringView word)
{
    QString str = word.toString().toLower();
    str.remove(u'.');
    str.remove(u' ');
    return str;
}

// Appends tokens without clearing the vector. A number of more than 9 digits fails the whole text,
// which keeps nValue within int (at most 999999999).
bool Tokenise(QStringView text, std::vector<CToken>& tokens)
{
    bool bSpace = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text[i];
        if (ch.isSpace()) {
            bSpace = true;
            ++i;
            continue;
        }
        CToken token{CToken::SEPARATOR, {}, 0, 0, bSpace};
        bSpace = false;
        if (ch.isDigit()) {
            token.kind = CToken::NUMBER;
            for (; i < text.size() && text[i].isDigit(); ++i) {
                if (++token.nDigits > 9)
                    return false;
                token.nValue = token.nValue * 10 + text[i].digitValue();
            }
        } else if (ch.isLetter()) {
            token.kind = CToken::WORD;
            const qsizetype nStart = i;
            // A word runs over letters and dots, so "Sept." or "a.m." is one word.
            while (i < text.size() && (text[i].isLetter() || text[i] == u'.'))
                ++i;
            token.strText = Normalise(text.mid(nStart, i - nStart));
        } else {
            token.kind = ch == u':' ? CToken::COLON : CToken::SEPARATOR;
            token.strText = ch;
            ++i;
        }
        tokens.push_back(token);
    }
    return true;
}

// The names a date text may hold, normalised, in the user's locale and in English.
struct CNames
{
    std::array<QStringList, 12> astrMonths;
    QStringList astrDays;
    QStringList astrAm;
    QStringList astrPm;

    // Each month gets long and short forms, both in format and in standalone variants, from two
    // locales. The lists may hold duplicates, which contains() tolerates.
    CNames()
    {
        const QLocale user;
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        for (const QLocale& locale : {user, english}) {
            for (int nMonth = 1; nMonth <= 12; ++nMonth) {
                for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
                    astrMonths[nMonth - 1] << Normalise(locale.monthName(nMonth, type))
                                           << Normalise(locale.standaloneMonthName(nMonth, type));
                }
            }
            for (int nDay = 1; nDay <= 7; ++nDay) {
                for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat})
                    astrDays << Normalise(locale.dayName(nDay, type))
                             << Normalise(locale.standaloneDayName(nDay, type));
            }
            astrAm << Normalise(locale.amText());
            astrPm << Normalise(locale.pmText());
        }
    }

    // Month 1 to 12 for a normalised word, or 0 when none matches; the first matching month wins.
    int Month(const QString& strWord) const
    {
        for (int i = 0; i < 12; ++i) {
            if (astrMonths[i].contains(strWord))
                return i + 1;
        }
        return 0;
    }
};

// The order of day, month and year in the user's short date ("MDY", "DMY", "YMD").
QString DateOrder()
{
    QString strOrder;
    bool bQuoted = false;
    // Quoted literal text is skipped and only the first of each letter counts, so "dd.MM.yyyy"
    // gives "DMY" and "M/d/yy" gives "MDY".
    for (const QChar ch : LocaleFormat::ShortDatePattern()) {
        if (ch == u'\'')
            bQuoted = !bQuoted;
        if (bQuoted)
            continue;
        const QChar part = ch == u'd' ? u'D' : ch == u'M' ? u'M' : ch == u'y' ? u'Y' : QChar();
        if (!part.isNull() && !strOrder.contains(part))
            strOrder += part;
    }
    // A pattern lacking any of the three parts falls back to month, day, year.
    return strOrder.size() == 3 ? strOrder : QStringLiteral("MDY");
}

struct CNumber
{
    int nValue;
    int nDigits;
    // "2024" and "45" count as years; "07" does not.
    bool IsYear() const { return nDigits >= 3 || nValue > 31; }
};

// Years of one or two digits are windowed: 0 to 29 map to 2000 to 2029, 30 to 99 to 1930 to 1999.
// Longer numbers stand as written, so "099" is year 99 and make then rejects it.
int FullYear(const CNumber& year)
{
    if (year.nDigits > 2)
        return year.nValue;
    return year.nValue < 30 ? 2000 + year.nValue : 1900 + year.nValue;
}

// The date from the numbers and the month name found in the text.
std::optional<QDate> AssembleDate(const std::vector<CNumber>& numbers, int nNamedMonth)
{
    const QString strOrder = DateOrder();
    // A missing year comes from today's date, so the result depends on when the text is parsed.
    const int nThisYear = QDate::currentDate().year();
    // Each candidate passes through here, which rejects years outside 100 to 9999 and days such as
    // 30 February.
    const auto make = [](int nYear, int nMonth, int nDay) -> std::optional<QDate> {
        if (nYear < MIN_YEAR || nYear > MAX_YEAR || !QDate::isValid(nYear, nMonth, nDay))
            return std::nullopt;
        return QDate(nYear, nMonth, nDay);
    };
    // Day and month in the locale's order, or the other way round when that is no date.
    const auto dayMonth = [&](int nYear, const CNumber& first, const CNumber& second) {
        // Example: in an MDY locale "13/5" first tries month 13, which fails, then swaps and gives
        // 13 May.
        const bool bMonthFirst = strOrder.indexOf(u'M') < strOrder.indexOf(u'D');
        const CNumber& month = bMonthFirst ? first : second;
        const CNumber& day = bMonthFirst ? second : first;
        if (auto date = make(nYear, month.nValue, day.nValue))
            return date;
        return make(nYear, day.nValue, month.nValue);
    };

    // With a month name, one number is either the year (day 1) or a day in the current year, and
    // two numbers are year and day. No number, as in "March" alone, or three or more numbers give
    // no date.
    if (nNamedMonth != 0) {
        switch (numbers.size()) {
        case 1:
            return numbers[0].IsYear() ? make(FullYear(numbers[0]), nNamedMonth, 1)
                                       : make(nThisYear, nNamedMonth, numbers[0].nValue);
        case 2: {
            // The locale decides unless exactly one number looks like a year: "March 5 2024" gives
            // 5 March 2024 in any locale, and "5 March 24" in a DMY locale gives 5 March 2024.
            bool bYearFirst = strOrder.indexOf(u'Y') < strOrder.indexOf(u'D');
            if (numbers[0].IsYear() != numbers[1].IsYear())
                bYearFirst = numbers[0].IsYear();
            const CNumber& year = bYearFirst ? numbers[0] : numbers[1];
            const CNumber& day = bYearFirst ? numbers[1] : numbers[0];
            return make(FullYear(year), nNamedMonth, day.nValue);
        }
        default:
            return std::nullopt;
        }
    }
    // Without a month name, two numbers that include a year give day 1 of that month; otherwise
    // they are day and month in the current year. One number alone gives no date.
    switch (numbers.size()) {
    case 2:
        if (numbers[0].IsYear())
            return make(FullYear(numbers[0]), numbers[1].nValue, 1);
        if (numbers[1].IsYear())
            return make(FullYear(numbers[1]), numbers[0].nValue, 1);
        return dayMonth(nThisYear, numbers[0], numbers[1]);
    case 3:
        // A leading year or a year-first locale fixes year, month, day with no swap: "2024-03-05"
        // gives 5 March 2024.
        if (numbers[0].IsYear() || strOrder.startsWith(u'Y'))
            return make(FullYear(numbers[0]), numbers[1].nValue, numbers[2].nValue);
        if (strOrder.endsWith(u'Y'))
            return dayMonth(FullYear(numbers[2]), numbers[0], numbers[1]);
        return dayMonth(FullYear(numbers[1]), numbers[0], numbers[2]); // year in the middle
    default:
        return std::nullopt;
    }
}

struct CParsed
{
    std::optional<QDate> date; // none: a time alone
    // Seconds since midnight; 0 when the text holds no time.
    int nSeconds = 0;
};

// An unknown word, a stray colon, a second time, a second month name or a second AM/PM mark fails
// the whole text.
std::optional<CParsed> Parse(QStringView text)
{
    std::vector<CToken> tokens;
    if (!Tokenise(text, tokens))
        return std::nullopt;
    // Names are built per thread and rebuilt only when the default locale's name changes, as
    // building them queries QLocale for each month and day.
    static thread_local std::optional<std::pair<QString, CNames>> cache;
    const QString strLocale = QLocale().name();
    if (!cache || cache->first != strLocale)
        cache.emplace(strLocale, CNames());
    const CNames& names = cache->second;

    std::vector<CNumber> numbers;
    int nNamedMonth = 0;
    bool bTime = false;
    int nHour = 0, nMinute = 0, nSecond = 0;
    enum
    {
        NO_MARK,
        AM,
        PM
    } mark = NO_MARK;
    const auto isKind = [&](std::size_t i, CToken::Kind kind) {
        return i < tokens.size() && tokens[i].kind == kind;
    };
    const auto isMark = [&](std::size_t i) {
        return isKind(i, CToken::WORD) &&
               (names.astrAm.contains(tokens[i].strText) || names.astrPm.contains(tokens[i].strText));
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CToken& token = tokens[i];
        switch (token.kind) {
        case CToken::NUMBER:
            // A number followed by a colon starts the single time allowed: hour and minute are
            // required, seconds optional, as in "10:30" or "10:30:09".
            if (isKind(i + 1, CToken::COLON)) {
                if (bTime || !isKind(i + 2, CToken::NUMBER))
                    return std::nullopt;
                bTime = true;
                nHour = token.nValue;
                nMinute = tokens[i + 2].nValue;
                i += 2;
                if (isKind(i + 1, CToken::COLON)) {
                    if (!isKind(i + 2, CToken::NUMBER))
                        return std::nullopt;
                    nSecond = tokens[i + 2].nValue;
                    i += 2;
                    // Fractions of a second ("09.250") are read and dropped.
                    if (isKind(i + 1, CToken::SEPARATOR) && !tokens[i + 1].bSpaceBefore &&
                        (tokens[i + 1].strText == u"." || tokens[i + 1].strText == u",") &&
                        isKind(i + 2, CToken::NUMBER) && !tokens[i + 2].bSpaceBefore)
                        i += 2;
                }
            } else if (!bTime && isMark(i + 1)) {
                // The mark is only looked at here; the next pass reads it as a word and sets mark.
                bTime = true; // "3 PM"
                nHour = token.nValue;
            } else {
                // Any other number is a date part, kept with its digit count for year detection.
                numbers.push_back({token.nValue, token.nDigits});
            }
            break;
        case CToken::WORD:
            if (names.astrAm.contains(token.strText) || names.astrPm.contains(token.strText)) {
                if (mark != NO_MARK)
                    return std::nullopt;
                // A word in both lists counts as PM.
                mark = names.astrPm.contains(token.strText) ? PM : AM;
            } else if (const int nMonth = names.Month(token.strText); nMonth != 0) {
                if (nNamedMonth != 0)
                    return std::nullopt;
                nNamedMonth = nMonth;
            } else if (!names.astrDays.contains(token.strText)) {
                // Weekday names are passed over without checking them against the date.
                return std::nullopt;
            }
            break;
        case CToken::COLON:
            // A colon no time consumed, as in ":30" or "1:2:3:4", fails.
            return std::nullopt;
        case CToken::SEPARATOR:
            break;
        }
    }

    if (mark != NO_MARK) {
        if (!bTime || nHour < 1 || nHour > 12)
            return std::nullopt;
        // With a mark the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, 3 PM gives 3 % 12
        // + 12 = 15.
        nHour = nHour % 12 + (mark == PM ? 12 : 0);
    }
    // Checked after the AM/PM conversion, so "25:00" and "10:75" fail.
    if (nHour > 23 || nMinute > 59 || nSecond > 59)
        return std::nullopt;

    CParsed parsed;
    parsed.nSeconds = nHour * 3600 + nMinute * 60 + nSecond;
    // Text with neither date numbers nor a month name must hold a time, and is then returned with
    // no date.
    if (numbers.empty() && nNamedMonth == 0) {
        if (!bTime)
            return std::nullopt;
        return parsed;
    }
    parsed.date = AssembleDate(numbers, nNamedMonth);
    if (!parsed.date)
        return std::nullopt;
    return parsed;
}

} // namespace

// ---- COleDateTime ------------------------------------------------------------------------------

COleDateTime::COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(Split(dtSrc) ? valid : invalid) {}

// If SetDateTime rejects the fields, m_dt keeps its default 0.0 and only the status turns invalid.
COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        m_status = invalid;
        return;
    }
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Only the wall-clock fields are read; the zone is ignored and milliseconds are dropped.
    SetDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

int COleDateTime::GetYear() const
{
    // Each getter splits the count on its own; -1 for null or invalid values and for out-of-range
    // counts.
    const auto split = SplitValue(*this);
    return split ? split->date.year() : -1;
}

int COleDateTime::GetMonth() const
{
    const auto split = SplitValue(*this);
    return split ? split->date.month() : -1;
}

int COleDateTime::GetDay() const
{
    const auto split = SplitValue(*this);
    return split ? split->date.day() : -1;
}

int COleDateTime::GetHour() const
{
    const auto split = SplitValue(*this);
    return split ? split->Hour() : -1;
}

int COleDateTime::GetMinute() const
{
    const auto split = SplitValue(*this);
    return split ? split->Minute() : -1;
}

int COleDateTime::GetSecond() const
{
    const auto split = SplitValue(*this);
    return split ? split->Second() : -1;
}

void COleDateTime::GetParts(int& nYear, int& nMonth, int& nDay, int& nHour, int& nMinute, int& nSecond) const
{
    // One split serves all six outputs, so they agree; on failure all six are -1.
    const auto split = SplitValue(*this);
    if (!split) {
        nYear = nMonth = nDay = nHour = nMinute = nSecond = -1;
        return;
    }
    split->date.getDate(&nYear, &nMonth, &nDay);
    nHour = split->Hour();
    nMinute = split->Minute();
    nSecond = split->Second();
}

int COleDateTime::GetDayOfWeek() const
{
    const auto split = SplitValue(*this);
    return split ? split->DayOfWeek() : -1;
}

int COleDateTime::GetDayOfYear() const
{
    const auto split = SplitValue(*this);
    return split ? split->date.dayOfYear() : -1;
}

// On failure m_dt is left as it was. On success, 29 December 1899 06:00:00 gives -1.25.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    if (!ValidDateTime(nYear, nMonth, nDay, nHour, nMin, nSec)) {
        m_status = invalid;
        return 1;
    }
    m_dt = Join(QDate(nYear, nMonth, nDay), nHour * 3600 + nMin * 60 + nSec);
    m_status = valid;
    return 0;
}

int COleDateTime::SetDate(int nYear, int nMonth, int nDay)
{
    return SetDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

int COleDateTime::SetTime(int nHour, int nMin, int nSec)
{
    // Day 0 has count 0, so only the fraction remains: 12:00:00 gives 0.5.
    return SetDateTime(1899, 12, 30, nHour, nMin, nSec);
}

QDateTime COleDateTime::ToQDateTime() const
{
    const auto split = SplitValue(*this);
    if (!split)
        return {};
    return QDateTime(split->date, QTime(split->Hour(), split->Minute(), split->Second()));
}

QString COleDateTime::Format(const QString& strFormat) const
{
    // Null is tested before the split, which would otherwise report it as invalid.
    if (m_status == null)
        return {};
    const auto split = SplitValue(*this);
    if (!split)
        return QString::fromUtf16(INVALID_TEXT);
    return StrFTime(*split, strFormat);
}

QString COleDateTime::Format(DWORD dwFlags) const
{
    if (m_status == null)
        return {};
    const auto split = SplitValue(*this);
    if (!split)
        return QString::fromUtf16(INVALID_TEXT);
    // Without flags the date shows unless the count is on day 0, the time unless it is midnight,
    // and day 0 at midnight shows the time. nDays is taken after rounding, so 0.9999999 counts as
    // day 1. With both flags set the text is empty.
    const bool bDate = !(dwFlags & VAR_TIMEVALUEONLY) && ((dwFlags & VAR_DATEVALUEONLY) || split->nDays != 0);
    const bool bTime =
        !(dwFlags & VAR_DATEVALUEONLY) && ((dwFlags & VAR_TIMEVALUEONLY) || split->nSeconds != 0 || !bDate);
    QString strText;
    if (bDate)
        strText = LocaleFormat::FormatDate(split->date, DATE_SHORTDATE);
    if (bTime) {
        if (bDate)
            strText += u' ';
        strText += LocaleFormat::FormatTime(QTime(split->Hour(), split->Minute(), split->Second()), 0);
    }
    return strText;
}

bool COleDateTime::ParseDateTime(const QString& strDate, DWORD dwFlags)
{
    const auto parsed = Parse(strDate);
    if (!parsed) {
        // Unlike SetDateTime, a failed parse also resets the count.
        m_dt = 0.0;
        m_status = invalid;
        return false;
    }
    // A time alone, or VAR_TIMEVALUEONLY, puts the time on day 0; VAR_DATEVALUEONLY gives
    // midnight.
    const QDate date = parsed->date && !(dwFlags & VAR_TIMEVALUEONLY) ? *parsed->date : QDate(1899, 12, 30);
    const int nSeconds = (dwFlags & VAR_DATEVALUEONLY) ? 0 : parsed->nSeconds;
    m_dt = Join(date, nSeconds);
    m_status = valid;
    return true;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    // A null operand wins over an invalid one.
    if (m_status == null || span.GetStatus() == COleDateTimeSpan::null) {
        result.m_status = null;
    } else if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
        result.m_status = invalid;
    } else {
        // Example: -1.25 (06:00 on 29 December 1899) plus half a day is -0.75 + 0.5 = -0.25 on the
        // line, mapped back to -1.75, 18:00 that day. The constructor marks results out of range
        // invalid.
        result = COleDateTime(FromLinear(ToLinear(m_dt) + span.m_span));
    }
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + -span;
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span)
{
    return *this = *this + span;
}

COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span)
{
    return *this = *this - span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan span;
    // Measured on the linear line: day 0 minus -1.25 is 0 - (-0.75) = 0.75 days, 18 hours.
    if (m_status == null || other.m_status == null)
        span.SetStatus(COleDateTimeSpan::null);
    else if (m_status != valid || other.m_status != valid)
        span.SetStatus(COleDateTimeSpan::invalid);
    else
        span.m_span = ToLinear(m_dt) - ToLinear(other.m_dt);
    return span;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Compares raw counts, unlike <=>: -0.5 and 0.5 both read as day 0 12:00 and are equivalent
    // under <=>, yet unequal here.
    return m_status == other.m_status && m_dt == other.m_dt;
}

std::partial_ordering COleDateTime::operator<=>(const COleDateTime& other) const
{
    // Status is ignored; a NaN count gives unordered.
    return ToLinear(m_dt) <=> ToLinear(other.m_dt);
}

// ---- COleDateTimeSpan --------------------------------------------------------------------------

COleDateTimeSpan::COleDateTimeSpan(long lDays, int nHours, int nMins, int nSecs)
{
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(long lDays, int nHours, int nMins, int nSecs)
{
    // Parts are summed as fractions of a day and need neither range nor shared sign: (1, 6, 0, 0)
    // gives 1.25, (0, 36, 0, 0) gives 1.5.
    m_span = static_cast<double>(lDays) + nHours / 24.0 + nMins / 1440.0 + nSecs / 86400.0;
    m_status = valid;
}

long long COleDateTimeSpan::TotalSeconds() const
{
    // All getters derive from this count, rounded to the nearest second.
    return std::llround(m_span * SECONDS_PER_DAY);
}

long COleDateTimeSpan::GetDays() const
{
    // Integer division truncates towards zero, so parts keep the sign: -1.25 days is -108000 s,
    // giving -1 day and -30 % 24 = -6 hours.
    return static_cast<long>(TotalSeconds() / SECONDS_PER_DAY);
}

long COleDateTimeSpan::GetHours() const
{
    return static_cast<long>(TotalSeconds() / 3600 % 24);
}

long COleDateTimeSpan::GetMinutes() const
{
    return static_cast<long>(TotalSeconds() / 60 % 60);
}

long COleDateTimeSpan::GetSeconds() const
{
    return static_cast<long>(TotalSeconds() % 60);
}

double COleDateTimeSpan::GetTotalDays() const
{
    // Whole units only: 1.25 days gives 1.0 here and 30.0 from GetTotalHours.
    return static_cast<double>(TotalSeconds() / SECONDS_PER_DAY);
}

double COleDateTimeSpan::GetTotalHours() const
{
    return static_cast<double>(TotalSeconds() / 3600);
}

double COleDateTimeSpan::GetTotalMinutes() const
{
    return static_cast<double>(TotalSeconds() / 60);
}

double COleDateTimeSpan::GetTotalSeconds() const
{
    return static_cast<double>(TotalSeconds());
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result;
    // A null operand wins over an invalid one; a non-valid result keeps m_span at 0.
    if (m_status == null || other.m_status == null)
        result.m_status = null;
    else if (m_status != valid || other.m_status != valid)
        result.m_status = invalid;
    else
        result.m_span = m_span + other.m_span;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return *this + -other;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    // The copy keeps the status, so a negated null or invalid span stays so.
    COleDateTimeSpan result = *this;
    result.m_span = -m_span;
    return result;
}

COleDateTimeSpan& COleDateTimeSpan::operator+=(const COleDateTimeSpan& other)
{
    return *this = *this + other;
}

COleDateTimeSpan& COleDateTimeSpan::operator-=(const COleDateTimeSpan& other)
{
    return *this = *this - other;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    // Raw spans and status must both match.
    return m_status == other.m_status && m_span == other.m_span;
}

std::partial_ordering COleDateTimeSpan::operator<=>(const COleDateTimeSpan& other) const
{
    // Status is ignored; NaN spans compare unordered.
    return m_span <=> other.m_span;
}
