// Colour classes, pixel processors, the toolbar bitmap's chains and the own button's rules: plain
// arithmetic on pixels and rectangles, without a display.
#include "console/ui/HlsColor.h"
#include "console/ui/OwnButton.h"
#include "console/ui/ToolBarBitmap.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// One conversion row: the input bytes, the expected hue in degrees with luminance and saturation
// from 0 to 1, and the bytes that converting those three values back produces.
struct HLS_CASE
{
    const char* pszName;
    std::uint8_t nRed, nGreen, nBlue;
    float fHue, fLuminance, fSaturation;
    std::uint8_t nBackRed, nBackGreen, nBackBlue; // the bytes the HLS side converts back to
};

// Luminance (max + min) / 510; hue from the largest channel, where a later largest (green, then
// blue) wins a tie; conversions back truncate.
const HLS_CASE HLS_CASES[] = {
    {"pure red is 360, not 0", 255, 0, 0, 360.0f, 0.5f, 1.0f, 255, 0, 0},
    {"green", 0, 255, 0, 120.0f, 0.5f, 1.0f, 0, 255, 0},
    {"blue", 0, 0, 255, 240.0f, 0.5f, 1.0f, 0, 0, 255},
    {"yellow: green wins the tie", 255, 255, 0, 60.0f, 0.5f, 1.0f, 255, 255, 0},
    {"magenta: red and blue agree", 255, 0, 255, 300.0f, 0.5f, 1.0f, 255, 0, 255},
    {"cyan", 0, 255, 255, 180.0f, 0.5f, 1.0f, 0, 255, 255},
    {"black", 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {"white", 255, 255, 255, 0.0f, 1.0f, 0.0f, 255, 255, 255},
    {"grey", 102, 102, 102, 0.0f, 0.4f, 0.0f, 102, 102, 102},
    {"dark red: saturation over max + min", 128, 0, 0, 360.0f, 128.0f / 510, 1.0f, 128, 0, 0},
    // m1 = 2 x 383/510 - 1 is 0.50196 in floats, a hair under 128/255: truncation gives 127.
    {"light blue: saturation over 510 - max - min", 128, 128, 255, 240.0f, 383.0f / 510, 1.0f, 127, 127, 255},
    // Hue (6 + 1 - 127/204) x 60 - 360, luminance 0.4, saturation 204/204.
    {"orange-brown", 204, 77, 0, 22.647f, 0.4f, 1.0f, 204, 77, 0},
};

} // namespace

// Each row is converted to HLS and then back through the HLS constructor. Dark red (128, 0, 0) has
// luminance 128 / 510 ≈ 0.251, and at or under 0.5 the saturation is (max - min) / (max + min) =
// 128 / 128 = 1. Light blue (128, 128, 255) has luminance 383 / 510 ≈ 0.751, so the saturation is
// 127 / (510 - 383) = 1.
TEST(HlsColor, ConvertsBothWaysAsTheTableSays)
{
    for (const HLS_CASE& c : HLS_CASES) {
        SCOPED_TRACE(c.pszName);
        CHlsColor colour(c.nRed, c.nGreen, c.nBlue);
        // The hue tolerance of 0.01 allows for orange-brown's rounded 22.647.
        EXPECT_NEAR(colour.GetHue(), c.fHue, 0.01f);
        EXPECT_NEAR(colour.GetLuminance(), c.fLuminance, 0.0001f);
        EXPECT_NEAR(colour.GetSaturation(), c.fSaturation, 0.0001f);

        CHlsColor back(colour.GetHue(), colour.GetLuminance(), colour.GetSaturation());
        EXPECT_EQ(back.GetRed(), c.nBackRed);
        EXPECT_EQ(back.GetGreen(), c.nBackGreen);
        EXPECT_EQ(back.GetBlue(), c.nBackBlue);
    }
}

TEST(HlsColor, EachSideIsComputedFromTheOtherAfterASetter)
{
    // A COLORREF keeps red in the low byte; the fourth byte 0x01 survives the conversion back.
    CHlsColor colour(COLORREF(0x01336699)); // red 0x99, green 0x66, blue 0x33, and a fourth byte
    EXPECT_EQ(COLORREF(colour), 0x01336699u);
    EXPECT_EQ(colour.GetRed(), 0x99);
    EXPECT_EQ(colour.GetBlue(), 0x33);

    // A luminance of 0 is black whatever the hue; setting it leaves hue and saturation alone.
    const float fHue = colour.GetHue();
    colour.SetLuminance(0.0f);
    EXPECT_EQ(colour.GetRed(), 0);
    EXPECT_EQ(colour.GetGreen(), 0);
    EXPECT_EQ(colour.GetBlue(), 0);
    EXPECT_FLOAT_EQ(colour.GetHue(), fHue);

    // Changing a byte makes the HLS side stale: the hue follows the new bytes.
    CHlsColor red(std::uint8_t(255), std::uint8_t(0), std::uint8_t(0));
    EXPECT_FLOAT_EQ(red.GetHue(), 360.0f);
    // After SetBlue and SetRed the bytes are (0, 0, 255), which is blue, with hue 240.
    red.SetBlue(255);
    red.SetRed(0);
    EXPECT_FLOAT_EQ(red.GetHue(), 240.0f);

    // Hue 0 and hue 360 are both pure red.
    CHlsColor fromHls(0.0f, 0.5f, 1.0f);
    // In a COLORREF, 0x0000FF is red.
    EXPECT_EQ(COLORREF(fromHls), 0x0000FFu);
}

TEST(RgbQuad, KeepsPixelByteOrder)
{
    // From a COLORREF the low byte becomes rgbRed, and the reserved byte is 0.
    const CRgbQuad fromRef(COLORREF(0x00112233));
    EXPECT_EQ(fromRef.rgbRed, 0x33);
    EXPECT_EQ(fromRef.rgbGreen, 0x22);
    EXPECT_EQ(fromRef.rgbBlue, 0x11);
    EXPECT_EQ(fromRef.rgbReserved, 0);
    const CRgbQuad fromBytes(1, 2, 3);
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(&fromBytes);
    EXPECT_EQ(pBytes[0], 3); // blue first, as a 32-bit image stores it
    EXPECT_EQ(pBytes[2], 1);
}

TEST(ImageProcessors, GreyAndLightenLeaveTheTransparentColourAlone)
{
    // The rows fit weights of 0.3, 0.6 and 0.1 with truncation, for example (10, 20, 30) gives 3 +
    // 12 + 3 = 18.
    struct
    {
        CRgbQuad pixel;
        std::uint8_t nGrey;
    } const GREYS[] = {
        {CRgbQuad(255, 0, 0), 76},      {CRgbQuad(0, 255, 0), 153}, {CRgbQuad(0, 0, 255), 25},
        {CRgbQuad(255, 255, 255), 255}, {CRgbQuad(10, 20, 30), 18},
    };
    for (const auto& c : GREYS)
        EXPECT_EQ(CGreyProcessor::Grey(c.pixel), c.nGrey);

    const CRgbQuad source[4] = {CRgbQuad(255, 0, 255), CRgbQuad(255, 0, 0), CRgbQuad(255, 255, 255),
                                CRgbQuad(0, 0, 0)};
    CRgbQuad dest[4];
    CGreyProcessor grey;
    // 0xFF00FF is magenta in either byte order, matching source[0].
    grey.SetTransparentColour(0xFF00FF);
    ASSERT_TRUE(grey.Process(source, QSize(2, 2), dest, QSize(2, 2)));
    EXPECT_EQ(dest[0].rgbRed, 255); // magenta kept
    EXPECT_EQ(dest[0].rgbGreen, 0);
    EXPECT_EQ(dest[1].rgbRed, 76);
    EXPECT_EQ(dest[1].rgbBlue, 76);

    // The processor adds 0.5 to each pixel's luminance and caps it at 1.
    CLightenProcessor lighten(0.5f);
    lighten.SetTransparentColour(0xFF00FF);
    ASSERT_TRUE(lighten.Process(source, QSize(2, 2), dest, QSize(2, 2)));
    EXPECT_EQ(dest[0].rgbGreen, 0); // transparent: untouched
    EXPECT_EQ(dest[1].rgbRed, 255); // red at 0.5 goes to 1.0, not above: white
    EXPECT_EQ(dest[1].rgbGreen, 255);
    EXPECT_EQ(dest[2].rgbRed, 255); // white stays white
    EXPECT_EQ(dest[3].rgbRed, 127); // black to luminance 0.5: 0.5 x 255 truncated

    // Darkening stops at black.
    const CRgbQuad darker = CLightenProcessor::Lighten(CRgbQuad(40, 40, 40), -0.9f);
    EXPECT_EQ(darker.rgbRed, 0);
    EXPECT_EQ(darker.rgbBlue, 0);
}

namespace {

// One row of four pixels in a 32-bit format.
QImage Strip()
{
    // A magenta background with a red, a white and a mid-grey pixel.
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 255));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(2, 0, qRgb(255, 255, 255));
    image.setPixel(3, 0, qRgb(128, 128, 128));
    return image;
}

} // namespace

TEST(ToolBarBitmap, DisabledAndNormalLooksKeepMagentaAndFollowTheChain)
{
    CToolBarBitmap empty(0xFFFFFF);
    CGreyProcessor grey;
    // A bitmap with no image cannot be processed.
    EXPECT_FALSE(empty.ProcessImage(&grey));

    CToolBarBitmap disabled(0xFFFFFF);
    ASSERT_TRUE(disabled.Attach(Strip()));
    EXPECT_FALSE(disabled.Attach(Strip())); // never replaces an image
    // An empty chain of processors succeeds on an attached image.
    EXPECT_TRUE(disabled.ProcessImage(std::vector<CImageProcessor*>{}));
    ASSERT_TRUE(disabled.MakeDisabledLook(0xFF00FF));
    const QImage& image = disabled.Image();
    ASSERT_EQ(image.size(), QSize(4, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 255));
    // Red: grey 76, luminance 76/255 raised three times by 0.08.
    const int nRed = int((76.0f / 255 + 0.08f + 0.08f + 0.08f) * 255);
    EXPECT_NEAR(qRed(image.pixel(1, 0)), nRed, 1);
    EXPECT_EQ(qRed(image.pixel(1, 0)), qBlue(image.pixel(1, 0)));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 255, 255));
    // The grey pixel keeps full alpha after the disabled look.
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 255);

    CToolBarBitmap normal(0xFFFFFF);
    ASSERT_TRUE(normal.Attach(Strip()));
    ASSERT_TRUE(normal.MakeNormalLook(0xFF00FF));
    EXPECT_EQ(normal.Image().pixel(0, 0), qRgb(255, 0, 255));
    // Pure red at luminance 0.5 goes to 0.58: still red (L + S - L x S in floats may fall a hair
    // under 1, which truncates to 254), paler.
    const QRgb pale = normal.Image().pixel(1, 0);
    EXPECT_GE(qRed(pale), 254);
    EXPECT_GT(qGreen(pale), 30);
    EXPECT_EQ(qGreen(pale), qBlue(pale));

    CToolBarBitmap greyed(0);
    ASSERT_TRUE(greyed.Attach(Strip()));
    ASSERT_TRUE(greyed.MakeGrey());
    // Magenta turns to 76.5 + 25.5 = 102 with the grey weights above.
    EXPECT_EQ(greyed.Image().pixel(0, 0), qRgb(102, 102, 102)); // no transparent colour: magenta too
}

// The extension is matched without regard to case. ".bmp" is unknown because a dot at the first
// character does not count, and .png is not among the known types.
TEST(ToolBarBitmap, FileTypeFromTheExtensionAnywhereButTheFirstCharacter)
{
    const struct
    {
        const char* pszPath;
        CToolBarBitmap::ImageFileType nType;
    } CASES[] = {
        {"/tmp/toolbar.bmp", CToolBarBitmap::IMAGE_BITMAP_FILE},
        {"C:\\Images\\LOGO.BMP", CToolBarBitmap::IMAGE_BITMAP_FILE},
        {".bmp", CToolBarBitmap::IMAGE_UNKNOWN_FILE},
        {"a.ico", CToolBarBitmap::IMAGE_ICON_FILE},
        {"photo.jpg", CToolBarBitmap::IMAGE_JPEG_FILE},
        {"photo.jpeg", CToolBarBitmap::IMAGE_JPEG_FILE},
        {"anim.gif", CToolBarBitmap::IMAGE_GIF_FILE},
        {"picture.png", CToolBarBitmap::IMAGE_UNKNOWN_FILE},
        {"noextension", CToolBarBitmap::IMAGE_UNKNOWN_FILE},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(CToolBarBitmap::GetImageFileType(QString::fromLatin1(c.pszPath)), c.nType) << c.pszPath;

    CToolBarBitmap bitmap(0xFFFFFF);
    // A failed load leaves no image behind.
    EXPECT_FALSE(bitmap.LoadImage(QStringLiteral("/nonexistent/photo.jpeg")));
    EXPECT_FALSE(bitmap.HasImage());
}

// The whole shade moves all three channels and is cut down to what the channel with the least room
// allows. With (250, 100, 0) plus 30, red has room for only 5, which gives (255, 105, 5). With
// 0x102030 minus 20, blue 0x10 allows only 16.
TEST(OwnButtonRules, ShiftColourMovesAllChannelsTogether)
{
    const struct
    {
        COLORREF colour;
        int nShade;
        COLORREF expected;
    } CASES[] = {
        {0x000064FA, 30, 0x000569FF},  // (250, 100, 0) + 30: red caps the amount at 5
        {0x000064FA, -30, 0x000064FA}, // blue 0 allows no darkening
        {0x00808080, 30, 0x009E9E9E},  {0x00808080, -255, 0x00000000},
        {0x00102030, -20, 0x00001020}, // blue 0x10 limits darkening to 16
        {0x00FFFFFF, 10, 0x00FFFFFF},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(OwnButtonRules::ShiftColour(c.colour, c.nShade), c.expected)
            << std::hex << c.colour << " " << std::dec << c.nShade;
}

TEST(OwnButtonRules, ImageAndColoursFollowTheState)
{
    using namespace OwnButtonRules;
    // bCheckBox, bPressed, bHover, bHasImage1 -> image
    const struct
    {
        bool bCheckBox, bPressed, bHover, bHasImage1;
        int nImage;
    } IMAGES[] = {
        {false, false, false, true, 1}, {false, false, true, true, 0}, {false, true, false, true, 0},
        {true, false, true, true, 1},   {true, true, false, true, 0},  {false, false, false, false, 0},
        {true, false, false, false, 0},
    };
    // Image 1 is used only when it exists and the button is neither pressed nor hovered, except
    // that a hovered checkbox still shows it.
    for (const auto& c : IMAGES)
        EXPECT_EQ(ImageIndex(c.bCheckBox, c.bPressed, c.bHover, c.bHasImage1), c.nImage)
            << c.bCheckBox << c.bPressed << c.bHover << c.bHasImage1;

    EXPECT_EQ(FaceColourIndex(false, false, false), OWNBUTTON_FACE_NORMAL);
    EXPECT_EQ(FaceColourIndex(true, false, true), OWNBUTTON_FACE_HOT);
    EXPECT_EQ(FaceColourIndex(false, true, false), OWNBUTTON_FACE_HOT);
    EXPECT_EQ(FaceColourIndex(false, false, true), OWNBUTTON_FACE_FOCUS);
    EXPECT_EQ(TextColourIndex(false, false, false), OWNBUTTON_TEXT_NORMAL);
    EXPECT_EQ(TextColourIndex(false, true, true), OWNBUTTON_TEXT_HOT);
    EXPECT_EQ(TextColourIndex(false, false, true), OWNBUTTON_TEXT_FOCUS);

    // bDisabled, bPressed, bHover, bDefault, bToolbarLook, bDrawBorder -> theme state
    const struct
    {
        bool bDisabled, bPressed, bHover, bDefault, bToolbarLook, bDrawBorder;
        int nState;
    } STATES[] = {
        {true, true, true, true, false, false, PBS_DISABLED},
        {false, true, true, true, false, false, PBS_PRESSED},
        {false, false, true, true, false, false, PBS_HOT},
        {false, false, false, true, false, false, PBS_DEFAULTED},
        {false, false, false, true, true, false, PBS_NORMAL},
        {false, false, false, true, true, true, PBS_DEFAULTED},
        {false, false, false, false, false, true, PBS_NORMAL},
    };
    // Disabled wins over everything, then pressed, then hover, then default. The toolbar look
    // turns a default button into normal unless a border is drawn.
    for (const auto& c : STATES)
        EXPECT_EQ(ThemeState(c.bDisabled, c.bPressed, c.bHover, c.bDefault, c.bToolbarLook, c.bDrawBorder),
                  c.nState)
            << c.bDisabled << c.bPressed << c.bHover << c.bDefault << c.bToolbarLook << c.bDrawBorder;
}

TEST(OwnButtonRules, ImagePlacementNarrowsTheCaption)
{
    using namespace OwnButtonRules;
    const QRect rcItem(0, 0, 100, 40);
    const QSize size(16, 16);
    const QPoint margin(3, 3);
    const struct
    {
        const char* pszName;
        int nAlign;
        bool bCaption, bPressed;
        QRect rcImage, rcCaption;
    } CASES[] = {
        {"left of the caption", 0, true, false, QRect(3, 12, 16, 16), QRect(19, 0, 81, 40)},
        {"left, no caption: centred", 0, false, false, QRect(42, 12, 16, 16), rcItem},
        {"above the caption", 1, true, false, QRect(42, 3, 16, 16), QRect(0, 16, 100, 24)},
        {"above, no caption", 1, false, false, QRect(42, 12, 16, 16), rcItem},
        {"right of the caption", 2, true, false, QRect(81, 12, 16, 16), QRect(3, 0, 78, 40)},
        {"right, no caption: centred across only", 2, false, false, QRect(42, 0, 16, 16), rcItem},
        {"corner", 3, true, false, QRect(0, 0, 16, 16), rcItem},
        {"pressed moves the image", 0, true, true, QRect(4, 13, 16, 16), QRect(19, 0, 81, 40)},
    };
    // Left alignment puts the image at the 3-pixel margin and centres it down at (40 - 16) / 2 =
    // 12, with the caption starting at 3 + 16 = 19. Right alignment puts the image at 100 - 3 - 16
    // = 81. Pressing shifts the image by the given (1, 1) offset and leaves the caption alone.
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        const IMAGE_PLACEMENT place =
            PlaceImage(c.nAlign, rcItem, size, margin, c.bCaption, c.bPressed, QPoint(1, 1));
        EXPECT_EQ(place.rcImage, c.rcImage);
        EXPECT_EQ(place.rcCaption, c.rcCaption);
    }
}

TEST(OwnButtonRules, GreyIconKeepsBlackAndTransparency)
{
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(255, 0, 0, 255));
    icon.setPixel(1, 0, qRgba(0, 0, 0, 255));
    icon.setPixel(2, 0, qRgba(0, 0, 255, 0));
    const QImage grey = OwnButtonRules::GreyIcon(icon);
    // A fully transparent pixel is still greyed, and its alpha of 0 is kept.
    EXPECT_EQ(grey.pixel(0, 0), qRgba(76, 76, 76, 255)); // 0.299 x 255 = 76.2
    EXPECT_EQ(grey.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 0);
    EXPECT_EQ(qRed(grey.pixel(2, 0)), 29); // 0.114 x 255 = 29.07
}
