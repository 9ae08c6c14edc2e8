/*
 * Loads this computer's event logs through the local event logs dialog into an SQLite primary
 * database and checks the list, the confirmation question, the rows written and the count-and-rate
 * text. The fixture's two logs hold three records in all, and Rows counts what reached
 * TAB_WINDOWS_001 over a separate connection. Tests queue the answer to the confirmation through
 * Prompter before clicking OK, and the fake clock is moved from a progress signal to fix the
 * measured time.
 */
#include "console/eventlogs/ui/LocalEventLogsDlg.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/hosts/HostModel.h"
#include "platform/odbc/Database.h"
#include "platform/registry/RegKey.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// This computer's "Application" (two records) and "System" (one record) logs, loaded into an
// SQLite Primary; the clock moves only when the test moves it.
class CLocalEventLogsDlgGuiTest : public CGuiTest
{
protected:
    CLocalEventLogsDlgGuiTest()
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // A new SQLite data source gets the log tables and becomes the primary the dialog loads
        // into.
        m_strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        CDatabase db;
        EXPECT_TRUE(db.OpenEx("DSN=" + m_strDsn + ";"));
        LogTables::Create(db);
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        AddComputerWithLogs(Hosts::LocalComputerName(), {"Application", "System"});
        // Three records with the same time, event id and source: two into Application and one into
        // System, giving the counts 2 and 1.
        for (const char* pLog : {"Application", "Application", "System"}) {
            CEventLog log;
            EXPECT_EQ(log.Open({}, pLog), ERROR_SUCCESS);
            EventLogRecord record;
            record.tTimeGenerated = 1700000000;
            record.nEventId = 100;
            record.strSource = "Disk";
            record.strComputer = Hosts::LocalComputerName();
            EXPECT_EQ(log.Report(record), ERROR_SUCCESS);
        }
    }

    int Rows()
    {
        CDatabase db;
        db.OpenEx("DSN=" + m_strDsn + ";");
        // QList::value gives 0 when the query returns no row, so an empty result counts as zero
        // rows.
        return LogTables::Numbers(db, "SELECT COUNT(*) FROM TAB_WINDOWS_001", 1).value(0).value(0);
    }

    // A fixed en_US locale keeps the rate text as "1.2" with a point.
    const CLocaleScope m_locale{QStringLiteral("en_US")};
    CFakeClock m_clock;
    QString m_strDsn;
};

} // namespace

TEST_F(CLocalEventLogsDlgGuiTest, ListsTheLogsCheckedAndReportsCountAndRateOfTheLoad)
{
    CLocalEventLogsDlg dialog;
    dialog.show();
    const COwnListCtrl* pList = dialog.GetList();
    ASSERT_EQ(pList->GetItemCount(), 2);
    // Column 1 holds the record count and column 2 the log name.
    EXPECT_EQ(pList->GetItemText(0, 1), "2");
    EXPECT_EQ(pList->GetItemText(0, 2), "Application");
    EXPECT_EQ(pList->GetItemText(1, 2), "System");
    EXPECT_TRUE(pList->AreAllChecked());
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    EXPECT_EQ(dialog.GetTextLabel()->text(),
              "The selected event logs will be loaded into the local database.");
    Screenshot(&dialog);

    // The load takes two and a half seconds by the clock.
    QObject::connect(dialog.GetProgress(), &QProgressBar::valueChanged, &dialog,
                     [this, bMoved = false]() mutable {
                         if (!std::exchange(bMoved, true))
                             m_clock.AdvanceMs(2500);
                     });
    // The confirmation asked by OK is answered Yes.
    Prompter().Answer(IDYES);
    dialog.GetOkButton()->click();

    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Add these event logs now?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Confirm");
    // 3 records over 2.5 seconds gives 1.2 records per second.
    EXPECT_EQ(dialog.GetTextLabel()->text(), "Loaded 3 records (1.2 records per second)");
    EXPECT_TRUE(dialog.m_bLoaded);
    EXPECT_EQ(Rows(), 3);
    // Every log went: nothing is left to load.
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    Screenshot(&dialog, "loaded");
}

TEST_F(CLocalEventLogsDlgGuiTest, OkStaysForTheLogsLeftOutAndALoadAddsThemAllAgain)
{
    struct Case
    {
        QList<bool> abChecks;
        int nRowsAfterTwoLoads;
        bool bOkAfterLoad;
    };
    const Case CASES[] = {
        {{true, false}, 4, true},
        {{false, true}, 2, true},
        {{false, false}, 0, false},
    };
    // The database lives for the whole test, so each case is judged by the rows it adds over the
    // previous total.
    int nRowsBefore = 0;
    for (const Case& c : CASES) {
        CLocalEventLogsDlg dialog;
        dialog.show();
        for (int i = 0; i < 2; ++i)
            dialog.GetList()->SetCheck(i, c.abChecks[i]);
        // OK is enabled only when at least one log is checked, and after each load it stays so
        // because a log was left out.
        EXPECT_EQ(dialog.GetOkButton()->isEnabled(), c.bOkAfterLoad);
        if (!c.bOkAfterLoad)
            continue;
        for (int nLoad = 0; nLoad < 2; ++nLoad) {
            Prompter().Answer(IDYES);
            dialog.GetOkButton()->click();
            EXPECT_EQ(dialog.GetOkButton()->isEnabled(), c.bOkAfterLoad);
        }
        // Two loads of the same log double its records: Application 2 × 2 = 4 and System 1 × 2 =
        // 2, so nothing is skipped as already loaded.
        EXPECT_EQ(Rows() - nRowsBefore, c.nRowsAfterTwoLoads);
        nRowsBefore = Rows();
    }
    // No to the question loads nothing.
    CLocalEventLogsDlg dialog;
    // This dialog is never shown; answering No to the question ends OK before anything loads.
    Prompter().Answer(IDNO);
    dialog.GetOkButton()->click();
    EXPECT_FALSE(dialog.m_bLoaded);
    EXPECT_EQ(Rows(), nRowsBefore);
}
