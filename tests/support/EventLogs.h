// Host-model fixtures for tests of event-log code: computers with logs, and whole logs read back.
#pragma once

#include "platform/eventlog/EventLog.h"

#include <QString>
#include <QStringList>

#include <vector>

// Adds the computer to the host model (nothing to add for the local computer) and makes its
// logs with their default settings. Fails the test on an error.
void AddComputerWithLogs(const QString& strComputer, const QStringList& astrLogs);

// Every record of the log, read forwards by a reader of its own; empty (and a failure of the
// test) when the log cannot be opened.
std::vector<EventLogRecord> ReadEventLog(const QString& strComputer, const QString& strLog);
