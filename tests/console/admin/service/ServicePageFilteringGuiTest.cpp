// The "Filtering" page: what it shows, and what it writes (the user's changes only).
#include "console/admin/service/ui/ServicePageFiltering.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Each test gets the product key opened under the local machine, with the messages from opening it
// drained, and a freshly shown page.
class CServicePageFilteringGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        m_pRegistry->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
        // GetMessages hands over the messages collected so far. It is called here only to empty
        // them, so a test sees just its own writes.
        WrittenLines();
        m_pPage = std::make_unique<CServicePageFiltering>(nullptr, m_pRegistry);
        m_pPage->resize(520, 420);
        m_pPage->show();
    }

    // Returns the registry messages logged since the previous call, which also clears them.
    QStringList WrittenLines()
    {
        QStringList astrLines;
        m_pRegistry->GetMessages(astrLines);
        return astrLines;
    }

    // Clicks the box of the row with the text, as the user does.
    void ClickRow(FilterKind nKind, const QString& strText)
    {
        // Rows are matched on their first column. The click goes to the centre of the row's check
        // box on the viewport, so it takes the list's own mouse path. If no row matches, a failure
        // is recorded and the test goes on.
        COwnListCtrl* pList = m_pPage->GetList(nKind);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            if (pList->GetItemText(i, 0) == strText) {
                QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->CheckBoxRect(i).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << qPrintable(strText);
    }

    // The cell of the row with the text, as a screen reader meets it.
    QAccessibleInterface* Cell(FilterKind nKind, const QString& strText) const
    {
        COwnListCtrl* pList = m_pPage->GetList(nKind);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            if (pList->GetItemText(i, 0) == strText)
                return AccessibleCell(pList, i, 0);
        }
        // Returns nullptr when no row has the text; callers assert on it or pass it on.
        return nullptr;
    }

    bool IsChecked(FilterKind nKind, const QString& strText) const
    {
        COwnListCtrl* pList = m_pPage->GetList(nKind);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            if (pList->GetItemText(i, 0) == strText)
                return pList->GetCheck(i);
        }
        // A row that is not found reads as unchecked.
        return false;
    }

    CRegistry* m_pRegistry = CRegistry::GetInstance();
    std::unique_ptr<CServicePageFiltering> m_pPage;
};

} // namespace

TEST_F(CServicePageFilteringGuiTest, ShowingADatabaseWritesNothing)
{
    // Stores a 0 for Windows row 16 of database 1, then drains that write's message so it does not
    // count as one the page made.
    m_pRegistry->SetDWORD("FilterWindowsSeverity_db1_16", 0);
    WrittenLines();
    // Visits databases 1, 2 and 0, then 1 again. Each switch enables every copy button except the
    // one for the shown database.
    for (const int nDatabase : {1, 2, 0, 1}) {
        m_pPage->GetDatabaseButton(nDatabase)->click();
        EXPECT_EQ(m_pPage->GetShownDatabase(), nDatabase);
        for (int nCopy = 0; nCopy < CSeverityFilters::DATABASE_COUNT; ++nCopy)
            EXPECT_EQ(m_pPage->GetCopyButton(nCopy)->isEnabled(), nCopy != nDatabase) << nDatabase << nCopy;
    }
    // Switching writes nothing, so values that were absent before stay absent.
    EXPECT_TRUE(WrittenLines().isEmpty());
    EXPECT_FALSE(StoredValues::Number("FilterSyslogSeverity_db1_07"));
    EXPECT_FALSE(StoredValues::Number("FilterWindowsSeverity_db0_16"));

    // Nothing stored keeps everything; the one stored 0 shows as a cleared box.
    ASSERT_EQ(m_pPage->GetList(FilterKind::Syslog)->GetItemCount(), 8);
    ASSERT_EQ(m_pPage->GetList(FilterKind::Windows)->GetItemCount(), 6);
    // The page ends on database 1. There every Syslog box is ticked, because nothing is stored,
    // and the one stored 0 clears one of six Windows boxes, leaving five.
    EXPECT_EQ(m_pPage->GetList(FilterKind::Syslog)->GetCheckedCount(), 8);
    EXPECT_EQ(m_pPage->GetList(FilterKind::Windows)->GetCheckedCount(), 5);
    EXPECT_FALSE(IsChecked(FilterKind::Windows, "Audit Failure"));
    EXPECT_EQ(m_pPage->GetList(FilterKind::Windows)->GetItemImage(2), FILTER_IMAGE_WARNING);
    Screenshot(m_pPage.get());
}

TEST_F(CServicePageFilteringGuiTest, ABoxWritesItsValueAndCopyWritesAllFourteen)
{
    // One click clears Debug on the shown database 0 and writes only that value.
    ClickRow(FilterKind::Syslog, "Debug");
    EXPECT_EQ(StoredValues::Number("FilterSyslogSeverity_db0_07"), 0u);
    EXPECT_EQ(WrittenLines(),
              QStringList{"Registry value 'FilterSyslogSeverity_db0_07' set to 0 (0x00000000)"});

    // Copying to database 2 writes all 8 Syslog and 6 Windows values from the boxes the page
    // shows, so Debug goes as 0 and the rest as 1.
    m_pPage->GetCopyButton(2)->click();
    EXPECT_EQ(WrittenLines().size(), 14);
    for (const auto rows : {SyslogFilterRows(), WindowsFilterRows()}) {
        for (const SEVERITY_FILTER_ROW& row : rows) {
            // Debug is Syslog row 7, the one cleared above. ValueName builds names such as
            // "FilterSyslogSeverity_db2_07".
            const bool bDebug = row.nKind == FilterKind::Syslog && row.nNumber == 7;
            EXPECT_EQ(StoredValues::Number(CSeverityFilters::ValueName(row.nKind, 2, row.nNumber)),
                      bDebug ? 0u : 1u)
                << qPrintable(QString::fromUtf16(row.pszText));
        }
    }
    // The page still shows the Primary database, Debug cleared.
    EXPECT_EQ(m_pPage->GetShownDatabase(), 0);
    EXPECT_FALSE(IsChecked(FilterKind::Syslog, "Debug"));
    // Only the copy target is written; database 1 stays empty.
    EXPECT_FALSE(StoredValues::Number("FilterSyslogSeverity_db1_07"));
}

TEST_F(CServicePageFilteringGuiTest, ARefusedWriteShowsTheStoredValueAgain)
{
    // With writes refused, the click's write fails and the box goes back to the stored state,
    // which is ticked. Exactly one error names the value and the 0.
    StoredValues::RefuseMachineWrites();
    ClickRow(FilterKind::Windows, "Warning");
    EXPECT_TRUE(IsChecked(FilterKind::Windows, "Warning"));
    QStringList astrErrors;
    m_pRegistry->GetErrors(astrErrors);
    ASSERT_EQ(astrErrors.size(), 1);
    EXPECT_TRUE(astrErrors[0].startsWith("Error setting registry value FilterWindowsSeverity_db0_02 to 0 "))
        << qPrintable(astrErrors[0]);
    EXPECT_FALSE(StoredValues::Number("FilterWindowsSeverity_db0_02"));
}

// A screen reader turns on "Secondary": the page shows Secondary's filters, and a box it then ticks
// is written under Secondary, as after a click and the space bar.
TEST_F(CServicePageFilteringGuiTest, AScreenReaderShowsAnotherDatabaseAndTicksItsBoxes)
{
    // A stored 0 makes Debug show cleared once Secondary is shown.
    m_pRegistry->SetDWORD("FilterSyslogSeverity_db1_07", 0);
    WrittenLines();
    // Toggles through the button's accessible interface rather than a mouse click.
    ASSERT_TRUE(AccessibleToggle(m_pPage->GetDatabaseButton(1)));
    EXPECT_TRUE(m_pPage->GetDatabaseButton(1)->isChecked());
    EXPECT_EQ(m_pPage->GetShownDatabase(), 1);
    EXPECT_FALSE(m_pPage->GetCopyButton(1)->isEnabled());
    EXPECT_TRUE(m_pPage->GetCopyButton(0)->isEnabled());
    EXPECT_FALSE(IsChecked(FilterKind::Syslog, "Debug"));

    QAccessibleInterface* pDebug = Cell(FilterKind::Syslog, "Debug");
    ASSERT_NE(pDebug, nullptr);
    EXPECT_EQ(pDebug->text(QAccessible::Name), "Debug");
    EXPECT_TRUE(pDebug->state().checkable);
    EXPECT_FALSE(pDebug->state().checked);
    ASSERT_TRUE(AccessibleToggle(pDebug));
    EXPECT_TRUE(pDebug->state().checked);
    EXPECT_TRUE(IsChecked(FilterKind::Syslog, "Debug"));
    // The tick is written under database 1 only, and the single message shows the toggle wrote
    // exactly once.
    EXPECT_EQ(StoredValues::Number("FilterSyslogSeverity_db1_07"), 1u);
    EXPECT_FALSE(StoredValues::Number("FilterSyslogSeverity_db0_07"));
    EXPECT_EQ(WrittenLines(),
              QStringList{"Registry value 'FilterSyslogSeverity_db1_07' set to 1 (0x00000001)"});

    // Warning starts ticked on Secondary because nothing is stored for it, so the toggle writes a
    // 0 for row 02 under database 1.
    ASSERT_TRUE(AccessibleToggle(Cell(FilterKind::Windows, "Warning")));
    EXPECT_EQ(StoredValues::Number("FilterWindowsSeverity_db1_02"), 0u);
    Screenshot(m_pPage.get());
}
