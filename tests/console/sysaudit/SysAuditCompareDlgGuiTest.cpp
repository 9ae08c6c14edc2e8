// The "System Audit" dialog with its real browser over results files on disk, and the way users
// reach it: SysAudit > Load Audit Data from File of the real main frame and the report list's
// context menu.
#include "console/sysaudit/ui/SysAuditCompareDlg.h"

#include "SysAuditGuiTest.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/TextFile.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewRecords.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/sysaudit/ui/SysAuditFilterDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Fifo.h"
#include "tests/support/MenuItems.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace {

using SysAuditSeeder::RESULTS;

// Each entry holds an id, a name and a value given as a short code with its description; the title
// is what makes two files comparable or not.
RESULTS Users(const QString& strTitle = QStringLiteral("Local users"))
{
    RESULTS results;
    results.strTitle = strTitle;
    results.aEntries = {
        {QStringLiteral("u1"), QStringLiteral("alice"), {QStringLiteral("RW"), QStringLiteral("Read Write")}},
        {QStringLiteral("u2"), QStringLiteral("bob"), {QStringLiteral("R"), QStringLiteral("Read")}},
    };
    return results;
}

// A week later: bob can write too, carol is new and alice has gone.
RESULTS UsersLater()
{
    // Built from Users so the title matches and a comparison is possible: bob changes, carol is
    // new and alice is deleted, one of each.
    RESULTS results = Users();
    results.start = results.start.addDays(7);
    results.aEntries = {
        {QStringLiteral("u2"), QStringLiteral("bob"), {QStringLiteral("RW"), QStringLiteral("Read Write")}},
        {QStringLiteral("u3"), QStringLiteral("carol"), {QStringLiteral("R"), QStringLiteral("Read")}},
    };
    return results;
}

QString Page(const QStringList& astrPage)
{
    // Joined so that a contains() check can span lines of the page.
    return astrPage.join(u'\n');
}

class CSysAuditCompareDlgGuiTest : public CSysAuditGuiTest
{
protected:
    QString WriteFile(const QString& strName, const QStringList& astrLines) const
    {
        // Files go under the test root, which the fixture provides.
        const QString strPath = QDir(Root().Path()).filePath(strName);
        EXPECT_TRUE(CTextFile(strPath).WriteLines(astrLines));
        return strPath;
    }
    QString WriteResults(const QString& strName, const RESULTS& results) const
    {
        return WriteFile(strName, SysAuditSeeder::Lines(results));
    }

    // The choices a dialog finds in the profile when it opens.
    static void StoreChoices(int nReportType, const QString& strFile1, const QString& strFile2 = {})
    {
        // The dialog reads these keys when it is built, so they have to be stored before Open.
        CClientSettings* pSettings = CClientSettings::GetInstance();
        pSettings->SetInt(QStringLiteral("CSysAuditCompare::m_nReportType"), nReportType);
        pSettings->SetString(QStringLiteral("CSysAuditCompare::m_strFile1"), strFile1);
        pSettings->SetString(QStringLiteral("CSysAuditCompare::m_strFile2"), strFile2);
    }

    // Opens the dialog and waits until its first page shows.
    CSysAuditCompareDlg& Open()
    {
        // Replaces any dialog from earlier in the test, then waits for a first build and for that
        // page to finish loading.
        m_pDlg = std::make_unique<CSysAuditCompareDlg>(nullptr);
        m_pDlg->show();
        EXPECT_TRUE(WaitForEvents([this] { return m_pDlg->GetBuildCount() > 0 && m_pDlg->IsPageLoaded(); }));
        return *m_pDlg;
    }

    // Waits for the build that the last change asked for and for its page to show.
    void WaitForBuild(int nBuildsBefore)
    {
        // A build and the loading of its page are separate: first the count has to pass the
        // earlier value with nothing pending, then the page has to load.
        EXPECT_TRUE(WaitForEvents(
            [&] { return m_pDlg->GetBuildCount() > nBuildsBefore && !m_pDlg->IsBuildPending(); }));
        EXPECT_TRUE(WaitForEvents([this] { return m_pDlg->IsPageLoaded(); }));
    }

    void Click(qint32 nGroup, int nButton)
    {
        // The count is taken before the click so that WaitForBuild waits for the build the click
        // causes.
        const int nBuilds = m_pDlg->GetBuildCount();
        m_pDlg->GetRadios(nGroup)[nButton]->click();
        WaitForBuild(nBuilds);
    }
    // As a screen reader turns the radio button on.
    void Toggle(qint32 nGroup, int nButton)
    {
        const int nBuilds = m_pDlg->GetBuildCount();
        ASSERT_TRUE(AccessibleToggle(m_pDlg->GetRadios(nGroup)[nButton]));
        WaitForBuild(nBuilds);
    }

    // Looks the control up by id among the dialog's children; null when none has that id.
    QWidget* Control(qint32 nID) const { return ControlId::Find(m_pDlg.get(), nID); }

    std::unique_ptr<CSysAuditCompareDlg> m_pDlg;
};

TEST_F(CSysAuditCompareDlgGuiTest, StoredComparisonOfDifferentTitlesShowsIncompatibleAfterTheDelay)
{
    // The titles differ ("Local users" against "Services"), so the files cannot be compared.
    StoreChoices(CSysAuditCompareDlg::REPORT_COMPARISON, WriteResults("users.txt", Users()),
                 WriteResults("services.txt", Users(QStringLiteral("Services"))));
    m_pDlg = std::make_unique<CSysAuditCompareDlg>(nullptr);
    m_pDlg->show();
    // Nothing is built at once: the first build waits like every other.
    EXPECT_EQ(m_pDlg->GetBuildCount(), 0);
    EXPECT_TRUE(m_pDlg->IsBuildPending());
    WaitForBuild(0);
    EXPECT_EQ(m_pDlg->GetBuildCount(), 1);
    const QString strPage = Page(m_pDlg->GetPage());
    EXPECT_TRUE(strPage.contains("<h1>Incompatible System Auditing Files</h1>"));
    // The page gives the second file's type and category.
    EXPECT_TRUE(strPage.contains("<pre>Type:     Services<br>Category: Accounts</pre>"));
    // The page shown is the file in the user data folder, with its pictures beside it.
    const QFileInfo shown(m_pDlg->GetBrowser()->url().toLocalFile());
    // The view loads a file with a fixed name in the user data folder, not HTML passed as text.
    EXPECT_EQ(shown.fileName(), "TarvexVantrelReportTmp.html");
    EXPECT_EQ(QDir(shown.absolutePath()), QDir(CAppPaths::GetInstance().GetUserDataFolder()));
    // The results may hold what only administrators should see: the page is the user's alone.
    EXPECT_EQ(FileMode(shown.filePath()), 0600);
    // The pictures the page uses are copied next to it.
    for (const char* pszPicture : {"shading.gif", "viewer.gif"})
        EXPECT_TRUE(QFileInfo::exists(shown.dir().filePath(QString::fromLatin1(pszPicture)))) << pszPicture;
}

TEST_F(CSysAuditCompareDlgGuiTest, ComparisonShowsCommonNewAndDeletedWithALinkedContentsList)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_COMPARISON, WriteResults("users.txt", Users()),
                 WriteResults("later.txt", UsersLater()));
    CSysAuditCompareDlg& dlg = Open();
    const QStringList& astrPage = dlg.GetPage();
    // One link per h1 to h3 heading after the title, each to the anchor around its heading.
    const QStringList astrLinks = astrPage.filter(QStringLiteral("<a href=\"#BM"));
    const QStringList astrHeadings = {"Data Sets ", "Input Data ", "Common ", "New ", "Deleted "};
    ASSERT_EQ(astrLinks.size(), astrHeadings.size()) << astrLinks.join(u'\n').toStdString();
    for (int i = 0; i < astrHeadings.size(); ++i) {
        // Anchors are "BM" plus the heading's index padded to five digits; for example i = 2 gives
        // "BM00002".
        const QString strAnchor = QStringLiteral("BM%1").arg(i, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(astrLinks[i], QStringLiteral("<a href=\"#%1\">%2</a><br>").arg(strAnchor, astrHeadings[i]));
        // Exactly one anchor wraps each heading.
        EXPECT_EQ(astrPage.filter(QStringLiteral("<a name=\"%1\"><h").arg(strAnchor)).size(), 1) << i;
    }
    // The "<p>" that opens the contents list comes directly before its first link.
    EXPECT_EQ(astrPage.indexOf("<p>"), astrPage.indexOf(astrLinks[0]) - 1);
    const QString strPage = Page(astrPage);
    // Changed entries only, as a new dialog starts: bob's change, and the counts of the others.
    EXPECT_TRUE(strPage.contains("bob"));
    // carol is counted as added and alice as deleted, one each, while bob's change is shown.
    EXPECT_TRUE(strPage.contains("Entries added after the base data was collected (1)."));
    EXPECT_TRUE(strPage.contains("and before the new data was collected (1)."));
    // The choices are in the profile once a page is built.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt(QStringLiteral("CSysAuditCompare::m_nEntries"), -1), 1);
    Screenshot(&dlg);
}

TEST_F(CSysAuditCompareDlgGuiTest, AnalysisDisablesTheSecondFileAndTheEntriesShown)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_COMPARISON, WriteResults("users.txt", Users()),
                 WriteResults("later.txt", UsersLater()));
    CSysAuditCompareDlg& dlg = Open();
    // The second file's label, button and field, and the entries label; with the entries group's
    // radios they total 7.
    const QList<QWidget*> apSecond = {
        Control(CSysAuditCompareDlg::IDC_FILE2_LABEL), Control(CSysAuditCompareDlg::IDC_CHOOSE_FILE2),
        Control(CSysAuditCompareDlg::IDC_FILE2), Control(CSysAuditCompareDlg::IDC_ENTRIES_LABEL)};
    QList<QWidget*> apComparisonOnly = apSecond;
    for (QRadioButton* pRadio : dlg.GetRadios(CSysAuditCompareDlg::IDC_ENTRIES_ALL))
        apComparisonOnly.append(pRadio);
    ASSERT_EQ(apComparisonOnly.size(), 7);
    for (QWidget* pControl : apComparisonOnly) {
        ASSERT_NE(pControl, nullptr);
        EXPECT_TRUE(pControl->isEnabled());
    }

    // Button 0 of the report type group is the analysis.
    Click(CSysAuditCompareDlg::IDC_ANALYSIS, 0);
    for (QWidget* pControl : apComparisonOnly)
        EXPECT_FALSE(pControl->isEnabled()) << pControl->accessibleName().toStdString();
    const QString strPage = Page(dlg.GetPage());
    EXPECT_TRUE(strPage.contains("<h1>Accounts: Local users</h1>"));
    // An analysis shows the first file only, so carol from the second file is absent.
    EXPECT_FALSE(strPage.contains("carol"));
    Screenshot(&dlg);

    // A screen reader's toggle does what the click did.
    Toggle(CSysAuditCompareDlg::IDC_ANALYSIS, CSysAuditCompareDlg::REPORT_COMPARISON);
    for (QWidget* pControl : apComparisonOnly)
        EXPECT_TRUE(pControl->isEnabled()) << pControl->accessibleName().toStdString();
    EXPECT_TRUE(Page(dlg.GetPage()).contains("Entries added after the base data was collected (1)."));
}

TEST_F(CSysAuditCompareDlgGuiTest, TextsOfTheFilesAreEscapedOnceInThePage)
{
    // A title that holds markup and an entity.
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("odd.txt", Users("Users <b>&amp; co")));
    const QString strPage = Page(Open().GetPage());
    // Escaped once, the "&" of "&amp;" becomes "&amp;amp;", so the browser shows the title text
    // literally.
    EXPECT_TRUE(strPage.contains("<title>Users &lt;b&gt;&amp;amp; co</title>"));
    EXPECT_FALSE(strPage.contains("<b>&amp; co"));

    // A path is text as well.
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, QDir(Root().Path()).filePath("missing <i>.txt"));
    const QString strInvalid = Page(Open().GetPage());
    EXPECT_TRUE(strInvalid.contains("<h1>Invalid System Auditing File</h1>"));
    EXPECT_TRUE(strInvalid.contains("missing &lt;i&gt;.txt</p>"));
}

TEST_F(CSysAuditCompareDlgGuiTest, ThreeQuickDetailClicksGiveOneBuild)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("users.txt", Users()));
    CSysAuditCompareDlg& dlg = Open();
    const int nBuilds = dlg.GetBuildCount();
    // Counts the PageBuilt signals from here on.
    QSignalSpy built(&dlg, &CSysAuditCompareDlg::PageBuilt);
    const QList<QRadioButton*> apDetail = dlg.GetRadios(CSysAuditCompareDlg::IDC_DETAIL_BRIEF_1);
    // Clicks in quick succession start no build until the wait; only one build follows them all.
    for (const int nDetail : {2, 0, 1})
        apDetail[nDetail]->click();
    EXPECT_EQ(built.count(), 0);
    WaitForBuild(nBuilds);
    EXPECT_EQ(built.count(), 1);
    EXPECT_FALSE(dlg.IsBuildPending());
    // The last click counts: descriptions of the values.
    EXPECT_TRUE(Page(dlg.GetPage()).contains("Read Write"));
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt(QStringLiteral("CSysAuditCompare::m_nDetail"), -1), 1);
}

TEST_F(CSysAuditCompareDlgGuiTest, AnInvalidChosenFileIsRefusedAndAValidOneReplacesTheFirst)
{
    const QString strUsers = WriteResults("users.txt", Users());
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, strUsers);
    CSysAuditCompareDlg& dlg = Open();
    const int nBuilds = dlg.GetBuildCount();
    const QStringList astrPage = dlg.GetPage();

    // No "@SYS_NAME" line.
    QStringList astrLines = SysAuditSeeder::Lines(Users(QStringLiteral("Broken")));
    // Without the "@SYS_NAME" line a mandatory field is missing.
    astrLines.removeIf([](const QString& strLine) { return strLine.startsWith("@SYS_NAME"); });
    // The next file dialog is answered with this path.
    Prompter().AnswerFile(WriteFile("broken.txt", astrLines));
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_FILE1))->click();
    ASSERT_EQ(Prompter().FileDialogs().size(), 1);
    EXPECT_EQ(Prompter().FileDialogs().front().dialog.strTitle, "Select System Audit Results File");
    // The file dialog opens at the current first file.
    EXPECT_EQ(Prompter().FileDialogs().front().dialog.strPath, strUsers);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts().front().strText,
              "This is not a valid System Auditing file - one or more mandatory fields are missing");
    EXPECT_EQ(Prompter().Prompts().front().strCaption, "Error");
    EXPECT_EQ(Prompter().Prompts().front().nType, unsigned(MB_OK | MB_ICONERROR));
    // The refused file changes nothing: same file, no build, same page.
    EXPECT_EQ(dlg.GetFile1(), strUsers);
    EXPECT_FALSE(dlg.IsBuildPending());
    EXPECT_EQ(dlg.GetPage(), astrPage);

    // A valid file with another title is taken in an analysis, replaces the first file and starts
    // a build.
    Prompter().AnswerFile(WriteResults("services.txt", Users(QStringLiteral("Services"))));
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_FILE1))->click();
    EXPECT_TRUE(dlg.GetFile1().endsWith("services.txt"));
    WaitForBuild(nBuilds);
    EXPECT_TRUE(Page(dlg.GetPage()).contains("<h1>Accounts: Services</h1>"));
    EXPECT_EQ(Prompter().Prompts().size(), 1);
}

// A named pipe picked as a results file is refused at once with the reason, and the file shown
// stays.
TEST_F(CSysAuditCompareDlgGuiTest, APipeChosenAsResultsFileIsNamedAsNotAPlainFile)
{
    const QString strUsers = WriteResults("users.txt", Users());
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, strUsers);
    CSysAuditCompareDlg& dlg = Open();
    // A named pipe next to the results file, picked as if it were a file.
    const CFifo fifo(QFileInfo(strUsers).dir().filePath("pipe.txt"));
    Prompter().AnswerFile(fifo.Path());
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_FILE1))->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts().front().strText, fifo.Path() + " is not a plain file");
    EXPECT_EQ(Prompter().Prompts().front().strCaption, "Error");
    // The refusal keeps the file that was shown.
    EXPECT_EQ(dlg.GetFile1(), strUsers);
}

// A results file over the bound is not read: the user is told why, and the page stays as it was;
// stored as the file to show, it gives the message when the dialog opens.
TEST_F(CSysAuditCompareDlgGuiTest, AResultsFileOverTheBoundIsRefusedWithAMessage)
{
    const QString strUsers = WriteResults("users.txt", Users());
    const QString strLarge = WriteResults("large.txt", Users(QStringLiteral("Large")));
    // One byte over the bound is enough to be refused.
    ASSERT_TRUE(QFile(strLarge).resize(CSysAuditResults::MAX_FILE_BYTES + 1));
    const QString strMessage = "The file \"" + strLarge +
                               "\" is too large to show (33 MB): results files of up to 32 MB can be shown.";

    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, strUsers);
    CSysAuditCompareDlg& dlg = Open();
    const QStringList astrPage = dlg.GetPage();
    // Picked in the file dialog, the large file is refused before any build.
    Prompter().AnswerFile(strLarge);
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_FILE1))->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts().front().strText, strMessage);
    EXPECT_EQ(Prompter().Prompts().front().strCaption, "Error");
    EXPECT_EQ(Prompter().Prompts().front().nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(dlg.GetFile1(), strUsers);
    EXPECT_FALSE(dlg.IsBuildPending());
    EXPECT_EQ(dlg.GetPage(), astrPage);

    // Stored as the choice, the same file gives the message when the dialog opens, and the page
    // built is the invalid one.
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, strLarge);
    const QString strPage = Page(Open().GetPage());
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_EQ(Prompter().Prompts().back().strText, strMessage);
    EXPECT_TRUE(strPage.contains("<h1>Invalid System Auditing File</h1>"));
}

// A page far larger than the view takes as HTML text shows whole, loaded from its file.
TEST_F(CSysAuditCompareDlgGuiTest, ALargePageShowsWholeFromItsFile)
{
    RESULTS results = Users();
    results.aEntries.clear();
    // 25000 entries make the page larger than 2 MB, as checked below.
    for (int i = 0; i < 25000; ++i)
        results.aEntries.append({QString::number(i),
                                 QStringLiteral("user %1 of the accounting department").arg(i),
                                 {QStringLiteral("RW"), QStringLiteral("Read Write")}});
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("many.txt", results));
    CSysAuditCompareDlg& dlg = Open();
    const QFileInfo shown(dlg.GetBrowser()->url().toLocalFile());
    EXPECT_EQ(shown.fileName(), "TarvexVantrelReportTmp.html");
    EXPECT_GT(shown.size(), 2 * 1024 * 1024);

    QString strText;
    bool bHasText = false;
    // toPlainText answers through a callback later on, so the test waits for it.
    dlg.GetBrowser()->page()->toPlainText([&](const QString& str) {
        strText = str;
        bHasText = true;
    });
    ASSERT_TRUE(WaitForEvents([&] { return bHasText; }));
    // The last entry in the text shows that the whole page loaded.
    EXPECT_TRUE(strText.contains("user 24999 of the accounting department"));
    Screenshot(&dlg);
}

TEST_F(CSysAuditCompareDlgGuiTest, ChosenFilterValuesWithAllKeepTheEntriesThatHaveThem)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("users.txt", Users()));
    CSysAuditCompareDlg& dlg = Open();
    // Queued now, this runs inside the modal loop of the Filter dialog the click below opens: it
    // checks only the rows whose value is "RW", then accepts.
    QTimer::singleShot(0, [] {
        auto* pFilter = qobject_cast<CSysAuditFilterDlg*>(QApplication::activeModalWidget());
        if (!pFilter) {
            ADD_FAILURE() << "the Filter dialog is not open";
            return;
        }
        COwnListCtrl* pList = pFilter->GetList();
        for (int i = 0; i < pList->GetItemCount(); ++i)
            pList->SetCheck(i, pList->GetItemText(i, CSysAuditFilterDlg::COL_VALUE) == "RW");
        pFilter->accept();
    });
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_FILTER))->click();
    EXPECT_EQ(dlg.GetFilters(), QStringList{"RW"});
    EXPECT_EQ(dlg.GetFilterText(), "RW");

    // Button 1 of the filter group matches all chosen values, as the page heading states.
    Click(CSysAuditCompareDlg::IDC_FILTER_NONE, 1);
    const QString strPage = Page(dlg.GetPage());
    EXPECT_TRUE(strPage.contains("Filter - match all Flag: RW"));
    // alice has RW and stays; bob has only R and is left out.
    EXPECT_TRUE(strPage.contains("alice"));
    EXPECT_FALSE(strPage.contains("bob"));
}

TEST_F(CSysAuditCompareDlgGuiTest, StyleSheetNoneDefaultOtherAndARefusedFile)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("users.txt", Users()));
    const QString strOwn = WriteFile("own.css", {"body { color: #123456; }"});
    CSysAuditCompareDlg& dlg = Open();
    // Counts style elements in any letter case.
    const auto styleElements = [&dlg] { return Page(dlg.GetPage()).count("<style", Qt::CaseInsensitive); };

    // The default sheet embeds one style element, recognised by its "span.toggle" rule.
    EXPECT_EQ(dlg.GetStyleSheetChoice(), CSysAuditCompare::STYLE_DEFAULT);
    EXPECT_EQ(styleElements(), 1);
    EXPECT_TRUE(Page(dlg.GetPage()).contains("span.toggle"));
    // Button 0 of the style group gives no style element.
    Click(CSysAuditCompareDlg::IDC_STYLE_NONE, 0);
    EXPECT_EQ(styleElements(), 0);
    EXPECT_FALSE(Page(dlg.GetPage()).contains("span.toggle"));

    // Choosing a file makes it the style sheet.
    const int nBuilds = dlg.GetBuildCount();
    Prompter().AnswerFile(strOwn);
    // Choosing a file sets the choice to the other sheet and starts a build that embeds the file's
    // text.
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_STYLE))->click();
    EXPECT_EQ(Prompter().FileDialogs().back().dialog.strTitle, "Select CSS File");
    WaitForBuild(nBuilds);
    EXPECT_EQ(dlg.GetStyleSheetChoice(), CSysAuditCompare::STYLE_OTHER);
    EXPECT_EQ(styleElements(), 1);
    EXPECT_TRUE(Page(dlg.GetPage()).contains("body { color: #123456; }"));
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // A file that would end the style element early is refused: the choice stays.
    Prompter().AnswerFile(WriteFile("evil.css", {"p { }", "</STYLE><script>alert(1)</script>"}));
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_CHOOSE_STYLE))->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts().front().strText.contains("</style"))
        << Prompter().Prompts().front().strText.toStdString();
    EXPECT_EQ(dlg.GetStyleSheet(), strOwn);
    EXPECT_FALSE(dlg.IsBuildPending());

    // Changed after it was chosen: the page goes without a style element.
    WriteFile("own.css", {"p { }", "</Style><script>alert(1)</script>"});
    const int nBefore = dlg.GetBuildCount();
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_REFRESH))->click();
    WaitForBuild(nBefore);
    EXPECT_EQ(styleElements(), 0);
    EXPECT_FALSE(Page(dlg.GetPage()).contains("alert"));

    // Back to the default.
    Click(CSysAuditCompareDlg::IDC_STYLE_NONE, 1);
    EXPECT_EQ(styleElements(), 1);
    EXPECT_TRUE(Page(dlg.GetPage()).contains("span.toggle"));
}

TEST_F(CSysAuditCompareDlgGuiTest, BrowserHandsThePageWithItsPicturesToTheDesktop)
{
    StoreChoices(CSysAuditCompareDlg::REPORT_ANALYSIS, WriteResults("users.txt", Users()));
    CSysAuditCompareDlg& dlg = Open();
    // The button writes a page under a different name from the one the view shows and hands it to
    // the desktop, which the prompter records.
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_BROWSER_BUTTON))->click();
    ASSERT_EQ(Prompter().Opened().size(), 1);
    const QFileInfo page(Prompter().Opened().front());
    EXPECT_EQ(page.fileName(), "TarvexVantrelReport.html");
    EXPECT_EQ(QDir(page.absolutePath()), QDir(CAppPaths::GetInstance().GetUserDataFolder()));
    EXPECT_EQ(FileMode(page.filePath()), 0600);
    QFile file(page.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The handed-over file holds exactly the page the dialog built.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), Page(dlg.GetPage()));
    for (const char* pszPicture : {"shading.gif", "viewer.gif"})
        EXPECT_TRUE(QFileInfo::exists(page.dir().filePath(QString::fromLatin1(pszPicture)))) << pszPicture;
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // Nothing on the desktop could open it: the user is told.
    Prompter().SetOpenResult(false);
    static_cast<QPushButton*>(Control(CSysAuditCompareDlg::IDC_BROWSER_BUTTON))->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts().front().strText.contains("TarvexVantrelReport.html"));
}

// ---- Through the real main frame --------------------------------------------------------------------

class CSysAuditCompareStartupGuiTest : public CSysAuditGuiTest
{
protected:
    CSysAuditCompareStartupGuiTest()
    {
        // Drops log lines held from before, then opens the product key under "Volatile" in the
        // registry.
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }
    ~CSysAuditCompareStartupGuiTest() override { CVantrelConsoleApp::SetLogOnDialog({}); }

    QAction* SysAuditItem(const QString& strItem) const
    {
        // The menu title carries its '&' mnemonic, as FindMenuItem looks it up.
        return FindMenuItem(m_app.GetMainFrame()->menuBar(), u"S&ysAudit", strItem);
    }

    // Runs the command and answers the modal window it opens; the parent of the dialog, or null
    // when none opened.
    QWidget* OpenedOver(const std::function<void()>& command)
    {
        // The timer fires inside the modal loop the command starts. It records the dialog's parent
        // and rejects it. When another modal window is open instead it is closed so the command
        // can return.
        QWidget* pParent = nullptr;
        QTimer::singleShot(0, [&] {
            auto* pDlg = qobject_cast<CSysAuditCompareDlg*>(QApplication::activeModalWidget());
            if (!pDlg) {
                ADD_FAILURE() << "the System Audit dialog is not open";
                if (QWidget* pModal = QApplication::activeModalWidget())
                    pModal->close();
                return;
            }
            EXPECT_EQ(pDlg->windowTitle(), "System Audit");
            pParent = pDlg->parentWidget();
            pDlg->reject();
        });
        // Blocks until the modal window closes, so the timer has to be queued first.
        command();
        // Null when no System Audit dialog was found.
        return pParent;
    }

    CVantrelConsoleApp m_app;
};

TEST_F(CSysAuditCompareStartupGuiTest, LoadAuditDataOpensTheDialogFromTheMenuAndTheReportList)
{
    // Starting the application builds the main frame with a report window open.
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    CReportView* pView = pFrame->GetActiveReportView();
    ASSERT_NE(pView, nullptr);
    // Brings the items' enabled states up to date before they are checked.
    pFrame->GetCommands().UpdateAll();
    QAction* pItem = SysAuditItem(QStringLiteral("&Load Audit Data from File..."));
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->statusTip(), "Load audit data from a file");
    EXPECT_EQ(pItem->toolTip(), "Load Audit Data from File");
    ASSERT_TRUE(pItem->isEnabled());

    // Over the report window in front.
    EXPECT_EQ(OpenedOver([pItem] { pItem->trigger(); }), pView);

    // From the report list's context menu.
    std::unique_ptr<QMenu> pMenu(pView->GetRecordCommands()->CreateContextMenu(pView));
    QAction* pContextItem = nullptr;
    for (QAction* pAction : pMenu->actions()) {
        // The context item is found by its command id, stored in the action's data.
        if (pAction->data().toUInt() == CReportView::ID_LOAD_AUDIT_DATA)
            pContextItem = pAction;
    }
    ASSERT_NE(pContextItem, nullptr);
    // Both items show the same text.
    EXPECT_EQ(pContextItem->text(), pItem->text());
    EXPECT_EQ(OpenedOver([pContextItem] { pContextItem->trigger(); }), pView);
    // The view owns its menus: this one goes before the view does.
    pMenu.reset();

    // Without a report window, over the frame.
    pFrame->GetMdiArea()->closeAllSubWindows();
    // Closing the subwindows posts their deletion; processing those events leaves the frame with
    // no report window before the states are updated.
    ProcessPostedEvents();
    pFrame->GetCommands().UpdateAll();
    ASSERT_TRUE(pItem->isEnabled());
    // With no report window, the frame is the dialog's parent.
    EXPECT_EQ(OpenedOver([pItem] { pItem->trigger(); }), pFrame);
}

} // namespace
