// Host-model fixtures for tests of event-log code: computers with logs, and whole logs read back.
#pragma once

#include "platform/eventlog/EventLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Adds the computer to the host model (nothing to add for the local computer) and makes its
// logs with their default settings. Fails the test on an error.
void AddComputerWithLogs(const QString& strComputer, const QStringList& astrLogs);

// Every record of the log, read forwards by a reader of its own; empty (and a failure of the
// test) when the log cannot be opened.
std::vector<EventLogRecord> ReadEventLog(const QString& strComputer, const QString& strLog);

// Registers a source for the log of a computer with its message files (paths on that computer,
// several joined by ";"); an empty text leaves its value out. Fails the test on an error.
void RegisterEventSource(const QString& strComputer, const QString& strLog, const QString& strSource,
                         const QString& strEventFiles, const QString& strCategoryFile = {},
                         const QString& strParameterFiles = {});

// Writes a file at a path on a computer (as Hosts::MapComputerPath maps it), folders made as
// needed; the file's local path. Fails the test on an error.
QString WriteComputerFile(const QString& strComputer, const QString& strPath, const QByteArray& bytes);
