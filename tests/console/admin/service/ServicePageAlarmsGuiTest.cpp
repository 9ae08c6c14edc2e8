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

#include <QAccessible>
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

    // The note under a field as the user sees it and as a screen reader reads it with the field;
    // empty when neither shows one.
    static QString Note(QLineEdit* pEdit, QLabel* pNote)
    {
        const QString strDescription =
            QAccessible::queryAccessibleInterface(pEdit)->text(QAccessible::Description);
        EXPECT_EQ(pNote->isVisible() ? pNote->text() : QString(), strDescription);
        return strDescription;
    }
    static QString PortNote(const CServicePageAlarms& page)
    {
        return Note(page.GetPortEdit(), page.GetPortNote());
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
    // Logfile > Registry Updates on shows each write, of values already stored too.
    m_pRegistry->SetLogMessages(TRUE);
    m_log.Clear();
    pPage->GetDefaultsButton()->click();
    m_pRegistry->SetLogMessages(FALSE);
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
    EXPECT_TRUE(PortNote(*pPage).isEmpty());

    const QString RULE = " The port must be a number from 1 to 65535. Port 8080 stays in use.";
    const struct
    {
        const char* pPort;
        QString strNote;
    } CASES[] = {
        {"0", "0 is out of range." + RULE},
        {"65536", "65536 is out of range." + RULE},
        {"123456", "123456 is out of range." + RULE},
        {"80 80", "\"80 80\" is not a number." + RULE},
        {"", "No port is given." + RULE},
    };
    for (const auto& c : CASES) {
        Paste(pPage->GetPortEdit(), c.pPort);
        EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "8080") << c.pPort;
        EXPECT_EQ(PortNote(*pPage), c.strNote) << c.pPort;
    }
    ProcessPostedEvents();
    Screenshot(pPage.get());
    // Leaving the field shows the port in use again.
    pPage->GetAddressEdit()->setFocus();
    EXPECT_EQ(pPage->GetPortEdit()->text(), "8080");
    EXPECT_TRUE(PortNote(*pPage).isEmpty());

    Type(pPage->GetPortEdit(), "65535");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "65535");
}

TEST_F(CServicePageAlarmsGuiTest, TypingTowardARefusedPortKeepsThePortFromBeforeAndSaysSoUnderTheField)
{
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    QLineEdit* pPort = pPage->GetPortEdit();

    // Every key is written at once while it gives a port ("7", ..., "7000"); the last one is
    // refused, and the port from before the typing is in use again, not the "7000" on the way.
    Type(pPort, "70000");
    EXPECT_EQ(pPort->text(), "70000");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "7261");
    EXPECT_EQ(PortNote(*pPage),
              "70000 is out of range. The port must be a number from 1 to 65535. Port 7261 stays in use.");
    // Under the field, in its column.
    const QRect field = pPort->geometry();
    const QRect note = pPage->GetPortNote()->geometry();
    EXPECT_EQ(note.left(), field.left());
    EXPECT_GT(note.top(), field.bottom());
    ProcessPostedEvents();
    Screenshot(pPage.get());

    // Back to a port: written at once, and the note goes.
    QTest::keyClick(pPort, Qt::Key_Backspace);
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "7000");
    EXPECT_TRUE(PortNote(*pPage).isEmpty());

    // Left with 7000, it was asked for: typing on past the range keeps it.
    pPage->GetAddressEdit()->setFocus();
    pPort->setFocus();
    pPort->end(false);
    QTest::keyClicks(pPort, "0");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "7000");
    EXPECT_EQ(PortNote(*pPage),
              "70000 is out of range. The port must be a number from 1 to 65535. Port 7000 stays in use.");

    // A key that is no digit is refused the same way, with its word.
    Type(pPort, "80a");
    EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "7000");
    EXPECT_EQ(PortNote(*pPage),
              "\"80a\" is not a number. The port must be a number from 1 to 65535. Port 7000 stays in use.");
}

TEST_F(CServicePageAlarmsGuiTest, AnAddressLongerThan128CharactersIsRefusedWithANoteNotCut)
{
    const std::unique_ptr<CServicePageAlarms> pPage = Page();
    QLineEdit* pAddress = pPage->GetAddressEdit();
    const QString strLong = QString(120, u'a') + ".example";

    // Pasted whole, it stays in the field with the note; nothing of it is written.
    Paste(pAddress, strLong + "x");
    EXPECT_EQ(pAddress->text(), strLong + "x");
    EXPECT_FALSE(StoredValues::Text("AlarmAddress", ALARMS));
    EXPECT_EQ(Note(pAddress, pPage->GetAddressNote()),
              "The address may have at most 128 characters (this one has 129). Address \"localhost\" "
              "stays in use.");

    QTest::keyClick(pAddress, Qt::Key_Backspace);
    EXPECT_EQ(StoredValues::Text("AlarmAddress", ALARMS), strLong);
    EXPECT_TRUE(Note(pAddress, pPage->GetAddressNote()).isEmpty());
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
