#include "tests/support/EventLogs.h"

#include "platform/hosts/HostModel.h"

#include <gtest/gtest.h>

void AddComputerWithLogs(const QString& strComputer, const QStringList& astrLogs)
{
    if (!Hosts::IsLocalComputer(strComputer)) {
        EXPECT_EQ(Hosts::CreateComputer(strComputer), ERROR_SUCCESS) << strComputer.toStdString();
    }
    for (const QString& strLog : astrLogs)
        EXPECT_EQ(EventLogs::CreateLog(strComputer, strLog), ERROR_SUCCESS) << strLog.toStdString();
}

std::vector<EventLogRecord> ReadEventLog(const QString& strComputer, const QString& strLog)
{
    CEventLog log;
    EXPECT_EQ(log.Open(strComputer, strLog), ERROR_SUCCESS)
        << strComputer.toStdString() << " " << strLog.toStdString();
    std::vector<EventLogRecord> records;
    DWORD cbNeeded = 0;
    for (;;) {
        const DWORD nError =
            log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, 65536, records, cbNeeded);
        if (nError == ERROR_INSUFFICIENT_BUFFER) {
            EXPECT_EQ(
                log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, cbNeeded, records, cbNeeded),
                ERROR_SUCCESS);
        } else if (nError != ERROR_SUCCESS) {
            break;
        }
    }
    return records;
}
