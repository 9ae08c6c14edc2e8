/*
 * Builds the console's requests to an agent and reads its replies. A request text is TAB-joined
 * token pieces; BuildTextRequest lays it out as UTF-16LE, pads it to whole cipher blocks, encrypts
 * it with the key of its type and seals the header over it. ReadReply checks a reply frame's
 * header bounds, exact length, checksum and type, decrypts its body in place when flagged, then
 * extracts the result word and text. ParseStatus splits a status text into its values. Each cipher
 * call builds its key from AGENT_SECRETS and zeroes that copy once the schedule exists.
 */
#include "console/admin/agents/AgentProtocol.h"

#include "Common/AnsiCodePage.h"
#include "Common/Format.h"
#include "platform/hosts/HostModel.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace AgentProtocol {

namespace {

// The originator's names come from buffers of 512 characters.
constexpr qsizetype MAX_NAME_LENGTH = 511;

// Rounds up to a multiple of the block size: with blocks of 8, 26 gives (26 + 7) / 8 * 8 = 32, 32
// stays 32 and 0 stays 0.
qsizetype RoundUpToBlock(qsizetype nLength)
{
    const auto nBlock = static_cast<qsizetype>(CBlowfish::BLOCK_SIZE);
    return (nLength + nBlock - 1) / nBlock * nBlock;
}

// The result is the cipher's own, so a length that is not a whole number of blocks gives FALSE
// with the data untouched.
BOOL RunCipher(std::uint32_t nType, const AGENT_SECRETS& secrets, void* pData, std::size_t nLength,
               bool bEncrypt)
{
    QByteArray key = secrets.MessageKey(nType);
    const CBlowfish cipher(key.constData(), static_cast<std::size_t>(key.size()), secrets.iv);
    // The schedule already holds the key, so the plain copy is zeroed before any data is
    // processed.
    key.fill('\0');
    return bEncrypt ? cipher.Encrypt(pData, nLength) : cipher.Decrypt(pData, nLength);
}

// The text from the offset up to its NUL or the end of the frame.
QString ReplyText(QByteArrayView bytes, bool bUtf16)
{
    if (bUtf16) {
        // An odd last byte is dropped so that only whole UTF-16 code units are decoded: 7 bytes
        // give 3 characters.
        QString strText = MessageFrame::FromUtf16LE(bytes.first(bytes.size() & ~qsizetype(1)));
        const qsizetype nEnd = strText.indexOf(QChar(u'\0'));
        if (nEnd >= 0)
            strText.truncate(nEnd);
        return strText;
    }
    // ANSI text is cut at its first NUL, or taken whole when it has none.
    const qsizetype nEnd = bytes.indexOf('\0');
    return FromAnsi(nEnd >= 0 ? bytes.first(nEnd) : bytes);
}

// The least declared length per type: the three agent replies need the header, text flag and
// result (MIN_REPLY_LENGTH, byte 28); any other type needs only the header.
std::uint32_t MinimumLength(std::uint32_t nType)
{
    switch (nType) {
    case MSG_AGENT_STATUS:
    case MSG_AGENT_SET_TARGETS:
    case MSG_AGENT_SHOW_LOGFILE:
        return MIN_REPLY_LENGTH;
    default:
        return MESSAGE_HEADER::SIZE;
    }
}

} // namespace

QString Originator()
{
    // Each name is cut to 511 characters, whatever its source returns.
    return Format("%s on %s", Hosts::CurrentUserName().left(MAX_NAME_LENGTH),
                  Hosts::LocalComputerName().left(MAX_NAME_LENGTH));
}

QString SetTargetsText(const QString& strOriginator, const AGENT_TARGETS& targets)
{
    // Values are not escaped here, so a value holding a TAB or a token would corrupt the text;
    // RefusedTargets is the check for that. An empty value still yields its token, keeping all six
    // pieces.
    const QStringList astrPieces{
        TOKEN_ORIGINATOR.toString() + strOriginator,     TOKEN_USER.toString() + targets.strUserName,
        TOKEN_PASSWORD.toString() + targets.strPassword, TOKEN_TARGET1.toString() + targets.strTarget1,
        TOKEN_TARGET2.toString() + targets.strTarget2,   TOKEN_TARGET3.toString() + targets.strTarget3,
    };
    return astrPieces.join(u'\t');
}

QString ShowLogfileText(const QString& strOriginator)
{
    return TOKEN_ORIGINATOR.toString() + strOriginator;
}

std::optional<QString> RefusedTargets(const AGENT_TARGETS& targets)
{
    const std::pair<const QString*, const char16_t*> FIELDS[] = {
        {&targets.strUserName, u"The user name"}, {&targets.strPassword, u"The password"},
        {&targets.strTarget1, u"Target 1"},       {&targets.strTarget2, u"Target 2"},
        {&targets.strTarget3, u"Target 3"},
    };
    // Fields are checked in this order and only the first offending one is reported; the
    // originator is not checked.
    for (const auto& [pValue, pszField] : FIELDS) {
        const bool bSplits = std::any_of(pValue->cbegin(), pValue->cend(),
                                         [](QChar ch) { return ch == u'\t' || ch == u'\r' || ch == u'\n'; });
        if (bSplits || pValue->contains(PIECE_MARKER))
            return QString::fromUtf16(pszField) + QStringLiteral(" must not hold a TAB, a line break or \"") +
                   PIECE_MARKER.toString() + QStringLiteral("\".");
    }
    return std::nullopt;
}

QByteArray BuildStatusRequest()
{
    // Header only: a status request has no body and nothing is encrypted.
    return MessageFrame::Build(MSG_AGENT_STATUS);
}

QByteArray BuildTextRequest(std::uint32_t nType, const QString& strText, const AGENT_SECRETS& secrets)
{
    // Two bytes per UTF-16 unit plus the NUL, rounded up to blocks: "abc" needs 8 bytes and stays
    // 8, four characters need 10 and take 16.
    const qsizetype nTextArea = RoundUpToBlock(2 * (strText.size() + 1));
    // The frame starts zero-filled, so the terminating NUL and the padding are already in place.
    QByteArray frame(MessageFrame::TEXT_OFFSET + nTextArea, '\0');
    QByteArray text = MessageFrame::ToUtf16LE(strText);
    std::memcpy(frame.data() + MessageFrame::TEXT_OFFSET, text.constData(),
                static_cast<std::size_t>(text.size()));
    // The plain UTF-16 copy is zeroed once it is in the frame.
    text.fill('\0');
    // A whole number of blocks: the cipher cannot refuse it.
    Encrypt(nType, secrets, frame.data() + MessageFrame::TEXT_OFFSET, static_cast<std::size_t>(nTextArea));
    MessageFrame::Seal(frame, nType);
    return frame;
}

BOOL Encrypt(std::uint32_t nType, const AGENT_SECRETS& secrets, void* pData, std::size_t nLength)
{
    return RunCipher(nType, secrets, pData, nLength, true);
}

BOOL Decrypt(std::uint32_t nType, const AGENT_SECRETS& secrets, void* pData, std::size_t nLength)
{
    return RunCipher(nType, secrets, pData, nLength, false);
}

bool IsAcceptableReplyHeader(const MESSAGE_HEADER& header)
{
    // A status reply declaring 24 bytes is refused, being below 28; another type's reply needs
    // only the 20-byte header here.
    return header.magic == MESSAGE_HEADER::MAGIC && header.length >= MinimumLength(header.TypeNumber()) &&
           header.length <= MessageFrame::MAX_FRAME_LENGTH;
}

std::optional<AGENT_REPLY> ReadReply(QByteArray& frame, std::uint32_t nExpectedType,
                                     const AGENT_SECRETS& secrets)
{
    const std::optional<MESSAGE_HEADER> header = MESSAGE_HEADER::Read(frame);
    // The declared length must equal the bytes read exactly, so a short or over-long frame is
    // refused.
    if (!header || !IsAcceptableReplyHeader(*header) ||
        header->length != static_cast<std::uint64_t>(frame.size()))
        return std::nullopt;
    // The sum is taken with the checksum field as 0.
    const std::uint32_t nFieldSum = MessageFrame::Checksum(QByteArrayView(frame).sliced(12, 4));
    if (MessageFrame::Checksum(frame) - nFieldSum != header->checksum)
        return std::nullopt;
    // This repeats the 28-byte minimum whatever the expected type, which keeps the reads at
    // RESULT_OFFSET and TEXT_OFFSET inside the frame.
    if (header->TypeNumber() != nExpectedType || header->length < MIN_REPLY_LENGTH)
        return std::nullopt;
    // The body from byte 20 is decrypted before the flag and result are read, as both are
    // encrypted. A 33-byte frame has a 13-byte body, which the cipher refuses, so nothing is
    // returned.
    if (header->IsEncrypted()) {
        const std::size_t nBody = header->length - MESSAGE_HEADER::SIZE;
        if (!Decrypt(header->TypeNumber(), secrets, frame.data() + MESSAGE_HEADER::SIZE, nBody))
            return std::nullopt;
    }
    AGENT_REPLY reply;
    reply.nType = header->TypeNumber();
    reply.nResult = MessageFrame::ReadUInt32(frame, MessageFrame::RESULT_OFFSET);
    // Any non-zero flag means UTF-16LE.
    const bool bUtf16 = MessageFrame::ReadUInt32(frame, MessageFrame::TEXT_FORM_OFFSET) != 0;
    // A frame of exactly 28 bytes gives an empty slice and so an empty text.
    reply.strText = ReplyText(QByteArrayView(frame).sliced(MessageFrame::TEXT_OFFSET), bUtf16);
    return reply;
}

AGENT_STATUS ParseStatus(const QString& strText)
{
    AGENT_STATUS status;
    QString strStatus;
    bool bStatus = false;
    struct
    {
        QStringView token;
        QString* pValue;
    } const TOKENS[] = {
        {TOKEN_TARGETS, &status.strTargets},
        {TOKEN_MESSAGES, &status.strMessages},
        {TOKEN_LAST_MESSAGE, &status.strLastMessage},
        {TOKEN_STARTED, &status.strStarted},
        {TOKEN_STATUS, &strStatus},
    };
    for (const QStringView piece : QStringView(strText).split(u'\t')) {
        const auto it = std::find_if(std::begin(TOKENS), std::end(TOKENS),
                                     [&](const auto& entry) { return piece.startsWith(entry.token); });
        if (it == std::end(TOKENS))
            continue;
        *it->pValue = piece.sliced(it->token.size()).toString();
        // Whether the status token appeared at all is kept apart, since an empty value cannot tell
        // a present status from an absent one.
        bStatus = bStatus || it->pValue == &strStatus;
    }
    // A status piece with nothing after its token still sets the status, to an empty text.
    if (bStatus)
        status.status = strStatus;
    return status;
}

} // namespace AgentProtocol
