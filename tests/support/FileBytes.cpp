/*
 * Whole-file byte reads and writes; writing reports failure through gtest instead of a return
 * value.
 */
#include "tests/support/FileBytes.h"

#include <QFile>

#include <gtest/gtest.h>

QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    // ASSERT returns from this helper only; the calling test keeps running after a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << strPath.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << strPath.toStdString();
}
