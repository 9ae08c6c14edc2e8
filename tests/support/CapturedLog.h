// Takes the activity log's lines for as long as it lives, so a test can look at them.
#pragma once

#include "Common/ActivityLog.h"

#include <QList>
#include <QString>
#include <QStringList>

struct LoggedLine
{
    LogType nType;
    QString strText;
    bool operator==(const LoggedLine&) const = default;
};

class CCapturedLog : public CActivityLogSink
{
public:
    // Connects at once and so also takes the lines held until now.
    CCapturedLog();
    ~CCapturedLog() override;
    CCapturedLog(const CCapturedLog&) = delete;
    CCapturedLog& operator=(const CCapturedLog&) = delete;

    void AddLine(LogType nType, const QString& strText) override;

    const QList<LoggedLine>& Lines() const { return m_lines; }
    QStringList Texts() const;
    void Clear() { m_lines.clear(); }

    // Drops the lines the log holds for a sink that has not connected yet.
    static void DiscardHeld();

private:
    QList<LoggedLine> m_lines;
};
