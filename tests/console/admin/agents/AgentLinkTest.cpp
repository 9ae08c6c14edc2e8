/*
 * Drives CAgentLink's three exchanges with an agent against a fake agent on the loopback address:
 * the status query, setting log targets and fetching the log. Each test checks both the results
 * the link parses and the request frames the fake agent records. Every exchange opens its own
 * connection and sends a frame whose 20-byte header holds a magic, the length at offset 8, a
 * checksum at 12 and the type at 16. It then reads one reply, plain or encrypted, whose type must
 * answer the request. CPacedClock stands in for the process clock to test the reply time-out. The
 * fixture removes stored agent secrets so the built-in ones apply unless a test stores its own.
 */
#include "console/admin/agents/AgentLink.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"
#include "tests/support/FakeAgent.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// Every exchange goes to this address; only the port changes between agents.
const QString LOOPBACK = QStringLiteral("127.0.0.1");

// Time that passes only as the link looks at its clock: each look moves it on by one step and lets
// the agent send one more byte of its reply. However the link's reads fall, a reply of many bytes
// then takes many looks, and so much time: the agent's pace is a byte per step.
class CPacedClock : public CClock
{
public:
    // While the object lives, every clock reading the link makes comes here; the destructor
    // removes it again at the end of each loop pass.
    CPacedClock(CFakeAgent& agent, std::uint64_t nStepMs) : m_agent(agent), m_nStepMs(nStepMs)
    {
        CClock::Install(this);
    }
    ~CPacedClock() override { CClock::Install(nullptr); }

    // Each look first cues the agent for one more byte and then moves time on. fetch_add returns
    // the old count, so adding the step gives the new one: with a step of 80 the first look
    // returns START plus 80.
    std::uint64_t TickCount() const override
    {
        m_agent.Cue();
        return m_nTicks.fetch_add(m_nStepMs) + m_nStepMs;
    }
    // This is the number of looks so far times the step.
    std::uint64_t Elapsed() const { return m_nTicks.load() - START; }

private:
    static constexpr std::uint64_t START = 1000000;
    CFakeAgent& m_agent;
    const std::uint64_t m_nStepMs;
    // Mutable so that the const TickCount can advance it.
    mutable std::atomic<std::uint64_t> m_nTicks{START};
};

class AgentLinkTest : public ::testing::Test
{
protected:
    // Removing both values makes the link use its built-in secrets, which the fixture's agent
    // shares. If the product key cannot be opened, there is nothing to remove.
    void SetUp() override
    {
        CRegKey key;
        if (key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_ALL_ACCESS) ==
            ERROR_SUCCESS) {
            key.DeleteValue(u"AgentKeyText");
            key.DeleteValue(u"AgentIV");
        }
        ASSERT_TRUE(m_agent.Start());
    }

    QString Port() const { return m_agent.PortText(); }

    struct STATUS_RESULT
    {
        BOOL bOk = FALSE;
        QString strTargets, strMessages, strLastMessage, strStarted, strStatus;
    };
    // On failure the exchange leaves its error text in strStatus, which the broken-reply tests
    // compare.
    STATUS_RESULT QueryStatus() const
    {
        STATUS_RESULT r;
        r.bOk = m_link.QueryAgentStatus(LOOPBACK, Port(), r.strTargets, r.strMessages, r.strLastMessage,
                                        r.strStarted, r.strStatus);
        return r;
    }

    // The password holds a non-ASCII letter and a blank, so the request shows how both travel.
    // Target 2 stays empty and is still sent as an empty piece.
    static AGENT_TARGETS Targets()
    {
        AGENT_TARGETS targets;
        targets.strUserName = QStringLiteral("svc-logs");
        targets.strPassword = QStringLiteral("p\u00E4ss w0rd");
        targets.strTarget1 = QStringLiteral("10.1.1.5:514");
        targets.strTarget3 = QStringLiteral("loghost:7000");
        return targets;
    }

    CFakeAgent m_agent;
    CAgentLink m_link;
};

TEST_F(AgentLinkTest, StatusQueryReadsPlainAndEncryptedReplies)
{
    // Five pieces separated by TABs; the letter after "{{VQT" picks the output each piece fills.
    const QByteArray text = CFakeAgent::Utf16(
        QStringLiteral("{{VQTT:10.1.1.5:514\t{{VQTM:1234\t{{VQTL:14.12.2026 02:10:00\t{{VQTR:13.12.2026 "
                       "08:00:00\t{{VQTS:Running"));
    // The same text is read plain and encrypted. Throughout the file the third ReplyFrame argument
    // is 1 for UTF-16 texts and 0 for 8-bit ones, and a result of 0 does not fail a status query.
    for (const bool bEncrypted : {false, true}) {
        m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_STATUS, bEncrypted, 1, 0, text));
        const STATUS_RESULT r = QueryStatus();
        EXPECT_TRUE(r.bOk) << r.strStatus.toStdString();
        EXPECT_EQ(r.strTargets, QStringLiteral("10.1.1.5:514"));
        EXPECT_EQ(r.strMessages, QStringLiteral("1234"));
        EXPECT_EQ(r.strLastMessage, QStringLiteral("14.12.2026 02:10:00"));
        EXPECT_EQ(r.strStarted, QStringLiteral("13.12.2026 08:00:00"));
        EXPECT_EQ(r.strStatus, QStringLiteral("Running"));
    }
    // Each exchange has its connection; the request is the bare 20-byte header.
    const QList<CFakeAgent::Request> requests = m_agent.Requests();
    ASSERT_EQ(requests.size(), 2);
    for (const CFakeAgent::Request& request : requests) {
        // A status request carries no text: frame and length field are both 20 bytes, and the type
        // is 3.
        EXPECT_EQ(request.frame.size(), 20);
        EXPECT_EQ(request.nLength, 20u);
        EXPECT_EQ(request.nType, 3u);
        EXPECT_TRUE(request.bMagicOk);
        EXPECT_TRUE(request.bChecksumOk);
    }
}

TEST_F(AgentLinkTest, StatusWithoutStatusPieceKeepsTheProgressText)
{
    // The text is 8-bit and "junk" after the TAB is ignored. Without an S piece, strStatus keeps
    // the progress text the link wrote on the way.
    m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_STATUS, false, 0, 0, QByteArray("{{VQTT:a:1\tjunk")));
    const STATUS_RESULT r = QueryStatus();
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(r.strTargets, QStringLiteral("a:1"));
    EXPECT_EQ(r.strStatus, Format("Sent 20 bytes to 127.0.0.1:%u", m_agent.Port()));
}

TEST_F(AgentLinkTest, SetTargetsSendsAllPiecesEncryptedAndReturnsTheAgentsResult)
{
    struct
    {
        bool bEncrypted;
        std::uint32_t nTextFlag;
        std::uint32_t nResult;
        QByteArray text;
        BOOL bExpected;
        QString strExpected;
    } const CASES[] = {
        {true, 1, 1, CFakeAgent::Utf16(QStringLiteral("Targets set")), TRUE, QStringLiteral("Targets set")},
        {false, 0, 0, QByteArray("Logon failure f\xFCr svc-logs"), FALSE,
         QStringLiteral("Logon failure f\u00FCr svc-logs")},
    };
    // The call's result follows the agent's result field, 1 giving TRUE and 0 FALSE, and the
    // agent's text comes back either way; the 8-bit case shows \xFC read as ü.
    for (const auto& c : CASES) {
        m_agent.SetReply(
            m_agent.ReplyFrame(MSG_AGENT_SET_TARGETS, c.bEncrypted, c.nTextFlag, c.nResult, c.text));
        QString strResult;
        EXPECT_EQ(m_link.SendSetTargets(LOOPBACK, Port(), Targets(), strResult), c.bExpected);
        EXPECT_EQ(strResult, c.strExpected);
    }

    const QString strText =
        Format("{{VQTO:%s on %s\t{{VQTU:svc-logs\t{{VQTP:p\u00E4ss w0rd\t{{VQT1:10.1.1.5:514\t"
               "{{VQT2:\t{{VQT3:loghost:7000",
               Hosts::CurrentUserName(), Hosts::LocalComputerName());
    // The text area holds the UTF-16 text and its NUL, rounded up to a multiple of 8 bytes. A text
    // of 100 characters needs 202 bytes, and (202 + 7) / 8 * 8 gives 208, so the length field must
    // be 28 + 208 = 236.
    const qsizetype nArea = (2 * (strText.size() + 1) + 7) / 8 * 8;
    for (const CFakeAgent::Request& request : m_agent.Requests()) {
        EXPECT_EQ(request.nType, 4u);
        EXPECT_EQ(request.nLength, static_cast<std::uint32_t>(28 + nArea));
        EXPECT_TRUE(request.bMagicOk);
        EXPECT_TRUE(request.bChecksumOk);
        // The eight bytes between the header and the text are zeros.
        EXPECT_EQ(request.frame.sliced(20, 8), QByteArray(8, '\0'));
        EXPECT_EQ(request.strText, strText);
        // The padding after the NUL is zeros, and the password is nowhere in the clear.
        EXPECT_EQ(request.textArea.sliced(2 * (strText.size() + 1)),
                  QByteArray(nArea - 2 * (strText.size() + 1), '\0'));
        // chopped(2) drops Utf16's last two bytes, so only the four characters are looked for
        // anywhere in the frame.
        EXPECT_FALSE(request.frame.contains(CFakeAgent::Utf16(QStringLiteral("w0rd")).chopped(2)));
    }
}

TEST_F(AgentLinkTest, ShowLogfileReadsALogOfManyReads)
{
    QString strLog;
    // 4000 lines of 20 characters make 80,000 characters, or 160,000 bytes as UTF-16.
    for (int i = 0; i < 4000; ++i)
        strLog += Format("%05d agent line \u20AC\r\n", i);
    struct
    {
        bool bEncrypted;
        std::uint32_t nTextFlag;
        QByteArray text;
        QString strExpected;
    } const CASES[] = {
        {true, 1, CFakeAgent::Utf16(strLog), strLog},
        {false, 0, QByteArray("ANSI log \x80\r\n"), QStringLiteral("ANSI log \u20AC\r\n")},
    };
    // In the 8-bit case \x80 must come back as the euro sign, so 8-bit text is read as ANSI text,
    // not as Latin-1.
    for (const auto& c : CASES) {
        m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, c.bEncrypted, c.nTextFlag, 1, c.text));
        QString strText;
        QString strError;
        EXPECT_TRUE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError)) << strError.toStdString();
        EXPECT_EQ(strText, c.strExpected);
    }
    const QList<CFakeAgent::Request> requests = m_agent.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].nType, 7u);
    EXPECT_TRUE(requests[0].bChecksumOk);
    // The log request carries only the O piece, the current user on this computer.
    EXPECT_EQ(requests[0].strText,
              Format("{{VQTO:%s on %s", Hosts::CurrentUserName(), Hosts::LocalComputerName()));
}

TEST_F(AgentLinkTest, AnAgentThatRefusesItsLogGivesItsReasonAndNoError)
{
    m_agent.SetReply(
        m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 0, CFakeAgent::Utf16("<b>Access denied</b>")));
    QString strText;
    QString strError = QStringLiteral("stale");
    // A result of 0 makes ShowLogfile return false. strText still holds the agent's reason, and
    // strError is emptied even of an old value.
    EXPECT_FALSE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError));
    EXPECT_EQ(strText, "<b>Access denied</b>");
    EXPECT_TRUE(strError.isEmpty()) << "the window tells a refusal from a failure by the error text";
}

TEST_F(AgentLinkTest, AReplySplitByteByByteIsReadWhole)
{
    // AnswerBytes sends the reply one byte at a time, so the link must join many reads for both
    // the header and the body.
    m_agent.SetBehaviour(CFakeAgent::Behaviour::AnswerBytes);
    m_agent.SetReply(
        m_agent.ReplyFrame(MSG_AGENT_STATUS, true, 1, 0, CFakeAgent::Utf16(QStringLiteral("{{VQTS:ok"))));
    const STATUS_RESULT r = QueryStatus();
    EXPECT_TRUE(r.bOk) << r.strStatus.toStdString();
    EXPECT_EQ(r.strStatus, QStringLiteral("ok"));

    m_agent.SetReply(
        m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 1, CFakeAgent::Utf16(QStringLiteral("tail"))));
    QString strText;
    QString strError;
    EXPECT_TRUE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError)) << strError.toStdString();
    EXPECT_EQ(strText, QStringLiteral("tail"));
}

TEST_F(AgentLinkTest, ASteadyReplyIsReadWholeAndATricklingOneIsCut)
{
    using namespace std::chrono_literals;
    // A reply of nLength bytes in all (header included) with a log text of x's.
    const auto LogReply = [this](int nLength) {
        // The bytes after the text offset are spent two per character, keeping one character's
        // worth back, so the frame comes out at exactly nLength bytes, as the ASSERT in the loop
        // checks.
        const int nChars = (nLength - static_cast<int>(MessageFrame::TEXT_OFFSET)) / 2 - 1;
        return m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, false, 1, 1,
                                  CFakeAgent::Utf16(QString(nChars, QChar(u'x'))));
    };
    const std::uint64_t nTimeoutMs = CAgentLink::TIMEOUT_SECONDS * 1000;
    struct
    {
        const char* pWhat;
        std::uint64_t nStepMs; // the agent's time for one byte
        int nLength;
        bool bRead;
    } const CASES[] = {
        // Twenty seconds in all, well over the time-out; never a pause near it.
        {"250 bytes at 80 ms a byte", 80, 250, true},
        {"4,000 bytes at 80 ms a byte", 80, 4000, true},
        // Each byte inside the time-out, the whole far beyond what its length allows.
        {"250 bytes at 9 s a byte", 9000, 250, false},
        {"4,000 bytes at 1 s a byte", 1000, 4000, false},
    };
    for (const auto& c : CASES) {
        const QByteArray reply = LogReply(c.nLength);
        ASSERT_EQ(reply.size(), c.nLength) << c.pWhat;
        // An agent of its own: one that was cut would still wait to send the rest of its reply.
        CFakeAgent agent;
        ASSERT_TRUE(agent.Start());
        agent.SetBehaviour(CFakeAgent::Behaviour::AnswerOnCue);
        agent.SetReply(reply);
        // Declared after the agent, so it is destroyed first. While it lives, each clock reading
        // during ShowLogfile lets the agent send one byte.
        const CPacedClock clock(agent, c.nStepMs);

        QString strText;
        QString strError;
        const BOOL bOk = m_link.ShowLogfile(LOOPBACK, agent.PortText(), strText, strError);
        const int nSent = agent.BytesSentOnCue();
        // The bound of a reply: the time-out and a tenth of a second per byte.
        const std::uint64_t nBoundMs = nTimeoutMs + static_cast<std::uint64_t>(c.nLength) * 100;
        if (c.bRead) {
            EXPECT_TRUE(bOk) << c.pWhat << ": " << strError.toStdString();
            EXPECT_EQ(strText.size(), (c.nLength - static_cast<int>(MessageFrame::TEXT_OFFSET)) / 2 - 1)
                << c.pWhat;
            // More time than the time-out passed, so the link did not cut the reply at one overall
            // time-out.
            EXPECT_GT(clock.Elapsed(), nTimeoutMs) << c.pWhat;
        } else {
            EXPECT_FALSE(bOk) << c.pWhat;
            EXPECT_EQ(strError, QStringLiteral("Connection timed out.")) << c.pWhat;
            EXPECT_TRUE(strText.isEmpty()) << c.pWhat;
            // Cut by the bound (the header has one of its own, by the same rule), with the reply
            // still coming: a reader that waited only for each byte would read it whole.
            EXPECT_LE(clock.Elapsed(), nBoundMs + 2 * c.nStepMs) << c.pWhat;
            // Fewer bytes sent than the reply holds shows the cut came while the agent still had
            // bytes to give.
            EXPECT_LT(nSent, reply.size()) << c.pWhat;
        }
    }
}

TEST_F(AgentLinkTest, TargetsThatWouldSplitOrAddAPieceAreRefusedBeforeSending)
{
    struct
    {
        QString AGENT_TARGETS::*pField;
        QString strValue;
        QString strError;
    } const CASES[] = {
        {&AGENT_TARGETS::strUserName, QStringLiteral("svc\tlogs"), QStringLiteral("The user name")},
        {&AGENT_TARGETS::strPassword, QStringLiteral("secret\r\n"), QStringLiteral("The password")},
        {&AGENT_TARGETS::strPassword, QStringLiteral("x{{VQT1:10.6.6.6:514"), QStringLiteral("The password")},
        {&AGENT_TARGETS::strTarget1, QStringLiteral("10.1.1.5:514\n"), QStringLiteral("Target 1")},
        {&AGENT_TARGETS::strTarget2, QStringLiteral("{{VQTU:root"), QStringLiteral("Target 2")},
        {&AGENT_TARGETS::strTarget3, QStringLiteral("a\rb"), QStringLiteral("Target 3")},
    };
    m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_SET_TARGETS, true, 1, 1,
                                        CFakeAgent::Utf16(QStringLiteral("Targets set"))));
    for (const auto& c : CASES) {
        AGENT_TARGETS targets = Targets();
        // The member pointer picks which field of an otherwise valid set gets the bad value.
        targets.*c.pField = c.strValue;
        QString strResult;
        EXPECT_FALSE(m_link.SendSetTargets(LOOPBACK, Port(), targets, strResult)) << c.strError.toStdString();
        EXPECT_EQ(strResult, c.strError + QStringLiteral(" must not hold a TAB, a line break or \"{{VQT\"."));
    }
    // No case reached the agent, so the check runs before connecting.
    EXPECT_EQ(m_agent.Connections(), 0);

    // "{{VQ" alone, braces and other blanks are no harm.
    AGENT_TARGETS targets = Targets();
    // A blank between braces breaks the marker, so the value passes and travels unchanged between
    // its TABs.
    targets.strPassword = QStringLiteral("{{VQ} x{ {VQT");
    QString strResult;
    EXPECT_TRUE(m_link.SendSetTargets(LOOPBACK, Port(), targets, strResult)) << strResult.toStdString();
    ASSERT_EQ(m_agent.Requests().size(), 1);
    EXPECT_TRUE(m_agent.Requests()[0].strText.contains(QStringLiteral("\t{{VQTP:{{VQ} x{ {VQT\t")));
}

TEST_F(AgentLinkTest, BrokenRepliesFailEveryExchange)
{
    const QByteArray statusReply =
        m_agent.ReplyFrame(MSG_AGENT_STATUS, false, 1, 0, CFakeAgent::Utf16("{{VQTS:x"));
    QByteArray badChecksum = statusReply;
    // Flipping the low bit of byte 30, past the header, leaves the length and type alone and
    // spoils only the checksum.
    badChecksum[30] = static_cast<char>(badChecksum[30] ^ 0x01);
    QByteArray badMagic = statusReply;
    // Byte 7 lies before the length field at offset 8, so only the magic changes.
    badMagic[7] = 'X';
    // A header that announces more than the bound, and nothing after it.
    QByteArray tooLong = statusReply.first(20);
    MessageFrame::WriteUInt32(tooLong, 8, MessageFrame::MAX_FRAME_LENGTH + 1);
    // An encrypted reply of 33 bytes: 13 bytes after the header.
    QByteArray odd = statusReply.first(33);
    MessageFrame::WriteUInt32(odd, 8, 33);
    MessageFrame::WriteUInt32(odd, 12, 0);
    MessageFrame::WriteUInt32(odd, 16, MSG_AGENT_STATUS | MSG_ENCRYPTED);
    // The checksum field is zeroed before Checksum reads the frame, and the result is then written
    // into that field.
    MessageFrame::WriteUInt32(odd, 12, MessageFrame::Checksum(odd));
    // A header that promises more than comes before the agent closes.
    const QByteArray cut = statusReply.first(statusReply.size() - 4);
    // Well formed, but of a type that answers none of the requests.
    const QByteArray alarm = m_agent.ReplyFrame(MSG_ALARM_RECORD, false, 1, 1, CFakeAgent::Utf16("{{VQTS:x"));

    const QString INVALID = QStringLiteral("Invalid reply");
    struct
    {
        const char* pWhat;
        CFakeAgent::Behaviour behaviour;
        QByteArray reply;
        QString strError;
    } const CASES[] = {
        {"wrong checksum", CFakeAgent::Behaviour::Answer, badChecksum, INVALID},
        {"wrong magic", CFakeAgent::Behaviour::Answer, badMagic, INVALID},
        {"wrong type", CFakeAgent::Behaviour::Answer, alarm, INVALID},
        // Refused from the header alone: the connection stays open, so reading on would time out.
        {"too long", CFakeAgent::Behaviour::Answer, tooLong, INVALID},
        {"body of 13 bytes", CFakeAgent::Behaviour::Answer, odd, INVALID},
        {"closed without a word",
         CFakeAgent::Behaviour::Close,
         {},
         QStringLiteral("Error peaking incoming message")},
        {"closed inside the header", CFakeAgent::Behaviour::Close, statusReply.first(12),
         QStringLiteral("Error peaking incoming message")},
        {"closed inside the body", CFakeAgent::Behaviour::Close, cut,
         QStringLiteral("Error reading incoming message")},
        {"silent", CFakeAgent::Behaviour::Silent, {}, QStringLiteral("Connection timed out.")},
        {"header, then silent", CFakeAgent::Behaviour::Answer, cut, QStringLiteral("Connection timed out.")},
    };
    for (const auto& c : CASES) {
        // Only an agent that stays silent is given a short time; the others answer at once, and a
        // reader that waited for them anyway would end in the time-out's text.
        const bool bSilent = c.strError == QStringLiteral("Connection timed out.");
        m_link.SetReplyTimeout(bSilent ? std::chrono::milliseconds(300)
                                       : std::chrono::milliseconds(CAgentLink::TIMEOUT_SECONDS * 1000));
        m_agent.SetBehaviour(c.behaviour);
        m_agent.SetReply(c.reply);
        const STATUS_RESULT r = QueryStatus();
        EXPECT_FALSE(r.bOk) << c.pWhat;
        EXPECT_EQ(r.strStatus, c.strError) << c.pWhat;

        QString strText;
        QString strError;
        EXPECT_FALSE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError)) << c.pWhat;
        EXPECT_EQ(strError, c.strError) << c.pWhat;
        QString strResult;
        EXPECT_FALSE(m_link.SendSetTargets(LOOPBACK, Port(), Targets(), strResult)) << c.pWhat;
        EXPECT_EQ(strResult, c.strError) << c.pWhat;
    }
    // Three exchanges per case, each on its own connection, including those refused from the
    // header alone.
    EXPECT_EQ(m_agent.Connections(), 3 * static_cast<int>(std::size(CASES)));
}

TEST_F(AgentLinkTest, AReplyOfAnotherExchangeIsInvalid)
{
    // A set-targets reply does not answer a status query, so it is refused and no output is
    // filled.
    m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_SET_TARGETS, true, 1, 1, CFakeAgent::Utf16("{{VQTS:x")));
    const STATUS_RESULT r = QueryStatus();
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.strStatus, QStringLiteral("Invalid reply"));
    EXPECT_TRUE(r.strTargets.isEmpty());

    QString strText;
    QString strError;
    EXPECT_FALSE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError));
    EXPECT_EQ(strError, QStringLiteral("Invalid reply"));
    EXPECT_TRUE(strText.isEmpty());

    m_agent.SetReply(m_agent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 1, CFakeAgent::Utf16("log")));
    QString strResult;
    EXPECT_FALSE(m_link.SendSetTargets(LOOPBACK, Port(), Targets(), strResult));
    EXPECT_EQ(strResult, QStringLiteral("Invalid reply"));
}

TEST_F(AgentLinkTest, ConnectFailuresSayWhatFailed)
{
    // A port where nothing listens, for the refused case.
    const std::uint16_t nUnused = CFakeAlarmListener::UnusedPort();
    struct
    {
        QString strAddress;
        QString strPort;
        QString strError;
    } const CASES[] = {
        {QString(), QStringLiteral("7257"), QStringLiteral("Address / Port not known")},
        {LOOPBACK, QString(), QStringLiteral("Address / Port not known")},
        {LOOPBACK, Format("%u", nUnused),
         Format("Error connecting to 127.0.0.1 port %u - Connection refused.", nUnused)},
        // Cut to 16 bits this would be another port; it is refused as it stands.
        {LOOPBACK, Format("%u", 65536u + m_agent.Port()),
         Format("Error connecting to 127.0.0.1 port %u - Cannot assign requested address.",
                65536u + m_agent.Port())},
        {LOOPBACK, QStringLiteral("x7257"),
         QStringLiteral("Error connecting to 127.0.0.1 port 0 - Cannot assign requested address.")},
    };
    for (const auto& c : CASES) {
        // Starting from 42 shows that Connect writes INVALID_SOCKET on every failure.
        SOCKET socket = 42;
        QString strError;
        EXPECT_FALSE(m_link.Connect(c.strAddress, c.strPort, socket, strError)) << c.strError.toStdString();
        EXPECT_EQ(socket, INVALID_SOCKET);
        EXPECT_EQ(strError, c.strError);
    }
    // The out-of-range port would wrap to the agent's port, yet no case reached the agent.
    EXPECT_EQ(m_agent.Connections(), 0);

    SOCKET socket = INVALID_SOCKET;
    QString strError;
    EXPECT_FALSE(
        m_link.Connect(QStringLiteral("no-such-agent.invalid"), QStringLiteral("7257"), socket, strError));
    EXPECT_TRUE(strError.startsWith(QStringLiteral("Error getting host info for no-such-agent.invalid - ")))
        << strError.toStdString();

    // The port text's leading digits count.
    ASSERT_TRUE(m_link.Connect(LOOPBACK, m_agent.PortText() + QStringLiteral(" (agent)"), socket, strError));
    CloseSocket(socket);
}

TEST(AgentLinkSendTest, ACallThatTakesPartContinuesWhereItStopped)
{
    // A peer that reads nothing: the first call hands over what the buffers take and stops at the
    // send time-out; the next call starts after those bytes and finds no room at all.
    SOCKET console = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
    ASSERT_TRUE(CreateLoopbackPair(console, peer));
    const int nTimeoutMs = 50;
    ASSERT_EQ(SetSocketOption(console, SocketOption::SendTimeout, &nTimeoutMs, sizeof(nTimeoutMs)), 0);
    // 16 MiB with each byte set from its position, so the prefix comparison below catches lost or
    // repeated bytes.
    QByteArray message(16 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>(i * 7);

    const CAgentLink link;
    QString strError;
    // Keeps the socket number for the expected error text.
    const SOCKET sent = console;
    EXPECT_FALSE(link.SendBuffer(console, LOOPBACK, 7257, strError, message));

    // What the system took is delivered before the end of the connection.
    CloseSocket(console);
    QByteArray received;
    char buffer[65536];
    // Reads until the closed connection ends the stream.
    for (int nRead; (nRead = ReceiveSocket(peer, buffer, sizeof(buffer))) > 0;)
        received.append(buffer, nRead);
    ASSERT_GT(received.size(), 0);
    ASSERT_LT(received.size(), message.size());
    EXPECT_EQ(received, message.first(received.size()));
    // The error counts the bytes left unsent, the 16 MiB minus what the peer received, and names
    // the socket.
    EXPECT_EQ(strError,
              Format("Error sending %u bytes to socket %u - Connection timed out.",
                     static_cast<unsigned>(message.size() - received.size()), static_cast<unsigned>(sent)));
    CloseSocket(peer);
}

class AgentLinkSecretsTest : public AgentLinkTest
{
protected:
    // Stores the plain value under the product key as machine-scope protected data, with no user
    // prompt.
    void SetProtected(const char* pName, const QByteArray& plain)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY)), ERROR_SUCCESS);
        QByteArray protectedData;
        ASSERT_TRUE(
            CryptProtectData(plain, CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, protectedData));
        ASSERT_EQ(key.SetValue(QString::fromLatin1(pName), REG_BINARY, protectedData), ERROR_SUCCESS);
    }
};

TEST_F(AgentLinkSecretsTest, AgentsGivenOtherSecretsAreServedWithThem)
{
    // The IV is stored as 16 hex digits of text; the agent gets the same 8 bytes, 00 through 77.
    SetProtected(CAgentSecrets::KEY_TEXT_VALUE, "SiteKey0042");
    SetProtected(CAgentSecrets::IV_VALUE, "0011223344556677");
    CFakeAgent siteAgent;
    siteAgent.SetSecrets("SiteKey0042", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    ASSERT_TRUE(siteAgent.Start());
    siteAgent.SetReply(
        siteAgent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 1, CFakeAgent::Utf16("site log")));

    QString strText;
    QString strError;
    EXPECT_TRUE(m_link.ShowLogfile(LOOPBACK, siteAgent.PortText(), strText, strError))
        << strError.toStdString();
    EXPECT_EQ(strText, QStringLiteral("site log"));
    ASSERT_EQ(siteAgent.Requests().size(), 1);
    EXPECT_TRUE(siteAgent.Requests()[0].strText.startsWith(QStringLiteral("{{VQTO:")));

    // An agent with the built-in secrets cannot read that request.
    m_agent.SetReply(siteAgent.ReplyFrame(MSG_AGENT_SHOW_LOGFILE, true, 1, 1, CFakeAgent::Utf16("x")));
    // The result is ignored here; only what the fixture's agent could read matters.
    m_link.ShowLogfile(LOOPBACK, Port(), strText, strError);
    ASSERT_EQ(m_agent.Requests().size(), 1);
    // Without the O piece at its start, the agent could not read the request encrypted with the
    // site secrets.
    EXPECT_FALSE(m_agent.Requests()[0].strText.startsWith(QStringLiteral("{{VQTO:")));
}

TEST_F(AgentLinkSecretsTest, UnusableSecretsStopTheExchangeBeforeItConnects)
{
    // A value that is not hex stops all three exchanges with the same text, before any connection.
    SetProtected(CAgentSecrets::IV_VALUE, "not hex at all!!");
    const QString strExpected = QStringLiteral("AgentIV must hold 16 hexadecimal digits");
    QString strResult;
    EXPECT_FALSE(m_link.SendSetTargets(LOOPBACK, Port(), Targets(), strResult));
    EXPECT_EQ(strResult, strExpected);
    QString strText;
    QString strError;
    EXPECT_FALSE(m_link.ShowLogfile(LOOPBACK, Port(), strText, strError));
    EXPECT_EQ(strError, strExpected);
    const STATUS_RESULT r = QueryStatus();
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.strStatus, strExpected);
    EXPECT_EQ(m_agent.Connections(), 0);

    // The link's own cipher calls refuse too, and leave the data alone.
    QByteArray data(16, 'd');
    // EncryptBody returns false and leaves the 16 bytes as they were.
    EXPECT_FALSE(m_link.EncryptBody(MSG_AGENT_SET_TARGETS, data.data(), data.size()));
    EXPECT_EQ(data, QByteArray(16, 'd'));
}

} // namespace
