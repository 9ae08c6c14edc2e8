/*
 * Frames are built by laying out a zeroed header (and, for text frames, the two body words),
 * appending the body, and filling the header last in Seal, so that the length and checksum cover
 * the final bytes. The offsets 8, 12 and 16 are shared by Seal, BuildAck and MESSAGE_HEADER::Read,
 * so a layout change must be made in all of them. Integers go through Qt's endian helpers, which
 * accept unaligned addresses.
 */
#include "Common/MessageFrame.h"

#include <QtEndian>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace MessageFrame {

std::uint32_t ReadUInt32(QByteArrayView bytes, std::size_t nOffset)
{
    // The caller must hold at least nOffset + 4 bytes.
    return qFromLittleEndian<std::uint32_t>(bytes.data() + nOffset);
}

void WriteUInt32(QByteArray& bytes, std::size_t nOffset, std::uint32_t nValue)
{
    qToLittleEndian<std::uint32_t>(nValue, bytes.data() + nOffset);
}

std::uint32_t Checksum(QByteArrayView frame)
{
    const auto* pData = reinterpret_cast<const std::uint8_t*>(frame.data());
    const qsizetype nSize = frame.size();
    std::uint64_t nSum = 0;
    qsizetype i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Sixteen bytes at a time, each half's eight added into a 64-bit lane by one instruction: the
    // alarm sender sums every record it sends.
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (; nSize - i >= 16; i += 16)
        lanes = _mm_add_epi64(
            lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i)), zero));
    // Each 64-bit lane holds the byte sum of its eight-byte halves. Adding both lanes gives what
    // the byte loop would have summed, and the loop below adds the tail of fewer than 16 bytes.
    nSum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
    for (; i < nSize; ++i)
        nSum += pData[i];
    return static_cast<std::uint32_t>(nSum); // the sum wraps at 2^32
}

void Seal(QByteArray& frame, std::uint32_t nType)
{
    std::memcpy(frame.data(), MESSAGE_HEADER::MAGIC.data(), MESSAGE_HEADER::MAGIC.size());
    WriteUInt32(frame, 8, static_cast<std::uint32_t>(frame.size()));
    // The field is zeroed before summing, so resealing a frame gives the same checksum as sealing
    // a fresh one.
    WriteUInt32(frame, 12, 0);
    WriteUInt32(frame, 16, nType);
    // The type is already in place, so the checksum covers it.
    WriteUInt32(frame, 12, Checksum(frame));
}

QByteArray Build(std::uint32_t nType, QByteArrayView body)
{
    QByteArray frame(MESSAGE_HEADER::SIZE, '\0');
    frame.append(body);
    Seal(frame, nType);
    return frame;
}

QByteArray BuildText(std::uint32_t nType, std::uint32_t nTextForm, QByteArrayView payload)
{
    // Bytes 20 to 27 start zeroed, and the result word at 24 stays 0. A 10-byte payload gives a
    // 38-byte frame whose length field reads 38.
    QByteArray frame(TEXT_OFFSET, '\0');
    WriteUInt32(frame, TEXT_FORM_OFFSET, nTextForm);
    frame.append(payload);
    Seal(frame, nType);
    return frame;
}

QByteArray BuildAck()
{
    QByteArray frame(MESSAGE_HEADER::SIZE, '\0');
    WriteUInt32(frame, 8, MESSAGE_HEADER::SIZE);
    WriteUInt32(frame, 16, MSG_ACK);
    return frame;
}

bool IsAcceptableLength(std::uint32_t nLength)
{
    // A declared length of 19 is refused; the bare 20-byte header passes.
    return nLength >= MESSAGE_HEADER::SIZE && nLength <= MAX_FRAME_LENGTH;
}

QByteArray ToUtf16LE(QStringView text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString FromUtf16LE(QByteArrayView bytes)
{
    // An odd trailing byte is dropped: 5 bytes give 2 characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    return text;
}

} // namespace MessageFrame

std::optional<MESSAGE_HEADER> MESSAGE_HEADER::Read(QByteArrayView bytes)
{
    if (bytes.size() < static_cast<qsizetype>(SIZE))
        return std::nullopt;
    MESSAGE_HEADER header;
    // The magic is copied without being compared with MAGIC.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), header.magic.size(),
                header.magic.begin());
    header.length = MessageFrame::ReadUInt32(bytes, 8);
    header.checksum = MessageFrame::ReadUInt32(bytes, 12);
    header.type = MessageFrame::ReadUInt32(bytes, 16);
    return header;
}
