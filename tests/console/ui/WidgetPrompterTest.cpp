/*
 * Checks CWidgetPrompter's helpers that need no window: which buttons and answers each message box
 * type gives, what Escape answers, and how bar-separated filter strings become Qt name filters.
 */
#include "console/ui/WidgetPrompter.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The answers of the type's buttons, in the order the buttons appear.
QList<int> Answers(unsigned nType)
{
    QList<int> anAnswers;
    for (const CWidgetPrompter::BUTTON& button : CWidgetPrompter::Buttons(nType))
        anAnswers.append(button.nAnswer);
    return anAnswers;
}

TEST(WidgetPrompter, ButtonSetsAndTheirAnswers)
{
    EXPECT_EQ(Answers(MB_OK | MB_ICONERROR), (QList<int>{IDOK}));
    EXPECT_EQ(Answers(MB_OKCANCEL), (QList<int>{IDOK, IDCANCEL}));
    EXPECT_EQ(Answers(MB_YESNO | MB_ICONQUESTION), (QList<int>{IDYES, IDNO}));
    EXPECT_EQ(Answers(MB_YESNOCANCEL | MB_ICONWARNING), (QList<int>{IDYES, IDNO, IDCANCEL}));

    // Escape answers Cancel or No when the set has one; with OK alone it answers OK.
    EXPECT_EQ(EscapeAnswer(MB_OK), IDOK);
    EXPECT_EQ(EscapeAnswer(MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(EscapeAnswer(MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(EscapeAnswer(MB_YESNOCANCEL), IDCANCEL);
}

TEST(WidgetPrompter, FiltersAsTheProgramsWriteThem)
{
    EXPECT_EQ(CWidgetPrompter::NameFilters(QStringLiteral("Text Files (*.TXT)|*.TXT||")),
              QStringList{QStringLiteral("Text Files (*.TXT)")});
    // A pattern list split by semicolons is joined with spaces and added in brackets after a
    // description that lacks it. A description that already shows its pattern is kept as it is,
    // and the empty entries after the closing bars give nothing.
    EXPECT_EQ(CWidgetPrompter::NameFilters(QStringLiteral("Web pages|*.htm;*.html|All Files (*.*)|*.*||")),
              (QStringList{QStringLiteral("Web pages (*.htm *.html)"), QStringLiteral("All Files (*.*)")}));
    EXPECT_TRUE(CWidgetPrompter::NameFilters(QString()).isEmpty());
}

} // namespace
