// The console's reading of an agent's reply: the bytes arrive on a loopback connection and go
// through the link's reader (the header, the bounds on the length, the body), then through the
// checks, decryption and text of each of the three exchanges, and the status tokens.
#include "console/admin/agents/AgentLink.h"
#include "tests/fuzz/FuzzSupport.h"

#include <chrono>

namespace {

// More than a loopback connection buffers would block the writer, which is also the reader.
constexpr std::size_t LARGEST_INPUT = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize > LARGEST_INPUT)
        return 0;
    SOCKET agent = INVALID_SOCKET;
    SOCKET console = INVALID_SOCKET;
    if (!CreateLoopbackPair(agent, console))
        return 0;
    const QByteArrayView input = Fuzz::Bytes(pData, nSize);
    bool bWritten = true;
    for (qsizetype nDone = 0; bWritten && nDone < input.size();) {
        const int nSent = SendSocket(agent, input.data() + nDone, static_cast<int>(input.size() - nDone));
        bWritten = nSent > 0;
        nDone += nSent;
    }
    ShutdownSocket(agent, SocketShutdown::Send);

    CAgentLink link;
    link.SetReplyTimeout(std::chrono::seconds(1));
    QString strError;
    const std::optional<QByteArray> message =
        bWritten ? link.ReceiveMessage(console, strError) : std::nullopt;
    CloseSocket(agent);
    CloseSocket(console);
    if (!message)
        return 0;

    const std::optional<MESSAGE_HEADER> header = MESSAGE_HEADER::Read(*message);
    Fuzz::Check(header && header->length == static_cast<std::uint64_t>(message->size()) &&
                    AgentProtocol::IsAcceptableReplyHeader(*header),
                "a message read is as long as its acceptable header says");
    Fuzz::Check(message->size() <= input.size(), "a message read holds only bytes that arrived");

    const AGENT_SECRETS secrets = CAgentSecrets::Defaults();
    for (const std::uint32_t nType : {MSG_AGENT_STATUS, MSG_AGENT_SET_TARGETS, MSG_AGENT_SHOW_LOGFILE}) {
        QByteArray frame = *message;
        const std::optional<AGENT_REPLY> reply = AgentProtocol::ReadReply(frame, nType, secrets);
        if (!reply)
            continue;
        Fuzz::Check(reply->nType == nType, "a reply is read only as the reply it is");
        Fuzz::Check(reply->strText.size() <=
                        frame.size() - static_cast<qsizetype>(AgentProtocol::MIN_REPLY_LENGTH),
                    "a reply's text lies within its frame");
        if (nType == MSG_AGENT_STATUS)
            (void)AgentProtocol::ParseStatus(reply->strText);
    }
    return 0;
}
