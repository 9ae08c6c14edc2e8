// Whole files as bytes, for tests that check exactly what was written.
#pragma once

#include <QByteArray>
#include <QString>

// The file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& strPath);
// Creates or replaces the file with the bytes; fails the current test when it cannot.
void WriteBytes(const QString& strPath, const QByteArray& bytes);
