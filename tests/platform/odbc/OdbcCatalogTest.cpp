/*
 * Tests the ODBC catalog recordsets on each test backend through COdbcTest's connection.
 * CODBCTypeInfo lists the driver's types into parallel lists, optionally limited to one SQL type
 * code. CODBCTableList finds tables by name without regard to case and describes a row as text
 * lines. CODBCTablePrivileges reads the grants on the connection's tables. A separate test checks
 * the static helpers that turn catalog numbers into display text.
 */
#include "platform/odbc/OdbcCatalog.h"

#include "tests/support/OdbcTest.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to COdbcTest; it exists so the tests can be instantiated under their own name.
class COdbcCatalogTest : public COdbcTest
{
};

} // namespace

TEST_P(COdbcCatalogTest, TypeInfoListsEveryTypeOfTheDriver)
{
    CODBCTypeInfo all(&Db());
    ASSERT_TRUE(all.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly));
    // ReadAll gathers every row into parallel lists, one entry per type row, which is what the
    // size checks below rely on.
    EXPECT_TRUE(all.ReadAll());
    const qsizetype nRows = all.GetDataTypeList().size();
    EXPECT_GT(nRows, 10);
    for (const QList<int>* pList : {&all.m_anAutoIncrement, &all.m_anPrecision, &all.m_anSearchable})
        EXPECT_EQ(pList->size(), nRows);
    EXPECT_EQ(all.GetTypeNameList().size(), nRows);
    EXPECT_EQ(all.GetCreateParamsList().size(), nRows);
    // These are the standard ODBC codes SQL_INTEGER, SQL_VARCHAR, SQL_LONGVARCHAR and
    // SQL_LONGVARBINARY.
    for (int nType : {4, 12, -1, -4})
        EXPECT_TRUE(all.GetDataTypeList().contains(nType)) << nType;
    // Uses the first row with SQL_VARCHAR; its name and precision sit at the same index in the
    // other lists.
    const qsizetype nVarchar = all.GetDataTypeList().indexOf(12);
    EXPECT_EQ(all.GetTypeNameList()[nVarchar], "varchar");
    EXPECT_EQ(all.m_anPrecision[nVarchar], 255);
    // Both drivers leave UNSIGNED_ATTRIBUTE NULL for their text types: it reads as -1.
    EXPECT_EQ(all.m_anUnsignedAttribute[nVarchar], -1);

    // One type asked for: only its rows.
    CODBCTypeInfo integer(&Db());
    // Set before Open so the query asks the driver for SQL_INTEGER rows only.
    integer.m_nRequestedType = 4;
    ASSERT_TRUE(integer.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly));
    integer.ReadAll();
    EXPECT_FALSE(integer.GetDataTypeList().isEmpty());
    for (int nType : integer.GetDataTypeList())
        EXPECT_EQ(nType, 4);
}

TEST_P(COdbcCatalogTest, TableListFindsTablesWhateverTheCaseOfTheirNames)
{
    // PostgreSQL keeps this one as "t_catalog".
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE T_Catalog(A integer)"));
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE T_OTHER(A integer)"));

    CODBCTableList one(&Db());
    // Asked for in upper case, the table is still found exactly once, whichever case the backend
    // stored it in.
    one.OpenTable(QStringLiteral("T_CATALOG"));
    EXPECT_EQ(one.m_astrNames.size(), 1);
    EXPECT_TRUE(one.TableExists(QStringLiteral("T_Catalog")));
    EXPECT_TRUE(one.TableExists(QStringLiteral("t_catalog")));
    EXPECT_FALSE(one.TableExists(QStringLiteral("T_OTHER")));
    EXPECT_EQ(one.m_astrTypes, QStringList{"TABLE"});

    CODBCTableList all(&Db());
    all.OpenAll();
    EXPECT_TRUE(all.TableExists(QStringLiteral("T_CATALOG")));
    EXPECT_TRUE(all.TableExists(QStringLiteral("t_other")));
    EXPECT_FALSE(all.TableExists(QStringLiteral("T_MISSING")));

    QStringList astrLines;
    one.DescribeRow(0, astrLines);
    ASSERT_EQ(astrLines.size(), 6);
    // The name is lowered because its stored case differs between the backends.
    EXPECT_EQ(astrLines[0].toLower(), "table ......: t_catalog");
    EXPECT_EQ(astrLines[1], "Type .......: TABLE");
    // Qualifier, owner and remarks vary by backend, so only their labels are checked; the last
    // line is the "-" separator.
    EXPECT_TRUE(astrLines[2].startsWith(QStringLiteral("Qualifier ..: ")));
    EXPECT_TRUE(astrLines[3].startsWith(QStringLiteral("Owner ......: ")));
    EXPECT_TRUE(astrLines[4].startsWith(QStringLiteral("Remarks ....: ")));
    EXPECT_EQ(astrLines[5], "-");

    CODBCTableList none(&Db());
    // A table that does not exist yields empty lists rather than an exception.
    none.OpenTable(QStringLiteral("T_MISSING"));
    EXPECT_TRUE(none.m_astrNames.isEmpty());
}

TEST_P(COdbcCatalogTest, TablePrivilegesListTheConnectionsTables)
{
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE T_Granted(A integer)"));
    CODBCTablePrivileges privileges(&Db());
    // ReadAll is called without an explicit Open, and the grantee list stays parallel to the table
    // names.
    EXPECT_TRUE(privileges.ReadAll());
    EXPECT_TRUE(privileges.m_astrTableName.contains(QStringLiteral("t_granted"), Qt::CaseInsensitive));
    EXPECT_TRUE(privileges.m_astrPrivilege.contains(QStringLiteral("INSERT")));
    EXPECT_EQ(privileges.m_astrGrantee.size(), privileges.m_astrTableName.size());
}

TARVEX_INSTANTIATE_ODBC_TEST(COdbcCatalogTest);

TEST(OdbcCatalog, TypeInfoTexts)
{
    EXPECT_EQ(CODBCTypeInfo::TypeText(-11), "SQL_GUID");
    EXPECT_EQ(CODBCTypeInfo::TypeText(-4), "SQL_LONGVARBINARY");
    EXPECT_EQ(CODBCTypeInfo::TypeText(9), "SQL_DATETIME");
    EXPECT_EQ(CODBCTypeInfo::TypeText(12), "SQL_VARCHAR");
    // Codes without a name come out as "Unknown (n)".
    EXPECT_EQ(CODBCTypeInfo::TypeText(0), "Unknown (0)");
    EXPECT_EQ(CODBCTypeInfo::TypeText(93), "Unknown (93)");

    // SearchableText maps 0 to 3 to these texts in order; 4 lies past the end.
    const char* const searchable[] = {"Unsearchable", "Like only", "All except like", "Searchable"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CODBCTypeInfo::SearchableText(i), searchable[i]);
    EXPECT_EQ(CODBCTypeInfo::SearchableText(4), "Unknown (4)");

    EXPECT_EQ(CODBCTypeInfo::NullableText(0), "No");
    EXPECT_EQ(CODBCTypeInfo::NullableText(2), "Unknown");
    // NullableText names 0 and 2; a value outside its range, such as -1, is shown with its number.
    EXPECT_EQ(CODBCTypeInfo::NullableText(-1), "Unknown (-1)");
    // -1 is how a NULL reads (see the UNSIGNED_ATTRIBUTE check above), so these helpers show it as
    // empty; FlagText turns any nonzero value, such as 7, into "Yes".
    EXPECT_EQ(CODBCTypeInfo::YesNoText(-1), "");
    EXPECT_EQ(CODBCTypeInfo::YesNoText(1), "Yes");
    EXPECT_EQ(CODBCTypeInfo::YesNoText(2), "Unknown (2)");
    EXPECT_EQ(CODBCTypeInfo::NumberText(-1), "");
    EXPECT_EQ(CODBCTypeInfo::NumberText(255), "255");
    EXPECT_EQ(CODBCTypeInfo::FlagText(-1), "");
    EXPECT_EQ(CODBCTypeInfo::FlagText(0), "No");
    EXPECT_EQ(CODBCTypeInfo::FlagText(7), "Yes");
}
