// The "Highlighting" page: what it shows on a first run, its enable groups and colour chooser, and
// Apply, which a live report window follows at once.
#include "console/admin/service/ui/ServicePageHighlightings.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportView.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One fixed moment, shared by the fake clock and the row timestamps, so each row's age is a whole
// number of minutes.
const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

// Answers the next colour chooser with a colour, or cancels it (nullopt); records where it started.
void AnswerColour(std::optional<COLORREF> colour, COLORREF* pStartedAt = nullptr)
{
    // A zero-delay timer runs only once the event loop turns, which happens inside the chooser's
    // modal loop. A click that opens the chooser blocks until it closes, so the answer has to be
    // queued before that click.
    QTimer::singleShot(0, [colour, pStartedAt] {
        auto* pDialog = qobject_cast<COwnColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        // Records the colour the chooser opened with, before it is changed.
        if (pStartedAt)
            *pStartedAt = pDialog->GetColor();
        if (!colour) {
            pDialog->reject();
            return;
        }
        pDialog->setCurrentColor(ColourFromRef(*colour));
        pDialog->accept();
    });
}

class CServicePageHighlightingsGuiTest : public CGuiTest
{
protected:
    // Each call builds a new page, which reads whatever settings are stored at that moment.
    std::unique_ptr<CServicePageHighlightings> Page()
    {
        auto pPage = std::make_unique<CServicePageHighlightings>(nullptr);
        pPage->resize(620, 260);
        pPage->show();
        return pPage;
    }

    // bSwitches covers the two check boxes, and bNew and bOld cover each group's sample, minutes
    // box and two colour buttons. A failing new-group control is tagged with its object name.
    static void ExpectGroups(const CServicePageHighlightings& page, bool bSwitches, bool bNew, bool bOld)
    {
        EXPECT_EQ(page.GetNewBox()->isEnabled(), bSwitches);
        EXPECT_EQ(page.GetOldBox()->isEnabled(), bSwitches);
        for (QWidget* pControl :
             {static_cast<QWidget*>(page.GetNewSample()), static_cast<QWidget*>(page.GetNewMinutes()),
              static_cast<QWidget*>(page.GetNewBackgroundButton()),
              static_cast<QWidget*>(page.GetNewTextButton())})
            EXPECT_EQ(pControl->isEnabled(), bNew) << qPrintable(pControl->objectName());
        for (QWidget* pControl :
             {static_cast<QWidget*>(page.GetOldSample()), static_cast<QWidget*>(page.GetOldMinutes()),
              static_cast<QWidget*>(page.GetOldBackgroundButton()),
              static_cast<QWidget*>(page.GetOldTextButton())})
            EXPECT_EQ(pControl->isEnabled(), bOld);
    }
};

} // namespace

// With nothing stored the samples show what the report windows use: green and yellow, black text.
TEST_F(CServicePageHighlightingsGuiTest, AFirstRunShowsTheReportWindowsDefaults)
{
    const std::unique_ptr<CServicePageHighlightings> pPage = Page();
    // Option 1 with both switches clear enables the switches and disables both groups, as Enables
    // gives for that case.
    EXPECT_TRUE(pPage->GetOptionButton(1)->isChecked());
    EXPECT_FALSE(pPage->GetNewBox()->isChecked());
    EXPECT_FALSE(pPage->GetOldBox()->isChecked());
    ExpectGroups(*pPage, true, false, false);
    // Apply stays disabled until something on the page changes.
    EXPECT_FALSE(pPage->GetApplyButton()->isEnabled());
    EXPECT_EQ(pPage->GetNewSample()->GetBkColour(), 0x00FF00u);
    EXPECT_EQ(pPage->GetOldSample()->GetBkColour(), 0x00FFFFu);
    EXPECT_EQ(pPage->GetNewSample()->GetTextColour(), 0u);
    EXPECT_EQ(pPage->GetOldSample()->GetTextColour(), 0u);
    EXPECT_EQ(pPage->GetNewMinutes()->value(), 5);
    EXPECT_EQ(pPage->GetOldMinutes()->value(), 30);
    // What the page holds equals a default HIGHLIGHT_SETTINGS, the same value Read gives with
    // nothing stored.
    EXPECT_EQ(pPage->GetSettings(), HIGHLIGHT_SETTINGS{});
    // The page writes nothing until Apply.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("Highlight::Option", -1), -1);

    // Ticking the new switch enables its group and Apply, but still writes nothing.
    pPage->GetNewBox()->click();
    ExpectGroups(*pPage, true, true, false);
    EXPECT_TRUE(pPage->GetApplyButton()->isEnabled());
    Screenshot(pPage.get());
}

TEST_F(CServicePageHighlightingsGuiTest, NoHighlightingDisablesTheGroupsAndKeepsWhatTheyHold)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    // The page opens with the stored switch and the 12 minutes. Apply is off because nothing has
    // changed since.
    pSettings->SetBool("Highlight::New", TRUE);
    pSettings->SetInt("Highlight::NewMinutes", 12);
    const std::unique_ptr<CServicePageHighlightings> pPage = Page();
    ExpectGroups(*pPage, true, true, false);
    EXPECT_FALSE(pPage->GetApplyButton()->isEnabled());

    // Option 0 disables the switches and both groups but leaves the new box ticked, so the choice
    // is kept.
    pPage->GetOptionButton(0)->click();
    ExpectGroups(*pPage, false, false, false);
    EXPECT_TRUE(pPage->GetNewBox()->isChecked());
    EXPECT_TRUE(pPage->GetApplyButton()->isEnabled());
    Screenshot(pPage.get());

    // Apply writes option 0 together with the untouched switch and minutes, then disables itself
    // again.
    pPage->GetApplyButton()->click();
    EXPECT_FALSE(pPage->GetApplyButton()->isEnabled());
    EXPECT_EQ(pSettings->GetInt("Highlight::Option", -1), 0);
    EXPECT_EQ(pSettings->GetInt("Highlight::New", -1), 1);
    EXPECT_EQ(pSettings->GetInt("Highlight::NewMinutes", -1), 12);
}

TEST_F(CServicePageHighlightingsGuiTest, AScreenReadersToggleEnablesAsAClickDoes)
{
    const struct
    {
        const char* pName;
        // A function pointer picks the control out of each case's fresh page.
        QAbstractButton* (*control)(const CServicePageHighlightings&);
        bool bSwitches;
        bool bNew;
        bool bOld;
    } cases[] = {
        {"new", [](const CServicePageHighlightings& page) -> QAbstractButton* { return page.GetNewBox(); },
         true, true, false},
        {"other", [](const CServicePageHighlightings& page) -> QAbstractButton* { return page.GetOldBox(); },
         true, false, true},
        {"none",
         [](const CServicePageHighlightings& page) -> QAbstractButton* { return page.GetOptionButton(0); },
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // A new page for each case keeps one toggle from adding to the next.
        const std::unique_ptr<CServicePageHighlightings> pPage = Page();
        ASSERT_TRUE(AccessibleToggle(c.control(*pPage)));
        ExpectGroups(*pPage, c.bSwitches, c.bNew, c.bOld);
        EXPECT_TRUE(pPage->GetApplyButton()->isEnabled());
    }
}

TEST_F(CServicePageHighlightingsGuiTest, CancelInTheChooserChangesNothingAndAColourEnablesApply)
{
    CClientSettings::GetInstance()->SetBool("Highlight::Old", TRUE);
    const std::unique_ptr<CServicePageHighlightings> pPage = Page();

    // Preset so that a chooser that never opened would leave a value the check below rejects.
    COLORREF crStartedAt = 0x123456;
    // Cancel: the chooser opened at the old background shown, and neither the sample nor Apply
    // changes.
    AnswerColour(std::nullopt, &crStartedAt);
    pPage->GetOldBackgroundButton()->click();
    EXPECT_EQ(crStartedAt, 0x00FFFFu);
    EXPECT_EQ(pPage->GetOldSample()->GetBkColour(), 0x00FFFFu);
    EXPECT_FALSE(pPage->GetApplyButton()->isEnabled());

    // The text chooser opens at the current text colour 0. Choosing changes only the text colour
    // and enables Apply.
    AnswerColour(0x0000FF, &crStartedAt);
    pPage->GetOldTextButton()->click();
    EXPECT_EQ(crStartedAt, 0u);
    EXPECT_EQ(pPage->GetOldSample()->GetTextColour(), 0x0000FFu);
    EXPECT_EQ(pPage->GetOldSample()->GetBkColour(), 0x00FFFFu);
    EXPECT_TRUE(pPage->GetApplyButton()->isEnabled());
}

// A report window of the Syslog rows written 2, 10 and 40 minutes before a clock that stands
// still, its highlight box ticked, in the main window that Apply reaches.
class CServicePageHighlightingsApplyGuiTest : public CServicePageHighlightingsGuiTest
{
protected:
    // Builds a live, highlighted report view of Syslog rows over a SQLite data source holding
    // three rows, with exclusion off.
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
        CClientSettings* pSettings = CClientSettings::GetInstance();
        pSettings->SetBool("CReportView::m_bHighlight", TRUE);
        pSettings->SetBool("CReportView::m_bLive", TRUE);
        pSettings->SetBool("CReportView::m_bExclude", FALSE);
        // The default layout source is set statically, so TearDown clears it again.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        // The shared list points at this fixture's member, so TearDown resets it before the member
        // is destroyed.
        CSharedExclusionList::Get().SetList(&m_exclusions);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        ASSERT_TRUE(m_db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);
        const int AGES[] = {2, 10, 40};
        LogRows::AddMany<CODBCOmbrixRecordSyslog>(m_db, 3, [&](auto& rs, int i) {
            // Each row's time is NOW minus its age. For example, i = 1 gives 11:50, and seconds
            // are left at 0.
            const QDateTime time = NOW.addSecs(-60LL * AGES[i]);
            // Keys run 3, 2, 1, so the 2-minute row has the highest key.
            rs.m_FLD_PRIME_KEY = 3 - i;
            rs.m_FLD_TIMESTAMP = TIMESTAMP_STRUCT{std::int16_t(time.date().year()),
                                                  std::uint16_t(time.date().month()),
                                                  std::uint16_t(time.date().day()),
                                                  std::uint16_t(time.time().hour()),
                                                  std::uint16_t(time.time().minute()),
                                                  0,
                                                  0};
            rs.m_FLD_READ = 1;
            rs.m_FLD_SEVERITY = 6;
            rs.m_FLD_FACILITY = 1;
            rs.m_FLD_HOSTNAME = QStringLiteral("web1");
            rs.m_FLD_MESSAGE = QStringLiteral("message %1").arg(i);
        });
    }

    void TearDown() override
    {
        CReportView::SetDefaultLayoutSource({});
        CSharedExclusionList::Get().SetList(nullptr);
    }

    // The background of column 0 in each model row, converted to a COLORREF so it can be compared
    // with the settings' colours.
    QList<COLORREF> Backgrounds(const CReportView& view) const
    {
        QList<COLORREF> acr;
        CListModel* pModel = view.GetList()->Model();
        for (int i = 0; i < pModel->rowCount(); ++i)
            acr.append(
                ColorrefFromColor(pModel->data(pModel->index(i, 0), Qt::BackgroundRole).value<QColor>()));
        return acr;
    }

    // Built before SetUp runs, so the view's clock already stands at NOW when it loads.
    CFakeClock m_clock{NOW};
    CExclusionList m_exclusions;
    CDatabase m_db;
};

TEST_F(CServicePageHighlightingsApplyGuiTest, ApplyWritesTheNineValuesAndALiveReportWindowRecoloursAtOnce)
{
    QWidget mainWindow;
    auto* pLayout = new QVBoxLayout(&mainWindow);
    auto* pView = new CReportView(&mainWindow);
    pLayout->addWidget(pView);
    mainWindow.resize(700, 300);
    mainWindow.show();
    // Loads the rows into the view before any colours are read.
    pView->OnInitialUpdate();
    ASSERT_TRUE(pView->IsHighlight());
    // The palette's base colour, which an unhighlighted, unbanded row shows.
    const COLORREF PLAIN = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
    // Nothing stored: the view shows its bands only.
    ASSERT_EQ(Backgrounds(*pView), (QList<COLORREF>{PLAIN, PLAIN, 0xEFEFEF}));

    const std::unique_ptr<CServicePageHighlightings> pPage = Page();
    pPage->GetNewBox()->click();
    pPage->GetOldBox()->click();
    // Queues the answer for the chooser opened by the new background button on the next line.
    AnswerColour(0x0000FF);
    pPage->GetNewBackgroundButton()->click();
    // 20 minutes keeps the 10-minute row inside the old window and leaves the 40-minute row
    // outside it.
    pPage->GetOldMinutes()->setValue(20);
    // Not applied: the window stays as it was.
    EXPECT_EQ(Backgrounds(*pView), (QList<COLORREF>{PLAIN, PLAIN, 0xEFEFEF}));

    pPage->GetApplyButton()->click();
    // New up to 5 minutes in the chosen red, other up to 20 in the default yellow, the rest banded.
    EXPECT_EQ(Backgrounds(*pView), (QList<COLORREF>{0x0000FF, 0x00FFFF, 0xEFEFEF}));
    // Untouched values keep their defaults: 5 new minutes, the old background, and text colour 0
    // for both groups.
    const HIGHLIGHT_SETTINGS applied{1, TRUE, TRUE, 5, 20, 0x0000FF, 0x00FFFF, 0, 0};
    EXPECT_EQ(HIGHLIGHT_SETTINGS::Read(), applied);
    const CClientSettings* pSettings = CClientSettings::GetInstance();
    // The sentinel -7 fails for any name left unstored, so Apply must write all nine names,
    // unchanged ones included.
    for (const char* pName : {"Highlight::Option", "Highlight::New", "Highlight::Old",
                              "Highlight::NewMinutes", "Highlight::OldMinutes", "Highlight::NewColour",
                              "Highlight::OldColour", "Highlight::NewText", "Highlight::OldText"})
        EXPECT_NE(pSettings->GetInt(pName, -7), -7) << pName;
    // After writing, Apply disables itself until the next change.
    EXPECT_FALSE(pPage->GetApplyButton()->isEnabled());
    Screenshot(&mainWindow, "report-window");
}
