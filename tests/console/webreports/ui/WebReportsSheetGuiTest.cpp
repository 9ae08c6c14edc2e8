/*
 * Tests the web-reports property sheet and the Save As Web Report dialog. The fixture saves four
 * definitions, the FTP settings and the start-page lines to the definitions file, then loads
 * m_appDefns from it, so every sheet starts from that file. Tests call the page handlers directly
 * or click buttons. Modal dialogs are driven through WithModal's zero-delay single shot, and
 * prompts are answered from replies queued in advance with Prompter().Answer. A fake task
 * scheduler receives the job that Set creates, and a fake FTP server answers Test Access.
 */
#include "console/webreports/ui/WebReportSaveDlg.h"
#include "console/webreports/ui/WebReportsSheet.h"

#include "Common/AppPaths.h"
#include "console/records/LogQuery.h"
#include "console/records/ui/QueryDlg.h"
#include "console/reports/QueryCommands.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/OwnListCtrl.h"
#include "console/webreports/ScheduledTask.h"
#include "console/webreports/WebReportFtp.h"

#include "tests/support/FakeFtpServer.h"
#include "tests/support/FakeTaskScheduler.h"
#include "tests/support/GuiTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Serialises the platform's new default query into the list of lines a definition stores.
QStringList DefaultQueryLines(int nPlatform)
{
    return QueryToLines(nPlatform, *NewQueryOf(nPlatform));
}

// Every definition built here uses database 2 and the platform's default query lines.
CWebReportDefn Defn(int nPlatform, const QString& strTitle, bool bEnable)
{
    CWebReportDefn defn;
    defn.SetPlatform(nPlatform);
    defn.SetTitle(strTitle);
    defn.SetEnable(bEnable);
    defn.SetDatabase(2);
    defn.SetQueryLines(DefaultQueryLines(nPlatform));
    return defn;
}

QByteArray FileBytes(const QString& strPath)
{
    QFile file(strPath);
    // An unreadable or missing file yields an empty array, so two reads of a missing file compare
    // equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action while drive works the modal dialog it opens.
template <typename Dialog>
bool WithModal(const std::function<void()>& action, const std::function<void(Dialog&)>& drive)
{
    // The single shot fires inside the modal loop that action enters; the result is false if no
    // Dialog was the active modal widget at that moment.
    bool bShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* pDlg = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            bShown = true;
            drive(*pDlg);
        }
    });
    action();
    return bShown;
}

// Four definitions in the file, the Syslog one disabled, and FTP settings with a password.
class CWebReportsSheetGuiTest : public CGuiTest
{
protected:
    CWebReportsSheetGuiTest()
    {
        // The time-frame reader lets definitions derive their time frame from their query lines,
        // and it is cleared again in the destructor.
        CWebReportDefn::SetTimeFrameReader(&QueryLinesTimeFrame);
        // The common data folder must exist before Save can write the file.
        CAppPaths::GetInstance().CreateCommonDataFolder();
        CWebReportDefns defns;
        // Insertion order is Windows, All, Syslog, SNMP; the sheet sorts by table, so the rows
        // become All Data, SNMP Traps, Syslog, Windows.
        defns.Add(Defn(PLATFORM_WINDOWS, "Windows errors", true));
        defns.Add(Defn(PLATFORM_ALL, "Everything", true));
        defns.Add(Defn(PLATFORM_SYSLOG, "Syslog today", false));
        defns.Add(Defn(PLATFORM_SNMP, "Traps", true));
        defns.SetFTPEnable(TRUE);
        defns.SetFTPHostname("ftp.example.test");
        defns.SetFTPUsername("webber");
        defns.SetFTPPassword("s3cret-pass");
        defns.SetFTPDirectory("/pub");
        defns.SetComments({"Line one", "Line two"});
        QString strError;
        EXPECT_TRUE(defns.Save(&strError)) << strError.toStdString();
        // Loading from the saved file means the tests see the stored form of the definitions, not
        // the objects built above.
        m_appDefns.Load();
    }
    ~CWebReportsSheetGuiTest() override { CWebReportDefn::SetTimeFrameReader({}); }

    // Collects one column's text from every row, top to bottom.
    static QStringList Column(const COwnListCtrl* pList, int nCol)
    {
        QStringList astr;
        for (int nItem = 0; nItem < pList->GetItemCount(); ++nItem)
            astr.append(pList->GetItemText(nItem, nCol));
        return astr;
    }
    static QList<bool> Checks(const COwnListCtrl* pList)
    {
        QList<bool> ab;
        for (int nItem = 0; nItem < pList->GetItemCount(); ++nItem)
            ab.append(pList->GetCheck(nItem));
        return ab;
    }
    static QByteArray WorkingCopy() { return FileBytes(CWebReportDefns::WorkingCopyPath()); }

    CWebReportDefns m_appDefns;
    CFakeTaskScheduler m_scheduler;
};

TEST_F(CWebReportsSheetGuiTest, ReportsAreSortedByTableWithTheirMarksAndEachTabIsPictured)
{
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.show();
    const COwnListCtrl* pList = sheet.GetPageDefn()->GetList();
    EXPECT_EQ(Column(pList, CWebReportsPageDefn::COL_TABLE),
              QStringList({"All Data", "SNMP Traps", "Syslog", "Windows"}));
    // Check marks follow each definition's enable flag in sorted order, so only the third row,
    // Syslog, is clear.
    EXPECT_EQ(Checks(pList), QList<bool>({true, true, false, true}));
    QStringList astrTabs;
    for (int nTab = 0; nTab < sheet.GetTabs()->count(); ++nTab) {
        astrTabs.append(sheet.GetTabs()->tabText(nTab));
        sheet.GetTabs()->setCurrentIndex(nTab);
        // The tab text with spaces removed names each screenshot, for example "Start Page" becomes
        // "StartPage".
        Screenshot(&sheet, sheet.GetTabs()->tabText(nTab).remove(u' '));
    }
    EXPECT_EQ(astrTabs, QStringList({"Reports", "Start Page", "FTP", "Schedule", "Local Storage"}));
    EXPECT_EQ(sheet.GetPageFTP()->GetPasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(CWebReportsSheetGuiTest, ButtonRules)
{
    // The enum gives the position of each button in both anIds and abEnabled.
    enum
    {
        ALL,
        NONE,
        DEL,
        MODIFY,
        TEST,
        GENERATE
    };
    const qint32 anIds[] = {CWebReportsPageDefn::IDC_ALL,    CWebReportsPageDefn::IDC_NONE,
                            CWebReportsPageDefn::IDC_DELETE, CWebReportsPageDefn::IDC_MODIFY,
                            CWebReportsPageDefn::IDC_TEST,   CWebReportsPageDefn::IDC_GENERATE};
    const struct
    {
        const char* pszCase;
        bool bEmpty;
        QList<int> anSelected;
        bool bAllChecked;
        // The table encodes the rules: Delete needs a selection, Modify and Test need exactly one,
        // All is off once every row is checked, and only an empty list turns off None and
        // Generate.
        QList<bool> abEnabled; // All, None, Delete, Modify, Test, Generate
    } cases[] = {
        {"no items", true, {}, false, {false, false, false, false, false, false}},
        {"none selected", false, {}, false, {true, true, false, false, false, true}},
        {"one selected", false, {1}, false, {true, true, true, true, true, true}},
        {"two selected", false, {0, 2}, false, {true, true, true, false, false, true}},
        {"all checked", false, {}, true, {false, true, false, false, false, true}},
    };
    for (const auto& test : cases) {
        // Each case works on a copy, so deleting every row for "no items" leaves the fixture
        // untouched.
        CWebReportDefns defns = m_appDefns;
        if (test.bEmpty)
            defns.DeleteSelected({0, 1, 2, 3});
        CWebReportsSheet sheet(nullptr, defns);
        CWebReportsPageDefn* pPage = sheet.GetPageDefn();
        for (const int nItem : test.anSelected)
            pPage->GetList()->SelectItem(nItem, true);
        if (test.bAllChecked)
            pPage->OnAll();
        for (int nButton = 0; nButton < 6; ++nButton)
            EXPECT_EQ(pPage->GetButton(anIds[nButton])->isEnabled(), test.abEnabled[nButton])
                << test.pszCase << ", button " << nButton;
    }
}

TEST_F(CWebReportsSheetGuiTest, ModifyKeepsTheMarksChangedBeforeIt)
{
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.show();
    CWebReportsPageDefn* pPage = sheet.GetPageDefn();
    COwnListCtrl* pList = pPage->GetList();
    // The rows are sorted, so 0 is All Data, 2 is Syslog and 3 is Windows; after Modify the
    // unsaved marks must still read false, true, true, true.
    pList->SetCheck(0, false);  // All Data
    pList->SetCheck(2, true);   // Syslog
    pList->SelectItem(3, true); // Windows
    ASSERT_TRUE(WithModal<CWebReportSaveDlg>([&] { pPage->OnModify(); },
                                             [](CWebReportSaveDlg& dlg) {
                                                 dlg.GetTitleEdit()->setText("Windows, changed");
                                                 dlg.accept();
                                             }));
    EXPECT_EQ(Checks(pList), QList<bool>({false, true, true, true}));
    EXPECT_EQ(pList->GetItemText(3, CWebReportsPageDefn::COL_TITLE), "Windows, changed");
}

TEST_F(CWebReportsSheetGuiTest, DeleteThenCancelLeavesTheFileAndOkWritesIt)
{
    const QByteArray before = WorkingCopy();
    {
        CWebReportsSheet sheet(nullptr, m_appDefns);
        sheet.GetPageDefn()->GetList()->SelectItem(0, true);
        // The queued IDYES answers the delete confirmation that OnDelete raises.
        Prompter().Answer(IDYES);
        sheet.GetPageDefn()->OnDelete();
        ASSERT_EQ(Prompter().Prompts().size(), 1);
        EXPECT_EQ(Prompter().Prompts()[0].strText, "Really delete the selected definitions ?");
        // The row leaves the list at once, but the file is written only when the sheet is
        // accepted.
        EXPECT_EQ(sheet.GetPageDefn()->GetList()->GetItemCount(), 3);
        sheet.reject();
    }
    // Cancel leaves both the file and the loaded definitions exactly as they were.
    EXPECT_EQ(WorkingCopy(), before);
    EXPECT_EQ(m_appDefns.GetCount(), 4);
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.GetPageDefn()->GetList()->SelectItem(0, true);
    Prompter().Answer(IDYES);
    sheet.GetPageDefn()->OnDelete();
    // Accepting writes the file; row 0 was All Data, so the reloaded three definitions must not
    // include PLATFORM_ALL.
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    CWebReportDefns reloaded;
    reloaded.Load();
    ASSERT_EQ(reloaded.GetCount(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_NE(reloaded.GetAt(n)->GetPlatform(), PLATFORM_ALL);
}

TEST_F(CWebReportsSheetGuiTest, OkWithoutShowingTheFtpPageKeepsTheFtpSettingsAndStartLinesRoundTrip)
{
    // The FTP tab is never made current, yet every stored FTP value, the password included, must
    // come back after accept.
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.show();
    EXPECT_EQ(sheet.GetPageStart()->GetLines(), QStringList({"Line one", "Line two"}));
    // The empty middle line must survive the save and reload.
    sheet.GetPageStart()->SetLines({"First", "", "Third"});
    sheet.accept();
    CWebReportDefns reloaded;
    reloaded.Load();
    EXPECT_TRUE(reloaded.IsFTPEnabled());
    EXPECT_EQ(reloaded.GetFTPHostname(), "ftp.example.test");
    EXPECT_EQ(reloaded.GetFTPUsername(), "webber");
    EXPECT_EQ(reloaded.GetFTPPassword(), "s3cret-pass");
    EXPECT_EQ(reloaded.GetFTPDirectory(), "/pub");
    EXPECT_EQ(reloaded.GetComments(), QStringList({"First", "", "Third"}));
}

TEST_F(CWebReportsSheetGuiTest, ScheduleWithoutTheJobOffersOnlySetAndShowsTheJobAfterSet)
{
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.show();
    sheet.GetTabs()->setCurrentWidget(sheet.GetPageSchedule());
    CWebReportsPageSchedule* pPage = sheet.GetPageSchedule();
    EXPECT_TRUE(pPage->GetButton(CWebReportsPageSchedule::IDC_SET)->isEnabled());
    for (const qint32 nID : {CWebReportsPageSchedule::IDC_MODIFY, CWebReportsPageSchedule::IDC_DELETE,
                             CWebReportsPageSchedule::IDC_RUN})
        EXPECT_FALSE(pPage->GetButton(nID)->isEnabled()) << nID;
    EXPECT_TRUE(pPage->GetLabel(CWebReportsPageSchedule::IDC_STATUS)->text().isEmpty());

    // One OK is queued for each of the four prompts that Set may raise.
    for (int n = 0; n < 4; ++n)
        Prompter().Answer(IDOK);
    pPage->GetButton(CWebReportsPageSchedule::IDC_SET)->click();
    // Set must create exactly one job in the fake scheduler, after which the page shows its status
    // and a trigger, turns Set off and turns Run on.
    ASSERT_EQ(m_scheduler.Jobs().size(), 1);
    EXPECT_EQ(pPage->GetLabel(CWebReportsPageSchedule::IDC_STATUS)->text(), "Ready");
    EXPECT_FALSE(pPage->GetLabel(CWebReportsPageSchedule::IDC_TRIGGER_1)->text().isEmpty());
    EXPECT_FALSE(pPage->GetButton(CWebReportsPageSchedule::IDC_SET)->isEnabled());
    EXPECT_TRUE(pPage->GetButton(CWebReportsPageSchedule::IDC_RUN)->isEnabled());
    Screenshot(&sheet);
}

TEST_F(CWebReportsSheetGuiTest, TestAccessShowsEachLogEntryInARowAndNeverThePassword)
{
    CFakeFtpServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // Plain FTP is what this server speaks: without the tick the log-in is never tried.
    for (const bool bPlain : {true, false}) {
        SCOPED_TRACE(bPlain ? "plain allowed" : "TLS only");
        CWebReportsSheet sheet(nullptr, m_appDefns);
        sheet.show();
        sheet.GetTabs()->setCurrentWidget(sheet.GetPageFTP());
        CWebReportsPageFTP* pPage = sheet.GetPageFTP();
        pPage->GetHostEdit()->setText(server.HostAndPort());
        // The directory is cleared, and the reference account uses "/", so the page's log has to
        // match a run against the root.
        pPage->GetDirectoryEdit()->clear();
        pPage->GetUserEdit()->setText(server.User());
        pPage->GetPasswordEdit()->setText(server.Password());
        pPage->GetPlainBox()->setChecked(bPlain);
        pPage->GetTestButton()->click();

        FTP_ACCOUNT account;
        account.strHost = server.HostAndPort();
        account.strDirectory = QStringLiteral("/");
        account.strUser = server.User();
        account.strPassword = server.Password();
        account.bAllowPlain = bPlain;
        QStringList astrLog;
        // A direct TestAccess run with the same account gives the expected log; each entry is
        // "time<TAB>text", and the page shows the part after the first tab in column 1.
        CWebReportFtp::TestAccess(account, astrLog);

        const COwnListCtrl* pLog = pPage->GetLogList();
        ASSERT_EQ(pLog->GetItemCount(), astrLog.size());
        const QStringList astrTimes = Column(pLog, 0);
        const QStringList astrTexts = Column(pLog, 1);
        for (int nRow = 0; nRow < astrTexts.size(); ++nRow) {
            EXPECT_FALSE(astrTimes[nRow].isEmpty()) << nRow;
            EXPECT_EQ(astrTexts[nRow], astrLog[nRow].section(u'\t', 1)) << nRow;
            // The password may appear in neither column; the PASS command is logged masked as
            // "***".
            EXPECT_FALSE(astrTimes[nRow].contains(server.Password()));
            EXPECT_FALSE(astrTexts[nRow].contains(server.Password())) << astrTexts[nRow].toStdString();
        }
        // Only with plain allowed does the log-in go through, giving the 230 reply and the masked
        // PASS line.
        EXPECT_EQ(astrTexts.contains("230 Login successful."), bPlain) << astrTexts.join(u'\n').toStdString();
        EXPECT_EQ(astrTexts.contains("> PASS ***"), bPlain);
        if (bPlain)
            Screenshot(&sheet);
    }
}

TEST_F(CWebReportsSheetGuiTest, AFailedSaveKeepsTheSheetOpenWithTheReasonAndTheListUnchanged)
{
    CWebReportsSheet sheet(nullptr, m_appDefns);
    sheet.show();
    sheet.GetPageDefn()->GetList()->SelectItem(0, true);
    Prompter().Answer(IDYES);
    sheet.GetPageDefn()->OnDelete();
    // A folder where the file goes: the write fails even for root.
    const QString strPath = CWebReportDefns::WorkingCopyPath();
    ASSERT_TRUE(QFile::remove(strPath));
    ASSERT_TRUE(QDir().mkpath(strPath + "/in-the-way"));

    sheet.GetOkButton()->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    // Two prompts: the delete confirmation, then the save error, whose first line is fixed and
    // whose second line gives the reason.
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    const QStringList astrLines = Prompter().Prompts()[1].strText.split(u'\n');
    EXPECT_EQ(astrLines.value(0), "The web-report definitions could not be saved.");
    EXPECT_FALSE(astrLines.value(1).isEmpty()) << "no reason given";
    // A failed save leaves m_appDefns with four definitions, while the sheet's list keeps the
    // pending deletion.
    EXPECT_EQ(m_appDefns.GetCount(), 4);
    EXPECT_EQ(sheet.GetPageDefn()->GetList()->GetItemCount(), 3);
}

// The Save As Web Report dialog.
class CWebReportSaveDlgGuiTest : public CGuiTest
{
};

TEST_F(CWebReportSaveDlgGuiTest, ATitleOfBlanksKeepsOkAndTestOff)
{
    CWebReportSaveDlg dlg(nullptr, "Default Query", TRUE, "All rows", QString(),
                          "SELECT TOP 200 * from t ORDER BY k", {"Date", "Text"}, {1, 2}, PLATFORM_ALL, 1,
                          DefaultQueryLines(PLATFORM_ALL), FALSE);
    dlg.show();
    Screenshot(&dlg);
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    // A title made only of blanks counts as empty, which turns off both OK and Test.
    dlg.GetTitleEdit()->setText("   ");
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    EXPECT_FALSE(dlg.GetTestButton()->isEnabled());
}

TEST_F(CWebReportSaveDlgGuiTest, QueryThenOkReplacesTheCommentWithTheQuerysDescription)
{
    CWebReportDefn defn = Defn(PLATFORM_SYSLOG, "Syslog", true);
    defn.SetComment("Typed by hand");
    CWebReportSaveDlg dlg(nullptr, defn, FALSE);
    dlg.show();
    ASSERT_TRUE(WithModal<CQueryDlg>([&] { dlg.GetQueryButton()->click(); },
                                     [](CQueryDlg& queryDlg) { queryDlg.accept(); }));
    // The expected comment is the description of the first query in the definition's stored lines;
    // it must not be empty, or the comparison below would prove nothing.
    const QString strDescription =
        QueryDescription(PLATFORM_SYSLOG, *QueryLinesFirstQuery(PLATFORM_SYSLOG, defn.GetQueryLines()));
    ASSERT_FALSE(strDescription.isEmpty());
    EXPECT_EQ(dlg.GetCommentEdit()->toPlainText(), strDescription);
    dlg.GetOkButton()->click();
    // Accepting the query dialog replaced the typed comment, and OK carries the new comment into
    // the definition.
    EXPECT_EQ(dlg.GetDefn().GetComment(), strDescription);
    // Cancel in the query dialog keeps what was typed.
    CWebReportSaveDlg kept(nullptr, defn, FALSE);
    kept.show();
    ASSERT_TRUE(WithModal<CQueryDlg>([&] { kept.GetQueryButton()->click(); },
                                     [](CQueryDlg& queryDlg) { queryDlg.reject(); }));
    // A rejected query dialog leaves the hand-typed comment in place.
    EXPECT_EQ(kept.GetCommentEdit()->toPlainText(), "Typed by hand");
}

TEST_F(CWebReportSaveDlgGuiTest, OtherKindShowsNoSqlAndQueryDoesNothing)
{
    CWebReportDefn defn;
    defn.SetPlatform(PLATFORM_OTHER);
    defn.SetTitle("Other rows");
    CWebReportSaveDlg dlg(nullptr, defn, FALSE);
    dlg.show();
    EXPECT_TRUE(dlg.GetSqlEdit()->toPlainText().isEmpty());
    // Called directly: for PLATFORM_OTHER no query dialog opens and the query lines stay empty.
    dlg.OnQuery(); // would block in a modal dialog if it opened one
    EXPECT_TRUE(dlg.GetQueryLines().isEmpty());
}

TEST_F(CWebReportSaveDlgGuiTest, AStoredCustomStyleSheetSurvivesOk)
{
    CWebReportDefn defn;
    defn.SetPlatform(PLATFORM_SYSLOG);
    defn.SetTitle("Syslog");
    // A custom style-sheet path and the query lines must both pass through accept unchanged.
    defn.SetStyleSheet("/srv/styles/site.css");
    defn.SetQueryLines(DefaultQueryLines(PLATFORM_SYSLOG));
    CWebReportSaveDlg dlg(nullptr, defn, FALSE);
    dlg.show();
    EXPECT_FALSE(dlg.GetSqlEdit()->toPlainText().isEmpty());
    dlg.accept();
    EXPECT_EQ(dlg.GetDefn().GetStyleSheet(), "/srv/styles/site.css");
    EXPECT_EQ(dlg.GetDefn().GetQueryLines(), defn.GetQueryLines());
}

} // namespace
