// PostgreSQL data sources on both paths: the client library and psqlODBC. Each test picks the path
// of each connection with the connect string's NativePg keyword.
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcCatalog.h"
#include "platform/odbc/Recordset.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <optional>
#include <vector>

namespace {

void Open(CDatabase& db, const QString& strDsn, bool bNative, const QString& strMore = {})
{
    ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=%1;NativePg=%2;").arg(strDsn).arg(bNative ? 1 : 0) + strMore,
                          CDatabase::noOdbcDialog));
    ASSERT_EQ(db.IsNativePostgres(), bNative);
}

const char* PathName(bool bNative)
{
    return bNative ? "client library" : "ODBC driver";
}

// An environment variable set for a test's duration.
class CEnvironmentScope
{
public:
    CEnvironmentScope(const char* pName, const QByteArray& value) : m_pName(pName), m_saved(qgetenv(pName))
    {
        m_bWasSet = qEnvironmentVariableIsSet(pName);
        qputenv(pName, value);
    }
    ~CEnvironmentScope()
    {
        if (m_bWasSet)
            qputenv(m_pName, m_saved);
        else
            qunsetenv(m_pName);
    }
    CEnvironmentScope(const CEnvironmentScope&) = delete;
    CEnvironmentScope& operator=(const CEnvironmentScope&) = delete;

private:
    const char* m_pName;
    QByteArray m_saved;
    bool m_bWasSet = false;
};

// A row of every field kind.
class CKinds : public CRecordset
{
public:
    explicit CKinds(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 7; }

    int m_nKey = 0;
    int m_nNumber = 0;
    QString m_strShort;
    QString m_strLong;
    TIMESTAMP_STRUCT m_date{};
    double m_dValue = 0;
    QByteArray m_bytes;

    QString GetDefaultSQL() override { return QStringLiteral("[T_KINDS]"); }
    // Open on no row, to add rows.
    void OpenEmpty()
    {
        m_strFilter = "1=2";
        Open(CRecordset::dynaset);
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("[K]"), m_nKey);
        RFX_Long(pFX, QStringLiteral("[N]"), m_nNumber);
        RFX_Text(pFX, QStringLiteral("[S]"), m_strShort, 40);
        RFX_Text(pFX, QStringLiteral("[L]"), m_strLong, 100000);
        RFX_Date(pFX, QStringLiteral("[D]"), m_date);
        RFX_Double(pFX, QStringLiteral("[F]"), m_dValue);
        RFX_Binary(pFX, QStringLiteral("[B]"), m_bytes, 1 << 20);
    }
};

const char* const CREATE_KINDS =
    "CREATE TABLE T_KINDS (K integer PRIMARY KEY NOT NULL, N integer, S varchar(40), "
    "L text, D timestamp, F double precision, B bytea)";

// New rows of the keys, each with the short text "row <key>".
std::vector<CNewRow> KindsRows(CKinds& rs, std::initializer_list<int> keys)
{
    std::vector<CNewRow> rows;
    for (const int nKey : keys) {
        rs.AddNew();
        rs.m_nKey = nKey;
        rs.m_strShort = QStringLiteral("row %1").arg(nKey);
        rows.push_back(rs.TakeNewRow());
    }
    return rows;
}

// Every column of a statement read as text, one line per row ("NULL" for NULL).
class CTexts : public CRecordset
{
public:
    CTexts(CDatabase* pDatabase, int nColumns) : CRecordset(pDatabase), m_astrValues(nColumns)
    {
        m_nFields = nColumns;
    }
    QStringList m_astrValues;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        for (QString& strValue : m_astrValues)
            RFX_Text(pFX, QStringLiteral("c"), strValue, 1024);
    }
};

QStringList Lines(CDatabase& db, const QString& strSelect, int nColumns)
{
    CTexts rs(&db, nColumns);
    rs.Open(CRecordset::forwardOnly, strSelect, CRecordset::readOnly);
    QStringList astrLines;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList astrRow;
        for (QString& strValue : rs.m_astrValues)
            astrRow.append(rs.IsFieldNull(&strValue) ? QStringLiteral("NULL") : strValue);
        astrLines.append(astrRow.join(u'|'));
    }
    return astrLines;
}

// The first units of a text, without half of a surrogate pair.
QString Cut(const QString& strText, qsizetype nLength)
{
    QString strCut = strText.left(nLength);
    if (!strCut.isEmpty() && strCut.back().isHighSurrogate())
        strCut.chop(1);
    return strCut;
}

QByteArray EveryByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// Texts that COPY's format and the parameters must carry unchanged.
const QString SHORT = QStringLiteral("h\u00e4l\U0001F600 \u20ac'\"\t\\N\\\r\n;?");
const QString LONG = QString(70000, u'x') + QStringLiteral("\u00e9\U0001F600\\\t\n");

struct KIND_ROW
{
    int nNumber;
    QString strShort;
    QString strLong;
    TIMESTAMP_STRUCT date;
    double dValue;
    QByteArray bytes;
    bool bNulls = false;
};

// Rows with edges of each kind; the first three are also written one by one.
const KIND_ROW KIND_ROWS[] = {
    {-2147483647 - 1, SHORT, LONG, {2024, 5, 5, 18, 7, 9, 123456789}, 1.0 / 3, EveryByte()},
    {0, QString(), QString(), {2024, 1, 2, 3, 4, 5, 0}, 0.0, QByteArray()},
    {0, {}, {}, {}, 0.0, {}, true},
    {2147483647,
     QStringLiteral("\\"),
     QStringLiteral("\\N"),
     {5, 1, 2, 3, 4, 5, 999},
     1e300,
     QByteArray("\\x")},
    {7,
     QStringLiteral("NULL"),
     QStringLiteral("\r"),
     {9999, 12, 31, 23, 59, 59, 999999999},
     -2.5e-310,
     QByteArray(1, '\0')},
    {-1,
     QStringLiteral(" lead and trail "),
     QStringLiteral("\u0001\u007f"),
     {2024, 2, 29, 0, 0, 0, 1000},
     0.1,
     QByteArray("\t\n")},
};

void SetKinds(CKinds& rs, int nKey, const KIND_ROW& row)
{
    rs.m_nKey = nKey;
    if (row.bNulls) {
        for (void* pField : {static_cast<void*>(&rs.m_nNumber), static_cast<void*>(&rs.m_strShort),
                             static_cast<void*>(&rs.m_strLong), static_cast<void*>(&rs.m_date),
                             static_cast<void*>(&rs.m_dValue), static_cast<void*>(&rs.m_bytes)})
            rs.SetFieldNull(pField);
        return;
    }
    rs.m_nNumber = row.nNumber;
    rs.m_strShort = row.strShort;
    rs.m_strLong = row.strLong;
    rs.m_date = row.date;
    rs.m_dValue = row.dValue;
    rs.m_bytes = row.bytes;
}

// What a path reads of T_KINDS, field by field.
QStringList ReadKinds(CDatabase& db)
{
    CKinds rs(&db);
    rs.m_strSort = "[K]";
    rs.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
    QStringList astrRows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto field = [&](const void* pField, const QString& strValue) {
            return rs.IsFieldNull(pField) ? QStringLiteral("NULL") : strValue;
        };
        const TIMESTAMP_STRUCT& d = rs.m_date;
        astrRows.append(QStringList{QString::number(rs.m_nKey),
                                    field(&rs.m_nNumber, QString::number(rs.m_nNumber)),
                                    field(&rs.m_strShort, rs.m_strShort), field(&rs.m_strLong, rs.m_strLong),
                                    field(&rs.m_date, QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                                                          .arg(d.year)
                                                          .arg(d.month)
                                                          .arg(d.day)
                                                          .arg(d.hour)
                                                          .arg(d.minute)
                                                          .arg(d.second)
                                                          .arg(d.fraction)),
                                    field(&rs.m_dValue, QString::number(rs.m_dValue, 'g', 17)),
                                    field(&rs.m_bytes, QString::fromLatin1(rs.m_bytes.toHex()))}
                            .join(u'|'));
    }
    return astrRows;
}

} // namespace

TEST(CrossPathPg, WhatOnePathWritesTheOtherReadsAndBothStoreTheSame)
{
    QStringList astrStored[2], astrRead[2];
    for (const bool bNativeWrites : {true, false}) {
        SCOPED_TRACE(PathName(bNativeWrites));
        const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
        {
            CDatabase writer;
            Open(writer, strDsn, bNativeWrites);
            writer.ExecuteSQL(CREATE_KINDS);
            CKinds rs(&writer);
            rs.OpenEmpty();
            // Row by row (an INSERT with parameters), then all at once (COPY on the client library).
            int nKey = 0;
            for (const KIND_ROW& row : std::span(KIND_ROWS).first(3)) {
                rs.AddNew();
                SetKinds(rs, ++nKey, row);
                ASSERT_TRUE(rs.Update());
            }
            std::vector<CNewRow> rows;
            for (const KIND_ROW& row : KIND_ROWS) {
                rs.AddNew();
                SetKinds(rs, 100 + int(rows.size()), row);
                rows.push_back(rs.TakeNewRow());
            }
            rs.InsertRows(rows);
        }

        CDatabase reader;
        Open(reader, strDsn, !bNativeWrites);
        astrRead[bNativeWrites ? 0 : 1] = ReadKinds(reader);
        astrStored[bNativeWrites ? 0 : 1] =
            Lines(reader,
                  "SELECT K, N::text, S, md5(L), length(L), D::text, F::text, encode(B, 'hex') FROM T_KINDS "
                  "ORDER BY K",
                  8);
    }
    EXPECT_EQ(astrStored[0], astrStored[1]);
    EXPECT_EQ(astrRead[0], astrRead[1]);
    // What was written one by one reads the same as what went in at once.
    ASSERT_EQ(astrRead[0].size(), 3 + qsizetype(std::size(KIND_ROWS)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(astrRead[0][i].section(u'|', 1), astrRead[0][3 + i].section(u'|', 1)) << i;
    EXPECT_TRUE(astrRead[0][0].contains(u'|' + SHORT + u'|' + LONG + u'|'));
    // Microseconds survive, the rest of the fraction does not.
    EXPECT_TRUE(astrStored[0][0].contains("|2024-05-05 18:07:09.123456|")) << astrStored[0][0].toStdString();
    EXPECT_TRUE(astrStored[0][2].endsWith("|NULL|NULL|NULL|NULL|NULL|NULL|NULL"))
        << astrStored[0][2].toStdString();
    EXPECT_TRUE(astrStored[0][1].endsWith("|0|2024-01-02 03:04:05|0|")) << astrStored[0][1].toStdString();
    EXPECT_TRUE(astrStored[0][0].endsWith(QString::fromLatin1(EveryByte().toHex())));
    EXPECT_TRUE(astrStored[0][0].contains("|0.3333333333333333|")) << astrStored[0][0].toStdString();
}

// The times that the tables hold carry no time zone: whatever the session's and the program's zones,
// each path reads the time that either wrote. A time with a zone reads in the session's zone.
TEST(CrossPathPg, TimesCrossBetweenThePathsUnchangedInAnyTimeZone)
{
    const CEnvironmentScope sessionZone("PGTZ", "Asia/Kolkata");
    const CEnvironmentScope programZone("TZ", "America/New_York");
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    paths[0].ExecuteSQL(CREATE_KINDS);
    paths[0].ExecuteSQL("CREATE TABLE T_ZONED (K integer, Z timestamptz)");
    const TIMESTAMP_STRUCT aWhen[] = {{2024, 3, 31, 2, 30, 0, 0}, {2024, 11, 3, 1, 30, 0, 500000000}};
    for (int nWriter = 0; nWriter < 2; ++nWriter) {
        CKinds rs(&paths[nWriter]);
        rs.OpenEmpty();
        for (size_t i = 0; i < std::size(aWhen); ++i) {
            rs.AddNew();
            rs.m_nKey = nWriter * 10 + int(i);
            rs.m_date = aWhen[i];
            rs.Update();
        }
        paths[nWriter].ExecuteSQL(
            QStringLiteral("INSERT INTO T_ZONED (K, Z) VALUES (%1, '2024-05-05 18:07:09.5+03')")
                .arg(nWriter));
    }
    for (int nReader = 0; nReader < 2; ++nReader) {
        SCOPED_TRACE(PathName(nReader == 0));
        CKinds rs(&paths[nReader]);
        rs.m_strSort = "[K]";
        rs.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
        for (int nWriter = 0; nWriter < 2; ++nWriter) {
            for (const TIMESTAMP_STRUCT& when : aWhen) {
                ASSERT_FALSE(rs.IsEOF());
                EXPECT_EQ(rs.m_date, when);
                rs.MoveNext();
            }
        }
        EXPECT_EQ(Lines(paths[nReader], "SELECT Z, Z FROM T_ZONED ORDER BY K", 2),
                  (QStringList{"2024-05-05 20:37:09.5|2024-05-05 20:37:09.5",
                               "2024-05-05 20:37:09.5|2024-05-05 20:37:09.5"}));
    }
}

namespace {

// One value read into every kind of field: as a number, a double, a timestamp, a text cut short and
// whole, bytes cut short and whole.
class CEveryKind : public CRecordset
{
public:
    CEveryKind(CDatabase* pDatabase, bool bBytes) : CRecordset(pDatabase), m_bBytes(bBytes)
    {
        m_nFields = bBytes ? 7 : 5;
    }

    int m_nValue = 0;
    double m_dValue = 0;
    TIMESTAMP_STRUCT m_date{};
    QString m_strShort;
    QString m_strWhole;
    QByteArray m_shortBytes;
    QByteArray m_wholeBytes;

    // Today's date stands in for itself: the driver fills a time without a date with it.
    QString Text()
    {
        if (IsFieldNull(&m_nValue))
            return QStringLiteral("NULL");
        const TIMESTAMP_STRUCT& d = m_date;
        const QDate today = QDate::currentDate();
        const QString strDay = d.year == today.year() && d.month == today.month() && d.day == today.day()
                                   ? QStringLiteral("today")
                                   : QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day);
        return QStringList{QString::number(m_nValue),
                           QString::number(m_dValue, 'g', 17),
                           QStringLiteral("%1 %2:%3:%4.%5")
                               .arg(strDay)
                               .arg(d.hour)
                               .arg(d.minute)
                               .arg(d.second)
                               .arg(d.fraction),
                           m_strShort,
                           m_strWhole.size() > 200 ? QStringLiteral("%1 units, %2...%3")
                                                         .arg(m_strWhole.size())
                                                         .arg(m_strWhole.left(8), m_strWhole.right(8))
                                                   : m_strWhole,
                           m_bBytes ? QString::fromLatin1(m_shortBytes.toHex()) : QString(),
                           m_bBytes ? QString::number(m_wholeBytes.size()) + u':' +
                                          QString::fromLatin1(m_wholeBytes.left(40).toHex())
                                    : QString()}
            .join(QStringLiteral(" | "));
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("v"), m_nValue);
        RFX_Double(pFX, QStringLiteral("v"), m_dValue);
        RFX_Date(pFX, QStringLiteral("v"), m_date);
        RFX_Text(pFX, QStringLiteral("v"), m_strShort, 5);
        RFX_Text(pFX, QStringLiteral("v"), m_strWhole, 100000);
        if (!m_bBytes)
            return;
        RFX_Binary(pFX, QStringLiteral("v"), m_shortBytes, 3);
        RFX_Binary(pFX, QStringLiteral("v"), m_wholeBytes, 1 << 20);
    }

private:
    bool m_bBytes;
};

} // namespace

// The columns of the log tables (integer, varchar, text, timestamp, bytea) and what the queries
// compute (bigint counts, numeric and double sums), with NULLs, edges and long texts, read into
// every kind of field: the client library reads each as the driver does.
TEST(CrossPathPg, EveryColumnTypeReadsIntoEveryFieldAsThroughTheDriver)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    paths[0].ExecuteSQL("CREATE TABLE T_LONG (K integer, V text)");
    paths[0].ExecuteSQL("INSERT INTO T_LONG VALUES (1, repeat('ab\u00e9', 30000) || '\U0001F600')");
    paths[0].ExecuteSQL("INSERT INTO T_LONG VALUES (2, 'abcd\U0001F600xyz')");

    // Each value, and whether it is read as bytes too: the log tables bind only texts and bytes to
    // byte fields.
    const std::pair<const char*, bool> values[] = {
        {"NULL::integer", false},
        {"0", false},
        {"-2147483648", false},
        {"2147483647", false},
        {"NULL::varchar(255)", true},
        {"''::varchar(255)", true},
        {"'abc'::varchar(255)", true},
        {"' 12abc'::varchar(255)", true},
        {"'-7.5e2x'::varchar(255)", true},
        {"'a\tb\\c\nd'::varchar(255)", true},
        {"'h\u00e4l\u00e4\U0001F600'::varchar(255)", true},
        {"'2024-05-05 18:07:09'::varchar(255)", true},
        {"'18:07'::text", true},
        {"(SELECT V FROM T_LONG WHERE K = 1)", true},
        {"(SELECT V FROM T_LONG WHERE K = 2)", true},
        {"NULL::timestamp", false},
        {"'2024-05-05 18:07:09.123456'::timestamp", false},
        {"'2024-05-05 18:07:09.12'::timestamp", false},
        {"'0005-01-02 03:04:05'::timestamp", false},
        {"'0005-01-02 03:04:05 BC'::timestamp", false},
        {"'infinity'::timestamp", false},
        {"'-infinity'::timestamp", false},
        {"'12345-01-01'::timestamp", false},
        {"'2024-05-05 18:07:09.5+03'::timestamptz", false},
        {"'2024-05-05'::date", false},
        {"'18:07:09.25'::time", false},
        {"NULL::bytea", true},
        {"''::bytea", true},
        {"'\\x00ff5c41'::bytea", true},
        {"decode(repeat('00ff', 3000), 'hex')", true},
        {"(SELECT count(*) FROM T_LONG)", false},
        {"3000000000::bigint", false},
        {"2.7::numeric", false},
        {"1e30::numeric", false},
        {"(SELECT sum(K) FROM T_LONG)::numeric / 7", false},
        {"(1.0 / 3)::float8", false},
        {"1e300::float8", false},
        {"'NaN'::float8", false},
        {"'-Infinity'::float8", false},
        {"-0.0::float8", false},
        {"true", false},
        {"false", false},
    };
    int nCompared = 0;
    for (const auto& [pValue, bBytes] : values) {
        SCOPED_TRACE(pValue);
        const QString strSelect =
            QStringLiteral("SELECT v, v, v, v, v%1 FROM (SELECT %2 AS v) q")
                .arg(bBytes ? QStringLiteral(", v, v") : QString(), QString::fromUtf8(pValue));
        QString strRead[2];
        for (int nPath = 0; nPath < 2; ++nPath) {
            CEveryKind rs(&paths[nPath], bBytes);
            try {
                rs.Open(CRecordset::forwardOnly, strSelect, CRecordset::readOnly);
                ASSERT_FALSE(rs.IsEOF());
                strRead[nPath] = rs.Text();
            } catch (const CDBException& e) {
                strRead[nPath] = QStringLiteral("failed: ") + e.m_strError;
            }
        }
        EXPECT_EQ(strRead[0], strRead[1]);
        ++nCompared;
    }
    EXPECT_EQ(nCompared, int(std::size(values)));
}

// Texts of every kind of character, random but the same every run, go in through the client
// library (one by one and by COPY) and come out whole through both paths.
TEST(CrossPathPg, RandomTextsTravelWholeThroughBothPaths)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    paths[0].ExecuteSQL(CREATE_KINDS);

    QRandomGenerator random(20240505);
    // Characters that the formats treat specially, from every plane; no zero, which PostgreSQL's
    // texts cannot hold.
    const QList<char32_t> special = {U'\t',     U'\n',         U'\r',        U'\\',   U'\'',     U'"',
                                     U'?',      U'{',          U'}',         U';',    U'N',      U'.',
                                     U'\x7f',   U'\x80',       U'\xa0',      U'\xff', U'\u2028', U'\ufeff',
                                     U'\ufffd', U'\U0001F600', U'\U0010FFFF'};
    std::vector<QString> astrTexts;
    for (int i = 0; i < 60; ++i) {
        QString strText;
        const int nLength = i == 59 ? 20000 : int(random.bounded(40));
        while (strText.size() < nLength) {
            const char32_t ch = random.bounded(3) == 0 ? special[random.bounded(int(special.size()))]
                                                       : char32_t(1 + random.bounded(0xD000));
            strText += QString::fromUcs4(&ch, 1);
        }
        astrTexts.push_back(strText);
    }

    CKinds rs(&paths[0]);
    rs.OpenEmpty();
    std::vector<CNewRow> rows;
    for (size_t i = 0; i < astrTexts.size(); ++i) {
        rs.AddNew();
        rs.m_nKey = int(i);
        rs.m_strShort = Cut(astrTexts[i], 20);
        rs.m_strLong = astrTexts[i];
        rs.m_bytes = astrTexts[i].toUtf8();
        if (i % 2 == 0)
            rs.Update();
        else
            rows.push_back(rs.TakeNewRow());
    }
    rs.InsertRows(rows);

    for (int nPath = 0; nPath < 2; ++nPath) {
        SCOPED_TRACE(PathName(nPath == 0));
        CKinds read(&paths[nPath]);
        read.m_strSort = "[K]";
        read.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
        for (size_t i = 0; i < astrTexts.size(); ++i, read.MoveNext()) {
            ASSERT_FALSE(read.IsEOF());
            EXPECT_EQ(read.m_strLong, astrTexts[i]) << i;
            EXPECT_EQ(read.m_strShort, Cut(astrTexts[i], 20)) << i;
            EXPECT_EQ(read.m_bytes, astrTexts[i].toUtf8()) << i;
        }
        EXPECT_TRUE(read.IsEOF());
    }
}

TEST(CrossPathPg, CatalogTypeInformationAndDriverAnswersAreTheDriversOnBothPaths)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    paths[0].ExecuteSQL("CREATE TABLE T (K integer PRIMARY KEY, S varchar(20))");
    paths[0].ExecuteSQL("CREATE VIEW V AS SELECT 1 AS one");

    const auto answers = [](CDatabase& db) {
        QStringList astrAnswers;
        for (unsigned short nInfo : {2, 6, 7, 10, 13, 16, 17, 18, 29, 47, 77})
            astrAnswers.append(QStringLiteral("%1=%2").arg(nInfo).arg(db.GetInfoText(nInfo)));
        for (unsigned short nFunction : {1, 40, 54, 70, 1001})
            astrAnswers.append(
                QStringLiteral("function %1 %2").arg(nFunction).arg(db.SupportsFunction(nFunction)));
        astrAnswers.append(db.CanTransact() ? "transactions" : "no transactions");
        astrAnswers.append(db.IsConnectionDead() ? "dead" : "alive");
        CODBCTypeInfo info(&db);
        info.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
        info.ReadAll();
        for (qsizetype i = 0; i < info.m_anDataType.size(); ++i)
            astrAnswers.append(info.m_astrTypeName[i] + u' ' + QString::number(info.m_anDataType[i]));
        CODBCTableList tables(&db);
        tables.OpenAll();
        for (qsizetype i = 0; i < tables.m_astrNames.size(); ++i)
            astrAnswers.append(tables.m_astrNames[i] + u' ' + tables.m_astrTypes[i]);
        return astrAnswers;
    };
    const QStringList astrNative = answers(paths[0]);
    EXPECT_EQ(astrNative, answers(paths[1]));
    EXPECT_TRUE(astrNative.contains("17=PostgreSQL"));
    EXPECT_TRUE(astrNative.contains("2=" + strDsn));
    EXPECT_TRUE(astrNative.contains("t TABLE"));
    EXPECT_TRUE(astrNative.contains("v VIEW"));
}

TEST(CrossPathPg, FailuresReadTheSameOnBothPaths)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    paths[0].ExecuteSQL("CREATE TABLE T (K integer PRIMARY KEY NOT NULL, N integer NOT NULL)");
    paths[0].ExecuteSQL("INSERT INTO T (K, N) VALUES (1, 1)");

    const auto failure = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const CDBException& e) {
            return QStringList{QString::number(e.m_nRetCode), e.GetSqlState(), e.m_strError,
                               e.m_strStateNativeOrigin};
        }
        return QStringList{"no failure"};
    };
    for (const QString& strSql :
         {QStringLiteral("SELECT * FROM [NO_SUCH_TABLE]"), QStringLiteral("SELEC 1"),
          QStringLiteral("INSERT INTO T (K, N) VALUES (1, 2)"),
          QStringLiteral("INSERT INTO T (K, N) VALUES (2, NULL)"),
          QStringLiteral("INSERT INTO T (K, N) VALUES ('a', 2)"), QStringLiteral("SELECT 1 + 'a'::text"),
          QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'boom'; END $$"),
          QStringLiteral("SELECT 1; SELEC 2")}) {
        const QStringList astrNative = failure([&] { paths[0].ExecuteSQL(strSql); });
        EXPECT_EQ(astrNative, failure([&] { paths[1].ExecuteSQL(strSql); })) << strSql.toStdString();
        EXPECT_NE(astrNative.value(0), "no failure") << strSql.toStdString();
    }
    const QString strServer =
        QStringLiteral("Driver=PostgreSQL Unicode;Servername=%1;Username=%2;")
            .arg(qEnvironmentVariable("TARVEX_TEST_PG_HOST"), qEnvironmentVariable("TARVEX_TEST_PG_USER"));
    for (const QString& strConnect :
         {strServer + "Port=1;Database=x;",
          strServer + "Port=" + qEnvironmentVariable("TARVEX_TEST_PG_PORT") + ";Database=no_such_database;",
          "DSN=" + strDsn + ";Servername=no.such.host.invalid;",
          // The connect string's name for a setting wins over the data source's other name for it.
          "DSN=" + strDsn + ";UID=no_such_user;"}) {
        const QStringList astrNative = failure([&] {
            CDatabase db;
            db.OpenEx(strConnect + "NativePg=1;");
        });
        EXPECT_EQ(astrNative, failure([&] {
                      CDatabase db;
                      db.OpenEx(strConnect + "NativePg=0;");
                  }))
            << strConnect.toStdString();
        EXPECT_EQ(astrNative.value(3), "State:08001,Native:101,Origin:");
    }
}

// A statement that fails inside a transaction costs what the driver's setting says: only itself
// (the default), the whole transaction, or (the server's own way) every statement up to the end of
// the transaction, whose commit the server turns into a rollback. The driver reports that commit as
// done; the client library reports it as failed.
TEST(CrossPathPg, FailedStatementInATransactionCostsWhatTheDriverSettingSays)
{
    for (const char* pProtocol : {"", "Protocol=7.4-2;", "Protocol=7.4-1;", "Protocol=7.4-0;"}) {
        QStringList astrOutcome[2];
        for (const bool bNative : {true, false}) {
            SCOPED_TRACE(std::string(pProtocol) + " " + PathName(bNative));
            CDatabase db;
            Open(db, TestDataSources::Add(TestDataSources::Backend::Pg), bNative,
                 QString::fromLatin1(pProtocol));
            db.ExecuteSQL("CREATE TABLE T (K integer PRIMARY KEY)");
            QStringList& astrSteps = astrOutcome[bNative ? 0 : 1];
            ASSERT_TRUE(db.BeginTrans());
            for (const int nKey : {1, 2, 1, 3}) {
                try {
                    db.ExecuteSQL(QStringLiteral("INSERT INTO T (K) VALUES (%1)").arg(nKey));
                    astrSteps.append(QStringLiteral("%1 stored").arg(nKey));
                } catch (const CDBException& e) {
                    astrSteps.append(QStringLiteral("%1 failed %2").arg(nKey).arg(e.GetSqlState()));
                }
            }
            const bool bCommitted = db.CommitTrans();
            const QStringList astrStored = Lines(db, "SELECT K FROM T ORDER BY K", 1);
            if (bNative)
                EXPECT_EQ(bCommitted, !astrStored.isEmpty());
            astrSteps += astrStored;
        }
        EXPECT_EQ(astrOutcome[0], astrOutcome[1]) << pProtocol;
        if (QByteArrayView(pProtocol).contains("7.4-0"))
            EXPECT_EQ(astrOutcome[0].mid(2), (QStringList{"1 failed 23505", "3 failed 25P02"}));
        else
            EXPECT_EQ(astrOutcome[0].last(), "3");
    }
}

TEST(CrossPathPg, TheEnvironmentAndTheDataSourceChooseThePath)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    struct CASE
    {
        const char* pEnvironment;
        QString strConnect;
        bool bNative;
    };
    const CASE cases[] = {
        {"", "DSN=" + strDsn + ";", true},
        {"native", "DSN=" + strDsn + ";", true},
        {"odbc", "DSN=" + strDsn + ";", false},
        {"odbc", "DSN=" + strDsn + ";NativePg=1;", true},
        {"native", "DSN=" + strDsn + ";NativePg=0;", false},
        {"native", "DSN=" + strDsn + ";Protocol=7.4-1;ReadOnly=No;Debug=1;", true},
        // Options that change what the driver does keep the data source on the driver.
        {"native", "DSN=" + strDsn + ";UseDeclareFetch=1;", false},
        {"native", "DSN=" + strDsn + ";ReadOnly=1;", false},
        {"native", "DSN=" + strDsn + ";ConnSettings={SET search_path TO x};", false},
        {"native", "DSN=" + strDsn + ";Protocol=6.4;", false},
    };
    for (const CASE& c : cases) {
        const CEnvironmentScope path("TARVEX_PG_PATH", c.pEnvironment);
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(c.strConnect));
        EXPECT_EQ(db.IsNativePostgres(), c.bNative) << c.pEnvironment << " " << c.strConnect.toStdString();
        EXPECT_EQ(db.GetInfoText(2), strDsn);
        EXPECT_EQ(db.GetDialect().GetDbms(), CSqlDialect::Dbms::PostgreSql);
    }
}

// A login whose sessions start reading a backslash in a plain literal as an escape
// (standard_conforming_strings off, from the server's configuration or the login's options): each
// path turns the setting on as it connects, and the dialect's literals read as written even in a
// session that turns it off again.
TEST(CrossPathPg, SessionsReadBackslashesInLiteralsAsThemselves)
{
    const CEnvironmentScope options("PGOPTIONS", "-c standard_conforming_strings=off");
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    const CSqlDialect& dialect = CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql);
    const QString VALUES[] = {"C:\\temp\\", "\\'); SELECT 1; --", "it's \\\\srv\\n", "50\\%", "plain"};
    for (const bool bNative : {true, false}) {
        SCOPED_TRACE(PathName(bNative));
        CDatabase db;
        Open(db, strDsn, bNative);
        EXPECT_EQ(Lines(db, "SELECT current_setting('standard_conforming_strings')", 1), QStringList{"on"});
        for (const char* pSetting : {"on", "off"}) {
            db.ExecuteSQL(QStringLiteral("SET standard_conforming_strings = ") + pSetting);
            for (const QString& strValue : VALUES)
                EXPECT_EQ(Lines(db, "SELECT " + dialect.StringLiteral(strValue), 1), QStringList{strValue})
                    << pSetting << " " << strValue.toStdString();
        }
    }
}

// Rows that go in together are stored all or none, on both paths; a refused row leaves the
// connection and its transaction usable for the next rows.
TEST(CrossPathPg, RowsThatGoInTogetherAreStoredAllOrNone)
{
    for (const bool bNative : {true, false}) {
        SCOPED_TRACE(PathName(bNative));
        CDatabase db;
        Open(db, TestDataSources::Add(TestDataSources::Backend::Pg), bNative);
        db.ExecuteSQL(CREATE_KINDS);
        CKinds rs(&db);
        rs.OpenEmpty();
        ASSERT_TRUE(db.BeginTrans());
        rs.InsertRows(KindsRows(rs, {1, 2}));
        // Key 3 twice: neither row of the second statement is stored, nor the third row.
        EXPECT_THROW(rs.InsertRows(KindsRows(rs, {3, 4, 3})), CDBException);
        rs.InsertRows(KindsRows(rs, {5, 6, 7}));
        ASSERT_TRUE(db.CommitTrans());
        EXPECT_EQ(Lines(db, "SELECT K, S FROM T_KINDS ORDER BY K", 2),
                  (QStringList{"1|row 1", "2|row 2", "5|row 5", "6|row 6", "7|row 7"}));
    }
}

// Rows handed over without waiting tell when the server is done with them, stored or refused,
// without taking their outcome from FinishInsertRows; the connection goes on afterwards.
TEST(CrossPathPg, RowsHandedOverTellWhenTheServerIsDoneWithThem)
{
    CDatabase db;
    Open(db, TestDataSources::Add(TestDataSources::Backend::Pg), true);
    db.ExecuteSQL(CREATE_KINDS);
    CKinds rs(&db);
    rs.OpenEmpty();
    ASSERT_TRUE(rs.CanStartInsertRows());
    std::vector<CNewRow> rows;
    const auto start = [&](std::initializer_list<int> keys) {
        rows = KindsRows(rs, keys);
        EXPECT_TRUE(rs.IsInsertRowsDone()) << "nothing under way";
        ASSERT_TRUE(rs.StartInsertRows(rows));
        EXPECT_TRUE(WaitFor([&] { return rs.IsInsertRowsDone() == TRUE; }));
    };
    ASSERT_TRUE(db.BeginTrans());
    start({1, 2});
    rs.FinishInsertRows();
    // Key 3 twice: the rows are refused, and FinishInsertRows still says so.
    start({3, 4, 3});
    EXPECT_THROW(rs.FinishInsertRows(), CDBException);
    ASSERT_TRUE(db.CommitTrans());
    EXPECT_EQ(Lines(db, "SELECT K FROM T_KINDS ORDER BY K", 1), (QStringList{"1", "2"}));
}

// Rows go in by COPY in the server's binary form where each value fits its column's type as it is,
// else in its text form, which the server reads as it reads the driver's texts: either way the
// table holds what the driver stores. A column whose type changes between two batches takes the
// next batch all the same.
TEST(CrossPathPg, RowsOfEveryColumnTypeAreStoredAsTheDriverStoresThem)
{
    const CEnvironmentScope sessionZone("PGTZ", "UTC");
    QStringList astrStored[2];
    for (const bool bNative : {true, false}) {
        SCOPED_TRACE(PathName(bNative));
        CDatabase db;
        Open(db, TestDataSources::Add(TestDataSources::Backend::Pg), bNative);
        db.ExecuteSQL(CREATE_KINDS);
        CKinds rs(&db);
        rs.OpenEmpty();
        const auto batch = [&](int nFirstKey, const TIMESTAMP_STRUCT& when) {
            std::vector<CNewRow> rows;
            for (int i = 0; i < 3; ++i) {
                rs.AddNew();
                rs.m_nKey = nFirstKey + i;
                rs.m_nNumber = -7 * i;
                rs.m_strShort = QStringLiteral("s\t%1").arg(i);
                rs.m_strLong = QStringLiteral("\\\u00e9%1").arg(i);
                rs.m_date = when;
                rs.m_dValue = 0.1 * i;
                rs.m_bytes = QByteArray(i, '\\');
                rows.push_back(rs.TakeNewRow());
            }
            rs.InsertRows(rows);
        };
        batch(1, {2024, 5, 5, 18, 7, 9, 500000000});
        // No such day: the server refuses the batch, whole.
        EXPECT_THROW(batch(10, {2024, 2, 30, 0, 0, 0, 0}), CDBException);
        // The key grows to 64 bits, then the field kinds go into columns of other types than theirs.
        db.ExecuteSQL("ALTER TABLE T_KINDS ALTER COLUMN K TYPE bigint");
        batch(20, {2024, 12, 31, 23, 59, 59, 0});
        db.ExecuteSQL("ALTER TABLE T_KINDS ALTER COLUMN N TYPE numeric(12, 2), ALTER COLUMN S TYPE char(6), "
                      "ALTER COLUMN D TYPE timestamptz, ALTER COLUMN F TYPE real");
        batch(30, {1999, 1, 2, 3, 4, 5, 6000});
        astrStored[bNative ? 0 : 1] = Lines(
            db, "SELECT K, N::text, S, L, D::text, F::text, encode(B, 'hex') FROM T_KINDS ORDER BY K", 7);
    }
    EXPECT_EQ(astrStored[0], astrStored[1]);
    ASSERT_EQ(astrStored[0].size(), 9);
    EXPECT_EQ(astrStored[0][1], "2|-7.00|s\t1   |\\\u00e91|2024-05-05 18:07:09.5+00|0.1|5c");
    EXPECT_EQ(astrStored[0][5], "22|-14.00|s\t2   |\\\u00e92|2024-12-31 23:59:59+00|0.2|5c5c");
    EXPECT_EQ(astrStored[0][8], "32|-14.00|s\t2   |\\\u00e92|1999-01-02 03:04:05.000006+00|0.2|5c5c");
}

// Rows into a table that is not there fail as the driver's INSERT fails.
TEST(CrossPathPg, RowsIntoAMissingTableFailAsThroughTheDriver)
{
    QStringList astrFailure[2];
    for (const bool bNative : {true, false}) {
        CDatabase db;
        Open(db, TestDataSources::Add(TestDataSources::Backend::Pg), bNative);
        CKinds rs(&db);
        db.ExecuteSQL(CREATE_KINDS);
        rs.OpenEmpty();
        db.ExecuteSQL("DROP TABLE T_KINDS");
        std::vector<CNewRow> rows;
        for (int i = 0; i < 2; ++i) {
            rs.AddNew();
            rs.m_nKey = i;
            rows.push_back(rs.TakeNewRow());
        }
        try {
            rs.InsertRows(rows);
        } catch (const CDBException& e) {
            astrFailure[bNative ? 0 : 1] = {e.GetSqlState(), e.m_strError.section(u'\n', 0, 0)};
        }
    }
    EXPECT_EQ(astrFailure[0], astrFailure[1]);
    EXPECT_EQ(astrFailure[0].value(0), "42P01");
}
