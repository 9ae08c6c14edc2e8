// Stored system-audit results for tests: results files of a few computers at chosen times,
// stored through the database layer as the collector stores them, so that the report engine
// reads real rows on SQLite and PostgreSQL.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace SysAuditSeeder {

struct ENTRY
{
    QString strKey;
    QString strName;
    // Value name and description pairs.
    QStringList astrValues;
};

struct RESULTS
{
    QString strComputer = QStringLiteral("PC1");
    QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
    QString strCategory = QStringLiteral("Accounts");
    QString strTitle = QStringLiteral("Local users");
    QString strRemark;
    QString strPlatform = QStringLiteral("Windows");
    QStringList astrInput;
    QList<ENTRY> aEntries;
};

// The lines of the results file.
QStringList Lines(const RESULTS& results);
// Stores the results in the data source, which becomes the Complete database (Primary and
// Secondary are not updated); the key they got. The registry must be open.
int Store(const QString& strDsn, const RESULTS& results);

} // namespace SysAuditSeeder
