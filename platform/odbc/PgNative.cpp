#include "platform/odbc/PgNative.h"

#include "platform/odbc/ConnectAttributes.h"
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/SqlDialect.h"

#include <libpq-fe.h>

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Odbc::FieldKind;
using Odbc::FieldValue;

namespace PgNative {

namespace {

// Our keyword, in the connect string or the data source: 0 for the driver, 1 for the client library.
constexpr QStringView KEY_NATIVE = u"NativePg";
// The environment's choice for every data source: "odbc" or "native".
constexpr const char* ENV_PATH = "TARVEX_PG_PATH";

// The driver's connection settings that the client library takes, by the names the driver reads
// in a connect string and in odbc.ini.
struct SETTING
{
    QStringView strKey;
    const char* pLibpqKey;
};
constexpr SETTING SETTINGS[] = {
    {u"Servername", "host"},   {u"Server", "host"},   {u"Port", "port"},
    {u"Database", "dbname"},   {u"Username", "user"}, {u"UID", "user"},
    {u"Password", "password"}, {u"PWD", "password"},  {u"SSLmode", "sslmode"},
};

// The driver's other options that leave what a connection here does as it is: with any value
// (nullptr), or with the value given (a number compared as the driver reads it, else a text). A
// data source that sets any other option goes through the driver.
struct OPTION
{
    QStringView strKey;
    const char* pValue;
};
constexpr OPTION OPTIONS[] = {
    {u"DSN", nullptr},
    {u"Driver", nullptr},
    {u"Description", nullptr},
    {u"Protocol", nullptr}, // read below
    {KEY_NATIVE, nullptr},
    // What the driver answers about types and the catalog, which it answers itself here too.
    {u"ByteaAsLongVarBinary", nullptr},
    {u"ShowSystemTables", nullptr},
    {u"LowerCaseIdentifier", nullptr},
    {u"ExtraSysTablePrefixes", nullptr},
    {u"TextAsLongVarchar", nullptr},
    {u"UnknownsAsLongVarchar", nullptr},
    {u"UnknownSizes", nullptr},
    {u"MaxVarcharSize", nullptr},
    {u"BoolsAsChar", nullptr},
    {u"FakeOidIndex", nullptr},
    {u"ShowOidColumn", nullptr},
    {u"RowVersioning", nullptr},
    {u"UpdatableCursors", nullptr},
    {u"Parse", nullptr},
    // How the driver talks to the server, which changes no result.
    {u"UseServerSidePrepare", nullptr},
    {u"Fetch", nullptr},
    {u"Optimizer", nullptr},
    {u"Ksqo", nullptr},
    {u"CancelAsFreeStmt", nullptr},
    {u"Debug", nullptr},
    {u"CommLog", nullptr},
    // The defaults of options that change values, transactions or the session.
    {u"ReadOnly", "0"},
    {u"UseDeclareFetch", "0"},
    {u"LFConversion", "0"},
    {u"TrueIsMinus1", "0"},
    {u"MaxLongVarcharSize", "8190"},
    {u"ConnSettings", ""},
    {u"pqopt", ""},
};

// The driver reads its numeric options with atoi: "No" is 0.
int OptionNumber(const QString& strValue)
{
    const QByteArray text = strValue.trimmed().toLatin1();
    return std::atoi(text.constData());
}

bool OptionKeepsOurs(const QString& strKey, const QString& strValue)
{
    for (const SETTING& setting : SETTINGS) {
        if (strKey.compare(setting.strKey, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const OPTION& option : OPTIONS) {
        if (strKey.compare(option.strKey, Qt::CaseInsensitive) != 0)
            continue;
        if (!option.pValue || strValue.isEmpty())
            return true;
        const QString strDefault = QString::fromLatin1(option.pValue);
        if (strDefault.isEmpty())
            return false;
        return OptionNumber(strValue) == OptionNumber(strDefault);
    }
    return false;
}

// The driver's "Protocol=7.4-n": n is the rollback on errors.
std::optional<ErrorRollback> RollbackOf(const QString& strProtocol)
{
    const QString strValue = strProtocol.trimmed();
    if (strValue.isEmpty() || strValue == u"7.4" || strValue == u"7.4-2")
        return ErrorRollback::Statement;
    if (strValue == u"7.4-0")
        return ErrorRollback::None;
    if (strValue == u"7.4-1")
        return ErrorRollback::Transaction;
    return std::nullopt;
}

bool IsSet(const QString& strValue)
{
    return !strValue.isEmpty() && QStringLiteral("YyTt123456789").contains(strValue[0]);
}

bool IsPgDriver(const QString& strDriver)
{
    return QFileInfo(ConnectAttributes::DriverLibrary(strDriver)).fileName().startsWith(u"psqlodbc");
}

} // namespace

CHOICE Choose(const QString& strConnect)
{
    using namespace ConnectAttributes;
    CHOICE choice;
    choice.strOdbcConnect = Without(strConnect, KEY_NATIVE);
    const QList<ATTRIBUTE> attributes = Parse(strConnect);
    if (!Value(attributes, u"FILEDSN").isEmpty() || !Value(attributes, u"SAVEFILE").isEmpty())
        return choice;
    const QString strDsn = Value(attributes, u"DSN");
    QString strDriver = Value(attributes, u"DRIVER");
    if (strDriver.isEmpty() && !strDsn.isEmpty())
        strDriver = DataSourceValue(strDsn, u"Driver");
    if (strDriver.isEmpty() || !IsPgDriver(strDriver))
        return choice;

    // A value in the connect string wins over the data source's, as with the driver; an empty one
    // does not.
    const auto value = [&](QStringView strKey) {
        const QString strValue = Value(attributes, strKey);
        if (!strValue.isEmpty() || strDsn.isEmpty())
            return strValue;
        return DataSourceValue(strDsn, strKey);
    };
    QString strNative = value(KEY_NATIVE);
    if (strNative.isEmpty())
        strNative = qEnvironmentVariable(ENV_PATH).compare(u"odbc", Qt::CaseInsensitive) == 0
                        ? QStringLiteral("0")
                        : QStringLiteral("1");
    if (!IsSet(strNative))
        return choice;

    QStringList astrKeys;
    for (const ATTRIBUTE& attribute : attributes)
        astrKeys.append(attribute.strKey);
    if (!strDsn.isEmpty())
        astrKeys += DataSourceKeys(strDsn);
    for (const QString& strKey : std::as_const(astrKeys)) {
        if (!OptionKeepsOurs(strKey, value(strKey)))
            return choice;
    }
    const std::optional<ErrorRollback> rollback = RollbackOf(value(u"Protocol"));
    if (!rollback)
        return choice;

    TARGET target;
    target.strDataSource = strDsn;
    target.strDriverLibrary = ConnectAttributes::DriverLibrary(strDriver);
    target.rollback = *rollback;
    target.strOdbcConnect = choice.strOdbcConnect;
    // A setting in the connect string, under any of its names, wins over the data source's.
    for (const bool bConnectString : {true, false}) {
        for (const SETTING& setting : SETTINGS) {
            const QString strValue = bConnectString     ? Value(attributes, setting.strKey)
                                     : strDsn.isEmpty() ? QString()
                                                        : DataSourceValue(strDsn, setting.strKey);
            const QByteArray key(setting.pLibpqKey);
            const bool bKnown = std::any_of(target.parameters.begin(), target.parameters.end(),
                                            [&](const auto& parameter) { return parameter.first == key; });
            if (strValue.isEmpty() || bKnown)
                continue;
            target.parameters.append({key, strValue.toUtf8()});
            if (key == "host")
                target.strServer = strValue;
        }
    }
    choice.target = target;
    return choice;
}

// ---- Statements ---------------------------------------------------------------------------------

namespace {

bool IsIdentifierChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'$';
}

// The end of a dollar-quoted string that starts at i ("$tag$...$tag$"), or -1 when no such string
// starts there.
qsizetype DollarQuoteEnd(const QString& strSQL, qsizetype i)
{
    const qsizetype n = strSQL.size();
    qsizetype j = i + 1;
    if (j < n && (strSQL[j].isDigit()))
        return -1; // $1: a parameter
    while (j < n && (strSQL[j].isLetterOrNumber() || strSQL[j] == u'_'))
        ++j;
    if (j >= n || strSQL[j] != u'$')
        return -1;
    const QStringView tag = QStringView(strSQL).mid(i, j - i + 1);
    const qsizetype nClose = strSQL.indexOf(tag, j + 1);
    return nClose < 0 ? n : nClose + tag.size();
}

// The end of the literal, quoted name or comment that starts at i, or -1 when none does.
qsizetype SkipQuoted(const QString& strSQL, qsizetype i)
{
    const qsizetype n = strSQL.size();
    const QChar ch = strSQL[i];
    if (ch == u'\'' || ch == u'"') {
        // E'...' takes backslash escapes.
        const bool bEscapes = ch == u'\'' && i > 0 && (strSQL[i - 1] == u'E' || strSQL[i - 1] == u'e') &&
                              (i == 1 || !IsIdentifierChar(strSQL[i - 2]));
        qsizetype j = i + 1;
        while (j < n) {
            if (bEscapes && strSQL[j] == u'\\') {
                j += 2;
                continue;
            }
            if (strSQL[j] == ch) {
                if (j + 1 < n && strSQL[j + 1] == ch) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (ch == u'-' && i + 1 < n && strSQL[i + 1] == u'-') {
        const qsizetype nEnd = strSQL.indexOf(u'\n', i);
        return nEnd < 0 ? n : nEnd;
    }
    if (ch == u'/' && i + 1 < n && strSQL[i + 1] == u'*') {
        // Block comments nest.
        int nDepth = 0;
        qsizetype j = i;
        while (j + 1 < n) {
            if (strSQL[j] == u'/' && strSQL[j + 1] == u'*') {
                ++nDepth;
                j += 2;
            } else if (strSQL[j] == u'*' && strSQL[j + 1] == u'/') {
                j += 2;
                if (--nDepth == 0)
                    return j;
            } else {
                ++j;
            }
        }
        return n;
    }
    if (ch == u'$' && (i == 0 || !IsIdentifierChar(strSQL[i - 1])))
        return DollarQuoteEnd(strSQL, i);
    return -1;
}

// Scalar functions of the ODBC escape whose PostgreSQL names differ, as the driver maps them.
struct FUNCTION_NAME
{
    QStringView strOdbc;
    QStringView strServer;
};
constexpr FUNCTION_NAME FUNCTION_NAMES[] = {
    {u"CEILING", u"ceil"},       {u"CONCAT", u"textcat"},   {u"IFNULL", u"coalesce"}, {u"LCASE", u"lower"},
    {u"LENGTH", u"char_length"}, {u"LOG", u"ln"},           {u"LOG10", u"log"},       {u"POWER", u"pow"},
    {u"RAND", u"random"},        {u"SUBSTRING", u"substr"}, {u"TRUNCATE", u"trunc"},  {u"UCASE", u"upper"},
};

STATEMENT_TEXT::Kind KindOf(const QString& strSQL)
{
    // The first two words, past blanks and comments.
    QStringList astrWords;
    const qsizetype n = strSQL.size();
    qsizetype i = 0;
    while (i < n && astrWords.size() < 3) {
        if (strSQL[i].isSpace()) {
            ++i;
            continue;
        }
        if ((strSQL[i] == u'-' || strSQL[i] == u'/') && i + 1 < n &&
            strSQL[i + 1] == (strSQL[i] == u'-' ? u'-' : u'*')) {
            i = SkipQuoted(strSQL, i);
            continue;
        }
        qsizetype j = i;
        while (j < n && strSQL[j].isLetter())
            ++j;
        if (j == i)
            break;
        astrWords.append(strSQL.mid(i, j - i).toUpper());
        i = j;
    }
    const QString strFirst = astrWords.value(0);
    if (strFirst == u"SAVEPOINT" || strFirst == u"RELEASE")
        return STATEMENT_TEXT::Kind::Savepoint;
    if (strFirst == u"ROLLBACK" && astrWords.mid(1).contains(u"TO"))
        return STATEMENT_TEXT::Kind::Savepoint;
    if (strFirst == u"BEGIN" || strFirst == u"START" || strFirst == u"COMMIT" || strFirst == u"END" ||
        strFirst == u"ROLLBACK" || strFirst == u"ABORT" ||
        (strFirst == u"PREPARE" && astrWords.value(1) == u"TRANSACTION"))
        return STATEMENT_TEXT::Kind::Transaction;
    return STATEMENT_TEXT::Kind::Ordinary;
}

} // namespace

STATEMENT_TEXT TranslateStatement(const QString& strSQL)
{
    STATEMENT_TEXT text;
    text.kind = KindOf(strSQL);
    QString strOut;
    strOut.reserve(strSQL.size() + 16);
    // What each open escape's "}" becomes.
    std::vector<QString> astrClosing;
    const qsizetype n = strSQL.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = strSQL[i];
        const qsizetype nQuoted = SkipQuoted(strSQL, i);
        if (nQuoted > i) {
            strOut += QStringView(strSQL).mid(i, nQuoted - i);
            i = nQuoted - 1;
            continue;
        }
        if (ch == u'?') {
            strOut += u'$' + QString::number(++text.nMarkers);
            continue;
        }
        if (ch == u'{') {
            qsizetype j = i + 1;
            while (j < n && strSQL[j].isSpace())
                ++j;
            qsizetype k = j;
            while (k < n && strSQL[k].isLetter())
                ++k;
            const QString strKind = strSQL.mid(j, k - j).toLower();
            QString strClosing;
            if (strKind == u"ts")
                strClosing = QStringLiteral("::timestamp");
            else if (strKind == u"d")
                strClosing = QStringLiteral("::date");
            else if (strKind == u"t")
                strClosing = QStringLiteral("::time");
            else if (strKind == u"escape")
                strOut += QStringLiteral("ESCAPE");
            else if (strKind != u"fn" && strKind != u"oj") {
                strOut += ch;
                continue;
            }
            while (k < n && strSQL[k].isSpace())
                ++k;
            if (strKind == u"fn") {
                qsizetype m = k;
                while (m < n && IsIdentifierChar(strSQL[m]))
                    ++m;
                const QStringView strName = QStringView(strSQL).mid(k, m - k);
                for (const FUNCTION_NAME& name : FUNCTION_NAMES) {
                    if (strName.compare(name.strOdbc, Qt::CaseInsensitive) == 0) {
                        strOut += name.strServer;
                        k = m;
                        break;
                    }
                }
            } else if (strKind == u"escape") {
                strOut += u' ';
            }
            astrClosing.push_back(strClosing);
            i = k - 1;
            continue;
        }
        if (ch == u'}' && !astrClosing.empty()) {
            strOut += astrClosing.back();
            astrClosing.pop_back();
            continue;
        }
        strOut += ch;
    }
    text.sql = strOut.toUtf8();
    return text;
}

void AppendUtf8(std::string& out, const QString& strValue, bool bCopyEscapes)
{
    // UTF-16 to UTF-8 straight into the data, escaping as it goes: a text of a row costs no
    // allocation of its own. Half of a surrogate pair becomes U+FFFD, as with QString::toUtf8. A
    // unit takes at most 3 bytes (an escaped character 2, a pair of units 4).
    const size_t nStart = out.size();
    out.resize(nStart + 3 * size_t(strValue.size()));
    char* q = out.data() + nStart;
    const char16_t* p = reinterpret_cast<const char16_t*>(strValue.utf16());
    const char16_t* pEnd = p + strValue.size();
    for (; p < pEnd; ++p) {
        char32_t ch = *p;
        if (ch < 0x80) {
            if (bCopyEscapes && (ch == u'\\' || ch == u'\t' || ch == u'\n' || ch == u'\r')) {
                *q++ = '\\';
                *q++ = ch == u'\\' ? '\\' : ch == u'\t' ? 't' : ch == u'\n' ? 'n' : 'r';
            } else {
                *q++ = char(ch);
            }
            continue;
        }
        if (QChar::isHighSurrogate(ch) && p + 1 < pEnd && QChar::isLowSurrogate(p[1]))
            ch = QChar::surrogateToUcs4(char16_t(ch), *++p);
        else if (QChar::isSurrogate(ch))
            ch = 0xFFFD;
        if (ch < 0x800) {
            *q++ = char(0xC0 | (ch >> 6));
        } else if (ch < 0x10000) {
            *q++ = char(0xE0 | (ch >> 12));
            *q++ = char(0x80 | ((ch >> 6) & 0x3F));
        } else {
            *q++ = char(0xF0 | (ch >> 18));
            *q++ = char(0x80 | ((ch >> 12) & 0x3F));
            *q++ = char(0x80 | ((ch >> 6) & 0x3F));
        }
        *q++ = char(0x80 | (ch & 0x3F));
    }
    out.resize(size_t(q - out.data()));
}

CDBException Error(const QString& strState, int nNative, const QString& strMessage)
{
    // SQL_ERROR; the driver's messages carry no "[vendor]" origin.
    return CDBException(-1, strMessage,
                        QStringLiteral("State:%1,Native:%2,Origin:").arg(strState).arg(nNative), strState);
}

} // namespace PgNative

// ---- Values -------------------------------------------------------------------------------------

namespace {

using PgNative::Error;

// Type oids of the server's that the values are read and written by.
enum : Oid
{
    OID_BOOL = 16,
    OID_BYTEA = 17,
    OID_INT8 = 20,
    OID_INT4 = 23,
    OID_TEXT = 25,
    OID_FLOAT8 = 701,
    OID_VARCHAR = 1043,
    OID_DATE = 1082,
    OID_TIME = 1083,
    OID_TIMESTAMP = 1114,
    OID_TIMESTAMPTZ = 1184,
};

// The driver's native error number for a failed statement, and for a failed connect.
constexpr int NATIVE_STATEMENT = 1;
constexpr int NATIVE_CONNECT = 101;

// The savepoint that the driver's statement-level rollback sets before each statement of a
// transaction.
constexpr const char* STATEMENT_SAVEPOINT = "_tarvex_statement";

// Rows per COPY: all that the database layer holds back at once while the server still stores the
// rows before them.
constexpr int ROWS_PER_COPY = 10000;

// Savepoint commands that may wait for the next statement.
constexpr size_t MAX_DEFERRED = 64;

void AppendNumber(std::string& out, long long nValue)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), nValue);
    out.append(text, result.ptr);
}

// A double's shortest text that reads back as the same double.
void AppendDouble(std::string& out, double dValue)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), dValue);
    out.append(text, result.ptr);
}

// At least nDigits digits, zeros in front; gives the end.
char* WriteDigits(char* p, unsigned nValue, int nDigits)
{
    char digits[16];
    int nLength = 0;
    do {
        digits[nLength++] = char('0' + nValue % 10);
        nValue /= 10;
    } while (nValue != 0 || nLength < nDigits);
    while (nLength > 0)
        *p++ = digits[--nLength];
    return p;
}

// The driver's text of a timestamp, "YYYY-MM-DD hh:mm:ss" and microseconds, when there are any,
// cut from the fraction. Written by hand: a row has several, and snprintf costs more than the rest
// of the row.
void AppendTimestamp(std::string& out, const TIMESTAMP_STRUCT& ts)
{
    char text[80];
    char* p = text;
    // A year before 1 is no year the server takes; its text makes the failure the server's.
    if (ts.year < 0)
        *p++ = '-';
    p = WriteDigits(p, unsigned(std::abs(int(ts.year))), 4);
    *p++ = '-';
    p = WriteDigits(p, ts.month, 2);
    *p++ = '-';
    p = WriteDigits(p, ts.day, 2);
    *p++ = ' ';
    p = WriteDigits(p, ts.hour, 2);
    *p++ = ':';
    p = WriteDigits(p, ts.minute, 2);
    *p++ = ':';
    p = WriteDigits(p, ts.second, 2);
    const unsigned nMicroseconds = ts.fraction / 1000;
    if (nMicroseconds != 0) {
        *p++ = '.';
        p = WriteDigits(p, nMicroseconds, 6);
    }
    out.append(text, size_t(p - text));
}

void AppendHex(std::string& out, const QByteArray& bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (const char byte : bytes) {
        out += DIGITS[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        out += DIGITS[static_cast<unsigned char>(byte) & 0xF];
    }
}

// COPY's binary format: big-endian numbers, a length before each value.
void AppendBigEndian(std::string& out, std::uint64_t nValue, int nBytes)
{
    char bytes[8];
    for (int i = nBytes - 1; i >= 0; --i) {
        bytes[i] = char(nValue & 0xFF);
        nValue >>= 8;
    }
    out.append(bytes, size_t(nBytes));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int nYear, unsigned nMonth, unsigned nDay)
{
    nYear -= nMonth <= 2 ? 1 : 0;
    const std::int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const unsigned nYearOfEra = unsigned(nYear - nEra * 400);
    const unsigned nDayOfYear = (153 * (nMonth > 2 ? nMonth - 3 : nMonth + 9) + 2) / 5 + nDay - 1;
    const unsigned nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    return nEra * 146097 + std::int64_t(nDayOfEra) - 719468;
}

// A timestamp as the server keeps it: microseconds since 2000-01-01, the fraction cut as its text
// is. Nothing for a time that the text would not give either (the server refuses that text).
std::optional<std::int64_t> TimestampMicroseconds(const TIMESTAMP_STRUCT& ts)
{
    if (ts.year < 1 || ts.month < 1 || ts.month > 12 || ts.day < 1 ||
        ts.day > QDate(ts.year, ts.month, 1).daysInMonth() || ts.hour > 23 || ts.minute > 59 ||
        ts.second > 59 || ts.fraction > 999999999)
        return std::nullopt;
    const std::int64_t nDays = DaysFromCivil(ts.year, ts.month, ts.day) - DaysFromCivil(2000, 1, 1);
    const std::int64_t nSeconds = ((nDays * 24 + ts.hour) * 60 + ts.minute) * 60 + ts.second;
    return nSeconds * 1000000 + ts.fraction / 1000;
}

// Whether a value goes into a column of the type in COPY's binary format, which the server reads
// without converting it: only into the column types that the field kinds are made for.
bool FitsBinary(const FieldValue& value, Oid nType)
{
    if (value.bNull)
        return true;
    switch (value.kind) {
    case FieldKind::Long:
        return nType == OID_INT4 || nType == OID_INT8;
    case FieldKind::Double:
        return nType == OID_FLOAT8;
    case FieldKind::Date:
        return nType == OID_TIMESTAMP && TimestampMicroseconds(std::get<TIMESTAMP_STRUCT>(value.value));
    case FieldKind::Text:
        return nType == OID_TEXT || nType == OID_VARCHAR;
    case FieldKind::Binary:
        return nType == OID_BYTEA;
    }
    return false;
}

void AppendBinary(std::string& out, const FieldValue& value, Oid nType)
{
    if (value.bNull) {
        AppendBigEndian(out, std::uint32_t(-1), 4);
        return;
    }
    switch (value.kind) {
    case FieldKind::Long:
        if (nType == OID_INT8) {
            AppendBigEndian(out, 8, 4);
            AppendBigEndian(out, std::uint64_t(std::int64_t(std::get<int>(value.value))), 8);
        } else {
            AppendBigEndian(out, 4, 4);
            AppendBigEndian(out, std::uint32_t(std::get<int>(value.value)), 4);
        }
        break;
    case FieldKind::Double:
        AppendBigEndian(out, 8, 4);
        AppendBigEndian(out, std::bit_cast<std::uint64_t>(std::get<double>(value.value)), 8);
        break;
    case FieldKind::Date:
        AppendBigEndian(out, 8, 4);
        AppendBigEndian(out, std::uint64_t(*TimestampMicroseconds(std::get<TIMESTAMP_STRUCT>(value.value))),
                        8);
        break;
    case FieldKind::Text: {
        const size_t nLength = out.size();
        out.append(4, '\0');
        PgNative::AppendUtf8(out, std::get<QString>(value.value), false);
        const std::uint32_t nBytes = std::uint32_t(out.size() - nLength - 4);
        for (int i = 0; i < 4; ++i)
            out[nLength + size_t(i)] = char((nBytes >> (8 * (3 - i))) & 0xFF);
        break;
    }
    case FieldKind::Binary: {
        const QByteArray& bytes = std::get<QByteArray>(value.value);
        AppendBigEndian(out, std::uint32_t(bytes.size()), 4);
        out.append(bytes.constData(), size_t(bytes.size()));
        break;
    }
    }
}

void AppendText(std::string& out, const FieldValue& value)
{
    if (value.bNull) {
        out += "\\N";
        return;
    }
    switch (value.kind) {
    case FieldKind::Long:
        AppendNumber(out, std::get<int>(value.value));
        break;
    case FieldKind::Double:
        AppendDouble(out, std::get<double>(value.value));
        break;
    case FieldKind::Date:
        AppendTimestamp(out, std::get<TIMESTAMP_STRUCT>(value.value));
        break;
    case FieldKind::Text:
        PgNative::AppendUtf8(out, std::get<QString>(value.value), true);
        break;
    case FieldKind::Binary:
        // The bytea's "\x..." with its backslash escaped for COPY.
        out += "\\\\x";
        AppendHex(out, std::get<QByteArray>(value.value));
        break;
    }
}

// The leading number of a text, as C's strtol and strtod read it: what the driver reads from a
// column's text. Doubles are read in the C locale, whatever the program's.
int LeadingInteger(const char* p)
{
    return static_cast<int>(std::strtol(p, nullptr, 10));
}

double LeadingDouble(const char* p, int nLength)
{
    const char* pEnd = p + nLength;
    while (p < pEnd && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p < pEnd && *p == '+')
        ++p;
    double dValue = 0;
    std::from_chars(p, pEnd, dValue);
    return dValue;
}

bool Digits(const char*& p, const char* pEnd, int nMaxDigits, int& nValue)
{
    const char* pStart = p;
    nValue = 0;
    while (p < pEnd && p - pStart < nMaxDigits && *p >= '0' && *p <= '9')
        nValue = nValue * 10 + (*p++ - '0');
    return p > pStart;
}

// The driver's reading of a value as a timestamp: a date with an optional time, or a time of
// today; the time zone and anything else after the time is passed over. Day and time start as
// today at midnight, which is what stays of a value that is no date or time (the driver reads no
// text, number or time with a zone as one).
void ParseTimestamp(unsigned nType, const char* p, int nLength, TIMESTAMP_STRUCT& ts)
{
    ts = TIMESTAMP_STRUCT{};
    // Today's date, only where it is needed: the clock costs a time-zone look-up.
    const auto today = [&ts] {
        const QDate date = QDate::currentDate();
        ts.year = std::int16_t(date.year());
        ts.month = std::uint16_t(date.month());
        ts.day = std::uint16_t(date.day());
    };
    if (nType != OID_DATE && nType != OID_TIME && nType != OID_TIMESTAMP && nType != OID_TIMESTAMPTZ) {
        today();
        return;
    }
    const char* pEnd = p + nLength;
    const QByteArrayView text(p, nLength);
    if (nType == OID_TIMESTAMP || nType == OID_TIMESTAMPTZ) {
        if (text == "infinity") {
            ts = TIMESTAMP_STRUCT{9999, 12, 31, 23, 59, 59, 0};
            return;
        }
        if (text == "-infinity") {
            ts = TIMESTAMP_STRUCT{-9999, 1, 1, 0, 0, 0, 0};
            return;
        }
    }
    const auto time = [&](const char*& q) {
        int nHour = 0, nMinute = 0, nSecond = 0;
        if (!Digits(q, pEnd, 2, nHour) || q >= pEnd || *q != ':' || !Digits(++q, pEnd, 2, nMinute) ||
            q >= pEnd || *q != ':' || !Digits(++q, pEnd, 2, nSecond))
            return;
        ts.hour = std::uint16_t(nHour);
        ts.minute = std::uint16_t(nMinute);
        ts.second = std::uint16_t(nSecond);
        if (q < pEnd && *q == '.') {
            ++q;
            unsigned nFraction = 0;
            int nDigits = 0;
            for (; q < pEnd && *q >= '0' && *q <= '9'; ++q) {
                if (nDigits < 9) {
                    nFraction = nFraction * 10 + unsigned(*q - '0');
                    ++nDigits;
                }
            }
            for (; nDigits < 9; ++nDigits)
                nFraction *= 10;
            ts.fraction = nFraction;
        }
    };
    const char* q = p;
    int nYear = 0, nMonth = 0, nDay = 0;
    if (Digits(q, pEnd, 4, nYear) && q < pEnd && *q == '-') {
        if (!Digits(++q, pEnd, 2, nMonth) || q >= pEnd || *q != '-' || !Digits(++q, pEnd, 2, nDay)) {
            today();
            return;
        }
        ts.year = std::int16_t(nYear);
        ts.month = std::uint16_t(nMonth);
        ts.day = std::uint16_t(nDay);
        if (q < pEnd && *q == ' ')
            time(++q);
        if (text.endsWith(" BC"))
            ts.year = std::int16_t(-ts.year);
        return;
    }
    today();
    q = p;
    time(q);
}

// The text of a column as the driver gives it: booleans as 1 and 0, bytes as hexadecimal digits,
// timestamps as the driver writes them again (without a time zone, the infinities as the last and
// first times it knows, a year past 9999 as zeros).
QByteArrayView DriverText(unsigned nType, const char* p, int nLength, std::string& buffer)
{
    const QByteArrayView text(p, nLength);
    switch (nType) {
    case OID_BOOL:
        return nLength > 0 && *p == 't' ? QByteArrayView("1") : QByteArrayView("0");
    case OID_BYTEA: {
        if (text.startsWith("\\x"))
            return text.sliced(2);
        size_t nBytes = 0;
        unsigned char* pBytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &nBytes);
        buffer.clear();
        if (pBytes) {
            AppendHex(buffer, QByteArray(reinterpret_cast<const char*>(pBytes), qsizetype(nBytes)));
            PQfreemem(pBytes);
        }
        return QByteArrayView(buffer.data(), qsizetype(buffer.size()));
    }
    case OID_TIMESTAMP:
    case OID_TIMESTAMPTZ: {
        if (text == "infinity")
            return "9999-12-31 23:59:59";
        if (text == "-infinity")
            return "9999-01-01 00:00:00 BC";
        if (text.indexOf('-') != 4)
            return "0000-00-00 00:00:00";
        if (nType == OID_TIMESTAMP)
            return text;
        // "... hh:mm:ss[.f]+hh[:mm[:ss]][ BC]": the zone goes, an era stays.
        const qsizetype nEra = text.endsWith(" BC") ? nLength - 3 : nLength;
        qsizetype nZone = nEra;
        while (nZone > 0 && (text[nZone - 1] == ':' || (text[nZone - 1] >= '0' && text[nZone - 1] <= '9')))
            --nZone;
        if (nZone <= 11 || (text[nZone - 1] != '+' && text[nZone - 1] != '-'))
            return text;
        buffer.assign(p, size_t(nZone - 1));
        buffer.append(p + nEra, size_t(nLength - nEra));
        return QByteArrayView(buffer.data(), qsizetype(buffer.size()));
    }
    default:
        return text;
    }
}

} // namespace

// ---- CPgConnection ------------------------------------------------------------------------------

CPgConnection::CPgConnection(const PgNative::TARGET& target, const CDatabase& database)
    : m_target(target), m_database(database)
{
}

std::unique_ptr<CPgConnection> CPgConnection::Open(const PgNative::TARGET& target, DWORD dwLoginTimeout,
                                                   const CDatabase& database)
{
    std::unique_ptr<CPgConnection> pConnection(new CPgConnection(target, database));
    std::vector<QByteArray> keys, values;
    for (const auto& [key, value] : target.parameters) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    if (dwLoginTimeout > 0) {
        keys.push_back("connect_timeout");
        values.push_back(QByteArray::number(dwLoginTimeout));
    }
    std::vector<const char*> apKeys, apValues;
    for (size_t i = 0; i < keys.size(); ++i) {
        apKeys.push_back(keys[i].constData());
        apValues.push_back(values[i].constData());
    }
    apKeys.push_back(nullptr);
    apValues.push_back(nullptr);
    pConnection->m_pConn = PQconnectdbParams(apKeys.data(), apValues.data(), 0);
    PGconn* pConn = pConnection->m_pConn;
    if (!pConn || PQstatus(pConn) != CONNECTION_OK) {
        QString strMessage =
            pConn ? QString::fromUtf8(PQerrorMessage(pConn)) : QStringLiteral("out of memory");
        while (strMessage.endsWith(u'\n'))
            strMessage.chop(1);
        throw Error(QStringLiteral("08001"), NATIVE_CONNECT, strMessage);
    }
    // The session as the driver sets it up; the query timeout as it sets it before a statement.
    pConnection->Command("SET DateStyle = 'ISO';SET extra_float_digits = 2");
    return pConnection;
}

CPgConnection::~CPgConnection()
{
    // An open transaction ends with the connection, unfinished: rolled back.
    if (m_pConn)
        PQfinish(m_pConn);
}

std::unique_ptr<CBackendStatement> CPgConnection::NewStatement()
{
    return std::make_unique<CPgStatement>(*this);
}

COdbcConnection& CPgConnection::Driver() const
{
    if (!m_pDriver) {
        m_pDriver =
            COdbcConnection::Connect(m_target.strOdbcConnect, m_database.GetLoginTimeout(), m_database);
        if (!m_pDriver)
            throw Error(QStringLiteral("08001"), NATIVE_CONNECT,
                        QStringLiteral("The driver asks for more than the connect string gives"));
    }
    return *m_pDriver;
}

QString CPgConnection::GetInfoText(unsigned short nInfoType) const
{
    // What a program asks at every connect is known here; the rest is the driver's own.
    switch (nInfoType) {
    case 2: // SQL_DATA_SOURCE_NAME
        return m_target.strDataSource;
    case SQL_DRIVER_NAME:
        return QFileInfo(m_target.strDriverLibrary).fileName();
    case SQL_SERVER_NAME:
        return m_target.strServer;
    case SQL_DATABASE_NAME:
        return QString::fromUtf8(PQdb(m_pConn));
    case SQL_DBMS_NAME:
        return QStringLiteral("PostgreSQL");
    case SQL_USER_NAME:
        return QString::fromUtf8(PQuser(m_pConn));
    default:
        break;
    }
    try {
        return Driver().GetInfoText(nInfoType);
    } catch (const CDBException&) {
        return {};
    }
}

bool CPgConnection::SupportsFunction(unsigned short nFunctionId) const
{
    try {
        return Driver().SupportsFunction(nFunctionId);
    } catch (const CDBException&) {
        return false;
    }
}

bool CPgConnection::IsConnectionDead() const
{
    return PQstatus(m_pConn) == CONNECTION_BAD;
}

bool CPgConnection::SetAutoCommit(bool bOn)
{
    // Switching autocommit on commits the open transaction, as the driver does.
    if (bOn && !m_bAutoCommit && PQtransactionStatus(m_pConn) != PQTRANS_IDLE && !EndTransaction(true))
        return false;
    m_bAutoCommit = bOn;
    return true;
}

bool CPgConnection::EndTransaction(bool bCommit)
{
    // Rows that the server could not store make the transaction fail.
    bool bRowsFailed = false;
    try {
        FinishCopyRows();
    } catch (const CDBException&) {
        bRowsFailed = true;
    }
    Drain();
    if (!m_deferred.empty()) {
        // The savepoint commands that wait for a statement; a failure of them aborts the
        // transaction, which then cannot be committed.
        QByteArray commands;
        for (const QByteArray& command : m_deferred)
            commands += command + ';';
        m_deferred.clear();
        PQclear(PQexec(m_pConn, commands.constData()));
    }
    const PGTransactionStatusType status = PQtransactionStatus(m_pConn);
    if (status == PQTRANS_IDLE)
        return true;
    m_bStatementSavepoint = false;
    // A transaction that a failure aborted can only be rolled back; its commit fails.
    const bool bAborted = status == PQTRANS_INERROR || bRowsFailed;
    PGresult* pResult = PQexec(m_pConn, bCommit && !bAborted ? "COMMIT" : "ROLLBACK");
    const bool bDone = PQresultStatus(pResult) == PGRES_COMMAND_OK;
    PQclear(pResult);
    return bDone && !(bCommit && bAborted);
}

int CPgConnection::RowsPerInsert(int /*nColumns*/) const
{
    return ROWS_PER_COPY;
}

void CPgConnection::Command(const char* pSql)
{
    PGresult* pResult = PQexec(m_pConn, pSql);
    const ExecStatusType status = PQresultStatus(pResult);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const CDBException failure = Failure(pResult);
        PQclear(pResult);
        throw failure;
    }
    PQclear(pResult);
}

void CPgConnection::Drain()
{
    while (PGresult* pResult = PQgetResult(m_pConn)) {
        if (PQresultStatus(pResult) == PGRES_COPY_IN)
            PQputCopyEnd(m_pConn, "cancelled");
        PQclear(pResult);
    }
}

CDBException CPgConnection::Failure(const pg_result* pResult) const
{
    const char* pState = pResult ? PQresultErrorField(pResult, PG_DIAG_SQLSTATE) : nullptr;
    const char* pPrimary = pResult ? PQresultErrorField(pResult, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!pState || !pPrimary) {
        // Nothing from the server: the connection failed.
        QString strMessage =
            QString::fromUtf8(pResult ? PQresultErrorMessage(pResult) : PQerrorMessage(m_pConn));
        if (strMessage.isEmpty())
            strMessage = QString::fromUtf8(PQerrorMessage(m_pConn));
        while (strMessage.endsWith(u'\n'))
            strMessage.chop(1);
        return Error(QStringLiteral("08S01"), 35,
                     strMessage + QStringLiteral(";\nCould not send Query(connection dead)"));
    }
    // "SEVERITY: message", the detail on a line of its own, then the driver's words.
    const char* pSeverity = PQresultErrorField(pResult, PG_DIAG_SEVERITY);
    QString strMessage = QString::fromUtf8(pSeverity ? pSeverity : "ERROR") + QStringLiteral(": ") +
                         QString::fromUtf8(pPrimary);
    if (const char* pDetail = PQresultErrorField(pResult, PG_DIAG_MESSAGE_DETAIL))
        strMessage += QStringLiteral("\nDETAIL: ") + QString::fromUtf8(pDetail);
    strMessage += QStringLiteral(";\nError while executing the query");
    return Error(QString::fromLatin1(pState), NATIVE_STATEMENT, strMessage);
}

std::vector<QByteArray> CPgConnection::CommandsBefore(PgNative::STATEMENT_TEXT::Kind kind)
{
    using Kind = PgNative::STATEMENT_TEXT::Kind;
    std::vector<QByteArray> commands;
    const unsigned long nTimeout = m_database.GetQueryTimeout();
    if (nTimeout != m_nTimeoutInEffect) {
        // On its own: several statements in one text would make one transaction of them, where a
        // statement such as CREATE DATABASE cannot run.
        Command(("SET statement_timeout = " + QByteArray::number(qulonglong(nTimeout) * 1000)).constData());
        m_nTimeoutInEffect = nTimeout;
    }
    bool bInTransaction = PQtransactionStatus(m_pConn) != PQTRANS_IDLE;
    if (!m_bAutoCommit && !bInTransaction && kind != Kind::Transaction) {
        commands.push_back("BEGIN");
        bInTransaction = true;
    }
    if (!bInTransaction || m_target.rollback != PgNative::ErrorRollback::Statement)
        return commands;
    if (m_bStatementSavepoint) {
        // The last statement went well: its savepoint goes before anything else changes the
        // transaction's savepoints.
        commands.push_back(QByteArray("RELEASE SAVEPOINT ") + STATEMENT_SAVEPOINT);
        m_bStatementSavepoint = false;
    }
    if (kind == Kind::Ordinary) {
        commands.push_back(QByteArray("SAVEPOINT ") + STATEMENT_SAVEPOINT);
        m_bStatementSavepoint = true;
    }
    return commands;
}

pg_result* CPgConnection::Send(const PgNative::STATEMENT_TEXT& statement, const PARAMETERS* pParameters)
{
    // Rows handed over without waiting are stored before anything else happens; their failure is
    // this statement's, where their owner did not ask for it first.
    FinishCopyRows();
    Drain();
    std::vector<QByteArray> before = std::move(m_deferred);
    m_deferred.clear();
    const bool bInTransaction = PQtransactionStatus(m_pConn) == PQTRANS_INTRANS;
    for (QByteArray& command : CommandsBefore(statement.kind))
        before.push_back(std::move(command));
    // A savepoint command inside a transaction goes with the next statement: it gives nothing to
    // read, and a round trip of its own would cost a batch of adds a good part of its time. A
    // failure of it is then the next statement's.
    if (statement.kind == PgNative::STATEMENT_TEXT::Kind::Savepoint && !pParameters && bInTransaction &&
        before.size() < MAX_DEFERRED) {
        before.push_back(statement.sql);
        m_deferred = std::move(before);
        return PQmakeEmptyPGresult(m_pConn, PGRES_COMMAND_OK);
    }
    if (pParameters) {
        // The extended protocol takes one statement per message: the commands before it go
        // first, in the same round trip.
        if (!before.empty()) {
            QByteArray commands;
            for (const QByteArray& command : before)
                commands += command + ';';
            Command(commands.constData());
        }
        if (!PQsendQueryParams(m_pConn, statement.sql.constData(), int(pParameters->apValues.size()),
                               pParameters->anTypes.data(), pParameters->apValues.data(),
                               pParameters->anLengths.data(), pParameters->anFormats.data(), 0))
            Fail(nullptr);
    } else {
        QByteArray text;
        for (const QByteArray& command : before)
            text += command + ';';
        text += statement.sql;
        if (!PQsendQuery(m_pConn, text.constData()))
            Fail(nullptr);
        for (size_t i = 0; i < before.size(); ++i) {
            PGresult* pResult = PQgetResult(m_pConn);
            if (PQresultStatus(pResult) != PGRES_COMMAND_OK)
                Fail(pResult);
            PQclear(pResult);
        }
    }
    // The statement's first result; with several statements in the text the first that gives
    // rows, as the driver gives it, and each one's failure.
    PGresult* pFirst = PQgetResult(m_pConn);
    if (!pFirst)
        Fail(nullptr);
    if (PQresultStatus(pFirst) == PGRES_COPY_IN || PQresultStatus(pFirst) == PGRES_COPY_OUT)
        return pFirst;
    while (PGresult* pNext = PQgetResult(m_pConn)) {
        const ExecStatusType status = PQresultStatus(pNext);
        if (status == PGRES_FATAL_ERROR) {
            PQclear(pFirst);
            Fail(pNext);
        }
        if (status == PGRES_TUPLES_OK && PQresultStatus(pFirst) != PGRES_TUPLES_OK &&
            PQresultStatus(pFirst) != PGRES_FATAL_ERROR) {
            PQclear(pFirst);
            pFirst = pNext;
            continue;
        }
        PQclear(pNext);
    }
    const ExecStatusType status = PQresultStatus(pFirst);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        Fail(pFirst);
    if (statement.kind != PgNative::STATEMENT_TEXT::Kind::Ordinary &&
        PQtransactionStatus(m_pConn) == PQTRANS_IDLE)
        m_bStatementSavepoint = false;
    return pFirst;
}

pg_result* CPgConnection::Run(const PgNative::STATEMENT_TEXT& statement, const PARAMETERS* pParameters)
{
    PGresult* pResult = Send(statement, pParameters);
    if (PQresultStatus(pResult) == PGRES_COPY_IN || PQresultStatus(pResult) == PGRES_COPY_OUT) {
        // COPY goes through CopyRows, with its data.
        PQclear(pResult);
        Drain();
        throw Error(QStringLiteral("HY000"), NATIVE_STATEMENT, QStringLiteral("COPY is not supported here"));
    }
    return pResult;
}

void CPgConnection::Fail(pg_result* pResult)
{
    const CDBException failure = Failure(pResult);
    PQclear(pResult);
    Drain();
    if (PQstatus(m_pConn) == CONNECTION_OK) {
        switch (m_target.rollback) {
        case PgNative::ErrorRollback::Statement:
            if (m_bStatementSavepoint && PQtransactionStatus(m_pConn) == PQTRANS_INERROR) {
                // Kept for the next statement to release.
                PGresult* pUndo =
                    PQexec(m_pConn, (QByteArray("ROLLBACK TO SAVEPOINT ") + STATEMENT_SAVEPOINT).constData());
                if (PQresultStatus(pUndo) != PGRES_COMMAND_OK)
                    m_bStatementSavepoint = false;
                PQclear(pUndo);
            }
            break;
        case PgNative::ErrorRollback::Transaction:
            if (PQtransactionStatus(m_pConn) != PQTRANS_IDLE)
                PQclear(PQexec(m_pConn, "ROLLBACK"));
            break;
        case PgNative::ErrorRollback::None:
            break;
        }
    }
    if (PQtransactionStatus(m_pConn) == PQTRANS_IDLE)
        m_bStatementSavepoint = false;
    throw failure;
}

const std::vector<unsigned>& CPgConnection::ColumnTypes(const QString& strTarget, const QString& strTable,
                                                        const QStringList& astrColumns)
{
    const auto it = m_columnTypes.constFind(strTarget);
    if (it != m_columnTypes.constEnd())
        return *it;
    // The types as the server finds the columns, by the names the COPY gives them.
    const QString strSelect =
        QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(astrColumns.join(u','), strTable);
    PGresult* pResult = Run(
        PgNative::TranslateStatement(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql).TranslateSql(strSelect)),
        nullptr);
    std::vector<unsigned> anTypes(size_t(std::max(0, PQnfields(pResult))));
    for (size_t i = 0; i < anTypes.size(); ++i)
        anTypes[i] = PQftype(pResult, int(i));
    PQclear(pResult);
    return *m_columnTypes.insert(strTarget, anTypes);
}

bool CPgConnection::CopyRows(const QString& strTable, const QStringList& astrColumns,
                             std::span<const CNewRow> rows)
{
    for (int nTry = 1;; ++nTry) {
        if (!StartCopyRows(strTable, astrColumns, rows))
            return false;
        try {
            FinishCopyRows();
            return true;
        } catch (const CDBException& e) {
            // A column changed its type since the types were read (the server finds a value of the
            // wrong size or form): the rows go again, with the types read again, where the failure
            // left the transaction usable.
            const QString& strState = e.GetSqlState();
            if (nTry > 1 || (strState != u"22P03" && strState != u"08P01") ||
                PQtransactionStatus(m_pConn) == PQTRANS_INERROR)
                throw;
        }
    }
}

bool CPgConnection::StartCopyRows(const QString& strTable, const QStringList& astrColumns,
                                  std::span<const CNewRow> rows)
{
    // One row goes faster as an INSERT: COPY costs a round trip more.
    if (rows.size() < 2)
        return false;
    // COPY's binary format where every value fits its column as it is: the server reads it
    // without parsing. Else its text format, which the server reads as it reads the driver's
    // values.
    const QString strTarget = QStringLiteral("%1 (%2)").arg(strTable, astrColumns.join(u','));
    const std::vector<unsigned>& anTypes = ColumnTypes(strTarget, strTable, astrColumns);
    bool bBinary = anTypes.size() == size_t(astrColumns.size());
    for (const CNewRow& row : rows) {
        for (size_t i = 0; bBinary && i < row.size(); ++i)
            bBinary = i < anTypes.size() && FitsBinary(row[i], anTypes[i]);
    }
    const QString strCopy = QStringLiteral("COPY %1 FROM STDIN%2")
                                .arg(strTarget, bBinary ? QStringLiteral(" (FORMAT binary)") : QString());
    const PgNative::STATEMENT_TEXT statement =
        PgNative::TranslateStatement(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql).TranslateSql(strCopy));
    PGresult* pStart = Send(statement, nullptr);
    if (PQresultStatus(pStart) != PGRES_COPY_IN) {
        PQclear(pStart);
        throw Error(QStringLiteral("HY000"), NATIVE_STATEMENT, QStringLiteral("COPY did not start"));
    }
    PQclear(pStart);
    m_copy = COPY{strTarget, bBinary};
    // The rows go without waiting for the server to take them in: what the socket does not take
    // yet stays in libpq's buffer and goes while the program builds the next rows (CopyRowsDone)
    // or waits for the outcome (PQgetResult). A blocking send would hold the program until the
    // server had read nearly all the rows, and the two would never work at once.
    PQsetnonblocking(m_pConn, 1);

    // The rows sent in pieces of about this size.
    constexpr size_t PIECE = 64 * 1024;
    std::string data;
    data.reserve(PIECE + 4096);
    const auto send = [&] {
        if (PQputCopyData(m_pConn, data.data(), int(data.size())) != 1)
            FailCopy(nullptr);
        data.clear();
    };
    if (bBinary) {
        static constexpr char HEADER[] = "PGCOPY\n\377\r\n";
        data.append(HEADER, sizeof(HEADER)); // with its zero
        AppendBigEndian(data, 0, 4);         // flags
        AppendBigEndian(data, 0, 4);         // no header extension
    }
    for (const CNewRow& row : rows) {
        if (bBinary) {
            AppendBigEndian(data, std::uint16_t(row.size()), 2);
            for (size_t i = 0; i < row.size(); ++i)
                AppendBinary(data, row[i], anTypes[i]);
        } else {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0)
                    data += '\t';
                AppendText(data, row[i]);
            }
            data += '\n';
        }
        if (data.size() >= PIECE)
            send();
    }
    if (bBinary)
        AppendBigEndian(data, 0xFFFF, 2); // the end of the rows
    if (!data.empty())
        send();
    if (PQputCopyEnd(m_pConn, nullptr) != 1)
        FailCopy(nullptr);
    return true;
}

bool CPgConnection::CopyRowsDone()
{
    if (!m_copy)
        return true;
    // Sends what is left of the rows and reads what has come, without waiting; a failure here
    // shows again when the rows are finished.
    if (PQflush(m_pConn) < 0 || PQconsumeInput(m_pConn) == 0)
        return true;
    return PQisBusy(m_pConn) == 0;
}

void CPgConnection::FinishCopyRows()
{
    if (!m_copy)
        return;
    PGresult* pEnd = PQgetResult(m_pConn);
    if (PQresultStatus(pEnd) != PGRES_COMMAND_OK)
        FailCopy(pEnd);
    PQclear(pEnd);
    m_copy.reset();
    Drain();
    // Everything has gone: the server answered the rows' end.
    PQsetnonblocking(m_pConn, 0);
}

void CPgConnection::FailCopy(pg_result* pResult)
{
    const COPY copy = m_copy.value_or(COPY{});
    m_copy.reset();
    try {
        Fail(pResult);
    } catch (const CDBException& e) {
        // Fail has read every result: nothing is left to send.
        PQsetnonblocking(m_pConn, 0);
        // The types the binary rows were written for are read again next time.
        if (copy.bBinary && (e.GetSqlState() == u"22P03" || e.GetSqlState() == u"08P01"))
            m_columnTypes.remove(copy.strTarget);
        throw;
    }
}

// ---- CPgStatement -------------------------------------------------------------------------------

CPgStatement::CPgStatement(CPgConnection& connection) : m_connection(connection) {}

CPgStatement::~CPgStatement()
{
    CloseCursor();
}

void CPgStatement::Prepare(const QString& strSQL)
{
    if (m_bPrepared && m_strSQL == strSQL)
        return;
    m_text =
        PgNative::TranslateStatement(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql).TranslateSql(strSQL));
    m_strSQL = strSQL;
    m_bPrepared = true;
}

void CPgStatement::ExecDirect(const QString& strSQL)
{
    Prepare(strSQL);
    Execute();
}

void CPgStatement::Execute()
{
    if (!m_bPrepared)
        throw Error(QStringLiteral("HY010"), NATIVE_STATEMENT, QStringLiteral("No statement prepared"));
    CloseCursor();
    const size_t nMarkers = size_t(m_text.nMarkers);
    if (m_anOffsets.size() < nMarkers)
        throw Error(QStringLiteral("07002"), 32,
                    QStringLiteral("The # of binded parameters < the # of parameter markers"));
    // A statement without markers goes as the driver sends it: as a text, which may hold several.
    const CPgConnection::PARAMETERS* pParameters = nullptr;
    if (nMarkers > 0) {
        m_parameters.apValues.resize(nMarkers);
        for (size_t i = 0; i < nMarkers; ++i)
            m_parameters.apValues[i] = m_abNull[i] ? nullptr : m_parameterBytes.data() + m_anOffsets[i];
        m_parameters.anTypes.resize(nMarkers);
        m_parameters.anLengths.resize(nMarkers);
        m_parameters.anFormats.resize(nMarkers);
        pParameters = &m_parameters;
    }
    m_pResult = m_connection.Run(m_text, pParameters);
    m_nRows = PQresultStatus(m_pResult) == PGRES_TUPLES_OK ? PQntuples(m_pResult) : 0;
    m_nRow = -1;
    const int nColumns = PQnfields(m_pResult);
    m_anColumnTypes.resize(size_t(nColumns));
    for (int i = 0; i < nColumns; ++i)
        m_anColumnTypes[size_t(i)] = PQftype(m_pResult, i);
}

void CPgStatement::StartParameters(size_t)
{
    m_parameters.anTypes.clear();
    m_parameters.anLengths.clear();
    m_parameters.anFormats.clear();
    m_anOffsets.clear();
    m_abNull.clear();
    m_parameterBytes.clear();
}

void CPgStatement::AddParameter(size_t, const FieldValue& value)
{
    // The types that the driver gives the server: an integer and a timestamp typed, the others
    // left for the server to take from where they stand.
    Oid nType = 0;
    int nFormat = 0;
    m_anOffsets.push_back(m_parameterBytes.size());
    m_abNull.push_back(value.bNull);
    if (!value.bNull) {
        switch (value.kind) {
        case FieldKind::Long:
            nType = OID_INT4;
            AppendNumber(m_parameterBytes, std::get<int>(value.value));
            break;
        case FieldKind::Double:
            AppendDouble(m_parameterBytes, std::get<double>(value.value));
            break;
        case FieldKind::Date:
            nType = OID_TIMESTAMP;
            AppendTimestamp(m_parameterBytes, std::get<TIMESTAMP_STRUCT>(value.value));
            break;
        case FieldKind::Text: {
            const QString& strValue = std::get<QString>(value.value);
            // A text parameter ends at its first zero, which the server would refuse.
            if (strValue.contains(QChar(0)))
                throw Error(QStringLiteral("22021"), NATIVE_STATEMENT,
                            QStringLiteral("ERROR: invalid byte sequence for encoding \"UTF8\": 0x00;\n"
                                           "Error while executing the query"));
            const QByteArray utf8 = strValue.toUtf8();
            m_parameterBytes.append(utf8.constData(), size_t(utf8.size()));
            break;
        }
        case FieldKind::Binary: {
            const QByteArray& bytes = std::get<QByteArray>(value.value);
            nType = OID_BYTEA;
            nFormat = 1;
            m_parameterBytes.append(bytes.constData(), size_t(bytes.size()));
            break;
        }
        }
    }
    m_parameters.anLengths.push_back(int(m_parameterBytes.size() - m_anOffsets.back()));
    m_parameterBytes += '\0';
    m_parameters.anTypes.push_back(nType);
    m_parameters.anFormats.push_back(nFormat);
}

void CPgStatement::CloseCursor()
{
    if (m_pResult)
        PQclear(m_pResult);
    m_pResult = nullptr;
    m_nRows = 0;
    m_nRow = -1;
    m_pCatalog.reset();
}

bool CPgStatement::Fetch()
{
    if (m_pCatalog)
        return m_pCatalog->Fetch();
    if (m_nRow + 1 >= m_nRows) {
        m_nRow = m_nRows;
        return false;
    }
    ++m_nRow;
    return true;
}

long long CPgStatement::RowCount()
{
    if (!m_pResult)
        return -1;
    const char* pCount = PQcmdTuples(m_pResult);
    return *pCount ? std::atoll(pCount) : -1;
}

const char* CPgStatement::Value(int nColumn, int& nLength, unsigned& nType) const
{
    if (!m_pResult || m_nRow < 0 || m_nRow >= m_nRows)
        throw Error(QStringLiteral("24000"), NATIVE_STATEMENT, QStringLiteral("no current row"));
    if (nColumn < 1 || nColumn > int(m_anColumnTypes.size()))
        throw Error(QStringLiteral("07009"), NATIVE_STATEMENT, QStringLiteral("invalid column number"));
    const int nField = nColumn - 1;
    if (PQgetisnull(m_pResult, m_nRow, nField))
        return nullptr;
    nLength = PQgetlength(m_pResult, m_nRow, nField);
    nType = m_anColumnTypes[size_t(nField)];
    return PQgetvalue(m_pResult, m_nRow, nField);
}

bool CPgStatement::GetLong(int nColumn, int& nValue)
{
    if (m_pCatalog)
        return m_pCatalog->GetLong(nColumn, nValue);
    int nLength = 0;
    unsigned nType = 0;
    const char* p = Value(nColumn, nLength, nType);
    if (!p)
        return false;
    nValue = nType == OID_BOOL ? (*p == 't' ? 1 : 0) : LeadingInteger(p);
    return true;
}

bool CPgStatement::GetDouble(int nColumn, double& dValue)
{
    if (m_pCatalog)
        return m_pCatalog->GetDouble(nColumn, dValue);
    int nLength = 0;
    unsigned nType = 0;
    const char* p = Value(nColumn, nLength, nType);
    if (!p)
        return false;
    dValue = nType == OID_BOOL ? (*p == 't' ? 1.0 : 0.0) : LeadingDouble(p, nLength);
    return true;
}

bool CPgStatement::GetDate(int nColumn, TIMESTAMP_STRUCT& value)
{
    if (m_pCatalog)
        return m_pCatalog->GetDate(nColumn, value);
    int nLength = 0;
    unsigned nType = 0;
    const char* p = Value(nColumn, nLength, nType);
    if (!p)
        return false;
    ParseTimestamp(nType, p, nLength, value);
    return true;
}

bool CPgStatement::GetText(int nColumn, QString& strValue, qsizetype nMaxLength)
{
    if (m_pCatalog)
        return m_pCatalog->GetText(nColumn, strValue, nMaxLength);
    int nLength = 0;
    unsigned nType = 0;
    const char* p = Value(nColumn, nLength, nType);
    if (!p)
        return false;
    thread_local std::string buffer;
    const QByteArrayView text = DriverText(nType, p, nLength, buffer);
    Odbc::AssignTextFromUtf8(strValue, text);
    // A UTF-8 text has no more UTF-16 units than bytes.
    if (text.size() > nMaxLength)
        Odbc::CutText(strValue, nMaxLength);
    return true;
}

bool CPgStatement::GetBinary(int nColumn, QByteArray& bytes, qsizetype nMaxLength)
{
    if (m_pCatalog)
        return m_pCatalog->GetBinary(nColumn, bytes, nMaxLength);
    int nLength = 0;
    unsigned nType = 0;
    const char* p = Value(nColumn, nLength, nType);
    const qsizetype nMax = std::max<qsizetype>(0, nMaxLength);
    if (!p) {
        bytes.clear();
        return false;
    }
    if (nType == OID_BYTEA) {
        if (nLength >= 2 && p[0] == '\\' && p[1] == 'x') {
            bytes = QByteArray::fromHex(QByteArray::fromRawData(p + 2, nLength - 2));
        } else {
            size_t nBytes = 0;
            unsigned char* pBytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &nBytes);
            bytes = QByteArray(reinterpret_cast<const char*>(pBytes), qsizetype(nBytes));
            PQfreemem(pBytes);
        }
        bytes.truncate(nMax);
        return true;
    }
    thread_local std::string buffer;
    const QByteArrayView text = DriverText(nType, p, nLength, buffer);
    bytes = QByteArray(text.data(), std::min(text.size(), nMax));
    return true;
}

COdbcStatement& CPgStatement::Catalog()
{
    CloseCursor();
    m_pCatalog = std::make_unique<COdbcStatement>(m_connection.Driver());
    return *m_pCatalog;
}

void CPgStatement::TypeInfo(short nSqlType)
{
    Catalog().TypeInfo(nSqlType);
}

void CPgStatement::Tables(const std::optional<QString>& strPattern)
{
    Catalog().Tables(strPattern);
}

void CPgStatement::TablePrivileges(const std::optional<QString>& strQualifier,
                                   const std::optional<QString>& strOwner,
                                   const std::optional<QString>& strTable)
{
    Catalog().TablePrivileges(strQualifier, strOwner, strTable);
}
