// The alarm sender against build/bin/Sentrova as users run it: a batch of records sent ahead of
// their acknowledgements is taken whole by the service's listener, and connections that other
// local users hold open do not shut the console out.
#include "console/admin/alarms/AlarmSender.h"

#include "Common/Format.h"
#include "Common/KeyedLineFile.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/registry/RegKey.h"
#include "tests/support/AlarmTestClient.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SentrovaRun.h"
#include "tests/support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CRegistry& AlarmsKey()
{
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    return registry;
}

// A record of the Windows kind with the given key, as the console's row forwarder builds it.
void AddWindowsRecord(CAlarmSender& sender, DWORD nKey)
{
    sender.AddField(QStringLiteral("FLD_PRIME_KEY"), nKey);
    sender.AddField(QStringLiteral("FLD_RECEIVED_NAME"), QStringLiteral("WEB01"));
    sender.AddField(QStringLiteral("FLD_EVENT_ID"), DWORD{7036});
    sender.AddField(QStringLiteral("FLD_TIME_GENERATED"), TIMESTAMP_STRUCT{2026, 1, 15, 12, 0, 0, 0});
    sender.AddField(QStringLiteral("FLD_SOURCE_NAME"), QStringLiteral("Service Control Manager"));
    sender.AddField(QStringLiteral("FLD_TEXT"), Format("The service %u entered the running state.", nKey));
}

// Sentrova.cfg with a free port, and one definition: without any, the service analyses nothing.
void WriteServiceFiles()
{
    ASSERT_TRUE(ServiceFolders::CreateDataFolder());
    QFile config(ServiceFolders::DataFile(QStringLiteral("Sentrova.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("MESSAGE_PORT = 0\n");
    CAlarmDefinitions definitions;
    auto pDefinition = std::make_unique<CAlarmDefinition>();
    pDefinition->m_strTitle = QStringLiteral("Logon failure");
    pDefinition->m_nClass = ALARM_CLASS_WINDOWS;
    pDefinition->m_astrCriteria = {QStringLiteral("106:3:4625")};
    pDefinition->m_astrActions = {QStringLiteral("9:no-op")};
    definitions.Add(std::move(pDefinition));
    QStringList astrLines;
    definitions.Format(astrLines);
    ASSERT_TRUE(CKeyedLineFile::WriteFile(CAlarmDefinitions::DefaultPath(), astrLines,
                                          QStringLiteral("Alarm definitions")));
}

} // namespace

TEST(AlarmSenderSentrova, RecordsSentAheadOfTheirAcknowledgementsAreAllTaken)
{
    WriteServiceFiles();
    if (HasFatalFailure())
        return;
    CSentrovaRun service;
    const std::uint16_t nPort = service.Start();
    ASSERT_NE(nPort, 0) << SentrovaLogTexts().join(u'\n').toStdString();
    AlarmsKey().SetString(QStringLiteral("AlarmAddress"), QStringLiteral("127.0.0.1"), TRUE);
    AlarmsKey().SetString(QStringLiteral("AlarmPort"), Format("%u", nPort), TRUE);

    // Many send calls' worth of records, as the rows of one batch; none matches.
    constexpr int RECORDS = 5000;
    CCapturedLog log;
    for (int i = 1; i <= RECORDS; ++i) {
        CAlarmSender sender(ALARM_CLASS_WINDOWS);
        AddWindowsRecord(sender, static_cast<DWORD>(i));
        sender.SendAhead();
    }
    CAlarmSender::Drain();

    // Every record acknowledged: only the connection is reported.
    EXPECT_EQ(log.Texts(),
              (QStringList{Format("Alarms service connection with 127.0.0.1:%u established", nPort), "---"}));
    EXPECT_TRUE(CAlarmSender::IsConnected());
    EXPECT_TRUE(WaitFor([] {
        return AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0) ==
               static_cast<DWORD>(RECORDS);
    })) << AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0);

    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
    EXPECT_EQ(AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0), static_cast<DWORD>(RECORDS));
}

TEST(AlarmSenderSentrova, ConnectionsHeldFromManyLoopbackAddressesDoNotShutTheConsoleOut)
{
    WriteServiceFiles();
    if (HasFatalFailure())
        return;
    CSentrovaRun service;
    const std::uint16_t nPort = service.Start();
    ASSERT_NE(nPort, 0) << SentrovaLogTexts().join(u'\n').toStdString();
    AlarmsKey().SetString(QStringLiteral("AlarmAddress"), QStringLiteral("127.0.0.1"), TRUE);
    AlarmsKey().SetString(QStringLiteral("AlarmPort"), Format("%u", nPort), TRUE);

    // A local user's 64 connections, 8 from each of 127.0.0.1 to 127.0.0.8 (the service's default
    // limits), each of which delivers a record and then holds its place.
    CAlarmSender holderRecord(ALARM_CLASS_WINDOWS);
    AddWindowsRecord(holderRecord, 1);
    const QByteArray frame = holderRecord.BuildFrame(1768478400);
    std::vector<std::unique_ptr<CAlarmTestClient>> holders;
    for (std::uint32_t i = 0; i < 64; ++i) {
        holders.push_back(std::make_unique<CAlarmTestClient>());
        ASSERT_TRUE(holders.back()->Connect(nPort, IPV4_LOOPBACK + i % 8));
        ASSERT_TRUE(holders.back()->Send(frame));
        ASSERT_TRUE(holders.back()->ReadAck()) << i;
    }

    // The console's record is taken and acknowledged.
    CCapturedLog log;
    CAlarmSender sender(ALARM_CLASS_WINDOWS);
    AddWindowsRecord(sender, 2);
    sender.Send();
    EXPECT_EQ(log.Texts(),
              (QStringList{Format("Alarms service connection with 127.0.0.1:%u established", nPort), "---"}));
    EXPECT_TRUE(CAlarmSender::IsConnected());
    EXPECT_TRUE(WaitFor([] {
        return AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0) == 65;
    })) << AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0);

    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
}
