#include "console/shell/StartedProgram.h"

#include "Common/Format.h"

CStartedProgram::CStartedProgram(QString strSettingName, QString strTitle)
    : m_strSettingName(std::move(strSettingName)), m_strTitle(std::move(strTitle))
{
}

CStartedProgram::Result CStartedProgram::Start(QString& strText)
{
    const COutsideProgram program = GetProgram();
    // A setting changed to another program starts that one, whatever still runs of the old one.
    if (m_nPid > 0 && m_started.Command() == program.Command() && m_started.IsRunning(m_nPid)) {
        strText =
            Format("The %s started by this console still runs (process %lld); no second copy is started.",
                   m_strTitle, m_nPid);
        return ALREADY_RUNNING;
    }
    QString strError;
    qint64 nPid = 0;
    // In the console's own folder, as the desktop would start it.
    if (!program.StartDetached({}, QString(), strError, &nPid)) {
        strText = Format("The %s could not be started - %s", m_strTitle, strError);
        return NOT_STARTED;
    }
    m_started = program;
    m_nPid = nPid;
    strText = Format("Starting the %s: %s", m_strTitle, program.CommandLine());
    return STARTED;
}
