// The active-databases pane over data sources of the test's own ODBC configuration: the rows and
// their texts and images, a count that fails, the refresh burst, the trace lines, the buttons that
// rebuild the list, and the compaction of an SQLite database with its checks and its saved copy.
#include "console/admin/databases/ui/ActiveDSNsPane.h"

#include "console/admin/databases/ui/ODBCConfigurationDlg.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/admin/service/CollectorService.h"
#include "console/ui/OwnControls.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/RegisteredMessages.h"
#include "platform/odbc/OdbcInstaller.h"
#include "tests/console/admin/databases/DatabaseDialogsGuiTest.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <future>

namespace {

// Fixture shared by all three suites. Each helper reads or changes the data sources and settings
// of the test's own ODBC configuration, which the base class provides.
class CActiveDSNsPaneGuiTest : public CDatabaseDialogsGuiTest
{
protected:
    // Rows in every counted table of the data source.
    void AddRows(const QString& strDsn, int nAll, int nVms, int nSnmp, int nSyslog, int nWindows)
    {
        // One key counter runs across all five tables, so every inserted row gets a distinct
        // primary key. For example, counts 5,1,2,3,4 give TAB_ALL_999 keys 1 to 5, TAB_VMS_001 key
        // 6 and TAB_WINDOWS_001 keys 12 to 15.
        int nKey = 0;
        for (const auto& [pszTable, nRows] :
             {std::pair{"TAB_ALL_999", nAll}, std::pair{"TAB_VMS_001", nVms},
              std::pair{"TAB_SNMP_001", nSnmp}, std::pair{"TAB_SYSLOG_001", nSyslog},
              std::pair{"TAB_WINDOWS_001", nWindows}}) {
            // A count of zero inserts nothing, so the table stays empty but still exists.
            for (int i = 0; i < nRows; ++i)
                Db(strDsn).ExecuteSQL(
                    QStringLiteral("INSERT INTO %1 (FLD_PRIME_KEY) VALUES (%2)").arg(pszTable).arg(++nKey));
        }
    }
    // Sets the three data sources the pane lists, in the order the rows appear: Primary,
    // Secondary, Complete.
    void UseDataSources(const QString& strPrimary, const QString& strSecondary, const QString& strComplete)
    {
        Settings().SetPrimaryDsn(strPrimary);
        Settings().SetSecondaryDsn(strSecondary);
        Settings().SetCompleteDsn(strComplete);
    }
    // Collects one text per column, from 0 to COL_COUNT - 1, so a test can compare a whole row at
    // once.
    static QStringList RowTexts(const COwnListCtrl* pList, int nItem)
    {
        QStringList astrTexts;
        for (int nCol = 0; nCol < CActiveDatabases::COL_COUNT; ++nCol)
            astrTexts.append(pList->GetItemText(nItem, nCol));
        return astrTexts;
    }
    // Runs the work on the modal dialog that the click opens.
    template <typename T> static bool OnDialog(QPushButton* pButton, std::function<void(T*)> work)
    {
        // Stays false when no dialog of type T is the active modal widget at the moment the timer
        // fires.
        bool bSeen = false;
        // A zero-delay timer is queued before the click. It fires inside the event loop the modal
        // dialog runs, so the dialog is already the active modal widget when it is looked for.
        QTimer::singleShot(0, [&] {
            if (auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
                bSeen = true;
                work(pDlg);
            }
        });
        // Returns only once the dialog has closed, so the work must close it.
        pButton->click();
        return bSeen;
    }
    QStringList PromptTexts() const
    {
        QStringList astrTexts;
        // Prompter() is non-const, hence the cast in this const helper.
        for (const PromptRecord& prompt : const_cast<CActiveDSNsPaneGuiTest*>(this)->Prompter().Prompts())
            astrTexts.append(prompt.strText);
        return astrTexts;
    }
};

// Primary on SQLite, Secondary on PostgreSQL, Complete unreachable.
using CActiveDSNsPaneMixedGuiTest = CActiveDSNsPaneGuiTest;

// Row order follows Primary, Secondary, Complete. Each reachable row shows its own counts, and a
// count that cannot be taken shows "?" instead of 0.
TEST_P(CActiveDSNsPaneMixedGuiTest, ShowsEachDatabaseWithItsCountsImagesAndAFailedCountAsQuestionMark)
{
    const QString strPrimary = TestDataSources::Add(TestDataSources::Backend::Sqlite, "Primary Logs");
    // The SQLite source gets its log tables explicitly. The counts below need TAB_ALL_999 and the
    // four per-kind tables.
    LogTables::Create(Db(strPrimary));
    AddRows(strPrimary, 5, 1, 2, 3, 4);
    const QString strSecondary = AddDataSource("Secondary Logs");
    AddRows(strSecondary, 1, 0, 0, 0, 1);
    // A missing table is not an empty one.
    Db(strSecondary).ExecuteSQL("DROP TABLE TAB_SNMP_001");
    // Unreachable, so its row shows zero counts and "?" for the columns read from the connection.
    const QString strComplete = TestDataSources::AddUnreachable("Complete Logs");
    UseDataSources(strPrimary, strSecondary, strComplete);
    // 48 hours appears as the Primary row's period text "48 hours".
    Settings().SetPrimaryHours(48);
    // Primary not updated and Secondary updated select the two different row images checked below.
    Settings().SetPrimaryUpdate(FALSE);
    Settings().SetSecondaryUpdate(TRUE);

    CActiveDSNsPane pane;
    pane.resize(1000, 160);
    pane.show();
    // Filled synchronously here rather than through a posted refresh, so the rows can be read
    // straight after.
    pane.FillList();
    COwnListCtrl* pList = pane.GetList();
    ASSERT_EQ(pList->GetItemCount(), 3);

    QStringList astrPrimary = RowTexts(pList, 0);
    // The first eight columns are name, period, the five table counts in AddRows order, and size.
    EXPECT_EQ(astrPrimary.mid(0, 8),
              (QStringList{"Primary Logs", "48 hours", "5", "1", "2", "3", "4", "1 MB"}));
    EXPECT_EQ(astrPrimary[CActiveDatabases::COL_FILE], TestDataSources::SqliteFile(strPrimary));
    EXPECT_TRUE(astrPrimary[CActiveDatabases::COL_DBMS].startsWith("SQLite"));
    EXPECT_EQ(pList->GetItemImage(0), CActiveDSNsPane::IMAGE_NOT_UPDATED);

    const QStringList astrSecondary = RowTexts(pList, 1);
    // The "?" sits in the third count column, TAB_SNMP_001, which was dropped.
    EXPECT_EQ(astrSecondary.mid(0, 7), (QStringList{"Secondary Logs", "7 days", "1", "0", "?", "0", "1"}));
    EXPECT_TRUE(astrSecondary[CActiveDatabases::COL_SIZE].endsWith(" MB"));
    EXPECT_EQ(astrSecondary[CActiveDatabases::COL_DBMS], "PostgreSQL");
    EXPECT_FALSE(astrSecondary[CActiveDatabases::COL_VERSION].isEmpty());
    EXPECT_EQ(pList->GetItemImage(1), CActiveDSNsPane::IMAGE_UPDATED);

    EXPECT_EQ(RowTexts(pList, 2), (QStringList{"Complete Logs", "Full", "0", "0", "0", "0", "0", "0 MB", "",
                                               "?", "?", "?", "?"}));
    // The unreachable source still gets the updated image, since only Primary was set not to
    // update.
    EXPECT_EQ(pList->GetItemImage(2), CActiveDSNsPane::IMAGE_UPDATED);

    // Compact: one SQLite row only; the PostgreSQL row is refused.
    QPushButton* pCompact = pane.GetButton(CActiveDSNsPane::IDC_COMPACT);
    // Compact is enabled only while exactly one row is selected and that row is the SQLite one.
    pList->SelectItem(0, true);
    EXPECT_TRUE(pCompact->isEnabled());
    // Selecting the PostgreSQL row as well makes two rows, which disables Compact.
    pList->SelectItem(1, true);
    EXPECT_FALSE(pCompact->isEnabled());
    // Deselecting row 0 leaves only the PostgreSQL row selected, which still disables Compact.
    pList->SelectItem(0, false);
    EXPECT_FALSE(pCompact->isEnabled());
    Screenshot(&pane);
    // Called directly despite the disabled button, so the pane's own refusal for a non-SQLite row
    // is what gets checked.
    pane.CompactDatabase();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Only Archive databases can be compacted.");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Compact");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_OK | MB_ICONWARNING));
}

// Several refresh messages arriving before the event loop runs are merged into a single FillList.
TEST_P(CActiveDSNsPaneGuiTest, ABurstOfRefreshRequestsRebuildsOnce)
{
    // Default names from AddDataSource; only the row count matters here.
    UseDataSources(AddDataSource(), AddDataSource(), AddDataSource());
    // As the main window sends it: to everything below the bar.
    QWidget bar;
    // Owned by bar as its Qt parent, so it is destroyed with bar at the end of the test.
    auto* pPane = new CActiveDSNsPane(&bar);
    CActiveDSNsPane& pane = *pPane;
    // Three messages in a row, none handled yet.
    for (int i = 0; i < 3; ++i)
        SendMessageToDescendants(&bar, RegisteredMessage::nMsgRefresh);
    // The refresh is deferred, so nothing is rebuilt while the messages are only being sent.
    EXPECT_EQ(pane.GetFillCount(), 0);
    ASSERT_TRUE(WaitForEvents([&] { return pane.GetFillCount() > 0; }));
    // The pending flag is cleared by the rebuild, so a later request would schedule a new one.
    EXPECT_FALSE(pane.IsRefreshPending());
    // Any events still posted by the other two messages are run now. The count staying at 1 proves
    // they were merged.
    ProcessPostedEvents();
    EXPECT_EQ(pane.GetFillCount(), 1);
    EXPECT_EQ(pane.GetList()->GetItemCount(), 3);
}

// A plain refresh writes no trace lines. A Shift-click traces each data source, its sizes and each
// table count.
TEST_P(CActiveDSNsPaneGuiTest, RefreshWithShiftTracesEveryDataSourceAndCount)
{
    const QString strPrimary = AddDataSource();
    const QString strSecondary = AddDataSource();
    const QString strComplete = TestDataSources::AddUnreachable();
    UseDataSources(strPrimary, strSecondary, strComplete);
    CActiveDSNsPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    CCapturedLog log;
    // Without Shift, no "DSN=" line may appear.
    QTest::mouseClick(pane.GetButton(CActiveDSNsPane::IDC_REFRESH), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(log.Texts().filter(QRegularExpression("^DSN=")).isEmpty())
        << log.Texts().join('\n').toStdString();

    // Same log capture, so only lines from this second click match "DSN=".
    QTest::mouseClick(pane.GetButton(CActiveDSNsPane::IDC_REFRESH), Qt::LeftButton, Qt::ShiftModifier);
    const QStringList astrTrace = log.Texts().filter(QRegularExpression("^DSN="));
    for (const QString& strDsn : {strPrimary, strSecondary, strComplete}) {
        EXPECT_TRUE(astrTrace.contains("DSN=" + strDsn)) << strDsn.toStdString();
        EXPECT_TRUE(astrTrace.contains("DSN=" + strDsn + ", sizes")) << strDsn.toStdString();
    }
    // Five counts for each data source that opens.
    EXPECT_EQ(astrTrace.filter(", table=").size(), 10) << astrTrace.join('\n').toStdString();
    // Primary has empty tables, so the count is traced as 0.
    EXPECT_TRUE(astrTrace.contains("DSN=" + strPrimary + ", table=TAB_SYSLOG_001 count=0"));
    // The data source's name only, never what it connects with.
    for (const QString& strLine : astrTrace)
        EXPECT_FALSE(strLine.contains("Database=") || strLine.contains("PWD") || strLine.contains(';'))
            << strLine.toStdString();
    // One fill per click, both with and without Shift.
    EXPECT_EQ(pane.GetFillCount(), 2);
}

// A confirmed ODBC configuration change and any end of the purge dialog rebuild the list; a
// cancelled configuration does not.
TEST_P(CActiveDSNsPaneGuiTest, OdbcConfigAndPurgeRebuildTheList)
{
    UseDataSources(AddDataSource(), AddDataSource(), AddDataSource());
    CActiveDSNsPane pane;
    pane.show();
    // Cancelled: nothing changed, nothing rebuilt.
    EXPECT_TRUE(OnDialog<CODBCConfigurationDlg>(pane.GetButton(CActiveDSNsPane::IDC_ODBC_CONFIG),
                                                [](CODBCConfigurationDlg* pDlg) { pDlg->reject(); }));
    // Rejecting the configuration dialog leaves the fill count unchanged.
    EXPECT_EQ(pane.GetFillCount(), 0);
    EXPECT_TRUE(OnDialog<CODBCConfigurationDlg>(
        pane.GetButton(CActiveDSNsPane::IDC_ODBC_CONFIG), [this](CODBCConfigurationDlg* pDlg) {
            // OK needs a change.
            Choose(pDlg->GetPeriodBox(0), "48 hours");
            // If OK is refused, a prompt explains why and the dialog stays open.
            pDlg->GetOkButton()->click();
            // A dialog still open means OK was refused. Its prompts are reported and the dialog is
            // rejected so that click() can return.
            if (pDlg->isVisible()) {
                ADD_FAILURE() << PromptTexts().join('\n').toStdString();
                pDlg->reject();
            }
        }));
    // The accepted change rebuilt the list once, and the new period shows in the first row.
    EXPECT_EQ(pane.GetFillCount(), 1);
    EXPECT_EQ(pane.GetList()->GetItemText(0, CActiveDatabases::COL_PERIOD), "48 hours");
    // However the purge dialog ends.
    EXPECT_TRUE(OnDialog<CPurgeRecordsDlg>(pane.GetButton(CActiveDSNsPane::IDC_PURGE),
                                           [](CPurgeRecordsDlg* pDlg) { pDlg->reject(); }));
    // The purge dialog was only rejected, yet the count still rises from 1 to 2.
    EXPECT_EQ(pane.GetFillCount(), 2);
    EXPECT_EQ(pane.GetList()->GetItemCount(), 3);
}

// ---- Compaction on SQLite ------------------------------------------------------------------------

class CActiveDSNsPaneCompactGuiTest : public CActiveDSNsPaneGuiTest
{
protected:
    // Each compaction test starts with an SQLite Primary source. The other two sources only fill
    // out the three rows.
    void SetUp() override
    {
        CActiveDSNsPaneGuiTest::SetUp();
        // Named "Primary Logs" so it is the first row that SelectPrimary picks.
        m_strDsn = AddDataSource("Primary Logs");
        m_strFile = TestDataSources::SqliteFile(m_strDsn);
        UseDataSources(m_strDsn, AddDataSource(), AddDataSource());
    }
    // Fills the list and picks the Primary row as the user does.
    void SelectPrimary(CActiveDSNsPane& pane)
    {
        // FillList counts as one fill, so every test that calls this starts at a fill count of 1.
        pane.FillList();
        pane.GetList()->SelectItem(0, true);
        ASSERT_TRUE(pane.GetButton(CActiveDSNsPane::IDC_COMPACT)->isEnabled());
    }
    int Count(const QString& strTable)
    {
        // First column of the first result row. If there are no rows, value() yields 0.
        return LogTables::Numbers(Db(m_strDsn), "SELECT COUNT(*) FROM " + strTable, 1).value(0).value(0);
    }
    // Puts strLine in place of the data source's "Timeout=10000" line in odbc.ini.
    void SetTimeoutLine(const QString& strLine)
    {
        // The test's own odbc.ini, in the folder TestDataSources keeps its configuration in.
        QFile ini(TestDataSources::ConfigFolder() + "/odbc.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QString strIni = QString::fromUtf8(ini.readAll());
        ini.close();
        // The search for the line starts at this source's own section header, so the same line in
        // another section is never touched.
        const qsizetype nSection = strIni.indexOf("[" + m_strDsn + "]");
        ASSERT_GE(nSection, 0);
        const QString strDefault = QStringLiteral("Timeout=10000\n");
        const qsizetype nLine = strIni.indexOf(strDefault, nSection);
        ASSERT_GE(nLine, 0);
        // An empty strLine removes the line entirely.
        strIni.replace(nLine, strDefault.size(), strLine);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(strIni.toUtf8());
        ini.close();
        // Values read before the edit are dropped so that the new line is the one used.
        OdbcInstaller::ForgetReadValues();
    }
    QByteArray DatabaseBytes() const
    {
        QFile file(m_strFile);
        // Returns an empty array when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString SavedCopy() const
    {
        // The database path without ".sqlite", plus the fixed time stamp the expected saved-copy
        // name carries.
        return m_strFile.chopped(int(strlen(".sqlite"))) + " 2026-01-15 12-00-00.sqlite";
    }

    QString m_strDsn;
    QString m_strFile;
};

// After the compaction, the database file is smaller with the same remaining rows. The old file is
// kept under the time-stamped name with the same permissions.
TEST_P(CActiveDSNsPaneCompactGuiTest, CompactsInPlaceAndKeepsTheOldFileWithItsMode)
{
    // One transaction for all 3000 inserts keeps the setup fast.
    Db(m_strDsn).ExecuteSQL("BEGIN");
    for (int nKey = 1; nKey <= 3000; ++nKey)
        Db(m_strDsn).ExecuteSQL(
            QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_MESSAGE) VALUES "
                           "(%1, '%2')")
                .arg(nKey)
                .arg(QString(200, u'x')));
    Db(m_strDsn).ExecuteSQL("COMMIT");
    // Deleting all but 100 of the 3000 rows of 200 characters leaves free pages, so compaction can
    // shrink the file.
    Db(m_strDsn).ExecuteSQL("DELETE FROM TAB_SYSLOG_001 WHERE FLD_PRIME_KEY > 100");
    // A mode other than the default, so the copy's permissions prove they were carried over.
    ASSERT_TRUE(QFile::setPermissions(m_strFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const qint64 nBefore = QFileInfo(m_strFile).size();

    CActiveDSNsPane pane;
    SelectPrimary(pane);
    // Answers Yes to the "Continue ?" question.
    Prompter().Answer(IDYES);
    pane.GetButton(CActiveDSNsPane::IDC_COMPACT)->click();

    // Exactly two prompts: the question first, then the success message naming the saved copy.
    ASSERT_EQ(Prompter().Prompts().size(), 2) << PromptTexts().join('\n').toStdString();
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "The database \"" + m_strFile +
                  "\" will now be compacted, this may take a few minutes.\n\nContinue ?");
    EXPECT_EQ(
        Prompter().Prompts()[1].strText,
        "The database file has been compacted, the new file is now in use.\n\nThe old file has been saved "
        "as:\n\t" +
            SavedCopy() + "\n\nYou can safely delete this file.");
    EXPECT_LT(QFileInfo(m_strFile).size(), nBefore);
    EXPECT_EQ(Count("TAB_SYSLOG_001"), 100);
    ASSERT_TRUE(QFileInfo::exists(SavedCopy()));
    EXPECT_EQ(QFileInfo(SavedCopy()).permissions(), QFileInfo(m_strFile).permissions());
    // Two fills: one from SelectPrimary and one rebuild after the compaction.
    EXPECT_EQ(pane.GetFillCount(), 2);
}

// A running collector service stops the compaction, and so does a service table that cannot be
// read. A service that is not registered lets it go on to its question.
TEST_P(CActiveDSNsPaneCompactGuiTest, ARunningOrUnreadableCollectorStopsItANotRegisteredOneDoesNot)
{
    CActiveDSNsPane pane;
    SelectPrimary(pane);
    const QString strName = QString::fromUtf16(COLLECTOR_SERVICE_NAME);
    std::unique_ptr<CServiceManager> pTable;
    // Opens the local service table to register, start and stop the collector under its real name.
    ASSERT_EQ(CServiceManager::OpenLocal(true, pTable), ERROR_SUCCESS);
    SERVICE_STATUS status;
    // Polls until the service reports nState or WaitForEvents gives up.
    const auto waitForState = [&](DWORD nState) {
        return WaitForEvents([&] {
            return pTable->QueryServiceStatus(strName, status) == ERROR_SUCCESS &&
                   status.dwCurrentState == nState;
        });
    };
    // Expected warning text when the collector may be writing into the files.
    const QString strStopped = "The Pellion Service must be stopped before a database can be compacted.";

    // Not registered: this computer has no collector to write into the files. The compaction goes
    // on to its question (answered No).
    Prompter().Answer(IDNO);
    // No service registered yet, so only the question appears (prompt 1), answered No.
    pane.CompactDatabase();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("The database \""));

    SERVICE_CONFIG config;
    config.strServiceName = strName;
    config.astrCommand = {QStringLiteral(TARVEX_TEST_SERVICE)};
    ASSERT_EQ(pTable->CreateService(config), ERROR_SUCCESS);
    ASSERT_EQ(pTable->StartService(strName), ERROR_SUCCESS);
    ASSERT_TRUE(waitForState(SERVICE_RUNNING));
    // Now running, so the stop warning replaces the question as prompt 2.
    pane.CompactDatabase();
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(Prompter().Prompts().last().strText, strStopped);
    EXPECT_EQ(Prompter().Prompts().last().nType, unsigned(MB_OK | MB_ICONINFORMATION));

    // A service table that cannot be read is no proof that the collector is stopped.
    pane.SetFrameServices(
        {[](std::unique_ptr<CServiceManager>&) { return DWORD(ERROR_ACCESS_DENIED); }, {}, {}});
    // The opener fails with access denied, and the same warning is given (prompt 3).
    pane.CompactDatabase();
    EXPECT_EQ(Prompter().Prompts().last().strText, strStopped);
    // An empty set is passed again before the last check, which runs against the real service
    // table.
    pane.SetFrameServices({});

    ASSERT_EQ(pTable->ControlService(strName, SERVICE_CONTROL_STOP, status), ERROR_SUCCESS);
    ASSERT_TRUE(waitForState(SERVICE_STOPPED));
    Prompter().Answer(IDNO);
    pane.CompactDatabase();
    // Stopped, so the question returns as prompt 4, answered No.
    ASSERT_EQ(Prompter().Prompts().size(), 4);
    EXPECT_TRUE(Prompter().Prompts().last().strText.startsWith("The database \""));
}

// An existing file or link at the saved copy's name makes the compaction fail after the question,
// with the database left unchanged.
TEST_P(CActiveDSNsPaneCompactGuiTest, ANameTakenForTheSavedCopyEndsItWithNothingChanged)
{
    // One row whose count after each failed attempt proves the data was untouched.
    Db(m_strDsn).ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (1)");
    CActiveDSNsPane pane;
    SelectPrimary(pane);
    const QString strTarget = Root().Path() + "/elsewhere.sqlite";
    // Two passes: first a plain empty file at the name, then a dangling symbolic link.
    for (const bool bLink : {false, true}) {
        SCOPED_TRACE(bLink ? "a link to a file not there" : "a file");
        // Clears what the previous pass left at the name.
        QFile::remove(SavedCopy());
        if (bLink) {
            // The link points at a file that does not exist, so any write through it would create
            // strTarget.
            ASSERT_TRUE(QFile::link(strTarget, SavedCopy()));
        } else {
            QFile taken(SavedCopy());
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        // The list was rebuilt after the last try.
        SelectPrimary(pane);
        // Prompts from earlier passes are kept, so the new ones are counted from here.
        const int nPrompts = int(Prompter().Prompts().size());
        Prompter().Answer(IDYES);
        pane.CompactDatabase();
        // Two new prompts: the Yes-answered question and the error.
        ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 2);
        const PromptRecord& error = Prompter().Prompts()[nPrompts + 1];
        EXPECT_TRUE(error.strText.startsWith("The database \"" + m_strFile + "\" could not be compacted."))
            << error.strText.toStdString();
        EXPECT_EQ(error.nType, unsigned(MB_OK | MB_ICONERROR));
        // Nothing was written through the link.
        EXPECT_FALSE(QFileInfo::exists(strTarget));
        EXPECT_EQ(Count("TAB_ALL_999"), 1);
    }
}

// An immediate transaction held on another connection makes the compaction fail with a "locked"
// error. The file keeps its bytes and no saved copy is made.
TEST_P(CActiveDSNsPaneCompactGuiTest, AWriterOnAnotherConnectionMakesItFailWithTheDatabaseUnchanged)
{
    // A short lock time-out for this data source, so the compaction gives up soon.
    SetTimeoutLine("Timeout=200\n");

    // Committed before the snapshot, so "before" includes it.
    Db(m_strDsn).ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (1)");
    CActiveDSNsPane pane;
    SelectPrimary(pane);
    // Taken while no other connection holds a lock.
    const QByteArray before = DatabaseBytes();
    CDatabase writer;
    ASSERT_TRUE(writer.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
    // Takes the write lock at once, so the compaction meets it.
    writer.ExecuteSQL("BEGIN IMMEDIATE");
    writer.ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (2)");

    Prompter().Answer(IDYES);
    pane.GetButton(CActiveDSNsPane::IDC_COMPACT)->click();
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    const PromptRecord& error = Prompter().Prompts()[1];
    // The error text names the file, followed by a blank line and the reason.
    EXPECT_TRUE(error.strText.startsWith("The database \"" + m_strFile + "\" could not be compacted.\n\n"));
    EXPECT_TRUE(error.strText.contains("locked")) << error.strText.toStdString();
    EXPECT_EQ(error.nType, unsigned(MB_OK | MB_ICONERROR));
    // Rolled back and closed before comparing, so the uncommitted insert of key 2 never reaches
    // the file.
    writer.ExecuteSQL("ROLLBACK");
    writer.Close();
    EXPECT_EQ(DatabaseBytes(), before);
    EXPECT_FALSE(QFileInfo::exists(SavedCopy()));
}

// Without a Timeout line, the compaction must still end long before the driver's 100 s lock wait.
TEST_P(CActiveDSNsPaneCompactGuiTest, ADatabaseInUseFailsSoonWithTheDriversDefaultLockTimeOut)
{
    // As the data sources the console makes: no lock time-out of their own, so the driver's
    // default (100 s) holds.
    SetTimeoutLine("");

    Db(m_strDsn).ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (1)");
    const QByteArray before = DatabaseBytes();
    // A second connection holding the exclusive lock while Compact runs.
    CDatabase holder;
    ASSERT_TRUE(holder.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
    // EXCLUSIVE also blocks readers, so the compaction cannot proceed past the lock.
    holder.ExecuteSQL("BEGIN EXCLUSIVE");
    holder.ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (2)");

    // Runs on another thread, so this thread can wait with a bound and then release the lock
    // itself.
    std::future<CActiveDatabases::COMPACTION> compaction = std::async(std::launch::async, [&] {
        return CActiveDatabases::Compact(m_strDsn, QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    });
    // Well within the driver's default wait, however slow the machine.
    const bool bEnded =
        WaitFor([&] { return compaction.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(60));
    // The lock is released before get(), so a compaction still waiting can finish instead of
    // blocking get() for the full time-out.
    holder.ExecuteSQL("ROLLBACK");
    holder.Close();
    // Taken before the assertion, so a failed assertion does not leave the future's destructor
    // blocking on a running task.
    const CActiveDatabases::COMPACTION result = compaction.get();
    // Checked only now, after the lock is released and the result collected.
    ASSERT_TRUE(bEnded) << "the compaction waited for the lock";
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strError.contains("database is locked")) << result.strError.toStdString();
    EXPECT_EQ(DatabaseBytes(), before);
    EXPECT_FALSE(QFileInfo::exists(SavedCopy()));
}

// Only with the PostgreSQL backend, so AddDataSource gives the PostgreSQL Secondary while Primary
// is explicitly SQLite.
INSTANTIATE_TEST_SUITE_P(Pg, CActiveDSNsPaneMixedGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);
// The shared pane tests run on SQLite data sources.
INSTANTIATE_TEST_SUITE_P(Sqlite, CActiveDSNsPaneGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         OdbcTestName);
// Compaction is only for SQLite, so this suite has no PostgreSQL instance.
INSTANTIATE_TEST_SUITE_P(Sqlite, CActiveDSNsPaneCompactGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);

} // namespace
