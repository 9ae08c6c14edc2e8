/*
 * Checks how CSysAuditData stores lines. EncodeText gives UTF-16 little-endian text with a line
 * feed between lines and one zero unit at the end, and DecodeText reverses it. Pack compresses
 * that text with zlib only when the result is much smaller and records which form it chose and the
 * original size. Unpack restores the bytes, refusing output over a byte limit and refusing streams
 * that are cut short, have bytes after their end or are not zlib at all. The two helpers supply a
 * zlib stream of any number of zeros and text that deflate cannot shrink.
 */
#include "Common/SysAuditData.h"

#include "tests/support/QtPrinters.h"

#include <QRandomGenerator>

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// A zlib stream of nBytes zero bytes, made piece by piece so that the text never exists whole.
QByteArray DeflatedZeros(qsizetype nBytes)
{
    // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    // The same mebibyte of zeros is offered again for every piece, so the memory used stays fixed
    // whatever nBytes is.
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    qsizetype nLeft = nBytes;
    int nResult = Z_OK;
    while (nResult != Z_STREAM_END) {
        // The input is refilled only after deflate has consumed the previous piece.
        if (stream.avail_in == 0 && nLeft > 0) {
            const qsizetype nPiece = std::min(nLeft, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            stream.avail_in = static_cast<uInt>(nPiece);
            nLeft -= nPiece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        // Z_FINISH is sent only once all input has been offered. The loop keeps calling because a
        // full 64 KiB output buffer can end a call before the stream end is written.
        nResult = deflate(&stream, nLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof(buffer) - stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

// Random code units (no line feed, no zero): nothing for deflate to gain.
QStringList RandomLines(int nLines, int nLength)
{
    // The fixed seed makes the lines the same on every run.
    QRandomGenerator random(42);
    QStringList astrLines;
    for (int i = 0; i < nLines; ++i) {
        QString strLine;
        for (int j = 0; j < nLength; ++j)
            strLine += QChar(char16_t(11 + random.bounded(0x10000 - 11)));
        astrLines.append(strLine);
    }
    return astrLines;
}

} // namespace

TEST(SysAuditData, TextIsUtf16LittleEndianJoinedByLineFeedsWithAZeroUnit)
{
    const QStringList astrLines = {QString::fromUtf16(u"A\u00e9"), QString::fromUtf16(u"\U0001F600")};
    // Twelve bytes: two for each of A, é and the line feed, four for the character beyond U+FFFF
    // written as two surrogate units, and two for the closing zero unit.
    const QByteArray expected("A\0\xe9\0\n\0\x3d\xd8\x00\xde\0\0", 12);
    EXPECT_EQ(CSysAuditData::EncodeText(astrLines), expected);
    EXPECT_EQ(CSysAuditData::DecodeText(expected), astrLines);
    // An empty list is only the closing zero unit, while two empty lines give one line feed and
    // then the zero unit.
    EXPECT_EQ(CSysAuditData::EncodeText({}), QByteArray(2, '\0'));
    EXPECT_EQ(CSysAuditData::DecodeText(QByteArray(2, '\0')), QStringList());
    EXPECT_EQ(CSysAuditData::EncodeText({"", ""}), QByteArray("\n\0\0\0", 4));
}

TEST(SysAuditData, WhatIsPackedUnpacksExactly)
{
    struct Case
    {
        const char* pName;
        QStringList astrLines;
        bool bZipped;
    };
    QStringList astrRepeated;
    // i % 7 gives only seven distinct lines, so the 2000 lines compress far below the tenth that
    // the test demands.
    for (int i = 0; i < 2000; ++i)
        astrRepeated.append(QStringLiteral("@VALUE_NAME  : value %1").arg(i % 7));
    const Case CASES[] = {
        {"compressible", astrRepeated, true},
        {"incompressible", RandomLines(4, 300), false},
        {"empty", {}, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.pName);
        const QByteArray text = CSysAuditData::EncodeText(c.astrLines);
        const std::optional<CSysAuditData::PACKED> packed = CSysAuditData::Pack(c.astrLines);
        ASSERT_TRUE(packed);
        EXPECT_EQ(packed->bZipped, c.bZipped);
        EXPECT_EQ(packed->nOriginal, text.size());
        // Stored data must be the encoded text byte for byte, while zipped data must be smaller
        // than a tenth of it.
        if (c.bZipped)
            EXPECT_LT(packed->data.size(), text.size() / 10);
        else
            EXPECT_EQ(packed->data, text);
        const std::optional<QByteArray> unpacked = CSysAuditData::Unpack(packed->data, packed->bZipped);
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(*unpacked, text);
        EXPECT_EQ(CSysAuditData::DecodeText(*unpacked), c.astrLines);
    }
}

TEST(SysAuditData, UnpackingIsBoundedAndRefusesBrokenStreams)
{
    const QByteArray ten = DeflatedZeros(10);
    // The third argument limits the output size: exactly 10 bytes pass, 9 refuse the whole result.
    // Stored data is held to the same limit.
    EXPECT_EQ(CSysAuditData::Unpack(ten, true, 10), QByteArray(10, '\0'));
    EXPECT_EQ(CSysAuditData::Unpack(ten, true, 9), std::nullopt);
    EXPECT_EQ(CSysAuditData::Unpack(QByteArray(10, 'x'), false, 10), QByteArray(10, 'x'));
    EXPECT_EQ(CSysAuditData::Unpack(QByteArray(11, 'x'), false, 10), std::nullopt);

    // Cut short, with bytes after its end, or no zlib stream at all.
    EXPECT_EQ(CSysAuditData::Unpack(ten.left(ten.size() - 1), true), std::nullopt);
    EXPECT_EQ(CSysAuditData::Unpack(ten + "x", true), std::nullopt);
    EXPECT_EQ(CSysAuditData::Unpack("not deflated", true), std::nullopt);
    EXPECT_EQ(CSysAuditData::Unpack({}, true), std::nullopt);

    // A row of a few hundred kilobytes that would inflate beyond the limit.
    const QByteArray bomb = DeflatedZeros(CSysAuditData::MAX_BYTES + 2);
    ASSERT_LT(bomb.size(), 1024 * 1024);
    EXPECT_EQ(CSysAuditData::Unpack(bomb, true), std::nullopt);
}
