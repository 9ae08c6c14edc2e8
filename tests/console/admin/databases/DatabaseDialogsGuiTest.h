// The fixture of the database dialogs' window tests: data sources of the test's own ODBC
// configuration on the test's driver (SQLite or PostgreSQL), the product key's registry store, a
// fake clock and short connection settings. The instances are named "Sqlite/..." and "Pg/...",
// which gives them their ctest labels.
#pragma once

#include "console/database/DatabaseSettings.h"
#include "platform/odbc/Database.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>

#include <memory>

class QComboBox;

class CDatabaseDialogsGuiTest : public CGuiTest,
                                public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    static const QDateTime NOW;

    void SetUp() override;
    void TearDown() override;

    // A new data source on the test's driver; with every log table unless bTables is false.
    QString AddDataSource(const QString& strName = {}, bool bTables = true);
    // A connection to a data source made by AddDataSource.
    CDatabase& Db(const QString& strDsn);
    // The log tables that the data source has, in lower case.
    QStringList Tables(const QString& strDsn);

    // The entries of a box, as shown.
    static QStringList Entries(const QComboBox* pBox);
    // As the user picks an entry: selects it and confirms the selection.
    static void Choose(QComboBox* pBox, const QString& strEntry);

    CDatabaseSettings& Settings() { return *CDatabaseSettings::Get(); }

    CFakeClock m_clock{NOW};

private:
    CShortOpenSettings m_openSettings;
    std::map<QString, std::unique_ptr<CDatabase>> m_connections;
};

#define TARVEX_INSTANTIATE_DIALOG_TEST(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(TestDataSources::Backend::Sqlite),             \
                             OdbcTestName);                                                                  \
    INSTANTIATE_TEST_SUITE_P(Pg, Suite, ::testing::Values(TestDataSources::Backend::Pg), OdbcTestName)
