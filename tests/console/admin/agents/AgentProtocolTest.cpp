/*
 * Checks the agent wire protocol against frames fixed in advance. Built requests must equal their
 * golden bytes exactly, golden replies must read back to the expected type, result and text, and
 * damaged or malformed replies must be refused. Each frame is a 20-byte header (magic first,
 * length word at byte 8, type word at byte 16) followed by a body. A reply body opens with a
 * text-format word and a result word, followed by the text. Every call uses the same default
 * secrets, from which each message type takes its own key.
 */
#include "console/admin/agents/AgentProtocol.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Frames worked out byte by byte outside this code base, with the agents' built-in key text and
// initialisation vector.
const QByteArray GOLDEN_STATUS_REQUEST = QByteArray::fromHex("C0DEFEEDC0DEFEED140000002907000003000000");
// "{{VQTO:ab": 9 characters, 20 bytes with the NUL, padded to 24; 52 bytes in all.
const QByteArray GOLDEN_LOGFILE_REQUEST = QByteArray::fromHex(
    "C0DEFEEDC0DEFEED34000000C71200000700000000000000000000004B55F55A1B8226D3D5AD8B22ED4DAAE3"
    "5A491EA7489C6152");
// The text of this frame is the exact string built and checked in RequestsMatchTheirGoldenBytes,
// so a change to SetTargetsText or to the key of type 4 breaks both checks at once.
const QByteArray GOLDEN_TARGETS_REQUEST = QByteArray::fromHex(
    "C0DEFEEDC0DEFEEDBC000000F9570000040000000000000000000000E18BEC6B048B63A4D03D40B2A5FD1FBC995F6401"
    "C5E751D88722B3968FF6C8085745F1EB1041C68467902340A60FD0ED167D4A78EACB7C4C99AE9A095F64B82A43C61CCC"
    "1DD5B56280C238B8320BBA5B67C11918B5425CEB69A8B933B19809CD9B7FBA15F5101096714D592BDDD2F1837B3AD05E"
    "CAE549552562908E9B0641A5C20DBE1F48E0DFDF88EB7FE61853111691EE4E774B3445F7E1EEF9F87371452F");
// Plain, UTF-16: "{{VQTT:10.0.0.1:514\t{{VQTS:Running\tno token".
const QByteArray GOLDEN_STATUS_REPLY = QByteArray::fromHex(
    "C0DEFEEDC0DEFEED74000000E81400000300000001000000000000007B007B0056005100540054003A00310030002E00"
    "30002E0030002E0031003A0035003100340009007B007B0056005100540053003A00520075006E006E0069006E006700"
    "09006E006F00200074006F006B0065006E000000");
// Encrypted from byte 20, result 1, UTF-16: "line 1\r\nline 2".
const QByteArray GOLDEN_LOGFILE_REPLY =
    QByteArray::fromHex("C0DEFEEDC0DEFEED3C000000A619000007000080370C551BB2A528D397F98636A79A7D2C01A5456369"
                        "5D5934FF00845A76A26149D10CD6B88F970BBA");
// Encrypted from byte 20, result 0, ANSI: "Zugriff verweigert f\xFCr admin".
const QByteArray GOLDEN_TARGETS_REPLY =
    QByteArray::fromHex("C0DEFEEDC0DEFEED3C000000841D000004000080D616869B57627E80EEC16D04B5E1EB9ECB6B200F55"
                        "C86328986E3484BEE9AB2C2AECCF3CD6DCCBC8");

// Gives every call the built-in secrets, so all golden frames are made and read with the same
// per-type keys.
AGENT_SECRETS Defaults()
{
    return CAgentSecrets::Defaults();
}

TEST(AgentProtocolTest, RequestsMatchTheirGoldenBytes)
{
    // The status request has no body: its length word is 20 and it is the bare header.
    EXPECT_EQ(AgentProtocol::BuildStatusRequest(), GOLDEN_STATUS_REQUEST);
    EXPECT_EQ(AgentProtocol::BuildTextRequest(MSG_AGENT_SHOW_LOGFILE, AgentProtocol::ShowLogfileText("ab"),
                                              Defaults()),
              GOLDEN_LOGFILE_REQUEST);

    AGENT_TARGETS targets;
    targets.strUserName = QStringLiteral("admin");
    targets.strPassword = QStringLiteral("s3cret");
    targets.strTarget1 = QStringLiteral("10.0.0.1:514");
    // Unset targets still get their tokens with empty values, and the pieces are joined by tabs
    // with none at the end.
    const QString strText = AgentProtocol::SetTargetsText(QStringLiteral("op on PC1"), targets);
    EXPECT_EQ(strText, QStringLiteral("{{VQTO:op on PC1\t{{VQTU:admin\t{{VQTP:s3cret\t{{VQT1:10.0.0.1:514\t"
                                      "{{VQT2:\t{{VQT3:"));
    const QByteArray request = AgentProtocol::BuildTextRequest(MSG_AGENT_SET_TARGETS, strText, Defaults());
    EXPECT_EQ(request, GOLDEN_TARGETS_REQUEST);
    // The type word is the plain type: requests never carry the encrypted flag.
    EXPECT_EQ(MessageFrame::ReadUInt32(request, 16), 4u);
}

// Each golden reply must pass every check in ReadReply: magic, checksum, type and length, and
// decryption for the two encrypted ones.
TEST(AgentProtocolTest, GoldenRepliesReadBack)
{
    struct
    {
        QByteArray frame;
        std::uint32_t nType;
        std::uint32_t nResult;
        QString strText;
    } const CASES[] = {
        {GOLDEN_STATUS_REPLY, MSG_AGENT_STATUS, 0,
         QStringLiteral("{{VQTT:10.0.0.1:514\t{{VQTS:Running\tno token")},
        {GOLDEN_LOGFILE_REPLY, MSG_AGENT_SHOW_LOGFILE, 1, QStringLiteral("line 1\r\nline 2")},
        {GOLDEN_TARGETS_REPLY, MSG_AGENT_SET_TARGETS, 0, QStringLiteral("Zugriff verweigert f\u00FCr admin")},
    };
    for (const auto& c : CASES) {
        // ReadReply takes a writable buffer (it may decrypt in place), so each case works on a
        // copy of the const table entry.
        QByteArray frame = c.frame;
        const std::optional<AGENT_REPLY> reply = AgentProtocol::ReadReply(frame, c.nType, Defaults());
        ASSERT_TRUE(reply.has_value()) << c.nType;
        EXPECT_EQ(reply->nType, c.nType);
        EXPECT_EQ(reply->nResult, c.nResult) << c.nType;
        EXPECT_EQ(reply->strText, c.strText);
    }
}

// A frame with a fresh header over the given bytes from 20 on.
QByteArray Sealed(std::uint32_t nTypeWord, const QByteArray& body)
{
    return MessageFrame::Build(nTypeWord, body);
}

// Each case breaks exactly one rule of a reply, so a refusal can only come from that rule.
TEST(AgentProtocolTest, RepliesThatFailTheirChecksAreRefused)
{
    QByteArray badMagic = GOLDEN_STATUS_REPLY;
    // Zeroing the first magic byte drops 0xC0 from the byte sum, and adding 0xC0 to byte 20 (mod
    // 256) puts it back, so only the magic check can fail.
    badMagic[0] = '\x00';
    badMagic[20] = static_cast<char>(0xC0 + badMagic[20]); // keeps the byte sum
    QByteArray badChecksum = GOLDEN_STATUS_REPLY;
    // Byte 40 lies in the text, so the header stays intact and only the checksum disagrees with
    // the body.
    badChecksum[40] = static_cast<char>(badChecksum[40] + 1);
    // Eight trailing bytes make the buffer longer than its length word says.
    QByteArray longerThanSaid = GOLDEN_STATUS_REPLY + QByteArray(8, '\0');
    QByteArray tooLong = Sealed(MSG_AGENT_STATUS, QByteArray(16, '\0'));
    // Sealed writes a valid length, so the bound is only exceeded by overwriting that word
    // afterwards.
    MessageFrame::WriteUInt32(tooLong, 8, MessageFrame::MAX_FRAME_LENGTH + 1);

    struct
    {
        const char* pWhat;
        QByteArray frame;
        std::uint32_t nExpected;
    } const CASES[] = {
        {"wrong magic", badMagic, MSG_AGENT_STATUS},
        {"wrong checksum", badChecksum, MSG_AGENT_STATUS},
        {"wrong type", GOLDEN_TARGETS_REPLY, MSG_AGENT_SHOW_LOGFILE},
        {"length field not the frame's", longerThanSaid, MSG_AGENT_STATUS},
        {"length beyond the bound", tooLong, MSG_AGENT_STATUS},
        {"no result field", Sealed(MSG_AGENT_STATUS, QByteArray(4, '\0')), MSG_AGENT_STATUS},
        {"header alone", Sealed(MSG_AGENT_STATUS, {}), MSG_AGENT_STATUS},
        {"encrypted body of 13 bytes", Sealed(MSG_AGENT_SHOW_LOGFILE | MSG_ENCRYPTED, QByteArray(13, 'x')),
         MSG_AGENT_SHOW_LOGFILE},
        {"truncated", GOLDEN_LOGFILE_REPLY.first(40), MSG_AGENT_SHOW_LOGFILE},
    };
    // The "truncated" case keeps 40 of the frame's 60 declared bytes. The "no result field" case
    // has only the 4-byte text-format word.
    for (const auto& c : CASES) {
        QByteArray frame = c.frame;
        EXPECT_FALSE(AgentProtocol::ReadReply(frame, c.nExpected, Defaults()).has_value()) << c.pWhat;
    }
    // A body that is not a whole number of blocks is never decrypted.
    QByteArray odd = Sealed(MSG_AGENT_SHOW_LOGFILE | MSG_ENCRYPTED, QByteArray(13, 'x'));
    // If the 13-byte body were decrypted before its size was checked, the buffer would differ from
    // this copy.
    const QByteArray before = odd;
    AgentProtocol::ReadReply(odd, MSG_AGENT_SHOW_LOGFILE, Defaults());
    EXPECT_EQ(odd, before);
}

// Builds bodies by hand: word 0 picks the encoding (1 for UTF-16, 0 for ANSI), word 4 is the
// result, and the text follows without padding.
TEST(AgentProtocolTest, ReplyTextEndsAtItsNulOrAtTheFrame)
{
    struct
    {
        const char* pWhat;
        std::uint32_t nTextFlag;
        QByteArray text;
        QString strExpected;
    } const CASES[] = {
        {"UTF-16 without NUL", 1, QByteArray("a\0b\0", 4), QStringLiteral("ab")},
        {"UTF-16 with an odd byte at the end", 1, QByteArray("a\0b\0c", 5), QStringLiteral("ab")},
        {"UTF-16 stops at NUL", 1, QByteArray("a\0\0\0b\0", 6), QStringLiteral("a")},
        {"ANSI without NUL", 0, QByteArray("caf\xE9"), QStringLiteral("caf\u00E9")},
        {"ANSI stops at NUL", 0, QByteArray("ok\0junk", 7), QStringLiteral("ok")},
        {"no text at all", 1, QByteArray(), QString()},
    };
    for (const auto& c : CASES) {
        QByteArray body(8, '\0');
        MessageFrame::WriteUInt32(body, 0, c.nTextFlag);
        MessageFrame::WriteUInt32(body, 4, 1);
        // Sealed does no encryption, so the plain type word is used and the body is read as
        // written.
        QByteArray frame = Sealed(MSG_AGENT_SET_TARGETS, body + c.text);
        const std::optional<AGENT_REPLY> reply =
            AgentProtocol::ReadReply(frame, MSG_AGENT_SET_TARGETS, Defaults());
        ASSERT_TRUE(reply.has_value()) << c.pWhat;
        EXPECT_EQ(reply->strText, c.strExpected) << c.pWhat;
        // The result must still read back when the text is empty, cut short or stops early.
        EXPECT_EQ(reply->nResult, 1u) << c.pWhat;
    }
}

// ParseStatus splits the text at tabs. Only a piece starting with a token fills a field: T for
// targets, M for messages, L for last message, R for started, S for status. Fields with no piece
// stay empty.
TEST(AgentProtocolTest, StatusTokensFillTheirValues)
{
    struct
    {
        const char* pWhat;
        QString strText;
        AGENT_STATUS expected;
    } const CASES[] = {
        {"targets, status and a piece without token",
         QStringLiteral("{{VQTT:a:1\t{{VQTS:Running\tno token"),
         {QStringLiteral("a:1"), {}, {}, {}, QStringLiteral("Running")}},
        {"all five",
         QStringLiteral("{{VQTR:Mon 08:00\t{{VQTL:12:01\t{{VQTM:42\t{{VQTT:x\t{{VQTS:idle"),
         {QStringLiteral("x"), QStringLiteral("42"), QStringLiteral("12:01"), QStringLiteral("Mon 08:00"),
          QStringLiteral("idle")}},
        {"the later piece wins", QStringLiteral("{{VQTM:1\t{{VQTM:2"), {{}, QStringLiteral("2"), {}, {}, {}}},
        {"an empty status is still a status", QStringLiteral("{{VQTS:"), {{}, {}, {}, {}, QString()}},
        {"a token inside a piece does not count", QStringLiteral("x{{VQTS:no"), {}},
        {"empty text", QString(), {}},
    };
    for (const auto& c : CASES) {
        const AGENT_STATUS status = AgentProtocol::ParseStatus(c.strText);
        EXPECT_EQ(status.strTargets, c.expected.strTargets) << c.pWhat;
        EXPECT_EQ(status.strMessages, c.expected.strMessages) << c.pWhat;
        EXPECT_EQ(status.strLastMessage, c.expected.strLastMessage) << c.pWhat;
        EXPECT_EQ(status.strStarted, c.expected.strStarted) << c.pWhat;
        EXPECT_EQ(status.status, c.expected.status) << c.pWhat;
    }
}

// The key text ends in the type number with the encrypted flag stripped, so request and reply of
// one type share a key.
TEST(AgentProtocolTest, EachTypeHasItsOwnKey)
{
    const AGENT_SECRETS secrets = Defaults();
    EXPECT_EQ(secrets.MessageKey(MSG_AGENT_SET_TARGETS), QByteArray("TarvexAgent00000004"));
    EXPECT_EQ(secrets.MessageKey(MSG_AGENT_SHOW_LOGFILE | MSG_ENCRYPTED), QByteArray("TarvexAgent00000007"));
    QByteArray four(16, 'p');
    QByteArray seven(16, 'p');
    ASSERT_TRUE(AgentProtocol::Encrypt(MSG_AGENT_SET_TARGETS, secrets, four.data(), four.size()));
    ASSERT_TRUE(AgentProtocol::Encrypt(MSG_AGENT_SHOW_LOGFILE, secrets, seven.data(), seven.size()));
    // Encrypting the same 16 plain bytes under types 4 and 7 must give different results, which
    // shows the key depends on the type.
    EXPECT_NE(four, seven);
}

} // namespace
