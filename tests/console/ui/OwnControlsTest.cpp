/*
 * Checks the pure helpers behind the own controls, with no windows shown: pale text colours and
 * COLORREF conversion, point-to-pixel font heights, which links a rich edit opens, how resource
 * text is cut at its end marker, and which extension a picked file filter proposes.
 */
#include "console/ui/OwnControls.h"
#include "console/ui/FontFactory.h"
#include "console/ui/OwnRichEditCtrl.h"
#include "console/ui/WidgetPrompter.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(OwnControls, DisabledStaticTextIsAFifthTextFourFifthsBackground)
{
    const std::tuple<COLORREF, COLORREF, COLORREF> cases[] = {
        {0x000000, 0xFFFFFF, 0xCCCCCC}, // (0 + 4 x 255) / 5 = 204
        {0x0000FF, 0x000000, 0x000033},
        {0x102030, 0x405060, 0x364656}, // per channel, truncated: (0x30 + 4 x 0x60) / 5 = 0x56
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    };
    // Each channel is (text + 4 x background) / 5, truncated: blue 0xFF on black gives 51, which
    // is 0x33.
    for (const auto& [text, background, pale] : cases)
        EXPECT_EQ(PaleTextColour(text, background), pale) << std::hex << text << " on " << background;
    EXPECT_EQ(RefFromColour(ColourFromRef(0x123456)), 0x123456u);
    EXPECT_EQ(ColourFromRef(0x0000FF), QColor(255, 0, 0));
}

TEST(OwnControls, FontHeightsFollowTheScreenResolution)
{
    // Height is points x dpi / 72, rounded and negated: 10 pt at 120 dpi gives 16.67, so -17.
    const std::tuple<int, int, int> cases[] = {
        {10, 96, -13}, {12, 96, -16}, {10, 120, -17}, {12, 120, -20}, {8, 96, -11}, {9, 96, -12}, {0, 96, 0},
    };
    for (const auto& [nPoints, nDpi, nHeight] : cases)
        EXPECT_EQ(CFontFactory::FontHeight(nPoints, nDpi), nHeight) << nPoints << " pt at " << nDpi;
}

TEST(OwnControls, OnlyWebAndMailLinksAreOpened)
{
    // Only http, https in any case, and mailto open, and each needs something after the scheme.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/a", true},
        {"HTTPS://example.org", true},
        {"mailto:ops@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/f", false},
        {"/usr/bin/xterm", false},
        {"smb://host/share", false},
        {"http://", false},
        {"mailto:", false},
        {"data:text/html,<b>x</b>", false},
    };
    for (const auto& [pszUrl, bOpenable] : cases)
        EXPECT_EQ(COwnRichEditCtrl::IsOpenableLink(QUrl(QString::fromLatin1(pszUrl))), bOpenable) << pszUrl;
}

TEST(OwnControls, ResourceTextEndsAtAMarkerAfterTheFirstCharacter)
{
    EXPECT_EQ(COwnRichEditCtrl::ResourceText("<p>a</p>-#-EOF-#-rest"), QStringLiteral("<p>a</p>"));
    // The marker search starts after the first character, so a marker at the very start cuts
    // nothing.
    EXPECT_EQ(COwnRichEditCtrl::ResourceText("-#-EOF-#-all"), QStringLiteral("-#-EOF-#-all"));
    EXPECT_EQ(COwnRichEditCtrl::ResourceText("no marker \xFC"), QStringLiteral("no marker \u00FC"));
    EXPECT_EQ(COwnRichEditCtrl::ResourceText({}), QString());
}

TEST(OwnControls, DefaultExtensionFollowsThePickedFilter)
{
    // The extension comes from the filter's pattern in lower case. "*.*" falls back to the given
    // default.
    EXPECT_EQ(CWidgetPrompter::FilterSuffix(QStringLiteral("PNG Image Files (*.PNG)"), QStringLiteral("jpg")),
              QStringLiteral("png"));
    EXPECT_EQ(CWidgetPrompter::FilterSuffix(QStringLiteral("ADIF Files (*.ADIF)"), QStringLiteral("adi")),
              QStringLiteral("adif"));
    EXPECT_EQ(CWidgetPrompter::FilterSuffix(QStringLiteral("All Files (*.*)"), QStringLiteral("adi")),
              QStringLiteral("adi"));
}
