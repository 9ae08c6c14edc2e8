// The collector service's log file, which the service names in its volatile value
// "ServiceLogfile", as the console shows it. The file belongs to another program, so it is read
// only when the name leads to a regular file this user may read, shown as plain text and never
// run or handed to the desktop; of a very large log only the end is read, and the text says so.
#pragma once

#include <QByteArrayView>
#include <QString>

struct SERVICE_LOG_TEXT
{
    QString strText;
    // Empty when the whole log is shown; otherwise says that only its end is.
    QString strNote;
};

class CServiceLogFile
{
public:
    static constexpr qint64 MAX_SHOWN_BYTES = 2 * 1024 * 1024;

    // Whether View Log can show it: a full path that leads to a regular file that may be read.
    static bool IsViewable(const QString& strPath);

    // The log, or FALSE with a text that says why it cannot be shown.
    static bool Read(const QString& strPath, SERVICE_LOG_TEXT& log, QString& strError,
                     qint64 nMaxBytes = MAX_SHOWN_BYTES);

    // Bytes as text for a plain-text view: UTF-8 when they are, else the ANSI code page; line ends
    // become line feeds and any other control character but the tab becomes U+FFFD.
    static QString PlainText(QByteArrayView bytes);
};
