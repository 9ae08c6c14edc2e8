/*
 * Tests for the save-query dialog, driven through its title edit and OK button. Each test starts
 * from query lists holding only one syslog query named "Errors". The checks cover whether the
 * dialog closes as accepted, the replace flag it reports, and the confirmation prompts that the
 * test prompter records. A blank title keeps OK greyed. A title already in the same kind's list
 * asks before overwriting. The same title in another kind's list goes through without a prompt.
 */
#include "console/reports/SaveQueryDlg.h"

#include "console/reports/QueryCommands.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CSaveQueryDlgGuiTest : public CGuiTest
{
protected:
    // Emptying every kind's list keeps queries from earlier tests out of the clash checks, and
    // "Errors" becomes the one title that the tests below can clash with.
    void SetUp() override
    {
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
        CLogQuerySyslog query;
        query.SetName(QStringLiteral("Errors"));
        CLogQueryDefsSyslog::GetQueryDefs().Add(query);
    }

    // Selecting all first makes the typed keys replace the whole title rather than add to it, and
    // typing through key clicks lets the OK button react as it would to a user.
    static void Retype(CSaveQueryDlg& dlg, const QString& strText)
    {
        dlg.GetTitleEdit()->selectAll();
        QTest::keyClicks(dlg.GetTitleEdit(), strText);
    }
};

TEST_F(CSaveQueryDlgGuiTest, OkOnlyForATitleThatIsMoreThanBlanks)
{
    // A title of only blanks starts the dialog with OK greyed, so a title counts only once it has
    // a non-blank character.
    CSaveQueryDlg dlg(nullptr, QStringLiteral("   "), PLATFORM_SYSLOG);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Save Query");
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    // Enter does not get past a greyed OK either.
    QTest::keyClick(dlg.GetTitleEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    Retype(dlg, QStringLiteral("Night shift  "));
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    Screenshot(&dlg);
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Trailing blanks stay part of the title.
    EXPECT_EQ(dlg.GetTitle(), "Night shift  ");
    EXPECT_FALSE(dlg.IsReplace());
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

TEST_F(CSaveQueryDlgGuiTest, AnExistingTitleOfTheKindAsksBeforeOverwriting)
{
    CSaveQueryDlg dlg(nullptr, QStringLiteral("Errors"), PLATFORM_SYSLOG);
    dlg.show();
    // No: the dialog stays open with the title as it was.
    Prompter().Answer(IDNO);
    dlg.GetOkButton()->click();
    // Answering No must still have produced exactly one prompt, with the text, caption and buttons
    // checked below.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "A query already exists with this title - do you want to overwrite this query?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Confirm");
    EXPECT_EQ(Prompter().Prompts()[0].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetTitleEdit()->text(), "Errors");

    // Names compare case and all: "errors" is a new title.
    Retype(dlg, QStringLiteral("errors"));
    dlg.GetOkButton()->click();
    // The count stays at one, so "errors" passed without a second prompt.
    EXPECT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.IsReplace());

    // A fresh dialog is needed because the first one has already closed as accepted; answering Yes
    // here turns the same clash into a replace.
    CSaveQueryDlg again(nullptr, QStringLiteral("Errors"), PLATFORM_SYSLOG);
    again.show();
    Prompter().Answer(IDYES);
    again.GetOkButton()->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_TRUE(again.IsReplace());
    EXPECT_EQ(again.GetTitle(), "Errors");
}

TEST_F(CSaveQueryDlgGuiTest, ATitleOfAnotherKindsListIsNoClash)
{
    // SetUp left the Windows list empty, so the syslog title "Errors" has nothing to clash with in
    // this kind.
    CSaveQueryDlg dlg(nullptr, QStringLiteral("Errors"), PLATFORM_WINDOWS);
    dlg.show();
    dlg.GetOkButton()->click();
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.IsReplace());
}

} // namespace
