// The actions of an alarm definition: e-mail, SMS, sound, network message, speech and script,
// run by CAlarmDefinition::RunActions (AlarmDefinitions.h) one after the other on the worker's
// thread. Each action writes a block of report lines; a failing action never stops the ones
// after it, and each has a time limit.
//
// Settings come from two places: what the alarm-editing program writes into the service's
// registry key (mail server, sender, modem port: CAlarmOptions), and the service's
// configuration file (the programs that stand in for the Windows ones, the time limits and the
// mail connection: ALARM_ACTION_SETTINGS).
#pragma once

#include "alarmsvc/ActionProgram.h"
#include "alarmsvc/TextToSpeech.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CConfigFile;

// The alarm-editing program's option values in the alarms key, read anew at every call ("" when
// missing). Holds no data of its own.
class CAlarmOptions
{
public:
    static CAlarmOptions& GetInstance();

    static constexpr const char* SMTP_SERVER = "COptions::SMTP_Server";
    static constexpr const char* SMTP_USERNAME = "COptions::SMTP_Username";
    static constexpr const char* SMTP_PASSWORD = "COptions::SMTP_Password";
    static constexpr const char* SMTP_SENDER_NAME = "COptions::SMTP_SenderName";
    static constexpr const char* SMTP_SENDER_EMAIL = "COptions::SMTP_SenderEmail";
    static constexpr const char* SMS_COM_PORT = "COptions::SMS_COMPort";

    QString GetSmtpServer() const;
    QString GetSmtpUsername() const;
    QString GetSmtpSenderName() const;
    QString GetSmtpSenderEmail() const;
    QString GetSmsComPort() const;

    // The password for AUTH LOGIN; only needed with a user name. The service keeps it as
    // REG_BINARY, the password's UTF-8 bytes protected with the machine key
    // (platform/crypto/ProtectedData.h). The alarm-editing program writes it as text (REG_SZ),
    // which the registry protects before it stores it. A plain REG_SZ row (an older hive) is used,
    // and replaced at once by its protected form where the service may write the alarms key; where
    // it may not, the service log says once per process how to protect it. Neither line shows the
    // password. A missing value is the empty password; a value that is there but cannot be read or
    // opened (the machine key gone, replaced or not readable by this account; damaged; from another
    // machine) gives FALSE and the reason, never the empty password.
    BOOL GetSmtpPassword(QString& strPassword, QString& strError) const;
    // Stores the password protected; FALSE with the reason when it cannot be protected or written.
    BOOL SetSmtpPassword(const QString& strPassword, QString& strError) const;
    // The command line that stores the password protected, for an administrator to run; it
    // reads the password from standard input, so that it never stands on a command line.
    static QString GetProtectPasswordCommand();
    // The command line that sets one of the text values above, with strValue standing for what
    // the administrator fills in: where a missing option is set in this build.
    static QString GetSetOptionCommand(const char* pszName, const QString& strValue);
};

// The settings of the configuration file that the actions use (ConfigFile.h has the keys and
// their defaults).
struct ALARM_ACTION_SETTINGS
{
    ACTION_PROGRAM scriptHost;
    ACTION_PROGRAM soundPlayer;
    ACTION_PROGRAM netSend;
    unsigned nSpeechTimeoutSeconds = 60;
    std::uint16_t nSmtpPort = 0;
    bool bSmtpAllowUnencryptedAuth = false;
    QString strSmtpCaFile;
    // When set, speech goes into it in place of the sound output (there is no sound device
    // where the tests run).
    CTextToSpeech::SampleSink speechSink;

    static ALARM_ACTION_SETTINGS FromConfig(const CConfigFile& config);
};

// The Net Send action's run: the notification command with two more arguments, the recipient
// (the parameter's first word) and the message (the rest). astrOutput gets what the command
// printed, astrErrors its error output and what went wrong.
void RunNetSend(const QString& strParameter, QStringList& astrOutput, QStringList& astrErrors,
                const ACTION_PROGRAM& command);
