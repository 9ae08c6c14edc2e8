// The "Alarms" page: the database choice in the console's key, the alarms service's address and
// port in the alarms key, each written as the user changes it.
#include "console/admin/service/ui/ServicePageAlarms.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString ALARMS = QString::fromUtf16(ALARMS_KEY);

class CServicePageAlarmsGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        m_pRegistry->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
        QStringList astrOpened;
        m_pRegistry->GetMessages(astrOpened);
    }

    std::unique_ptr<CServicePageAlarms> Page()
    {
        auto pPage = std::make_unique<CServicePageAlarms>(nullptr, m_pRegistry);
        pPage->resize(520, 360);
        pPage->show();
        // Leaving a field needs the focus, which only the active window has.
        pPage->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pPage.get()));
        return pPage;
    }

    // Replaces the field's text as the user does: select all, then type it key by key (every
    // key is a change of its own) or paste it at once.
    static void Type(QLineEdit* pEdit, const QString& strText)
    {
        pEdit->setFocus();
        pEdit->selectAll();
        if (strText.isEmpty())
            QTest::keyClick(pEdit, Qt::Key_Delete);
        else
            QTest::keyClicks(pEdit, strText);
    }
    static void Paste(QLineEdit* pEdit, const QString& strText)
    {
        pEdit->setFocus();
        pEdit->selectAll();
        pEdit->insert(strText);
    }

    CRegistry* m_pRegistry = CRegistry::GetInstance();
    CCapturedLog m_log;
};

} // namespace

TEST_F(CServicePageAlarmsGuiTest, DefaultsWriteBothValuesEvenWhenTheyAreStored)
{
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    EXPECT_EQ(pPage->GetAddressEdit()->text(), "localhost");
    EXPECT_EQ(pPage->GetPortEdit()->text(), "7261");
    EXPECT_TRUE(pPage->GetDatabaseButton(ALARM_DATABASE_NONE)->isChecked());
    // Showing the page writes nothing.
    EXPECT_FALSE(StoredValues::Text("AlarmAddress", ALARMS));
    EXPECT_TRUE(m_log.Lines().isEmpty());
    Screenshot(pPage.get());

    pPage->GetDefaultsButton()->click();
    EXPECT_EQ(StoredValues::Text("AlarmAddress", ALARMS), "localhost");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "7261");
    m_log.Clear();
    pPage->GetDefaultsButton()->click();
    EXPECT_EQ(m_log.Texts(), QStringList({"Registry value 'AlarmAddress' set to 'localhost'",
                                          "Registry value 'AlarmPort' set to '7261'"}));

    Type(pPage->GetAddressEdit(), "alarms.tarvex");
    EXPECT_EQ(StoredValues::Text("AlarmAddress", ALARMS), "alarms.tarvex");
    pPage->GetDatabaseButton(ALARM_DATABASE_SECONDARY)->click();
    EXPECT_EQ(StoredValues::Number("AlarmDatabase"), 1u);
    pPage->GetDefaultsButton()->click();
    EXPECT_EQ(pPage->GetAddressEdit()->text(), "localhost");
    EXPECT_EQ(StoredValues::Text("AlarmAddress", ALARMS), "localhost");
    // Defaults leave the database choice alone.
    EXPECT_EQ(StoredValues::Number("AlarmDatabase"), 1u);
}

TEST_F(CServicePageAlarmsGuiTest, APortOutsideOneTo65535IsNotWrittenAndTheStoredOneStays)
{
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    Type(pPage->GetPortEdit(), "8080");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "8080");
    EXPECT_TRUE(pPage->GetPortNote()->text().isEmpty());

    for (const char* pPort : {"0", "65536", "99999", ""}) {
        Paste(pPage->GetPortEdit(), pPort);
        EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "8080") << pPort;
        EXPECT_EQ(pPage->GetPortNote()->text(),
                  "The port must be a number from 1 to 65535. Not saved: the alarms "
                  "service is still looked for on port 8080.")
            << pPort;
    }
    ProcessPostedEvents();
    Screenshot(pPage.get());
    // Leaving the field shows the port in use again.
    pPage->GetAddressEdit()->setFocus();
    EXPECT_EQ(pPage->GetPortEdit()->text(), "8080");
    EXPECT_TRUE(pPage->GetPortNote()->text().isEmpty());

    Type(pPage->GetPortEdit(), "65535");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "65535");
}

TEST_F(CServicePageAlarmsGuiTest, AScreenReadersToggleWritesTheDatabaseChoiceOnce)
{
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    for (const DWORD nDatabase : {ALARM_DATABASE_SECONDARY, ALARM_DATABASE_PRIMARY}) {
        ASSERT_TRUE(AccessibleToggle(pPage->GetDatabaseButton(nDatabase)));
        EXPECT_EQ(StoredValues::Number("AlarmDatabase"), nDatabase);
        // One write: the button turned off does not write as well.
        QStringList astrWrites;
        m_pRegistry->GetMessages(astrWrites);
        EXPECT_EQ(astrWrites.size(), 1) << qPrintable(astrWrites.join(u'\n'));
    }
}

TEST_F(CServicePageAlarmsGuiTest, ARefusedWriteShowsTheStoredValueAgain)
{
    m_pRegistry->SetDWORD("AlarmDatabase", 0);
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    ASSERT_TRUE(pPage->GetDatabaseButton(ALARM_DATABASE_PRIMARY)->isChecked());
    StoredValues::RefuseMachineWrites();

    pPage->GetDatabaseButton(ALARM_DATABASE_COMPLETE)->click();
    EXPECT_TRUE(pPage->GetDatabaseButton(ALARM_DATABASE_PRIMARY)->isChecked());
    QStringList astrErrors;
    m_pRegistry->GetErrors(astrErrors);
    ASSERT_EQ(astrErrors.size(), 1);
    EXPECT_TRUE(astrErrors[0].startsWith("Error setting registry value AlarmDatabase to 2 "))
        << qPrintable(astrErrors[0]);

    Type(pPage->GetAddressEdit(), "x");
    EXPECT_EQ(pPage->GetAddressEdit()->text(), "localhost");
    // The alarms key's store writes its failures to the activity log.
    ASSERT_FALSE(m_log.Lines().isEmpty());
    EXPECT_EQ(m_log.Lines().last().nType, LOG_ERROR);
    EXPECT_TRUE(m_log.Lines().last().strText.startsWith("Error setting registry value AlarmAddress to x "));
    EXPECT_FALSE(StoredValues::Text("AlarmAddress", ALARMS));
}
