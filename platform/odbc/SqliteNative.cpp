#include "platform/odbc/SqliteNative.h"

#include "platform/Locations.h"
#include "platform/odbc/ConnectAttributes.h"
#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/SqlDialect.h"
#include "platform/odbc/SqliteDriverAnswers.h"

// After OdbcApi.h, which gives the driver manager's timestamp type its own name.
#include <odbcinst.h>
#undef BOOL
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using Odbc::FieldKind;
using Odbc::FieldValue;

namespace SqliteNative {

namespace {

// Our keyword, in the connect string or the data source: 0 for the driver, 1 for SQLite's API.
constexpr QStringView KEY_NATIVE = u"NativeSqlite";
// The environment's choice for every data source: "odbc" or "native".
constexpr const char* ENV_PATH = "TARVEX_SQLITE_PATH";

// The driver's options that change what it answers or stores; a data source that sets one goes
// through the driver.
constexpr QStringView DRIVER_ONLY[] = {u"StepAPI", u"NoTXN",      u"BigInt",    u"JDConv", u"LoadExt",
                                       u"NoWCHAR", u"ShortNames", u"LongNames", u"OEMCP",  u"Tracefile"};

QString Profile(const QString& strSection, QStringView strKey, const char* pFile)
{
    Locations::UseOdbcSystemFolder();
    char buffer[4096] = {};
    SQLGetPrivateProfileString(strSection.toUtf8().constData(), strKey.toUtf8().constData(), "", buffer,
                               sizeof(buffer), pFile);
    return QString::fromUtf8(buffer);
}

// The driver reads a flag as set when it begins with one of these.
bool IsSet(const QString& strValue)
{
    return !strValue.isEmpty() && QStringLiteral("YyTt123456789").contains(strValue[0]);
}

bool IsSqliteDriver(const QString& strDriver)
{
    QString strLibrary = strDriver;
    if (!strDriver.contains(u'/'))
        strLibrary = Profile(strDriver, u"Driver", "odbcinst.ini");
    return QFileInfo(strLibrary).fileName().startsWith(QStringLiteral("libsqlite3odbc"));
}

// Whether the database file lies below the machine root, where the programs keep their files.
bool IsInMachineRoot(const QString& strDatabase)
{
    const QString strRoot = QDir::cleanPath(QFileInfo(Locations::MachineRoot()).absoluteFilePath());
    const QString strFile = QDir::cleanPath(QFileInfo(strDatabase).absoluteFilePath());
    return strFile.startsWith(strRoot + u'/');
}

} // namespace

CHOICE Choose(const QString& strConnect)
{
    CHOICE choice;
    const QList<ConnectAttributes::ATTRIBUTE> attributes = ConnectAttributes::Parse(strConnect);
    // Our keyword is not the driver's.
    QStringList astrOthers;
    bool bOurs = false;
    for (const QString& strPart : strConnect.split(u';')) {
        if (strPart.section(u'=', 0, 0).trimmed().compare(KEY_NATIVE, Qt::CaseInsensitive) == 0)
            bOurs = true;
        else
            astrOthers.append(strPart);
    }
    choice.strOdbcConnect = bOurs ? astrOthers.join(u';') : strConnect;

    if (!ConnectAttributes::Value(attributes, u"FILEDSN").isEmpty() ||
        !ConnectAttributes::Value(attributes, u"SAVEFILE").isEmpty())
        return choice;
    const QString strDsn = ConnectAttributes::Value(attributes, u"DSN");
    QString strDriver = ConnectAttributes::Value(attributes, u"DRIVER");
    if (strDriver.isEmpty() && !strDsn.isEmpty())
        strDriver = Profile(strDsn, u"Driver", "odbc.ini");
    if (strDriver.isEmpty() || !IsSqliteDriver(strDriver))
        return choice;

    // A value in the connect string wins over the data source's, as with the driver; an empty one
    // does not.
    const auto value = [&](QStringView strKey) {
        const QString strValue = ConnectAttributes::Value(attributes, strKey);
        if (!strValue.isEmpty() || strDsn.isEmpty())
            return strValue;
        return Profile(strDsn, strKey, "odbc.ini");
    };
    TARGET target;
    target.strDataSource = strDsn;
    target.strDatabase = value(u"Database");
    target.bNoCreate = IsSet(value(u"NoCreat"));
    // The driver opens a file named after the connect string when there is no database: only it
    // does that.
    if (target.strDatabase.isEmpty())
        return choice;
    choice.driverStore = STORE_FILE{target.strDatabase, target.bNoCreate};

    QString strNative = value(KEY_NATIVE);
    if (strNative.isEmpty())
        strNative = qEnvironmentVariable(ENV_PATH).compare(u"odbc", Qt::CaseInsensitive) == 0
                        ? QStringLiteral("0")
                        : QStringLiteral("1");
    if (!IsSet(strNative))
        return choice;

    for (QStringView strKey : DRIVER_ONLY) {
        const QString strValue = value(strKey);
        const bool bText = strKey == u"LoadExt" || strKey == u"Tracefile";
        if (bText ? !strValue.isEmpty() : IsSet(strValue))
            return choice;
    }
    bool bNumber = false;
    const int nTimeout = value(u"Timeout").toInt(&bNumber);
    if (bNumber)
        target.nTimeoutMs = nTimeout;
    target.strSyncPragma = value(u"SyncPragma");
    target.strJournalMode = value(u"JournalMode");
    target.bForeignKeys = IsSet(value(u"FKSupport"));
    choice.target = target;
    choice.driverStore.reset();
    return choice;
}

DWORD ConnectToDatabaseFile(const STORE_FILE& file, const std::function<DWORD()>& connect,
                            SharedFiles::CStoreHold& hold)
{
    // The programs' own databases lie in the machine root: narrowed at first use, as every store.
    if (!IsInMachineRoot(file.strDatabase))
        return connect();
    // Made with the store's mode, not SQLite's (0644 less the umask).
    if (!file.bNoCreate)
        SharedFiles::CreateFile(file.strDatabase, FileScope::AdminReadWrite);
    return SharedFiles::CStoreHold::Connect(file.strDatabase, FileScope::AdminReadWrite, connect, hold);
}

QString TranslateEscapes(const QString& strSQL)
{
    if (!strSQL.contains(u'{'))
        return strSQL;
    QString strOut;
    strOut.reserve(strSQL.size());
    // How many escapes are open: each one's "}" is dropped.
    int nOpen = 0;
    const qsizetype n = strSQL.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = strSQL[i];
        if (ch == u'\'' || ch == u'"' || ch == u'[') {
            // A literal or a quoted name, taken as it stands.
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            const qsizetype nEnd = strSQL.indexOf(close, i + 1);
            const qsizetype nStop = nEnd < 0 ? n : nEnd + 1;
            strOut += QStringView(strSQL).mid(i, nStop - i);
            i = nStop - 1;
            continue;
        }
        if (ch == u'-' && i + 1 < n && strSQL[i + 1] == u'-') {
            const qsizetype nEnd = strSQL.indexOf(u'\n', i);
            const qsizetype nStop = nEnd < 0 ? n : nEnd;
            strOut += QStringView(strSQL).mid(i, nStop - i);
            i = nStop - 1;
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
            if (strKind == u"ts" || strKind == u"d" || strKind == u"t" || strKind == u"fn" ||
                strKind == u"oj") {
                ++nOpen;
                strOut += u' ';
                i = k - 1;
                continue;
            }
        }
        if (ch == u'}' && nOpen > 0) {
            --nOpen;
            strOut += u' ';
            continue;
        }
        strOut += ch;
    }
    return strOut;
}

CDBException Error(int nNative, const QString& strMessage)
{
    constexpr short SQL_ERROR_CODE = -1;
    return CDBException(SQL_ERROR_CODE, strMessage,
                        QStringLiteral("State:HY000,Native:%1,Origin:[SQLite]").arg(nNative),
                        QStringLiteral("HY000"));
}

namespace {

// Blocks small enough for the allocator to keep their pages from one statement to the next.
constexpr size_t BYTES_PER_BLOCK = 64000;
// What a store keeps when it goes back to its connection: its first blocks, and room for the values
// of this many rows of a wide table.
constexpr size_t KEPT_BLOCKS = 16;
constexpr size_t KEPT_VALUES = 64 * 1024;

} // namespace

void CRowStore::Clear()
{
    m_nValues = 0;
    m_nBlock = 0;
    m_nFill = 0;
}

void CRowStore::Trim()
{
    Clear();
    if (m_blocks.size() > KEPT_BLOCKS)
        m_blocks.resize(KEPT_BLOCKS);
    if (m_aValues.size() > KEPT_VALUES)
        std::vector<VALUE>().swap(m_aValues);
}

char* CRowStore::Reserve(size_t nBytes)
{
    while (m_nBlock < m_blocks.size() && m_nFill + nBytes > m_blocks[m_nBlock].nSize) {
        ++m_nBlock;
        m_nFill = 0;
    }
    if (m_nBlock == m_blocks.size()) {
        BYTE_BLOCK block;
        block.nSize = std::max(BYTES_PER_BLOCK, nBytes);
        // Never filled with zeros first: every byte handed out is written.
        block.p = std::make_unique_for_overwrite<char[]>(block.nSize);
        m_blocks.push_back(std::move(block));
        m_nFill = 0;
    }
    char* p = m_blocks[m_nBlock].p.get() + m_nFill;
    m_nFill += nBytes;
    return p;
}

void CRowStore::AppendRow(sqlite3_stmt* pStmt, int nColumns)
{
    // The values' room grows, and is never given back between rows: each value is written whole.
    if (m_nValues + size_t(nColumns) > m_aValues.size())
        m_aValues.resize(std::max(2 * m_aValues.size(), m_nValues + size_t(nColumns)));
    VALUE* pRow = m_aValues.data() + m_nValues;
    m_nValues += size_t(nColumns);
    // Each column is taken as the value it holds, read for its type, its bytes and its length
    // without asking the statement again.
    // First where SQLite holds the texts and bytes, then copies of them side by side.
    size_t nBytes = 0;
    for (int i = 0; i < nColumns; ++i) {
        VALUE& value = pRow[i];
        sqlite3_value* pValue = sqlite3_column_value(pStmt, i);
        value.nType = sqlite3_value_type(pValue);
        value.nLength = 0;
        switch (value.nType) {
        case SQLITE_INTEGER:
            value.n = sqlite3_value_int64(pValue);
            break;
        case SQLITE_FLOAT:
            value.d = sqlite3_value_double(pValue);
            break;
        case SQLITE_TEXT:
            value.p = reinterpret_cast<const char*>(sqlite3_value_text(pValue));
            value.nLength = sqlite3_value_bytes(pValue);
            nBytes += size_t(value.nLength) + 1;
            break;
        case SQLITE_BLOB:
            value.p = static_cast<const char*>(sqlite3_value_blob(pValue));
            value.nLength = sqlite3_value_bytes(pValue);
            nBytes += size_t(value.nLength) + 1;
            break;
        default:
            value.n = 0;
            break;
        }
    }
    if (nBytes == 0)
        return;
    char* pOut = Reserve(nBytes);
    for (int i = 0; i < nColumns; ++i) {
        VALUE& value = pRow[i];
        if (value.nType != SQLITE_TEXT && value.nType != SQLITE_BLOB)
            continue;
        if (value.nLength > 0)
            std::memcpy(pOut, value.p, size_t(value.nLength));
        pOut[value.nLength] = '\0';
        value.p = pOut;
        pOut += value.nLength + 1;
    }
}

} // namespace SqliteNative

namespace {

// Kept statements beyond this many are dropped: a program that makes up its statements (values
// written into the text) would otherwise keep every one.
constexpr qsizetype MAX_KEPT_STATEMENTS = 200;

bool IsBlank(const char* p)
{
    for (; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
            return false;
    }
    return true;
}

// UTF-16 to UTF-8, appended; a lone surrogate becomes U+FFFD as in QString::toUtf8.
void AppendUtf8(std::string& out, const QString& str)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(str.utf16());
    const qsizetype n = str.size();
    const size_t nStart = out.size();
    out.resize(nStart + 3 * size_t(n));
    char* pOut = out.data() + nStart;
    for (qsizetype i = 0; i < n; ++i) {
        // Mostly ASCII: four units at a time while none is beyond it.
        while (i + 4 <= n && ((p[i] | p[i + 1] | p[i + 2] | p[i + 3]) & 0xFF80) == 0) {
            pOut[0] = char(p[i]);
            pOut[1] = char(p[i + 1]);
            pOut[2] = char(p[i + 2]);
            pOut[3] = char(p[i + 3]);
            pOut += 4;
            i += 4;
        }
        if (i == n)
            break;
        char32_t c = p[i];
        if (c < 0x80) {
            *pOut++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *pOut++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *pOut++ = char(0xE0 | (c >> 12));
            *pOut++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *pOut++ = char(0xF0 | (c >> 18));
            *pOut++ = char(0x80 | ((c >> 12) & 0x3F));
            *pOut++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *pOut++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(pOut - out.data()));
}

// A time stamp as the driver writes one: "YYYY-MM-DD hh:mm:ss.fff", milliseconds cut rather than
// rounded. Returns the length. Written by hand: snprintf cost more than the rest of a row's binding.
int TimestampText(const TIMESTAMP_STRUCT& ts, char (&text)[64])
{
    const unsigned nMilliseconds = unsigned(ts.fraction / 1000000);
    if (ts.year < 0 || ts.year > 9999 || ts.month > 99 || ts.day > 99 || ts.hour > 99 || ts.minute > 99 ||
        ts.second > 99 || nMilliseconds > 999) {
        // Out of range, where the fields widen as printf widens them.
        return std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u.%03u", int(ts.year),
                             unsigned(ts.month), unsigned(ts.day), unsigned(ts.hour), unsigned(ts.minute),
                             unsigned(ts.second), nMilliseconds);
    }
    char* p = text;
    const auto digits = [&p](unsigned nValue, int nCount) {
        for (int i = nCount - 1; i >= 0; --i) {
            p[i] = char('0' + nValue % 10);
            nValue /= 10;
        }
        p += nCount;
    };
    digits(unsigned(ts.year), 4);
    *p++ = '-';
    digits(ts.month, 2);
    *p++ = '-';
    digits(ts.day, 2);
    *p++ = ' ';
    digits(ts.hour, 2);
    *p++ = ':';
    digits(ts.minute, 2);
    *p++ = ':';
    digits(ts.second, 2);
    *p++ = '.';
    digits(nMilliseconds, 3);
    *p = '\0';
    return int(p - text);
}

// The leading whole number of a text, as strtol reads it (0 when there is none).
int LeadingInteger(const char* p)
{
    return static_cast<int>(std::strtol(p, nullptr, 10));
}

// The leading number of a text, in the C locale whatever the program's locale.
double LeadingDouble(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p == '+')
        ++p;
    double d = 0.0;
    std::from_chars(p, p + std::strlen(p), d);
    return d;
}

// Digits into a number; false when there is none.
bool Number(const char*& p, const char* pEnd, int& nValue)
{
    const char* pStart = p;
    nValue = 0;
    while (p < pEnd && *p >= '0' && *p <= '9' && p - pStart < 9)
        nValue = nValue * 10 + (*p++ - '0');
    return p > pStart;
}

// The forms that SQLite's datetime() and the driver write, "YYYY-MM-DD hh:mm:ss" and the same with
// ".fff"; false for any other text. Most dates read are one of them, and this costs a fraction of
// the general reading below.
bool ParseCommonTimestamp(const char* p, int nLength, TIMESTAMP_STRUCT& ts)
{
    if ((nLength != 19 && nLength != 23) || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' ||
        p[16] != ':' || (nLength == 23 && p[19] != '.'))
        return false;
    const auto digit = [p](int i) { return unsigned(static_cast<unsigned char>(p[i])) - unsigned('0'); };
    // Where the digits are.
    constexpr int DIGITS[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
    for (int i = 0; i < (nLength == 23 ? 17 : 14); ++i) {
        if (digit(DIGITS[i]) > 9)
            return false;
    }
    ts.year = std::int16_t(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3));
    ts.month = std::uint16_t(digit(5) * 10 + digit(6));
    ts.day = std::uint16_t(digit(8) * 10 + digit(9));
    ts.hour = std::uint16_t(digit(11) * 10 + digit(12));
    ts.minute = std::uint16_t(digit(14) * 10 + digit(15));
    ts.second = std::uint16_t(digit(17) * 10 + digit(18));
    ts.fraction = nLength == 23 ? (digit(20) * 100 + digit(21) * 10 + digit(22)) * 1000000u : 0;
    return true;
}

// Any other form (ParseTimestamp below). Kept out of line, so that the reading of the common forms
// stays small in the processor's instruction cache.
Q_NEVER_INLINE bool ParseOtherTimestamp(const char* p, int nLength, TIMESTAMP_STRUCT& ts)
{
    const char* pEnd = p + nLength;
    while (p < pEnd && *p == ' ')
        ++p;
    int a = 0, b = 0, c = 0;
    ts = TIMESTAMP_STRUCT{};
    if (!Number(p, pEnd, a) || p >= pEnd)
        return false;
    const auto time = [&](int nHour) {
        int nMinute = 0, nSecond = 0;
        if (p >= pEnd || *p != ':' || !Number(++p, pEnd, nMinute))
            return false;
        if (p < pEnd && *p == ':') {
            if (!Number(++p, pEnd, nSecond))
                return false;
            if (p < pEnd && *p == '.') {
                ++p;
                unsigned nFraction = 0;
                int nDigits = 0;
                for (; p < pEnd && *p >= '0' && *p <= '9'; ++p) {
                    if (nDigits < 9) {
                        nFraction = nFraction * 10 + unsigned(*p - '0');
                        ++nDigits;
                    }
                }
                for (; nDigits < 9; ++nDigits)
                    nFraction *= 10;
                ts.fraction = nFraction;
            }
        }
        ts.hour = std::uint16_t(nHour);
        ts.minute = std::uint16_t(nMinute);
        ts.second = std::uint16_t(nSecond);
        return true;
    };
    if (*p == ':') {
        const QDate today = QDate::currentDate();
        ts.year = std::int16_t(today.year());
        ts.month = std::uint16_t(today.month());
        ts.day = std::uint16_t(today.day());
        return time(a);
    }
    if (*p != '-' || !Number(++p, pEnd, b) || p >= pEnd || *p != '-' || !Number(++p, pEnd, c))
        return false;
    ts.year = std::int16_t(a);
    ts.month = std::uint16_t(b);
    ts.day = std::uint16_t(c);
    if (p < pEnd && (*p == ' ' || *p == 'T')) {
        while (p < pEnd && (*p == ' ' || *p == 'T'))
            ++p;
        int nHour = 0;
        if (p < pEnd && Number(p, pEnd, nHour))
            return time(nHour);
    }
    return true;
}

// A stored time stamp as the driver reads one: "YYYY-MM-DD", with " hh:mm[:ss[.fff...]]" or
// "Thh:mm..." after it, or a time alone on today's date. Anything else is no date.
bool ParseTimestamp(const char* p, int nLength, TIMESTAMP_STRUCT& ts)
{
    return ParseCommonTimestamp(p, nLength, ts) || ParseOtherTimestamp(p, nLength, ts);
}

} // namespace

// ---- CSqliteConnection ----------------------------------------------------------------------------

std::unique_ptr<CSqliteConnection> CSqliteConnection::Open(const SqliteNative::TARGET& target)
{
    std::unique_ptr<CSqliteConnection> pConnection(new CSqliteConnection(target));
    // Without SQLite's own locking of the connection: a connection object is used by one thread at a
    // time (it keeps statements and row stores of its own unlocked), and in serialized mode every
    // step and every column read would lock and unlock the connection's mutex.
    const int nFlags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (target.bNoCreate ? 0 : SQLITE_OPEN_CREATE);
    int rc = SQLITE_OK;
    const auto open = [&] {
        rc = sqlite3_open_v2(target.strDatabase.toUtf8().constData(), &pConnection->m_pDb, nFlags, nullptr);
        return rc == SQLITE_OK ? ERROR_SUCCESS : ERROR_CANTOPEN;
    };
    SqliteNative::ConnectToDatabaseFile({target.strDatabase, target.bNoCreate}, open,
                                        pConnection->m_storeHold);
    if (rc != SQLITE_OK)
        throw SqliteNative::Error(rc & 0xFF, QStringLiteral("connect failed"));
    sqlite3* pDb = pConnection->m_pDb;
    // The driver waits for a lock with a handler of its own (PRAGMA busy_timeout stays 0).
    sqlite3_busy_handler(pDb, &CSqliteConnection::BusyHandler, pConnection.get());
    // The driver's settings at connect; it ignores their failures.
    const auto pragma = [pDb](const QString& strName, const QString& strValue) {
        // Only a word: the value goes into the statement.
        QString strWord;
        for (QChar ch : strValue) {
            if (ch.isLetterOrNumber())
                strWord += ch;
        }
        const QByteArray sql = QStringLiteral("PRAGMA %1 = %2;").arg(strName, strWord.left(16)).toUtf8();
        sqlite3_exec(pDb, sql.constData(), nullptr, nullptr, nullptr);
    };
    pragma(QStringLiteral("synchronous"),
           target.strSyncPragma.isEmpty() ? QStringLiteral("NORMAL") : target.strSyncPragma.left(8));
    pragma(QStringLiteral("foreign_keys"),
           target.bForeignKeys ? QStringLiteral("on") : QStringLiteral("off"));
    if (!target.strJournalMode.isEmpty())
        pragma(QStringLiteral("journal_mode"), target.strJournalMode);
    return pConnection;
}

CSqliteConnection::~CSqliteConnection()
{
    for (sqlite3_stmt* pStmt : std::as_const(m_idle))
        sqlite3_finalize(pStmt);
    m_idle.clear();
    if (m_pDb) {
        // An open transaction ends with the connection, unfinished: rolled back.
        sqlite3_close_v2(m_pDb);
    }
}

int CSqliteConnection::BusyHandler(void* pConnection, int nCount)
{
    auto* pThis = static_cast<CSqliteConnection*>(pConnection);
    const auto now = std::chrono::steady_clock::now();
    if (nCount == 0)
        pThis->m_busySince = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - pThis->m_busySince);
    const long long nLeft = pThis->m_target.nTimeoutMs - waited.count();
    if (nLeft <= 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(nLeft, 10)));
    return 1;
}

std::unique_ptr<CBackendStatement> CSqliteConnection::NewStatement()
{
    return std::make_unique<CSqliteStatement>(*this);
}

QString CSqliteConnection::GetInfoText(unsigned short nInfoType) const
{
    return SqliteDriverAnswers::InfoText(nInfoType, m_target.strDataSource, m_target.strDatabase);
}

bool CSqliteConnection::SupportsFunction(unsigned short nFunctionId) const
{
    return SqliteDriverAnswers::SupportsFunction(nFunctionId);
}

bool CSqliteConnection::SetAutoCommit(bool bOn)
{
    // Switching autocommit on commits the open transaction, as the driver does.
    if (bOn && !m_bAutoCommit && !sqlite3_get_autocommit(m_pDb)) {
        FinishReads();
        if (sqlite3_exec(m_pDb, "COMMIT TRANSACTION", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    m_bAutoCommit = bOn;
    return true;
}

bool CSqliteConnection::EndTransaction(bool bCommit)
{
    if (sqlite3_get_autocommit(m_pDb))
        return true;
    FinishReads();
    return sqlite3_exec(m_pDb, bCommit ? "COMMIT TRANSACTION" : "ROLLBACK TRANSACTION", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}

int CSqliteConnection::RowsPerInsert(int nColumns) const
{
    return CSqlDialect::Get(CSqlDialect::Dbms::Sqlite).RowsPerInsert(nColumns);
}

void CSqliteConnection::AddReader(CSqliteStatement* pStatement)
{
    m_apReaders.push_back(pStatement);
}

void CSqliteConnection::RemoveReader(CSqliteStatement* pStatement)
{
    std::erase(m_apReaders, pStatement);
}

void CSqliteConnection::FinishReads()
{
    // Each one takes itself off the list as its rows end.
    while (!m_apReaders.empty())
        m_apReaders.back()->ReadRemainingRows();
}

std::unique_ptr<SqliteNative::CRowStore> CSqliteConnection::TakeRowStore()
{
    if (m_apSpareStores.empty())
        return std::make_unique<SqliteNative::CRowStore>();
    std::unique_ptr<SqliteNative::CRowStore> pStore = std::move(m_apSpareStores.back());
    m_apSpareStores.pop_back();
    return pStore;
}

void CSqliteConnection::ReturnRowStore(std::unique_ptr<SqliteNative::CRowStore> pStore)
{
    // As many as statements usually stand open together on a connection.
    constexpr size_t KEPT_STORES = 8;
    if (m_apSpareStores.size() >= KEPT_STORES)
        return;
    pStore->Trim();
    m_apSpareStores.push_back(std::move(pStore));
}

void CSqliteConnection::Fail(int nResult) const
{
    throw SqliteNative::Error(
        nResult & 0xFF,
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_pDb))).arg(nResult & 0xFF));
}

void CSqliteConnection::Exec(const char* pSql)
{
    const int rc = sqlite3_exec(m_pDb, pSql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void CSqliteConnection::BeforeStatement()
{
    if (!m_bAutoCommit && sqlite3_get_autocommit(m_pDb))
        Exec("BEGIN TRANSACTION");
}

sqlite3_stmt* CSqliteConnection::Acquire(const QString& strSQL, bool& bMore)
{
    bMore = false;
    const auto it = m_idle.find(strSQL);
    if (it != m_idle.end()) {
        sqlite3_stmt* pStmt = it.value();
        m_idle.erase(it);
        return pStmt;
    }
    const QByteArray sql = SqliteNative::TranslateEscapes(strSQL).toUtf8();
    sqlite3_stmt* pStmt = nullptr;
    const char* pTail = nullptr;
    const int rc = sqlite3_prepare_v3(m_pDb, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &pStmt, &pTail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(pStmt);
        Fail(rc);
    }
    if (!pStmt) {
        // Nothing but blanks or comments.
        throw SqliteNative::Error(-1, QStringLiteral("no SQL statement"));
    }
    bMore = pTail && !IsBlank(pTail);
    return pStmt;
}

void CSqliteConnection::Release(const QString& strSQL, sqlite3_stmt* pStmt, bool bKeep)
{
    sqlite3_reset(pStmt);
    if (!bKeep || m_idle.contains(strSQL) || m_idle.size() >= MAX_KEPT_STATEMENTS) {
        sqlite3_finalize(pStmt);
        return;
    }
    sqlite3_clear_bindings(pStmt);
    m_idle.insert(strSQL, pStmt);
}

// ---- CSqliteStatement -----------------------------------------------------------------------------

CSqliteStatement::~CSqliteStatement()
{
    ReleaseStatement();
    if (m_pRows)
        m_connection.ReturnRowStore(std::move(m_pRows));
}

void CSqliteStatement::ReleaseStatement()
{
    CloseCursor();
    if (m_pStmt)
        m_connection.Release(m_strSQL, m_pStmt, !m_bMore);
    m_pStmt = nullptr;
    m_strSQL.clear();
    m_bMore = false;
}

void CSqliteStatement::Prepare(const QString& strSQL)
{
    if (m_pStmt && m_strSQL == strSQL)
        return;
    ReleaseStatement();
    const QString strText = CSqlDialect::Get(CSqlDialect::Dbms::Sqlite).TranslateSql(strSQL);
    m_pStmt = m_connection.Acquire(strText, m_bMore);
    m_strSQL = strText;
}

void CSqliteStatement::ExecDirect(const QString& strSQL)
{
    Prepare(strSQL);
    if (m_bMore)
        RunMany();
    else
        Execute();
}

// A text of several statements, which the driver runs one after another unless the first one
// gives rows.
void CSqliteStatement::RunMany()
{
    if (sqlite3_column_count(m_pStmt) > 0)
        throw SqliteNative::Error(-1, QStringLiteral("only one SQL statement allowed"));
    CloseCursor();
    m_connection.FinishReads();
    m_connection.BeforeStatement();
    const QByteArray sql = SqliteNative::TranslateEscapes(m_strSQL).toUtf8();
    sqlite3* pDb = m_connection.Handle();
    const char* pNext = sql.constData();
    m_nChanges = 0;
    while (pNext && !IsBlank(pNext)) {
        sqlite3_stmt* pStmt = nullptr;
        int rc = sqlite3_prepare_v2(pDb, pNext, -1, &pStmt, &pNext);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(pStmt);
            m_connection.Fail(rc);
        }
        if (!pStmt)
            break;
        while ((rc = sqlite3_step(pStmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(pStmt);
        if (rc != SQLITE_DONE)
            m_connection.Fail(rc);
        m_nChanges = sqlite3_changes64(pDb);
    }
}

void CSqliteStatement::Execute()
{
    if (!m_pStmt)
        throw SqliteNative::Error(-1, QStringLiteral("no statement prepared"));
    CloseCursor();
    if (!sqlite3_stmt_readonly(m_pStmt))
        m_connection.FinishReads();
    m_connection.BeforeStatement();
    BindAll();
    m_nColumns = sqlite3_column_count(m_pStmt);
    m_nChanges = 0;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW) {
        m_bStepping = true;
        m_connection.AddReader(this);
        return;
    }
    if (rc != SQLITE_DONE) {
        // The message before the reset, which may change it.
        const QString strMessage = QString::fromUtf8(sqlite3_errmsg(m_connection.Handle()));
        sqlite3_reset(m_pStmt);
        throw SqliteNative::Error(rc & 0xFF, QStringLiteral("%1 (%2)").arg(strMessage).arg(rc & 0xFF));
    }
    m_nChanges = sqlite3_stmt_readonly(m_pStmt) ? 0 : sqlite3_changes64(m_connection.Handle());
    sqlite3_reset(m_pStmt);
}

void CSqliteStatement::Step()
{
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW)
        return;
    if (rc != SQLITE_DONE) {
        const QString strMessage = QString::fromUtf8(sqlite3_errmsg(m_connection.Handle()));
        m_failure = SqliteNative::Error(rc & 0xFF, QStringLiteral("%1 (%2)").arg(strMessage).arg(rc & 0xFF));
    }
    StopStepping();
}

void CSqliteStatement::StopStepping()
{
    if (!m_bStepping)
        return;
    sqlite3_reset(m_pStmt);
    m_bStepping = false;
    m_connection.RemoveReader(this);
}

SqliteNative::CRowStore& CSqliteStatement::Rows()
{
    if (!m_pRows)
        m_pRows = m_connection.TakeRowStore();
    return *m_pRows;
}

void CSqliteStatement::CloseCursor()
{
    StopStepping();
    m_failure.reset();
    m_nRows = 0;
    m_nNext = 0;
    m_pRow = nullptr;
}

bool CSqliteStatement::Fetch()
{
    if (m_nNext < m_nRows) {
        m_pRow = Rows().Row(m_nNext++, m_nColumns);
        return true;
    }
    m_pRow = nullptr;
    if (m_failure) {
        const CDBException failure = *m_failure;
        m_failure.reset();
        throw failure;
    }
    if (!m_bStepping)
        return false;
    SqliteNative::CRowStore& rows = Rows();
    rows.Clear();
    rows.AppendRow(m_pStmt, m_nColumns);
    m_nRows = m_nNext = 1;
    m_pRow = rows.Row(0, m_nColumns);
    Step();
    return true;
}

void CSqliteStatement::ReadRemainingRows()
{
    SqliteNative::CRowStore& rows = Rows();
    const bool bOnRow = m_pRow != nullptr;
    while (m_bStepping) {
        rows.AppendRow(m_pStmt, m_nColumns);
        ++m_nRows;
        Step();
    }
    // The rows may have moved as the store grew.
    if (bOnRow)
        m_pRow = rows.Row(m_nNext - 1, m_nColumns);
}

void CSqliteStatement::AddParameter(size_t, const FieldValue& value)
{
    VALUE parameter;
    parameter.n = 0;
    if (value.bNull) {
        parameter.nType = SQLITE_NULL;
        m_aParameters.push_back(parameter);
        return;
    }
    switch (value.kind) {
    case FieldKind::Long:
        parameter.nType = SQLITE_INTEGER;
        parameter.n = std::get<int>(value.value);
        break;
    case FieldKind::Double:
        parameter.nType = SQLITE_FLOAT;
        parameter.d = std::get<double>(value.value);
        break;
    case FieldKind::Text: {
        parameter.nType = SQLITE_TEXT;
        parameter.nOffset = m_parameterBytes.size();
        AppendUtf8(m_parameterBytes, std::get<QString>(value.value));
        parameter.nLength = int(m_parameterBytes.size() - parameter.nOffset);
        break;
    }
    case FieldKind::Date: {
        char text[64];
        const int nLength = TimestampText(std::get<TIMESTAMP_STRUCT>(value.value), text);
        parameter.nType = SQLITE_TEXT;
        parameter.nOffset = m_parameterBytes.size();
        parameter.nLength = nLength;
        m_parameterBytes.append(text, size_t(nLength));
        break;
    }
    case FieldKind::Binary: {
        const QByteArray& bytes = std::get<QByteArray>(value.value);
        parameter.nType = SQLITE_BLOB;
        parameter.nOffset = m_parameterBytes.size();
        parameter.nLength = int(bytes.size());
        m_parameterBytes.append(bytes.constData(), size_t(bytes.size()));
        break;
    }
    }
    m_aParameters.push_back(parameter);
}

void CSqliteStatement::ClearParameters()
{
    // SQLite reads the bound values where they lie, as long as it steps: a result still being read
    // is read to its end first.
    if (m_bStepping)
        ReadRemainingRows();
    m_aParameters.clear();
    m_parameterBytes.clear();
}

void CSqliteStatement::BindAll()
{
    const int nCount = sqlite3_bind_parameter_count(m_pStmt);
    for (int i = 0; i < nCount; ++i) {
        const int nIndex = i + 1;
        if (size_t(i) >= m_aParameters.size()) {
            sqlite3_bind_null(m_pStmt, nIndex);
            continue;
        }
        const VALUE& parameter = m_aParameters[size_t(i)];
        const char* pBytes =
            m_parameterBytes.data() +
            (parameter.nType == SQLITE_TEXT || parameter.nType == SQLITE_BLOB ? parameter.nOffset : 0);
        switch (parameter.nType) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(m_pStmt, nIndex, parameter.n);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(m_pStmt, nIndex, parameter.d);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(m_pStmt, nIndex, pBytes, parameter.nLength, SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            // An empty value is an empty blob, never NULL.
            if (parameter.nLength == 0)
                sqlite3_bind_zeroblob(m_pStmt, nIndex, 0);
            else
                sqlite3_bind_blob(m_pStmt, nIndex, pBytes, parameter.nLength, SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(m_pStmt, nIndex);
            break;
        }
    }
}

namespace {

[[noreturn]] void ThrowNoColumn(bool bRow)
{
    throw SqliteNative::Error(-1, bRow ? QStringLiteral("invalid column") : QStringLiteral("no current row"));
}

} // namespace

inline const CSqliteStatement::VALUE& CSqliteStatement::Column(int nColumn) const
{
    if (!m_pRow || nColumn < 1 || nColumn > m_nColumns)
        ThrowNoColumn(m_pRow != nullptr);
    return m_pRow[nColumn - 1];
}

std::string CSqliteStatement::NumberText(const VALUE& value)
{
    char text[64];
    if (value.nType == SQLITE_INTEGER)
        std::snprintf(text, sizeof(text), "%lld", value.n);
    else
        sqlite3_snprintf(int(sizeof(text)), text, "%!.15g", value.d);
    return text;
}

bool CSqliteStatement::GetLong(int nColumn, int& nValue)
{
    const VALUE& value = Column(nColumn);
    switch (value.nType) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        nValue = static_cast<int>(value.n);
        return true;
    case SQLITE_FLOAT:
        // The driver reads the number's text.
        nValue = LeadingInteger(NumberText(value).c_str());
        return true;
    default:
        nValue = LeadingInteger(Bytes(value));
        return true;
    }
}

bool CSqliteStatement::GetDouble(int nColumn, double& dValue)
{
    const VALUE& value = Column(nColumn);
    switch (value.nType) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        dValue = static_cast<double>(value.n);
        return true;
    case SQLITE_FLOAT:
        dValue = LeadingDouble(NumberText(value).c_str());
        return true;
    default:
        dValue = LeadingDouble(Bytes(value));
        return true;
    }
}

bool CSqliteStatement::GetDate(int nColumn, TIMESTAMP_STRUCT& ts)
{
    const VALUE& value = Column(nColumn);
    if (value.nType != SQLITE_TEXT && value.nType != SQLITE_BLOB)
        return false;
    return ParseTimestamp(Bytes(value), value.nLength, ts);
}

bool CSqliteStatement::GetText(int nColumn, QString& strValue, qsizetype nMaxLength)
{
    const VALUE& value = Column(nColumn);
    switch (value.nType) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        strValue = QString::fromLatin1(NumberText(value));
        break;
    default:
        Odbc::AssignTextFromUtf8(strValue, QByteArrayView(Bytes(value), value.nLength));
        break;
    }
    // A UTF-8 text has no more UTF-16 units than bytes.
    if (value.nType != SQLITE_TEXT || value.nLength > nMaxLength)
        Odbc::CutText(strValue, nMaxLength);
    return true;
}

bool CSqliteStatement::GetBinary(int nColumn, QByteArray& bytes, qsizetype nMaxLength)
{
    const VALUE& value = Column(nColumn);
    const qsizetype nMax = std::max<qsizetype>(0, nMaxLength);
    switch (value.nType) {
    case SQLITE_NULL:
        bytes.clear();
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        bytes = QByteArray::fromStdString(NumberText(value)).left(nMax);
        return true;
    default:
        bytes = QByteArray(Bytes(value), std::min<qsizetype>(value.nLength, nMax));
        return true;
    }
}

void CSqliteStatement::TypeInfo(short nSqlType)
{
    ClearParameters();
    ExecDirect(SqliteDriverAnswers::TypeInfoStatement(nSqlType));
}

void CSqliteStatement::Tables(const std::optional<QString>& strPattern)
{
    std::vector<FieldValue> aValues;
    if (strPattern)
        aValues.push_back({FieldKind::Text, false, *strPattern});
    BindParameters(aValues);
    ExecDirect(SqliteDriverAnswers::TablesStatement(strPattern.has_value()));
}

void CSqliteStatement::TablePrivileges(const std::optional<QString>& /*strQualifier*/,
                                       const std::optional<QString>& /*strOwner*/,
                                       const std::optional<QString>& strTable)
{
    // The driver has neither catalogs nor schemas: their patterns do not count.
    std::vector<FieldValue> aValues;
    if (strTable)
        aValues.push_back({FieldKind::Text, false, *strTable});
    BindParameters(aValues);
    ExecDirect(SqliteDriverAnswers::TablePrivilegesStatement(strTable.has_value()));
}
