#include "Common/HtmlTemplate.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::literals;

namespace {

QString Text(std::u16string_view str)
{
    return QString::fromUtf16(str.data(), static_cast<qsizetype>(str.size()));
}

// Control characters cannot stand in a page's text: each is shown as the replacement mark; tab,
// line feed and carriage return are white space and keep their meaning.
TEST(HtmlTemplateEscape, ControlCharactersBecomeMarks)
{
    const std::pair<std::u16string_view, std::u16string_view> CASES[] = {
        {u"a\0b"sv, u"a\uFFFDb"sv},
        {u"\x01\x08\x0b\x0c\x1b\x1f"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"sv},
        {u"\x7f\x80\x9f"sv, u"\uFFFD\uFFFD\uFFFD"sv},
        {u"a\tb\rc\nd"sv, u"a\tb\rc<br />d"sv},
        {u"x  \0\t<"sv, u"x &nbsp;\uFFFD &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&lt;"sv},
        {u"\u00a0\u00ff\u20ac"sv, u"\u00a0\u00ff\u20ac"sv},
    };
    for (const auto& [in, out] : CASES)
        EXPECT_EQ(HtmlTemplate::Escape(Text(in)), Text(out)) << Text(in).toStdString();
}

// Tokens and markers are found in the template's own lines only: a filled text or an inserted
// line that holds one stays as it is.
TEST(HtmlTemplateFill, MarkersAreMatchedInTheTemplateOnly)
{
    const QStringList astrTemplate = {"<title>TITLE</title>", "<!-- META -->",  "<h2>HEADING</h2>",
                                      "<p>REMOVED</p>",       "<!-- style -->", "<p>TITLE and HEADING</p>"};
    const QStringList astrFilled = CHtmlTemplateFill()
                                       .Replace("TITLE", "HEADING REMOVED <!-- META -->")
                                       .Replace("HEADING", "TITLE")
                                       .InsertAfter("META", {"<meta content=\"STYLE REMOVED\">"})
                                       .InsertAfter("STYLE", {"style line"}, Qt::CaseInsensitive)
                                       .RemoveLinesWith("REMOVED")
                                       .Apply(astrTemplate);
    EXPECT_EQ(astrFilled, QStringList({"<title>HEADING REMOVED <!-- META --></title>", "<!-- META -->",
                                       "<meta content=\"STYLE REMOVED\">", "<h2>TITLE</h2>", "<!-- style -->",
                                       "style line", "<p>HEADING REMOVED <!-- META --> and TITLE</p>"}));
}

} // namespace
