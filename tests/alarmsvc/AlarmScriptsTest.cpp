/*
 * Tests for the alarm script store and its runner. A keyed-line file is written to the default
 * path and parsed into named scripts. Stored scripts are filled with record values inside their
 * variable block, and the script host is run through a fake program whose recorded arguments and
 * printed output are checked. The file tests all share the one default path, so each writes it
 * again before loading.
 */
#include "alarmsvc/AlarmScripts.h"

#include "Common/AppPaths.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/services/ServiceControl.h"

#include "tests/alarmsvc/FakeActionProgram.h"
#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Writes the lines to the path Load reads by default, after creating the data folder. A failed
// step is recorded as a test failure, but the path is still returned so the caller's own checks
// show what went wrong.
QString WriteScriptsFile(const QStringList& astrLines)
{
    EXPECT_TRUE(ServiceFolders::CreateDataFolder());
    const QString strPath = CAlarmScripts::DefaultPath();
    EXPECT_TRUE(CKeyedLineFile::WriteFile(strPath, astrLines, QStringLiteral("Alarm scripts")));
    return strPath;
}

// The script of the filling cases: declarations before, inside and after the block.
const QString BLOCK_SCRIPT = QStringLiteral("Const str106 = \"\"\n"
                                            "' {{CLASS_VARIABLES\n"
                                            "Const str106 = \"\"\n"
                                            "  Const str113 = \"\"\n"
                                            "Const str113 = \"\" & \"\"\n"
                                            "Const str999 = \"\"\n"
                                            "' }}CLASS_VARIABLES\n"
                                            "Const str113 = \"\"\n"
                                            "WScript.Echo str106");

} // namespace

TEST(AlarmScripts, TheFileGivesScriptsByNameWithEscapesUndone)
{
    // A 100 line names a script and a 101 line holds its body. A record ends only on a line that
    // is exactly "@EOR@". The first two records end that way. The "@EOR@ " line with its trailing
    // blank ends nothing, so the Lost record never ends and is not kept. That leaves two scripts.
    WriteScriptsFile({
        QStringLiteral("100 First"),
        QStringLiteral("101 a = 1{{-\\n-}}b = 2"),
        QStringLiteral("@EOR@"),
        QStringLiteral("100 Tab{{-\\t-}}Name"),
        QStringLiteral("101 x{{-\\t-}}y{{-\\r-}}{{-\\f-}}z"),
        QStringLiteral("999 ignored"),
        QStringLiteral("@EOR@"),
        QStringLiteral("@EOR@ "), // a trailing blank: no end line
        QStringLiteral("100 Lost"),
        QStringLiteral("101 never ended"),
    });
    CAlarmScripts scripts;
    ASSERT_TRUE(scripts.Load());
    EXPECT_EQ(scripts.GetCount(), 2);
    // An escape written as {{-\n-}} comes back as the character itself, so a body of several lines
    // fits on one file line.
    EXPECT_EQ(scripts.Lookup(QStringLiteral("First")), QStringLiteral("a = 1\nb = 2"));
    EXPECT_EQ(scripts.Lookup(QStringLiteral("Tab\tName")), QStringLiteral("x\ty\r\fz"));
    // Names match by case, and a name that is missing gives a null QString.
    EXPECT_EQ(scripts.Lookup(QStringLiteral("first")), QString());
    EXPECT_EQ(scripts.Lookup(QStringLiteral("Lost")), QString());

    // No lines at all change nothing.
    scripts.Parse({});
    EXPECT_EQ(scripts.GetCount(), 2);
    CAlarmScripts missing;
    // A file that does not exist makes LoadFile return false and leaves the map empty.
    EXPECT_FALSE(missing.LoadFile(CAlarmScripts::DefaultPath() + QStringLiteral(".none")));
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST(AlarmScripts, EscapesGoBothWays)
{
    const QString strText = QStringLiteral("a\fb\nc\rd\te{{-\\x-}}");
    // Escaping and then unescaping gives back the text. Something shaped like an escape that names
    // no known character, such as {{-\x-}}, passes through both ways unchanged.
    const QString strEscaped = CAlarmScripts::EscapeText(strText, true);
    EXPECT_EQ(strEscaped, QStringLiteral("a{{-\\f-}}b{{-\\n-}}c{{-\\r-}}d{{-\\t-}}e{{-\\x-}}"));
    EXPECT_EQ(CAlarmScripts::EscapeText(strEscaped, false), strText);
}

TEST(AlarmScripts, AScriptFileThatOthersCouldChangeIsRefused)
{
    CLogCapture log;
    const QString strPath =
        WriteScriptsFile({QStringLiteral("100 A"), QStringLiteral("101 x"), QStringLiteral("@EOR@")});
    // The contents are valid, so only the added write permission for others makes Load fail and
    // log a refusal that names the path.
    ASSERT_TRUE(QFile::setPermissions(strPath, QFile::permissions(strPath) | QFileDevice::WriteOther));
    CAlarmScripts scripts;
    EXPECT_FALSE(scripts.Load());
    EXPECT_EQ(scripts.GetCount(), 0);
    ASSERT_FALSE(log.Texts().isEmpty());
    EXPECT_TRUE(log.Texts().first().startsWith(QStringLiteral("Refusing alarm scripts file ") + strPath));
}

TEST(AlarmScripts, ValuesFillOnlyTheDeclarationsInsideTheBlock)
{
    CAlarmScripts scripts;
    // SetAt stores a script under a name without any file, so it can be built directly.
    scripts.SetAt(QStringLiteral("Check"), BLOCK_SCRIPT);
    QStringList astrVariables;
    // Ids pair with values by position. Id 0 has no declaration. Inside the block, only lines that
    // begin with the Const declaration are filled, so the indented str113 line stays empty, and on
    // the str113 line with two empty strings each one takes the value. Lines outside the block are
    // left as they are. The second value for 106 never appears.
    const QString strScript =
        scripts.BuildScriptWithValues(QStringLiteral("Check"), {0, 106, 113, 106},
                                      {QStringLiteral("unused"), QStringLiteral("4625"),
                                       QStringLiteral("disk \"C\" full"), QStringLiteral("second")},
                                      astrVariables);
    EXPECT_EQ(strScript, QStringLiteral("Const str106 = \"\"\r\n"
                                        "' {{CLASS_VARIABLES\r\n"
                                        "Const str106 = \"4625\"\r\n"
                                        "  Const str113 = \"\"\r\n"
                                        "Const str113 = \"disk \" & Chr(34) & \"C\" & Chr(34) & \" full\" & "
                                        "\"disk \" & Chr(34) & \"C\" & Chr(34) & \" full\"\r\n"
                                        "Const str999 = \"\"\r\n"
                                        "' }}CLASS_VARIABLES\r\n"
                                        "Const str113 = \"\"\r\n"
                                        "WScript.Echo str106"));
    // Each filled declaration is named once, in the order the block holds them.
    EXPECT_EQ(astrVariables, (QStringList{"str106", "str113"}));
    // The filled script takes the place of the one in the map.
    EXPECT_EQ(scripts.Lookup(QStringLiteral("Check")), strScript);

    // Without the block the script runs as written (only its line ends become CR LF).
    scripts.SetAt(QStringLiteral("Plain"), QStringLiteral("Const str106 = \"\"\r\nWScript.Echo 1\n"));
    // Only a bare LF is turned into CR LF. An existing CR LF is not doubled.
    EXPECT_EQ(scripts.BuildScript(QStringLiteral("Plain"), {106}, {QStringLiteral("4625")}),
              QStringLiteral("Const str106 = \"\"\r\nWScript.Echo 1\r\n"));
    // An unknown name builds nothing and returns an empty string.
    EXPECT_EQ(scripts.BuildScript(QStringLiteral("None"), {106}, {QStringLiteral("4625")}), QString());
}

TEST(AlarmScripts, NoRecordValueCanEndItsStringOrLine)
{
    struct Case
    {
        QString strValue;
        QString strQuoted;
    };
    // Each expected form closes the literal before any quote or control character and joins that
    // character with Chr or ChrW using &. That way no value can end the string early or leave the
    // line.
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("\"\"")},
        {QStringLiteral("x\" : CreateObject(\"WScript.Shell\").Run \"rm -rf /\" '"),
         QStringLiteral("\"x\" & Chr(34) & \" : CreateObject(\" & Chr(34) & \"WScript.Shell\" & Chr(34) & "
                        "\").Run \" & Chr(34) & \"rm -rf /\" & Chr(34) & \" '\"")},
        // A line break in a value would start a statement of its own.
        {QStringLiteral("a\r\nWScript.Quit\tb\x7f"),
         QStringLiteral(
             "\"a\" & Chr(13) & \"\" & Chr(10) & \"WScript.Quit\" & Chr(9) & \"b\" & Chr(127) & \"\"")},
        // Latin-1 stays as it is; beyond it the script file has no byte for the character.
        {QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("\"caf\u00e9 \" & ChrW(8364) & \"\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAlarmScripts::QuoteValue(c.strValue), c.strQuoted) << c.strValue.toStdString();

    // Values are cut to 1024 characters before they are filled in.
    CAlarmScripts scripts;
    scripts.SetAt(QStringLiteral("Long"), QStringLiteral("' {{CLASS_VARIABLES\nConst str201 = \"\""));
    // Of 1500 characters, exactly 1024 remain inside the quotes. The result has no final line
    // break because the stored text had none.
    const QString strScript = scripts.BuildScript(QStringLiteral("Long"), {201}, {QString(1500, u'x')});
    EXPECT_EQ(strScript,
              QStringLiteral("' {{CLASS_VARIABLES\r\nConst str201 = \"") + QString(1024, u'x') + u'"');
}

TEST(AlarmScripts, TheHostRunsTheScriptFromAPrivateFileAndTheOutputIsCut)
{
    // The fake records the arguments of each run, which is how the tests learn the temporary
    // script path.
    CFakeActionProgram fake;
    // The fake host prints the script it was given.
    const ACTION_PROGRAM host = fake.Program(QStringLiteral("script host"), {QStringLiteral("--cat")});
    QStringList astrOutput;
    // With --cat the fake prints the script back. The closing CR LF leaves an empty last line.
    RunAlarmScript(QStringLiteral("WScript.Echo 1\r\nWScript.Echo 2\r\n"), astrOutput, host);
    EXPECT_EQ(astrOutput, (QStringList{"WScript.Echo 1", "WScript.Echo 2", ""}));

    const QStringList astrRecorded = fake.Recorded();
    // One run records two entries, and the first is the path of the script file.
    ASSERT_EQ(astrRecorded.size(), 2);
    const QFileInfo scriptFile(astrRecorded[0]);
    EXPECT_EQ(scriptFile.path(), CAppPaths::GetInstance().GetTempCompanyFolder());
    EXPECT_TRUE(scriptFile.fileName().startsWith(QStringLiteral("TarvexScript-")));
    EXPECT_TRUE(scriptFile.fileName().endsWith(QStringLiteral(".vbs")));
    EXPECT_FALSE(scriptFile.exists()) << "the run's file is deleted after the run";

    // Uncut, the output is the whole run's report.
    RunScriptHost(host, false, {QStringLiteral("x")}, astrOutput);
    const QString strName = QFileInfo(fake.Recorded().at(2)).fileName();
    // Each run gets a fresh file name, so two runs never share a script file.
    EXPECT_NE(strName, scriptFile.fileName());
    const QString strFolder = CAppPaths::GetInstance().GetTempCompanyFolder();
    EXPECT_EQ(astrOutput, (QStringList{"#++", "#", "#   TARVEX DOS Command file to run VBS script " + strName,
                                       "#", "#   Change Directory", "#", strFolder, "#", "#   Command", "#",
                                       "\"" + QuoteCommand(host.astrCommand + QStringList{strName}) + "\"",
                                       "# {{--Script-Start--}}", "x", "# {{--Script-End--}}", "#",
                                       "#   Finished", "#", "#--"}));

    // A script that prints nothing leaves the whole report, as there is nothing to cut out.
    RunScriptHost(fake.Program(QStringLiteral("script host")), true, {QStringLiteral("x")}, astrOutput);
    EXPECT_EQ(astrOutput.first(), QStringLiteral("#++"));
    EXPECT_EQ(astrOutput.last(), QStringLiteral("#--"));
}

TEST(AlarmScripts, FailedRunsSayWhy)
{
    CFakeActionProgram fake;
    // A program with no command stands for a host the configuration leaves unset, and strSetting
    // names that setting in the message.
    ACTION_PROGRAM none;
    none.strWhat = QStringLiteral("script host");
    none.strSetting = QStringLiteral("SCRIPT_HOST");
    ACTION_PROGRAM missing = none;
    missing.astrCommand = {QStringLiteral("/nonexistent/cscript"), QStringLiteral("//Nologo")};
    struct Case
    {
        ACTION_PROGRAM host;
        QStringList astrExpected;
    };
    // The output gives the reason for each failure: an unset host, a host that cannot start, a
    // nonzero exit after the partial output and error text, or a time-out after the one-second
    // limit.
    const Case cases[] = {
        {none, {"No script host: the configuration file does not set SCRIPT_HOST"}},
        {missing,
         {"Error starting the script host \"/nonexistent/cscript\" \"//Nologo\" - The system cannot find the "
          "file "
          "specified."}},
        {fake.Program(QStringLiteral("script host"),
                      {QStringLiteral("--print"), QStringLiteral("partial"), QStringLiteral("--error"),
                       QStringLiteral("Microsoft VBScript runtime error: Type mismatch"),
                       QStringLiteral("--exit"), QStringLiteral("1")}),
         {"partial", "Microsoft VBScript runtime error: Type mismatch",
          "The script host ended with exit code 1"}},
        // A script that never ends is stopped at its limit, with what it printed so far.
        {fake.Program(QStringLiteral("script host"),
                      {QStringLiteral("--print"), QStringLiteral("started"), QStringLiteral("--hang")}, 1),
         {"started", "The script host was stopped after its time limit of 1 seconds"}},
    };
    for (const Case& c : cases) {
        QStringList astrOutput;
        // Only the output is compared, since it carries both what the script printed and why the
        // run failed.
        RunAlarmScript(QStringLiteral("WScript.Echo 1"), astrOutput, c.host);
        EXPECT_EQ(astrOutput, c.astrExpected);
    }
}
