/*
 * Points the singleton service log at captured-log/log.txt under the test root for the object's
 * lifetime, and closes the log again in the destructor. Bytes reads the file as it is; Texts
 * splits it into lines and removes the time prefix from each.
 */
#include "tests/alarmsvc/LogCapture.h"

#include "Common/AnsiCodePage.h"
#include "alarmsvc/ServiceLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

CLogCapture::CLogCapture(int nTraceFilter)
{
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/captured-log");
    QDir().mkpath(strFolder);
    // The old file is removed before Open, so Texts sees only lines written during this capture.
    QFile::remove(strFolder + QStringLiteral("/log.txt"));
    CServiceLog& log = CServiceLog::GetInstance();
    log.SetFolder(strFolder);
    log.Open(false, true, true, QStringLiteral("log.txt"), {}, {});
    log.SetTraceFilter(nTraceFilter);
    m_strPath = log.GetFilePath();
}

CLogCapture::~CLogCapture()
{
    CServiceLog::GetInstance().Close();
}

QByteArray CLogCapture::Bytes() const
{
    QFile file(m_strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList CLogCapture::Texts() const
{
    static const QRegularExpression TIME(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d> "));
    QStringList astrTexts;
    QByteArray bytes = Bytes();
    // The final CR LF is dropped so that split adds no empty last line. A file with no lines gives
    // an empty list.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    if (bytes.isEmpty())
        return astrTexts;
    for (const QByteArray& line : bytes.split('\n')) {
        QString strLine = FromAnsi(line.endsWith('\r') ? line.chopped(1) : line);
        // A line holding only a single space comes back as an empty string.
        if (strLine == u" ")
            strLine.clear();
        astrTexts.append(strLine.remove(TIME));
    }
    return astrTexts;
}
