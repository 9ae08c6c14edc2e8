#include "platform/odbc/SqliteDriverAnswers.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace SqliteDriverAnswers {

namespace {

// SQLGetInfo's information types with a text answer.
enum : unsigned short
{
    INFO_DATA_SOURCE_NAME = 2,
    INFO_SERVER_NAME = 13,
    INFO_DATABASE_NAME = 16,
};

struct INFO_TEXT
{
    unsigned short nInfoType;
    const char* pText;
};

// The driver's answers; the data source, server and database names come from the connection. The
// DBMS version is the one the driver names (the SQLite it was built with), and the ODBC and driver
// manager versions are unixODBC's, which answers them for the driver.
constexpr INFO_TEXT INFO_TEXTS[] = {
    {20, "N"},                // SQL_ACCESSIBLE_PROCEDURES
    {19, "N"},                // SQL_ACCESSIBLE_TABLES
    {10003, "N"},             // SQL_CATALOG_NAME
    {41, "."},                // SQL_CATALOG_NAME_SEPARATOR
    {42, ""},                 // SQL_CATALOG_TERM
    {10004, ""},              // SQL_COLLATION_SEQ
    {87, "Y"},                // SQL_COLUMN_ALIAS
    {25, "N"},                // SQL_DATA_SOURCE_READ_ONLY
    {17, "SQLite"},           // SQL_DBMS_NAME
    {18, "3.39.3"},           // SQL_DBMS_VER
    {10002, "Y"},             // SQL_DESCRIBE_PARAMETER
    {171, "03.52.0002.0003"}, // SQL_DM_VER
    {6, "sqlite3odbc.so"},    // SQL_DRIVER_NAME
    {77, "03.00"},            // SQL_DRIVER_ODBC_VER
    {7, "0.9998"},            // SQL_DRIVER_VER
    {27, "N"},                // SQL_EXPRESSIONS_IN_ORDERBY
    {29, "\""},               // SQL_IDENTIFIER_QUOTE_CHAR
    {73, "N"},                // SQL_INTEGRITY
    {89, "CREATE,SELECT,DROP,DELETE,UPDATE,INSERT,INTO,VALUES,TABLE,INDEX,FROM,SET,WHERE,AND,CURRENT,OF"},
    {113, "N"},        // SQL_LIKE_ESCAPE_CLAUSE
    {103, "N"},        // SQL_MAX_ROW_SIZE_INCLUDES_LONG
    {36, "N"},         // SQL_MULT_RESULT_SETS
    {37, "N"},         // SQL_MULTIPLE_ACTIVE_TXN
    {111, "Y"},        // SQL_NEED_LONG_DATA_LEN
    {10, "03.52"},     // SQL_ODBC_VER
    {38, "Y"},         // SQL_OUTER_JOINS
    {90, "N"},         // SQL_ORDER_BY_COLUMNS_IN_SELECT
    {40, "PROCEDURE"}, // SQL_PROCEDURE_TERM
    {21, "N"},         // SQL_PROCEDURES
    {11, "N"},         // SQL_ROW_UPDATES
    {39, ""},          // SQL_SCHEMA_TERM
    {14, "\\"},        // SQL_SEARCH_PATTERN_ESCAPE
    {94, ""},          // SQL_SPECIAL_CHARACTERS
    {45, "TABLE"},     // SQL_TABLE_TERM
    {47, ""},          // SQL_USER_NAME
    {10000, "1994"},   // SQL_XOPEN_CLI_YEAR
};

// The functions that SQLGetFunctions reports (through unixODBC) as there.
constexpr unsigned short FUNCTIONS[] = {
    1,  2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,   16, 17, 18,
    19, 20,   22,   23,   24,   40,   41,   42,   43,   44,   45,   46,   47,   48,   49,   50, 51, 52,
    53, 54,   57,   58,   59,   60,   61,   62,   63,   64,   65,   66,   67,   68,   69,   70, 71, 72,
    73, 1001, 1002, 1003, 1005, 1006, 1007, 1010, 1011, 1012, 1014, 1016, 1019, 1020, 1021,
};

// One row of SQLGetTypeInfo: TYPE_NAME, DATA_TYPE, COLUMN_SIZE, LITERAL_PREFIX, LITERAL_SUFFIX,
// CREATE_PARAMS, NULLABLE, CASE_SENSITIVE, SEARCHABLE, UNSIGNED_ATTRIBUTE, FIXED_PREC_SCALE,
// AUTO_UNIQUE_VALUE, LOCAL_TYPE_NAME, MINIMUM_SCALE, MAXIMUM_SCALE, SQL_DATA_TYPE,
// SQL_DATETIME_SUB, NUM_PREC_RADIX, INTERVAL_PRECISION as SQL literals.
struct TYPE_ROW
{
    short nType;
    const char* pValues;
};

// Every type (SQL_ALL_TYPES), in the driver's order.
constexpr TYPE_ROW ALL_TYPES[] = {
    {-7, "'bit',-7,1,NULL,NULL,NULL,1,0,3,NULL,0,0,'bit',NULL,NULL,-7,0,NULL,NULL"},
    {-6, "'tinyint',-6,3,NULL,NULL,NULL,1,0,3,0,0,0,'tinyint',NULL,NULL,-6,0,NULL,NULL"},
    {-5, "'bigint',-5,19,NULL,NULL,NULL,1,0,3,0,0,0,'bigint',NULL,NULL,-5,0,NULL,NULL"},
    {-4, "'longvarbinary',-4,65536,'0x',NULL,NULL,1,0,3,NULL,0,0,'longvarbinary',NULL,NULL,-4,0,NULL,NULL"},
    {-3, "'varbinary',-3,255,'0x',NULL,NULL,1,0,3,NULL,0,0,'varbinary',NULL,NULL,-3,0,NULL,NULL"},
    {-1, "'text',-1,65536,'''','''','length',1,0,3,NULL,0,0,'text',NULL,NULL,-1,0,NULL,NULL"},
    {-1, "'longvarchar',-1,65536,'''','''','length',1,0,3,NULL,0,0,'longvarchar',NULL,NULL,-1,0,NULL,NULL"},
    {1, "'char',1,255,'''','''','length',1,0,3,NULL,0,0,'char',NULL,NULL,1,0,NULL,NULL"},
    {4, "'integer',4,9,NULL,NULL,NULL,1,0,3,0,0,0,'integer',NULL,NULL,4,0,NULL,NULL"},
    {5, "'smallint',5,5,NULL,NULL,NULL,1,0,3,0,0,0,'smallint',NULL,NULL,5,0,NULL,NULL"},
    {6, "'float',6,7,NULL,NULL,NULL,1,0,3,0,0,0,'float',NULL,NULL,6,0,NULL,NULL"},
    {8, "'double',8,15,NULL,NULL,NULL,1,0,3,0,0,0,'double',NULL,NULL,8,0,NULL,NULL"},
    {8, "'numeric',8,15,NULL,NULL,NULL,1,0,3,0,0,0,'numeric',NULL,NULL,8,0,NULL,NULL"},
    {12, "'varchar',12,255,'''','''','length',1,0,3,NULL,0,0,'varchar',NULL,NULL,12,0,NULL,NULL"},
    {91, "'date',91,10,'''','''',NULL,1,0,3,NULL,0,0,'date',NULL,NULL,91,0,NULL,NULL"},
    {92, "'time',92,8,'''','''',NULL,1,0,3,NULL,0,0,'time',NULL,NULL,92,0,NULL,NULL"},
    {93, "'timestamp',93,32,'''','''',NULL,1,0,3,NULL,0,0,'timestamp',0,3,93,0,NULL,NULL"},
};

// The answer to a request for one type differs: one row each, and the ODBC 2 date and time codes
// have rows of their own.
constexpr TYPE_ROW ONE_TYPE[] = {
    {-7, "'bit',-7,1,NULL,NULL,NULL,1,0,3,NULL,0,0,'bit',NULL,NULL,-7,0,NULL,NULL"},
    {-6, "'tinyint',-6,3,NULL,NULL,NULL,1,0,3,0,0,0,'tinyint',NULL,NULL,-6,0,NULL,NULL"},
    {-5, "'bigint',-5,19,NULL,NULL,NULL,1,0,3,0,0,0,'bigint',NULL,NULL,-5,0,NULL,NULL"},
    {-4, "'longvarbinary',-4,65536,'0x',NULL,NULL,1,0,3,NULL,0,0,'longvarbinary',NULL,NULL,-4,0,NULL,NULL"},
    {-3, "'varbinary',-3,255,'0x',NULL,NULL,1,0,3,NULL,0,0,'varbinary',NULL,NULL,-3,0,NULL,NULL"},
    {-1, "'longvarchar',-1,65536,'''','''','length',1,0,3,NULL,0,0,'longvarchar',NULL,NULL,-1,0,NULL,NULL"},
    {1, "'char',1,255,'''','''','length',1,0,3,NULL,0,0,'char',NULL,NULL,1,0,NULL,NULL"},
    {4, "'integer',4,9,NULL,NULL,NULL,1,0,3,0,0,0,'integer',NULL,NULL,4,0,NULL,NULL"},
    {5, "'smallint',5,5,NULL,NULL,NULL,1,0,3,0,0,0,'smallint',NULL,NULL,5,0,NULL,NULL"},
    {6, "'float',6,7,NULL,NULL,NULL,1,0,3,0,0,0,'float',NULL,NULL,6,0,NULL,NULL"},
    {8, "'double',8,15,NULL,NULL,NULL,1,0,3,0,0,0,'double',NULL,NULL,8,0,NULL,NULL"},
    {9, "'date',9,10,'''','''',NULL,1,0,3,NULL,0,0,'date',0,0,9,0,NULL,NULL"},
    {10, "'time',10,8,'''','''',NULL,1,0,3,NULL,0,0,'time',0,0,10,0,NULL,NULL"},
    {11, "'timestamp',11,32,'''','''',NULL,1,0,3,NULL,0,0,'timestamp',0,3,11,0,NULL,NULL"},
    {12, "'varchar',12,255,'''','''','length',1,0,3,NULL,0,0,'varchar',NULL,NULL,12,0,NULL,NULL"},
    {91, "'date',91,10,'''','''',NULL,1,0,3,NULL,0,0,'date',NULL,NULL,91,0,NULL,NULL"},
    {92, "'time',92,8,'''','''',NULL,1,0,3,NULL,0,0,'time',NULL,NULL,92,0,NULL,NULL"},
    {93, "'timestamp',93,32,'''','''',NULL,1,0,3,NULL,0,0,'timestamp',0,3,93,0,NULL,NULL"},
};

} // namespace

QString InfoText(unsigned short nInfoType, const QString& strDataSource, const QString& strDatabase)
{
    switch (nInfoType) {
    case INFO_DATA_SOURCE_NAME:
        return strDataSource;
    case INFO_SERVER_NAME:
    case INFO_DATABASE_NAME:
        return strDatabase;
    default:
        break;
    }
    const auto it = std::find_if(std::begin(INFO_TEXTS), std::end(INFO_TEXTS),
                                 [nInfoType](const INFO_TEXT& info) { return info.nInfoType == nInfoType; });
    return it == std::end(INFO_TEXTS) ? QString() : QString::fromLatin1(it->pText);
}

bool SupportsFunction(unsigned short nFunctionId)
{
    return std::find(std::begin(FUNCTIONS), std::end(FUNCTIONS), nFunctionId) != std::end(FUNCTIONS);
}

QString TypeInfoStatement(short nSqlType)
{
    QStringList astrRows;
    if (nSqlType == 0) {
        for (const TYPE_ROW& row : ALL_TYPES)
            astrRows.append(u'(' + QString::fromLatin1(row.pValues) + u')');
    } else {
        for (const TYPE_ROW& row : ONE_TYPE) {
            if (row.nType == nSqlType)
                astrRows.append(u'(' + QString::fromLatin1(row.pValues) + u')');
        }
    }
    if (astrRows.isEmpty()) {
        // The columns without a row: a type that the driver does not know.
        return QStringLiteral(
            "SELECT NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
            "NULL,NULL,NULL,NULL WHERE 0");
    }
    return QStringLiteral("VALUES ") + astrRows.join(u',');
}

QString TablesStatement(bool bPattern)
{
    // In the order of the schema table; temporary tables are not listed.
    QString strSQL = QStringLiteral("SELECT NULL,NULL,tbl_name,upper(type),NULL FROM sqlite_master "
                                    "WHERE type IN ('table','view')");
    if (bPattern)
        strSQL += QStringLiteral(" AND tbl_name LIKE ? ESCAPE '\\'");
    return strSQL;
}

QString TablePrivilegesStatement(bool bPattern)
{
    // Every privilege on every table, by table name.
    QString strSQL =
        QStringLiteral("SELECT NULL,NULL,m.tbl_name,'','',p.column1,NULL FROM sqlite_master AS m,"
                       "(VALUES ('DELETE'),('INSERT'),('REFERENCES'),('SELECT'),('UPDATE')) AS p "
                       "WHERE m.type IN ('table','view')");
    if (bPattern)
        strSQL += QStringLiteral(" AND m.tbl_name LIKE ? ESCAPE '\\'");
    return strSQL + QStringLiteral(" ORDER BY m.tbl_name,p.column1");
}

} // namespace SqliteDriverAnswers
