/*
 * Builds audit results as file lines and stores them through CLogDatabase. Lines renders a RESULTS
 * value in the results-file format. Store points the database settings at the data source and adds
 * one audit row carrying those lines. It then opens the data source directly to read back the
 * highest key.
 */
#include "tests/support/SysAuditSeeder.h"

#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "tests/support/LogTables.h"

#include "platform/odbc/Database.h"

#include <gtest/gtest.h>

namespace SysAuditSeeder {

QStringList Lines(const RESULTS& results)
{
    const QString strTime = results.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QStringList astrLines = {
        "@TITLE       : " + results.strTitle,
        "@CATEGORY    : " + results.strCategory,
        "@REMARK      : " + results.strRemark,
        "@TIME_START  : " + strTime,
        "@TIME_END    : " + strTime,
        "@SYS_ADDRESS : 10.0.0." + QString::number(results.strComputer.size()),
        "@SYS_HOSTNAME: " + results.strComputer.toLower() + ".example.net",
        "@SYS_NAME    : " + results.strComputer,
        "@SYS_PLATFORM: " + results.strPlatform,
        "@SYS_USERNAME: admin",
        "@FIELD_TITLES: Key:User:Description:Flag:Meaning",
    };
    for (const QString& strInput : results.astrInput)
        astrLines << "@INPUT_DATA  : " + strInput;
    for (const ENTRY& entry : results.aEntries) {
        astrLines << "@ITEM_KEY    : " + entry.strKey << "@ITEM_NAME   : " + entry.strName
                  << "@ITEM_DESCR  : " + entry.strName + " account";
        // Values are taken as name and description pairs; an odd last element has no partner and
        // is skipped.
        for (qsizetype i = 0; i + 1 < entry.astrValues.size(); i += 2)
            astrLines << "@VALUE_NAME  : " + entry.astrValues[i]
                      << "@VALUE_DESCR : " + entry.astrValues[i + 1];
        astrLines << "@EOR         ";
    }
    return astrLines;
}

int Store(const QString& strDsn, const RESULTS& results)
{
    CDatabaseSettings* pSettings = CDatabaseSettings::Get();
    pSettings->SetDsn(CDatabaseSettings::COMPLETE, strDsn);
    pSettings->SetUpdate(CDatabaseSettings::PRIMARY, FALSE);
    pSettings->SetUpdate(CDatabaseSettings::SECONDARY, FALSE);

    CLogSysAudit::SYS_AUDIT_ROW row;
    row.timeStart = COleDateTime(results.start);
    row.timeEnd = row.timeStart;
    row.strTitle = results.strTitle;
    row.strCategory = results.strCategory;
    row.strRemark = results.strRemark;
    row.strSysName = results.strComputer;
    row.strSysHostname = results.strComputer.toLower() + ".example.net";
    row.strSysPlatform = results.strPlatform;
    row.astrInputData = results.astrInput;
    row.astrLines = Lines(results);
    CLogDatabase db;
    // EXPECT_TRUE records a failure along with the database's message log but does not stop, so
    // the key read below need not belong to this row.
    EXPECT_TRUE(db.AddSysAudit(row)) << db.GetMessageLog().join('\n').toStdString();

    CDatabase database;
    if (!database.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog))
        return -1;
    const QList<QList<int>> anRows =
        LogTables::Numbers(database, "SELECT MAX(FLD_SYS_AUDIT_PRIME_KEY) FROM TAB_SYS_AUDIT_006", 1);
    // -1 when the data source cannot be opened or the query gives no rows.
    return anRows.isEmpty() ? -1 : anRows[0][0];
}

} // namespace SysAuditSeeder
