/*
 * Test helpers that set up computers, their event logs and event sources, write files into a
 * computer's folder and read a log back. Each step is checked with gtest's EXPECT or ASSERT, so a
 * failure is reported against the calling test.
 */
#include "tests/support/EventLogs.h"

#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

void AddComputerWithLogs(const QString& strComputer, const QStringList& astrLogs)
{
    // The local computer needs no creation, so only other names are created.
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
    // Reads forward in 65536-byte requests until a call returns an error other than a too-small
    // buffer, which ends the loop; records build up in the vector.
    for (;;) {
        const DWORD nError =
            log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, 65536, records, cbNeeded);
        // When the next record exceeds the request, cbNeeded gives the size needed and the read is
        // repeated with that size.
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

void RegisterEventSource(const QString& strComputer, const QString& strLog, const QString& strSource,
                         const QString& strEventFiles, const QString& strCategoryFile,
                         const QString& strParameterFiles)
{
    CRegKey key;
    // ASSERT returns from this function on failure, so no value is written under a key that was
    // not created.
    ASSERT_EQ(key.Create(CRegKey::Computer(strComputer), EventLogs::SourceKeyPath(strLog, strSource)),
              ERROR_SUCCESS);
    const std::pair<const char16_t*, QString> values[] = {
        {u"EventMessageFile", strEventFiles},
        {u"CategoryMessageFile", strCategoryFile},
        {u"ParameterMessageFile", strParameterFiles},
    };
    for (const auto& [pszName, strValue] : values) {
        // Empty strings skip their value, so a source can have only an EventMessageFile, for
        // example.
        if (!strValue.isEmpty()) {
            EXPECT_EQ(key.SetValue(pszName, REG_EXPAND_SZ, RegData::FromString(strValue)), ERROR_SUCCESS);
        }
    }
}

QString WriteComputerFile(const QString& strComputer, const QString& strPath, const QByteArray& bytes)
{
    QString strFolder;
    // Run before the path is mapped; its result is only checked.
    EXPECT_EQ(Hosts::ComputerFolder(strComputer, strFolder, true), ERROR_SUCCESS);
    QString strLocal;
    EXPECT_EQ(Hosts::MapComputerPath(strComputer, strPath, strLocal), ERROR_SUCCESS) << strPath.toStdString();
    // The mapped path's parent folders are made so the file can be opened.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(strLocal).absolutePath()));
    QFile file(strLocal);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << strLocal.toStdString();
    file.write(bytes);
    // Returns the local path even when a step failed; the failure shows only as a test error.
    return strLocal;
}
