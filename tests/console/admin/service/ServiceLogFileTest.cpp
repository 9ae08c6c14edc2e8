/*
 * Tests CServiceLogFile, which decides whether a path the service names can be shown as its log,
 * and reads it as plain text. IsViewable and Read must agree on each path. A file whose checks
 * fail gets a message that starts with a fixed phrase, and its text stays empty. Read keeps only
 * the last whole lines under a byte limit and adds a note saying so. PlainText turns raw bytes
 * into displayable text. Files are created under the test environment's root.
 */
#include "console/admin/service/ServiceLogFile.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each file the cases touch sits in the per-test root, so the cases can use fixed file names.
QString Path(const QString& strName)
{
    return TestEnvironment::Root().FilePath(strName);
}

// An ASSERT inside a void helper returns only from the helper, so a failed open ends Write but not
// the test.
void Write(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ServiceLogFile, OnlyARegularFileThatMayBeReadIsShown)
{
    Write(Path("collector.log"), "12:00:01 started\n");
    Write(Path("locked.log"), "secret\n");
    // The bits are the access list, for root too.
    ASSERT_EQ(::chmod(QFile::encodeName(Path("locked.log")).constData(), 0), 0);
    ASSERT_TRUE(QDir().mkpath(Path("logs")));
    // Opening a FIFO to read would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.log")).constData(), 0644), 0);
    // The link to the regular file is shown and the link to the FIFO is not, so the check looks at
    // what a link points to.
    ASSERT_TRUE(QFile::link(Path("collector.log"), Path("link.log")));
    ASSERT_TRUE(QFile::link(Path("pipe.log"), Path("link-to-pipe.log")));

    struct Case
    {
        QString strPath;
        bool bViewable;
        const char* pError; // the start of the text that says why not
    };
    const Case cases[] = {
        {Path("collector.log"), true, nullptr},
        {Path("link.log"), true, nullptr},
        {QString(), false, "The service names no log file by its full path"},
        {QStringLiteral("collector.log"), false, "The service names no log file by its full path"},
        {Path("missing.log"), false, "The service log \""},
        {Path("logs"), false, "The service log \""},
        {Path("pipe.log"), false, "The service log \""},
        {Path("link-to-pipe.log"), false, "The service log \""},
        {Path("locked.log"), false, "The service log \""},
        {QStringLiteral("/dev/zero"), false, "The service log \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath.toStdString());
        // Both calls must give the same answer for the same path.
        EXPECT_EQ(CServiceLogFile::IsViewable(c.strPath), c.bViewable);
        SERVICE_LOG_TEXT log;
        QString strError;
        // Read returns the same verdict and fills either the text or the error.
        EXPECT_EQ(CServiceLogFile::Read(c.strPath, log, strError), c.bViewable);
        if (c.bViewable) {
            EXPECT_EQ(log.strText, "12:00:01 started\n");
            EXPECT_EQ(log.strNote, "");
        } else {
            // Only the start is compared, because the rest of the message holds the path and the
            // reason.
            EXPECT_TRUE(strError.startsWith(QString::fromUtf8(c.pError))) << strError.toStdString();
            EXPECT_EQ(log.strText, "");
        }
    }
}

TEST(ServiceLogFile, RefusalsSayWhy)
{
    // The directory may already exist; mkpath succeeds either way.
    ASSERT_TRUE(QDir().mkpath(Path("logs")));
    SERVICE_LOG_TEXT log;
    QString strError;
    EXPECT_FALSE(CServiceLogFile::Read(Path("missing.log"), log, strError));
    // The message quotes the full path and then gives the reason.
    EXPECT_EQ(strError, "The service log \"" + Path("missing.log") + "\" does not exist.");
    EXPECT_FALSE(CServiceLogFile::Read(Path("logs"), log, strError));
    EXPECT_EQ(strError, "The service log \"" + Path("logs") + "\" is not a regular file and is not shown.");
}

TEST(ServiceLogFile, ALargeLogShowsItsLastWholeLinesAndSaysSo)
{
    QByteArray bytes;
    for (int i = 1; i <= 100; ++i)
        bytes += QStringLiteral("line %1 \u00e4\n").arg(i, 3, 10, QChar(u'0')).toUtf8();
    ASSERT_EQ(bytes.size(), 1200); // 12 bytes a line
    Write(Path("big.log"), bytes);
    const QString strLastFive = QStringLiteral("line 096 \u00e4\nline 097 \u00e4\nline 098 \u00e4\n"
                                               "line 099 \u00e4\nline 100 \u00e4\n");
    // A cut inside line 95, and one on the start of line 96.
    for (const qint64 nMaxBytes : {65, 60}) {
        SERVICE_LOG_TEXT log;
        QString strError;
        ASSERT_TRUE(CServiceLogFile::Read(Path("big.log"), log, strError, nMaxBytes));
        EXPECT_EQ(log.strText, strLastFive) << nMaxBytes;
        EXPECT_EQ(log.strNote, "The log holds 1,200 bytes; only its last 60 bytes are shown.");
    }

    SERVICE_LOG_TEXT log;
    QString strError;
    // The whole log when it fits.
    ASSERT_TRUE(CServiceLogFile::Read(Path("big.log"), log, strError, 1200));
    EXPECT_EQ(log.strText, QString::fromUtf8(bytes));
    EXPECT_EQ(log.strNote, "");
}

TEST(ServiceLogFile, TextIsPlain)
{
    struct Case
    {
        const char* pWhat;
        QByteArray bytes;
        QString strText;
    };
    // The explicit size 12 keeps the embedded NUL and the bytes after it, which the literal alone
    // would cut off at "b".
    const Case cases[] = {
        {"Windows line ends", "a\r\nb\rc\n", "a\nb\nc\n"},
        {"UTF-8", "Z\xc3\xbcrich\n", QStringLiteral("Z\u00fcrich\n")},
        {"not UTF-8: the ANSI code page", "Z\xfcrich \x80\n", QStringLiteral("Z\u00fcrich \u20ac\n")},
        {"control characters", QByteArray("a\tb\0c\x1b[31md\x7f", 12),
         QStringLiteral("a\tb\ufffdc\ufffd[31md\ufffd")},
        {"markup stays text", "<b>x</b>&amp;", "<b>x</b>&amp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // PlainText works on bytes alone. Tabs stay, NUL, ESC and DEL each become U+FFFD, and
        // markup stays literal characters.
        EXPECT_EQ(CServiceLogFile::PlainText(c.bytes), c.strText);
    }
}

} // namespace
