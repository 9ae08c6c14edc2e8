/*
 * Tests CEventSource, which writes entries to the Application event log under a source name. It
 * registers that source in the machine registry on its first write. Each test runs in a sandbox
 * with a fixed clock, so record numbers and times are known. Failures come back as text in an
 * error string, except with ReportOrLog, which writes one warning to the activity log instead.
 */
#include "Common/EventSource.h"

#include "Common/AppPaths.h"
#include "Common/Win32Error.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The registered flag is per process and source: each test writes under a source of its own.
QString RegistrationKey(const QString& strSource)
{
    // The registry path below which the event log looks up a source's registration.
    return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + strSource;
}

void MakeMachineHiveReadOnly()
{
    // Mode 0444 denies writes to everybody including the owner, which the refusal text checked
    // later depends on.
    const QByteArray path = QFile::encodeName(Hive::Path(RegHive::Machine));
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
}

class EventSourceTest : public ::testing::Test
{
protected:
    CTempRoot m_root;
    // The fixed clock makes the generated and written times equal and predictable.
    CFakeClock m_clock{QDateTime(QDate(2026, 2, 3), QTime(14, 5, 0))};
};

} // namespace

TEST_F(EventSourceTest, TheFirstWriteRegistersTheSourceThenWritesTheEntry)
{
    const QString strSource = "TestSourceFirst";
    CEventSource source(strSource);
    QString strError = "stale";
    // strError starts stale to show that a successful write clears it.
    ASSERT_TRUE(source.ReportPair(EVENTLOG_WARNING_TYPE, 3, 0xC0000102, "first", "second", strError))
        << strError.toStdString();
    EXPECT_TRUE(strError.isEmpty());

    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), RegistrationKey(strSource)), ERROR_SUCCESS);
    const QString& strFolder = CAppPaths::GetInstance().GetProgramFolder();
    struct Expected
    {
        const char16_t* pszName;
        DWORD nType;
        QByteArray data;
    };
    // The message files are named inside the program folder and stored as REG_EXPAND_SZ.
    const Expected expected[] = {
        {u"EventMessageFile", REG_EXPAND_SZ, RegData::FromString(strFolder + "EventMessageFile.dll")},
        {u"CategoryMessageFile", REG_EXPAND_SZ, RegData::FromString(strFolder + "CategoryMessageFile.dll")},
        {u"TypesSupported", REG_DWORD, RegData::FromDword(31)},
        {u"CategoryCount", REG_DWORD, RegData::FromDword(10)},
    };
    for (const Expected& e : expected) {
        RegValue value;
        ASSERT_EQ(key.QueryValue(QString::fromUtf16(e.pszName), value), ERROR_SUCCESS);
        EXPECT_EQ(value.nType, e.nType);
        EXPECT_EQ(value.data, e.data);
    }

    const std::vector<EventLogRecord> records = ReadEventLog(".", "Application");
    ASSERT_EQ(records.size(), 1u);
    const EventLogRecord& record = records[0];
    // The log is new for each test, so the first record gets number 1.
    EXPECT_EQ(record.nRecordNumber, 1u);
    EXPECT_EQ(record.nEventType, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(record.nEventCategory, 3);
    EXPECT_EQ(record.nEventId, 0xC0000102u);
    EXPECT_EQ(record.strSource, strSource);
    EXPECT_EQ(record.astrStrings, (QStringList{"first", "second"}));
    EXPECT_TRUE(record.data.isEmpty());
    EXPECT_EQ(record.strComputer, Hosts::LocalComputerName());
    EXPECT_EQ(record.strUser, Hosts::CurrentUserName());
    EXPECT_EQ(record.tTimeGenerated, m_clock.Now().toSecsSinceEpoch());
    EXPECT_EQ(record.tTimeWritten, m_clock.Now().toSecsSinceEpoch());

    // Later writes leave the registry alone: a registration removed meanwhile stays removed.
    ASSERT_EQ(CRegKey::LocalMachine().DeleteTree(RegistrationKey(strSource)), ERROR_SUCCESS);
    EXPECT_TRUE(source.Report(EVENTLOG_INFORMATION_TYPE, 1, 2, "again", strError));
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), RegistrationKey(strSource)), ERROR_FILE_NOT_FOUND);
    // The second entry is written even though the registration is gone.
    EXPECT_EQ(ReadEventLog(".", "Application").size(), 2u);
}

TEST_F(EventSourceTest, EventsAreWrittenWhenAnExistingRegistrationCannotBeRewritten)
{
    // Registered by an installation in another folder; this process may not change it.
    const QString strSource = "TestSourceReadOnly";
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::LocalMachine(), RegistrationKey(strSource)), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"EventMessageFile", REG_EXPAND_SZ,
                           RegData::FromString(u"/opt/old/EventMessageFile.dll")),
              ERROR_SUCCESS);
    // With the hive read-only, an existing registration, even one naming another folder, is enough
    // for the write to go ahead.
    MakeMachineHiveReadOnly();

    QString strError;
    ASSERT_TRUE(CEventSource(strSource).Report(EVENTLOG_ERROR_TYPE, 1, 7, "still written", strError))
        << strError.toStdString();
    const std::vector<EventLogRecord> records = ReadEventLog(".", "Application");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].astrStrings, QStringList{"still written"});
    EXPECT_TRUE(strError.isEmpty());
}

TEST_F(EventSourceTest, AMissingRegistrationThatCannotBeWrittenFailsEveryWrite)
{
    CRegKey key;
    // Creating a key makes the hive file exist, so the chmod below has a file to act on.
    ASSERT_EQ(key.Create(CRegKey::LocalMachine(), u"SOFTWARE\\Tarvex AG\\Corvane"), ERROR_SUCCESS);
    MakeMachineHiveReadOnly();
    CEventSource source("TestSourceMissing");
    // The registry's own refusal: the hive's bits refuse everybody.
    const QString strExpected =
        "Could not create the registry key(s): " + Hive::Refusal(RegHive::Machine, {}, true);
    ASSERT_TRUE(strExpected.contains("refuse that to everybody"));
    // Each write fails with the same message, not only the first.
    for (int nTry = 0; nTry < 2; ++nTry) {
        QString strError;
        EXPECT_FALSE(source.Report(EVENTLOG_ERROR_TYPE, 1, 7, "lost", strError));
        EXPECT_EQ(strError, strExpected);
    }
    QString strError;
    // Install reports the same refusal. No Application log exists afterwards, since no entry was
    // written.
    EXPECT_FALSE(source.Install(strError));
    EXPECT_EQ(strError, strExpected);
    CEventLog log;
    EXPECT_EQ(log.Open(".", "Application"), ERROR_FILE_NOT_FOUND);
}

TEST_F(EventSourceTest, AnEntryTheLogRefusesIsToldOnceInTheLogfileWithHowToBeLetIn)
{
    CEventSource source("TestSourceRefused");
    QString strError;
    ASSERT_TRUE(source.Report(EVENTLOG_INFORMATION_TYPE, 1, 10, "first", strError)) << strError.toStdString();
    const QString strStore = Hive::HostFolder(".") + "/eventlog/APPLICATION.evtdb";
    // Mode 0440 makes the log store read-only after the first entry has created it.
    ASSERT_EQ(::chmod(QFile::encodeName(strStore).constData(), 0440), 0);

    // The captured log takes the warning that ReportOrLog writes in place of returning error text.
    const CCapturedLog log;
    EXPECT_FALSE(source.ReportOrLog(EVENTLOG_INFORMATION_TYPE, 1, 10, "Startup at ..."));
    EXPECT_FALSE(source.ReportOrLog(EVENTLOG_INFORMATION_TYPE, 1, 13, "logged on"));
    const QString strRefusal = EventLogs::Refusal(".", "Application", true);
    ASSERT_TRUE(strRefusal.startsWith("You may not change the Application event log in " + strStore + ": "))
        << strRefusal.toStdString();
    // Two refused entries give one warning line, and that line carries the full refusal text.
    EXPECT_EQ(log.Lines(),
              (QList<LoggedLine>{
                  {LOG_WARNING, "An entry could not be written to the Application event log: " + strRefusal},
              }));
    // Report still hands the refusal to its caller; only the logfile warning is limited to once.
    EXPECT_FALSE(source.Report(EVENTLOG_INFORMATION_TYPE, 1, 10, "again", strError));
    EXPECT_EQ(strError, strRefusal);
    // Only the entry written before the store was made read-only is kept.
    EXPECT_EQ(ReadEventLog(".", "Application").size(), 1u);
}

TEST_F(EventSourceTest, RawDataAndInsertionStrings)
{
    CEventSource source("TestSourceData");
    QString strError;
    const QByteArray block = QByteArray::fromHex("00010203fffe");
    ASSERT_TRUE(
        source.ReportData(EVENTLOG_INFORMATION_TYPE, 1, 1, "with data", block.constData(), 6, strError));
    // A data size of 0 stores no data, even with a non-null pointer.
    ASSERT_TRUE(source.ReportData(EVENTLOG_INFORMATION_TYPE, 1, 1, "size 0", block.constData(), 0, strError));
    QStringList astrTexts;
    // Exactly MAX_STRINGS insertion strings are accepted. One more is refused with
    // ERROR_INVALID_PARAMETER's text and writes nothing, which leaves three records.
    for (int i = 0; i < CEventSource::MAX_STRINGS; ++i)
        astrTexts.append(QString::number(i));
    ASSERT_TRUE(source.ReportList(EVENTLOG_AUDIT_SUCCESS, 2, 3, astrTexts, strError));
    EXPECT_FALSE(source.ReportList(EVENTLOG_AUDIT_SUCCESS, 2, 3, astrTexts + QStringList{"33rd"}, strError));
    EXPECT_EQ(strError, CWin32Error(ERROR_INVALID_PARAMETER).GetText());

    const std::vector<EventLogRecord> records = ReadEventLog(".", "Application");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data, block);
    EXPECT_TRUE(records[1].data.isEmpty());
    EXPECT_EQ(records[1].astrStrings, QStringList{"size 0"});
    EXPECT_EQ(records[2].astrStrings, astrTexts);
}

TEST_F(EventSourceTest, TheProgramSourceNamesTheEntries)
{
    EXPECT_EQ(CEventSource().GetSource(), "TarvexCorvane");
    // SetProgramSource changes the name that default-constructed sources use. The last call sets
    // it to the console source for the tests that follow.
    CEventSource::SetProgramSource(QString::fromUtf16(EVENT_SOURCE_ALARMS));
    EXPECT_EQ(CEventSource().GetSource(), "TarvexAlarms");
    CEventSource::SetProgramSource(QString::fromUtf16(EVENT_SOURCE_CONSOLE));
}
