#include "platform/odbc/Recordset.h"

#include "Common/Format.h"

#include "tests/support/OdbcTest.h"

#include <QList>

#include <clocale>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A row of every field kind; S is read with 5 characters, L with 65536, B with m_nBinaryMax.
class CValues : public CRecordset
{
public:
    explicit CValues(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 7; }

    int m_nKey = 0;
    int m_nNumber = 0;
    QString m_strShort;
    QString m_strLong;
    TIMESTAMP_STRUCT m_date{};
    double m_dValue = 0;
    QByteArray m_bytes;
    int m_nBinaryMax = 16 << 20;

    QString GetDefaultSQL() override { return QStringLiteral("[T_VALUES]"); }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("[K]"), m_nKey);
        RFX_Long(pFX, QStringLiteral("[N]"), m_nNumber);
        RFX_Text(pFX, QStringLiteral("[S]"), m_strShort, 5);
        RFX_Text(pFX, QStringLiteral("[L]"), m_strLong, 65536);
        RFX_Date(pFX, QStringLiteral("[D]"), m_date);
        RFX_Double(pFX, QStringLiteral("[F]"), m_dValue);
        RFX_Binary(pFX, QStringLiteral("[B]"), m_bytes, m_nBinaryMax);
    }
};

QByteArray Bytes(qsizetype nSize)
{
    QByteArray bytes(nSize, '\0');
    for (qsizetype i = 0; i < nSize; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QString LongText(qsizetype nLength)
{
    QString str;
    str.reserve(nLength);
    for (qsizetype i = 0; i < nLength; ++i)
        str += QChar(char16_t(u'a' + i % 26));
    return str;
}

} // namespace

class CRecordsetTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const CSqlDialect& dialect = Db().GetDialect();
        Db().ExecuteSQL(
            QStringLiteral("CREATE TABLE T_VALUES (K %1 PRIMARY KEY NOT NULL, N %1, S %2, L %3, D %4, "
                           "F DOUBLE PRECISION, B %5)")
                .arg(dialect.TypeName(SQL_INTEGER), dialect.TypeName(SQL_VARCHAR, 40),
                     dialect.TypeName(SQL_LONGVARCHAR), dialect.TypeName(SQL_DATETIME),
                     dialect.TypeName(SQL_LONGVARBINARY)));
    }

    void Add(int nKey, int nNumber, const QString& strShort = {}, const QString& strLong = {})
    {
        CValues rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        rs.m_nKey = nKey;
        rs.m_nNumber = nNumber;
        rs.m_strShort = strShort;
        rs.m_strLong = strLong;
        rs.m_date = TIMESTAMP_STRUCT{2024, 5, 1, 12, 0, 0, 0};
        ASSERT_TRUE(rs.Update());
    }
};

TEST_P(CRecordsetTest, EveryFieldKindRoundTrips)
{
    const QString strText = QStringLiteral("Grüße € 中 😀 'quoted' [K] ? %1");
    const TIMESTAMP_STRUCT date{2024, 5, 1, 12, 30, 45, 0};
    const QByteArray bytes = Bytes(3 << 20); // several pieces of a piecewise read, zero bytes included
    {
        CValues rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
        rs.AddNew();
        rs.m_nKey = 1;
        rs.m_nNumber = -2147483647 - 1;
        rs.m_strShort = "ab'c";
        rs.m_strLong = strText;
        rs.m_date = date;
        rs.m_dValue = -1234.5625;
        rs.m_bytes = bytes;
        ASSERT_TRUE(rs.Update());
        rs.AddNew();
        rs.m_nKey = 2;
        rs.m_nNumber = 2147483647;
        ASSERT_TRUE(rs.Update());
    }
    CValues rs(&Db());
    rs.m_strSort = "[K]";
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nKey, 1);
    EXPECT_EQ(rs.m_nNumber, -2147483647 - 1);
    EXPECT_EQ(rs.m_strShort, "ab'c");
    EXPECT_EQ(rs.m_strLong, strText);
    EXPECT_EQ(rs.m_date, date);
    EXPECT_EQ(rs.m_dValue, -1234.5625);
    EXPECT_EQ(rs.m_bytes, bytes);
    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nNumber, 2147483647);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_THROW(rs.MoveNext(), CDBException);
}

TEST_P(CRecordsetTest, RowsInsertedManyToAStatementKeepEveryValueWhateverItsSize)
{
    // One statement is prepared and its parameter buffers reused while values grow, shrink, go
    // NULL and come back: every row must come back as it went in.
    const qsizetype anLengths[] = {0, 3, 300, 5000, 40000, 7, 0, 4001};
    std::vector<CNewRow> rows;
    {
        CValues rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        for (int nKey = 1; nKey <= 24; ++nKey) {
            const qsizetype nLength = anLengths[nKey % std::size(anLengths)];
            rs.AddNew();
            rs.m_nKey = nKey;
            rs.m_nNumber = nKey * 1000;
            rs.m_strLong = LongText(nLength);
            rs.m_bytes = nKey % 3 == 0 ? QByteArray() : Bytes(nLength);
            rs.m_date = TIMESTAMP_STRUCT{2024, 5, 1, 12, 0, static_cast<unsigned short>(nKey), 0};
            if (nKey % 4 == 0)
                rs.m_date = TIMESTAMP_STRUCT{}; // stored as NULL
            if (nKey % 5 == 0)
                rs.SetFieldNull(&rs.m_nNumber);
            rs.m_strShort = Format("s%d", nKey);
            rows.push_back(rs.TakeNewRow());
        }
        const std::span<const CNewRow> all(rows);
        // Chunks of 4 (one statement, run six times), then one more single row through Update.
        ASSERT_GE(rs.GetRowsPerInsert(), 4);
        for (size_t i = 0; i + 1 < all.size(); i += 4)
            rs.InsertRows(all.subspan(i, std::min<size_t>(4, all.size() - 1 - i)));
        rs.AddNew();
        rs.m_nKey = 24;
        rs.m_strLong = LongText(9);
        ASSERT_TRUE(rs.Update());
        EXPECT_THROW(rs.InsertRows(std::vector<CNewRow>(size_t(rs.GetRowsPerInsert()) + 1, rows.front())),
                     CDBException);
    }

    CValues rs(&Db());
    rs.m_strSort = "[K]";
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    for (int nKey = 1; nKey <= 23; ++nKey, rs.MoveNext()) {
        SCOPED_TRACE(nKey);
        ASSERT_FALSE(rs.IsEOF());
        const qsizetype nLength = anLengths[nKey % std::size(anLengths)];
        EXPECT_EQ(rs.m_nKey, nKey);
        EXPECT_EQ(rs.IsFieldNull(&rs.m_nNumber), nKey % 5 == 0);
        if (nKey % 5 != 0) {
            EXPECT_EQ(rs.m_nNumber, nKey * 1000);
        }
        EXPECT_EQ(rs.m_strShort, Format("s%d", nKey));
        EXPECT_EQ(rs.m_strLong, LongText(nLength));
        EXPECT_EQ(rs.m_bytes, nKey % 3 == 0 ? QByteArray() : Bytes(nLength));
        EXPECT_EQ(rs.IsFieldNull(&rs.m_date), nKey % 4 == 0);
    }
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_strLong, LongText(9));
}

TEST_P(CRecordsetTest, TextsAndBytesAreReadCutToTheirFieldLength)
{
    Add(1, 0, "abcdefgh", LongText(70000));
    Add(2, 0, QStringLiteral("abcd😀")); // the cut falls inside the surrogate pair
    // Characters of two, three and four bytes in UTF-8, across the pieces a long text is read in.
    QString strMixed;
    for (int i = 0; i < 3000; ++i)
        strMixed += QStringLiteral("é€😀x");
    Add(3, 0, QStringLiteral("ÄÖÜ€😀"), strMixed);
    Db().ExecuteSQL(QStringLiteral("UPDATE [T_VALUES] SET [F] = 0.5"));
    {
        CValues rs(&Db());
        rs.m_strSort = "[K]";
        rs.Open();
        EXPECT_EQ(rs.m_strShort, "abcde");
        EXPECT_EQ(rs.m_strLong, LongText(65536));
        rs.MoveNext();
        EXPECT_EQ(rs.m_strShort, "abcd");
        rs.MoveNext();
        EXPECT_EQ(rs.m_strShort, QStringLiteral("ÄÖÜ€"));
        EXPECT_EQ(rs.m_strLong, strMixed);
    }
    const QByteArray bytes = Bytes(5000);
    {
        CValues rs(&Db());
        rs.m_strFilter = "[K] = 1";
        rs.Open();
        rs.Edit();
        rs.m_bytes = bytes;
        ASSERT_TRUE(rs.Update());
    }
    CValues rs(&Db());
    rs.m_strFilter = "[K] = 1";
    rs.m_nBinaryMax = 1000;
    rs.Open();
    EXPECT_EQ(rs.m_bytes, bytes.left(1000));
}

// A syslog message may begin with U+FEFF; U+FFFE is what a text of swapped bytes begins with. Both
// are text to keep, never byte-order marks to act on, whichever way the rows are read.
TEST_P(CRecordsetTest, TextsThatBeginWithAByteOrderMarkReadAsStored)
{
    const QString strMarked = QChar(0xFEFF) + QStringLiteral("<13>1 msg");
    const QString strSwapped = QChar(0xFFFE) + QStringView(u"\u4100\u4200").toString();
    Add(1, 0, strMarked.left(5), strMarked);
    Add(2, 0, strSwapped, strSwapped);
    for (const bool bNative : {true, false}) {
        SCOPED_TRACE(bNative ? "client library" : "ODBC driver");
        CDatabase reader;
        const QString strPath =
            QStringLiteral("%1=%2;").arg(IsPg() ? "NativePg" : "NativeSqlite").arg(int(bNative));
        ASSERT_TRUE(reader.OpenEx(Connect() + strPath, CDatabase::noOdbcDialog));
        ASSERT_EQ(IsPg() ? reader.IsNativePostgres() : reader.IsNativeSqlite(), bNative);
        CValues rs(&reader);
        rs.m_strSort = "[K]";
        rs.Open();
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.m_strShort, strMarked.left(5));
        EXPECT_EQ(rs.m_strLong, strMarked);
        rs.MoveNext();
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.m_strShort, strSwapped);
        EXPECT_EQ(rs.m_strLong, strSwapped);
    }
}

TEST_P(CRecordsetTest, NullReadsAsTheClearedValueWithItsNullFlag)
{
    Db().ExecuteSQL("INSERT INTO [T_VALUES] ([K]) VALUES (1)");
    {
        // Written NULL: a field marked null, and the all-zero date.
        CValues rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open();
        rs.AddNew();
        rs.m_nKey = 2;
        rs.m_nNumber = 5;
        rs.SetFieldNull(&rs.m_nNumber);
        ASSERT_TRUE(rs.Update());
    }
    CValues rs(&Db());
    rs.m_strSort = "[K]";
    rs.Open();
    // Row 1 holds nothing but its key.
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_nKey));
    for (const void* pField : std::initializer_list<const void*>{&rs.m_nNumber, &rs.m_strLong, &rs.m_date,
                                                                 &rs.m_dValue, &rs.m_bytes})
        EXPECT_TRUE(rs.IsFieldNull(pField));
    EXPECT_EQ(rs.m_nNumber, 0);
    EXPECT_EQ(rs.m_strLong, "");
    EXPECT_EQ(rs.m_date, TIMESTAMP_STRUCT{});
    EXPECT_EQ(rs.m_dValue, 0.0);
    EXPECT_TRUE(rs.m_bytes.isEmpty());
    // Row 2: the field marked null and the zero date are NULL; empty values are values.
    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_nNumber));
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_date));
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_strLong));
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_dValue));
    rs.MoveNext();
    // Past the last row every field is null.
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_nKey));
}

TEST_P(CRecordsetTest, DefaultStatementSelectsTheBoundNamesWithFilterAndSort)
{
    for (int nKey = 1; nKey <= 4; ++nKey)
        Add(nKey, nKey * 10);
    CValues rs(&Db());
    rs.m_strFilter = "[N] > 10";
    rs.m_strSort = "[N] DESC";
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    EXPECT_EQ(rs.GetSQL(),
              "SELECT [K],[N],[S],[L],[D],[F],[B] FROM [T_VALUES] WHERE [N] > 10 ORDER BY [N] DESC");
    QList<int> anKeys;
    for (; !rs.IsEOF(); rs.MoveNext())
        anKeys.append(rs.m_nKey);
    EXPECT_EQ(anKeys, QList<int>({4, 3, 2}));

    // A filter completes a given SELECT; Requery runs it again with the filter of the moment.
    rs.m_strSort.clear();
    rs.m_strFilter = "[K] = 2";
    rs.Open(CRecordset::dynaset, "SELECT * FROM [T_VALUES]", CRecordset::readOnly);
    EXPECT_EQ(rs.GetSQL(), "SELECT * FROM [T_VALUES] WHERE [K] = 2");
    EXPECT_EQ(rs.m_nNumber, 20);
    rs.m_strFilter = "[K] = 3";
    rs.Requery();
    EXPECT_EQ(rs.m_nNumber, 30);
    rs.m_strFilter = "1=2";
    rs.Requery();
    EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
}

TEST_P(CRecordsetTest, EditWritesOnlyWhatChanged)
{
    Add(1, 10, "abc", LongText(70000));
    CValues rs(&Db());
    rs.Open();
    rs.Edit();
    EXPECT_FALSE(rs.Update()); // nothing changed, nothing written
    rs.Edit();
    rs.m_nNumber = 11;
    EXPECT_TRUE(rs.Update());
    rs.Close();

    // The long text, read cut to 65536 characters, kept its whole length in the row.
    CValues check(&Db());
    check.m_nFields = 1;
    class CLength : public CRecordset
    {
    public:
        explicit CLength(CDatabase* p) : CRecordset(p) { m_nFields = 2; }
        int m_nNumber = 0, m_nLength = 0;
        void DoFieldExchange(CFieldExchange* pFX) override
        {
            pFX->SetFieldType(CFieldExchange::outputColumn);
            RFX_Long(pFX, "n", m_nNumber);
            RFX_Long(pFX, "l", m_nLength);
        }
    } length(&Db());
    length.Open(CRecordset::snapshot, "SELECT [N], LENGTH([L]) FROM [T_VALUES]");
    EXPECT_EQ(length.m_nNumber, 11);
    EXPECT_EQ(length.m_nLength, 70000);
    // A recordset whose field count does not match its fields refuses to open.
    EXPECT_THROW(check.Open(), CDBException);
}

TEST_P(CRecordsetTest, RowsAreDeletedAtTheCursorInsideATransaction)
{
    for (int nKey = 1; nKey <= 5; ++nKey)
        Add(nKey, nKey);
    Db().SetAutoCommit(false);
    Db().BeginTrans();
    CValues rs(&Db());
    rs.m_strFilter = "[N] <= 4";
    rs.m_strSort = "[K]";
    rs.Open();
    int nDeleted = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.Delete();
        EXPECT_TRUE(rs.IsDeleted());
        ++nDeleted;
    }
    EXPECT_EQ(nDeleted, 4);
    EXPECT_TRUE(Db().CommitTrans());
    rs.m_strFilter.clear();
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nKey, 5);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(CRecordsetTest, ValuesTravelAsParametersNeverAsStatementText)
{
    const QString strHostile = "x'); DROP TABLE T_VALUES; --";
    Add(1, 1, "[K]", strHostile);
    CValues rs(&Db());
    rs.Open();
    EXPECT_EQ(rs.m_strLong, strHostile);
    EXPECT_EQ(rs.m_strShort, "[K]");
}

namespace {

// CValues with two parameters after its columns: a text and a number.
class CValuesByParameter : public CValues
{
public:
    explicit CValuesByParameter(CDatabase* pDatabase) : CValues(pDatabase) { m_nParams = 2; }

    QString m_strShortParam;
    int m_nNumberParam = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        CValues::DoFieldExchange(pFX);
        pFX->SetFieldType(CFieldExchange::param);
        RFX_Text(pFX, QStringLiteral("[S]"), m_strShortParam);
        RFX_Long(pFX, QStringLiteral("[N]"), m_nNumberParam);
    }
};

} // namespace

TEST_P(CRecordsetTest, FilterValuesTravelAsParametersTakenAtEveryOpenAndRequery)
{
    Add(1, 10, "O'Hara");
    Add(2, 20, "O'Hara");
    Add(3, 30, "x' OR '1'='1");
    CValuesByParameter rs(&Db());
    rs.m_strFilter = "([S] = ?) AND ([N] >= ?)";
    rs.m_strShortParam = "O'Hara";
    rs.m_nNumberParam = 20;
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    EXPECT_EQ(rs.GetSQL(),
              "SELECT [K],[N],[S],[L],[D],[F],[B] FROM [T_VALUES] WHERE ([S] = ?) AND ([N] >= ?)");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nKey, 2);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    // A value that would change the statement's meaning if it were part of the text is just a value.
    rs.m_strShortParam = "x' OR '1'='1";
    rs.m_nNumberParam = 0;
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nKey, 3);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    // The number of parameters listed must be the number declared.
    CValuesByParameter wrong(&Db());
    wrong.m_nParams = 1;
    wrong.m_strFilter = "([S] = ?) AND ([N] >= ?)";
    try {
        wrong.Open();
        ADD_FAILURE() << "opened with a parameter count that does not match";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, CDBException::DB_ERROR_FIELD_SCHEMA_MISMATCH);
    }
}

TEST_P(CRecordsetTest, StatementTextBeyondAsciiReachesTheDriverWhole)
{
    Add(1, 1, QStringLiteral("Grüß"));
    // Under the C locale, where the driver manager would narrow a wide statement to ASCII.
    const std::string strLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    CDatabase db;
    db.OpenEx(Connect(), CDatabase::noOdbcDialog);
    CValues rs(&db);
    rs.m_strFilter = QStringLiteral("[S] = 'Grüß'");
    rs.Open();
    std::setlocale(LC_CTYPE, strLocale.c_str());
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_nKey, 1);
}

TEST_P(CRecordsetTest, WritesOutsideTheirStateFail)
{
    Add(1, 1);
    CValues rs(&Db());
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    try {
        rs.AddNew();
        FAIL() << "a read-only recordset appended";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, CDBException::DB_ERROR_RECORDSET_READONLY);
    }
    EXPECT_THROW(rs.Update(), CDBException);

    // A row that went away after it was read.
    rs.Open();
    Db().ExecuteSQL("DELETE FROM [T_VALUES]");
    rs.Edit();
    rs.m_nNumber = 2;
    try {
        rs.Update();
        FAIL() << "the update of a missing row succeeded";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, CDBException::DB_ERROR_NO_ROWS_AFFECTED);
    }
    rs.MoveNext();
    EXPECT_THROW(rs.Edit(), CDBException); // no current row
}

TEST_P(CRecordsetTest, DialectTextsWorkOnTheDriver)
{
    Add(1, 1, "50%_x");
    Add(2, 2, "50abx");
    Add(3, 3, "Mixed");
    const CSqlDialect& dialect = Db().GetDialect();
    const auto keys = [&](const QString& strFilter, const QString& strSort = "[K]") {
        CValues rs(&Db());
        rs.m_strFilter = strFilter;
        rs.m_strSort = strSort;
        rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
        QList<int> anKeys;
        for (; !rs.IsEOF(); rs.MoveNext())
            anKeys.append(rs.m_nKey);
        return anKeys;
    };
    // "%" and "_" of a value are taken literally.
    EXPECT_EQ(keys("[S] LIKE '%" + dialect.EscapeLike(u"%_") + "%'" + dialect.LikeEscapeClause()),
              QList<int>({1}));
    EXPECT_EQ(keys("[S] LIKE '50%'"), QList<int>({1, 2}));
    EXPECT_EQ(keys(dialect.CaseInsensitiveLike(u"[S]", u"'mIX%'")), QList<int>({3}));
    // The row limit goes at the end of the statement here.
    ASSERT_EQ(dialect.GetRowLimitForm(), CSqlDialect::RowLimitForm::Limit);
    EXPECT_EQ(keys("1=1", "[K] DESC " + dialect.RowLimit(2)), QList<int>({3, 2}));
}

// ---- Reading while the rows come from the database --------------------------------------------------

namespace {

// Numbers of a statement, one or two per row.
class CNumbers : public CRecordset
{
public:
    CNumbers(CDatabase* pDatabase, int nColumns) : CRecordset(pDatabase), m_anValues(size_t(nColumns))
    {
        m_nFields = nColumns;
    }
    std::vector<int> m_anValues;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        for (int& nValue : m_anValues)
            RFX_Long(pFX, QStringLiteral("n"), nValue);
    }
};

int Count(CDatabase& db)
{
    CNumbers count(&db, 1);
    count.Open(CRecordset::snapshot, "SELECT COUNT(*) FROM [T_VALUES]", CRecordset::readOnly);
    return count.m_anValues[0];
}

// Keys, or keys and numbers, of the rows from the current one to the end.
QList<int> Rest(CValues& rs, bool bNumbers = false)
{
    QList<int> anValues;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        anValues.append(rs.m_nKey);
        if (bNumbers)
            anValues.append(rs.m_nNumber);
    }
    return anValues;
}

// A text whose every 97th character is outside the BMP (two units, which a cut must not split).
QString TextWithPairs(qsizetype nUnits)
{
    QString str;
    str.reserve(nUnits);
    while (str.size() < nUnits) {
        if (str.size() % 97 == 96 && str.size() + 2 <= nUnits)
            str += QStringLiteral("\U0001F600");
        else
            str += QChar(char16_t(u'a' + str.size() % 26));
    }
    return str;
}

// The text as a field of nMax characters reads it.
QString Cut(const QString& str, qsizetype nMax)
{
    QString strCut = str.left(nMax);
    if (str.size() > nMax && strCut.back().isHighSurrogate())
        strCut.chop(1);
    return strCut;
}

} // namespace

TEST_P(CRecordsetTest, AReadThatIsClosedOrOnItsLastRowHoldsNothingBack)
{
    for (int nKey = 1; nKey <= 5; ++nKey)
        Add(nKey, nKey * 10);
    // Another connection that gives up on a lock at once rather than waiting for it.
    CDatabase other;
    ASSERT_TRUE(other.OpenEx(Connect() + (IsPg() ? QString() : QStringLiteral("Timeout=100;")),
                             CDatabase::noOdbcDialog));

    CValues rs(&Db());
    rs.m_strSort = "[K]";
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    rs.MoveNext();
    ASSERT_EQ(rs.m_nKey, 2);
    rs.Close();
    other.ExecuteSQL("DELETE FROM [T_VALUES] WHERE [K] = 5");
    // The same statement again starts at the first row.
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    EXPECT_EQ(Rest(rs), QList<int>({1, 2, 3, 4}));

    // Standing on its only row, as a read by key or a read mark leaves it.
    rs.m_strFilter = "[K] = 3";
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    other.ExecuteSQL("UPDATE [T_VALUES] SET [N] = 0 WHERE [K] = 3");
    EXPECT_EQ(rs.m_nNumber, 30);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    // Read in part and closed, nothing on the connection uses the table any more.
    rs.m_strFilter.clear();
    rs.Requery();
    rs.MoveNext();
    rs.Close();
    Db().ExecuteSQL("DROP TABLE [T_VALUES]");
}

TEST_P(CRecordsetTest, RecordsetsOpenTogetherOnOneConnectionEachReadTheirOwnRows)
{
    for (int nKey = 1; nKey <= 6; ++nKey)
        Add(nKey, nKey * 10);
    CValues up(&Db()), down(&Db()), again(&Db());
    up.m_strSort = again.m_strSort = "[K]";
    down.m_strSort = "[K] DESC";
    up.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    down.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    // The same statement as the first one, while that one is open.
    again.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    QList<int> anUp, anDown, anAgain;
    while (!up.IsEOF() || !down.IsEOF() || !again.IsEOF()) {
        // Each at its own pace: two rows of one for every row of the others.
        for (int i = 0; i < 2 && !up.IsEOF(); ++i, up.MoveNext())
            anUp.append(up.m_nKey);
        if (!down.IsEOF()) {
            anDown.append(down.m_nKey);
            down.MoveNext();
        }
        if (!again.IsEOF()) {
            anAgain.append(again.m_nKey);
            again.MoveNext();
        }
    }
    EXPECT_EQ(anUp, QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(anDown, QList<int>({6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(anAgain, anUp);
}

TEST_P(CRecordsetTest, WritesDuringAReadAreStoredAtOnceAndTheReadKeepsTheRowsItBeganWith)
{
    for (int nKey = 1; nKey <= 5; ++nKey)
        Add(nKey, nKey * 10);
    CDatabase other;
    ASSERT_TRUE(other.OpenEx(Connect(), CDatabase::noOdbcDialog));
    CValues rs(&Db());
    rs.m_strSort = "[K]";
    rs.Open(CRecordset::dynaset);
    QList<int> anRead;
    int nDeleted = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        anRead << rs.m_nKey << rs.m_nNumber;
        if (rs.m_nKey == 2) {
            Db().ExecuteSQL("UPDATE [T_VALUES] SET [N] = 0");
            Db().ExecuteSQL("INSERT INTO [T_VALUES] ([K], [N]) VALUES (9, 90)");
            EXPECT_EQ(Count(other), 5);
        }
        // Every other row deleted as it is read, as a purge deletes: each delete is stored at once.
        if (rs.m_nKey % 2 == 1) {
            rs.Delete();
            ++nDeleted;
            EXPECT_EQ(Count(other), (rs.m_nKey < 2 ? 5 : 6) - nDeleted) << rs.m_nKey;
        }
    }
    EXPECT_EQ(anRead, QList<int>({1, 10, 2, 20, 3, 30, 4, 40, 5, 50}));
    CValues check(&other);
    check.m_strSort = "[K]";
    check.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    EXPECT_EQ(Rest(check, true), QList<int>({2, 0, 4, 0, 9, 90}));
}

TEST_P(CRecordsetTest, AStatementThatFailsPartWayNeverEndsAsIfItHadNoMoreRows)
{
    for (int nKey = 1; nKey <= 4; ++nKey)
        Add(nKey, nKey);
    // The absolute value of the smallest 64-bit integer fails on both systems, at the third row.
    CNumbers rs(&Db(), 2);
    QList<int> anKeys;
    try {
        rs.Open(CRecordset::forwardOnly,
                "SELECT [K], ABS(-9223372036854775805 - [K]) FROM [T_VALUES] ORDER BY [K]",
                CRecordset::readOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            anKeys.append(rs.m_anValues[0]);
        ADD_FAILURE() << "every row read";
    } catch (const CDBException&) {
    }
    // The rows before the failure may have come (SQLite hands them out as it steps), never more.
    EXPECT_LE(anKeys.size(), 2);
    EXPECT_EQ(anKeys, QList<int>({1, 2}).mid(0, anKeys.size()));
    // The connection goes on.
    EXPECT_EQ(Count(Db()), 4);
}

TEST_P(CRecordsetTest, LongTextsAndNullsReadWholeOrCutWhateverCameBefore)
{
    // Lengths around the sizes a text is first read in, and far beyond; NULLs between them.
    const qsizetype anLengths[] = {0,    100000, 1,     -1, 255,   256,   257,   8190, -1,
                                   8191, 16384,  16385, 3,  65536, 65537, 70001, 0,    200000};
    class CTexts : public CRecordset
    {
    public:
        explicit CTexts(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 4; }
        int m_nKey = 0;
        QString m_strWhole, m_strCut, m_strShort;

    protected:
        void DoFieldExchange(CFieldExchange* pFX) override
        {
            pFX->SetFieldType(CFieldExchange::outputColumn);
            RFX_Long(pFX, QStringLiteral("[K]"), m_nKey);
            RFX_Text(pFX, QStringLiteral("[L]"), m_strWhole, 300000);
            RFX_Text(pFX, QStringLiteral("[L]"), m_strCut, 65536);
            RFX_Text(pFX, QStringLiteral("[L]"), m_strShort, 300);
        }
    };
    {
        CValues rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        for (size_t i = 0; i < std::size(anLengths); ++i) {
            rs.AddNew();
            rs.m_nKey = int(i);
            if (anLengths[i] < 0)
                rs.SetFieldNull(&rs.m_strLong);
            else
                rs.m_strLong = TextWithPairs(anLengths[i]);
            ASSERT_TRUE(rs.Update());
        }
    }
    CTexts rs(&Db());
    rs.Open(CRecordset::forwardOnly, "SELECT [K], [L], [L], [L] FROM [T_VALUES] ORDER BY [K]",
            CRecordset::readOnly);
    for (size_t i = 0; i < std::size(anLengths); ++i, rs.MoveNext()) {
        SCOPED_TRACE(anLengths[i]);
        ASSERT_FALSE(rs.IsEOF());
        ASSERT_EQ(rs.m_nKey, int(i));
        if (anLengths[i] < 0) {
            for (const QString* pText : {&rs.m_strWhole, &rs.m_strCut, &rs.m_strShort}) {
                EXPECT_TRUE(rs.IsFieldNull(pText));
                EXPECT_TRUE(pText->isEmpty());
            }
            continue;
        }
        const QString str = TextWithPairs(anLengths[i]);
        EXPECT_FALSE(rs.IsFieldNull(&rs.m_strWhole));
        EXPECT_EQ(rs.m_strWhole.size(), str.size());
        EXPECT_TRUE(rs.m_strWhole == str);
        EXPECT_TRUE(rs.m_strCut == Cut(str, 65536));
        EXPECT_EQ(rs.m_strShort, Cut(str, 300));
    }
    EXPECT_TRUE(rs.IsEOF());
}

TARVEX_INSTANTIATE_ODBC_TEST(CRecordsetTest);
