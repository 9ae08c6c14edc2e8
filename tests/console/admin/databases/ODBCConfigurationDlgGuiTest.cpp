// The ODBC configuration dialogs over data sources of the test's own ODBC configuration, on both
// drivers: what the boxes offer and preselect, the refusal of a data source chosen twice, what OK
// writes and checks, "&Defaults", and the connection parameters of "Advanced...".
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"

#include "Common/Registry.h"
#include "console/admin/databases/ui/AdvancedDSNSettingsDlg.h"
#include "console/admin/databases/ui/DSNParametersDlg.h"
#include "console/database/DSNParameters.h"
#include "console/ui/OwnControls.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/console/admin/databases/DatabaseDialogsGuiTest.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Adds a snapshot of every registry value the dialog may write, and a way to act on a modal dialog
// that blocks the test.
class CODBCConfigurationDlgGuiTest : public CDatabaseDialogsGuiTest
{
protected:
    // Every value that the dialog may write, as the registry holds it.
    static QStringList StoredValues()
    {
        CRegistry& registry = *CRegistry::GetInstance();
        QStringList astrValues;
        // Each of the three databases has a name, an ::Hours value and an ::Update value. The
        // defaults "-" and 99999 keep a missing value distinct from a stored one, so comparing two
        // snapshots also shows a value that was newly created.
        for (int nIndex = 0; nIndex < 3; ++nIndex) {
            const QString strName = CDatabaseSettings().GetValueName(nIndex);
            astrValues << registry.GetString(strName, QStringLiteral("-"))
                       << QString::number(registry.GetDWORD(strName + "::Hours", 99999))
                       << QString::number(registry.GetDWORD(strName + "::Update", 99999));
        }
        const std::optional<QByteArray> parameters = registry.GetBinary(CDSNParameters::VALUE_NAME);
        // The binary parameters are hex-encoded so they fit in the string list, or "-" when
        // absent.
        astrValues << QString::fromLatin1(parameters.value_or("-").toHex());
        return astrValues;
    }

    // Runs the work on the modal dialog of type T once it shows.
    template <typename T> static void OnModal(std::function<void(T*)> work)
    {
        // A zero-delay timer fires once the modal dialog's own event loop runs, so OnModal must be
        // called before the click that opens the dialog.
        QTimer::singleShot(0, [work] {
            auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
            // A failed ASSERT here returns only from the lambda: work is skipped and the failure
            // is recorded.
            ASSERT_NE(pDlg, nullptr);
            work(pDlg);
        });
    }
};

TEST_P(CODBCConfigurationDlgGuiTest, BoxesListTheDataSourcesSortedAndPreselectTheConfiguredOne)
{
    for (const char* pszName : {"zeta", "Archive Two", "Beta", "Archive"})
        AddDataSource(pszName, false);
    const QStringList astrSorted = {"Archive", "Archive Two", "Beta", "zeta"};

    struct Case
    {
        const char* pszCase;
        const char* pszConfigured;
        QStringList astrEntries;
        const char* pszSelected;
        const char* pszSaved;
    };
    // A name the box does not list is shown first as "<name> (not found)", but GetSelectedDsn
    // still gives the bare configured name.
    const Case cases[] = {
        {"exact", "Beta", astrSorted, "Beta", "Beta"},
        // The driver manager does not tell names apart by case: this is the listed one.
        {"other case", "ARCHIVE", astrSorted, "Archive", "Archive"},
        // Another data source, not the one that begins with the name.
        {"prefix of a listed name", "Arch", QStringList{"Arch (not found)"} + astrSorted, "Arch (not found)",
         "Arch"},
        {"missing", "Gone", QStringList{"Gone (not found)"} + astrSorted, "Gone (not found)", "Gone"},
    };
    // Secondary and complete stay fixed so that only the primary box varies between cases.
    Settings().SetSecondaryDsn("Archive Two");
    Settings().SetCompleteDsn("zeta");
    for (const Case& c : cases) {
        Settings().SetPrimaryDsn(c.pszConfigured);
        CODBCConfigurationDlg dlg(nullptr);
        EXPECT_EQ(Entries(dlg.GetDsnBox(0)), c.astrEntries) << c.pszCase;
        EXPECT_EQ(dlg.GetDsnBox(0)->currentText(), c.pszSelected) << c.pszCase;
        EXPECT_EQ(dlg.GetSelectedDsn(0), c.pszSaved) << c.pszCase;
        // The other boxes list the names alone.
        EXPECT_EQ(Entries(dlg.GetDsnBox(2)), astrSorted) << c.pszCase;
        // Opening alone changes nothing, so OK stays disabled.
        EXPECT_FALSE(dlg.GetOkButton()->isEnabled()) << c.pszCase;
    }

    // OK after a change elsewhere keeps the configured name that is not listed.
    Settings().SetPrimaryDsn("Gone");
    {
        CODBCConfigurationDlg dlg(nullptr);
        dlg.show();
        Screenshot(&dlg);
        // 8 days is stored as 8 × 24 = 192 hours, as checked below.
        Choose(dlg.GetPeriodBox(1), "8 days");
        ASSERT_TRUE(dlg.GetOkButton()->isEnabled());
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Settings().GetPrimaryDsn(), "Gone");
    EXPECT_EQ(Settings().GetSecondaryDsn(), "Archive Two");
    EXPECT_EQ(Settings().GetSecondaryHours(), 192u);

    // After a failed start-up check the database uses its default for the run; the dialog shows
    // what is configured.
    Settings().SetSecondaryDsn("Beta");
    // The getter now returns the default name while the configured value stays stored; the dialog
    // shows the stored one.
    Settings().UseDefaultForThisRun(CDatabaseSettings::SECONDARY);
    ASSERT_EQ(Settings().GetSecondaryDsn(), "Tarvex Vantrel Secondary");
    CODBCConfigurationDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetDsnBox(1)->currentText(), "Beta");
    EXPECT_EQ(dlg.GetSelectedDsn(1), "Beta");
}

TEST_P(CODBCConfigurationDlgGuiTest, TheSameDataSourceTwiceIsRefusedAndNothingIsWritten)
{
    const QString strPrimary = AddDataSource("Logs One", false);
    const QString strSecondary = AddDataSource("Logs Two", false);
    const QString strComplete = AddDataSource("Logs Three", false);
    Settings().SetPrimaryDsn(strPrimary);
    Settings().SetSecondaryDsn(strSecondary);
    Settings().SetCompleteDsn(strComplete);
    const QStringList astrBefore = StoredValues();

    CODBCConfigurationDlg dlg(nullptr);
    dlg.show();
    // Choosing the secondary's data source for the complete database uses one DSN twice.
    Choose(dlg.GetDsnBox(2), strSecondary);
    Choose(dlg.GetPeriodBox(0), "30 days");
    dlg.GetUpdateBox(1)->click();
    dlg.GetOkButton()->click();

    // Only the error is prompted, and the dialog stays open. The registry matches the snapshot
    // even though a period and a flag were changed too, so nothing was written in part.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Each ODBC DSN can be used for one database only.");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(StoredValues(), astrBefore);
    // The primary still has no tables, so its structure was not checked or created.
    EXPECT_TRUE(Tables(strPrimary).isEmpty());
}

TEST_P(CODBCConfigurationDlgGuiTest, OkWritesNamesPeriodsAndFlagsAndChecksTheStructure)
{
    const QString strPrimary = AddDataSource("Logs One");
    const QString strSecondary = AddDataSource("Logs Two");
    // Just made: no table yet.
    const QString strComplete = AddDataSource("Logs Three", false);
    // The secondary's update flag is off, so its box starts unchecked.
    Settings().SetSecondaryUpdate(FALSE);

    CODBCConfigurationDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetPeriodBox(0)->currentText(), "24 hours");
    EXPECT_EQ(dlg.GetPeriodBox(1)->currentText(), "7 days");
    EXPECT_TRUE(dlg.GetUpdateBox(0)->isChecked());
    EXPECT_FALSE(dlg.GetUpdateBox(1)->isChecked());
    // A screen reader's toggle is a change as a click is.
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    // The accessible toggle unchecks the primary's update box, which is why 0 is stored for it
    // below.
    ASSERT_TRUE(AccessibleToggle(dlg.GetUpdateBox(0)));
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    Choose(dlg.GetDsnBox(0), strPrimary);
    Choose(dlg.GetDsnBox(1), strSecondary);
    Choose(dlg.GetDsnBox(2), strComplete);
    Choose(dlg.GetPeriodBox(0), "5 years");
    Choose(dlg.GetPeriodBox(1), "3 days");
    // This click turns the secondary's flag from off to on, which stores 1.
    dlg.GetUpdateBox(1)->click();
    CCapturedLog log;
    dlg.GetOkButton()->click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    CRegistry& registry = *CRegistry::GetInstance();
    EXPECT_EQ(registry.GetString("ODBC DSN::00000000"), strPrimary);
    EXPECT_EQ(registry.GetString("ODBC DSN::00000001"), strSecondary);
    EXPECT_EQ(registry.GetString("ODBC DSN::00000002"), strComplete);
    // 5 years is stored as 1826 days × 24 = 43824 hours, and 3 days as 72.
    EXPECT_EQ(registry.GetDWORD("ODBC DSN::00000000::Hours", 0), 43824u);
    EXPECT_EQ(registry.GetDWORD("ODBC DSN::00000001::Hours", 0), 72u);
    // A default of 7 keeps a missing value apart from a stored 0 or 1.
    EXPECT_EQ(registry.GetDWORD("ODBC DSN::00000000::Update", 7), 0u);
    EXPECT_EQ(registry.GetDWORD("ODBC DSN::00000001::Update", 7), 1u);
    // The parameters were not touched: not written.
    EXPECT_FALSE(registry.GetBinary(CDSNParameters::VALUE_NAME).has_value());
    // The new data source has its tables; the structure of all three was checked.
    EXPECT_EQ(Tables(strComplete).size(), 8);
    // One "structure is correct" line is logged per database, three in all.
    EXPECT_EQ(log.Texts().filter("Database structure is correct").size(), 3)
        << log.Texts().join('\n').toStdString();
}

TEST_P(CODBCConfigurationDlgGuiTest, AStoredPeriodThatNoRowHasIsShownAndKept)
{
    Settings().SetPrimaryDsn(AddDataSource("Logs One", false));
    Settings().SetSecondaryDsn(AddDataSource("Logs Two", false));
    Settings().SetCompleteDsn(AddDataSource("Logs Three", false));
    Settings().SetPrimaryHours(100);

    CODBCConfigurationDlg dlg(nullptr);
    const QStringList astrPrimary = Entries(dlg.GetPeriodBox(0));
    // The 22 standard entries plus the stored 100 hours. It is placed by size between 4 days (96
    // hours) and 5 days (120 hours), at index 8.
    EXPECT_EQ(astrPrimary.size(), 23);
    EXPECT_EQ(astrPrimary.mid(7, 3), (QStringList{"4 days", "100 hours", "5 days"}));
    EXPECT_EQ(dlg.GetPeriodBox(0)->currentText(), "100 hours");
    // The secondary's box has no odd value, so it has only the 22 standard entries.
    EXPECT_EQ(Entries(dlg.GetPeriodBox(1)).size(), 22);

    Choose(dlg.GetPeriodBox(1), "10 days");
    dlg.GetOkButton()->click();
    // The untouched 100 hours is written back unchanged, and 10 days becomes 240 hours.
    EXPECT_EQ(Settings().GetPrimaryHours(), 100u);
    EXPECT_EQ(Settings().GetSecondaryHours(), 240u);
}

TEST_P(CODBCConfigurationDlgGuiTest, DefaultsChooseTheDefaultNamesAndPeriods)
{
    // Primary's default in another case beside a longer name; Secondary's default not listed, only
    // a longer name.
    AddDataSource("Tarvex Vantrel Primary Old", false);
    AddDataSource("tarvex vantrel primary", false);
    AddDataSource("Tarvex Vantrel Secondary Old", false);
    const QString strOther = AddDataSource("Other Logs", false);
    AddDataSource("Tarvex Vantrel Complete", false);
    Settings().SetPrimaryDsn(strOther);
    Settings().SetSecondaryDsn(strOther);
    Settings().SetCompleteDsn(strOther);
    Settings().SetPrimaryHours(720);
    Settings().SetSecondaryHours(8760);
    Settings().SetPrimaryUpdate(FALSE);

    CODBCConfigurationDlg dlg(nullptr);
    // Defaults picks the primary's default name in the case it is listed, not the longer name. It
    // keeps the secondary's current name because its default is not listed, and resets both
    // periods while leaving the update flag alone.
    dlg.GetDefaultsButton()->click();
    EXPECT_EQ(dlg.GetSelectedDsn(0), "tarvex vantrel primary");
    EXPECT_EQ(dlg.GetSelectedDsn(1), strOther);
    EXPECT_EQ(dlg.GetSelectedDsn(2), "Tarvex Vantrel Complete");
    EXPECT_EQ(dlg.GetPeriodBox(0)->currentText(), "24 hours");
    EXPECT_EQ(dlg.GetPeriodBox(1)->currentText(), "7 days");
    EXPECT_FALSE(dlg.GetUpdateBox(0)->isChecked());
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
}

TEST_P(CODBCConfigurationDlgGuiTest, AdvancedKeepsPasswordsOutOfSightAndOkSavesTheParameters)
{
    const QString strKept = AddDataSource("Alpha Logs", false);
    const QString strCleared = AddDataSource("Beta Logs", false);
    const QString strNew = AddDataSource("Gamma Logs", false);
    Settings().SetPrimaryDsn(strKept);
    Settings().SetSecondaryDsn(strCleared);
    Settings().SetCompleteDsn(strNew);
    {
        // Three stored entries, one for a data source that no longer exists.
        CDSNParameters stored;
        stored.SetParameters(strKept, "UID=reader;PWD=s3cret;Port=5432");
        stored.SetParameters(strCleared, "uid=old;pwd=0ld-pw");
        // A data source that is gone: not shown, kept.
        stored.SetParameters("Gone Logs", "PWD=gone-pw");
        ASSERT_TRUE(stored.Save());
    }
    CCapturedLog log;

    CODBCConfigurationDlg dlg(nullptr);
    dlg.show();
    // bSeen shows that the modal callback really ran before the click returned.
    bool bSeen = false;
    OnModal<CAdvancedDSNSettingsDlg>([&, this](CAdvancedDSNSettingsDlg* pAdvanced) {
        bSeen = true;
        COwnListCtrl* pList = pAdvanced->GetList();
        // One row per configured database; the stored entry for the missing data source is not
        // listed.
        ASSERT_EQ(pList->GetItemCount(), 3);
        QStringList astrRows;
        for (int i = 0; i < pList->GetItemCount(); ++i)
            astrRows.append(pList->GetItemText(i, 0) + " | " + pList->GetItemText(i, 1));
        // A password value is masked as *** whatever the case of its key, and other keys stay
        // visible.
        EXPECT_EQ(astrRows, (QStringList{"Alpha Logs | UID=reader;PWD=***;Port=5432",
                                         "Beta Logs | uid=old;pwd=***", "Gamma Logs | "}));
        EXPECT_FALSE(pAdvanced->GetModifyButton()->isEnabled());
        pList->SelectAll();
        // Modify and Clear act on a single row only, so with every row selected both are disabled.
        EXPECT_FALSE(pAdvanced->GetModifyButton()->isEnabled());
        EXPECT_FALSE(pAdvanced->GetClearButton()->isEnabled());

        // Modify, OK without editing: the text as it was, the copy changed.
        pList->SelectNone();
        pList->SelectItem(0, true);
        ASSERT_TRUE(pAdvanced->GetModifyButton()->isEnabled());
        // This is armed before the Modify click, because that click blocks inside the edit
        // dialog's loop.
        OnModal<CDSNParametersDlg>([this](CDSNParametersDlg* pEdit) {
            EXPECT_EQ(pEdit->GetDsnEdit()->text(), "Alpha Logs");
            EXPECT_TRUE(pEdit->GetDsnEdit()->isReadOnly());
            EXPECT_EQ(pEdit->GetParametersEdit()->text(), "UID=reader;PWD=***;Port=5432");
            Screenshot(pEdit, QStringLiteral("parameters"));
            pEdit->accept();
        });
        pAdvanced->GetModifyButton()->click();
        // Accepting the masked text marks the copy modified but keeps the real password, not the
        // mask.
        EXPECT_TRUE(pAdvanced->GetParameters().IsModified());
        QString strText;
        ASSERT_TRUE(pAdvanced->GetParameters().GetParameters(strKept, strText));
        EXPECT_EQ(strText, "UID=reader;PWD=s3cret;Port=5432");

        pList->SelectNone();
        pList->SelectItem(1, true);
        // Clearing empties row 1's parameters; after saving, that data source has no entry at all.
        pAdvanced->GetClearButton()->click();
        EXPECT_EQ(pList->GetItemText(1, 1), "");

        // A password typed over the mask replaces the stored one.
        pList->SelectNone();
        pList->SelectItem(2, true);
        OnModal<CDSNParametersDlg>([](CDSNParametersDlg* pEdit) {
            EXPECT_EQ(pEdit->GetParametersEdit()->text(), "");
            pEdit->GetParametersEdit()->setText("UID=writer;Pwd=n3w-pw");
            pEdit->accept();
        });
        pAdvanced->GetModifyButton()->click();
        // A newly typed password is masked in the list too.
        EXPECT_EQ(pList->GetItemText(2, 1), "UID=writer;Pwd=***");
        Screenshot(pAdvanced);
        pAdvanced->accept();
    });
    dlg.GetAdvancedButton()->click();
    ASSERT_TRUE(bSeen);
    ASSERT_TRUE(dlg.GetOkButton()->isEnabled());
    dlg.GetOkButton()->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);

    // Saved, and the console's shared store has read it back.
    CDSNParameters readBack;
    ASSERT_TRUE(readBack.Load());
    QStringList astrDsns;
    readBack.GetDSNs(astrDsns);
    // The cleared entry is gone, while the new entry and the missing data source's entry are
    // saved.
    EXPECT_EQ(astrDsns, (QStringList{"Alpha Logs", "Gamma Logs", "Gone Logs"}));
    QString strText;
    CDSNParameters& shared = *CDSNParameters::Get();
    // The shared store was reloaded after the save, so it holds no unsaved changes.
    EXPECT_FALSE(shared.IsModified());
    ASSERT_TRUE(shared.GetParameters(strKept, strText));
    EXPECT_EQ(strText, "UID=reader;PWD=s3cret;Port=5432");
    ASSERT_TRUE(shared.GetParameters(strNew, strText));
    EXPECT_EQ(strText, "UID=writer;Pwd=n3w-pw");
    EXPECT_FALSE(shared.GetParameters(strCleared, strText));
    ASSERT_TRUE(shared.GetParameters("Gone Logs", strText));

    // No password reached the activity log.
    const QString strLog = log.Texts().join('\n');
    // None of the passwords, masked or stored, appears in any captured log line.
    for (const char* pszSecret : {"s3cret", "0ld-pw", "n3w-pw", "gone-pw"})
        EXPECT_FALSE(strLog.contains(pszSecret)) << pszSecret;
}

// Runs every test once on SQLite and once on PostgreSQL.
TARVEX_INSTANTIATE_DIALOG_TEST(CODBCConfigurationDlgGuiTest);

} // namespace
