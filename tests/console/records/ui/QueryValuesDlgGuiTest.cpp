/*
 * Checks how a filter text splits into an exact mark and six value fields and how those fields
 * join back into a filter text. It then drives CQueryValuesDlg through its edits, exact box and
 * buttons. The split and join cases call QUERY_VALUES and ParseFilterText directly. The GUI cases
 * build the dialog from a caption and a filter text, then type into fields, clear them or click.
 * They compare the fields, the live result label and GetValue after Ok. One case opens a second
 * dialog on the first one's result, which shows how a typed "=" or bar is read back.
 */
#include "console/records/ui/QueryValuesDlg.h"

#include "console/records/QueryKinds.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using VALUES = std::array<QString, QUERY_VALUES::COUNT>;

// One split case: the filter text as UTF-8, with the exact flag and six fields Split must give.
// Fields left out of the initializer are empty strings.
struct SPLIT_CASE
{
    const char* pszText;
    bool bExact;
    VALUES astrValues;
};

// A lone "=" gives an exact filter with all fields empty. Eight values keep only the first six, so
// the values past COUNT are lost.
const SPLIT_CASE SPLIT_CASES[] = {
    {"", false, {}},
    {"=", true, {}},
    {"=a|b|c", true, {"a", "b", "c"}},
    // Only the first "=" marks; blanks stay.
    {"==x| y ", true, {"=x", " y "}},
    // Empty values keep their places.
    {"a||b|", false, {"a", "", "b", ""}},
    {"1|2|3|4|5|6|7|8", false, {"1", "2", "3", "4", "5", "6"}},
    // A bar written with its backslash belongs to the value.
    {"a\\|b|c\\d", false, {"a\\|b", "c\\d"}},
    {"\\=a", false, {"\\=a"}},
};

TEST(QueryValuesTest, FilterTextsSplitIntoTheSixFields)
{
    // SCOPED_TRACE tags each failure with its case text, since every case runs inside this one
    // test.
    for (const SPLIT_CASE& test : SPLIT_CASES) {
        SCOPED_TRACE(test.pszText);
        const QUERY_VALUES values = QUERY_VALUES::Split(QString::fromUtf8(test.pszText));
        EXPECT_EQ(values.bExact, test.bExact);
        EXPECT_EQ(values.astrValues, test.astrValues);
    }
}

TEST(QueryValuesTest, JoiningSkipsEmptyFieldsAndReadsBackAsTheSameFilter)
{
    QUERY_VALUES values;
    // Fields 0, 2, 3 and 5 are empty and are skipped. "y|z" goes in as it stands, so the joined
    // "x|y|z" reads as three values though only two fields were filled.
    values.astrValues = {"", "x", "", "", "y|z", ""};
    EXPECT_EQ(values.Join(), "x|y|z");
    values.bExact = true;
    EXPECT_EQ(values.Join(), "=x|y|z");
    // A default QUERY_VALUES, not exact and with all fields empty, joins to the empty string.
    EXPECT_EQ(QUERY_VALUES{}.Join(), "");

    // What the composition reads from the joined text is what the fields held: a typed backslash
    // stays, one before a bar keeps the bar in its value.
    values.astrValues = {"50\\%", "a\\|b", "", "", "", ""};
    // ParseFilterText reads the joined text. "50\\%" keeps its backslash because no bar follows
    // it, while "a\\|b" drops the backslash and stays one value, so two values come back.
    const FILTER_TEXT text = ParseFilterText(values.Join());
    ASSERT_EQ(text.values.size(), 2u);
    EXPECT_TRUE(text.bExact);
    EXPECT_EQ(text.values[0].strValue, "50\\%");
    EXPECT_EQ(text.values[1].strValue, "a|b");
}

class CQueryValuesDlgGuiTest : public CGuiTest
{
protected:
    // Reads each value edit from index 0 to COUNT-1, in the same order as
    // QUERY_VALUES::astrValues, so the two arrays compare directly.
    static VALUES Fields(const CQueryValuesDlg& dlg)
    {
        VALUES astrValues;
        for (int i = 0; i < QUERY_VALUES::COUNT; ++i)
            astrValues[size_t(i)] = dlg.GetValueEdit(i)->text();
        return astrValues;
    }

    // Sends the text as key clicks, so the edit changes as it would under a user and the dialog
    // rebuilds its label.
    static void Type(CQueryValuesDlg& dlg, int nIndex, const QString& strText)
    {
        QTest::keyClicks(dlg.GetValueEdit(nIndex), strText);
    }

    // Empties the field through a key event rather than setText, so the dialog sees a user's edit.
    static void ClearField(CQueryValuesDlg& dlg, int nIndex)
    {
        QLineEdit* pEdit = dlg.GetValueEdit(nIndex);
        pEdit->selectAll();
        QTest::keyClick(pEdit, Qt::Key_Delete);
    }

    // Clicks the button in the first QDialogButtonBox found under the dialog.
    static void Press(CQueryValuesDlg& dlg, QDialogButtonBox::StandardButton nButton)
    {
        dlg.findChild<QDialogButtonBox*>()->button(nButton)->click();
    }
};

TEST_F(CQueryValuesDlgGuiTest, OpensOnTheFilterWithItsCaptionAndItsTextUnchanged)
{
    // The caption becomes the window title; the filter text fills the exact box and the fields.
    CQueryValuesDlg dlg(nullptr, QStringLiteral("Record text"), QStringLiteral("=a|b|c"));
    dlg.show();
    Screenshot(&dlg);
    EXPECT_EQ(dlg.windowTitle(), "Record text");
    EXPECT_TRUE(dlg.GetExactBox()->isChecked());
    EXPECT_EQ(Fields(dlg), (VALUES{"a", "b", "c"}));
    EXPECT_EQ(dlg.GetResultLabel()->text(), "=a|b|c");
    // Fixed size.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());

    // Unticking drops the mark, live.
    dlg.GetExactBox()->click();
    EXPECT_EQ(dlg.GetResultLabel()->text(), "a|b|c");
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After Ok, GetValue gives the text the label showed.
    EXPECT_EQ(dlg.GetValue(), "a|b|c");

    // A screen reader's toggle puts it back, live.
    ASSERT_TRUE(AccessibleToggle(dlg.GetExactBox()));
    EXPECT_EQ(dlg.GetResultLabel()->text(), "=a|b|c");
}

TEST_F(CQueryValuesDlgGuiTest, OkWithoutAChangeGivesBackTheTextAsItCame)
{
    // Split and join would change most of these texts: "a||b|" would join as "a|b" and the eight
    // values as six. Ok without an edit must therefore hand back the text as it came.
    for (const char* pszText : {"", "a||b|", "1|2|3|4|5|6|7|8", "==x"}) {
        SCOPED_TRACE(pszText);
        CQueryValuesDlg dlg(nullptr, QStringLiteral("From"), QString::fromUtf8(pszText));
        dlg.show();
        EXPECT_EQ(dlg.GetResultLabel()->text(), pszText);
        Press(dlg, QDialogButtonBox::Ok);
        EXPECT_EQ(dlg.GetValue(), pszText);
    }
}

TEST_F(CQueryValuesDlgGuiTest, TypingJoinsTheFilledFieldsAsTheUserTypes)
{
    // A null text opens with the box unticked and every field empty.
    CQueryValuesDlg dlg(nullptr, QStringLiteral("Hostname"), QString());
    dlg.show();
    EXPECT_FALSE(dlg.GetExactBox()->isChecked());
    Type(dlg, 1, QStringLiteral("alpha"));
    EXPECT_EQ(dlg.GetResultLabel()->text(), "alpha");
    // Fields 2 and 3 between the two filled fields are empty and skipped, so the label reads
    // "alpha|beta".
    Type(dlg, 4, QStringLiteral("beta"));
    EXPECT_EQ(dlg.GetResultLabel()->text(), "alpha|beta");
    Screenshot(&dlg);
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.GetValue(), "alpha|beta");
}

TEST_F(CQueryValuesDlgGuiTest, AChangeDropsTheValuesBeyondTheSixth)
{
    CQueryValuesDlg dlg(nullptr, QStringLiteral("Message"), QStringLiteral("1|2|3|4|5|6|7|8"));
    dlg.show();
    EXPECT_EQ(Fields(dlg), (VALUES{"1", "2", "3", "4", "5", "6"}));
    // Clearing field 2 counts as a change, so the label is rebuilt from the six fields. Values 7
    // and 8, held only in the opening text, are gone.
    ClearField(dlg, 2);
    EXPECT_EQ(dlg.GetResultLabel()->text(), "1|2|4|5|6");
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.GetValue(), "1|2|4|5|6");
}

TEST_F(CQueryValuesDlgGuiTest, WhatATypedValueMeansShowsWhenTheDialogOpensAgain)
{
    // A leading "=" typed into the first field marks the whole filter exact; a bar typed inside a
    // value makes two values.
    CQueryValuesDlg first(nullptr, QStringLiteral("Process"), QString());
    first.show();
    // With the box unticked, the "=" stays inside the first value, and the join gives "=cron|a|b".
    Type(first, 0, QStringLiteral("=cron"));
    Type(first, 1, QStringLiteral("a|b"));
    Press(first, QDialogButtonBox::Ok);
    EXPECT_EQ(first.GetValue(), "=cron|a|b");

    // Reopening splits the returned text. Its leading "=" ticks the box, and the bar typed inside
    // a value now separates two fields.
    CQueryValuesDlg again(nullptr, QStringLiteral("Process"), first.GetValue());
    again.show();
    EXPECT_TRUE(again.GetExactBox()->isChecked());
    EXPECT_EQ(Fields(again), (VALUES{"cron", "a", "b"}));
}

TEST_F(CQueryValuesDlgGuiTest, CancelEndsWithoutAnAccept)
{
    CQueryValuesDlg dlg(nullptr, QStringLiteral("From"), QStringLiteral("a"));
    dlg.show();
    // The typed change does not matter: Cancel ends with Rejected.
    Type(dlg, 0, QStringLiteral("b"));
    Press(dlg, QDialogButtonBox::Cancel);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

} // namespace
