#include "console/admin/alarms/AlarmSender.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketHooks.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>

namespace {

const QString ALARMS = QString::fromUtf16(ALARMS_KEY);

// The frame as the alarms service expects it, built byte by byte from the lines.
QByteArray ExpectedFrame(const QStringList& astrLines)
{
    auto put16 = [](QByteArray& bytes, char16_t c) {
        bytes.append(static_cast<char>(c & 0xFF));
        bytes.append(static_cast<char>(c >> 8));
    };
    auto put32 = [](QByteArray& bytes, std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    };
    QByteArray text;
    for (const QString& strLine : astrLines) {
        for (const QChar c : strLine)
            put16(text, c.unicode());
        put16(text, 0);
    }
    put16(text, 0);

    QByteArray frame("\xC0\xDE\xFE\xED\xC0\xDE\xFE\xED", 8);
    put32(frame, static_cast<std::uint32_t>(text.size() + 60));
    put32(frame, 0); // checksum, below
    put32(frame, 20);
    put32(frame, 1); // UTF-16 text
    put32(frame, 0);
    frame += text;
    frame += "End Of Record";
    frame.append(19, '\0');
    std::uint32_t nSum = 0;
    for (const char c : frame)
        nSum += static_cast<std::uint8_t>(c);
    QByteArray checksum;
    put32(checksum, nSum);
    frame.replace(12, 4, checksum);
    return frame;
}

class AlarmSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAlarmSender::ResetConnection();
        m_registry.Open(CRegKey::LocalMachine(), ALARMS, QString::fromUtf16(ALARMS_VOLATILE_KEY));
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::LocalMachine(), ALARMS, KEY_ALL_ACCESS), ERROR_SUCCESS);
        key.DeleteValue(u"AlarmAddress");
        key.DeleteValue(u"AlarmPort");
    }
    void TearDown() override { CAlarmSender::ResetConnection(); }

    void SetPort(std::uint16_t nPort) { SetPortText(Format("%u", nPort)); }
    void SetPortText(const QString& strPort) { m_registry.SetString("AlarmPort", strPort, TRUE); }

    // One Syslog record with a single field.
    static void SendOne(const QString& strValue = QStringLiteral("disk full"))
    {
        CAlarmSender sender(ALARM_CLASS_SYSLOG);
        sender.AddField(QStringLiteral("FLD_MESSAGE"), strValue);
        sender.Send();
    }

    // Records keyed 1 to nCount, sent ahead as the rows of a batch are, then the batch's end. The
    // record keyed nLarge carries strLarge as its message.
    static void SendBatch(int nCount, int nLarge = 0, const QString& strLarge = {})
    {
        for (int i = 1; i <= nCount; ++i) {
            CAlarmSender sender(ALARM_CLASS_SYSLOG);
            sender.AddField(QStringLiteral("FLD_PRIME_KEY"), static_cast<DWORD>(i));
            sender.AddField(QStringLiteral("FLD_MESSAGE"),
                            i == nLarge ? strLarge : QStringLiteral("Failed password for root"));
            sender.SendAhead();
        }
        CAlarmSender::Drain();
    }

    QStringList Established(std::uint16_t nPort,
                            const QString& strAddress = QStringLiteral("localhost")) const
    {
        return {Format("Alarms service connection with %s:%u established", strAddress, nPort), "---"};
    }

    // The first record dropped after an attempt refused at the fake clock's start, noon.
    static QStringList HoldOffStarted(unsigned nPort)
    {
        return {
            Format("Alarms service at localhost:%u could not be reached at 1/15/2026 12:00:00 PM -", nPort),
            Format("Error connecting to localhost port %u - Connection refused.", nPort),
            "Alarm records are dropped until 1/15/2026 12:02:00 PM: no new connection is tried for 120 "
            "seconds after a failed one.",
            "---"};
    }
    static QStringList HoldOffOver(unsigned nDropped)
    {
        return {Format("%u alarm records were dropped during the hold-off from 1/15/2026 12:00:00 PM to "
                       "1/15/2026 12:02:00 PM.",
                       nDropped),
                "---"};
    }

    // The log's times are the user's short date and time.
    const CLocaleScope m_locale{QStringLiteral("en_US")};
    CFakeClock m_clock;
    CCapturedLog m_log;
    CRegistry m_registry;
};

} // namespace

TEST_F(AlarmSenderTest, FrameCarriesTheRecordLinesAndTheConnectionIsKept)
{
    const CLocaleScope locale(QStringLiteral("en_US"));
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());

    {
        CAlarmSender sender(ALARM_CLASS_SYSLOG);
        sender.SetFieldCount(4);
        sender.AddField(QStringLiteral("FLD_PRIME_KEY"), DWORD{42});
        sender.AddField(QStringLiteral("FLD_MESSAGE"), QStringLiteral("Plattenplatz knapp: 3 % übrig"));
        sender.AddField(QStringLiteral("FLD_TIMESTAMP"), TIMESTAMP_STRUCT{2024, 5, 5, 18, 7, 9, 0});
        sender.AddField(QStringLiteral("FLD_TIME_WRITTEN"), TIMESTAMP_STRUCT{}); // NULL in the row
        sender.Send();
    }
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    for (const LoggedLine& line : m_log.Lines())
        EXPECT_EQ(line.nType, LOG_ALARM);

    const QStringList astrExpected{
        "#++",
        "#",
        "#   Following data will be sent to the alarms service",
        "#   for futher processing.",
        "#",
        "#   Alarms class = 'Corvane: Syslog'",
        "#",
        "#--",
        "CLASS=1",
        "FROM=Tarvex Test Console version 2.5.1 build 4711, Copyright © 2026 Tarvex AG",
        Format("TIME=%u", static_cast<unsigned>(m_clock.Now().toSecsSinceEpoch())),
        "FIELD=FLD_PRIME_KEY",
        "VALUE=42",
        "FIELD=FLD_MESSAGE",
        "VALUE=Plattenplatz knapp: 3 % übrig",
        "FIELD=FLD_TIMESTAMP",
        "VALUE=5/5/2024 6:07:09 PM",
        "FIELD=FLD_TIME_WRITTEN",
        "VALUE=",
        "EOR",
    };
    ASSERT_EQ(listener.Frames().size(), 1);
    EXPECT_EQ(listener.Frames()[0], ExpectedFrame(astrExpected));

    // The next record goes over the same connection; OpenVMS has no class name.
    m_clock.AdvanceSeconds(5);
    CAlarmSender vms(ALARM_CLASS_OPENVMS);
    vms.AddField(QStringLiteral("FLD_NODENAME"), QStringLiteral("VAX01"));
    vms.Send();
    ASSERT_EQ(listener.Frames().size(), 2);
    const QStringList astrVms = listener.Records()[1];
    EXPECT_EQ(astrVms.mid(5, 1), QStringList{"#   Alarms class = ''"});
    EXPECT_EQ(astrVms.mid(8),
              (QStringList{"CLASS=4", astrExpected[9],
                           Format("TIME=%u", static_cast<unsigned>(m_clock.Now().toSecsSinceEpoch())),
                           "FIELD=FLD_NODENAME", "VALUE=VAX01", "EOR"}));
    EXPECT_EQ(listener.Connections(), 1);
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
}

TEST_F(AlarmSenderTest, FrameLargerThanOneSendIsAcknowledgedAsOneMessage)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    listener.SetAnswer(CFakeAlarmListener::Answer::SplitAck); // the acknowledgement takes two reads
    SetPort(listener.Port());

    const QString strBig = QString(100000, u'x') + QStringLiteral("Ω end");
    SendOne(strBig);

    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    ASSERT_EQ(listener.Frames().size(), 1);
    const QByteArray frame = listener.Frames()[0];
    EXPECT_GT(frame.size(), CAlarmSender::MAX_SEND_CHUNK * 6);
    const QStringList astrLines = CFakeAlarmListener::RecordLines(frame);
    EXPECT_EQ(astrLines.mid(astrLines.size() - 2), (QStringList{"VALUE=" + strBig, "EOR"}));
    EXPECT_EQ(frame, ExpectedFrame(astrLines));

    // Still connected: the next record goes the same way.
    SendOne();
    EXPECT_EQ(listener.Frames().size(), 2);
    EXPECT_EQ(listener.Connections(), 1);
}

TEST_F(AlarmSenderTest, NoAttemptFor120SecondsAfterAFailedOneAndTheDroppedRecordsAreLogged)
{
    const std::uint16_t nPort = CFakeAlarmListener::UnusedPort();
    ASSERT_NE(nPort, 0);
    SetPort(nPort);

    // The one attempt, refused: its record is the first dropped, and says so at once.
    SendOne();
    EXPECT_FALSE(CAlarmSender::IsConnected());
    EXPECT_EQ(m_log.Texts(), HoldOffStarted(nPort));

    // The service comes up, but the hold-off keeps the sender away from it; no more lines.
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start(nPort));
    m_clock.AdvanceSeconds(60);
    SendOne();
    m_clock.AdvanceSeconds(59);
    SendOne();
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_EQ(m_log.Texts(), HoldOffStarted(nPort));

    // 120 seconds after the failed attempt: the records dropped during the hold-off are counted
    // once (not blamed on the refusal: the service listened for most of them), then the record
    // goes through.
    m_clock.AdvanceSeconds(1);
    m_log.Clear();
    SendOne(QStringLiteral("after the hold-off"));
    EXPECT_EQ(m_log.Texts(), HoldOffOver(3) + Established(nPort));
    ASSERT_EQ(listener.Frames().size(), 1);
    EXPECT_TRUE(listener.Records()[0].contains("VALUE=after the hold-off"));
}

TEST_F(AlarmSenderTest, PortBeyondTheTcpRangeIsNotCutToAnotherPort)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    const unsigned nWrapped = listener.Port() + 65536u; // would be the listener's port in 16 bits
    SetPortText(Format("%u", nWrapped));

    SendOne();
    EXPECT_EQ(listener.Connections(), 0);
    const QString strError =
        Format("Error connecting to localhost port %u - Cannot assign requested address.", nWrapped);
    EXPECT_EQ(m_log.Texts().value(1), strError);

    // A service that is still out of reach after the hold-off starts the next one, logged anew.
    m_clock.AdvanceSeconds(CAlarmSender::HOLD_OFF_SECONDS);
    m_log.Clear();
    SendOne();
    EXPECT_EQ(listener.Connections(), 0);
    const QStringList astrLines = m_log.Texts();
    ASSERT_EQ(astrLines.size(), 6) << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines.mid(0, 2), HoldOffOver(1));
    EXPECT_EQ(
        astrLines[2],
        Format("Alarms service at localhost:%u could not be reached at 1/15/2026 12:02:00 PM -", nWrapped));
    EXPECT_EQ(astrLines[3], strError);
    EXPECT_EQ(astrLines[4],
              "Alarm records are dropped until 1/15/2026 12:04:00 PM: no new connection is tried for "
              "120 seconds after a failed one.");
}

TEST_F(AlarmSenderTest, PeerThatClosesWithoutAFullAckEndsTheConnection)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());
    m_registry.SetString("AlarmAddress", QStringLiteral("127.0.0.1"), TRUE);
    const QString strAt = Format("127.0.0.1:%u", listener.Port());

    SendOne();
    SendOne();
    struct
    {
        CFakeAlarmListener::Answer answer;
        unsigned nSentBefore;
    } const CASES[] = {
        {CFakeAlarmListener::Answer::Close, 2},    // reads the frame and closes
        {CFakeAlarmListener::Answer::ShortAck, 1}, // 12 bytes of the acknowledgement, then closes
    };
    int nConnections = 1;
    for (const auto& c : CASES) {
        m_log.Clear();
        listener.SetAnswer(c.answer);
        SendOne();
        EXPECT_EQ(m_log.Texts(), (QStringList{Format("Error sending alarm to %s -", strAt),
                                              "Error reading ACK from alarms service", "---",
                                              Format("Alarms service connection with %s closed -", strAt),
                                              Format("%u records were sent.", c.nSentBefore), "---"}));
        EXPECT_FALSE(CAlarmSender::IsConnected());

        // A closed connection starts no hold-off: the next record connects again at once.
        m_log.Clear();
        listener.SetAnswer(CFakeAlarmListener::Answer::Ack);
        SendOne();
        EXPECT_EQ(m_log.Texts(), Established(listener.Port(), QStringLiteral("127.0.0.1")));
        EXPECT_EQ(listener.Connections(), ++nConnections);
    }
}

TEST_F(AlarmSenderTest, SendFailureIsReportedWithoutReadingAnAck)
{
    CFakeAlarmListener listener;
    listener.SetReceiveBuffer(4096);
    ASSERT_TRUE(listener.Start());
    listener.SetAnswer(CFakeAlarmListener::Answer::ResetOnArrival);
    SetPort(listener.Port());

    // More than 64 sends of 32,768 bytes carry: the send fails either when the peer's reset
    // arrives or at the call limit. Both close the connection, so no acknowledgement is read.
    // A reset (the record was not read) sends it once more over a new connection, where it fails
    // the same way; the call limit is the sender's own, and the record is dropped at once.
    SendOne(QString(1100000, u'y'));
    QStringList astrLines = m_log.Texts();
    ASSERT_TRUE(astrLines.size() == 5 || astrLines.size() == 10) << astrLines.join('\n').toStdString();
    EXPECT_EQ(astrLines.mid(0, 2), Established(listener.Port()));
    if (astrLines.size() == 10) {
        EXPECT_EQ(astrLines[2], "The alarms service did not read 1 alarm records - they are sent again -");
        EXPECT_TRUE(astrLines[3].startsWith("Error sending 32768 bytes - ")) << astrLines[3].toStdString();
        EXPECT_EQ(astrLines.mid(4, 3), QStringList{"---"} + Established(listener.Port()));
        astrLines = astrLines.mid(5);
    }
    EXPECT_EQ(astrLines[2], Format("Error sending alarm to localhost:%u -", listener.Port()));
    EXPECT_TRUE(astrLines[3].startsWith("Error sending 32768 bytes - ") ||
                astrLines[3].startsWith("Failed to send "))
        << astrLines[3].toStdString();
    EXPECT_EQ(astrLines[4], "---");
    EXPECT_FALSE(CAlarmSender::IsConnected());

    m_log.Clear();
    listener.SetAnswer(CFakeAlarmListener::Answer::Ack);
    SendOne();
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
}

TEST_F(AlarmSenderTest, FrameThatSixtyFourSendsCannotCarryIsDropped)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());

    const QString strValue(CAlarmSender::MAX_SEND_CHUNK * CAlarmSender::MAX_SEND_CALLS / 2, u'z');
    CAlarmSender sender(ALARM_CLASS_SYSLOG);
    sender.AddField(QStringLiteral("FLD_MESSAGE"), strValue);
    const qsizetype nLength =
        sender.BuildFrame(static_cast<std::uint32_t>(m_clock.Now().toSecsSinceEpoch())).size();
    SendOne(strValue);
    const QStringList astrLines = m_log.Texts();
    ASSERT_EQ(astrLines.size(), 5) << astrLines.join('\n').toStdString();
    // The limit's own words, not those of a socket error that did not happen.
    const QString strPrefix = Format("Failed to send %d bytes to socket ", static_cast<int>(nLength));
    EXPECT_TRUE(astrLines[3].startsWith(strPrefix)) << astrLines[3].toStdString();
    EXPECT_EQ(astrLines[3].section(u':', 1),
              " An alarm record may take at most 64 send calls of 32768 bytes (2097152 bytes).");
    EXPECT_FALSE(CAlarmSender::IsConnected());
    EXPECT_TRUE(listener.Frames().isEmpty());
}

TEST_F(AlarmSenderTest, ChangedPortTakesEffectWhenTheConnectionIsNextOpened)
{
    CFakeAlarmListener first;
    CFakeAlarmListener second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    SetPort(first.Port());
    SendOne();

    SetPort(second.Port());
    SendOne();
    EXPECT_EQ(first.Frames().size(), 2);

    first.SetAnswer(CFakeAlarmListener::Answer::Close);
    SendOne();
    SendOne();
    EXPECT_EQ(first.Frames().size(), 3);
    EXPECT_EQ(second.Frames().size(), 1);
    EXPECT_EQ(m_log.Texts().mid(m_log.Texts().size() - 2), Established(second.Port()));
}

TEST_F(AlarmSenderTest, RecordsOfABatchGoAheadOfTheirAcknowledgements)
{
    // The service answers none of the first records before the last has come: a sender that
    // waited for each acknowledgement would wait in vain.
    constexpr int RECORDS = 300;
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    listener.SetAnswer(CFakeAlarmListener::Answer::Hold);
    listener.SetAnswerFor(RECORDS, CFakeAlarmListener::Answer::Ack);
    SetPort(listener.Port());

    SendBatch(RECORDS);
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    ASSERT_EQ(listener.FrameCount(), RECORDS);
    EXPECT_EQ(listener.Records()[RECORDS - 1].mid(11, 2),
              (QStringList{"FIELD=FLD_PRIME_KEY", Format("VALUE=%d", RECORDS)}));
    EXPECT_EQ(listener.Connections(), 1);
    EXPECT_TRUE(CAlarmSender::IsConnected());
}

TEST_F(AlarmSenderTest, LargeRecordInABatchIsAcknowledgedAsOneMessageAndTheBatchGoesOn)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    listener.SetAnswer(CFakeAlarmListener::Answer::SplitAck);
    SetPort(listener.Port());

    const QString strBig = QString(100000, u'x') + QStringLiteral("Ω end");
    SendBatch(60, 25, strBig);
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    const QList<QStringList> records = listener.Records();
    ASSERT_EQ(records.size(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(records[i][12], Format("VALUE=%d", i + 1));
    EXPECT_EQ(records[24][14], "VALUE=" + strBig);
    EXPECT_EQ(listener.Frames()[24], ExpectedFrame(records[24]));
    EXPECT_EQ(listener.Connections(), 1);
}

TEST_F(AlarmSenderTest, RecordsBehindOneRefusedByAServiceThatHasGoneAreDroppedAndCounted)
{
    constexpr int RECORDS = 3000;
    constexpr int REFUSED = 1234;
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    listener.SetAnswerFor(REFUSED, CFakeAlarmListener::Answer::Gone);
    const std::uint16_t nPort = listener.Port();
    SetPort(nPort);

    // The refused record is reported: as dropped when the service ended the connection in order
    // after reading it, or, when it reset the connection (records behind it were unread), as one
    // to send again. The new connection for it and the records behind it is refused, which is not
    // reported, and starts the hold-off; they are counted as dropped.
    SendBatch(RECORDS);
    QStringList astrLines = m_log.Texts();
    ASSERT_GE(astrLines.size(), 5) << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines.mid(0, 2), Established(nPort));
    const bool bReset = astrLines[2].startsWith(QStringLiteral("The alarms service did not read "));
    EXPECT_TRUE(bReset || astrLines[2] == Format("Error sending alarm to localhost:%u -", nPort))
        << astrLines[2].toStdString();
    const bool bFoundByReading =
        astrLines[3].startsWith(QStringLiteral("Error reading ACK from alarms service"));
    EXPECT_TRUE(bFoundByReading || astrLines[3].startsWith(QStringLiteral("Error sending 32768 bytes - ")))
        << astrLines[3].toStdString();
    QStringList astrRest{"---"};
    if (bFoundByReading)
        astrRest += {Format("Alarms service connection with localhost:%u closed -", nPort),
                     Format("%d records were sent.", REFUSED - 1), "---"};
    // The new connection for the records behind it is refused: they are the first dropped.
    astrRest += HoldOffStarted(nPort);
    EXPECT_EQ(astrLines.mid(4), astrRest);
    EXPECT_EQ(listener.FrameCount(), REFUSED);
    EXPECT_FALSE(CAlarmSender::IsConnected());

    // The service is back, but the hold-off keeps the sender away for 120 seconds; then the
    // records dropped during it are counted once.
    CFakeAlarmListener back;
    ASSERT_TRUE(back.Start(nPort));
    m_log.Clear();
    m_clock.AdvanceSeconds(CAlarmSender::HOLD_OFF_SECONDS - 1);
    SendOne();
    EXPECT_EQ(back.Connections(), 0);
    EXPECT_TRUE(m_log.Texts().isEmpty());
    m_clock.AdvanceSeconds(1);
    SendOne(QStringLiteral("after the hold-off"));
    EXPECT_EQ(m_log.Texts(), HoldOffOver(RECORDS - REFUSED + (bReset ? 2 : 1)) + Established(nPort));
    ASSERT_EQ(back.FrameCount(), 1);
    EXPECT_TRUE(back.Records()[0].contains("VALUE=after the hold-off"));
}

TEST_F(AlarmSenderTest, AKeptConnectionThatTheServiceClosedMeanwhileIsSeenBeforeTheRecordGoes)
{
    // The service closes a connection that waits for its next record when others need the place,
    // in order or with a reset. The next record notices before it is written and goes over a new
    // connection: nothing is lost, and no error is reported.
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());
    const QString strAt = Format("localhost:%u", listener.Port());
    int nFrame = 0;
    int nClosed = 0;
    for (const CFakeAlarmListener::Answer answer :
         {CFakeAlarmListener::Answer::AckThenClose, CFakeAlarmListener::Answer::AckThenReset}) {
        listener.SetAnswerFor(++nFrame, answer);
        SendOne(Format("record %d", nFrame));
        ++nClosed;
        ASSERT_TRUE(WaitFor([&] { return listener.ClosedConnections() == nClosed; }));
        m_log.Clear();
        SendOne(Format("record %d", ++nFrame));
        // The first connection carried one record, the second the record after it and this one.
        EXPECT_EQ(m_log.Texts(), QStringList({Format("Alarms service connection with %s closed -", strAt),
                                              Format("%d records were sent.", nClosed), "---"}) +
                                     Established(listener.Port()));
        ASSERT_EQ(listener.FrameCount(), nFrame);
        EXPECT_TRUE(listener.Records().back().contains(Format("VALUE=record %d", nFrame)));
    }
}

TEST_F(AlarmSenderTest, ARecordThatTheServiceResetUnreadGoesAgainOnceOverANewConnection)
{
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());
    const QString strAt = Format("localhost:%u", listener.Port());

    // Reset before the record was read, as a service that refuses the connection does: it goes
    // again and is taken.
    listener.SetResetsOnArrival(1);
    SendOne(QStringLiteral("refused once"));
    QStringList astrLines = m_log.Texts();
    ASSERT_EQ(astrLines.size(), 10) << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines.mid(0, 3),
              Established(listener.Port())
                  << "The alarms service did not read 1 alarm records - they are sent again -");
    EXPECT_TRUE(astrLines[3].startsWith("Error reading ACK from alarms service - "))
        << astrLines[3].toStdString();
    EXPECT_EQ(astrLines.mid(4),
              QStringList({"---", Format("Alarms service connection with %s closed -", strAt),
                           "0 records were sent.", "---"}) +
                  Established(listener.Port()));
    ASSERT_EQ(listener.FrameCount(), 1);
    EXPECT_TRUE(listener.Records()[0].contains("VALUE=refused once"));
    EXPECT_EQ(listener.Connections(), 2);

    // Reset every time: after the one new try, the record is reported and dropped.
    m_log.Clear();
    listener.SetAnswer(CFakeAlarmListener::Answer::ResetOnArrival);
    SendOne(QStringLiteral("refused twice"));
    astrLines = m_log.Texts();
    EXPECT_EQ(astrLines.filter(QStringLiteral("The alarms service did not read")).size(), 1)
        << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines.filter(QStringLiteral("Error sending alarm to ")).size(), 1);
    EXPECT_EQ(listener.FrameCount(), 1);
    EXPECT_FALSE(CAlarmSender::IsConnected());
}

TEST_F(AlarmSenderTest, AServiceThatTakesTheConnectionAndAnswersNothingCostsOneWaitThenTheHoldOff)
{
    // The system takes the connection and the record's bytes; the service never reads or answers.
    const SOCKET service = CreateTcpSocket();
    ASSERT_EQ(BindSocket(service, IPV4_LOOPBACK, 0), 0);
    ASSERT_EQ(ListenSocket(service, 4), 0);
    const std::uint16_t nPort = GetLocalPort(service).value_or(0);
    SetPort(nPort);
    const QString strAt = Format("localhost:%u", nPort);
    CAlarmSender::SetTransferTimeout(1);

    // The first record waits the whole transfer time-out and is reported.
    SendOne(QStringLiteral("not answered"));
    const QStringList astrFailed{Format("Error sending alarm to %s -", strAt),
                                 "Error reading ACK from alarms service - Connection timed out.",
                                 "---",
                                 Format("Alarms service connection with %s closed -", strAt),
                                 "0 records were sent.",
                                 "---"};
    EXPECT_EQ(m_log.Texts(), Established(nPort) + astrFailed);
    EXPECT_FALSE(CAlarmSender::IsConnected());

    // As good as unreachable: the records of the next 120 seconds are dropped without a try.
    m_log.Clear();
    SendOne(QStringLiteral("second"));
    SendOne(QStringLiteral("third"));
    EXPECT_EQ(
        m_log.Texts(),
        (QStringList{Format("Alarms service at %s could not be reached at 1/15/2026 12:00:00 PM -", strAt),
                     "Error reading ACK from alarms service - Connection timed out.",
                     "Alarm records are dropped until 1/15/2026 12:02:00 PM: no new connection is tried "
                     "for 120 seconds after a failed one.",
                     "---"}));
    int nConnections = 0;
    for (SOCKET taken;
         WaitForSocket(service, false, 0) == 1 && (taken = AcceptSocket(service)) != INVALID_SOCKET;
         ++nConnections)
        CloseSocket(taken);
    EXPECT_EQ(nConnections, 1);
    CloseSocket(service);
}

TEST_F(AlarmSenderTest, ARecordBehindOneGivenUpHasItsOwnTime)
{
    // The service answers each record late: the first by closing the connection, the one behind
    // it, sent again over a new connection, by its acknowledgement.
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    listener.SetAnswerDelay(std::chrono::milliseconds(1500));
    listener.SetAnswerFor(1, CFakeAlarmListener::Answer::Close);
    SetPort(listener.Port());

    SendBatch(2);
    const QStringList astrLines = m_log.Texts();
    EXPECT_EQ(astrLines.filter(QStringLiteral("Error sending alarm to ")).size(), 1)
        << astrLines.join(u'\n').toStdString();
    EXPECT_TRUE(astrLines.filter(QStringLiteral("dropped")).isEmpty()) << astrLines.join(u'\n').toStdString();
    ASSERT_EQ(listener.FrameCount(), 2);
    EXPECT_EQ(listener.Records()[1].mid(11, 2), (QStringList{"FIELD=FLD_PRIME_KEY", "VALUE=2"}));
    EXPECT_TRUE(CAlarmSender::IsConnected());
}

TEST_F(AlarmSenderTest, AConnectionRequestTheServiceDropsIsRepeatedBeforeTheSystemWould)
{
    // The service's queue of new connections is full (another program floods it): it drops every
    // request unanswered, and the system would repeat one only after a second. The console's own
    // repeats get the connection once there is room, and the record goes through unreported.
    CFakeAlarmListener listener;
    listener.SetQueueFull();
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());
    auto sending = std::async(std::launch::async, [] { SendOne(QStringLiteral("through")); });
    EXPECT_TRUE(WaitFor([&] { return CFakeAlarmListener::UnansweredRequests(listener.Port()) >= 2; }));
    listener.MakeRoom();
    sending.get();
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    ASSERT_EQ(listener.FrameCount(), 1);
    EXPECT_TRUE(listener.Records()[0].contains("VALUE=through"));
    // The requests that did not become the connection are given up.
    EXPECT_TRUE(WaitFor([&] { return CFakeAlarmListener::UnansweredRequests(listener.Port()) == 0; }));
}

TEST_F(AlarmSenderTest, AConnectionResetBeforeConnectReturnsStartsNoHoldOffAndItsRecordTriesOnceMore)
{
    // The service has no place and resets new connections as it accepts them. The connecting
    // thread is held up until the reset has come, so that connect itself fails with it.
    CFakeAlarmListener listener;
    ASSERT_TRUE(listener.Start());
    SetPort(listener.Port());
    const QString strAt = Format("localhost:%u", listener.Port());
    int nResets = 0;
    int nAttempts = 0;
    SetConnectAnsweredHookForTests([&](SOCKET socket) {
        ++nAttempts;
        if (nResets > 0) {
            --nResets;
            EXPECT_TRUE(WaitFor([&] { return IsSocketReset(socket); }));
        }
    });
    struct HookEnd
    {
        ~HookEnd() { SetConnectAnsweredHookForTests({}); }
    } const hookEnd;

    // Reset once: the record goes over the next connection, tried at once, and nothing is said.
    listener.SetResetsOnAccept(nResets = 1);
    SendOne(QStringLiteral("reset once"));
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    EXPECT_EQ(nAttempts, 2);
    ASSERT_EQ(listener.FrameCount(), 1);
    EXPECT_TRUE(listener.Records()[0].contains("VALUE=reset once"));

    // Reset on the try after as well: the record is reported and dropped, and still no hold-off
    // keeps the next record from the service.
    CAlarmSender::Disconnect();
    m_log.Clear();
    listener.SetResetsOnAccept(nResets = 2);
    SendOne(QStringLiteral("reset twice"));
    EXPECT_EQ(m_log.Texts(),
              (QStringList{Format("Error sending alarm to %s -", strAt),
                           Format("Error connecting to localhost port %u - Connection reset by peer.",
                                  listener.Port()),
                           "---"}));
    EXPECT_EQ(nAttempts, 4);
    m_log.Clear();
    SendOne(QStringLiteral("the next"));
    EXPECT_EQ(m_log.Texts(), Established(listener.Port()));
    ASSERT_EQ(listener.FrameCount(), 2);
    EXPECT_TRUE(listener.Records()[1].contains("VALUE=the next"));
    EXPECT_EQ(listener.Connections(), 5);
}
