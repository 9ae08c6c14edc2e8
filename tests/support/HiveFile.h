// A hive file as another account (or an older build) sees it, through SQLite alone
// (tests/platform/registry/HiveFileTool.cpp, run as a second process): a read held open on it, its
// value rows, a plain value planted in it, and whether any of its files holds some bytes.
#pragma once

#include "tests/support/Tools.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline QString HiveFileTool()
{
    return TestHelperPath(QStringLiteral("tarvex-test-hive-file"));
}

// Another process that holds a read transaction on the hive from construction until Release.
class CHiveReadHolder
{
public:
    explicit CHiveReadHolder(const QString& strHive)
    {
        m_process.start(HiveFileTool(), {strHive, QStringLiteral("hold")});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        m_bHolding = m_process.readLine().trimmed() == "holding";
        EXPECT_TRUE(m_bHolding) << m_process.readAllStandardError().constData();
    }
    ~CHiveReadHolder() { Release(); }
    CHiveReadHolder(const CHiveReadHolder&) = delete;
    CHiveReadHolder& operator=(const CHiveReadHolder&) = delete;

    bool IsHolding() const { return m_bHolding; }
    void Release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        m_bHolding = false;
    }

private:
    QProcess m_process;
    bool m_bHolding = false;
};

// The data of each value row by its folded name, as stored (protected rows as they are).
inline QHash<QString, QByteArray> HiveRows(const QString& strHive)
{
    const ToolResult result = RunProgram(HiveFileTool(), {strHive, QStringLiteral("rows")});
    EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    QHash<QString, QByteArray> rows;
    for (const QString& strLine : result.strOut.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList astrFields = strLine.split(u'\t');
        if (astrFields.size() == 3)
            rows.insert(astrFields[0], QByteArray::fromHex(astrFields[2].toLatin1()));
    }
    return rows;
}

// Stores a text as a plain REG_SZ, as a hive written before secrets were protected holds it.
inline void PlantPlainValue(const QString& strHive, const QString& strKey, const QString& strName,
                            const QString& strText)
{
    const ToolResult result =
        RunProgram(HiveFileTool(), {strHive, QStringLiteral("plant"), strKey.toUpper(), strName, strText});
    EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
}

// Stores a row as an older build wrote it: its type as stored (flags included) and its data.
inline void PlantRow(const QString& strHive, const QString& strKey, const QString& strName,
                     qint64 nStoredType, const QByteArray& data)
{
    const ToolResult result =
        RunProgram(HiveFileTool(), {strHive, QStringLiteral("plant-row"), strKey.toUpper(), strName,
                                    QString::number(nStoredType), QString::fromLatin1(data.toHex())});
    EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
}

// The forms in which a text's plain bytes could land in a file: UTF-16LE (as REG_SZ keeps it) and
// UTF-8.
inline QList<QByteArray> PlainForms(const QString& strText)
{
    return {QByteArray(reinterpret_cast<const char*>(strText.utf16()), strText.size() * 2), strText.toUtf8()};
}

// The hive's files (the hive, its log and the log's index) that hold the bytes. Another process
// reads them: closing a descriptor of the file here would drop every POSIX lock this process holds
// on it, SQLite's among them.
inline QStringList HiveFilesHolding(const QString& strHive, const QByteArray& bytes)
{
    QStringList astrFiles;
    for (const QString& strFile :
         {strHive, strHive + QStringLiteral("-wal"), strHive + QStringLiteral("-shm")}) {
        QProcess cat;
        cat.start(QStringLiteral("cat"), {strFile});
        EXPECT_TRUE(cat.waitForFinished(60000)) << strFile.toStdString();
        if (cat.readAllStandardOutput().contains(bytes)) // nothing when the file is gone
            astrFiles.append(strFile);
    }
    return astrFiles;
}
