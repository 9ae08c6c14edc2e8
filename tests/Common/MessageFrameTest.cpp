/*
 * Tests the framing of agent messages: the exact bytes Build and BuildAck produce, and a header
 * read back with MESSAGE_HEADER::Read. It also covers the text frame's fixed fields and UTF-16LE
 * payload, a checksum that is the plain 32-bit sum of all frame bytes, the high type bit that
 * marks encryption, and the bounds a frame length must keep.
 */
#include "Common/MessageFrame.h"

#include <gtest/gtest.h>

using namespace MessageFrame;

TEST(MessageFrame, StatusRequestAndAcknowledgement)
{
    const QByteArray status = Build(MSG_AGENT_STATUS);
    EXPECT_EQ(status, QByteArray::fromHex("C0DEFEEDC0DEFEED"
                                          "14000000"
                                          "29070000"
                                          "03000000"));
    // Read returns an empty optional when the bytes cannot hold a header; the fields come back as
    // the numbers the hex above encodes, such as length 20.
    const auto header = MESSAGE_HEADER::Read(status);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->length, 20u);
    EXPECT_EQ(header->checksum, 1833u);
    EXPECT_EQ(header->TypeNumber(), MSG_AGENT_STATUS);

    const QByteArray ack = BuildAck();
    EXPECT_EQ(ack, QByteArray::fromHex("0000000000000000"
                                       "14000000"
                                       "00000000"
                                       "06000000"));
}

TEST(MessageFrame, TextFrameLayoutAndChecksumOverTheWholeFrame)
{
    // The payload ends with two zero bytes, a UTF-16 terminator, so it is 6 bytes after the
    // 28-byte text frame header.
    const QByteArray payload = ToUtf16LE(u"A\u00E9") + QByteArray(2, '\0');
    const QByteArray frame = BuildText(MSG_ALARM_RECORD, TEXT_FORM_UTF16, payload);
    ASSERT_EQ(frame.size(), 28 + 6);
    EXPECT_EQ(ReadUInt32(frame, TEXT_FORM_OFFSET), 1u);
    EXPECT_EQ(ReadUInt32(frame, RESULT_OFFSET), 0u);
    EXPECT_EQ(frame.mid(28), QByteArray::fromHex("4100E9000000"));
    // The checksum is computed over the whole frame with its own field at offset 12 set to zero,
    // so it is zeroed in a copy before recomputing.
    QByteArray zeroedChecksum = frame;
    WriteUInt32(zeroedChecksum, 12, 0);
    EXPECT_EQ(ReadUInt32(frame, 12), Checksum(zeroedChecksum));
    EXPECT_EQ(FromUtf16LE(frame.mid(28, 4)), QString::fromUtf16(u"A\u00E9"));
}

TEST(MessageFrame, ChecksumIsTheByteSumWhateverTheLengthAndTheBytes)
{
    // Lengths around the blocks that are summed together, runs of 0xFF bytes that overflow a
    // narrow partial sum, and starts that are not aligned.
    QByteArray bytes(70000, '\xFF');
    // Every third byte gets a varying value and the rest stay 0xFF, so the sums exercise both
    // carries and mixed data.
    for (qsizetype i = 0; i < bytes.size(); i += 3)
        bytes[i] = static_cast<char>(i * 7);
    for (const qsizetype nStart : {0, 1, 5}) {
        for (const qsizetype nLength : {0, 1, 7, 8, 9, 1023, 1024, 1025, 1031, 2048, 65536, 69990}) {
            // Starts 1 and 5 are unaligned; 69990 bytes from start 5 still end inside the 70000.
            const QByteArrayView part = QByteArrayView(bytes).sliced(nStart, nLength);
            std::uint32_t nExpected = 0;
            for (const char c : part)
                nExpected += static_cast<std::uint8_t>(c);
            EXPECT_EQ(Checksum(part), nExpected) << nStart << " " << nLength;
        }
    }
}

TEST(MessageFrame, EncryptedFlagAndLengthBounds)
{
    QByteArray reply = Build(MSG_AGENT_STATUS | MSG_ENCRYPTED, QByteArray(8, 'x'));
    const auto header = MESSAGE_HEADER::Read(reply);
    ASSERT_TRUE(header);
    // The encrypted flag is the top bit of the type field, and TypeNumber strips it back to 3.
    EXPECT_EQ(header->type, 0x80000003u);
    EXPECT_TRUE(header->IsEncrypted());
    EXPECT_EQ(header->TypeNumber(), 3u);
    // 19 bytes are one short of the 20-byte header, so no header is read.
    EXPECT_FALSE(MESSAGE_HEADER::Read(reply.left(19)));

    // Lengths below the 20-byte header or above MAX_FRAME_LENGTH are refused; both ends of that
    // range are accepted.
    for (std::uint32_t n : {0u, 19u, MAX_FRAME_LENGTH + 1, 0xFFFFFFFFu})
        EXPECT_FALSE(IsAcceptableLength(n)) << n;
    for (std::uint32_t n : {20u, 40000u, MAX_FRAME_LENGTH})
        EXPECT_TRUE(IsAcceptableLength(n)) << n;
}
