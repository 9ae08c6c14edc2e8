// The messages that the console exchanges with an agent, apart from the connection that carries
// them (AgentLink.h): the three requests, the checks and decryption of a reply, its text and the
// status tokens. Every message is a frame of Common/MessageFrame.h:
//
//     0   header (20 bytes)
//     20  text flag: non-zero for UTF-16LE text, 0 for ANSI text (requests: 0)
//     24  result: non-zero for success in set-targets and show-logfile replies (requests: 0)
//     28  NUL-terminated text, up to the end of the frame
//
// A set-targets or show-logfile request is always encrypted from byte 28, and its type word does
// not say so; a reply says so with MSG_ENCRYPTED and is then encrypted from byte 20. Each message
// type has its own key (AgentSecrets.h).
#pragma once

#include "Common/MessageFrame.h"
#include "console/admin/agents/AgentSecrets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// What the set-targets dialog asks the agent to take over.
struct AGENT_TARGETS
{
    QString strUserName;
    QString strPassword;
    // Each written "address:port"; empty ones are sent empty.
    QString strTarget1;
    QString strTarget2;
    QString strTarget3;
};

// The text of a reply, its result word and its type number.
struct AGENT_REPLY
{
    std::uint32_t nType = 0;
    std::uint32_t nResult = 0;
    QString strText;
};

// The values of a status reply; a token that the reply lacks leaves its value empty (the status
// unset).
struct AGENT_STATUS
{
    QString strTargets;
    QString strMessages;
    QString strLastMessage;
    QString strStarted;
    std::optional<QString> status;
};

namespace AgentProtocol {

// A reply carries at least the header, the text flag and the result.
inline constexpr std::uint32_t MIN_REPLY_LENGTH = MessageFrame::TEXT_OFFSET;

inline constexpr QStringView TOKEN_ORIGINATOR = u"{{VQTO:";
inline constexpr QStringView TOKEN_USER = u"{{VQTU:";
inline constexpr QStringView TOKEN_PASSWORD = u"{{VQTP:";
inline constexpr QStringView TOKEN_TARGET1 = u"{{VQT1:";
inline constexpr QStringView TOKEN_TARGET2 = u"{{VQT2:";
inline constexpr QStringView TOKEN_TARGET3 = u"{{VQT3:";

// How every token begins: the agent reads it as the start of a piece.
inline constexpr QStringView PIECE_MARKER = u"{{VQT";

inline constexpr QStringView TOKEN_TARGETS = u"{{VQTT:";
inline constexpr QStringView TOKEN_MESSAGES = u"{{VQTM:";
inline constexpr QStringView TOKEN_LAST_MESSAGE = u"{{VQTL:";
inline constexpr QStringView TOKEN_STARTED = u"{{VQTR:";
inline constexpr QStringView TOKEN_STATUS = u"{{VQTS:";

// "%s on %s": the user logged on here and this computer's name.
QString Originator();

// The request texts: pieces of a token and its value, joined by TAB. A set-targets text always
// has all six pieces.
QString SetTargetsText(const QString& strOriginator, const AGENT_TARGETS& targets);
QString ShowLogfileText(const QString& strOriginator);
// Why the targets cannot be sent, or nothing: a value holding a TAB, CR or LF would split its
// piece, and one holding PIECE_MARKER would start another.
std::optional<QString> RefusedTargets(const AGENT_TARGETS& targets);

// The status request: the 20-byte header alone.
QByteArray BuildStatusRequest();
// A set-targets or show-logfile request: the UTF-16 text with its NUL at byte 28, zero-padded to
// a whole number of cipher blocks, encrypted with the key of the type, and the header over it.
QByteArray BuildTextRequest(std::uint32_t nType, const QString& strText, const AGENT_SECRETS& secrets);

// Blowfish-CBC with the key of a message type, in place; FALSE, and nothing changed, for a
// length that is not a whole number of blocks.
BOOL Encrypt(std::uint32_t nType, const AGENT_SECRETS& secrets, void* pData, std::size_t nLength);
BOOL Decrypt(std::uint32_t nType, const AGENT_SECRETS& secrets, void* pData, std::size_t nLength);

// Whether a reply with this header may be read at all: the magic, and a length from the header
// and the fields its type needs up to MessageFrame::MAX_FRAME_LENGTH. Decided before the body is
// allocated.
bool IsAcceptableReplyHeader(const MESSAGE_HEADER& header);

// The reply to a request of the given type, read from a whole frame: nothing when the header is
// not acceptable, the length is not the frame's, the checksum is wrong, the type is another, or
// an encrypted body is not a whole number of blocks. An encrypted reply is decrypted in place.
// The text ends at its NUL or at the end of the frame.
std::optional<AGENT_REPLY> ReadReply(QByteArray& frame, std::uint32_t nExpectedType,
                                     const AGENT_SECRETS& secrets);

// The values of a status text: pieces separated by TAB, each taking the first token it begins
// with; a piece with no token is ignored, and of two pieces with one token the later wins.
AGENT_STATUS ParseStatus(const QString& strText);

} // namespace AgentProtocol
