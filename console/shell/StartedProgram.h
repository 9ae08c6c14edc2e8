// An outside program that a frame command starts (the ODBC administrator, the alarm editor): the
// per-user setting that names it with its arguments (COutsideProgram), and the copy this console
// started last, so that a second use while that copy runs starts no other.
#pragma once

#include "console/ui/OutsideProgram.h"

#include <QString>

class CStartedProgram
{
public:
    enum Result
    {
        STARTED,
        ALREADY_RUNNING,
        NOT_STARTED,
    };

    // strTitle names the program in the texts ("alarm editor").
    CStartedProgram(QString strSettingName, QString strTitle);

    const QString& GetSettingName() const { return m_strSettingName; }
    COutsideProgram GetProgram() const { return COutsideProgram::FromSetting(m_strSettingName); }
    bool IsSet() const { return !GetProgram().IsEmpty(); }
    // The setting names a program that exists and may be run.
    bool IsPresent() const { return !GetProgram().FindExecutable().isEmpty(); }

    // Starts the program of the setting unless the copy started last still runs. strText is the
    // activity-log line of what happened: the command line started, the copy still running, or
    // why nothing could start.
    Result Start(QString& strText);

private:
    QString m_strSettingName;
    QString m_strTitle;
    // The copy started last, as it was set then: the setting may have changed since.
    COutsideProgram m_started;
    qint64 m_nPid = 0;
};
