// Points the service log at a fresh file of the test's own for as long as the object lives, and
// reads the lines back without their time stamps.
#pragma once

#include <QString>
#include <QStringList>

class CLogCapture
{
public:
    explicit CLogCapture(int nTraceFilter = 0);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // The texts of the lines written so far: "hh:mm:ss> " taken off, an empty line as "".
    QStringList Texts() const;
    // The file's bytes as written.
    QByteArray Bytes() const;
    const QString& Path() const { return m_strPath; }

private:
    QString m_strPath;
};
