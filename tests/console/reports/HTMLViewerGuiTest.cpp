/*
 * Checks the HTML conversion dialog's choice of rows, format and icons, and how those choices are
 * kept in the client settings. SetUp empties both stored values, so every test starts as a first
 * run. Only a confirmed dialog stores its format and icons. The row range comes from the
 * constructor's second argument, never from what was stored.
 */
#include "console/reports/HTMLViewer.h"

#include "Common/ClientSettings.h"
#include "tests/support/GuiTest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class CHTMLViewerGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // A first run: nothing stored.
        CClientSettings* pSettings = CClientSettings::GetInstance();
        // Empty stored strings stand for a first run with no saved format or icon choice.
        pSettings->SetString(QStringLiteral("CHTMLViewer::m_nFormat"), {});
        pSettings->SetString(QStringLiteral("CHTMLViewer::m_bIcons"), {});
    }

    // Checks that exactly the expected range button and format button are checked, and the
    // expected icon state.
    static void ExpectOffered(const CHTMLViewer& dlg, int nRange, int nFormat, bool bIcons)
    {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(dlg.GetRangeButton(i)->isChecked(), i == nRange) << "range " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dlg.GetFormatButton(i)->isChecked(), i == nFormat) << "format " << i;
        EXPECT_EQ(dlg.GetIconsBox()->isChecked(), bIcons);
    }
};

TEST_F(CHTMLViewerGuiTest, FirstRunOffersTheSecondTableWithIcons)
{
    // FALSE means there is no selection, so only all rows can be converted.
    CHTMLViewer dlg(nullptr, FALSE);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "HTML Viewer");
    ExpectOffered(dlg, CHTMLViewer::RANGE_ALL, CHTMLViewer::FORMAT_TABLE_2, true);
    // Without a selection there is nothing to convert but all rows.
    EXPECT_FALSE(dlg.GetRangeButton(CHTMLViewer::RANGE_SELECTED)->isEnabled());
    Screenshot(&dlg);
}

TEST_F(CHTMLViewerGuiTest, ConfirmedChoicesAreOfferedAgainAndCancelledOnesAreNot)
{
    {
        // With TRUE, the selected rows are offered first.
        CHTMLViewer dlg(nullptr, TRUE);
        dlg.show();
        ExpectOffered(dlg, CHTMLViewer::RANGE_SELECTED, CHTMLViewer::FORMAT_TABLE_2, true);
        dlg.GetRangeButton(CHTMLViewer::RANGE_ALL)->setChecked(true);
        dlg.GetFormatButton(CHTMLViewer::FORMAT_INDIVIDUAL)->setChecked(true);
        dlg.GetIconsBox()->setChecked(false);
        dlg.GetOkButton()->click();
        EXPECT_TRUE(dlg.IsAllRows());
        EXPECT_EQ(dlg.m_nFormat, CHTMLViewer::FORMAT_INDIVIDUAL);
        EXPECT_FALSE(dlg.m_bIcons);
    }
    // OK stored the chosen format as its number (2 here) and the unticked icon box as 0.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt(QStringLiteral("CHTMLViewer::m_nFormat"), -1), 2);
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt(QStringLiteral("CHTMLViewer::m_bIcons"), -1), 0);
    {
        // A selection is offered whatever was chosen last time.
        CHTMLViewer dlg(nullptr, TRUE);
        // The range follows the constructor argument, while format and icons come from the stored
        // settings.
        ExpectOffered(dlg, CHTMLViewer::RANGE_SELECTED, CHTMLViewer::FORMAT_INDIVIDUAL, false);
        dlg.GetFormatButton(CHTMLViewer::FORMAT_TABLE_1)->setChecked(true);
        dlg.GetIconsBox()->setChecked(true);
        // Rejecting stores nothing, so the next dialog still offers the individual format without
        // icons.
        dlg.reject();
    }
    CHTMLViewer dlg(nullptr, FALSE);
    ExpectOffered(dlg, CHTMLViewer::RANGE_ALL, CHTMLViewer::FORMAT_INDIVIDUAL, false);
}

TEST_F(CHTMLViewerGuiTest, StoredFormatWithoutAButtonOffersTheDefault)
{
    // A stored format with no matching button falls back to the second table, and the icon
    // setting, still empty, falls back to ticked.
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CHTMLViewer::m_nFormat"), 7);
    CHTMLViewer dlg(nullptr, FALSE);
    ExpectOffered(dlg, CHTMLViewer::RANGE_ALL, CHTMLViewer::FORMAT_TABLE_2, true);
}

} // namespace
