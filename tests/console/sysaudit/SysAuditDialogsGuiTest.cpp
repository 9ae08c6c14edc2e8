// The display window with its real browser and its filter dialog, and the report definition
// dialogs over stored results on SQLite and PostgreSQL.
#include "console/sysaudit/ui/SysAuditDefnsDlg.h"
#include "console/sysaudit/ui/SysAuditDisplay.h"
#include "console/sysaudit/ui/SysAuditFilterDlg.h"

#include "SysAuditGuiTest.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"
#include "tests/support/TestDataSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the next modal dialog of the class; a missing one fails the test and closes whatever is
// modal, so that the test goes on.
template <typename DIALOG> void AnswerDialog(std::function<void(DIALOG*)> answer)
{
    // A zero-delay timer runs the answer only once the event loop turns, which happens after the
    // code under test has opened its modal dialog and entered that dialog's own loop. The caller
    // must therefore arm this before the call that opens the dialog.
    QTimer::singleShot(0, [answer] {
        QWidget* pModal = QApplication::activeModalWidget();
        auto* pDlg = qobject_cast<DIALOG*>(pModal);
        if (!pDlg) {
            ADD_FAILURE() << "the expected dialog is not open";
            if (pModal)
                pModal->close();
            return;
        }
        answer(pDlg);
    });
}

CSysAuditResults Results(const QList<SysAuditSeeder::ENTRY>& aEntries, const QStringList& astrMore = {})
{
    SysAuditSeeder::RESULTS results;
    results.aEntries = aEntries;
    CSysAuditResults parsed;
    // The extra lines are appended after the seeded ones, so header lines such as FLAG_HEADER
    // reach the parser together with the entries.
    parsed.Parse(SysAuditSeeder::Lines(results) << astrMore);
    return parsed;
}

// alice's value carries both R and W; bob's carries R only. The filter test relies on this
// difference.
const QList<SysAuditSeeder::ENTRY> FLAGGED = {
    {QStringLiteral("u1"), QStringLiteral("alice"), {QStringLiteral("RW"), QStringLiteral("Read Write")}},
    {QStringLiteral("u2"), QStringLiteral("bob"), {QStringLiteral("R"), QStringLiteral("Read")}},
};
// Describes flags R, W and X, with X given no meaning, which is why the filter dialog shows "X=".
const QStringList FLAG_HEADER = {"@DESCR_FILTER: 1", "@DESCR_FLAGS : R=Read:W=Write:X"};

class CSysAuditDisplayGuiTest : public CSysAuditGuiTest
{
protected:
    // The display writes the page it shows to a "shown" path under the test's root folder.
    CSysAuditDisplayGuiTest() : m_display(nullptr, QDir(Root().Path()).filePath(QStringLiteral("shown"))) {}

    // The same results serve as base and current data, and delta is off, so the page is a standard
    // single-set report. The wait ensures the browser has loaded the page before the test reads it
    // or runs scripts. A failed ASSERT returns only from this helper.
    void Show(const CSysAuditResults& results)
    {
        m_display.SetResults(results);
        m_display.SetBaseResults(results);
        m_display.SetDelta(FALSE);
        m_display.show();
        m_display.Rebuild();
        ASSERT_TRUE(WaitForEvents([this] { return m_display.IsPageLoaded(); }));
    }

    // Runs in a world of the test's own, which runs whether the page's scripts do or not.
    QString RunScript(const QString& strScript)
    {
        // The callback writes to these locals by reference, and WaitForEvents pumps the loop until
        // the callback has run. If the wait fails, the result is an empty string.
        QString strResult;
        bool bDone = false;
        m_display.GetBrowser()->page()->runJavaScript(strScript, QWebEngineScript::ApplicationWorld,
                                                      [&](const QVariant& value) {
                                                          strResult = value.toString();
                                                          bDone = true;
                                                      });
        EXPECT_TRUE(WaitForEvents([&bDone] { return bDone; }));
        return strResult;
    }

    CSysAuditDisplay m_display;
};

TEST_F(CSysAuditDisplayGuiTest, FullTwoRebuildsThePageAtOnceAndItsSectionsOpen)
{
    Show(Results(FLAGGED));
    EXPECT_EQ(m_display.GetDetailTitle(), "Flag");
    const QStringList astrBrief = m_display.GetPage();

    // The fourth detail radio sets detail 3 and rebuilds the page at once, so the page must be
    // waited for again before scripts run against it.
    m_display.GetRadios(CSysAuditDisplay::IDC_DETAIL_BRIEF_1)[3]->click();
    EXPECT_EQ(m_display.GetDetail(), 3);
    EXPECT_EQ(m_display.GetDetailTitle(), "Flag = Meaning");
    EXPECT_NE(m_display.GetPage(), astrBrief);
    ASSERT_TRUE(WaitForEvents([this] { return m_display.IsPageLoaded(); }));
    EXPECT_FALSE(m_display.GetPage().filter(QStringLiteral("Read Write")).isEmpty());

    // A click on a closed section's "show/hide" opens it: the page's own script does it, or, where
    // the browser runs without its sandbox and pages run no scripts, the view.
    EXPECT_EQ(RunScript(QStringLiteral("document.getElementById('div1').style.display")), "none");
    RunScript(QStringLiteral("document.querySelector(\"span.toggle[onclick*='div1']\").click()"));
    // The display style is read again on each pass, because the toggle may take effect only after
    // further events.
    EXPECT_TRUE(WaitForEvents([this] {
        return RunScript(QStringLiteral("document.getElementById('div1').style.display")) == "block";
    }));
    // A standard report: the entries shown do not apply.
    EXPECT_FALSE(m_display.GetRadios(CSysAuditDisplay::IDC_ENTRIES_ALL)[0]->isEnabled());
    Screenshot(&m_display);
}

TEST_F(CSysAuditDisplayGuiTest, FilteringIsOfferedOnlyForValuesOrDescribedFlags)
{
    // An entry with no values and no described flags leaves nothing to filter on, so every filter
    // radio and the choose button are disabled.
    Show(Results({{QStringLiteral("u1"), QStringLiteral("alice"), {}}}));
    EXPECT_FALSE(m_display.IsFilteringOffered());
    EXPECT_FALSE(m_display.GetChooseFilterButton()->isEnabled());
    for (QRadioButton* pRadio : m_display.GetRadios(CSysAuditDisplay::IDC_FILTER_NONE))
        EXPECT_FALSE(pRadio->isEnabled());

    Show(Results(FLAGGED));
    EXPECT_TRUE(m_display.GetChooseFilterButton()->isEnabled());
    EXPECT_TRUE(m_display.GetRadios(CSysAuditDisplay::IDC_FILTER_NONE)[1]->isEnabled());
}

TEST_F(CSysAuditDisplayGuiTest, FilterDialogListsTheFlagsAndTwoTickedWithAllFilterThePage)
{
    // The header makes the filter dialog list the described flags in order R, W, X with their
    // meanings.
    Show(Results(FLAGGED, FLAG_HEADER));
    // Armed before the click at the end of this block, which opens the dialog modally.
    AnswerDialog<CSysAuditFilterDlg>([this](CSysAuditFilterDlg* pDlg) {
        COwnListCtrl* pList = pDlg->GetList();
        QStringList astrRows;
        for (int i = 0; i < pList->GetItemCount(); ++i)
            astrRows.append(pList->GetItemText(i, 1) + "=" + pList->GetItemText(i, 2));
        EXPECT_EQ(astrRows, (QStringList{"R=Read", "W=Write", "X="}));
        // Ticks R and W, the first two rows.
        pList->SetCheck(0, true);
        pList->SetCheck(1, true);
        Screenshot(pDlg);
        pDlg->accept();
    });
    m_display.GetChooseFilterButton()->click();
    EXPECT_EQ(m_display.GetFilters(), (QStringList{"R", "W"}));
    // The filter text joins each chosen flag with its meaning in brackets.
    EXPECT_EQ(m_display.GetFilterText(), "R (Read), W (Write)");

    // The second filter radio sets filter 1 and rebuilds the page with R and W applied.
    m_display.GetRadios(CSysAuditDisplay::IDC_FILTER_NONE)[1]->click();
    EXPECT_EQ(m_display.GetFilter(), 1);
    // Only alice's value carries both flags.
    EXPECT_FALSE(m_display.GetPage().filter(QStringLiteral("alice")).isEmpty());
    EXPECT_TRUE(m_display.GetPage().filter(QStringLiteral("bob")).isEmpty());
}

TEST_F(CSysAuditDisplayGuiTest, ClearAllThenOkEmptiesTheChoice)
{
    // Both names are passed as already chosen, so both rows start ticked.
    CSysAuditFilterDlg dlg(nullptr, {QStringLiteral("Admin"), QStringLiteral("User")},
                           {QStringLiteral("administrator"), QStringLiteral("plain user")},
                           {QStringLiteral("Admin"), QStringLiteral("User")}, FALSE, QString());
    dlg.show();
    ASSERT_EQ(dlg.GetList()->GetCheckedCount(), 2);
    QPushButton* pClear = nullptr;
    // The button is found by its label, including the mnemonic ampersand, so a change to that
    // label breaks this lookup.
    for (QPushButton* pButton : dlg.findChildren<QPushButton*>()) {
        if (pButton->text() == "&Clear All")
            pClear = pButton;
    }
    ASSERT_NE(pClear, nullptr);
    pClear->click();
    EXPECT_EQ(dlg.GetList()->GetCheckedCount(), 0);
    dlg.accept();
    // Accepting after a clear gives an empty choice; it does not keep the choice the dialog
    // started with.
    EXPECT_TRUE(dlg.GetChecked().isEmpty());
}

TEST_F(CSysAuditDisplayGuiTest, BrowserGivesThePageWithItsPicturesToTheDesktop)
{
    Show(Results(FLAGGED));
    // The test prompter records the file handed to the desktop instead of opening it.
    m_display.OnBrowser();
    ASSERT_EQ(Prompter().Opened().size(), 1);
    const QFileInfo page(Prompter().Opened().front());
    EXPECT_EQ(page.fileName(), "TarvexVantrelReport.html");
    EXPECT_EQ(QDir(page.absolutePath()), QDir(CAppPaths::GetInstance().GetUserDataFolder()));
    // The page shown and the one for the desktop are the user's alone.
    EXPECT_EQ(FileMode(page.filePath()), 0600);
    EXPECT_EQ(FileMode(m_display.GetShownPagePath()), 0600);
    // The pictures the page refers to must be copied next to it, or the desktop browser would show
    // them broken.
    for (const char* pszPicture : {"shading.gif", "viewer.gif"})
        EXPECT_TRUE(QFileInfo::exists(page.dir().filePath(QString::fromLatin1(pszPicture))))
            << pszPicture << " in " << QDir(page.absolutePath()).entryList().join(u' ').toStdString();
}

// ---- The definition dialogs -------------------------------------------------------------------------

class CSysAuditDefnsGuiTest : public CSysAuditGuiTest,
                              public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // PostgreSQL runs only when a test server is configured; otherwise each case is skipped.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        m_strDsn = TestDataSources::Add(GetParam());
        // Opens through ODBC with no prompt, so a bad DSN fails here instead of blocking on a
        // dialog.
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        // Two PC1/Network sets on days 1 and 9 with differently cased platforms, a PC2 set under
        // "wInDoWs", and a Linux set. The keys of the PC1 sets are kept to check which one the
        // combination keeps.
        m_nOld = Seed(QStringLiteral("WINDOWS nt"), QStringLiteral("PC1"), QStringLiteral("Network"), 1);
        m_nNew = Seed(QStringLiteral("Windows 2000"), QStringLiteral("PC1"), QStringLiteral("Network"), 9);
        Seed(QStringLiteral("wInDoWs"), QStringLiteral("PC2"), QStringLiteral("Accounts"), 5);
        Seed(QStringLiteral("Linux"), QStringLiteral("web1"), QStringLiteral("Accounts"), 3);
    }

    int Seed(const QString& strPlatform, const QString& strComputer, const QString& strCategory, int nDay)
    {
        SysAuditSeeder::RESULTS results;
        results.strPlatform = strPlatform;
        results.strComputer = strComputer;
        results.strCategory = strCategory;
        results.start = QDateTime(QDate(2026, 3, nDay), QTime(10, 0));
        results.aEntries = FLAGGED;
        // Returns the key that Store gives the stored results.
        return SysAuditSeeder::Store(m_strDsn, results);
    }

    static CSysAuditReportDefn Defn(const QString& strCategory, const QString& strComment)
    {
        CSysAuditReportDefn defn;
        defn.Reset();
        defn.SetPlatform(QStringLiteral("windows"));
        defn.SetCategory(strCategory);
        defn.SetTitle(QStringLiteral("Local users"));
        defn.SetComment(strComment);
        defn.SetReports(1);
        return defn;
    }

    QString m_strDsn;
    CDatabase m_db;
    int m_nOld = 0;
    int m_nNew = 0;
};

TEST_P(CSysAuditDefnsGuiTest, PlatformsOfAnyCaseAreWindowsAndACombinationKeepsItsNewestKey)
{
    const SYSAUDIT_COMBINATIONS combinations = GatherSysAuditCombinations(m_strDsn);
    // Any casing of "windows" comes back as "Windows", and "Linux" as "linux". PC1 appears once,
    // with the key of its day 9 set.
    EXPECT_EQ(combinations.astrPlatforms, (QStringList{"Windows", "Windows", "linux"}));
    EXPECT_EQ(combinations.astrSysNames, (QStringList{"PC1", "PC2", "web1"}));
    EXPECT_EQ(combinations.anKeys.front(), m_nNew);
    EXPECT_FALSE(combinations.anKeys.contains(m_nOld));
}

TEST_P(CSysAuditDefnsGuiTest, DeletingTwoOfFourMarksTheCaptionAndClosingUnsavedAsks)
{
    // Saved first, so the dialog loads four definitions.
    CSysAuditReportDefns defns;
    for (const char* pszName : {"one", "two", "three", "four"})
        defns.Add(Defn(QStringLiteral("Network"), QString::fromLatin1(pszName)));
    defns.Save();

    CSysAuditDefnsDlg dlg(nullptr, m_strDsn);
    dlg.show();
    ASSERT_EQ(dlg.GetList()->GetItemCount(), 4);
    EXPECT_EQ(dlg.windowTitle(), "System Audit Report Definitions");
    // Selects "two" and "three", leaving "one" and "four".
    dlg.GetList()->SelectItem(1, true);
    dlg.GetList()->SelectItem(2, true);
    // Answers yes to the delete confirmation that OnDelete asks.
    Prompter().Answer(IDYES);
    dlg.OnDelete();
    EXPECT_EQ(Prompter().Prompts().back().strText, "Really delete the selected definitions ?");
    ASSERT_EQ(dlg.GetDefns().GetCount(), 2);
    EXPECT_EQ(dlg.GetDefns().GetAt(0)->GetComment(), "one");
    EXPECT_EQ(dlg.GetDefns().GetAt(1)->GetComment(), "four");
    EXPECT_EQ(dlg.windowTitle(), "System Audit Report Definitions *");
    Screenshot(&dlg);

    // Declines the save asked on closing, so the deletion is never written and the file still
    // holds four definitions.
    Prompter().Answer(IDNO);
    dlg.reject();
    EXPECT_EQ(Prompter().Prompts().back().strCaption, "Save Changes");
    // The product's own words, slip included.
    EXPECT_EQ(Prompter().Prompts().back().strText, "You have unsaved changed - save now ?");
    CSysAuditReportDefns onDisk;
    onDisk.Load();
    EXPECT_EQ(onDisk.GetCount(), 4);
}

TEST_P(CSysAuditDefnsGuiTest, AFailedSaveKeepsTheMarkAndSaysWhy)
{
    // A file where the definitions' folder would have to be.
    const QString strBlocker = QDir(Root().Path()).filePath(QStringLiteral("blocker"));
    QFile file(strBlocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CSysAuditDefnsDlg dlg(nullptr, m_strDsn, strBlocker + QStringLiteral("/defns.xml"));
    dlg.show();
    // Ticks the first report type and accepts. If a message left the edit dialog open, rejecting
    // it lets OnAdd return.
    AnswerDialog<CSysAuditDefnEditDlg>([](CSysAuditDefnEditDlg* pEdit) {
        pEdit->GetReportChecks().front()->setChecked(true);
        pEdit->accept();
        // Still open after a message: the test must not wait for ever.
        if (pEdit->isVisible())
            pEdit->reject();
    });
    // Opens the edit dialog modally; the answer armed above fills it in.
    dlg.OnAdd();
    ASSERT_TRUE(dlg.IsModified());
    // The save fails, so the modified mark and the " *" in the caption stay and a message names
    // the path.
    dlg.OnSave();
    EXPECT_TRUE(dlg.IsModified());
    EXPECT_TRUE(dlg.windowTitle().endsWith(" *"));
    ASSERT_FALSE(Prompter().Prompts().isEmpty());
    EXPECT_TRUE(Prompter().Prompts().back().strText.contains("could not be saved"));
    EXPECT_TRUE(Prompter().Prompts().back().strText.contains("blocker"))
        << Prompter().Prompts().back().strText.toStdString();
}

TEST_P(CSysAuditDefnsGuiTest, ANewDefinitionIsForAllComputersAndBothErrorsKeepTheDialogOpen)
{
    // A null definition makes this a new one. It defaults to all computers for the platform, so
    // the computer list is disabled; Windows offers PC1 and PC2.
    CSysAuditDefnEditDlg dlg(nullptr, m_strDsn, GatherSysAuditCombinations(m_strDsn), nullptr);
    dlg.show();
    EXPECT_TRUE(dlg.GetAllForPlatform()->isChecked());
    EXPECT_FALSE(dlg.GetComputers()->isEnabled());
    EXPECT_EQ(dlg.GetPlatformCombo()->currentText(), "Windows");
    EXPECT_EQ(dlg.GetComputers()->count(), 2);
    Screenshot(&dlg);

    for (QCheckBox* pCheck : dlg.GetReportChecks())
        pCheck->setChecked(false);
    // With no report type ticked, accept shows a message and leaves the dialog open.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Prompter().Prompts().back().strText, "Select at least one report type.");

    // The third report check alone yields a reports value of 4, as checked below.
    dlg.GetReportChecks()[2]->setChecked(true);
    dlg.GetAllForPlatform()->setChecked(false);
    EXPECT_TRUE(dlg.GetComputers()->isEnabled());
    // Without "all for platform" and with no computer ticked, accept refuses again.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Prompter().Prompts().back().strText, "Select at least one computer.");

    // Row 1 is PC2, after PC1.
    dlg.GetComputers()->item(1)->setCheckState(Qt::Checked);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetDefn().GetReports(), 4);
    EXPECT_EQ(dlg.GetDefn().GetComputers(), QStringList{"PC2"});
    EXPECT_EQ(dlg.GetDefn().GetEnable(), 1);
}

TEST_P(CSysAuditDefnsGuiTest, EditSelectsExactValuesAndKeepsACategoryTheEntriesNoLongerOffer)
{
    struct CASE
    {
        const char* pszCategory;
        const char* pszShown;
    };
    // "Net" is no category of the entries any more: it stays, rather than becoming "Network".
    const CASE cases[] = {{"network", "Network"}, {"Net", "Net"}};
    // Each definition starts disabled and for PC1 only; accept returns it enabled, with PC1 kept.
    // "network" is matched to the offered "Network", while "Net" matches nothing and stays as
    // given.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszCategory);
        CSysAuditReportDefn defn = Defn(QString::fromLatin1(c.pszCategory), QStringLiteral("kept"));
        defn.SetEnable(0);
        defn.SetComputers({QStringLiteral("PC1")});
        CSysAuditDefnEditDlg dlg(nullptr, m_strDsn, GatherSysAuditCombinations(m_strDsn), &defn);
        dlg.show();
        EXPECT_EQ(dlg.GetPlatformCombo()->currentText(), "Windows");
        EXPECT_EQ(dlg.GetCategoryCombo()->currentText(), QString::fromLatin1(c.pszShown));
        EXPECT_FALSE(dlg.GetAllForPlatform()->isChecked());
        dlg.accept();
        EXPECT_EQ(dlg.GetDefn().GetCategory(), QString::fromLatin1(c.pszShown));
        EXPECT_EQ(dlg.GetDefn().GetEnable(), 1);
        EXPECT_EQ(dlg.GetDefn().GetComputers(), QStringList{"PC1"});
    }
}

// Fixed suffixes give the two back ends readable test names; the Pg cases skip themselves in SetUp
// when no server is configured.
INSTANTIATE_TEST_SUITE_P(Sqlite, CSysAuditDefnsGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(Pg, CSysAuditDefnsGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         [](const auto&) { return std::string("Pg"); });

} // namespace
