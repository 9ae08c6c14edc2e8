/*
 * Three recordsets over the driver's catalog calls: the types a source supports, its tables, and
 * the privileges on its tables. Each binds its result columns in DoFieldExchange, passes stored
 * arguments to its statement's catalog call in ExecuteStatement, and copies the rows into parallel
 * lists in ReadAll, one list per column, so index i in every list is one row. The query methods
 * first store the catalog call's arguments and then open the recordset. The type info's static
 * helpers turn its codes into text, with -1 standing for a null column.
 */
#include "platform/odbc/OdbcCatalog.h"

#include "platform/odbc/Backend.h"
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcApi.h"

namespace {

// Catalog texts are names and remarks; longer ones are read cut.
constexpr int CATALOG_TEXT = 1024;

// The text for a code with no name of its own: 42 gives "Unknown (42)".
QString Unknown(int nValue)
{
    return QStringLiteral("Unknown (%1)").arg(nValue);
}

} // namespace

// ---- CODBCTypeInfo ------------------------------------------------------------------------------

CODBCTypeInfo::CODBCTypeInfo(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    // Must equal the number of RFX calls in DoFieldExchange, one per column of the result.
    m_nFields = 15;
}

void CODBCTypeInfo::DoFieldExchange(CFieldExchange* pFX)
{
    // The columns of SQLGetTypeInfo's result, by position.
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("type_name"), m_strTypeName, CATALOG_TEXT);
    RFX_Int(pFX, QStringLiteral("data_type"), m_nDataType);
    RFX_Long(pFX, QStringLiteral("precision"), m_nPrecision);
    RFX_Text(pFX, QStringLiteral("literal_prefix"), m_strLiteralPrefix, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("literal_suffix"), m_strLiteralSuffix, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("create_params"), m_strCreateParams, CATALOG_TEXT);
    RFX_Int(pFX, QStringLiteral("nullable"), m_nNullable);
    RFX_Int(pFX, QStringLiteral("case_sensitive"), m_nCaseSensitive);
    RFX_Int(pFX, QStringLiteral("searchable"), m_nSearchable);
    RFX_Int(pFX, QStringLiteral("unsigned_attribute"), m_nUnsignedAttribute);
    RFX_Int(pFX, QStringLiteral("money"), m_nMoney);
    RFX_Int(pFX, QStringLiteral("auto_increment"), m_nAutoIncrement);
    RFX_Text(pFX, QStringLiteral("local_type_name"), m_strLocalTypeName, CATALOG_TEXT);
    RFX_Int(pFX, QStringLiteral("minimum_scale"), m_nMinimumScale);
    RFX_Int(pFX, QStringLiteral("maximum_scale"), m_nMaximumScale);
}

// The result holds the driver's rows for m_nRequestedType, so that member has to be set before the
// recordset opens.
void CODBCTypeInfo::ExecuteStatement(CBackendStatement& statement)
{
    statement.TypeInfo(m_nRequestedType);
}

// Clears every list, then copies each row from the current one to the end, appending one entry to
// every list, so all fifteen lists keep the same length.
BOOL CODBCTypeInfo::ReadAll()
{
    for (QStringList* pList : {&m_astrCreateParams, &m_astrLiteralPrefix, &m_astrLiteralSuffix,
                               &m_astrLocalTypeName, &m_astrTypeName})
        pList->clear();
    for (QList<int>* pList :
         {&m_anAutoIncrement, &m_anCaseSensitive, &m_anDataType, &m_anMaximumScale, &m_anMinimumScale,
          &m_anMoney, &m_anNullable, &m_anSearchable, &m_anUnsignedAttribute, &m_anPrecision})
        pList->clear();
    while (!IsEOF()) {
        // These four columns may be null. A null is stored as -1, which YesNoText, NumberText and
        // FlagText turn into an empty text.
        for (int* pValue : {&m_nAutoIncrement, &m_nMaximumScale, &m_nMinimumScale, &m_nUnsignedAttribute}) {
            if (IsFieldNull(pValue))
                *pValue = -1;
        }
        m_astrCreateParams.append(m_strCreateParams);
        m_astrLiteralPrefix.append(m_strLiteralPrefix);
        m_astrLiteralSuffix.append(m_strLiteralSuffix);
        m_astrLocalTypeName.append(m_strLocalTypeName);
        m_astrTypeName.append(m_strTypeName);
        m_anAutoIncrement.append(m_nAutoIncrement);
        m_anCaseSensitive.append(m_nCaseSensitive);
        m_anDataType.append(m_nDataType);
        m_anMaximumScale.append(m_nMaximumScale);
        m_anMinimumScale.append(m_nMinimumScale);
        m_anMoney.append(m_nMoney);
        m_anNullable.append(m_nNullable);
        m_anSearchable.append(m_nSearchable);
        m_anUnsignedAttribute.append(m_nUnsignedAttribute);
        m_anPrecision.append(m_nPrecision);
        // Fetches the next row into the bound fields, or reaches the end, which stops the loop.
        MoveNext();
    }
    return IsEOF();
}

// Looks up the code in NAMES by linear search: 4 gives "SQL_INTEGER", while 0 is not in the table
// and gives "Unknown (0)".
QString CODBCTypeInfo::TypeText(int nSqlType)
{
    struct Name
    {
        int nType;
        const char* pName;
    };
    static constexpr Name NAMES[] = {
        {-11, "SQL_GUID"},     {-10, "SQL_WLONGVARCHAR"}, {-9, "SQL_WVARCHAR"},    {-8, "SQL_WCHAR"},
        {-7, "SQL_BIT"},       {-6, "SQL_TINYINT"},       {-5, "SQL_BIGINT"},      {-4, "SQL_LONGVARBINARY"},
        {-3, "SQL_VARBINARY"}, {-2, "SQL_BINARY"},        {-1, "SQL_LONGVARCHAR"}, {1, "SQL_CHAR"},
        {2, "SQL_NUMERIC"},    {3, "SQL_DECIMAL"},        {4, "SQL_INTEGER"},      {5, "SQL_SMALLINT"},
        {6, "SQL_FLOAT"},      {7, "SQL_REAL"},           {8, "SQL_DOUBLE"},       {9, "SQL_DATETIME"},
        {10, "SQL_INTERVAL"},  {11, "SQL_TIMESTAMP"},     {12, "SQL_VARCHAR"},
    };
    for (const Name& name : NAMES) {
        if (name.nType == nSqlType)
            return QString::fromLatin1(name.pName);
    }
    return Unknown(nSqlType);
}

// Only the values 0 to 3 have names; any other value shows its number.
QString CODBCTypeInfo::SearchableText(int nValue)
{
    switch (nValue) {
    case 0:
        return QStringLiteral("Unsearchable");
    case 1:
        return QStringLiteral("Like only");
    case 2:
        return QStringLiteral("All except like");
    case 3:
        return QStringLiteral("Searchable");
    default:
        return Unknown(nValue);
    }
}

QString CODBCTypeInfo::NullableText(int nValue)
{
    switch (nValue) {
    case 0:
        return QStringLiteral("No");
    case 1:
        return QStringLiteral("Yes");
    case 2:
        return QStringLiteral("Unknown");
    default:
        return Unknown(nValue);
    }
}

// -1 is the null marker that ReadAll sets, so it shows as an empty text. Any value other than -1,
// 0 or 1 shows its number, so 2 gives "Unknown (2)".
QString CODBCTypeInfo::YesNoText(int nValue)
{
    switch (nValue) {
    case -1:
        return {};
    case 0:
        return QStringLiteral("No");
    case 1:
        return QStringLiteral("Yes");
    default:
        return Unknown(nValue);
    }
}

QString CODBCTypeInfo::NumberText(int nValue)
{
    return nValue == -1 ? QString() : QString::number(nValue);
}

// Unlike YesNoText, every value other than -1 and 0 reads as "Yes".
QString CODBCTypeInfo::FlagText(int nValue)
{
    if (nValue == -1)
        return {};
    return nValue == 0 ? QStringLiteral("No") : QStringLiteral("Yes");
}

// ---- CODBCTableList -----------------------------------------------------------------------------

CODBCTableList::CODBCTableList(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    // Must equal the five RFX calls below.
    m_nFields = 5;
}

void CODBCTableList::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("TABLE_QUALIFIER"), m_strTableQualifier, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("TABLE_OWNER"), m_strTableOwner, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("TABLE_NAME"), m_strTableName, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("TABLE_TYPE"), m_strTableType, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("REMARKS"), m_strRemarks, CATALOG_TEXT);
}

// m_strPattern is passed through as given; std::nullopt leaves the table name unrestricted.
void CODBCTableList::ExecuteStatement(CBackendStatement& statement)
{
    statement.Tables(m_strPattern);
}

// Returns FALSE without opening when there is no database or the driver lacks SQLTables. Otherwise
// it stores the pattern that ExecuteStatement uses, then opens read-only.
BOOL CODBCTableList::QueryTables(const std::optional<QString>& strPattern, unsigned nOpenType)
{
    if (!m_pDatabase || !m_pDatabase->SupportsFunction(SQL_API_SQLTABLES))
        return FALSE;
    m_strPattern = strPattern;
    return Open(nOpenType, {}, readOnly);
}

void CODBCTableList::ReadAll()
{
    for (QStringList* pList : {&m_astrNames, &m_astrTypes, &m_astrQualifiers, &m_astrOwners, &m_astrRemarks})
        pList->clear();
    // Also stops at once on a recordset that is not open, leaving the lists empty.
    while (IsOpen() && !IsEOF()) {
        m_astrNames.append(m_strTableName);
        m_astrTypes.append(m_strTableType);
        m_astrQualifiers.append(m_strTableQualifier);
        m_astrOwners.append(m_strTableOwner);
        m_astrRemarks.append(m_strRemarks);
        MoveNext();
    }
}

void CODBCTableList::OpenAll()
{
    if (QueryTables(std::nullopt))
        ReadAll();
}

// Reads the tables matching strTable. If nothing matches and the lower-case name differs, it
// reopens with that name. For example, "Orders" finds no rows, so it closes and queries "orders".
// A name already in lower case is not retried. If the first query fails, the lists keep the names
// from the previous read.
void CODBCTableList::OpenTable(const QString& strTable)
{
    if (!QueryTables(strTable))
        return;
    ReadAll();
    // PostgreSQL keeps the names of tables created without quotes in lower case, and psqlODBC's
    // wide catalog calls match the pattern as it is given.
    const QString strLower = strTable.toLower();
    if (m_astrNames.isEmpty() && strLower != strTable) {
        // The recordset is closed before it is opened again, since QueryTables opens this same
        // object.
        Close();
        if (QueryTables(strLower))
            ReadAll();
    }
}

// Matches only the names read by the last ReadAll, ignoring case.
BOOL CODBCTableList::TableExists(const QString& strName) const
{
    return m_astrNames.contains(strName, Qt::CaseInsensitive) ? TRUE : FALSE;
}

// QStringList::value gives an empty text for an index out of range, so a bad index yields blank
// fields instead of a crash. The "-" line separates one table from the next.
void CODBCTableList::DescribeRow(qsizetype nIndex, QStringList& astrLines) const
{
    astrLines.append(QStringLiteral("Table ......: ") + m_astrNames.value(nIndex));
    astrLines.append(QStringLiteral("Type .......: ") + m_astrTypes.value(nIndex));
    astrLines.append(QStringLiteral("Qualifier ..: ") + m_astrQualifiers.value(nIndex));
    astrLines.append(QStringLiteral("Owner ......: ") + m_astrOwners.value(nIndex));
    astrLines.append(QStringLiteral("Remarks ....: ") + m_astrRemarks.value(nIndex));
    astrLines.append(QStringLiteral("-"));
}

// ---- CODBCTablePrivileges -------------------------------------------------------------------------

CODBCTablePrivileges::CODBCTablePrivileges(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    // Must equal the seven RFX calls below.
    m_nFields = 7;
}

void CODBCTablePrivileges::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("TABLE_QUALIFIER"), m_strTableQualifier, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("TABLE_OWNER"), m_strTableOwner, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("TABLE_NAME"), m_strTableName, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("GRANTOR"), m_strGrantor, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("GRANTEE"), m_strGrantee, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("PRIVILEGE"), m_strPrivilege, CATALOG_TEXT);
    RFX_Text(pFX, QStringLiteral("IS_GRANTABLE"), m_strIsGrantable, CATALOG_TEXT);
}

void CODBCTablePrivileges::ExecuteStatement(CBackendStatement& statement)
{
    statement.TablePrivileges(m_strQualifier, m_strOwner, m_strTable);
}

// Returns FALSE without opening when there is no database or the driver lacks SQLTablePrivileges.
// Otherwise it stores the three arguments that ExecuteStatement passes on, then opens read-only.
BOOL CODBCTablePrivileges::QueryPrivileges(const std::optional<QString>& strQualifier,
                                           const std::optional<QString>& strOwner,
                                           const std::optional<QString>& strTable, unsigned nOpenType)
{
    if (!m_pDatabase || !m_pDatabase->SupportsFunction(SQL_API_SQLTABLEPRIVILEGES))
        return FALSE;
    m_strQualifier = strQualifier;
    m_strOwner = strOwner;
    m_strTable = strTable;
    return Open(nOpenType, {}, readOnly);
}

// Unlike the other ReadAll methods, this one opens the recordset itself, with every argument
// unset, so the result covers all tables. When the query fails it returns FALSE before clearing,
// and the lists keep their earlier rows.
BOOL CODBCTablePrivileges::ReadAll()
{
    if (!QueryPrivileges(std::nullopt, std::nullopt, std::nullopt))
        return FALSE;
    for (QStringList* pList : {&m_astrTableQualifier, &m_astrTableOwner, &m_astrTableName, &m_astrGrantor,
                               &m_astrGrantee, &m_astrPrivilege, &m_astrIsGrantable})
        pList->clear();
    // Each iteration appends one entry to all seven lists, so index i in every list describes the
    // same privilege row.
    while (!IsEOF()) {
        m_astrTableQualifier.append(m_strTableQualifier);
        m_astrTableOwner.append(m_strTableOwner);
        m_astrTableName.append(m_strTableName);
        m_astrGrantor.append(m_strGrantor);
        m_astrGrantee.append(m_strGrantee);
        m_astrPrivilege.append(m_strPrivilege);
        m_astrIsGrantable.append(m_strIsGrantable);
        MoveNext();
    }
    return IsEOF();
}
