/*
 * Tests CAlarmDefinition::RunActions end to end, using the registry-backed alarm options, a
 * loopback SMTP server, a fake modem, fake helper programs and a captured service log. The fixture
 * opens the alarms registry key, creates the data folder and fills in one definition and one
 * record's fields, values and matched triggers. Run sets the action texts, runs them and returns
 * only the lines that were appended. Each recognised action text has the form "N:parameter" and
 * gives a block that opens with Header's three lines and closes with FRAME. Many tests deal with
 * how the SMTP password is stored, protected, read or refused, and check that no form of it
 * reaches a log.
 */
#include "alarmsvc/AlarmActions.h"

#include "Common/AnsiCodePage.h"
#include "Common/DateTimeFormat.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmScripts.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/ServiceFolders.h"
#include "alarmsvc/SmsModem.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/registry/Hive.h"

#include "tests/alarmsvc/FakeActionProgram.h"
#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeModem.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/HiveFile.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The last line of every action block; Header's third line has the same text, so each block holds
// it twice.
const QString FRAME = QStringLiteral("-+-+-");
// 2026-01-15 12:00:00 UTC
const QString RECORD_TIME = QStringLiteral("1768478400");
// Passed to RunActions as the record's origin; it appears under [From] in the mail body.
const QString FROM = QStringLiteral("Corvane 1.0 build 7");

class AlarmActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options below are written through m_registry, so it must be open on the alarms key
        // before any SetOption.
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
        ASSERT_TRUE(ServiceFolders::CreateDataFolder());
        // The class decides which script constants the record's fields fill (see the script test).
        // The title and description appear in the mail subject and body and in the SMS text.
        m_definition.m_nClass = ALARM_CLASS_WINDOWS;
        m_definition.m_strTitle = QStringLiteral("Disk full");
        m_definition.m_strDescription = QStringLiteral("The disk is full");
    }

    void SetOption(const char* pName, const QString& strValue)
    {
        m_registry.SetString(pName, strValue, TRUE);
    }
    void SetMailOptions(const QString& strServer)
    {
        SetOption(CAlarmOptions::SMTP_SERVER, strServer);
        SetOption(CAlarmOptions::SMTP_SENDER_NAME, QStringLiteral("Alarm Service"));
        SetOption(CAlarmOptions::SMTP_SENDER_EMAIL, QStringLiteral("alarms@example.net"));
    }
    // Mail goes to the loopback server, which takes the log-in of "alarm-user" without encryption.
    bool ServeLogIns(CFakeSmtpServer& server)
    {
        // Callers assert the result, so a server that fails to start stops the test before any
        // mail is attempted.
        if (!server.Start())
            return false;
        // The server's port is only known after Start, so the settings take it from the server.
        m_settings.nSmtpPort = server.Port();
        // The fake server offers no STARTTLS, and without this flag the log-in would be withheld
        // (see MailFailuresAreReported...).
        m_settings.bSmtpAllowUnencryptedAuth = true;
        SetMailOptions(QStringLiteral("127.0.0.1"));
        SetOption(CAlarmOptions::SMTP_USERNAME, QStringLiteral("alarm-user"));
        return true;
    }
    // Returns an empty optional when the value does not exist.
    std::optional<RegValue> PasswordValue() { return m_registry.GetValue(CAlarmOptions::SMTP_PASSWORD); }
    // Sentrova.cfg with these lines, readable by its owner only.
    static void WriteConfig(const QString& strLines)
    {
        // A default-constructed CConfigFile gives the same path that the settings-free RunActions
        // overload reads.
        const QString strPath = CConfigFile().GetPath();
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(strLines.toUtf8());
        file.close();
        ASSERT_TRUE(QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    QStringList Run(const QStringList& astrActions)
    {
        m_definition.m_astrActions = astrActions;
        // The sentinel lets the check below show that RunActions appends to the list rather than
        // clearing it; mid(1) then drops it.
        QStringList astrOutput{QStringLiteral("kept")};
        m_definition.RunActions(FROM, RECORD_TIME, m_astrFields, m_astrValues, m_astrMatched, astrOutput,
                                m_settings);
        EXPECT_EQ(astrOutput.value(0), QStringLiteral("kept")) << "the lines are appended";
        return astrOutput.mid(1);
    }

    // The three lines that open an action's block.
    static QStringList Header(const QString& strName)
    {
        // Under the fake clock GetNow gives the same text that RunActions writes, so whole blocks
        // can be compared.
        return {QStringLiteral("Action .....: ") + strName,
                QStringLiteral("Date/time ..: ") + CDateTimeFormat::GetNow(), QStringLiteral("-+-+-")};
    }

    // The record time is passed as a string of seconds and formatted the same way the actions
    // format it.
    static QString RecordTimeText() { return CDateTimeFormat(RECORD_TIME.toLongLong()).GetText(); }

    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 34, 56))};
    CLogCapture m_log;
    CRegistry& m_registry = *CRegistry::GetInstance();
    CAlarmDefinition m_definition;
    // The configuration file's defaults.
    ALARM_ACTION_SETTINGS m_settings = ALARM_ACTION_SETTINGS::FromConfig(CConfigFile(QString()));
    // The third field has no entry in the field table; the mail body lists From, ID and Text only,
    // so its value "unseen" never appears.
    QStringList m_astrFields{"FLD_RECEIVED_NAME", "FLD_EVENT_ID", "FLD_NOT_IN_THE_TABLE", "FLD_TEXT"};
    QStringList m_astrValues{"WEB01", "4625", "unseen", "An account failed to log on."};
    // In the mail these appear one per line under [Trigger]; in the SMS they are joined with ", ".
    QStringList m_astrMatched{"ID = 4625", "Text contains failed"};
};

// The registry store's lines go to the activity log, as in the service, for as long as it lives.
class CRegistryLinesToActivityLog
{
public:
    CRegistryLinesToActivityLog()
    {
        // Turned on only while this object lives; the destructor turns both flags off again so
        // later tests do not log registry lines.
        CRegistry::GetInstance()->SetLogErrors(TRUE);
        CRegistry::GetInstance()->SetLogMessages(TRUE);
    }
    ~CRegistryLinesToActivityLog()
    {
        CRegistry::GetInstance()->SetLogErrors(FALSE);
        CRegistry::GetInstance()->SetLogMessages(FALSE);
    }
    // Copying is deleted so that only one object switches the shared flags on and off.
    CRegistryLinesToActivityLog(const CRegistryLinesToActivityLog&) = delete;
    CRegistryLinesToActivityLog& operator=(const CRegistryLinesToActivityLog&) = delete;
};

// The forms in which a password could leak into a log: as typed, in the ANSI code page, in the
// Base64 of AUTH LOGIN.
QList<QByteArray> SecretForms(const QString& strPassword)
{
    // The Base64 form is of the ANSI bytes, as they would be sent in an AUTH LOGIN exchange.
    return {strPassword.toUtf8(), ToAnsi(strPassword), ToAnsi(strPassword).toBase64()};
}

struct SpokenSamples
{
    std::vector<std::int16_t> samples;
    // The lambda captures this, so the SpokenSamples object must outlive every run that uses the
    // sink.
    CTextToSpeech::SampleSink Sink()
    {
        return [this](const std::int16_t* p, int n) { samples.insert(samples.end(), p, p + n); };
    }
};

} // namespace

TEST_F(AlarmActions, EveryActionTextGivesItsBlockOfLines)
{
    SetMailOptions(QStringLiteral("mail.example.net"));
    // Blocks come out in the order of the actions. "no colon here" gives one "Unknown action" line
    // and no block; the unknown number 9 gives a block with an empty action name and nothing in
    // it.
    const QStringList astrLines = Run({"no colon here", "9:anything", "0:", "1:+4912345678",
                                       "2:/nonexistent/alarm.wav", "3:bob hello", "5:No such script"});
    QStringList astrExpected{"Unknown action: no colon here"};
    astrExpected << Header({}) << FRAME;
    astrExpected << Header("E-Mail") << "At least one mandatory field is not defined -"
                 << "Sender ..: alarms@example.net"
                 << "Server ..: mail.example.net"
                 << "To ......: "
                 << "Give the recipients as the parameter of the alarm's E-Mail action." << FRAME;
    // No modem port has been set, so the SMS block only says how to set one.
    astrExpected << Header("SMS") << "At least one mandatory field is not defined -"
                 << "Set the modem's port: tarvex-reg machine set 'SOFTWARE\\Tarvex AG\\Alarms' "
                    "'COptions::SMS_COMPort' sz PORT"
                 << FRAME;
    astrExpected << Header("Sound") << "Playing: /nonexistent/alarm.wav"
                 << "File: not found" << FRAME;
    astrExpected << Header("Net Send")
                 << "No notification command: the configuration file does not set NETSEND_COMMAND" << FRAME;
    // A script name that is not in the scripts file gives its name, an empty line and NOT FOUND.
    astrExpected << Header("Script") << "Script: No such script"
                 << ""
                 << "Script: NOT FOUND" << FRAME;
    EXPECT_EQ(astrLines, astrExpected);
    // Every line goes to the service log as well.
    EXPECT_EQ(m_log.Texts(), astrExpected);
}

// A mail without its server or sender says where this build sets them: the values of the alarms
// key, by the command that writes them.
TEST_F(AlarmActions, AMailWithoutServerOrSenderSaysWhichValueToSet)
{
    const QString SERVER = "Set the mail server: tarvex-reg machine set 'SOFTWARE\\Tarvex AG\\Alarms' "
                           "'COptions::SMTP_Server' sz HOST";
    const QString SENDER = "Set the sender's address: tarvex-reg machine set 'SOFTWARE\\Tarvex AG\\Alarms' "
                           "'COptions::SMTP_SenderEmail' sz ADDRESS";
    const struct
    {
        const char* pszServer;
        const char* pszSender;
        QStringList astrSaid;
    } cases[] = {
        {"", "alarms@example.net", {SERVER}},
        {"mail.example.net", "", {SENDER}},
        {"", "", {SERVER, SENDER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.astrSaid.join(u'|').toStdString());
        // Both options are written in every case, so nothing from the case before carries over.
        SetOption(CAlarmOptions::SMTP_SERVER, QString::fromUtf8(c.pszServer));
        SetOption(CAlarmOptions::SMTP_SENDER_EMAIL, QString::fromUtf8(c.pszSender));
        const QStringList astrLines = Run({"0:ops@example.net"});
        QStringList astrExpected = Header("E-Mail");
        astrExpected << "At least one mandatory field is not defined -"
                     << "Sender ..: " + QString::fromUtf8(c.pszSender)
                     << "Server ..: " + QString::fromUtf8(c.pszServer) << "To ......: ops@example.net"
                     << c.astrSaid << FRAME;
        EXPECT_EQ(astrLines, astrExpected);
    }
}

TEST_F(AlarmActions, MailGoesOverStartTlsWithTheProtectedPasswordAndTheTranscript)
{
    QTemporaryDir folder;
    const CTestCertificate certificate = CTestCertificate::Create(folder.path());
    ASSERT_TRUE(certificate.IsValid());
    CFakeSmtpServer server;
    server.SetStartTls(certificate.strCertificateFile, certificate.strKeyFile);
    ASSERT_TRUE(server.Start());
    m_settings.nSmtpPort = server.Port();
    // The certificate is self-signed, so trusting its own file as the CA lets the STARTTLS
    // handshake verify.
    m_settings.strSmtpCaFile = certificate.strCertificateFile;
    SetMailOptions(QStringLiteral("localhost"));
    SetOption(CAlarmOptions::SMTP_USERNAME, QStringLiteral("alarm-user"));
    QString strError;
    // The non-ASCII character checks the encoding: the server must receive the ANSI bytes (see
    // AuthPassword below).
    ASSERT_TRUE(CAlarmOptions::GetInstance().SetSmtpPassword(QStringLiteral("pass w\u00f6rd"), strError))
        << strError.toStdString();
    // The registry holds no plain text of it.
    const QByteArray stored = m_registry.GetBinary(CAlarmOptions::SMTP_PASSWORD).value_or(QByteArray());
    EXPECT_FALSE(stored.contains("pass")) << stored.toHex().constData();

    const QStringList astrLines =
        Run({QStringLiteral("0: ops@example.net; oncall@example.net,boss@example.net \t")});
    // The server runs its sessions on its own, so the test waits until one has ended before
    // reading what it recorded.
    ASSERT_TRUE(server.WaitForSessions(1));

    EXPECT_EQ(server.AuthUser(), QByteArray("alarm-user"));
    EXPECT_EQ(server.AuthPassword(), ToAnsi(QStringLiteral("pass w\u00f6rd")));
    EXPECT_GE(server.TlsStartLine(), 0);
    const QList<QByteArray> astrCommands = server.Lines();
    EXPECT_TRUE(astrCommands.contains("MAIL FROM: <alarms@example.net>"));
    QList<QByteArray> astrRecipients;
    for (const QByteArray& strCommand : astrCommands) {
        if (strCommand.startsWith("RCPT TO:"))
            astrRecipients.append(strCommand);
    }
    EXPECT_EQ(astrRecipients,
              (QList<QByteArray>{"RCPT TO: <ops@example.net>", "RCPT TO: <oncall@example.net>",
                                 "RCPT TO: <boss@example.net>"}));
    ASSERT_EQ(server.Messages().size(), 1);
    const QByteArray strMessage = server.Messages().at(0);
    EXPECT_TRUE(strMessage.contains("From: Alarm Service <alarms@example.net>\r\n"));
    EXPECT_TRUE(strMessage.contains("To: <ops@example.net>,<oncall@example.net>,<boss@example.net>\r\n"));
    EXPECT_TRUE(strMessage.contains("Subject: [Tarvex Alarm] Disk full (WEB01)\r\n"));
    const QByteArray strBody =
        ToAnsi(QStringLiteral("\r\n\r\n[From]\r\nCorvane 1.0 build 7\r\n\r\n[Time]\r\n") + RecordTimeText() +
               QStringLiteral("\r\n\r\n[Alarm]\r\nDisk full\r\n\r\n[Description]\r\n"
                              "The disk is full\r\n\r\n[Trigger]\r\nID = 4625\r\n"
                              "Text contains failed\r\n\r\n[Fields]\r\nFrom = WEB01\r\n"
                              "ID = 4625\r\nText = An account failed to log on.\r\n"));
    EXPECT_TRUE(strMessage.endsWith(strBody)) << strMessage.constData();

    // The block: the header, the transcript line by line (its last line end gives an empty line).
    ASSERT_GT(astrLines.size(), 6);
    EXPECT_EQ(astrLines.mid(0, 3), Header("E-Mail"));
    // Server replies are prefixed with "  <= " and client commands with "=>   ".
    EXPECT_EQ(astrLines.at(3), QStringLiteral("  <= 220 fake.smtp ESMTP ready"));
    EXPECT_EQ(astrLines.at(4), QStringLiteral("=>   EHLO localhost"));
    EXPECT_EQ(astrLines.mid(astrLines.size() - 2), (QStringList{"", FRAME}));
    // Exactly two client lines of the transcript are masked as ***.
    EXPECT_EQ(astrLines.count(QStringLiteral("=>   ***")), 2);
    EXPECT_TRUE(astrLines.contains(QStringLiteral("=>   QUIT")));
    const QString strAll = astrLines.join(u'\n');
    // Neither the plain nor the encoded fragments listed may appear anywhere in the transcript.
    for (const char* pSecret : {"pass", "YWxhcm0tdXNlcg", "cGFzcyB3"})
        EXPECT_FALSE(strAll.contains(QLatin1String(pSecret))) << pSecret;
    EXPECT_FALSE(strAll.contains(QStringLiteral("Mail not sent")));
}

TEST_F(AlarmActions, MailFailuresAreReportedAndNothingIsSentWithoutTls)
{
    CFakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    m_settings.nSmtpPort = server.Port();
    SetMailOptions(QStringLiteral("127.0.0.1"));

    // Two semicolons give no recipient: the transaction never starts.
    QStringList astrLines = Run({QStringLiteral("0:;;")});
    ASSERT_TRUE(server.WaitForSessions(1));
    EXPECT_EQ(server.Lines(), (QList<QByteArray>{"EHLO 127.0.0.1", "QUIT"}));
    EXPECT_EQ(astrLines.mid(astrLines.size() - 2),
              (QStringList{"Mail not sent: Failed to format message header", FRAME}));

    // A user name without TLS: the credentials stay here unless the setting allows them.
    SetOption(CAlarmOptions::SMTP_USERNAME, QStringLiteral("alarm-user"));
    // The server offers no STARTTLS and the settings do not allow unencrypted log-ins, so AUTH
    // LOGIN is never sent. The refusal appears twice: once in the transcript and once as the final
    // line.
    astrLines = Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(2));
    EXPECT_FALSE(server.Lines().contains("AUTH LOGIN"));
    EXPECT_TRUE(astrLines.contains(
        QStringLiteral("  <= AUTH LOGIN not sent: the connection to the server is not encrypted")));
    EXPECT_TRUE(astrLines.contains(
        QStringLiteral("Mail not sent: AUTH LOGIN not sent: the connection to the server is not encrypted")));
    EXPECT_TRUE(server.Messages().isEmpty());

    m_settings.bSmtpAllowUnencryptedAuth = true;
    astrLines = Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(3));
    EXPECT_EQ(server.AuthUser(), QByteArray("alarm-user"));
    EXPECT_EQ(server.Messages().size(), 1);
    EXPECT_FALSE(astrLines.join(u'\n').contains(QStringLiteral("Mail not sent")));

    // A protected value that this machine cannot read is refused, and the server never hears of it.
    m_registry.SetBinary(CAlarmOptions::SMTP_PASSWORD, QByteArray("TVP1") + QByteArray(40, '\x5a'), TRUE);
    astrLines = Run({QStringLiteral("0:ops@example.net")});
    // Five lines: Header's three, the refusal, and FRAME. No transcript is written, because no
    // connection is made.
    ASSERT_EQ(astrLines.size(), 5);
    EXPECT_TRUE(
        astrLines.at(3).startsWith(QStringLiteral("Mail not sent: the SMTP password cannot be read - "
                                                  "COptions::SMTP_Password is not a protected value")))
        << astrLines.at(3).toStdString();
    // Three QUITs for three sessions: the fourth run never connected.
    EXPECT_EQ(server.Lines().count("QUIT"), 3);
}

// A password that is stored but cannot be opened (the machine key gone or replaced, as in a copied
// hive) is reported, and the mail goes nowhere: never a log-in with an empty password.
TEST_F(AlarmActions, APasswordThatCannotBeOpenedIsReportedAndNoMailLogsIn)
{
    CFakeSmtpServer server;
    ASSERT_TRUE(ServeLogIns(server));

    struct Form
    {
        const char* pWhat;
        // A plain function pointer suffices because neither lambda captures anything.
        void (*store)(const QString& strPassword);
    };
    const Form forms[] = {
        {"set as text, as tarvex-reg ... sz does",
         [](const QString& strPassword) {
             ASSERT_TRUE(
                 CRegistry::GetInstance()->SetString(CAlarmOptions::SMTP_PASSWORD, strPassword, TRUE));
         }},
        {"stored protected, as tarvex-reg ... protected - does",
         [](const QString& strPassword) {
             QString strError;
             ASSERT_TRUE(CAlarmOptions::GetInstance().SetSmtpPassword(strPassword, strError))
                 << strError.toStdString();
         }},
    };
    const QString strPassword = QStringLiteral("Lost-Mail-Secret");
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(loss.pWhat) + ", " + form.pWhat);
            // The password is stored first and the key lost afterwards, so a value exists but
            // cannot be opened.
            form.store(strPassword);
            loss.lose();

            const QStringList astrLines = Run({QStringLiteral("0:ops@example.net")});
            ASSERT_EQ(astrLines.size(), 5) << astrLines.join(u'\n').toStdString();
            EXPECT_TRUE(astrLines.at(3).startsWith(
                QStringLiteral("Mail not sent: the SMTP password cannot be read - COptions::SMTP_Password ")))
                << astrLines.at(3).toStdString();
            // The end of the line names the particular loss, as given by the loss entry.
            EXPECT_TRUE(astrLines.at(3).endsWith(QString::fromLatin1(loss.pSaid)))
                << astrLines.at(3).toStdString();
            EXPECT_FALSE(server.Lines().contains("AUTH LOGIN"));
            EXPECT_TRUE(server.Messages().isEmpty());
            EXPECT_TRUE(m_log.Texts().contains(astrLines.at(3)));
            // A value that cannot be opened is never reported as plain text.
            EXPECT_TRUE(m_log.Texts().filter(QStringLiteral("plain text")).isEmpty());
        }
    }
}

TEST_F(AlarmActions, WithoutAUserNameThePasswordValueIsNeitherReadNorNeeded)
{
    CFakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    m_settings.nSmtpPort = server.Port();
    SetMailOptions(QStringLiteral("127.0.0.1"));

    struct Case
    {
        const char* pWhat;
        DWORD nType;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty text", REG_SZ, RegData::FromString(u"")},
        {"plain text", REG_SZ, RegData::FromString(u"plain secret")},
        {"empty binary", REG_BINARY, QByteArray()},
        {"damaged protected value", REG_BINARY, QByteArray("TVP1") + QByteArray(40, '\x5a')},
    };
    int nSessions = 0;
    for (const Case& c : cases) {
        // The value is written through a raw key, so its type and bytes are exactly those of the
        // case.
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY), KEY_ALL_ACCESS),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(QString::fromLatin1(CAlarmOptions::SMTP_PASSWORD), c.nType, c.data),
                  ERROR_SUCCESS);

        const QStringList astrLines = Run({QStringLiteral("0:ops@example.net")});
        // The server keeps counting across iterations, so the awaited number of sessions grows by
        // one per case.
        ASSERT_TRUE(server.WaitForSessions(++nSessions)) << c.pWhat;
        EXPECT_EQ(server.Messages().size(), nSessions) << c.pWhat;
        EXPECT_FALSE(server.Lines().contains("AUTH LOGIN")) << c.pWhat;
        EXPECT_FALSE(astrLines.join(u'\n').contains(QStringLiteral("Mail not sent"))) << c.pWhat;
        // Left as it was: only a log-in would have read it.
        const std::optional<RegValue> value = PasswordValue();
        ASSERT_TRUE(value) << c.pWhat;
        EXPECT_EQ(value->nType, c.nType) << c.pWhat;
        // Type and bytes are unchanged, even for the damaged protected value.
        EXPECT_EQ(value->data, c.data) << c.pWhat;
    }
}

TEST_F(AlarmActions, APlainTextPasswordLogsInAndIsReplacedByItsProtectedForm)
{
    QTemporaryDir folder;
    const CTestCertificate certificate = CTestCertificate::Create(folder.path());
    ASSERT_TRUE(certificate.IsValid());
    CFakeSmtpServer server;
    server.SetStartTls(certificate.strCertificateFile, certificate.strKeyFile);
    ASSERT_TRUE(server.Start());
    m_settings.nSmtpPort = server.Port();
    m_settings.strSmtpCaFile = certificate.strCertificateFile;
    SetMailOptions(QStringLiteral("localhost"));
    SetOption(CAlarmOptions::SMTP_USERNAME, QStringLiteral("alarm-user"));
    const QString strPassword = QStringLiteral("pass w\u00f6rd");
    CCapturedLog activityLog;
    // Declared after the activity log capture, so the flags are switched off again before that
    // capture ends.
    const CRegistryLinesToActivityLog registryLines;
    // As a hive written before the registry protected secrets holds it.
    PlantPlainValue(Hive::Path(RegHive::Machine), QString::fromUtf16(ALARMS_KEY),
                    QString::fromLatin1(CAlarmOptions::SMTP_PASSWORD), strPassword);
    // The planted value is unprotected, so the replacement below starts from plain text.
    ASSERT_FALSE(PasswordValue()->bProtected);

    QStringList astrLines = Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(1));
    EXPECT_EQ(server.AuthUser(), QByteArray("alarm-user"));
    EXPECT_EQ(server.AuthPassword(), ToAnsi(strPassword));
    EXPECT_TRUE(astrLines.contains(QStringLiteral("  <= 235 2.7.0 Authentication successful")));
    EXPECT_EQ(server.Messages().size(), 1);

    const std::optional<RegValue> value = PasswordValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->nType, DWORD{REG_BINARY});
    QByteArray plain;
    // The new value is protected for the local machine and decrypts to the UTF-8 bytes of the
    // password.
    ASSERT_TRUE(
        CryptUnprotectData(value->data, CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, plain));
    EXPECT_EQ(plain, strPassword.toUtf8());

    // The protected form serves the next mail.
    astrLines += Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(2));
    EXPECT_EQ(server.AuthPassword(), ToAnsi(strPassword));
    EXPECT_EQ(server.Messages().size(), 2);

    const QString REPLACED = QStringLiteral(
        "COptions::SMTP_Password held the SMTP password as plain text: replaced by its protected form");
    // The replacement is logged once, even over two runs.
    EXPECT_EQ(m_log.Texts().count(REPLACED), 1) << m_log.Texts().join(u'\n').toStdString();
    // Once the replacement succeeds, the log gives no registry-tool advice.
    EXPECT_TRUE(m_log.Texts().filter(QStringLiteral("tarvex-reg")).isEmpty());
    const QByteArray strServiceLog = m_log.Bytes();
    const QByteArray strActivityLog = activityLog.Texts().join(u'\n').toUtf8();
    const QByteArray strAlarmLines = astrLines.join(u'\n').toUtf8();
    ASSERT_FALSE(strServiceLog.isEmpty());
    for (const QByteArray& strSecret : SecretForms(strPassword)) {
        EXPECT_FALSE(strServiceLog.contains(strSecret)) << strSecret.toHex().constData();
        EXPECT_FALSE(strActivityLog.contains(strSecret)) << strSecret.toHex().constData();
        EXPECT_FALSE(strAlarmLines.contains(strSecret)) << strSecret.toHex().constData();
    }
}

// The alarm-editing program and tarvex-reg ... sz set the password as text, which the registry
// protects before it stores it: used as it is, never called plain text, never rewritten.
TEST_F(AlarmActions, APasswordSetAsTextIsUsedAsStoredAndNeverCalledPlain)
{
    CFakeSmtpServer server;
    ASSERT_TRUE(ServeLogIns(server));
    const QString strPassword = QStringLiteral("typed secret");
    // A string set through the registry is stored protected, though its type stays REG_SZ.
    ASSERT_TRUE(m_registry.SetString(CAlarmOptions::SMTP_PASSWORD, strPassword, TRUE));
    const std::optional<RegValue> stored = PasswordValue();
    ASSERT_TRUE(stored && stored->bProtected);

    Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(1));
    // The password is ASCII, so its Latin-1 bytes equal the ANSI bytes sent.
    EXPECT_EQ(server.AuthPassword(), strPassword.toLatin1());
    EXPECT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(m_log.Texts().filter(QStringLiteral("plain text")).isEmpty())
        << m_log.Texts().join(u'\n').toStdString();
    const std::optional<RegValue> after = PasswordValue();
    ASSERT_TRUE(after);
    // After the run the value is still REG_SZ and protected, so it was not rewritten.
    EXPECT_EQ(after->nType, DWORD{REG_SZ});
    EXPECT_TRUE(after->bProtected);
}

TEST_F(AlarmActions, AReplacedPlainTextPasswordLeavesNoCopyInTheHiveFiles)
{
    const QString strPassword = QStringLiteral("Hive-Secret-4711");
    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY), KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    // In plain, as an older hive holds it, written several times over: each write adds a page to
    // the log.
    const QString strHive = Hive::Path(RegHive::Machine);
    const auto plant = [&] {
        PlantPlainValue(strHive, QString::fromUtf16(ALARMS_KEY),
                        QString::fromLatin1(CAlarmOptions::SMTP_PASSWORD), strPassword);
    };
    for (int n = 0; n < 3; ++n) {
        plant();
        // Each plant is followed by an unrelated write with a different server name (relay0,
        // relay1, relay2).
        SetOption(CAlarmOptions::SMTP_SERVER, QStringLiteral("relay%1.example.net").arg(n));
    }
    // Some copies reach the hive file itself.
    ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
    // One more plain copy is planted after the flush, so the value is plain text again when it is
    // read below.
    plant();

    QString strRead;
    QString strError;
    // Reading the password replaces the plain value with its protected, binary form (checked
    // next).
    ASSERT_TRUE(CAlarmOptions::GetInstance().GetSmtpPassword(strRead, strError)) << strError.toStdString();
    ASSERT_EQ(strRead, strPassword);
    ASSERT_EQ(PasswordValue()->nType, DWORD{REG_BINARY});

    for (const QString& strFile : {strHive, strHive + QStringLiteral("-wal")}) {
        QFile file(strFile);
        // A file that does not exist holds no copy and is skipped.
        if (!file.exists())
            continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << strFile.toStdString();
        const QByteArray bytes = file.readAll();
        // The last two bytes of the stored encoding are dropped, so a copy matches wherever it
        // stands in the file.
        EXPECT_FALSE(bytes.contains(RegData::FromString(strPassword).chopped(2))) << strFile.toStdString();
        for (const QByteArray& strSecret : SecretForms(strPassword))
            EXPECT_FALSE(bytes.contains(strSecret)) << strFile.toStdString() << ": " << strSecret.constData();
    }
}

TEST_F(AlarmActions, APlainTextPasswordThatCannotBeProtectedIsUsedAndTheAdviceLoggedOnce)
{
    CFakeSmtpServer server;
    ASSERT_TRUE(ServeLogIns(server));
    const QString strPassword = QStringLiteral("plain secret");
    PlantPlainValue(Hive::Path(RegHive::Machine), QString::fromUtf16(ALARMS_KEY),
                    QString::fromLatin1(CAlarmOptions::SMTP_PASSWORD), strPassword);
    CCapturedLog activityLog;
    const CRegistryLinesToActivityLog registryLines;

    // The service's account may read the alarms key but not write it.
    const QString strHive = Hive::Path(RegHive::Machine);
    const QFileDevice::Permissions previous = QFile::permissions(strHive);
    // The write bit is taken away so that protecting the value fails.
    ASSERT_TRUE(QFile::setPermissions(strHive, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QStringList astrLines = Run({QStringLiteral("0:ops@example.net")});
    astrLines += Run({QStringLiteral("0:ops@example.net")});
    // Permissions are restored right after the runs, before any assertion could stop the test and
    // leave the hive read-only.
    ASSERT_TRUE(QFile::setPermissions(strHive, previous));

    ASSERT_TRUE(server.WaitForSessions(2));
    EXPECT_EQ(server.AuthPassword(), strPassword.toLatin1());
    EXPECT_EQ(server.Messages().size(), 2);
    // The value stays plain REG_SZ, since it could not be rewritten.
    EXPECT_EQ(PasswordValue()->nType, DWORD{REG_SZ});
    EXPECT_FALSE(PasswordValue()->bProtected);

    const QStringList astrLog = m_log.Texts();
    EXPECT_EQ(astrLog
                  .filter(QStringLiteral("COptions::SMTP_Password holds the SMTP password as plain text, and "
                                         "the service cannot protect it: the alarms key "))
                  .size(),
              1)
        << astrLog.join(u'\n').toStdString();
    const QStringList astrAdvice = astrLog.filter(QStringLiteral("To store it protected"));
    ASSERT_EQ(astrAdvice.size(), 1);
    const QString COMMAND = QStringLiteral(
        "tarvex-reg machine set 'SOFTWARE\\Tarvex AG\\Alarms' 'COptions::SMTP_Password' protected -");
    EXPECT_TRUE(astrAdvice.at(0).endsWith(COMMAND)) << astrAdvice.at(0).toStdString();
    const QByteArray strLogs =
        m_log.Bytes() + activityLog.Texts().join(u'\n').toUtf8() + astrLines.join(u'\n').toUtf8();
    for (const QByteArray& strSecret : SecretForms(strPassword))
        EXPECT_FALSE(strLogs.contains(strSecret)) << strSecret.constData();

    // The advice works: the command as logged stores the password protected, and the next mail
    // logs in with it.
    QStringList astrArgs;
    // A quoted word may contain spaces, so the quoted key path stays one argument.
    static const QRegularExpression WORD(QStringLiteral("'([^']*)'|(\\S+)"));
    for (const QRegularExpressionMatch& match : WORD.globalMatch(COMMAND))
        astrArgs.append(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
    QProcess tool;
    // The first word is the tool's name, resolved by ToolPath; the remaining words are its
    // arguments.
    tool.start(ToolPath(astrArgs.takeFirst()), astrArgs);
    ASSERT_TRUE(tool.waitForStarted());
    // The password goes to the tool's standard input, and closing the channel ends that input.
    tool.write("plain secret\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    EXPECT_EQ(PasswordValue()->nType, DWORD{REG_BINARY});
    // The value is now binary, so this run reads the protected form.
    Run({QStringLiteral("0:ops@example.net")});
    ASSERT_TRUE(server.WaitForSessions(3));
    EXPECT_EQ(server.AuthPassword(), strPassword.toLatin1());
    EXPECT_EQ(server.Messages().size(), 3);
}

TEST_F(AlarmActions, SmsTextGoesToTheModemAndARefusalIsReported)
{
    CFakeModem modem;
    ASSERT_FALSE(modem.PortPath().isEmpty());
    SetOption(CAlarmOptions::SMS_COM_PORT, modem.PortPath());
    QStringList astrLines = Run({QStringLiteral("1:+4912345678")});

    const QString strText = QStringLiteral("[Alarm] Disk full (WEB01) [Time] ") + RecordTimeText() +
                            QStringLiteral("  [Description] The disk is full  [Trigger] ID = 4625, "
                                           "Text contains failed.");
    ASSERT_EQ(modem.Pdus().size(), 1);
    const QByteArray strPdu = modem.Pdus().at(0);
    // The reference number is the modem's business; everything else is the text for this number.
    const qsizetype nHeader = strPdu.indexOf("050003");
    ASSERT_GT(nHeader, 0);
    const auto nReference = static_cast<std::uint8_t>(strPdu.mid(nHeader + 6, 2).toUInt(nullptr, 16));
    bool bAllMapped = false;
    EXPECT_EQ(strPdu,
              CSmsModem::BuildPdu7Bit(QStringLiteral("+4912345678"),
                                      CSmsModem::MapToGsmAlphabet(strText, bAllMapped), nReference, 1, 1));
    // Every character of the text had a GSM equivalent.
    EXPECT_TRUE(bAllMapped);
    EXPECT_EQ(astrLines.mid(0, 3), Header("SMS"));
    EXPECT_EQ(astrLines.at(3), QStringLiteral("Connected to ") + modem.PortPath());
    EXPECT_EQ(astrLines.last(), FRAME);
    EXPECT_FALSE(astrLines.contains(QStringLiteral("SMS not sent")));

    // A refused message is reported as not sent.
    CFakeModem refusing;
    // The modem answers ERROR to the send command, so no PDU is recorded and the block ends with
    // "SMS not sent".
    refusing.SetAnswer("AT+CMGS", "\r\nERROR\r\n");
    SetOption(CAlarmOptions::SMS_COM_PORT, refusing.PortPath());
    astrLines = Run({QStringLiteral("1:+4912345678")});
    EXPECT_TRUE(refusing.Pdus().isEmpty());
    EXPECT_EQ(astrLines.mid(astrLines.size() - 2), (QStringList{"SMS not sent", FRAME}));
}

TEST_F(AlarmActions, SoundAndNetSendStartTheirProgramsWithArgumentsOnly)
{
    const QString strSound = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/alarm sound.wav");
    QFile file(strSound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CFakeActionProgram player(QStringLiteral("player"));
    CFakeActionProgram notifier(QStringLiteral("notifier"));
    m_settings.soundPlayer = player.Program(QStringLiteral("sound player"));
    // The notifier prints one line to standard output and one to standard error, then exits with
    // 3; both lines and the exit code become lines of the block.
    m_settings.netSend =
        notifier.Program(QStringLiteral("notification command"),
                         {"--print", "Message sent", "--error", "bob is not logged on", "--exit", "3"});

    // The net-send parameter is split into the first word "bob" and the trimmed rest. The
    // shell-like characters must reach the program as literal text.
    const QStringList astrLines = Run({"2:" + strSound, "3:  bob   Disk full; $(reboot) `x` now "});
    // The sound path, with its space, is passed as a single argument.
    EXPECT_EQ(player.Recorded(), (QStringList{strSound, "--"}));
    EXPECT_EQ(notifier.Recorded(), (QStringList{"bob", "Disk full; $(reboot) `x` now", "--"}));
    QStringList astrExpected = Header("Sound");
    astrExpected << "Playing: " + strSound << FRAME;
    astrExpected << Header("Net Send") << "Message sent"
                 << "bob is not logged on"
                 << "The notification command ended with exit code 3" << FRAME;
    EXPECT_EQ(astrLines, astrExpected);
}

TEST_F(AlarmActions, AHangingOrFailingActionDoesNotStopTheOnesAfterIt)
{
    const QString strSound = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/alarm.wav");
    QFile file(strSound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CFakeActionProgram player(QStringLiteral("player"));
    CFakeActionProgram notifier(QStringLiteral("notifier"));
    // A player that never ends, stopped at its (short) limit.
    m_settings.soundPlayer = player.Program(QStringLiteral("sound player"), {"--hang"}, 1);
    m_settings.netSend = notifier.Program(QStringLiteral("notification command"));
    SetMailOptions(QStringLiteral("127.0.0.1"));
    // Nothing listens on port 1, so the mail fails to connect.
    m_settings.nSmtpPort = 1; // nobody listens there
    SetOption(CAlarmOptions::SMS_COM_PORT, QStringLiteral("/nonexistent/ttyUSB9"));

    const QStringList astrLines =
        Run({"0:ops@example.net", "1:+4912345678", "2:" + strSound, "3:bob after all"});
    EXPECT_EQ(notifier.Recorded(), (QStringList{"bob", "after all", "--"}));
    // Eight FRAME lines: two for each of the four blocks, so each failed or stopped action still
    // closes its block.
    EXPECT_EQ(astrLines.count(FRAME), 8);
    EXPECT_TRUE(astrLines.filter(QStringLiteral("Mail not sent: Invalid socket - 127.0.0.1")).size() == 1)
        << astrLines.join(u'\n').toStdString();
    EXPECT_TRUE(astrLines.contains(QStringLiteral("SMS not sent")));
    EXPECT_TRUE(
        astrLines.contains(QStringLiteral("The sound player was stopped after its time limit of 1 seconds")));
    // The last block is complete: a header and a closing frame, since the notifier prints nothing.
    EXPECT_EQ(astrLines.mid(astrLines.size() - 4), Header("Net Send") << FRAME);
}

TEST_F(AlarmActions, SpeechSpeaksTheLowerCasedTextWithTheAlarmTitle)
{
    SpokenSamples spoken;
    m_settings.speechSink = spoken.Sink();
    // The placeholder becomes the title with the received name, and the rest is lowercased:
    // "Alert: {TITLE} NOW" is spoken as "alert: Disk full (WEB01) now".
    const QStringList astrLines = Run({QStringLiteral("4:Alert: {TITLE} NOW")});
    EXPECT_EQ(astrLines, Header("Speech") << "Speaking: alert: Disk full (WEB01) now" << FRAME);
    EXPECT_FALSE(spoken.samples.empty());
}

// On the sound output the speech is a wave file for the sound player, which says why it could not
// play; the action then says that it failed. The player here fails as one does without a sound
// device, as on this machine.
TEST_F(AlarmActions, SpeechThatCannotBePlayedSaysSoWithTheReason)
{
    CFakeActionProgram player(QStringLiteral("player"));
    m_settings.soundPlayer = player.Program(
        QStringLiteral("sound player"),
        {"--error", "aplay: main:831: audio open error: No such file or directory", "--exit", "1"});
    const QStringList astrLines = Run({QStringLiteral("4:Alert: {TITLE} NOW")});
    QStringList astrExpected = Header("Speech");
    astrExpected << "Speaking: alert: Disk full (WEB01) now"
                 << "aplay: main:831: audio open error: No such file or directory"
                 << "The sound player ended with exit code 1"
                 << "Speech failed: it could not be played" << FRAME;
    EXPECT_EQ(astrLines, astrExpected);
    const QStringList astrRecorded = player.Recorded();
    // The player gets the temporary wave file's path plus one further argument.
    ASSERT_EQ(astrRecorded.size(), 2);
    EXPECT_TRUE(astrRecorded[0].endsWith(QStringLiteral(".wav"))) << astrRecorded[0].toStdString();
    // The file is gone after the run.
    EXPECT_FALSE(QFile::exists(astrRecorded[0]));

    // A player that plays it: the action's lines are those of speech into a sink.
    CFakeActionProgram quiet(QStringLiteral("quiet"));
    m_settings.soundPlayer = quiet.Program(QStringLiteral("sound player"));
    // When the player succeeds, the block is the same as for speech into a sink.
    EXPECT_EQ(Run({QStringLiteral("4:Alert: {TITLE} NOW")}),
              Header("Speech") << "Speaking: alert: Disk full (WEB01) now" << FRAME);
}

TEST_F(AlarmActions, ARecordValueInTheSpokenTitleIsNoMarkup)
{
    // As markup the value would make a minute of silence; as text it is spoken in a few seconds.
    m_astrValues[0] = QStringLiteral("<break time=\"60s\"/>");
    SpokenSamples spoken;
    m_settings.speechSink = spoken.Sink();
    int nRate = 0;
    {
        // The probe only reads the voice's sample rate; it is scoped so it is gone before the run.
        CTextToSpeech probe(spoken.Sink());
        ASSERT_TRUE(probe.HasVoice()) << probe.GetErrorText().toStdString();
        nRate = probe.GetSampleRate();
    }
    const QStringList astrLines = Run({QStringLiteral("4:{title}")});
    // The lowercase placeholder matches too, and the value's markup is shown and spoken as plain
    // text.
    EXPECT_EQ(astrLines.at(3), QStringLiteral("Speaking: Disk full (<break time=\"60s\"/>)"));
    ASSERT_FALSE(spoken.samples.empty());
    // Fewer samples than 30 seconds at the voice's rate, whereas a 60-second pause would need
    // more.
    EXPECT_LT(spoken.samples.size(), static_cast<size_t>(nRate) * 30);
}

TEST_F(AlarmActions, TheScriptRunsWithTheRecordsValuesFilledIn)
{
    // A Syslog record: its "From" fills the constant of the Windows row's id (102), not 207.
    m_definition.m_nClass = ALARM_CLASS_SYSLOG;
    m_astrFields = QStringList{"FLD_RECEIVED_NAME", "FLD_MESSAGE"};
    // The quote and the newline in the message must reach the script as text, not as code.
    m_astrValues = QStringList{"router1", "link \"eth0\" down\nWScript.Quit 1"};
    QStringList astrFile;
    // Key 100 holds the script's name and key 101 its escaped text; "@EOR@" ends the record.
    CKeyedLineFile::AddString(astrFile, 100, QStringLiteral("Report"));
    CKeyedLineFile::AddString(
        astrFile, 101,
        CAlarmScripts::EscapeText(
            QStringLiteral("' {{CLASS_VARIABLES\r\nConst str102 = \"\"\r\nConst str207 = \"\"\r\n"
                           "Const str201 = \"\"\r\n' }}CLASS_VARIABLES\r\nWScript.Echo str201"),
            true));
    astrFile.append(QStringLiteral("@EOR@"));
    ASSERT_TRUE(
        CKeyedLineFile::WriteFile(CAlarmScripts::DefaultPath(), astrFile, QStringLiteral("Alarm scripts")));
    CFakeActionProgram host(QStringLiteral("host"));
    // "--cat" makes the host echo the script it received, so the action's lines show the filled-in
    // constants.
    m_settings.scriptHost = host.Program(QStringLiteral("script host"), {"--cat"});

    const QStringList astrLines = Run({QStringLiteral("5:Report")});
    QStringList astrExpected = Header("Script");
    astrExpected << "Script: Report"
                 << ""
                 << "' {{CLASS_VARIABLES"
                 << "Const str102 = \"router1\""
                 << "Const str207 = \"\""
                 << "Const str201 = \"link \" & Chr(34) & \"eth0\" & Chr(34) & \" down\" & Chr(10) & "
                    "\"WScript.Quit 1\""
                 << "' }}CLASS_VARIABLES"
                 << "WScript.Echo str201" << FRAME;
    EXPECT_EQ(astrLines, astrExpected);
    EXPECT_EQ(host.Recorded().size(), 2);
}

TEST_F(AlarmActions, TheSettingsComeFromTheConfigurationFile)
{
    CFakeActionProgram notifier(QStringLiteral("notifier"));
    // The notifier's command and a timeout come only from the configuration file, since this run
    // passes no settings.
    WriteConfig("NETSEND_COMMAND = " + notifier.CommandText({"--print", "done"}) + "\nNETSEND_TIMEOUT = 5\n");

    m_definition.m_astrActions = QStringList{QStringLiteral("3:bob configured")};
    QStringList astrOutput;
    // The overload without settings builds them from the configuration file.
    m_definition.RunActions(FROM, RECORD_TIME, m_astrFields, m_astrValues, m_astrMatched, astrOutput);
    EXPECT_EQ(notifier.Recorded(), (QStringList{"bob", "configured", "--"}));
    EXPECT_EQ(astrOutput, Header("Net Send") << "done" << FRAME);
}

TEST_F(AlarmActions, TheCaFileOfTheConfigurationFileIsTheOnlyTrustForTheRelay)
{
    // A relay with a certificate of the site's own CA.
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/relay-ca");
    ASSERT_TRUE(QDir().mkpath(strFolder));
    const CTestCertificate authority = CTestCertificate::Create(strFolder, QStringLiteral("Site CA"));
    const CTestCertificate relay = CTestCertificate::CreateSigned(strFolder, authority);
    ASSERT_TRUE(authority.IsValid() && relay.IsValid());
    CFakeSmtpServer server;
    server.SetStartTls(relay.strCertificateFile, relay.strKeyFile);
    ASSERT_TRUE(server.Start());
    SetMailOptions(QStringLiteral("localhost"));
    m_definition.m_astrActions = QStringList{QStringLiteral("0:ops@example.net")};
    const QString strPort = QStringLiteral("SMTP_PORT = %1\n").arg(server.Port());
    const auto run = [&] {
        QStringList astrOutput;
        m_definition.RunActions(FROM, RECORD_TIME, m_astrFields, m_astrValues, m_astrMatched, astrOutput);
        return astrOutput;
    };

    // The relay's certificate is signed by the site's CA, so the CA file named in the
    // configuration lets the handshake verify.
    WriteConfig(strPort + QStringLiteral("SMTP_CA_FILE = ") + authority.strCertificateFile + u'\n');
    QStringList astrLines = run();
    ASSERT_TRUE(server.WaitForSessions(1));
    EXPECT_GE(server.TlsStartLine(), 0);
    EXPECT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(astrLines.filter(QStringLiteral("Mail not sent")).isEmpty())
        << astrLines.join(u'\n').toStdString();

    // Without SMTP_CA_FILE the site's CA is not trusted, so verification fails after STARTTLS and
    // no message is accepted.
    WriteConfig(strPort);
    astrLines = run();
    ASSERT_TRUE(server.WaitForSessions(2));
    EXPECT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(astrLines.contains(QStringLiteral(
        "Mail not sent: TLS error: certificate verify failed (unable to get local issuer certificate)")))
        << astrLines.join(u'\n').toStdString();

    // A CA file that anyone may change is no trust at all: nothing is sent.
    WriteConfig(strPort + QStringLiteral("SMTP_CA_FILE = ") + authority.strCertificateFile + u'\n');
    const qsizetype nLinesBefore = server.Lines().size();
    // The CA file is made writable by others.
    ASSERT_TRUE(QFile::setPermissions(authority.strCertificateFile,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther));
    astrLines = run();
    EXPECT_EQ(
        astrLines.filter(QStringLiteral("Mail not sent: refusing the CA file of SMTP_CA_FILE - ")).size(), 1)
        << astrLines.join(u'\n').toStdString();
    // The server saw no new line, so the refusal happened before any connection.
    EXPECT_EQ(server.Lines().size(), nLinesBefore);
}
