// The "Store / Forward" page and its "Forward To" dialog: the targets that "ForwardTo" holds, as
// rows and back as the text the collector reads.
#include "console/admin/service/ui/ServicePageStoreForward.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/service/ui/ForwardToDlg.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// One list row as the tests compare it: the row's check mark and the texts of columns 1 and 2; the
// defaulted operator== lets two QList<ROW> be compared directly in EXPECT_EQ.
struct ROW
{
    // The check mark is the leading 0 or 1 field of a stored line, so "1\tbackup\t7258" becomes
    // {true, "backup", "7258"}.
    bool bChecked;
    QString strAddress;
    QString strPort;
    bool operator==(const ROW&) const = default;
};

// Lets gtest print a ROW in failure messages as {checked, address, port}, with the bool shown as 0
// or 1.
void PrintTo(const ROW& row, std::ostream* pOut)
{
    *pOut << "{" << row.bChecked << ", " << qPrintable(row.strAddress) << ", " << qPrintable(row.strPort)
          << "}";
}

// Each test shares the process-wide registry with the pages it builds, so values set through
// m_pRegistry are what a new page loads and what StoredValues reads back after a save.
class CServicePageStoreForwardGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // The key is opened before any page is built, because Page() hands this same registry to
        // the page, which fills its list from "ForwardTo" in it.
        m_pRegistry->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
    }

    std::unique_ptr<CServicePageStoreForward> Page()
    {
        // The fixed size and show() give the page a laid-out, visible state, which Screenshot and
        // the button checks rely on.
        auto pPage = std::make_unique<CServicePageStoreForward>(nullptr, m_pRegistry);
        pPage->resize(560, 360);
        pPage->show();
        return pPage;
    }

    // Walks the list from row 0 down, taking the check state in place of column 0's text, so the
    // result follows the page's display order.
    static QList<ROW> Rows(const CServicePageStoreForward& page)
    {
        QList<ROW> rows;
        const COwnListCtrl* pList = page.GetList();
        for (int i = 0; i < pList->GetItemCount(); ++i)
            rows.append({pList->GetCheck(i), pList->GetItemText(i, 1), pList->GetItemText(i, 2)});
        return rows;
    }

    // Answers the next "Forward To" dialog: the fields, and whether OK may be pressed.
    static void AnswerForwardTo(const QString& strAddress, const QString& strPort, bool* pOkEnabled)
    {
        // The lambda is queued before the caller clicks Add, because that click opens the dialog
        // modally and does not return until it closes; with a zero timeout it runs inside the
        // dialog's own event loop. Values are captured by copy, since this function returns before
        // the lambda runs, while pOkEnabled must point at a bool that lives through the click.
        QTimer::singleShot(0, [=] {
            auto* pDlg = qobject_cast<CForwardToDlg*>(QApplication::activeModalWidget());
            // If no Forward To dialog is up, the failure is recorded and only the lambda returns.
            ASSERT_NE(pDlg, nullptr);
            pDlg->GetAddressEdit()->setText(strAddress);
            pDlg->GetPortEdit()->setText(strPort);
            *pOkEnabled = pDlg->GetOkButton()->isEnabled();
            // A disabled OK cannot close the dialog, so it is rejected instead; either way the
            // modal loop ends and the Add click returns.
            if (*pOkEnabled)
                pDlg->GetOkButton()->click();
            else
                pDlg->reject();
        });
    }

    CRegistry* m_pRegistry = CRegistry::GetInstance();
};

} // namespace

TEST_F(CServicePageStoreForwardGuiTest, StoredTargetsBecomeRowsSortedByAddressAndSaveWritesThemInThatOrder)
{
    struct Case
    {
        const char* pWhat;
        QString strStored;
        QList<ROW> rows;
        QString strSaved;
    };
    const Case cases[] = {
        {"two targets",
         "1\tbackup\t7258\n0\t10.0.0.5\t7258",
         {{false, "10.0.0.5", "7258"}, {true, "backup", "7258"}},
         "0\t10.0.0.5\t7258\n1\tbackup\t7258"},
        {"an address only", "1\tbackup", {{true, "backup", ""}}, "1\tbackup\t"},
        {"a trailing line feed",
         "1\tbackup\t7258\n",
         {{false, "", ""}, {true, "backup", "7258"}},
         "0\t\t\n1\tbackup\t7258"},
        {"nothing", "", {}, ""},
    };
    for (const Case& c : cases) {
        m_pRegistry->SetString("ForwardTo", c.strStored);
        const std::unique_ptr<CServicePageStoreForward> pPage = Page();
        EXPECT_EQ(Rows(*pPage), c.rows) << c.pWhat;
        // A freshly loaded page has nothing to save.
        EXPECT_FALSE(pPage->GetSaveButton()->isEnabled()) << c.pWhat;
        if (c.rows.size() == 2 && c.strStored.contains("10.0.0.5"))
            Screenshot(pPage.get());
        // OnSave is called directly while Save is disabled, to show that loading and saving
        // unchanged rows writes them back in display order.
        pPage->OnSave();
        EXPECT_EQ(StoredValues::Text("ForwardTo"), c.strSaved) << c.pWhat;
    }
}

TEST_F(CServicePageStoreForwardGuiTest, AddTakesOnlyATargetTheCollectorReadsAsOne)
{
    const std::unique_ptr<CServicePageStoreForward> pPage = Page();
    EXPECT_TRUE(pPage->GetStoreBox()->isChecked());
    EXPECT_FALSE(pPage->GetForwardBox()->isChecked());
    EXPECT_FALSE(pPage->GetDeleteButton()->isEnabled());

    bool bOkEnabled = true;
    // A line feed and a tab inside the address would make the stored text read back as two
    // targets, so the dialog keeps OK disabled and no row is added.
    AnswerForwardTo("backup\n1\tevil", "7258", &bOkEnabled);
    pPage->GetAddButton()->click();
    EXPECT_FALSE(bOkEnabled);
    EXPECT_EQ(pPage->GetList()->GetItemCount(), 0);
    EXPECT_FALSE(pPage->GetSaveButton()->isEnabled());

    // The spaces around the address are not kept: the row reads "gateway".
    AnswerForwardTo(" gateway ", "7300", &bOkEnabled);
    pPage->GetAddButton()->click();
    ASSERT_TRUE(bOkEnabled);
    AnswerForwardTo("10.1.1.1", "7258", &bOkEnabled);
    pPage->GetAddButton()->click();
    EXPECT_EQ(Rows(*pPage), (QList<ROW>{{true, "10.1.1.1", "7258"}, {true, "gateway", "7300"}}));
    EXPECT_TRUE(pPage->GetSaveButton()->isEnabled());
    // Adding rows only marks the page changed; nothing reaches the store until Save.
    EXPECT_FALSE(StoredValues::Text("ForwardTo"));

    // Store is checked by default and Forward is checked here, so both are saved as 1 along with
    // the rows.
    pPage->GetForwardBox()->click();
    pPage->GetSaveButton()->click();
    EXPECT_EQ(StoredValues::Number("Forward"), 1u);
    EXPECT_EQ(StoredValues::Number("Store"), 1u);
    EXPECT_EQ(StoredValues::Text("ForwardTo"), "1\t10.1.1.1\t7258\n1\tgateway\t7300");
    EXPECT_FALSE(pPage->GetSaveButton()->isEnabled());
}

TEST_F(CServicePageStoreForwardGuiTest, DeleteAsksFirstAndARefusedSaveCanBeSavedAgain)
{
    m_pRegistry->SetString("ForwardTo", "1\tbackup\t7258\n0\t10.0.0.5\t7258");
    const std::unique_ptr<CServicePageStoreForward> pPage = Page();
    // After sorting, row 0 is 10.0.0.5.
    pPage->GetList()->SelectItem(0, true);
    EXPECT_TRUE(pPage->GetDeleteButton()->isEnabled());
    // The prompt is answered with No, so the list keeps both rows and the page stays unchanged.
    Prompter().Answer(IDNO);
    pPage->GetDeleteButton()->click();
    EXPECT_EQ(pPage->GetList()->GetItemCount(), 2);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Really delete the selected definitions ?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Delete");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(pPage->GetSaveButton()->isEnabled());

    Prompter().Answer(IDYES);
    pPage->GetDeleteButton()->click();
    EXPECT_EQ(Rows(*pPage), (QList<ROW>{{true, "backup", "7258"}}));
    ASSERT_TRUE(pPage->GetSaveButton()->isEnabled());

    // With the hive file read-only every write of the save is refused; the registry collects one
    // error per refused write, three here.
    StoredValues::RefuseMachineWrites();
    pPage->GetSaveButton()->click();
    QStringList astrErrors;
    m_pRegistry->GetErrors(astrErrors);
    EXPECT_EQ(astrErrors.size(), 3);
    // A refused save leaves Save enabled, so the page can be saved again, and the stored text is
    // still what the page loaded.
    EXPECT_TRUE(pPage->GetSaveButton()->isEnabled());
    EXPECT_EQ(StoredValues::Text("ForwardTo"), "1\tbackup\t7258\n0\t10.0.0.5\t7258");
}

TEST_F(CServicePageStoreForwardGuiTest, ForwardToDialogKeepsOkDisabledUntilBothFieldsCanBeStored)
{
    CForwardToDlg dlg(nullptr);
    dlg.show();
    EXPECT_EQ(dlg.GetAddressEdit()->text(), "");
    // The address starts empty and the port starts at 7258, so OK starts disabled.
    EXPECT_EQ(dlg.GetPortEdit()->text(), "7258");
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());

    struct Case
    {
        QString strAddress;
        QString strPort;
        bool bOk;
    };
    // Blank or tab-holding addresses and a port of 0 or nothing are refused; 65535 is accepted.
    // The reason label is empty exactly when OK is enabled.
    const Case cases[] = {
        {"   ", "7258", false}, {"backup", "7258", true}, {"back\tup", "7258", false},
        {"backup", "0", false}, {"backup", "", false},    {"backup", "65535", true},
    };
    for (const Case& c : cases) {
        dlg.GetAddressEdit()->setText(c.strAddress);
        dlg.GetPortEdit()->setText(c.strPort);
        EXPECT_EQ(dlg.GetOkButton()->isEnabled(), c.bOk)
            << qPrintable(c.strAddress) << "/" << qPrintable(c.strPort);
        EXPECT_EQ(dlg.GetReasonLabel()->text().isEmpty(), c.bOk);
    }
    // Digits only, as the user types them.
    dlg.GetPortEdit()->clear();
    // The port edit drops the typed "a", leaving "80".
    QTest::keyClicks(dlg.GetPortEdit(), "8a0");
    EXPECT_EQ(dlg.GetPortEdit()->text(), "80");

    dlg.GetAddressEdit()->setText("back\tup");
    // Posted events are run so the reason label is updated before the screenshot.
    ProcessPostedEvents();
    Screenshot(&dlg, "refused");
    // accept() with a refused address neither closes the dialog nor sets it accepted.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.isVisible());
    dlg.GetAddressEdit()->setText("backup");
    ProcessPostedEvents();
    Screenshot(&dlg);
}
