// The frame of every TCP message the system exchanges: a 20-byte header (magic, length of the
// whole frame, byte-sum checksum, type) and a body. Text-carrying bodies start with a text-form
// word and a result word. All integers are unsigned 32-bit little-endian.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

enum : std::uint32_t
{
    MSG_AGENT_STATUS = 3,
    MSG_AGENT_SET_TARGETS = 4,
    MSG_ACK = 6,
    MSG_AGENT_SHOW_LOGFILE = 7,
    MSG_ALARM_RECORD = 20,
    MSG_ENCRYPTED = 0x80000000u,
};

// Text forms of a text-carrying body.
enum : std::uint32_t
{
    TEXT_FORM_ANSI = 0,
    TEXT_FORM_UTF16 = 1,
};

struct MESSAGE_HEADER
{
    std::array<std::uint8_t, 8> magic{};
    std::uint32_t length = 0;
    std::uint32_t checksum = 0;
    std::uint32_t type = 0;

    static constexpr std::size_t SIZE = 20;
    static constexpr std::array<std::uint8_t, 8> MAGIC = {0xC0, 0xDE, 0xFE, 0xED, 0xC0, 0xDE, 0xFE, 0xED};

    // The type number proper (bits 0 to 15), without the encrypted flag.
    std::uint32_t TypeNumber() const { return type & 0xFFFFu; }
    bool IsEncrypted() const { return (type & MSG_ENCRYPTED) != 0; }

    // Reads the first 20 bytes of a frame; empty when fewer are given.
    static std::optional<MESSAGE_HEADER> Read(QByteArrayView bytes);
};

namespace MessageFrame {

// Offsets of a text-carrying body.
inline constexpr std::size_t TEXT_FORM_OFFSET = 20;
inline constexpr std::size_t RESULT_OFFSET = 24;
inline constexpr std::size_t TEXT_OFFSET = 28;

// The largest frame a receiver accepts (16 MiB). The senders' frames are far smaller (an alarm
// record is a few kilobytes); the bound keeps a peer's length field from making the receiver
// allocate without limit.
inline constexpr std::uint32_t MAX_FRAME_LENGTH = 16u * 1024u * 1024u;

// Byte sum of the frame (each byte unsigned), wrapping at 2^32.
std::uint32_t Checksum(QByteArrayView frame);

// Sets magic, length, type and then the checksum of a frame whose body is already in place
// (encrypted already where the type requires it). The checksum field is taken as 0.
void Seal(QByteArray& frame, std::uint32_t nType);

// A frame of the header and the body, sealed.
QByteArray Build(std::uint32_t nType, QByteArrayView body = {});

// A text-carrying frame: text form, result 0, then the payload.
QByteArray BuildText(std::uint32_t nType, std::uint32_t nTextForm, QByteArrayView payload);

// The bare acknowledgement: zeros but length 20 and type 6; no magic, checksum 0.
QByteArray BuildAck();

// Whether a declared frame length can be read: at least the header, at most MAX_FRAME_LENGTH.
bool IsAcceptableLength(std::uint32_t nLength);

std::uint32_t ReadUInt32(QByteArrayView bytes, std::size_t nOffset);
void WriteUInt32(QByteArray& bytes, std::size_t nOffset, std::uint32_t nValue);

// UTF-16LE bytes of a text and back, whatever the machine's byte order.
QByteArray ToUtf16LE(QStringView text);
QString FromUtf16LE(QByteArrayView bytes);

} // namespace MessageFrame
