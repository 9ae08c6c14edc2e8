// Reads a document back the way a user's office program does: LibreOffice, headless, converts it
// to plain text. Each call runs with a profile of its own, so that tests may run in parallel.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// The document's text as UTF-8 plain text; a failure to run the converter fails the test.
inline QString OfficeText(const QString& strDocument)
{
    QTemporaryDir work;
    const QString strProfile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=") + strProfile, QStringLiteral("--headless"),
                   QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                   QStringLiteral("--outdir"), work.path(), strDocument});
    // Generous: the first start of an office suite on a loaded machine is slow.
    const bool bFinished = process.waitForFinished(300000);
    const QString strOutput = QString::fromUtf8(process.readAll());
    EXPECT_TRUE(bFinished && process.exitCode() == 0)
        << "soffice: " << process.errorString().toStdString() << "\n"
        << strOutput.toStdString();
    QFile text(work.filePath(QFileInfo(strDocument).completeBaseName() + QStringLiteral(".txt")));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << strOutput.toStdString();
    QString strText = QString::fromUtf8(text.readAll());
    if (strText.startsWith(QChar(0xFEFF)))
        strText.remove(0, 1);
    return strText;
}

// What file(1) says the file is.
inline QString FileKind(const QString& strPath)
{
    QProcess process;
    process.start(QStringLiteral("file"), {QStringLiteral("-b"), strPath});
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
