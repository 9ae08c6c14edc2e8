// Display As HTML of a report view: the chosen rows of the list go to the page in the user data
// folder, with the texts and pictures the list shows, and the page is opened through the prompter.
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class CReportViewHtmlGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // Stored before the frame is created, so the view made next can take Severity, From and
        // Text as the columns of its all-platform list; the page checks below look for cells of
        // exactly these three columns.
        CClientSettings::GetInstance()->SetStringArray(CReportView::OnListName(PLATFORM_ALL),
                                                       {"Severity", "From", "Text"});
        // The page and the pictures it refers to are written into the user data folder, so the
        // folder has to exist before any test displays.
        CAppPaths::GetInstance().CreateUserDataFolder();
        m_pFrame = std::make_unique<CReportFrame>();
        // The two trailing spaces are kept on purpose: the first test expects them on the page as
        // "Default &nbsp;" inside the heading.
        m_pFrame->SetCaption(QStringLiteral("All Data: Default  "));
        m_pFrame->resize(700, 300);
        m_pFrame->show();
        CReportView* pView = m_pFrame->GetView();
        // Error, warning and information rows; the warning's text is markup.
        const struct
        {
            int nKey;
            const char* pszSeverity;
            const char* pszFrom;
            const char* pszText;
        } ROWS[] = {
            {21, "Error", "SRV-01", "Disk full"},
            {22, "Warning", "Zürich-Ω", "<script>alert(1)</script>"},
            {23, "Information", "DOMAIN\\admin & co", "Backup done"},
        };
        // Each entry becomes one record in the list, top to bottom in this order, so row 0 is the
        // error, row 1 the warning and row 2 the information.
        for (const auto& r : ROWS) {
            CLogRecordALL record;
            record.GetPrimeKey() = r.nKey;
            record.GetSeverity() = QString::fromUtf8(r.pszSeverity);
            record.GetReceivedName() = QString::fromUtf8(r.pszFrom);
            record.GetRecordText() = QString::fromUtf8(r.pszText);
            pView->InsertRecord(-1, record);
        }
        // Lets queued list updates run, so the tests see all three rows in place.
        ProcessPostedEvents();
    }

    // Clears the options source after every test, because the lambdas below capture test locals by
    // reference and must not be called once those are gone; it also leaves the third test with no
    // dialog at all.
    void TearDown() override { CReportView::SetHtmlOptionsSource({}); }

    CReportView* View() const { return m_pFrame->GetView(); }
    // The page always has this one fixed name in the user data folder, so the tests can check both
    // that it was opened and what it holds.
    static QString PagePath()
    {
        return QDir(CAppPaths::GetInstance().GetUserDataFolder()).filePath("TarvexVantrelReport.html");
    }
    // Finds the status label among the view's label children by its control id; the fallback text
    // makes a failed comparison show why it failed.
    QString StatusText() const
    {
        for (const QLabel* pLabel : View()->findChildren<QLabel*>()) {
            if (ControlId::Get(pLabel) == CReportView::IDC_STATUS)
                return pLabel->text();
        }
        return QStringLiteral("(no status)");
    }

    std::unique_ptr<CReportFrame> m_pFrame;
};

TEST_F(CReportViewHtmlGuiTest, SelectedRowsGoToThePageWhichOpensThroughThePrompter)
{
    CReportListCtrl* pList = View()->GetList();
    // Only the error and warning rows are selected, so the information row's "Backup done" must
    // stay off the page.
    pList->SetItemStateFlags(0, ITEM_STATE_SELECTED);
    pList->SetItemStateFlags(1, ITEM_STATE_SELECTED);
    std::optional<bool> bAskedWithSelection;
    // The source stands in for the options dialog: it records whether it was told a selection
    // exists, then answers with a choice instead of a user.
    CReportView::SetHtmlOptionsSource([&](CReportView*, bool bSelection) {
        bAskedWithSelection = bSelection;
        return std::optional<HTML_OUTPUT_CHOICE>(HTML_OUTPUT_CHOICE{false, 0, true});
    });
    View()->OnDisplayAsHtml();

    // True because two rows were selected before displaying.
    EXPECT_EQ(bAskedWithSelection, std::optional<bool>(true));
    ASSERT_EQ(Prompter().Opened(), QStringList({PagePath()}));
    // A page that was written is opened with no message box.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(StatusText(), "Displaying...");
    const QString strPage = QString::fromUtf8(ReadBytes(PagePath()));
    // The caption "All Data: Default  " reaches the heading with its last space turned into
    // &nbsp;.
    EXPECT_TRUE(strPage.contains("<h1>All Data: Default &nbsp;</h1>"));
    // Layout 0: "Text" in a row of its own; each record with its own picture.
    EXPECT_TRUE(
        strPage.contains(R"(<img border="0" src="Tarvex_bitmap_154.bmp"  align="top">&nbsp;Error</td>)"));
    EXPECT_TRUE(
        strPage.contains(R"(<img border="0" src="Tarvex_bitmap_156.bmp"  align="top">&nbsp;Warning</td>)"));
    // With layout 0 the text cell spans two columns, so "Disk full" sits in a row of its own.
    EXPECT_TRUE(strPage.contains(R"(wrap colspan="2">Disk full</td>)"));
    EXPECT_TRUE(strPage.contains(QString::fromUtf8(">Zürich-Ω</td>")));
    // Markup in a record text is escaped, so the page shows it as text and never runs it.
    EXPECT_TRUE(strPage.contains(R"(wrap colspan="2">&lt;script&gt;alert(1)&lt;/script&gt;</td>)"));
    EXPECT_FALSE(strPage.contains("Backup done"));
    // The picture is written next to the page, so the relative src in the img tag resolves.
    EXPECT_TRUE(
        QFile::exists(QDir(CAppPaths::GetInstance().GetUserDataFolder()).filePath("Tarvex_bitmap_154.bmp")));
}

TEST_F(CReportViewHtmlGuiTest, CancelWritesNothingAndAnEmptyListAsksNothing)
{
    int nAsked = 0;
    CReportView::SetHtmlOptionsSource([&](CReportView*, bool bSelection) {
        ++nAsked;
        EXPECT_FALSE(bSelection);
        // An empty optional means the user cancelled: nothing is written and nothing is opened.
        return std::optional<HTML_OUTPUT_CHOICE>();
    });
    View()->OnDisplayAsHtml();
    EXPECT_EQ(nAsked, 1);
    EXPECT_FALSE(QFile::exists(PagePath()));
    EXPECT_TRUE(Prompter().Opened().isEmpty());

    // After this reload the count staying at 1 shows that displaying an empty list never asks for
    // options.
    View()->LoadRecords(QString(), QString(), 10);
    View()->OnDisplayAsHtml();
    EXPECT_EQ(nAsked, 1);
}

// No options source is set here, so the choices stored in client settings apply, and to all three
// rows because there is no selection.
TEST_F(CReportViewHtmlGuiTest, WithoutAnOptionsDialogTheStoredChoicesApplyToAllRows)
{
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CHTMLViewer::m_nFormat"), 2);
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CHTMLViewer::m_bIcons"), FALSE);
    View()->OnDisplayAsHtml();
    ASSERT_EQ(Prompter().Opened(), QStringList({PagePath()}));
    const QString strPage = QString::fromUtf8(ReadBytes(PagePath()));
    // Format 2 gives one main table per record: three records, three tables.
    EXPECT_EQ(strPage.count(R"(<table class="table-main")"), 3);
    EXPECT_FALSE(strPage.contains("<img"));
    // The backslash passes through unchanged while the ampersand is escaped.
    EXPECT_TRUE(strPage.contains(R"(>DOMAIN\admin &amp; co</td>)"));
}

TEST_F(CReportViewHtmlGuiTest, APageThatCannotBeWrittenIsReportedAndNotOpened)
{
    // A directory made at the page's path makes writing the page fail.
    ASSERT_TRUE(QDir().mkpath(PagePath()));
    CReportView::SetHtmlOptionsSource([](CReportView*, bool) {
        return std::optional<HTML_OUTPUT_CHOICE>(HTML_OUTPUT_CHOICE{true, 1, false});
    });
    View()->OnDisplayAsHtml();
    EXPECT_TRUE(Prompter().Opened().isEmpty());
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    // The error box names the path that could not be written, with an OK button and an error icon.
    EXPECT_TRUE(Prompter().Prompts()[0].strText.contains(PagePath()));
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(StatusText(), "Not written");
    Screenshot(m_pFrame.get());
}

} // namespace
