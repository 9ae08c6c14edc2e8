/*
 * Checks how CConfigFile reads "key = value" lines from a file under TARVEX_ROOT. WriteConfig
 * overwrites a single file at a fixed path and makes it writable only by its owner, so Load
 * accepts it. Each test then calls Load and reads values back through GetValue, GetCommand or
 * GetNumber, comparing them against a default. The cases cover splitting and case rules, long
 * lines, missing and world-writable files, the default file name, level-9 traces, and the built-in
 * defaults of the action keys.
 */
#include "alarmsvc/ConfigFile.h"

#include "Common/Format.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString PORT = QStringLiteral("MESSAGE_PORT");
// GetValue returns this default when MESSAGE_PORT is missing, and the same text is the built-in
// default of CONFIG_MESSAGE_PORT.
const QString DEFAULT_PORT = QStringLiteral("7261");

// Every call overwrites the same file. The owner gets read and write, group and others get read
// only, because a file writable by everybody is refused.
QString WriteConfig(const QByteArray& content)
{
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova");
    QDir().mkpath(strFolder);
    const QString strPath = strFolder + QStringLiteral("/Sentrova.cfg");
    QFile file(strPath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    return strPath;
}

} // namespace

// Only " = " with a blank on each side splits a line, so "MESSAGE_PORT=7300" gives the default.
// Keys match in any case. Trailing blanks, tabs and CR are trimmed, the last duplicate wins, and
// the value keeps any later " = ". An empty value gives the default.
TEST(ConfigFile, LinesGiveKeysInAnyCaseSplitAtBlankEqualsBlank)
{
    struct Case
    {
        const char* pContent;
        const char* pKey;
        const char* pExpected; // the value, or the default's "7261"
    };
    const Case cases[] = {
        {"MESSAGE_PORT = 7300\n", "MESSAGE_PORT", "7300"},
        {"message_port = 7300\n", "Message_Port", "7300"},
        {"MESSAGE_PORT=7300\n", "MESSAGE_PORT", "7261"},
        {"MESSAGE_PORT =7300\n", "MESSAGE_PORT", "7261"},
        {"# MESSAGE_PORT = 7300\n", "MESSAGE_PORT", "7261"},
        // A "#" after a leading blank is no comment: the line is a key with a blank and a "#".
        {" #MESSAGE_PORT = 7300\n", " #message_port", "7300"},
        {" #MESSAGE_PORT = 7300\n", "MESSAGE_PORT", "7261"},
        {"MESSAGE_PORT   = 7300 \t\r\n", "MESSAGE_PORT", "7300"},
        {"MESSAGE_PORT = 7300\nMESSAGE_PORT = 7400\n", "MESSAGE_PORT", "7400"},
        {"\n\nMESSAGE_PORT = a = b", "MESSAGE_PORT", "a = b"},
        {"MESSAGE_PORT = ", "MESSAGE_PORT", "7261"},
    };
    for (const Case& c : cases) {
        CConfigFile config(WriteConfig(c.pContent));
        ASSERT_TRUE(config.Load()) << c.pContent;
        EXPECT_EQ(config.GetValue(QString::fromUtf8(c.pKey), DEFAULT_PORT), QString::fromUtf8(c.pExpected))
            << c.pContent;
    }
}

// A line is read 511 characters at a time. "LONG = " takes 7, so the first piece holds 504 'x's.
// The remaining 96 contain no " = " and give no key, and the next line is still read whole.
TEST(ConfigFile, LongLinesAreReadInPiecesOf511Characters)
{
    const QByteArray value(600, 'x');
    CConfigFile config(WriteConfig("LONG = " + value + "\nMESSAGE_PORT = 7300\n"));
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.GetValue(QStringLiteral("long"), {}), QString(QByteArray(511 - 7, 'x')));
    EXPECT_EQ(config.GetValue(PORT, DEFAULT_PORT), QStringLiteral("7300"));
}

// A missing file fails quietly with no log line. A file writable by everybody fails with one
// refusal line, and every key stays at its default.
TEST(ConfigFile, AMissingOrUntrustedFileLeavesEveryKeyAtItsDefault)
{
    CLogCapture log;
    CConfigFile missing(qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/none.cfg"));
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.GetValue(PORT, DEFAULT_PORT), DEFAULT_PORT);
    EXPECT_TRUE(log.Texts().isEmpty()) << log.Texts().join(u'|').toStdString();

    const QString strPath = WriteConfig("MESSAGE_PORT = 25\n");
    QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther);
    CConfigFile open(strPath);
    EXPECT_FALSE(open.Load());
    EXPECT_EQ(open.GetValue(PORT, DEFAULT_PORT), DEFAULT_PORT);
    EXPECT_EQ(log.Texts(),
              QStringList{Format("Refusing configuration file %s: %s may be written by everybody", strPath,
                                 strPath)});
}

// FileNameFor drops ".exe". The default constructor names the file after the running test program
// in the Sentrova folder under TARVEX_ROOT.
TEST(ConfigFile, TheFileIsNamedAfterTheProgramInTheDataFolder)
{
    EXPECT_EQ(CConfigFile::FileNameFor(QStringLiteral("Sentrova")), QStringLiteral("Sentrova.cfg"));
    EXPECT_EQ(CConfigFile::FileNameFor(QStringLiteral("Sentrova.exe")), QStringLiteral("Sentrova.cfg"));
    EXPECT_EQ(CConfigFile().GetPath(),
              qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova/AlarmsvcTests.cfg"));
}

// At level 9, each raw line is traced, and then the token with its key in lower case.
TEST(ConfigFile, TracesShowTheFileAndEveryTokenAtLevel9)
{
    CLogCapture log(9);
    const QString strPath = WriteConfig("# comment\nMESSAGE_PORT = 7300\n");
    CConfigFile config(strPath);
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(log.Texts(), (QStringList{
                               "TRACE (9) : Config file: " + strPath,
                               "TRACE (9) : ",
                               "TRACE (9) : Config: # comment",
                               "TRACE (9) : Config: MESSAGE_PORT = 7300",
                               "TRACE (9) : Token [message_port] = [7300]",
                               "TRACE (9) : ",
                           }));
}

// GetCommand splits on blanks outside double quotes and drops the quotes. The expected 60 and 30
// for a 0 or a text come from each key's own default, not from the second argument.
TEST(ConfigFile, ActionKeysGiveCommandsAndNumbersWithTheirDefaults)
{
    CConfigFile config(WriteConfig("SOUND_PLAYER = \"/opt/my player/play\" -q --volume=\"8 0\"\n"
                                   "SCRIPT_TIMEOUT = 5\n"
                                   "SOUND_TIMEOUT = 0\n"
                                   "NETSEND_TIMEOUT = soon\n"
                                   "SMTP_PORT = 587\n"));
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.GetCommand(CONFIG_SOUND_PLAYER),
              (QStringList{"/opt/my player/play", "-q", "--volume=8 0"}));
    EXPECT_EQ(config.GetCommand(CONFIG_SCRIPT_HOST), QStringList());
    EXPECT_EQ(config.GetNumber(CONFIG_SCRIPT_TIMEOUT, 1), 5u);
    // No limit at all is no choice: 0 and texts give the default.
    EXPECT_EQ(config.GetNumber(CONFIG_SOUND_TIMEOUT, 1), 60u);
    EXPECT_EQ(config.GetNumber(CONFIG_NETSEND_TIMEOUT, 1), 30u);
    EXPECT_EQ(config.GetNumber(CONFIG_SMTP_PORT, 0), 587u);

    // With no file, each key gives its built-in value, such as the sound player command.
    CConfigFile empty{QString()};
    EXPECT_EQ(empty.GetCommand(CONFIG_SOUND_PLAYER), (QStringList{"aplay", "-q"}));
    EXPECT_EQ(empty.GetValue(CONFIG_MESSAGE_PORT), DEFAULT_PORT);
    EXPECT_EQ(empty.GetNumber(CONFIG_SPEECH_TIMEOUT, 1), 60u);
    EXPECT_EQ(empty.GetNumber(CONFIG_SMTP_ALLOW_UNENCRYPTED_AUTH, 0), 0u);
}
