/*
 * Checks the alarm lookup tables and the loading, writing and copying of alarm definitions. Each
 * test writes its own definitions file into a folder under the TARVEX_ROOT environment variable
 * and then loads it by path, or by the default path. Loading splits lines on "@EOR@" ends, and
 * Format writes the lines back in the same form. The tests also cover escaped non-ASCII titles,
 * reloading, refusing a file anyone may write, and the Clear and Copy methods, which leave
 * m_atMatchTimes as it is.
 */
#include "alarmsvc/AlarmDefinitions.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Two definitions and a third without its end line, as the alarm-editing program writes them
// (with a comment block), in Windows line ends. "@EOR@ " with its blank ends nothing.
const char* const DEFINITIONS_FILE = "############################################################\r\n"
                                     "#   Contents ..: Alarm definitions\r\n"
                                     "############################################################\r\n"
                                     "107 1\r\n"
                                     "100 0\r\n"
                                     "101 17\r\n"
                                     "102 18\r\n"
                                     "103 Failed logons\r\n"
                                     "104 More than three failed logons\r\n"
                                     "105 0:ops@example.com\t5:cleanup\r\n"
                                     "106 106:3:4625\t113:0:logon\ffailure\r\n"
                                     "108 Alice\r\n"
                                     "109 High\r\n"
                                     "110 3\r\n"
                                     "111 60\r\n"
                                     "112 300\r\n"
                                     "@EOR@\r\n"
                                     "107 0\r\n"
                                     "100 1\r\n"
                                     "103 Syslog errors\r\n"
                                     "105 \r\n"
                                     "106 210:5:4\r\n"
                                     "110 many\r\n"
                                     "999 ignored\r\n"
                                     "@EOR@ \r\n"
                                     "@EOR@\r\n"
                                     "103 Lost, no end line\r\n";

QString DataFolder()
{
    // mkpath creates the folder and any missing parents, so WriteFile can open its file even on a
    // fresh root.
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova");
    QDir().mkpath(strFolder);
    return strFolder;
}

QString WriteFile(const QByteArray& content)
{
    // AFileOthersCouldChangeIsRefused writes here and then calls Load() with no path and expects
    // two definitions, so this name has to be the file that DefaultPath points to.
    const QString strPath = DataFolder() + QStringLiteral("/TarvexAlarmDefinitions.txt");
    QFile file(strPath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    // Other users may read the file but not write it, so the world-writable check in Load passes;
    // AFileOthersCouldChangeIsRefused adds WriteOther to make it fail.
    QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    return strPath;
}

} // namespace

TEST(AlarmTables, LookupsGiveTheFirstRowOrNothing)
{
    // Class numbers without a row, such as 7, give "Unknown", whereas the field, operator and
    // action lookups below give an empty string.
    EXPECT_EQ(GetAlarmClassName(3), QStringLiteral("Corvane: ALL Data"));
    EXPECT_EQ(GetAlarmClassName(0), QStringLiteral("Corvane: Windows"));
    EXPECT_EQ(GetAlarmClassName(7), QStringLiteral("Unknown"));

    // Column names repeat: the Windows row comes first.
    EXPECT_EQ(LookupFieldIdByColumn(QStringLiteral("FLD_RECEIVED_ADDRESS")), 101u);
    // The match is exact and case-sensitive: this shorter name has its own row, and the lowercase
    // "fld_text" finds nothing and gives 0.
    EXPECT_EQ(LookupFieldIdByColumn(QStringLiteral("FLD_RECEIVED_ADDR")), 501u);
    EXPECT_EQ(LookupFieldIdByColumn(QStringLiteral("FLD_TIMESTAMP")), 204u);
    EXPECT_EQ(LookupFieldIdByColumn(QStringLiteral("fld_text")), 0u);

    // The display name depends on both the class and the column, so a column known under one class
    // gives an empty string under class 0.
    EXPECT_EQ(GetFieldDisplayNameByColumn(1, QStringLiteral("FLD_TIME_WRITTEN")), QStringLiteral("Archived"));
    EXPECT_EQ(GetFieldDisplayNameByColumn(4, QStringLiteral("FLD_USERNAME")), QStringLiteral("Username"));
    EXPECT_EQ(GetFieldDisplayNameByColumn(0, QStringLiteral("FLD_TIMESTAMP")), QString());

    EXPECT_EQ(GetFieldColumnName(113), QStringLiteral("FLD_TEXT"));
    EXPECT_EQ(GetFieldDisplayName(312), QStringLiteral("Data: OID"));
    EXPECT_EQ(GetFieldColumnName(114), QString());
    EXPECT_EQ(GetOperatorName(4), QStringLiteral("Number not equal to (!=)"));
    EXPECT_EQ(GetOperatorName(9), QString());
    EXPECT_EQ(GetActionName(3), QStringLiteral("Net Send"));
    EXPECT_EQ(GetActionName(6), QString());
}

TEST(AlarmDefinitions, TheFileGivesEveryMemberInFileOrder)
{
    CAlarmDefinitions definitions;
    // Two definitions, not three: the comment block is skipped, "@EOR@ " with a trailing blank
    // does not end the second definition, and the third has no end line.
    ASSERT_TRUE(definitions.LoadFile(WriteFile(DEFINITIONS_FILE)));
    ASSERT_EQ(definitions.GetCount(), 2);

    const CAlarmDefinition& first = *definitions.GetAt(0);
    EXPECT_TRUE(first.m_bActive);
    EXPECT_EQ(first.m_nClass, 0);
    EXPECT_EQ(first.m_nExtra1, 17u);
    EXPECT_EQ(first.m_nExtra2, 18u);
    EXPECT_EQ(first.m_strTitle, QStringLiteral("Failed logons"));
    EXPECT_EQ(first.m_strDescription, QStringLiteral("More than three failed logons"));
    // The value of key 105 is split on tabs into actions, and the value of key 106 is split the
    // same way into criteria; the form feed inside a criterion stays part of it.
    EXPECT_EQ(first.m_astrActions, (QStringList{"0:ops@example.com", "5:cleanup"}));
    EXPECT_EQ(first.m_astrCriteria, (QStringList{"106:3:4625", "113:0:logon\ffailure"}));
    EXPECT_EQ(first.m_strAssignee, QStringLiteral("Alice"));
    EXPECT_EQ(first.m_strPriority, QStringLiteral("High"));
    EXPECT_EQ(first.m_nThresholdCount, 3u);
    EXPECT_EQ(first.m_nThresholdSeconds, 60u);
    EXPECT_EQ(first.m_nRepeatInterval, 300u);
    // The last alarm time is not read from the file, so it starts at 0.
    EXPECT_EQ(first.m_tLastAlarm, 0);

    // Not active; no actions; a number that is none reads 0; the definition after it, without
    // its end line, is lost.
    const CAlarmDefinition& second = *definitions.GetAt(1);
    // Key 107 "0" gives FALSE, and the 999 line does not affect any field this test checks.
    EXPECT_FALSE(second.m_bActive);
    EXPECT_EQ(second.m_nClass, 1);
    EXPECT_EQ(second.m_strTitle, QStringLiteral("Syslog errors"));
    // An empty value after "105 " gives an empty list, not a list holding one empty string.
    EXPECT_TRUE(second.m_astrActions.isEmpty());
    EXPECT_EQ(second.m_astrCriteria, QStringList{"210:5:4"});
    EXPECT_EQ(second.m_nThresholdCount, 0u);
    // Key 112 does not appear in the second definition, so the field keeps its cleared value of 0.
    EXPECT_EQ(second.m_nRepeatInterval, 0u);
}

TEST(AlarmDefinitions, ActiveIsAnyNumberButZero)
{
    const std::pair<const char*, BOOL> cases[] = {
        {"0", FALSE}, {"1", TRUE}, {"2", TRUE}, {"x", FALSE}, {" 3", TRUE}};
    for (const auto& [pValue, bActive] : cases) {
        CAlarmDefinitions definitions;
        // Parse takes lines that already lack line ends; the single "@EOR@" closes the definition
        // so that it is kept.
        definitions.Parse({QStringLiteral("107 ") + QString::fromUtf8(pValue), QStringLiteral("@EOR@")});
        ASSERT_EQ(definitions.GetCount(), 1);
        EXPECT_EQ(definitions.GetAt(0)->m_bActive, bActive) << pValue;
    }
}

TEST(AlarmDefinitions, FormatWritesTheKeysInTheirOrderAndReadsBackTheSame)
{
    CAlarmDefinitions definitions;
    ASSERT_TRUE(definitions.LoadFile(WriteFile(DEFINITIONS_FILE)));
    QStringList astrLines;
    definitions.Format(astrLines);
    // The keys come out in a fixed order from 107 to 112 and end with "@EOR@", and the unknown 999
    // line is not written.
    EXPECT_EQ(astrLines.mid(0, 14), (QStringList{
                                        "107 1",
                                        "100 0",
                                        "101 17",
                                        "102 18",
                                        "103 Failed logons",
                                        "104 More than three failed logons",
                                        "105 0:ops@example.com\t5:cleanup",
                                        "106 106:3:4625\t113:0:logon\ffailure",
                                        "108 Alice",
                                        "109 High",
                                        "110 3",
                                        "111 60",
                                        "112 300",
                                        "@EOR@",
                                    }));
    // The second definition also takes 14 lines, so Format writes every key even when its value is
    // empty or 0, as in "105 " and "110 0".
    EXPECT_EQ(astrLines.size(), 2 * 14);

    CAlarmDefinitions again;
    again.Parse(astrLines);
    QStringList astrAgain;
    again.Format(astrAgain);
    // Parsing what Format wrote and formatting it again gives the same lines, so the output reads
    // back without loss.
    EXPECT_EQ(astrAgain, astrLines);
}

// A title beyond the file's one byte is read from its escaped line and written back the same way.
TEST(AlarmDefinitions, TextsBeyondOneByteReadFromTheirEscapedForm)
{
    CAlarmDefinitions definitions;
    ASSERT_TRUE(definitions.LoadFile(WriteFile("107 1\r\n103~Fehler \\u2013 \\u0416\\uD83D\\uDE00\r\n"
                                               "104 C:\\u2013\r\n@EOR@\r\n")));
    ASSERT_EQ(definitions.GetCount(), 1);
    EXPECT_EQ(definitions.GetAt(0)->m_strTitle, QString::fromUtf8("Fehler – Ж😀"));
    // After the usual blank separator the same sequence stays literal text.
    EXPECT_EQ(definitions.GetAt(0)->m_strDescription, "C:\\u2013");
    QStringList astrLines;
    definitions.Format(astrLines);
    // Format writes a title with characters beyond one byte back in the escaped "~" form.
    EXPECT_TRUE(astrLines.contains("103~Fehler \\u2013 \\u0416\\uD83D\\uDE00"))
        << astrLines.join(u'|').toStdString();
    // A value made only of one-byte characters keeps the blank separator, even though it contains
    // a backslash.
    EXPECT_TRUE(astrLines.contains("104 C:\\u2013"));
}

TEST(AlarmDefinitions, ReloadingResetsTheGuardsAndNothingKeepsTheOldList)
{
    const QString strPath = WriteFile(DEFINITIONS_FILE);
    CAlarmDefinitions definitions;
    ASSERT_TRUE(definitions.LoadFile(strPath));
    definitions.GetAt(0)->m_tLastAlarm = 1000;
    definitions.GetAt(0)->m_atMatchTimes = {990, 995};
    // Loading again builds new definitions, so runtime state set on the old ones, such as
    // m_tLastAlarm and m_atMatchTimes, is not carried over.
    ASSERT_TRUE(definitions.LoadFile(strPath));
    ASSERT_EQ(definitions.GetCount(), 2);
    EXPECT_EQ(definitions.GetAt(0)->m_tLastAlarm, 0);
    EXPECT_TRUE(definitions.GetAt(0)->m_atMatchTimes.isEmpty());
    EXPECT_EQ(definitions.GetAt(1)->m_strTitle, QStringLiteral("Syslog errors"));

    // Missing and comment-only files leave the list as it is.
    EXPECT_FALSE(definitions.LoadFile(DataFolder() + QStringLiteral("/missing.txt")));
    // A file that holds no definition counts as a failed load, like a missing file.
    EXPECT_FALSE(definitions.LoadFile(WriteFile("# nothing but comments\r\n")));
    EXPECT_EQ(definitions.GetCount(), 2);
}

TEST(AlarmDefinitions, AFileOthersCouldChangeIsRefused)
{
    // Collects the log texts so that the refusal message can be checked below.
    CLogCapture log;
    WriteFile(DEFINITIONS_FILE);
    CAlarmDefinitions definitions;
    ASSERT_TRUE(definitions.Load());
    ASSERT_EQ(definitions.GetCount(), 2);
    const QString strPath = CAlarmDefinitions::DefaultPath();
    QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther);
    // The refusal returns false and keeps the definitions loaded before.
    EXPECT_FALSE(definitions.Load());
    EXPECT_EQ(definitions.GetCount(), 2);
    // Exactly one message is logged, and it holds the path twice.
    EXPECT_EQ(log.Texts(),
              QStringList{Format("Refusing alarm definitions file %s: %s may be written by everybody",
                                 strPath, strPath)});
}

TEST(AlarmDefinition, ClearAndCopyLeaveTheMatchTimesAlone)
{
    CAlarmDefinition definition;
    definition.m_bActive = FALSE;
    definition.m_nClass = 4;
    definition.m_nThresholdCount = 2;
    definition.m_tLastAlarm = 5;
    definition.m_strTitle = QStringLiteral("t");
    definition.m_astrCriteria = {QStringLiteral("501:0:x")};
    definition.m_atMatchTimes = {1, 2};

    CAlarmDefinition copy;
    copy.m_atMatchTimes = {9};
    // Copy takes every definition field, m_tLastAlarm included, but leaves the target's
    // m_atMatchTimes untouched.
    copy.Copy(definition);
    EXPECT_FALSE(copy.m_bActive);
    EXPECT_EQ(copy.m_nClass, 4);
    EXPECT_EQ(copy.m_tLastAlarm, 5);
    EXPECT_EQ(copy.m_astrCriteria, definition.m_astrCriteria);
    EXPECT_EQ(copy.m_atMatchTimes, (QList<std::time_t>{9}));

    // Clear sets the defaults, with active TRUE and the numbers, texts and lists empty or 0, but
    // keeps the match times.
    definition.Clear();
    EXPECT_TRUE(definition.m_bActive);
    EXPECT_EQ(definition.m_nClass, 0);
    EXPECT_EQ(definition.m_nThresholdCount, 0u);
    EXPECT_EQ(definition.m_tLastAlarm, 0);
    EXPECT_TRUE(definition.m_strTitle.isEmpty());
    EXPECT_TRUE(definition.m_astrCriteria.isEmpty());
    EXPECT_EQ(definition.m_atMatchTimes, (QList<std::time_t>{1, 2}));
}
