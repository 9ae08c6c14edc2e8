/*
 * Carries out an alarm definition's actions for one record and keeps the SMTP options in the
 * registry. RunActions loads the configuration settings or takes them as given, and CActionRun
 * walks the definition's action strings, each "number:parameter". For every action it writes a
 * framed block of report lines: mail through CFastSmtp, SMS through the modem, sound and speech
 * through the configured sound player, the notification command, or a named script through the
 * script host. The collected lines go both to the caller's list and to the service log.
 * CAlarmOptions reads the options and stores the SMTP password protected with the machine key,
 * replacing a plain-text value it comes across.
 */
#include "alarmsvc/AlarmActions.h"

#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmScripts.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/FastSmtp.h"
#include "alarmsvc/ServiceLog.h"
#include "alarmsvc/SmsModem.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/files/TrustedFile.h"
#include "platform/win32/LastError.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>

namespace {

// The same flags protect and unprotect, so a secret stored by another account on this machine can
// still be opened by the service.
constexpr DWORD PROTECT_FLAGS = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;
// Written before and after each action's block of lines.
constexpr QStringView ACTION_FRAME = u"-+-+-";
constexpr QStringView TITLE_PLACEHOLDER = u"{title}";
constexpr unsigned MAX_SPEECH_TIMEOUT_SECONDS = 24 * 3600;

// The number written before the colon of an action string; HasOutsideActions relies on these
// values running without gaps from email to script.
enum AlarmAction : int
{
    ACTION_EMAIL = 0,
    ACTION_SMS = 1,
    ACTION_SOUND = 2,
    ACTION_NET_SEND = 3,
    ACTION_SPEECH = 4,
    ACTION_SCRIPT = 5,
};

// An option from the registry; an empty text when it is missing.
QString Option(const char* pName)
{
    return CRegistry::GetInstance()->GetString(pName, QString());
}

QString PasswordValueName()
{
    return QString::fromLatin1(CAlarmOptions::SMTP_PASSWORD);
}

// The password's UTF-8 bytes protected with the machine key; false with the reason.
bool ProtectPassword(const QString& strPassword, QByteArray& protectedOut, QString& strReason)
{
    QByteArray plain = strPassword.toUtf8();
    const BOOL bProtected = CryptProtectData(plain, PROTECT_FLAGS, protectedOut);
    // The plain UTF-8 copy is overwritten once it has been protected, whether or not protecting
    // worked.
    plain.fill('\0');
    if (!bProtected)
        strReason = CWin32Error(GetLastError()).GetText().trimmed();
    return bProtected;
}

// The alarm-editing program keeps writing the password as plain text, and the service may run
// under an account that cannot write the alarms key: that advice is worth one log line per run,
// not one per mail.
std::atomic<bool> g_bPlainPasswordAdvised{false};

// Puts the protected form in place of a plain-text password value, unless the value has changed
// since it was read (the editing program has just saved a new password: that one is protected
// at the next mail).
void ProtectPlainPassword(const RegValue& plainValue, const QString& strPassword)
{
    CRegistry& registry = *CRegistry::GetInstance();
    CServiceLog& log = CServiceLog::GetInstance();
    QString strReason;
    QByteArray protectedData;
    if (ProtectPassword(strPassword, protectedData, strReason)) {
        // Reread and compared by type and bytes: a value that is gone, already protected, or
        // different from the one that was read is left as it is.
        const std::optional<RegValue> current = registry.GetValue(CAlarmOptions::SMTP_PASSWORD);
        if (!current || current->bProtected || current->nType != plainValue.nType ||
            current->data != plainValue.data)
            return;
        if (registry.SetBinary(CAlarmOptions::SMTP_PASSWORD, protectedData, TRUE)) {
            log.Log("%s held the SMTP password as plain text: replaced by its protected form",
                    PasswordValueName());
            return;
        }
        // Writing failed: the reason is set and the code goes on to the one-time advice below.
        strReason = Format("the alarms key %s cannot be written", QString::fromUtf16(ALARMS_KEY));
    }
    // exchange returns the earlier flag, so only the first caller, from any thread, writes the two
    // advice lines.
    if (g_bPlainPasswordAdvised.exchange(true))
        return;
    log.Log("%s holds the SMTP password as plain text, and the service cannot protect it: %s",
            PasswordValueName(), strReason);
    log.Log("To store it protected, an administrator runs this and types the password: %s",
            CAlarmOptions::GetProtectPasswordCommand());
}

// The record time: the leading decimal digits of the time text, seconds since 1970.
std::time_t RecordTime(const QString& strTime)
{
    // Example: " 1700000000.5" gives 1700000000; a text that does not start with a digit gives an
    // empty string, read as 0.
    const QString strDigits = strTime.trimmed();
    qsizetype nDigits = 0;
    while (nDigits < strDigits.size() && strDigits.at(nDigits).isDigit())
        ++nDigits;
    return static_cast<std::time_t>(strDigits.left(nDigits).toLongLong());
}

// The recipients text as addresses: leading blanks and trailing white space gone, colons,
// commas and blanks taken as separators like semicolons, empty pieces dropped.
QStringList MailRecipients(const QString& strRecipients)
{
    // Only blanks are removed in front, but any white space at the end.
    QString strList = strRecipients;
    qsizetype nLead = 0;
    while (nLead < strList.size() && strList.at(nLead) == u' ')
        ++nLead;
    strList.remove(0, nLead);
    while (!strList.isEmpty() && strList.back().isSpace())
        strList.chop(1);
    // Example: "a@x, b@y:c@z" becomes "a@x;;b@y;c@z" and then three addresses, with the empty
    // piece dropped.
    for (const QChar ch : {QChar(u':'), QChar(u','), QChar(u' ')})
        strList.replace(ch, u';');
    return strList.split(u';', Qt::SkipEmptyParts);
}

// Text for the speech engine, which reads its input as SSML: the characters of markup as
// entities, so that a record value is only ever spoken.
QString SsmlText(const QString& strText)
{
    QString strOut = strText;
    // The ampersand is replaced first; done after the others, it would turn "&lt;" into
    // "&amp;lt;".
    strOut.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return strOut;
}

ACTION_PROGRAM Program(const CConfigFile& config, const QString& strWhat, const CONFIG_KEY& command,
                       const CONFIG_KEY& timeout)
{
    ACTION_PROGRAM program;
    program.strWhat = strWhat;
    program.strSetting = command.strKey.toString();
    program.astrCommand = config.GetCommand(command);
    program.nTimeoutSeconds = config.GetNumber(timeout, 1);
    return program;
}

// One run of a definition's actions for one record.
class CActionRun
{
public:
    // Holds references to the definition, texts, lists and settings, so these must outlive the
    // run; RunActions uses it only as a temporary.
    CActionRun(const CAlarmDefinition& definition, const QString& strFrom, const QString& strTime,
               const QStringList& astrFields, const QStringList& astrValues, const QStringList& astrMatched,
               const ALARM_ACTION_SETTINGS& settings)
        : m_definition(definition), m_strFrom(strFrom), m_tTime(RecordTime(strTime)),
          m_astrFields(astrFields), m_astrValues(astrValues), m_astrMatched(astrMatched), m_settings(settings)
    {
        // The title gains the value of the first field whose display name is "from" in any case:
        // "Disk full" with "srv1" becomes "Disk full (srv1)".
        m_strAlarmTitle = definition.m_strTitle;
        // Fields and values are paired only up to the shorter list.
        const qsizetype nFields = std::min(astrFields.size(), astrValues.size());
        for (qsizetype i = 0; i < nFields; ++i) {
            if (GetFieldDisplayNameByColumn(definition.m_nClass, astrFields[i])
                    .compare(u"from", Qt::CaseInsensitive) == 0) {
                m_strAlarmTitle = Format("%s (%s)", definition.m_strTitle, astrValues[i]);
                break;
            }
        }
    }

    QStringList Run()
    {
        for (const QString& strAction : m_definition.m_astrActions)
            RunAction(strAction);
        return m_astrLines;
    }

private:
    void Add(const QString& strLine) { m_astrLines.append(strLine); }
    void Add(const QStringList& astrLines) { m_astrLines += astrLines; }

    void RunAction(const QString& strAction)
    {
        // The parameter is everything after the first colon, so it may contain colons itself:
        // "0:a@x;b@y" mails to two addresses.
        const qsizetype nColon = strAction.indexOf(u':');
        if (nColon < 0) {
            Add(Format("Unknown action: %s", strAction));
            return;
        }
        const int nAction = CStringEx::ToInt32(QStringView(strAction).left(nColon));
        const QString strParameter = strAction.mid(nColon + 1);
        // A negative number shows an empty action name.
        Add(Format("Action .....: %s",
                   nAction < 0 ? QString() : GetActionName(static_cast<unsigned>(nAction))));
        Add(Format("Date/time ..: %s", CDateTimeFormat::GetNow()));
        Add(ACTION_FRAME.toString());
        // A number without a case still gets the header and both frame lines, with nothing between
        // them.
        switch (nAction) {
        case ACTION_EMAIL:
            Mail(strParameter);
            break;
        case ACTION_SMS:
            Sms(strParameter);
            break;
        case ACTION_SOUND:
            Sound(strParameter);
            break;
        case ACTION_NET_SEND:
            NetSend(strParameter);
            break;
        case ACTION_SPEECH:
            Speech(strParameter);
            break;
        case ACTION_SCRIPT:
            Script(strParameter);
            break;
        default:
            break;
        }
        Add(ACTION_FRAME.toString());
    }

    QString RecordTimeText() const { return CDateTimeFormat(m_tTime).GetText(); }

    // Labelled sections separated by empty lines, then one "name = value" line per field that has
    // a display name, all joined with CR LF.
    QString MailBody() const
    {
        QStringList astrBody{QStringLiteral("[From]"),
                             m_strFrom,
                             QString(),
                             QStringLiteral("[Time]"),
                             RecordTimeText(),
                             QString(),
                             QStringLiteral("[Alarm]"),
                             m_definition.m_strTitle,
                             QString(),
                             QStringLiteral("[Description]"),
                             m_definition.m_strDescription,
                             QString(),
                             QStringLiteral("[Trigger]")};
        astrBody += m_astrMatched;
        astrBody << QString() << QStringLiteral("[Fields]");
        const qsizetype nFields = std::min(m_astrFields.size(), m_astrValues.size());
        for (qsizetype i = 0; i < nFields; ++i) {
            const QString strDisplay = GetFieldDisplayNameByColumn(m_definition.m_nClass, m_astrFields[i]);
            if (!strDisplay.isEmpty())
                astrBody.append(Format("%s = %s", strDisplay, m_astrValues[i]));
        }
        return astrBody.join(QStringLiteral("\r\n"));
    }

    void Mail(const QString& strRecipients)
    {
        const CAlarmOptions& options = CAlarmOptions::GetInstance();
        const QString strServer = options.GetSmtpServer();
        const QString strUsername = options.GetSmtpUsername();
        const QString strSenderName = options.GetSmtpSenderName();
        const QString strSenderEmail = options.GetSmtpSenderEmail();
        // Every missing value is listed, each with the command that sets it, and nothing is sent.
        if (strServer.isEmpty() || strSenderEmail.isEmpty() || strRecipients.isEmpty()) {
            Add(QStringLiteral("At least one mandatory field is not defined -"));
            Add(Format("Sender ..: %s", strSenderEmail));
            Add(Format("Server ..: %s", strServer));
            Add(Format("To ......: %s", strRecipients));
            if (strServer.isEmpty())
                Add(QStringLiteral("Set the mail server: ") +
                    CAlarmOptions::GetSetOptionCommand(CAlarmOptions::SMTP_SERVER, QStringLiteral("HOST")));
            if (strSenderEmail.isEmpty())
                Add(QStringLiteral("Set the sender's address: ") +
                    CAlarmOptions::GetSetOptionCommand(CAlarmOptions::SMTP_SENDER_EMAIL,
                                                       QStringLiteral("ADDRESS")));
            if (strRecipients.isEmpty())
                Add(QStringLiteral("Give the recipients as the parameter of the alarm's E-Mail action."));
            return;
        }
        if (!m_settings.strSmtpCaFile.isEmpty()) {
            // The file takes the place of the system's trusted certificates: whoever may change
            // it may read and change the mail.
            QString strProblem;
            // Only a refused access stops the mail; any other result of the check lets it go on
            // with the file.
            if (TrustedFile::Check(m_settings.strSmtpCaFile, strProblem) == ERROR_ACCESS_DENIED) {
                Add(Format("Mail not sent: refusing the CA file of SMTP_CA_FILE - %s", strProblem));
                return;
            }
        }
        // The mailer logs in, and so needs the password, only with a user name.
        QString strPassword;
        if (!strUsername.isEmpty()) {
            QString strError;
            if (!options.GetSmtpPassword(strPassword, strError)) {
                Add(Format("Mail not sent: the SMTP password cannot be read - %s", strError));
                return;
            }
        }

        CFastSmtp mailer;
        mailer.SetAllowUnencryptedAuth(m_settings.bSmtpAllowUnencryptedAuth);
        mailer.SetTrustedCertificates(m_settings.strSmtpCaFile);
        BOOL bSent = FALSE;
        QByteArray strFailure;
        // The message is only filled in after Hello succeeds, and only sent when the mailer
        // reports a connection.
        if (mailer.Hello(ToAnsi(strServer), m_settings.nSmtpPort)) {
            mailer.SetUserName(ToAnsi(strUsername));
            QByteArray strAnsiPassword = ToAnsi(strPassword);
            mailer.SetPassword(strAnsiPassword);
            // The ANSI copy is overwritten once the mailer has it; strPassword is overwritten
            // further down, after both paths.
            strAnsiPassword.fill('\0');
            mailer.SetSenderName(ToAnsi(strSenderName));
            mailer.SetSenderEmail(ToAnsi(strSenderEmail));
            mailer.SetSubject(ToAnsi(QStringLiteral("[Tarvex Alarm] ") + m_strAlarmTitle));
            for (const QString& strAddress : MailRecipients(strRecipients))
                mailer.AddRecipient(ToAnsi(strAddress), {});
            mailer.SetMessageBody(ToAnsi(MailBody()));
            if (mailer.IsConnected()) {
                bSent = mailer.Send();
                strFailure = mailer.GetLastErrorText();
                mailer.Disconnect();
            }
        } else {
            strFailure = mailer.GetLastErrorText();
        }
        strPassword.fill(u'\0');

        QString strTranscript = FromAnsi(mailer.GetTranscript());
        // Both CR LF and LF CR become one line feed before splitting, so "250 OK\r\n\r\n" gives
        // "250 OK" and the lines after it.
        strTranscript.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        QStringList astrTranscript;
        CStringEx(strTranscript).Split(u'\n', astrTranscript);
        Add(astrTranscript);
        // Some failures (no recipient left, for one) happen before any line is sent.
        if (!bSent)
            Add(Format("Mail not sent: %s", FromAnsi(strFailure)));
    }

    void Sms(const QString& strRecipients)
    {
        const QString strPort = CAlarmOptions::GetInstance().GetSmsComPort();
        if (strPort.isEmpty()) {
            Add(QStringLiteral("At least one mandatory field is not defined -"));
            Add(QStringLiteral("Set the modem's port: ") +
                CAlarmOptions::GetSetOptionCommand(CAlarmOptions::SMS_COM_PORT, QStringLiteral("PORT")));
            return;
        }
        // The pieces are joined with single blanks into one text.
        QStringList astrPieces{Format("[Alarm] %s", m_strAlarmTitle),
                               Format("[Time] %s", RecordTimeText()),
                               QString(),
                               QStringLiteral("[Description]"),
                               m_definition.m_strDescription,
                               QString(),
                               QStringLiteral("[Trigger]")};
        // Trigger lines end in a comma, and the last in a period: "a" and "b" become "a, b.".
        for (qsizetype i = 0; i < m_astrMatched.size(); ++i)
            astrPieces.append(m_astrMatched[i] + (i + 1 < m_astrMatched.size() ? u',' : u'.'));
        // The whole parameter is passed as one recipient entry.
        CSmsModem modem(strPort, {strRecipients}, astrPieces.join(u' '));
        const BOOL bSent = modem.Send();
        Add(modem.GetLog());
        if (!bSent)
            Add(QStringLiteral("SMS not sent"));
    }

    void Sound(const QString& strFile)
    {
        Add(Format("Playing: %s", strFile));
        const QFileInfo file(strFile);
        // An empty name is checked first, and a folder counts as not found.
        if (strFile.isEmpty() || !file.isFile()) {
            Add(QStringLiteral("File: not found"));
            return;
        }
        // An absolute path never reads as one of the player's options.
        ACTION_PROGRAM_OUTPUT output;
        RunActionProgram(m_settings.soundPlayer, {file.absoluteFilePath()}, true, output);
        Add(output.astrOutput);
        Add(output.astrErrors);
    }

    void NetSend(const QString& strParameter)
    {
        QStringList astrOutput;
        QStringList astrErrors;
        RunNetSend(strParameter, astrOutput, astrErrors, m_settings.netSend);
        Add(astrOutput);
        Add(astrErrors);
    }

    void Speech(const QString& strParameter)
    {
        // Lowered before the placeholder is replaced, so "{Title}" matches too and the title keeps
        // its case while the rest is spoken in lower case.
        const QString strLower = strParameter.toLower();
        QString strText = strLower;
        strText.replace(TITLE_PLACEHOLDER.toString(), m_strAlarmTitle);
        QString strSpoken = strLower;
        // The report line shows the plain title, but the engine gets the escaped one.
        strSpoken.replace(TITLE_PLACEHOLDER.toString(), SsmlText(m_strAlarmTitle));

        Add(Format("Speaking: %s", strText));
        // The engine's own sound output keeps its failures to itself (its audio thread writes them
        // to the terminal): the speech is made into samples and played as a wave file by the
        // sound player, which says why when it cannot play, within the speech's time limit.
        std::vector<std::int16_t> anSamples;
        const CTextToSpeech::SampleSink collect = [&anSamples](const std::int16_t* pSamples, int nCount) {
            anSamples.insert(anSamples.end(), pSamples, pSamples + nCount);
        };
        int nSampleRate = 0;
        {
            // A sink given in the settings takes the samples instead of the local collector, and
            // then nothing is played below.
            CTextToSpeech voice(m_settings.speechSink ? m_settings.speechSink : collect);
            if (voice.IsStarted())
                voice.Speak(strSpoken, false);
            if (voice.IsError()) {
                for (const QString& strLine : voice.GetErrorText().split(u'\n')) {
                    if (!strLine.trimmed().isEmpty())
                        Add(strLine);
                }
                Add(QStringLiteral("Speech failed: no voice"));
                return;
            }
            // The rate is read before the block ends and the engine is released, which happens
            // before the wave is played.
            nSampleRate = voice.GetSampleRate();
        }
        if (!m_settings.speechSink && !PlaySpeech(CTextToSpeech::WaveFile(anSamples, nSampleRate)))
            Add(QStringLiteral("Speech failed: it could not be played"));
    }

    // True when the sound player played the wave file to its end.
    bool PlaySpeech(const QByteArray& wave)
    {
        // A name of its own for every run, readable by this account only, deleted afterwards.
        QTemporaryFile file(CAppPaths::GetInstance().GetTempCompanyFolder() +
                            QStringLiteral("/TarvexSpeech-XXXXXX.wav"));
        // Before open succeeds there is no file name yet, so the report shows the template
        // instead.
        if (!file.open() || file.write(wave) != wave.size() || !file.flush()) {
            Add(Format("Error writing the speech file %s - %s",
                       file.fileName().isEmpty() ? file.fileTemplate() : file.fileName(),
                       file.errorString()));
            return false;
        }
        // Closing does not delete the file; it is removed when the object is destroyed at the end
        // of the method, after the player has run.
        file.close();
        ACTION_PROGRAM player = m_settings.soundPlayer;
        // The speech timeout, capped at one day, replaces the sound player's own.
        player.nTimeoutSeconds = std::min(m_settings.nSpeechTimeoutSeconds, MAX_SPEECH_TIMEOUT_SECONDS);
        ACTION_PROGRAM_OUTPUT output;
        RunActionProgram(player, {file.fileName()}, true, output);
        Add(output.astrOutput);
        Add(output.astrErrors);
        return output.bSucceeded;
    }

    void Script(const QString& strName)
    {
        Add(Format("Script: %s", strName));
        Add(QString());
        CAlarmScripts scripts;
        scripts.Load();
        // Scripts are loaded again on every run, and a name that looks up to an empty text counts
        // as not found.
        if (scripts.Lookup(strName).isEmpty()) {
            Add(QStringLiteral("Script: NOT FOUND"));
            return;
        }
        QList<unsigned> anFieldIds;
        // One field id per column, in the order of the values passed with them.
        for (const QString& strField : m_astrFields)
            anFieldIds.append(LookupFieldIdByColumn(strField));
        QStringList astrVariables;
        const QString strScript =
            scripts.BuildScriptWithValues(strName, anFieldIds, m_astrValues, astrVariables);
        QStringList astrOutput;
        RunAlarmScript(strScript, astrOutput, m_settings.scriptHost);
        Add(astrOutput);
    }

    const CAlarmDefinition& m_definition;
    const QString& m_strFrom;
    std::time_t m_tTime;
    const QStringList& m_astrFields;
    const QStringList& m_astrValues;
    const QStringList& m_astrMatched;
    const ALARM_ACTION_SETTINGS& m_settings;
    QString m_strAlarmTitle;
    QStringList m_astrLines;
};

} // namespace

// ---- CAlarmOptions --------------------------------------------------------------------------

CAlarmOptions& CAlarmOptions::GetInstance()
{
    // Created on the first call and shared by every later one.
    static CAlarmOptions s_options;
    return s_options;
}

QString CAlarmOptions::GetSmtpServer() const
{
    return Option(SMTP_SERVER);
}

QString CAlarmOptions::GetSmtpUsername() const
{
    return Option(SMTP_USERNAME);
}

QString CAlarmOptions::GetSmtpSenderName() const
{
    return Option(SMTP_SENDER_NAME);
}

QString CAlarmOptions::GetSmtpSenderEmail() const
{
    return Option(SMTP_SENDER_EMAIL);
}

QString CAlarmOptions::GetSmsComPort() const
{
    return Option(SMS_COM_PORT);
}

BOOL CAlarmOptions::GetSmtpPassword(QString& strPassword, QString& strError) const
{
    strPassword.clear();
    strError.clear();
    RegValue value;
    const DWORD nError = CRegistry::GetInstance()->QueryValue(SMTP_PASSWORD, value);
    // A missing value is the empty password, and succeeds.
    if (nError == ERROR_FILE_NOT_FOUND)
        return TRUE;
    // A value that is there but cannot be read (a secret the machine key does not open) is never
    // taken for the empty password.
    if (nError != ERROR_SUCCESS) {
        strError = CRegistry::ReadErrorText(PasswordValueName(), nError, value);
        return FALSE;
    }
    // Text values are plain passwords; any other type is treated as protected bytes.
    if (value.nType == REG_SZ || value.nType == REG_EXPAND_SZ) {
        strPassword = RegData::ToString(value.data);
        // Only a row the hive holds in plain (an older hive) needs protecting.
        if (!value.bProtected && !strPassword.isEmpty())
            ProtectPlainPassword(value, strPassword);
        value.data.fill('\0');
        return TRUE;
    }
    QByteArray plain;
    // Example of a failure: bytes protected on another machine cannot be opened with this
    // machine's key.
    if (!CryptUnprotectData(value.data, PROTECT_FLAGS, plain)) {
        strError = CRegistry::SecretErrorText(PasswordValueName(), GetLastError());
        return FALSE;
    }
    strPassword = QString::fromUtf8(plain);
    plain.fill('\0');
    return TRUE;
}

BOOL CAlarmOptions::SetSmtpPassword(const QString& strPassword, QString& strError) const
{
    strError.clear();
    QByteArray protectedData;
    if (!ProtectPassword(strPassword, protectedData, strError))
        return FALSE;
    // Stored as a binary value with the protection flag, the form GetSmtpPassword unprotects.
    if (!CRegistry::GetInstance()->SetBinary(SMTP_PASSWORD, protectedData, TRUE)) {
        strError = Format("Error setting registry value %s", PasswordValueName());
        return FALSE;
    }
    return TRUE;
}

QString CAlarmOptions::GetProtectPasswordCommand()
{
    // The command logged as advice; the trailing "-" in it is where the password is read from what
    // the administrator types.
    return Format("tarvex-reg machine set '%s' '%s' protected -", QString::fromUtf16(ALARMS_KEY),
                  PasswordValueName());
}

QString CAlarmOptions::GetSetOptionCommand(const char* pszName, const QString& strValue)
{
    // The command shown in the reports of a missing mandatory option, with the given placeholder
    // as its value.
    return Format("tarvex-reg machine set '%s' '%s' sz %s", QString::fromUtf16(ALARMS_KEY),
                  QString::fromLatin1(pszName), strValue);
}

// ---- Settings -------------------------------------------------------------------------------

ALARM_ACTION_SETTINGS ALARM_ACTION_SETTINGS::FromConfig(const CConfigFile& config)
{
    ALARM_ACTION_SETTINGS settings;
    settings.scriptHost =
        Program(config, QStringLiteral("script host"), CONFIG_SCRIPT_HOST, CONFIG_SCRIPT_TIMEOUT);
    settings.soundPlayer =
        Program(config, QStringLiteral("sound player"), CONFIG_SOUND_PLAYER, CONFIG_SOUND_TIMEOUT);
    settings.netSend = Program(config, QStringLiteral("notification command"), CONFIG_NETSEND_COMMAND,
                               CONFIG_NETSEND_TIMEOUT);
    settings.nSpeechTimeoutSeconds = config.GetNumber(CONFIG_SPEECH_TIMEOUT, 1);
    // Capped before narrowing, so 70000 becomes 65535 instead of wrapping to 4464.
    settings.nSmtpPort = static_cast<std::uint16_t>(std::min(config.GetNumber(CONFIG_SMTP_PORT, 0), 65535U));
    // Only exactly 1 allows it; any other number refuses.
    settings.bSmtpAllowUnencryptedAuth = config.GetNumber(CONFIG_SMTP_ALLOW_UNENCRYPTED_AUTH, 0) == 1;
    settings.strSmtpCaFile = config.GetValue(CONFIG_SMTP_CA_FILE);
    return settings;
}

// ---- Net Send -------------------------------------------------------------------------------

void RunNetSend(const QString& strParameter, QStringList& astrOutput, QStringList& astrErrors,
                const ACTION_PROGRAM& command)
{
    const QString strText = strParameter.trimmed();
    // Example: "host hello there" gives the recipient "host" and the message "hello there";
    // without a blank the message is empty.
    const qsizetype nBlank = strText.indexOf(u' ');
    const QString strRecipient = nBlank < 0 ? strText : strText.left(nBlank);
    const QString strMessage = nBlank < 0 ? QString() : strText.mid(nBlank + 1).trimmed();
    ACTION_PROGRAM_OUTPUT output;
    // Errors are kept apart from the output, so they come back in their own list.
    RunActionProgram(command, {strRecipient, strMessage}, false, output);
    astrOutput = output.astrOutput;
    astrErrors = output.astrErrors;
}

// ---- CAlarmDefinition -----------------------------------------------------------------------

bool CAlarmDefinition::HasOutsideActions() const
{
    // True as soon as one action's number lies in the range from email to script; entries without
    // a colon never count.
    return std::any_of(m_astrActions.cbegin(), m_astrActions.cend(), [](const QString& strAction) {
        const qsizetype nColon = strAction.indexOf(u':');
        if (nColon < 0)
            return false;
        const int nAction = CStringEx::ToInt32(QStringView(strAction).left(nColon));
        return nAction >= ACTION_EMAIL && nAction <= ACTION_SCRIPT;
    });
}

void CAlarmDefinition::RunActions(const QString& strFrom, const QString& strTime,
                                  const QStringList& astrFields, const QStringList& astrValues,
                                  const QStringList& astrMatched, QStringList& astrOutput) const
{
    // The configuration file is read again for each call.
    CConfigFile config;
    config.Load();
    RunActions(strFrom, strTime, astrFields, astrValues, astrMatched, astrOutput,
               ALARM_ACTION_SETTINGS::FromConfig(config));
}

void CAlarmDefinition::RunActions(const QString& strFrom, const QString& strTime,
                                  const QStringList& astrFields, const QStringList& astrValues,
                                  const QStringList& astrMatched, QStringList& astrOutput,
                                  const ALARM_ACTION_SETTINGS& settings) const
{
    // The temporary lives to the end of the full expression, so the references it holds stay valid
    // while it runs.
    const QStringList astrLines =
        CActionRun(*this, strFrom, strTime, astrFields, astrValues, astrMatched, settings).Run();
    CServiceLog& log = CServiceLog::GetInstance();
    for (const QString& strLine : astrLines) {
        astrOutput.append(strLine);
        // Each line also goes to the service log, in the same order.
        log.WriteLine(strLine);
    }
}
