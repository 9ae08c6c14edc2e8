#include "console/database/LogSchema.h"
#include "console/database/CompanionRecordsets.h"
#include "console/database/Recordsets.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

TEST(LogSchema, HoldsEveryTableInSchemaOrder)
{
    // Runs of equal table names, in order, with their lengths.
    QList<QPair<QString, int>> tables;
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (tables.isEmpty() || tables.back().first != row.strTable)
            tables.append({row.strTable.toString(), 0});
        ++tables.back().second;
    }
    const QList<QPair<QString, int>> expected = {
        {"TAB_ALL_999", 10},     {"TAB_SNMP_001", 18},   {"TAB_SYSLOG_001", 14}, {"TAB_VMS_001", 14},
        {"TAB_WINDOWS_001", 21}, {"TAB_VERSION_001", 2}, {"TAB_OTHER_004", 59},  {"TAB_SYS_AUDIT_006", 18},
    };
    EXPECT_EQ(tables, expected);
    EXPECT_EQ(LOG_SCHEMA_ROWS, 156u);
}

TEST(LogSchema, KeysAndIndexNumbers)
{
    // The key is the first column of every table; index numbers run up by one, and only the two
    // rows of a column with a variant per system share one.
    const SchemaRow* pPrevious = nullptr;
    for (const SchemaRow& row : LOG_SCHEMA) {
        const bool bFirstOfTable = !pPrevious || pPrevious->strTable != row.strTable;
        EXPECT_EQ(row.bKey, bFirstOfTable) << row.strColumn.toString().toStdString();
        if (!pPrevious) {
            EXPECT_EQ(row.nIndexNumber, 0u);
        } else if (pPrevious->strColumn == row.strColumn && pPrevious->strTable == row.strTable) {
            EXPECT_EQ(row.nIndexNumber, pPrevious->nIndexNumber);
            EXPECT_EQ(pPrevious->strCondition, u"oracle");
            EXPECT_EQ(row.strCondition, u"!oracle");
        } else {
            EXPECT_EQ(row.nIndexNumber, pPrevious->nIndexNumber + 1)
                << row.strColumn.toString().toStdString();
        }
        pPrevious = &row;
    }
    EXPECT_EQ(pPrevious->nIndexNumber, 153u);
}

TEST(LogSchema, VariantRowsHoldPerDatabaseSystem)
{
    for (const char16_t* pDbms : {u"oracle", u"microsoft sql server", u"sqlite"}) {
        int nColumns = 0;
        const SchemaRow* pMessage = nullptr;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable == TAB_SYSLOG_001 && row.AppliesTo(pDbms)) {
                ++nColumns;
                if (row.strColumn == u"FLD_MESSAGE")
                    pMessage = &row;
            }
        }
        EXPECT_EQ(nColumns, 13);
        ASSERT_TRUE(pMessage);
        const bool bOracle = QStringView(pDbms) == u"oracle";
        EXPECT_EQ(pMessage->nSqlType, bOracle ? SQL_VARCHAR : SQL_LONGVARCHAR);
        EXPECT_EQ(pMessage->nLength, bOracle ? 4000u : 0u);
    }
}

TEST(LogSchema, TableRecordsetsBindEveryColumnOfTheirTable)
{
    EXPECT_EQ(CODBCOmbrixRecordALL(nullptr).m_nFields, 10);
    EXPECT_EQ(CODBCOmbrixRecordOpenVMS(nullptr).m_nFields, 14);
    EXPECT_EQ(CODBCOmbrixRecordOther(nullptr).m_nFields, 59);
    EXPECT_EQ(CODBCOmbrixRecordSNMP(nullptr).m_nFields, 18);
    EXPECT_EQ(CODBCOmbrixRecordSysAudit(nullptr).m_nFields, 18);
    EXPECT_EQ(CODBCOmbrixRecordSyslog(nullptr).m_nFields, 13);
    EXPECT_EQ(CODBCOmbrixRecordWindows(nullptr).m_nFields, 20);
}

TEST(LogSchema, DefaultStatementsAndConnectTexts)
{
    CODBCOmbrixRecordWindows windows(nullptr);
    EXPECT_EQ(windows.GetDefaultSQL(), "[TAB_WINDOWS_001]");
    EXPECT_EQ(windows.GetDefaultConnect(), "!");
    EXPECT_EQ(windows.m_nDefaultType, CRecordset::snapshot);
    EXPECT_EQ(CODBCOmbrixRecordSysAuditMax(nullptr).GetDefaultSQL(), "[TAB_SYS_AUDIT_006]");
    EXPECT_EQ(CODBCOmbrixRecordOtherCount(nullptr).GetDefaultSQL(), "[TAB_OTHER_004]");
    EXPECT_EQ(CODBCOmbrixRecordALLModify(nullptr).GetDefaultConnect(), "!");
    EXPECT_EQ(CODBCOmbrixSizes(nullptr).GetDefaultSQL(), "[master].[dbo].[spt_values]");
    EXPECT_EQ(CODBCOmbrixFiles(nullptr).GetDefaultSQL(), "[dbo].[sysfiles]");
    EXPECT_EQ(CSQLServerFileSize(nullptr).GetDefaultConnect(), "ODBC;DSN=VantrelSQLClientSecondary");

    CODBCOmbrixRecordALL all(nullptr);
    EXPECT_EQ(all.m_FLD_RECEIVED_ADDRESS, "");
    EXPECT_EQ(all.m_FLD_PRIME_KEY, 0);
    EXPECT_EQ(all.m_FLD_TIMESTAMP, TIMESTAMP_STRUCT{});
    EXPECT_EQ(CODBCOmbrixRecordSysAudit(nullptr).m_nBinaryMaxLength, 268435456);
}
