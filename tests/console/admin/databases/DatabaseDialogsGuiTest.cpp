/*
 * Implements the shared fixture for the database dialog tests. SetUp skips PostgreSQL runs that
 * have no server and opens the registry store. TearDown drops the cached connections and undoes
 * any run-only defaults. AddDataSource, Tables and Db share one connection per DSN, cached in
 * m_connections, and Entries and Choose drive combo boxes as a user would.
 */
#include "tests/console/admin/databases/DatabaseDialogsGuiTest.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LogTables.h"

#include <QComboBox>

const QDateTime CDatabaseDialogsGuiTest::NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

void CDatabaseDialogsGuiTest::SetUp()
{
    if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
        GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
    CCapturedLog::DiscardHeld();
}

void CDatabaseDialogsGuiTest::TearDown()
{
    m_connections.clear();
    // Setting a data source ends "the default for this run", which the process would keep.
    for (int nIndex = CDatabaseSettings::PRIMARY; nIndex <= CDatabaseSettings::COMPLETE; ++nIndex) {
        if (Settings().IsUsingDefaultForThisRun(nIndex))
            Settings().SetDsn(nIndex, Settings().GetDefaultDsn(nIndex));
    }
}

QString CDatabaseDialogsGuiTest::AddDataSource(const QString& strName, bool bTables)
{
    const QString strDsn = TestDataSources::Add(GetParam(), strName);
    if (bTables)
        LogTables::Create(Db(strDsn));
    return strDsn;
}

CDatabase& CDatabaseDialogsGuiTest::Db(const QString& strDsn)
{
    // operator[] adds an empty slot the first time a DSN is asked for, so each DSN is opened once
    // and later calls return the same connection.
    std::unique_ptr<CDatabase>& pDb = m_connections[strDsn];
    if (!pDb) {
        pDb = std::make_unique<CDatabase>();
        pDb->OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog);
    }
    return *pDb;
}

QStringList CDatabaseDialogsGuiTest::Tables(const QString& strDsn)
{
    QStringList astrTables;
    for (const char16_t* pszTable :
         {u"TAB_ALL_999", u"TAB_WINDOWS_001", u"TAB_SYSLOG_001", u"TAB_SNMP_001", u"TAB_VMS_001",
          u"TAB_OTHER_004", u"TAB_SYS_AUDIT_006", u"TAB_VERSION_001"}) {
        const QString strTable = QString::fromUtf16(pszTable);
        // A table counts as present when it has columns; when every log table exists the list has
        // eight names.
        if (!LogTables::Columns(Db(strDsn), strTable).isEmpty())
            astrTables.append(strTable.toLower());
    }
    return astrTables;
}

QStringList CDatabaseDialogsGuiTest::Entries(const QComboBox* pBox)
{
    QStringList astrEntries;
    for (int i = 0; i < pBox->count(); ++i)
        astrEntries.append(pBox->itemText(i));
    return astrEntries;
}

void CDatabaseDialogsGuiTest::Choose(QComboBox* pBox, const QString& strEntry)
{
    const int nIndex = pBox->findText(strEntry, Qt::MatchExactly);
    ASSERT_GE(nIndex, 0) << strEntry.toStdString();
    pBox->setCurrentIndex(nIndex);
    // setCurrentIndex does not emit activated, the signal of a user's pick, so it is emitted here
    // to run the dialog's handlers.
    emit pBox->activated(nIndex);
}
