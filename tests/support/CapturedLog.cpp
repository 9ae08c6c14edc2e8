/*
 * Connects itself to the activity log on construction, disconnects on destruction, and keeps each
 * line it receives in arrival order.
 */
#include "tests/support/CapturedLog.h"

CCapturedLog::CCapturedLog()
{
    CActivityLog::Connect(this);
}

CCapturedLog::~CCapturedLog()
{
    CActivityLog::Connect(nullptr);
}

void CCapturedLog::AddLine(LogType nType, const QString& strText)
{
    m_lines.append({nType, strText});
}

QStringList CCapturedLog::Texts() const
{
    QStringList astr;
    for (const LoggedLine& line : m_lines)
        astr.append(line.strText);
    return astr;
}

void CCapturedLog::DiscardHeld()
{
    // A capture made and destroyed at once takes the held lines and throws them away.
    CCapturedLog discard;
}
