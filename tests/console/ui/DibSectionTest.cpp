/*
 * Tests a device-independent bitmap class: loading and saving the BMP layout, converting to and
 * from QImage, refusing malformed headers, painting, and standard palettes. The layout is a
 * 14-byte file header, a 40-byte info header, an optional colour table or three masks, then
 * bottom-up rows padded to four bytes. Small helpers write and read little-endian fields at fixed
 * offsets, so tests can inspect or craft headers: 2 total size, 10 pixel offset, 14 info header
 * size, 18 width, 22 height, 26 planes, 28 bit count, 30 compression. Each test keeps its files in
 * its own temporary folder.
 */
#include "console/ui/DibSection.h"

#include "tests/support/Fifo.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Low byte first, the little-endian order of BMP fields.
void PutU16(QByteArray& ab, int nOffset, std::uint16_t n)
{
    ab[nOffset] = static_cast<char>(n & 0xFF);
    ab[nOffset + 1] = static_cast<char>(n >> 8);
}

void PutU32(QByteArray& ab, int nOffset, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        ab[nOffset + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

// Reads from the highest byte down, shifting each one in: the bytes 4E 00 00 00 give 78.
std::uint32_t GetU32(const QByteArray& ab, int nOffset)
{
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(ab[nOffset + i]);
    return n;
}

// A 3 x 2 picture whose every pixel differs: rows of 9 bytes padded to 12 at 24 bits.
QImage SmallPicture()
{
    // An RGB32 picture without a colour table, which SetBitmap stores at 24 bits.
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb aColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0),     qRgb(0, 0, 255),
                             qRgb(1, 2, 3),   qRgb(250, 251, 252), qRgb(128, 64, 32)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, aColours[i]);
    return image;
}

class CDibSectionTest : public ::testing::Test
{
protected:
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    // The bytes of a valid 24-bit file of the small picture.
    QByteArray ValidFile()
    {
        // Written by the class itself, so crafted cases start from its own layout: 54 header bytes
        // plus two rows of 12.
        CDibSection dib;
        EXPECT_TRUE(dib.SetBitmap(SmallPicture()));
        EXPECT_TRUE(dib.Save(Path("valid.bmp")));
        return ReadBytes(Path("valid.bmp"));
    }

    QTemporaryDir m_dir;
};

TEST_F(CDibSectionTest, A24BitPictureRoundTripsThroughAFileWithItsBitsAtOffset54)
{
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(SmallPicture()));
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.GetColorTableSize(), 0);
    ASSERT_TRUE(dib.Save(Path("small.bmp")));

    const QByteArray ab = ReadBytes(Path("small.bmp"));
    // 54 header bytes plus 2 rows of 12 make 78, the total stored at offset 2. The pixels start at
    // 54 because a 24-bit picture has no colour table.
    ASSERT_EQ(ab.size(), 54 + 2 * 12);
    EXPECT_EQ(ab.left(2), QByteArray("BM"));
    EXPECT_EQ(GetU32(ab, 2), 78u);
    EXPECT_EQ(GetU32(ab, 10), 54u);
    EXPECT_EQ(GetU32(ab, 14), 40u);
    // Bottom-up: the file's first row is the picture's last, blue, green, red per pixel.
    EXPECT_EQ(ab.mid(54, 3), QByteArray("\x03\x02\x01", 3));

    CDibSection loaded;
    ASSERT_TRUE(loaded.Load(Path("small.bmp")));
    EXPECT_EQ(loaded.GetSize(), QSize(3, 2));
    EXPECT_EQ(loaded.ToImage(), SmallPicture().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(loaded.Save(Path("again.bmp")));
    // Saving the loaded picture again must give the same bytes, headers included.
    EXPECT_EQ(ReadBytes(Path("again.bmp")), ab);
}

TEST_F(CDibSectionTest, PalettePicturesKeepTheirColourTableAtEachDepth)
{
    struct CASE
    {
        int nColours;
        int nBitCount;
        int nTableSize;
    };
    // The depth is the smallest of 1, 4 and 8 that holds the colours, and the table keeps only the
    // colours used. For example, 5 colours give 4 bits with 5 entries, and 200 colours give 8 bits
    // with 200 entries.
    for (const CASE& c : {CASE{2, 1, 2}, CASE{5, 4, 5}, CASE{16, 4, 16}, CASE{200, 8, 200}}) {
        SCOPED_TRACE(c.nColours);
        // A width of 13 needs row padding at every depth: 13 bits fill 2 bytes padded to 4, 13
        // nibbles fill 7 bytes padded to 8, and 13 bytes are padded to 16.
        QImage image(13, 3, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (int i = 0; i < c.nColours; ++i)
            colours.append(qRgb(i, 255 - i, (i * 7) & 0xFF));
        image.setColorTable(colours);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 13; ++x)
                image.setPixel(x, y, (x + 5 * y) % c.nColours);

        CDibSection dib;
        ASSERT_TRUE(dib.SetBitmap(image));
        EXPECT_EQ(dib.GetBitCount(), c.nBitCount);
        EXPECT_EQ(dib.GetColorTableSize(), c.nTableSize);
        ASSERT_TRUE(dib.Save(Path("indexed.bmp")));
        // Each table entry takes 4 bytes before the pixels, so 200 colours put the pixels at 854.
        EXPECT_EQ(GetU32(ReadBytes(Path("indexed.bmp")), 10), 54u + 4u * c.nTableSize);

        CDibSection loaded;
        ASSERT_TRUE(loaded.Load(Path("indexed.bmp")));
        EXPECT_EQ(loaded.ToImage(), image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(CDibSectionTest, MasksOf16And32BitPicturesAreThreeColourEntries)
{
    // 2 x 1 at 16 bits, 5-6-5 masks: pure red and pure blue.
    QByteArray ab(54 + 12 + 4, '\0');
    // 54 header bytes, 12 bytes of three masks, and one row of 2 pixels at 2 bytes each, already a
    // multiple of four: 70 bytes in all, with the pixels at 66.
    ab[0] = 'B', ab[1] = 'M';
    PutU32(ab, 2, ab.size());
    PutU32(ab, 10, 66);
    PutU32(ab, 14, 40);
    PutU32(ab, 18, 2);
    PutU32(ab, 22, 1);
    PutU16(ab, 26, 1);
    PutU16(ab, 28, 16);
    PutU32(ab, 30, BI_BITFIELDS);
    // The red, green and blue masks of the 5-6-5 layout, which are the three colour entries
    // GetColorTableSize reports.
    PutU32(ab, 54, 0xF800);
    PutU32(ab, 58, 0x07E0);
    PutU32(ab, 62, 0x001F);
    // 0xF800 sets all five red bits, which reads as red 255; 0x001F sets all blue bits, which
    // reads as blue 255.
    PutU16(ab, 66, 0xF800);
    PutU16(ab, 68, 0x001F);
    WriteBytes(Path("565.bmp"), ab);

    CDibSection dib;
    ASSERT_TRUE(dib.Load(Path("565.bmp")));
    EXPECT_EQ(dib.GetColorTableSize(), 3);
    const QImage image = dib.ToImage();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));

    // With masks there are three entries at 32 bits. Without masks, 16, 24 and 32 bits have no
    // table, and 24 bits ignores a used-colours count.
    EXPECT_EQ(CDibSection::NumColorEntries(32, BI_BITFIELDS, 0), 3);
    EXPECT_EQ(CDibSection::NumColorEntries(32, BI_RGB, 0), 0);
    EXPECT_EQ(CDibSection::NumColorEntries(16, BI_RGB, 0), 0);
    EXPECT_EQ(CDibSection::NumColorEntries(24, BI_RGB, 7), 0);
    // A used-colours count within the depth wins; a larger one is ignored.
    EXPECT_EQ(CDibSection::NumColorEntries(8, BI_RGB, 20), 20);
    // 300 is more than the 16 colours that 4 bits can hold, so the full 16 count.
    EXPECT_EQ(CDibSection::NumColorEntries(4, BI_RGB, 300), 16);
    // Rows are rounded up to 32 bits: 3 × 24 = 72 bits is 9 bytes, padded to 12; 33 × 1 = 33 bits
    // rounds up to 64 bits, which is 8 bytes.
    EXPECT_EQ(CDibSection::BytesPerLine(3, 24), 12u);
    EXPECT_EQ(CDibSection::BytesPerLine(33, 1), 8u);
}

TEST_F(CDibSectionTest, PixelsAreReadFromTheFileNotFromTheStatedTotalSize)
{
    QByteArray ab = ValidFile();
    // A total size too small, and trailing bytes after the pixels: the pixels still come whole.
    PutU32(ab, 2, 60);
    ab.append("trailing bytes");
    WriteBytes(Path("sizes.bmp"), ab);
    CDibSection dib;
    ASSERT_TRUE(dib.Load(Path("sizes.bmp")));
    EXPECT_EQ(dib.ToImage(), SmallPicture().convertToFormat(QImage::Format_RGB32));
    // The pixel size comes from width, height and depth, 2 rows of 12 = 24, not from the stated
    // total of 60.
    EXPECT_EQ(dib.GetBitmapInfoHeader().biSizeImage, 24u);
}

TEST_F(CDibSectionTest, CraftedHeadersAreRefusedAndLeaveTheObjectEmpty)
{
    struct CASE
    {
        const char* pszWhat;
        std::function<void(QByteArray&)> change;
    };
    const CASE aCases[] = {
        {"not BM", [](QByteArray& ab) { ab[0] = 'X'; }},
        {"file header cut short", [](QByteArray& ab) { ab.truncate(10); }},
        {"info header cut short", [](QByteArray& ab) { ab.truncate(40); }},
        {"info header of 108 bytes", [](QByteArray& ab) { PutU32(ab, 14, 108); }},
        {"info header of 124 bytes", [](QByteArray& ab) { PutU32(ab, 14, 124); }},
        {"width 0", [](QByteArray& ab) { PutU32(ab, 18, 0); }},
        {"negative width", [](QByteArray& ab) { PutU32(ab, 18, static_cast<std::uint32_t>(-3)); }},
        {"negative height", [](QByteArray& ab) { PutU32(ab, 22, static_cast<std::uint32_t>(-2)); }},
        {"lowest height", [](QByteArray& ab) { PutU32(ab, 22, 0x80000000u); }},
        {"huge width", [](QByteArray& ab) { PutU32(ab, 18, 0x7FFFFFFFu); }},
        {"huge height", [](QByteArray& ab) { PutU32(ab, 22, 0x40000000u); }},
        {"pixels beyond the memory limit",
         [](QByteArray& ab) {
             // 30000 × 30000 pixels at 4 bytes each are about 3.6 billion bytes.
             PutU32(ab, 18, 30000);
             PutU32(ab, 22, 30000);
             PutU16(ab, 28, 32);
         }},
        {"big picture in a small file",
         [](QByteArray& ab) {
             // At 24 bits this needs 4000 rows of 12000 bytes, 48 million bytes, from a file of
             // 78.
             PutU32(ab, 18, 4000);
             PutU32(ab, 22, 4000);
         }},
        {"bit count 0", [](QByteArray& ab) { PutU16(ab, 28, 0); }},
        {"bit count 2", [](QByteArray& ab) { PutU16(ab, 28, 2); }},
        {"bit count 64", [](QByteArray& ab) { PutU16(ab, 28, 64); }},
        {"two planes", [](QByteArray& ab) { PutU16(ab, 26, 2); }},
        {"run-length compression", [](QByteArray& ab) { PutU32(ab, 30, 1); }},
        {"masks at 24 bits", [](QByteArray& ab) { PutU32(ab, 30, BI_BITFIELDS); }},
        {"data offset past the end", [](QByteArray& ab) { PutU32(ab, 10, 0xFFFFFFF0u); }},
        {"data offset in the headers", [](QByteArray& ab) { PutU32(ab, 10, 20); }},
        {"pixels cut short", [](QByteArray& ab) { ab.chop(1); }},
        {"colour table cut short",
         [](QByteArray& ab) {
             // At 8 bits, a colour table of up to 256 entries of 4 bytes must come before the
             // pixels, but only 100 bytes remain after the headers.
             PutU16(ab, 28, 8);
             ab.truncate(54 + 100);
         }},
    };
    const QByteArray abValid = ValidFile();
    for (const CASE& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        QByteArray ab = abValid;
        c.change(ab);
        WriteBytes(Path("crafted.bmp"), ab);
        CDibSection dib;
        // The object starts with a picture, so a failed Load must clear it, not just leave an
        // empty object empty.
        ASSERT_TRUE(dib.SetBitmap(SmallPicture()));
        EXPECT_FALSE(dib.Load(Path("crafted.bmp")));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.GetSize(), QSize(0, 0));
    }
    CDibSection dib;
    EXPECT_FALSE(dib.Load(Path("missing.bmp")));
}

TEST_F(CDibSectionTest, AnEmptyObjectSavesTwoHeadersAndAFailedSaveLeavesNoFile)
{
    CDibSection dib;
    // Saving an empty object succeeds and writes both headers, the info header all zero, 54 bytes
    // in all.
    ASSERT_TRUE(dib.Save(Path("empty.bmp")));
    const QByteArray ab = ReadBytes(Path("empty.bmp"));
    ASSERT_EQ(ab.size(), 54);
    EXPECT_EQ(GetU32(ab, 2), 54u);
    EXPECT_EQ(ab.mid(14), QByteArray(40, '\0'));

    ASSERT_TRUE(dib.SetBitmap(SmallPicture()));
    EXPECT_FALSE(dib.Save(QString()));
    EXPECT_FALSE(dib.Save(Path("no such folder/picture.bmp")));
    // A folder in the way: the rename fails and the folder stays as it was.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.bmp"));
    EXPECT_FALSE(dib.Save(Path("taken.bmp")));
    // Only the first file remains, so none of the three failed saves left a file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList({"empty.bmp"}));
}

// A picture file chosen by a user may be a FIFO: it is refused at once, never waited on.
TEST_F(CDibSectionTest, APipeIsRefusedWithoutWaitingForAWriter)
{
    const CFifo fifo(Path("picture.bmp"));
    CDibSection dib;
    // Starting from TRUE shows that Load really ran and returned FALSE.
    BOOL bLoaded = TRUE;
    EXPECT_TRUE(fifo.ReturnsByItself([&] { bLoaded = dib.Load(fifo.Path()); }));
    EXPECT_FALSE(bLoaded);
}

TEST_F(CDibSectionTest, ResourceBitmapsLoadAndCopy)
{
    // The constructor taking an id loads a bitmap resource, which is compared with the PNG of the
    // same number in the Qt resources.
    const CDibSection dib(155);
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib.GetSize(), QSize(16, 16));
    EXPECT_EQ(dib.ToImage(), QImage(":/bitmaps/155.png").convertToFormat(QImage::Format_RGB32));

    CDibSection copy;
    ASSERT_TRUE(copy.Copy(dib));
    EXPECT_EQ(copy.GetBits(), dib.GetBits());
    // An id with no resource makes LoadBitmap return false.
    EXPECT_FALSE(CDibSection(4711).LoadBitmap(4711));
}

TEST_F(CDibSectionTest, DrawAndStretchPaintThePixels)
{
    CDibSection dib;
    QImage target(6, 4, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        // An empty object paints nothing and returns false.
        EXPECT_FALSE(dib.Draw(painter, QPoint(0, 0)));
        ASSERT_TRUE(dib.SetBitmap(SmallPicture()));
        // Smooth scaling is requested, yet the check below finds plain copied pixels, and the hint
        // is still set afterwards.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        ASSERT_TRUE(dib.Stretch(painter, QPoint(0, 0), QSize(6, 4)));
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
    }
    // Every source pixel becomes a block of 2 x 2, without blending.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.pixel(x, y), SmallPicture().pixel(x / 2, y / 2)) << x << "," << y;
    {
        QPainter painter(&target);
        // Drawing unscaled at (3, 2) covers the lower right 3 × 2 block: (3, 2) gets the first
        // pixel, red, and (5, 3) the last. Outside the block, (2, 1) keeps the stretched value
        // from source pixel (1, 0).
        ASSERT_TRUE(dib.Draw(painter, QPoint(3, 2)));
    }
    EXPECT_EQ(target.pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(5, 3), qRgb(128, 64, 32));
    EXPECT_EQ(target.pixel(2, 1), SmallPicture().pixel(1, 0));
}

TEST_F(CDibSectionTest, StandardPalettes)
{
    QList<QRgb> palette;
    CDibSection::CreateStandardPalette(palette, 2);
    EXPECT_EQ(palette, QList<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));

    // The 16-colour palette has light grey 0xC0 at 7 and dark grey 0x80 at 8.
    CDibSection::CreateStandardPalette(palette, 16);
    ASSERT_EQ(palette.size(), 16);
    EXPECT_EQ(palette[1], qRgb(0, 0, 0x80));
    EXPECT_EQ(palette[7], qRgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(palette[8], qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(palette[11], qRgb(0, 0xFF, 0xFF));

    // Each count tried other than 2 and 16 (0, -1, 17 and 300) gives the 256-entry palette.
    for (const int nColours : {0, -1, 17, 300}) {
        CDibSection::CreateStandardPalette(palette, nColours);
        ASSERT_EQ(palette.size(), 256);
    }
    // The colour cube starts after the ten fixed entries, blue varying fastest; the greys follow.
    EXPECT_EQ(palette[10], qRgb(0, 0, 0x2C));
    EXPECT_EQ(palette[15], qRgb(0, 0x2C, 0));
    EXPECT_EQ(palette[222], qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(palette[223], qRgb(0x11, 0x11, 0x11));
    EXPECT_EQ(palette[245], qRgb(0xFF, 0xFF, 0xFF));

    // A palette becomes the colour table of a palette picture, as far as its depth goes.
    QImage image(2, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(1, 1, 1), qRgb(2, 2, 2)});
    image.fill(1);
    CDibSection dib;
    // Two colours give a 1-bit picture with a table of 2, so of the three colours passed to
    // SetPalette only the first two are kept. Index 1 then reads (40, 50, 60).
    ASSERT_TRUE(dib.SetBitmap(image));
    ASSERT_TRUE(dib.SetPalette({qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)}));
    EXPECT_EQ(dib.ToImage().pixel(0, 0), qRgb(40, 50, 60));
    // An empty palette is refused.
    EXPECT_FALSE(dib.SetPalette({}));
}

} // namespace
