// SQLite data sources on both paths: SQLite's own API and the SQLite3 ODBC driver. Each test picks
// the path of each connection with the connect string's NativeSqlite keyword.
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcCatalog.h"
#include "platform/odbc/Recordset.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Opens the data source on the chosen path and checks that the connection took it; for example, a
// DSN of X with bNative true gives the connect string "DSN=X;NativeSqlite=1;".
void Open(CDatabase& db, const QString& strDsn, bool bNative)
{
    ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=%1;NativeSqlite=%2;").arg(strDsn).arg(bNative ? 1 : 0),
                          CDatabase::noOdbcDialog));
    ASSERT_EQ(db.IsNativeSqlite(), bNative);
}

// SQL_DATA_SOURCE_NAME of SQLGetInfo.
constexpr unsigned short DATA_SOURCE_NAME = 2;

// Used with SCOPED_TRACE, so that each failure in a loop over both paths names the path that was
// in use.
const char* PathName(bool bNative)
{
    return bNative ? "SQLite API" : "ODBC driver";
}

// A row of every field kind.
class CKinds : public CRecordset
{
public:
    // m_nFields must equal the seven RFX calls in DoFieldExchange: K, N, S, L, D, F and B.
    explicit CKinds(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 7; }

    int m_nKey = 0;
    int m_nNumber = 0;
    QString m_strShort;
    QString m_strLong;
    TIMESTAMP_STRUCT m_date{};
    double m_dValue = 0;
    QByteArray m_bytes;

    // The tests select from this table and narrow it by setting m_strFilter or m_strSort before
    // Open.
    QString GetDefaultSQL() override { return QStringLiteral("[T_KINDS]"); }

protected:
    // The RFX calls follow the column order of T_KINDS. The limits allow 40 characters for S,
    // which matches varchar(40), 65536 for L, and 1 << 20 = 1048576 bytes for B, so the
    // 3001-character LONG and the 300 bytes from SomeBytes fit.
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("[K]"), m_nKey);
        RFX_Long(pFX, QStringLiteral("[N]"), m_nNumber);
        RFX_Text(pFX, QStringLiteral("[S]"), m_strShort, 40);
        RFX_Text(pFX, QStringLiteral("[L]"), m_strLong, 65536);
        RFX_Date(pFX, QStringLiteral("[D]"), m_date);
        RFX_Double(pFX, QStringLiteral("[F]"), m_dValue);
        RFX_Binary(pFX, QStringLiteral("[B]"), m_bytes, 1 << 20);
    }
};

// Every column of a statement read as text, one line per row ("NULL" for NULL).
class CTexts : public CRecordset
{
public:
    // Makes one empty string for each column. Each string is one bound field, so nColumns must
    // match the number of columns in the select.
    CTexts(CDatabase* pDatabase, int nColumns) : CRecordset(pDatabase), m_astrValues(nColumns)
    {
        m_nFields = nColumns;
    }
    // A field is identified by the address of its entry, because Lines passes &strValue to
    // IsFieldNull, so this list keeps its size after construction.
    QStringList m_astrValues;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        // Makes one text binding for each entry, in list order, each of up to 1024 characters, and
        // all under the same name "c".
        for (QString& strValue : m_astrValues)
            RFX_Text(pFX, QStringLiteral("c"), strValue, 1024);
    }
};

// Reads strSelect forward-only and read-only, and joins each row's columns with '|'. For example,
// a row of "text" and NULL becomes "text|NULL". A statement with no rows gives an empty list, and
// a text that is literally NULL reads the same as a NULL.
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

// Because 37 and 256 share no factor, i * 37 mod 256 takes every byte value once over the first
// 256 bytes, zero included, and then 44 bytes repeat. For example, i = 7 gives 259, which is
// stored as 3.
QByteArray SomeBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += char(i * 37);
    return bytes;
}

// Has eight characters: one outside the Basic Multilingual Plane, which is a surrogate pair in
// UTF-16, plus both quote characters.
const QString SHORT = QStringLiteral("h\u00e4l\U0001F600 \u20ac'\"");
// 3001 characters, far beyond S's 40, ending in a non-ASCII letter so that the end of a long text
// is checked too.
const QString LONG = QString(3000, u'x') + QStringLiteral("\u00e9");
// The fraction is in nanoseconds, as in ODBC: 123456789 ns, and only .123 of it is expected back.
const TIMESTAMP_STRUCT WHEN{2024, 5, 5, 18, 7, 9, 123456789};

} // namespace

// Each path writes three rows to a fresh file and the other path reads them back. Then what each
// writer left in the file is captured through typeof and hex and compared between the two turns.
TEST(CrossPathSqlite, WhatOnePathWritesTheOtherReadsAndBothStoreTheSame)
{
    QStringList astrStored[2];
    // In the first turn the SQLite API writes, and its picture of the file goes to astrStored[0].
    for (const bool bNativeWrites : {true, false}) {
        SCOPED_TRACE(PathName(bNativeWrites));
        const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        {
            CDatabase writer;
            Open(writer, strDsn, bNativeWrites);
            writer.ExecuteSQL(
                "CREATE TABLE T_KINDS (K integer PRIMARY KEY NOT NULL, N integer, S varchar(40), "
                "L longvarchar, D timestamp, F double, B longvarbinary)");
            CKinds rs(&writer);
            // The filter 1=2 opens an empty dynaset, which is used only to add rows.
            rs.m_strFilter = "1=2";
            rs.Open(CRecordset::dynaset);
            rs.AddNew();
            rs.m_nKey = 1;
            rs.m_nNumber = -2147483647;
            rs.m_strShort = SHORT;
            rs.m_strLong = LONG;
            rs.m_date = WHEN;
            // 1/3 needs 17 significant digits to be held exactly as a double.
            rs.m_dValue = 1.0 / 3;
            rs.m_bytes = SomeBytes();
            ASSERT_TRUE(rs.Update());
            // Empty values, which are no NULLs, and a row of NULLs.
            rs.AddNew();
            // Only K and D are set. The reads below expect N to be 0 and S, B and F to be
            // non-NULL, so AddNew is expected to leave empty values rather than NULLs.
            rs.m_nKey = 2;
            rs.m_date = TIMESTAMP_STRUCT{2024, 1, 2, 3, 4, 5, 0};
            ASSERT_TRUE(rs.Update());
            rs.AddNew();
            rs.m_nKey = 3;
            // D is not marked NULL here either, yet the reader expects it NULL in this row, unlike
            // the empty N, S and B of row 2.
            rs.SetFieldNull(&rs.m_nNumber);
            rs.SetFieldNull(&rs.m_strShort);
            rs.SetFieldNull(&rs.m_strLong);
            rs.SetFieldNull(&rs.m_dValue);
            rs.SetFieldNull(&rs.m_bytes);
            ASSERT_TRUE(rs.Update());
        }

        CDatabase reader;
        Open(reader, strDsn, !bNativeWrites);
        CKinds rs(&reader);
        // Sorting by K makes the rows arrive as 1, 2, 3, which the reads below rely on.
        rs.m_strSort = "[K]";
        rs.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.m_nNumber, -2147483647);
        EXPECT_EQ(rs.m_strShort, SHORT);
        EXPECT_EQ(rs.m_strLong, LONG);
        // Milliseconds survive, the rest of the fraction does not.
        EXPECT_EQ(rs.m_date, (TIMESTAMP_STRUCT{2024, 5, 5, 18, 7, 9, 123000000}));
        // The file holds the double whole (see below); the driver reads it through its text of 15
        // digits, and so does the other path.
        EXPECT_EQ(rs.m_dValue, 0.333333333333333);
        EXPECT_EQ(rs.m_bytes, SomeBytes());
        rs.MoveNext();
        ASSERT_FALSE(rs.IsEOF());
        // Row 2: the integer left empty must read as 0, and not as NULL.
        EXPECT_EQ(rs.m_nNumber, 0);
        EXPECT_FALSE(rs.IsFieldNull(&rs.m_strShort));
        EXPECT_FALSE(rs.IsFieldNull(&rs.m_bytes));
        EXPECT_FALSE(rs.IsFieldNull(&rs.m_dValue));
        EXPECT_EQ(rs.m_date, (TIMESTAMP_STRUCT{2024, 1, 2, 3, 4, 5, 0}));
        rs.MoveNext();
        ASSERT_FALSE(rs.IsEOF());
        for (const void* pField :
             {static_cast<const void*>(&rs.m_nNumber), static_cast<const void*>(&rs.m_strShort),
              static_cast<const void*>(&rs.m_strLong), static_cast<const void*>(&rs.m_date),
              static_cast<const void*>(&rs.m_dValue), static_cast<const void*>(&rs.m_bytes)})
            EXPECT_TRUE(rs.IsFieldNull(pField));
        rs.MoveNext();
        // Exactly three rows were written.
        EXPECT_TRUE(rs.IsEOF());

        // What lies in the file, value by value.
        astrStored[bNativeWrites ? 0 : 1] =
            Lines(reader,
                  "SELECT typeof(K), K, typeof(N), N, typeof(S), hex(S), typeof(L), length(L), typeof(D), D, "
                  "typeof(F), printf('%.17g', F), typeof(B), hex(B) FROM T_KINDS ORDER BY K",
                  14);
    }
    // Both writers must leave the same text in the file, value by value.
    EXPECT_EQ(astrStored[0], astrStored[1]);
    ASSERT_EQ(astrStored[0].size(), 3);
    // D is stored as text with three fraction digits: 123456789 ns becomes ".123".
    EXPECT_TRUE(astrStored[0][0].contains("|text|2024-05-05 18:07:09.123|"))
        << astrStored[0][0].toStdString();
    EXPECT_TRUE(astrStored[0][1].contains("|text|2024-01-02 03:04:05.000|"))
        << astrStored[0][1].toStdString();
    // Row 2's B is an empty blob and not NULL, so typeof gives blob and hex gives '', and the line
    // ends in "|blob|".
    EXPECT_TRUE(astrStored[0][1].endsWith("|blob|")) << astrStored[0][1].toStdString();
    // printf('%.17g') gives "0.33333333333333331", so the 15-digit text matches as its prefix.
    EXPECT_TRUE(astrStored[0][0].contains("|real|0.333333333333333")) << astrStored[0][0].toStdString();
}

TEST(CrossPathSqlite, TimeStampsAreStoredAsTheDriverStoresThem)
{
    // Edges of each field's digits, and fractions cut to milliseconds.
    const TIMESTAMP_STRUCT aWhen[] = {
        {5, 1, 2, 3, 4, 5, 0},
        {999, 9, 9, 9, 9, 9, 1000000},
        {2024, 2, 29, 0, 0, 0, 999999},
        {2024, 12, 31, 12, 0, 0, 50000000},
        {9999, 12, 31, 23, 59, 59, 999999999},
    };
    // astrStored[0] holds the SQLite API's text and [1] the driver's.
    QStringList astrStored[2];
    for (const bool bNative : {true, false}) {
        SCOPED_TRACE(PathName(bNative));
        CDatabase db;
        Open(db, TestDataSources::Add(TestDataSources::Backend::Sqlite), bNative);
        db.ExecuteSQL("CREATE TABLE T_KINDS (K integer PRIMARY KEY NOT NULL, N integer, S varchar(40), "
                      "L longvarchar, D timestamp, F double, B longvarbinary)");
        CKinds rs(&db);
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        // Each new row is taken off the recordset after it is filled, and all five are inserted in
        // one InsertRows call.
        std::vector<CNewRow> rows;
        for (const TIMESTAMP_STRUCT& when : aWhen) {
            rs.AddNew();
            // Keys are 1 to 5 in the order of aWhen, so ORDER BY K lists them in that order.
            rs.m_nKey = static_cast<int>(rows.size()) + 1;
            rs.m_date = when;
            rows.push_back(rs.TakeNewRow());
        }
        rs.InsertRows(rows);
        astrStored[bNative ? 0 : 1] = Lines(db, "SELECT typeof(D), D FROM T_KINDS ORDER BY K", 2);
    }
    EXPECT_EQ(astrStored[0], astrStored[1]);
    // Year 5 is padded to four digits.
    EXPECT_EQ(astrStored[0].value(0), "text|0005-01-02 03:04:05.000");
    // 999999999 ns is cut to .999 and not rounded; rounding would carry over into the year 10000.
    EXPECT_EQ(astrStored[0].value(4), "text|9999-12-31 23:59:59.999");
}

// Two connections share one file: [0] uses the SQLite API and [1] uses the ODBC driver. The schema
// is made through the SQLite API, and each case's answers must read the same on both.
TEST(CrossPathSqlite, CatalogTypeInformationAndDriverAnswersAreTheDriversOnBothPaths)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    // The list includes a lower-case name for the "T" and "t" patterns, a view, and C_x beside
    // CAx, because '_' matches any one character. It also includes an AUTOINCREMENT table whose
    // insert makes SQLite add its sqlite_sequence table.
    for (const char* pSql :
         {"CREATE TABLE T (K integer PRIMARY KEY, S varchar(20))", "CREATE INDEX T_IDX ON T (S)",
          "CREATE TABLE lower_t (x)", "CREATE VIEW V AS SELECT 1 AS one", "CREATE TABLE C_x (x)",
          "CREATE TABLE CAx (x)", "CREATE TABLE A (x integer PRIMARY KEY AUTOINCREMENT)",
          "INSERT INTO A (x) VALUES (NULL)"})
        paths[0].ExecuteSQL(QString::fromLatin1(pSql));

    struct CASE
    {
        QString strName;
        std::function<QStringList(CDatabase&)> answer;
    };
    QList<CASE> cases;
    // 0 asks for all types. The rest are ODBC SQL type codes, with 91, 92 and 93 being date, time
    // and timestamp.
    for (short nType : {0, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 1, 2,
                        3, 4,   5,   6,  7,  8,  9,  10, 11, 12, 91, 92, 93}) {
        cases.append(
            {QStringLiteral("type information %1").arg(nType), [nType](CDatabase& db) {
                 CODBCTypeInfo info(&db);
                 info.m_nRequestedType = nType;
                 info.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly);
                 info.ReadAll();
                 QStringList astrRows;
                 // Each type row becomes one '|'-joined line of its fifteen fields.
                 for (qsizetype i = 0; i < info.m_anDataType.size(); ++i) {
                     astrRows.append(QStringList{
                         info.m_astrTypeName[i], QString::number(info.m_anDataType[i]),
                         QString::number(info.m_anPrecision[i]), info.m_astrLiteralPrefix[i],
                         info.m_astrLiteralSuffix[i], info.m_astrCreateParams[i],
                         QString::number(info.m_anNullable[i]), QString::number(info.m_anCaseSensitive[i]),
                         QString::number(info.m_anSearchable[i]),
                         QString::number(info.m_anUnsignedAttribute[i]), QString::number(info.m_anMoney[i]),
                         QString::number(info.m_anAutoIncrement[i]), info.m_astrLocalTypeName[i],
                         QString::number(info.m_anMinimumScale[i]), QString::number(info.m_anMaximumScale[i])}
                                         .join(u'|'));
                 }
                 return astrRows;
             }});
    }
    for (const std::optional<QString>& strPattern :
         {std::optional<QString>(), std::optional<QString>("T"), std::optional<QString>("t"),
          std::optional<QString>("%"), std::optional<QString>("C_x"), std::optional<QString>("C\\_x"),
          std::optional<QString>("NOPE")}) {
        // value_or names the case only; the pattern itself goes to QueryTables as it is, nullopt
        // included.
        cases.append({"tables " + strPattern.value_or("(all)"), [strPattern](CDatabase& db) {
                          CODBCTableList tables(&db);
                          QStringList astrRows;
                          // A query that fails gives an empty list, the same as a query that finds
                          // nothing.
                          if (tables.QueryTables(strPattern)) {
                              for (; !tables.IsEOF(); tables.MoveNext()) {
                                  QStringList astrRow;
                                  for (QString* pValue :
                                       {&tables.m_strTableQualifier, &tables.m_strTableOwner,
                                        &tables.m_strTableName, &tables.m_strTableType, &tables.m_strRemarks})
                                      astrRow.append(tables.IsFieldNull(pValue) ? QStringLiteral("NULL")
                                                                                : *pValue);
                                  astrRows.append(astrRow.join(u'|'));
                              }
                          }
                          return astrRows;
                      }});
        cases.append({"privileges " + strPattern.value_or("(all)"), [strPattern](CDatabase& db) {
                          CODBCTablePrivileges privileges(&db);
                          QStringList astrRows;
                          // Only the table name is matched; the qualifier and owner are left open.
                          if (privileges.QueryPrivileges(std::nullopt, std::nullopt, strPattern)) {
                              for (; !privileges.IsEOF(); privileges.MoveNext()) {
                                  QStringList astrRow;
                                  for (QString* pValue :
                                       {&privileges.m_strTableQualifier, &privileges.m_strTableOwner,
                                        &privileges.m_strTableName, &privileges.m_strGrantor,
                                        &privileges.m_strGrantee, &privileges.m_strPrivilege,
                                        &privileges.m_strIsGrantable})
                                      astrRow.append(privileges.IsFieldNull(pValue) ? QStringLiteral("NULL")
                                                                                    : *pValue);
                                  astrRows.append(astrRow.join(u'|'));
                              }
                          }
                          return astrRows;
                      }});
    }
    // 2 is SQL_DATA_SOURCE_NAME; the other codes are compared as plain texts.
    cases.append({"information texts", [](CDatabase& db) {
                      QStringList astrTexts;
                      for (unsigned short nInfo :
                           {2,  6,  7,  10, 11, 13,  14,  16,  17,  18,    19,    20,    21,
                            25, 27, 29, 36, 37, 38,  39,  40,  41,  42,    45,    47,    73,
                            77, 87, 89, 90, 94, 103, 111, 113, 171, 10000, 10002, 10003, 10004})
                          astrTexts.append(QStringLiteral("%1=%2").arg(nInfo).arg(db.GetInfoText(nInfo)));
                      return astrTexts;
                  }});
    cases.append({"functions and transactions", [](CDatabase& db) {
                      QStringList astrAnswers;
                      // 0 and 999 ask for tables of answers: no function of their own.
                      for (unsigned short nFunction = 0; nFunction < 1100; ++nFunction) {
                          if (db.SupportsFunction(nFunction))
                              astrAnswers.append(QString::number(nFunction));
                      }
                      astrAnswers.append(db.CanTransact() ? "transactions" : "no transactions");
                      astrAnswers.append(db.IsConnectionDead() ? "dead" : "alive");
                      return astrAnswers;
                  }});

    // Each case runs on the SQLite API first and then on the driver.
    for (const CASE& c : cases) {
        const QStringList astrNative = c.answer(paths[0]);
        EXPECT_EQ(astrNative, c.answer(paths[1])) << c.strName.toStdString();
        // Every case must answer something, apart from the NOPE patterns and the type information
        // requests. For example, "tables NOPE" and "type information -11" may be empty.
        EXPECT_FALSE(astrNative.isEmpty() && !c.strName.contains("NOPE") && !c.strName.startsWith("type"))
            << c.strName.toStdString();
    }
}

TEST(CrossPathSqlite, FailuresReadTheSameOnBothPaths)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    CDatabase paths[2];
    Open(paths[0], strDsn, true);
    Open(paths[1], strDsn, false);
    // K=1 is inserted here so that the third statement below collides with it.
    paths[0].ExecuteSQL("CREATE TABLE T (K integer PRIMARY KEY NOT NULL, N integer NOT NULL)");
    paths[0].ExecuteSQL("INSERT INTO T (K, N) VALUES (1, 1)");

    // Turns a CDBException into its return code, SQL state, message and state text, or returns "no
    // failure" when nothing is thrown. Exceptions of any other type are not caught here.
    const auto failure = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const CDBException& e) {
            return QStringList{QString::number(e.m_nRetCode), e.GetSqlState(), e.m_strError,
                               e.m_strStateNativeOrigin};
        }
        return QStringList{"no failure"};
    };
    const QString strMissing = TestDataSources::ConfigFolder() + "/missing-folder/x.sqlite";
    // The statements cover a missing table, a syntax error, a duplicate key, NULL into a NOT NULL
    // column, text into the integer key, and two statements in one string. Each must fail on both
    // paths.
    for (const QString& strSql :
         {QStringLiteral("SELECT * FROM [NO_SUCH_TABLE]"), QStringLiteral("SELEC 1"),
          QStringLiteral("INSERT INTO T (K, N) VALUES (1, 2)"),
          QStringLiteral("INSERT INTO T (K, N) VALUES (2, NULL)"),
          QStringLiteral("INSERT INTO T (K, N) VALUES ('a', 2)"), QStringLiteral("SELECT 1; SELECT 2")}) {
        const QStringList astrNative = failure([&] { paths[0].ExecuteSQL(strSql); });
        EXPECT_EQ(astrNative, failure([&] { paths[1].ExecuteSQL(strSql); })) << strSql.toStdString();
        EXPECT_NE(astrNative.value(0), "no failure") << strSql.toStdString();
    }
    // The connect strings cover a file in a missing folder with and without NoCreat, and a data
    // source made unreachable. Each path's keyword is added after the string.
    for (const QString& strConnect :
         {"Driver=SQLite3;Database=" + strMissing + ";NoCreat=1;",
          "Driver=SQLite3;Database=" + strMissing + ";", "DSN=" + TestDataSources::AddUnreachable() + ";"}) {
        const QStringList astrNative = failure([&] {
            CDatabase db;
            // The return value of OpenEx is not checked; only a thrown exception counts as a
            // failure here.
            db.OpenEx(strConnect + "NativeSqlite=1;");
        });
        EXPECT_EQ(astrNative, failure([&] {
                      CDatabase db;
                      db.OpenEx(strConnect + "NativeSqlite=0;");
                  }))
            << strConnect.toStdString();
        EXPECT_EQ(astrNative.value(3), "State:HY000,Native:14,Origin:[SQLite]");
    }
}

TEST(CrossPathSqlite, TheEnvironmentAndTheDataSourceChooseThePath)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    // The variable is saved so that the last line can put it back for later tests.
    const QByteArray saved = qgetenv("TARVEX_SQLITE_PATH");
    struct CASE
    {
        const char* pEnvironment;
        QString strConnect;
        bool bNative;
    };
    // An empty variable and "native" choose the SQLite API, and "odbc" chooses the driver.
    // NativeSqlite in the connect string overrides the variable in either direction.
    const CASE cases[] = {
        {"", "DSN=" + strDsn + ";", true},
        {"native", "DSN=" + strDsn + ";", true},
        {"odbc", "DSN=" + strDsn + ";", false},
        {"odbc", "DSN=" + strDsn + ";NativeSqlite=1;", true},
        {"native", "DSN=" + strDsn + ";NativeSqlite=0;", false},
        // An option that only the driver knows keeps the data source on the driver.
        {"native", "DSN=" + strDsn + ";NoTXN=1;", false},
    };
    for (const CASE& c : cases) {
        qputenv("TARVEX_SQLITE_PATH", c.pEnvironment);
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(c.strConnect));
        EXPECT_EQ(db.IsNativeSqlite(), c.bNative) << c.pEnvironment << " " << c.strConnect.toStdString();
        // Whichever path is taken, information code 2 must give back the data source's name.
        EXPECT_EQ(db.GetInfoText(DATA_SOURCE_NAME), strDsn);
    }
    qputenv("TARVEX_SQLITE_PATH", saved);
}
