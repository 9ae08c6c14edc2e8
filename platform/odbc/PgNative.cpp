#include "platform/odbc/PgNative.h"

#include "platform/odbc/ConnectAttributes.h"
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/SqlDialect.h"

#include <libpq-fe.h>

#include <QDate>
#include <QFileInfo>

#include <algorithm>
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
    for (const SETTING& setting : SETTINGS) {
        const QString strValue = value(setting.strKey);
        if (strValue.isEmpty())
            continue;
        const QByteArray key(setting.pLibpqKey);
        const auto it = std::find_if(target.parameters.begin(), target.parameters.end(),
                                     [&](const auto& parameter) { return parameter.first == key; });
        if (it != target.parameters.end())
            continue; // the first of two names for one setting wins
        target.parameters.append({key, strValue.toUtf8()});
        if (key == "host")
            target.strServer = strValue;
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

void AppendCopyText(std::string& out, const QString& strValue)
{
    const QByteArray utf8 = strValue.toUtf8();
    const char* p = utf8.constData();
    const char* pEnd = p + utf8.size();
    while (p < pEnd) {
        const char* pSpecial = p;
        while (pSpecial < pEnd && *pSpecial != '\\' && *pSpecial != '\t' && *pSpecial != '\n' &&
               *pSpecial != '\r')
            ++pSpecial;
        out.append(p, size_t(pSpecial - p));
        if (pSpecial == pEnd)
            break;
        switch (*pSpecial) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += "\\r";
            break;
        }
        p = pSpecial + 1;
    }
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
    OID_INT4 = 23,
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

// Rows per COPY: all that the database layer holds back at once.
constexpr int ROWS_PER_COPY = 1000;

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

// The driver's text of a timestamp: microseconds, when there are any, cut from the fraction.
void AppendTimestamp(std::string& out, const TIMESTAMP_STRUCT& ts)
{
    char text[64];
    int nLength =
        std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u", int(ts.year), unsigned(ts.month),
                      unsigned(ts.day), unsigned(ts.hour), unsigned(ts.minute), unsigned(ts.second));
    const unsigned nMicroseconds = ts.fraction / 1000;
    if (nMicroseconds != 0)
        nLength += std::snprintf(text + nLength, sizeof(text) - size_t(nLength), ".%06u", nMicroseconds);
    out.append(text, size_t(nLength));
}

void AppendHex(std::string& out, const QByteArray& bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (const char byte : bytes) {
        out += DIGITS[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        out += DIGITS[static_cast<unsigned char>(byte) & 0xF];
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
    const QDate today = QDate::currentDate();
    ts = TIMESTAMP_STRUCT{
        std::int16_t(today.year()), std::uint16_t(today.month()), std::uint16_t(today.day()), 0, 0, 0, 0};
    if (nType != OID_DATE && nType != OID_TIME && nType != OID_TIMESTAMP && nType != OID_TIMESTAMPTZ)
        return;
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
        if (!Digits(++q, pEnd, 2, nMonth) || q >= pEnd || *q != '-' || !Digits(++q, pEnd, 2, nDay))
            return;
        ts.year = std::int16_t(nYear);
        ts.month = std::uint16_t(nMonth);
        ts.day = std::uint16_t(nDay);
        if (q < pEnd && *q == ' ')
            time(++q);
        if (text.endsWith(" BC"))
            ts.year = std::int16_t(-ts.year);
        return;
    }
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
    const PGTransactionStatusType status = PQtransactionStatus(m_pConn);
    if (status == PQTRANS_IDLE)
        return true;
    m_bStatementSavepoint = false;
    // A transaction that a failure aborted can only be rolled back; its commit fails.
    const bool bAborted = status == PQTRANS_INERROR;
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
    Drain();
    const std::vector<QByteArray> before = CommandsBefore(statement.kind);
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

bool CPgConnection::CopyRows(const QString& strTable, const QStringList& astrColumns,
                             std::span<const CNewRow> rows)
{
    // One row goes faster as an INSERT: COPY costs a round trip more.
    if (rows.size() < 2)
        return false;
    const QString strCopy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(strTable, astrColumns.join(u','));
    PgNative::STATEMENT_TEXT statement =
        PgNative::TranslateStatement(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql).TranslateSql(strCopy));
    PGresult* pStart = Send(statement, nullptr);
    if (PQresultStatus(pStart) != PGRES_COPY_IN) {
        PQclear(pStart);
        throw Error(QStringLiteral("HY000"), NATIVE_STATEMENT, QStringLiteral("COPY did not start"));
    }
    PQclear(pStart);

    // The rows in COPY's text format, sent in pieces of about this size.
    constexpr size_t PIECE = 64 * 1024;
    std::string data;
    data.reserve(PIECE + 4096);
    const auto send = [&] {
        if (PQputCopyData(m_pConn, data.data(), int(data.size())) != 1)
            Fail(nullptr);
        data.clear();
    };
    for (const CNewRow& row : rows) {
        bool bFirst = true;
        for (const FieldValue& value : row) {
            if (!bFirst)
                data += '\t';
            bFirst = false;
            if (value.bNull) {
                data += "\\N";
                continue;
            }
            switch (value.kind) {
            case FieldKind::Long:
                AppendNumber(data, std::get<int>(value.value));
                break;
            case FieldKind::Double:
                AppendDouble(data, std::get<double>(value.value));
                break;
            case FieldKind::Date:
                AppendTimestamp(data, std::get<TIMESTAMP_STRUCT>(value.value));
                break;
            case FieldKind::Text:
                PgNative::AppendCopyText(data, std::get<QString>(value.value));
                break;
            case FieldKind::Binary:
                // The bytea's "\x..." with its backslash escaped for COPY.
                data += "\\\\x";
                AppendHex(data, std::get<QByteArray>(value.value));
                break;
            }
        }
        data += '\n';
        if (data.size() >= PIECE)
            send();
    }
    if (!data.empty())
        send();
    if (PQputCopyEnd(m_pConn, nullptr) != 1)
        Fail(nullptr);
    PGresult* pEnd = PQgetResult(m_pConn);
    if (PQresultStatus(pEnd) != PGRES_COMMAND_OK)
        Fail(pEnd);
    PQclear(pEnd);
    Drain();
    return true;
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

void CPgStatement::ClearParameters()
{
    m_parameters.anTypes.clear();
    m_parameters.anLengths.clear();
    m_parameters.anFormats.clear();
    m_anOffsets.clear();
    m_abNull.clear();
    m_parameterBytes.clear();
}

void CPgStatement::AddParameter(const FieldValue& value)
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

void CPgStatement::BindParameters(std::span<const FieldValue> aValues)
{
    ClearParameters();
    for (const FieldValue& value : aValues)
        AddParameter(value);
}

void CPgStatement::BindParameters(std::span<const CNewRow> rows)
{
    ClearParameters();
    for (const CNewRow& row : rows) {
        for (const FieldValue& value : row)
            AddParameter(value);
    }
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
    strValue = QString::fromUtf8(text);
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
