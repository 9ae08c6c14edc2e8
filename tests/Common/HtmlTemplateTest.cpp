#include "Common/HtmlTemplate.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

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
