// The delete-local-records dialog on both drivers: only the rows of the local event-log load go,
// an empty table offers nothing, a count or a deletion that fails is told as such.
#include "console/admin/databases/ui/DeleteLocalRecordsDlg.h"

#include "tests/console/admin/databases/DatabaseDialogsGuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Adds helpers that write Windows log rows and read back which of their keys remain.
class CDeleteLocalRecordsDlgGuiTest : public CDatabaseDialogsGuiTest
{
protected:
    // Windows rows with the keys 1, 2 ... and the flags given.
    void AddWindows(const QString& strDsn, const QList<int>& anFlags)
    {
        // Row i gets key i + 1 and flag anFlags[i], and every row gets the same generated time,
        // NOW, so only the flags tell the rows apart.
        LogRows::AddMany<CODBCOmbrixRecordWindows>(Db(strDsn), int(anFlags.size()), [&](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_FLAGS = anFlags[i];
            TIMESTAMP_STRUCT ts{};
            rs.m_FLD_TIME_GENERATED = CLogDatabase::ToTimestamp(ts, COleDateTime(NOW));
        });
    }
    QList<int> Keys(const QString& strDsn)
    {
        QList<int> anKeys;
        // The query sorts by key, so a test can compare the surviving keys as an ordered list.
        for (const QList<int>& row : LogTables::Numbers(
                 Db(strDsn), "SELECT FLD_PRIME_KEY FROM TAB_WINDOWS_001 ORDER BY FLD_PRIME_KEY", 1))
            anKeys.append(row[0]);
        return anKeys;
    }
};

TEST_P(CDeleteLocalRecordsDlgGuiTest, OnlyTheLocallyLoadedRowsGo)
{
    const QString strDsn = AddDataSource();
    // Bit 0 marks a row of the local load; other bits do not.
    AddWindows(strDsn, {0, 1, 3, 2, 1, 4});

    CDeleteLocalRecordsDlg dlg(nullptr, strDsn);
    dlg.show();
    // The total is counted when the dialog opens, before anything is deleted.
    EXPECT_EQ(dlg.GetTotalLine()->text(), "Total records: 6");
    EXPECT_EQ(dlg.GetStatusLine()->text(), "");
    // A screen reader reads what the empty line is for, then its text.
    QAccessibleInterface* pStatus = QAccessible::queryAccessibleInterface(dlg.GetStatusLine());
    EXPECT_EQ(pStatus->text(QAccessible::Name), "Status");
    ASSERT_TRUE(dlg.GetOkButton()->isEnabled());

    // No: nothing happens.
    Prompter().Answer(IDNO);
    dlg.GetOkButton()->click();
    EXPECT_FALSE(dlg.WasStarted());
    EXPECT_EQ(Keys(strDsn).size(), 6);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "Really delete all locally added records (this may take a few minutes)?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Confirm");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));

    Prompter().Answer(IDYES);
    dlg.GetOkButton()->click();
    EXPECT_TRUE(dlg.WasStarted());
    // Flags 0, 1, 3, 2, 1, 4 on keys 1 to 6: keys 2, 3 and 5 have bit 0 set and go, so 1, 4 and 6
    // remain.
    EXPECT_EQ(Keys(strDsn), (QList<int>{1, 4, 6}));
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished");
    EXPECT_EQ(pStatus->text(QAccessible::Name), "Finished");
    // The total still shows the count taken at opening, not the count left after the deletion.
    EXPECT_EQ(dlg.GetTotalLine()->text(), "Total records: 6");
    EXPECT_EQ(dlg.GetProgressBar()->value(), CDeleteLocalRecords::PROGRESS_END);
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    Screenshot(&dlg);
}

// Flags 0, 2 and 4 all have bit 0 clear, so the run finishes normally with every row kept.
TEST_P(CDeleteLocalRecordsDlgGuiTest, NoLocalRowsIsNoDeletion)
{
    const QString strDsn = AddDataSource();
    AddWindows(strDsn, {0, 2, 4});
    CDeleteLocalRecordsDlg dlg(nullptr, strDsn);
    Prompter().Answer(IDYES);
    dlg.GetOkButton()->click();
    EXPECT_TRUE(dlg.WasStarted());
    EXPECT_EQ(Keys(strDsn).size(), 3);
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished");
}

TEST_P(CDeleteLocalRecordsDlgGuiTest, AnEmptyTableOffersNothingAndAFailedCountSaysSo)
{
    const QString strEmpty = AddDataSource();
    // A database without the log tables: the count fails.
    const QString strBare = AddDataSource({}, false);
    const QString strAway = TestDataSources::AddUnreachable();

    struct Case
    {
        QString strDsn;
        const char* pszTotal;
        const char* pszStatus;
    };
    // The empty source has the tables but no rows, the bare one lacks the Windows table, and the
    // unreachable one cannot connect; the last two cannot be counted at all.
    const Case cases[] = {
        {strEmpty, "Total records: 0", "^There are no records in the database$"},
        {strBare, "Total records: ?", "^The records could not be counted - .+"},
        {strAway, "Total records: ?", "^The records could not be counted - .+"},
    };
    for (const Case& c : cases) {
        CDeleteLocalRecordsDlg dlg(nullptr, c.strDsn);
        dlg.show();
        EXPECT_EQ(dlg.GetTotalLine()->text(), c.pszTotal) << c.strDsn.toStdString();
        // The pattern accepts any reason after the dash, so the test does not fix the error text.
        EXPECT_TRUE(dlg.GetStatusLine()->text().contains(QRegularExpression(c.pszStatus)))
            << dlg.GetStatusLine()->text().toStdString();
        // In all three cases OK stays disabled, so no deletion can be started.
        EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
        if (c.strDsn == strEmpty)
            Screenshot(&dlg, QStringLiteral("empty"));
        if (c.strDsn == strBare)
            Screenshot(&dlg, QStringLiteral("count-failed"));
    }
    // No confirmation was asked, because OK was never enabled.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

TEST_P(CDeleteLocalRecordsDlgGuiTest, ADeletionThatFailsSaysSoAndHowManyWent)
{
    const QString strDsn = AddDataSource();
    AddWindows(strDsn, {1, 0, 1});
    // The opener is in place before the dialog is built, so the connections made after this go
    // through it.
    CScriptedOpener opener(0);
    CDeleteLocalRecordsDlg dlg(nullptr, strDsn);
    dlg.show();
    // The deletion opens a connection of its own, which fails.
    opener.FailNext(-1);
    Prompter().Answer(IDYES);
    dlg.GetOkButton()->click();
    // Keys 1 and 3 carry bit 0, yet all three rows are still there.
    EXPECT_EQ(Keys(strDsn), (QList<int>{1, 2, 3}));
    // Two rows had bit 0 set, and none of them was deleted.
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished - the deletion failed, 0 of 2 records deleted");
    EXPECT_TRUE(dlg.WasStarted());
    Screenshot(&dlg);
}

// Runs every test once on SQLite and once on PostgreSQL.
TARVEX_INSTANTIATE_DIALOG_TEST(CDeleteLocalRecordsDlgGuiTest);

} // namespace
