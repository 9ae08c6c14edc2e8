// The "Domain Members to Poll" page on a domain of three computers of the host model.
#include "console/admin/service/ui/ServicePageMembers.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/hosts/HostModel.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Each test starts from a saved domain "TARVEX" whose three members each have a computer of their
// own, and from the shared registry store opened on the product key with its message list already
// drained.
class CServicePageMembersGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // Each name gets a computer with an empty set of logs before the domain that lists it is
        // saved.
        for (const char* pName : {"PC1", "PC2", "PC3"})
            AddComputerWithLogs(pName, {});
        Hosts::DomainInfo domain;
        domain.strName = "TARVEX";
        // The last field of each member shows in the list's third column, as the first test checks
        // for PC3's "Reception".
        domain.members = {{"PC1", 0x00001003, 6, 1, "Accounts"},
                          {"PC2", 0x00009013, 10, 0, "Domain controller"},
                          {"PC3", 0x00001003, 6, 1, "Reception"}};
        ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
        // The page under test reads and writes through this same shared instance, which is passed
        // to it in LoadedPage and in the tests.
        m_pRegistry->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
        // Called only to drain the store's messages, so that opening the key is never counted
        // among a test's written lines.
        WrittenLines();
    }

    // The page as the sheet shows it, its list loaded.
    std::unique_ptr<CServicePageMembers> LoadedPage()
    {
        // With no parent the page is its own window, and show() is needed for the isVisible checks
        // and for mouse clicks on the list to reach it.
        auto pPage = std::make_unique<CServicePageMembers>(nullptr, m_pRegistry);
        pPage->resize(560, 380);
        pPage->show();
        // Clicking Load fills the list from the saved domain, so every test that uses this helper
        // starts with all three rows present.
        pPage->GetLoadButton()->click();
        return pPage;
    }

    static QStringList CheckedNames(const CServicePageMembers& page)
    {
        QStringList astrNames;
        // Column 1 holds the name text, so the result lists the checked computers in the form
        // "\\\\PC1".
        page.GetList()->GetCheckedTexts(astrNames, 1);
        return astrNames;
    }

    static void ClickCheckBox(const CServicePageMembers& page, int nItem)
    {
        COwnListCtrl* pList = page.GetList();
        // The click lands on the centre of the row's checkbox on the viewport, as a user's tick
        // would, so the page reacts to it as user input rather than to a state set from code.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->CheckBoxRect(nItem).center());
    }

    QStringList WrittenLines()
    {
        QStringList astrLines;
        m_pRegistry->GetMessages(astrLines);
        return astrLines;
    }

    // The process-wide store from GetInstance; the fixture does not delete it.
    CRegistry* m_pRegistry = CRegistry::GetInstance();
};

} // namespace

TEST_F(CServicePageMembersGuiTest, LoadingChecksExactlyTheStoredComputersAndWritesNothing)
{
    m_pRegistry->SetDWORD("PollOption", 1);
    // A computer that has left the domain is dropped at the next Save.
    m_pRegistry->SetString("PollList", "\\\\PC1@\\\\GONE@\\\\PC3");
    // Drains the two setup writes so that the check after loading sees only what loading itself
    // wrote.
    WrittenLines();

    CServicePageMembers page(nullptr, m_pRegistry);
    page.resize(560, 380);
    page.show();
    // Before Load only the prompt and the Load button are shown; the list and Save stay hidden.
    EXPECT_EQ(page.GetPromptLabel()->text(), "Press 'Load domain members'...");
    EXPECT_FALSE(page.GetList()->isVisible());
    EXPECT_FALSE(page.GetSaveButton()->isVisible());
    Screenshot(&page, "before-loading");

    page.GetLoadButton()->click();
    EXPECT_FALSE(page.GetLoadButton()->isVisible());
    EXPECT_EQ(page.GetPromptLabel()->text(), "Windows NT computers in domain TARVEX");
    ASSERT_EQ(page.GetList()->GetItemCount(), 3);
    EXPECT_EQ(page.GetList()->GetItemText(1, 1), "\\\\PC2");
    EXPECT_EQ(page.GetList()->GetItemText(1, 2), "Server");
    EXPECT_EQ(page.GetList()->GetItemText(0, 2), "Workstation");
    EXPECT_EQ(page.GetList()->GetItemText(2, 3), "Reception");
    // GONE is in the stored list but not in the domain, so only the two members present are
    // ticked.
    EXPECT_EQ(CheckedNames(page), QStringList({"\\\\PC1", "\\\\PC3"}));
    EXPECT_TRUE(page.GetOptionButton(POLL_SELECTED_ONLY)->isChecked());
    // Loading reproduces the stored state, so nothing is unsaved yet and Save starts disabled.
    EXPECT_FALSE(page.GetSaveButton()->isEnabled());
    EXPECT_TRUE(WrittenLines().isEmpty());
    Screenshot(&page);

    // Clicking the option that is already chosen still counts as a change and enables Save, which
    // lets the test save without touching any tick.
    page.GetOptionButton(POLL_SELECTED_ONLY)->click();
    ASSERT_TRUE(page.GetSaveButton()->isEnabled());
    page.GetSaveButton()->click();
    // The saved list joins the remaining names with "@", and GONE is no longer in it.
    EXPECT_EQ(StoredValues::Text("PollList"), "\\\\PC1@\\\\PC3");
    EXPECT_FALSE(page.GetSaveButton()->isEnabled());
}

TEST_F(CServicePageMembersGuiTest, SelectedOnlyWithNothingCheckedIsRefusedTheOtherOptionsSaveAnEmptyList)
{
    const std::unique_ptr<CServicePageMembers> pPage = LoadedPage();
    // No PollOption is stored in this test, and the page then shows "Local only" with nothing
    // ticked.
    ASSERT_TRUE(CheckedNames(*pPage).isEmpty());
    ASSERT_TRUE(pPage->GetOptionButton(POLL_LOCAL_ONLY)->isChecked());

    pPage->GetOptionButton(POLL_SELECTED_ONLY)->click();
    // "Selected only" with no tick makes Save show an error box and write nothing.
    pPage->GetSaveButton()->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "You must either select 'All members' or enable [X] at least one computer to be polled.");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "No Selection");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(WrittenLines().isEmpty());
    EXPECT_FALSE(StoredValues::Number("PollOption"));
    // Save stays enabled after the refusal, so the user can change the choice and save again.
    EXPECT_TRUE(pPage->GetSaveButton()->isEnabled());

    // Neither of the other options needs a tick: each saves an empty list and asks nothing, which
    // the unchanged prompt count after the loop confirms.
    for (const DWORD nOption : {POLL_ALL_MEMBERS, POLL_LOCAL_ONLY}) {
        pPage->GetOptionButton(nOption)->click();
        pPage->GetSaveButton()->click();
        EXPECT_EQ(StoredValues::Number("PollOption"), nOption);
        EXPECT_EQ(StoredValues::Text("PollList"), "");
    }
    EXPECT_EQ(Prompter().Prompts().size(), 1);
}

TEST_F(CServicePageMembersGuiTest, ACheckSwitchesToSelectedOnlyAndARefreshDiscardsWhatWasNotSaved)
{
    const std::unique_ptr<CServicePageMembers> pPage = LoadedPage();
    // A mouse tick switches the option to "Selected only" and enables Save, but nothing is stored
    // until Save is clicked.
    ClickCheckBox(*pPage, 0);
    EXPECT_TRUE(pPage->GetOptionButton(POLL_SELECTED_ONLY)->isChecked());
    EXPECT_TRUE(pPage->GetSaveButton()->isEnabled());
    EXPECT_FALSE(StoredValues::Number("PollOption"));

    // Declined: the cached member list is shown again, with the stored choice.
    Prompter().Answer(IDNO);
    // The answer is queued before the call because OnRefresh asks its question before it returns;
    // exactly one question is asked.
    pPage->OnRefresh();
    EXPECT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(CheckedNames(*pPage).isEmpty());
    EXPECT_TRUE(pPage->GetOptionButton(POLL_LOCAL_ONLY)->isChecked());
    EXPECT_FALSE(pPage->GetSaveButton()->isEnabled());

    // OnServers ticks only the server rows, here PC2 alone, and switches to "Selected only".
    pPage->OnServers();
    EXPECT_EQ(CheckedNames(*pPage), QStringList{"\\\\PC2"});
    EXPECT_TRUE(pPage->GetOptionButton(POLL_SELECTED_ONLY)->isChecked());
    pPage->GetSaveButton()->click();
    EXPECT_EQ(StoredValues::Number("PollOption"), 1u);
    EXPECT_EQ(StoredValues::Text("PollList"), "\\\\PC2");
    // Save writes the option before the list, one message line each.
    EXPECT_EQ(WrittenLines(), QStringList({"Registry value 'PollOption' set to 1 (0x00000001)",
                                           "Registry value 'PollList' set to '\\\\PC2'"}));
}

TEST_F(CServicePageMembersGuiTest, ASaveTheStoreRefusesCanBeSavedAgain)
{
    const std::unique_ptr<CServicePageMembers> pPage = LoadedPage();
    // OnAll ticks all three rows; the refused write below shows it stores option 1, the value
    // "Selected only" stored in the previous test.
    pPage->OnAll();
    // From here on machine writes fail, so Save's first write, PollOption, is the one refused.
    StoredValues::RefuseMachineWrites();
    pPage->GetSaveButton()->click();
    QStringList astrErrors;
    m_pRegistry->GetErrors(astrErrors);
    EXPECT_FALSE(astrErrors.isEmpty());
    EXPECT_TRUE(astrErrors.value(0).startsWith("Error setting registry value PollOption to 1"))
        << qPrintable(astrErrors.value(0));
    // A refused save keeps Save enabled and the ticks in place, so the same choice can be saved
    // again once writes succeed.
    EXPECT_TRUE(pPage->GetSaveButton()->isEnabled());
    EXPECT_EQ(CheckedNames(*pPage).size(), 3);
}

// A screen reader's Toggle of an option enables Save as a click does; its Toggle of a computer's row
// ticks the computer, which switches to "Selected only", as the space bar does.
TEST_F(CServicePageMembersGuiTest, AScreenReaderChoosesAnOptionAndTicksAComputer)
{
    const std::unique_ptr<CServicePageMembers> pPage = LoadedPage();
    ASSERT_FALSE(pPage->GetSaveButton()->isEnabled());
    ASSERT_TRUE(AccessibleToggle(pPage->GetOptionButton(POLL_ALL_MEMBERS)));
    EXPECT_TRUE(pPage->GetOptionButton(POLL_ALL_MEMBERS)->isChecked());
    ASSERT_TRUE(pPage->GetSaveButton()->isEnabled());
    pPage->GetSaveButton()->click();
    EXPECT_EQ(StoredValues::Number("PollOption"), DWORD(POLL_ALL_MEMBERS));

    // The name cell of the row of PC2, as a screen reader reads the list.
    QAccessibleInterface* pName = AccessibleCell(pPage->GetList(), 1, 1);
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->text(QAccessible::Name), "\\\\PC2");
    EXPECT_TRUE(pName->state().checkable);
    // The name cell itself is checkable, so toggling it ticks the row without any separate
    // checkbox element.
    ASSERT_TRUE(AccessibleToggle(pName));
    EXPECT_TRUE(pName->state().checked);
    EXPECT_EQ(CheckedNames(*pPage), QStringList{"\\\\PC2"});
    EXPECT_TRUE(pPage->GetOptionButton(POLL_SELECTED_ONLY)->isChecked());
    ASSERT_TRUE(pPage->GetSaveButton()->isEnabled());
    pPage->GetSaveButton()->click();
    EXPECT_EQ(StoredValues::Number("PollOption"), DWORD(POLL_SELECTED_ONLY));
    EXPECT_EQ(StoredValues::Text("PollList"), "\\\\PC2");
}
