/*
 * Checks the alarm matching rules: how a criterion text is split into field id, operator and value
 * and named, how each comparison operator treats the alternatives joined in a criterion value, how
 * a definition tests its criteria against a record's fields and values and logs each step, and how
 * the match-time threshold and the repeat guard decide whether an alarm is raised. The threshold
 * and repeat tests use a fake clock, so advancing it moves the time the definition reads. The last
 * test makes the calls in the worker's order: TestCriteria, then AddMatchTime and
 * IsThresholdReached, then CanRepeat and SetLastAlarmTime.
 */
#include "alarmsvc/AlarmMatching.h"

#include "alarmsvc/AlarmDefinitions.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The alternative separator as a string, used to join alternatives the way criterion values hold
// them.
const QString FF = QString(ALTERNATIVE_SEPARATOR);

// Builds one criterion value from several alternatives; an empty entry gives an empty alternative,
// so {"a", ""} yields "a" followed by the separator and nothing after it.
QString Alternatives(std::initializer_list<const char*> values)
{
    QStringList astr;
    for (const char* p : values)
        astr.append(QString::fromUtf8(p));
    return astr.join(FF);
}

} // namespace

// The field id and operator are read as numbers, so a leading blank or zero is accepted ("
// 209:08:x" gives 209 and 8). The value is everything after the second colon and may hold colons
// or be empty. An unknown id still parses but leaves all three names empty. An empty id or
// operator, or a missing second colon, fails.
TEST(AlarmCriterion, FieldOperatorAndValueAreSplitAtTheFirstTwoColons)
{
    // One criterion text and what parsing it should give; the numbers and names are checked only
    // when bParsed is TRUE.
    struct Case
    {
        QString strText;
        BOOL bParsed;
        unsigned nField, nOperator;
        const char *pColumn, *pOperator, *pDisplay, *pValue;
    };
    const Case cases[] = {
        {"106:3:4625", TRUE, 106, 3, "FLD_EVENT_ID", "Number equal to (=)", "ID", "4625"},
        {"113:1:a:b", TRUE, 113, 1, "FLD_TEXT", "Text exact", "Text", "a:b"},
        {"113:0:", TRUE, 113, 0, "FLD_TEXT", "Text contains", "Text", ""},
        {" 209:08:x", TRUE, 209, 8, "FLD_FACILITY", "Number greater than or equal to (>=)", "Facility", "x"},
        {"999:9:x", TRUE, 999, 9, "", "", "", "x"},
        {":3:4625", FALSE, 0, 0, "", "", "", ""},
        {"106::4625", FALSE, 0, 0, "", "", "", ""},
        {"106:3", FALSE, 0, 0, "", "", "", ""},
        {"", FALSE, 0, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        const CAlarmCriterion criterion(c.strText);
        EXPECT_EQ(criterion.m_bParsed, c.bParsed) << c.strText.toStdString();
        // A failed parse leaves the other members unchecked, since no values are promised for
        // them.
        if (!c.bParsed)
            continue;
        EXPECT_EQ(criterion.m_nFieldId, c.nField) << c.strText.toStdString();
        EXPECT_EQ(criterion.m_nOperator, c.nOperator) << c.strText.toStdString();
        EXPECT_EQ(criterion.m_strColumnName, QString::fromUtf8(c.pColumn)) << c.strText.toStdString();
        EXPECT_EQ(criterion.m_strOperatorName, QString::fromUtf8(c.pOperator)) << c.strText.toStdString();
        EXPECT_EQ(criterion.m_strDisplayName, QString::fromUtf8(c.pDisplay)) << c.strText.toStdString();
        EXPECT_EQ(criterion.m_strValue, QString::fromUtf8(c.pValue)) << c.strText.toStdString();
    }
}

TEST(MatchFieldValue, EveryOperatorWithItsAlternatives)
{
    // One comparison: an operator number, the criterion value with its alternatives, the record
    // text and the expected outcome.
    struct Case
    {
        unsigned nOperator;
        QString strCriterion;
        const char* pRecord;
        BOOL bMatch;
    };
    // In these cases an empty criterion matches no record under operators 0 and 8, and every
    // non-empty record under 2 and 4. An empty record text fails both 0 and 2. A text the atoi
    // reading cannot start on reads as 0, so "0" equals "abc".
    const Case cases[] = {
        // 0 Text contains: one alternative, case ignored; an empty alternative is in every text.
        {0, Alternatives({"logon", "failure"}), "Audit FAILURE", TRUE},
        {0, Alternatives({"logon", "failure"}), "LOGON ok", TRUE},
        {0, Alternatives({"logon", "failure"}), "success", FALSE},
        {0, "", "anything", FALSE},
        {0, Alternatives({"a", ""}), "zzz", TRUE},
        {0, "x", "", FALSE},
        // 1 Text exact.
        {1, Alternatives({"Error", "warning"}), "ERROR", TRUE},
        {1, "error", "errors", FALSE},
        {1, "a:b", "a:b", TRUE},
        // 2 Text does not contain: every alternative, so also none at all.
        {2, "", "anything", TRUE},
        {2, Alternatives({"debug", "trace"}), "Error", TRUE},
        {2, Alternatives({"debug", "trace"}), "TRACE here", FALSE},
        {2, "", "", FALSE},
        // 3 Number equal: atoi reading of both sides.
        {3, "4625", "4625", TRUE},
        {3, "4625", " 4625", TRUE},
        {3, "4625", "4625abc", TRUE},
        {3, "4625", "4624", FALSE},
        {3, Alternatives({"1", "2"}), "2", TRUE},
        {3, "0", "abc", TRUE},
        // 4 Number not equal: every alternative.
        {4, Alternatives({"1", "2"}), "3", TRUE},
        {4, Alternatives({"1", "2"}), "2", FALSE},
        {4, "", "5", TRUE},
        // 5 to 8, the record value on the left.
        {5, "10", "9", TRUE},
        {5, "10", "10", FALSE},
        {5, Alternatives({"1", "-5"}), "-7", TRUE},
        {6, "10", "10", TRUE},
        {6, "10", "11", FALSE},
        {7, "10", "11", TRUE},
        {7, "10", "10", FALSE},
        {8, "10", "10", TRUE},
        {8, "10", "9", FALSE},
        {8, "", "9", FALSE},
        // An operator outside the table holds for nothing.
        {9, "", "x", FALSE},
        {9, "x", "x", FALSE},
    };
    for (const Case& c : cases) {
        // The message names the operator, criterion and record, so a failing case can be told
        // apart from the others in the table.
        EXPECT_EQ(MatchFieldValue(c.strCriterion, QString::fromUtf8(c.pRecord), c.nOperator), c.bMatch)
            << "operator " << c.nOperator << " criterion '" << c.strCriterion.toStdString() << "' record '"
            << c.pRecord << "'";
    }
}

TEST(TestCriteria, EveryCriterionOfAFieldTheRecordCarriesMustHold)
{
    // Captures the log; the 9 reappears in each captured line as "TRACE (9)".
    CLogCapture log(9);
    CAlarmDefinition definition;
    definition.m_strTitle = QStringLiteral("Failed logons");
    // Besides the two criteria that apply, one names a field the record lacks, one has no operator
    // and fails to parse, and one has an unknown id and so an empty column name; none of these
    // three changes the result.
    definition.m_astrCriteria = {QStringLiteral("106:3:4625"), QStringLiteral("113:0:logon") + FF + "failure",
                                 QStringLiteral("103:1:") /* not carried below */, QStringLiteral("106::x"),
                                 QStringLiteral("999:0:")};
    QStringList astrMatched;
    QString strResult;

    const QStringList astrFields = {"FLD_EVENT_ID", "FLD_TEXT", "FLD_SOURCE_NAME"};
    // The record carries FLD_SOURCE_NAME with no criterion on it, which is simply ignored.
    EXPECT_TRUE(definition.TestCriteria(astrFields, {"4625", "Logon FAILURE for x", "Security"}, astrMatched,
                                        strResult));
    EXPECT_EQ(strResult, QStringLiteral("Alarm"));
    // Each matched criterion is listed as "Field = <display name>, <operator name>: <value>", in
    // the order of the criteria.
    EXPECT_EQ(astrMatched, (QStringList{"Field = ID, Number equal to (=): 4625",
                                        "Field = Text, Text contains: logon" + FF + "failure"}));
    // The log holds the title, one match line per tested criterion with the record's value in
    // brackets, then the result text.
    EXPECT_EQ(log.Texts(), (QStringList{
                               "TRACE (9) : Testing alarm: Failed logons",
                               "TRACE (9) : Match for field = ID, Number equal to (=): 4625 [4625]",
                               "TRACE (9) : Match for field = Text, Text contains: logon" + FF +
                                   "failure [Logon FAILURE for x]",
                               "TRACE (9) : Alarm",
                           }));

    // The first failing comparison ends the test and empties the matched list.
    const QString strLong = QString(150, u'y');
    EXPECT_FALSE(definition.TestCriteria(astrFields, {"4625", strLong, "Security"}, astrMatched, strResult));
    // A failure names the criterion with " = " before the value, where a match uses ": ".
    EXPECT_EQ(strResult, "No match for field = Text, Text contains = logon" + FF + "failure");
    EXPECT_TRUE(astrMatched.isEmpty());
    // The record's value in the failure line is cut from 150 characters to its first 100.
    EXPECT_EQ(log.Texts().at(log.Texts().size() - 1),
              "TRACE (9) : Testing alarm: No match for field = Text, Text contains = logon" + FF +
                  "failure [" + QString(100, u'y') + "]");

    // A field carried twice must hold both times.
    EXPECT_FALSE(
        definition.TestCriteria({"FLD_EVENT_ID", "FLD_EVENT_ID"}, {"4625", "4624"}, astrMatched, strResult));
    // The first FLD_EVENT_ID value 4625 passes and the second, 4624, fails the same criterion.
    EXPECT_EQ(strResult, QStringLiteral("No match for field = ID, Number equal to (=) = 4625"));

    // A record without any of the criteria's fields raises nothing.
    EXPECT_FALSE(definition.TestCriteria({"FLD_USERNAME"}, {"bob"}, astrMatched, strResult));
    EXPECT_EQ(strResult, QStringLiteral("No criteria tested"));
    // Nor does a field with an empty name, which an unknown field id would otherwise name.
    EXPECT_FALSE(definition.TestCriteria({""}, {"x"}, astrMatched, strResult));
    EXPECT_EQ(strResult, QStringLiteral("No criteria tested"));

    CAlarmDefinition none;
    // A definition with no criteria at all gives the same result as one whose fields the record
    // lacks.
    EXPECT_FALSE(none.TestCriteria(astrFields, {"4625", "logon", "Security"}, astrMatched, strResult));
    EXPECT_EQ(strResult, QStringLiteral("No criteria tested"));
}

TEST(TestCriteria, CriteriaChangedSinceTheyWereParsedAreParsedAgain)
{
    const QStringList FIELDS{"FLD_EVENT_ID"};
    QStringList astrMatched;
    QString strResult;
    CAlarmDefinitions definitions;
    // A single definition with one criterion, ID equal to 4625, ended by the @EOR@ line.
    definitions.Parse({"103 Logons", "106 106:3:4625", "@EOR@"});
    EXPECT_TRUE(definitions.GetAt(0)->TestCriteria(FIELDS, {"4625"}, astrMatched, strResult));

    // A reload brings the new criterion.
    definitions.Parse({"103 Logons", "106 106:3:4624", "@EOR@"});
    // The reference is taken after the reload and used for the rest of the test.
    CAlarmDefinition& definition = *definitions.GetAt(0);
    EXPECT_FALSE(definition.TestCriteria(FIELDS, {"4625"}, astrMatched, strResult));
    EXPECT_TRUE(definition.TestCriteria(FIELDS, {"4624"}, astrMatched, strResult));

    // So does a change to the texts, in place or whole; the worker's form sees the same.
    definition.m_astrCriteria[0] = QStringLiteral("106:3:7");
    const QStringList astrValues{"7"};
    // This overload takes fields and values as one list and fills only the matched list.
    EXPECT_TRUE(definition.TestCriteria(CAlarmFieldList(FIELDS, astrValues), astrMatched));
    EXPECT_EQ(astrMatched, QStringList{"Field = ID, Number equal to (=): 7"});
    // The new Text criterion names a field the record does not carry, so nothing is tested.
    definition.m_astrCriteria = {QStringLiteral("113:0:x")};
    EXPECT_FALSE(definition.TestCriteria(FIELDS, astrValues, astrMatched, strResult));
    EXPECT_EQ(strResult, QStringLiteral("No criteria tested"));
}

TEST(Threshold, NMatchesMustLieWithinTheSecondsAndAreThenForgotten)
{
    CFakeClock clock;
    CAlarmDefinition definition;
    definition.m_nThresholdCount = 3;
    definition.m_nThresholdSeconds = 60;
    // Matches at t, t+10, t+70, t+75, t+80: only the fifth reaches 3 in 60 seconds (t+70 to t+80).
    const std::pair<int, BOOL> steps[] = {{0, FALSE}, {10, FALSE}, {60, FALSE}, {5, FALSE}, {5, TRUE}};
    // Each step first moves the clock, then records a match at the new time.
    for (const auto& [nAdvance, bReached] : steps) {
        clock.AdvanceSeconds(nAdvance);
        definition.AddMatchTime();
        // Only the latest m_nThresholdCount match times are kept.
        EXPECT_LE(definition.m_atMatchTimes.size(), 3);
        EXPECT_EQ(definition.IsThresholdReached(), bReached) << nAdvance;
    }
    // Reaching the threshold clears the kept times.
    EXPECT_TRUE(definition.m_atMatchTimes.isEmpty());
    // The next alarm needs three fresh matches.
    definition.AddMatchTime();
    EXPECT_FALSE(definition.IsThresholdReached());
    definition.AddMatchTime();
    EXPECT_FALSE(definition.IsThresholdReached());
    definition.AddMatchTime();
    EXPECT_TRUE(definition.IsThresholdReached());

    // A clock set back gives no span within the threshold.
    definition.AddMatchTime();
    definition.AddMatchTime();
    clock.AdvanceSeconds(-5);
    // The third match is stamped 5 seconds before the first two.
    definition.AddMatchTime();
    EXPECT_FALSE(definition.IsThresholdReached());

    // Without a threshold every match counts and no time is kept.
    CAlarmDefinition every;
    // A zero count keeps no times and counts every match as reaching the threshold.
    every.AddMatchTime();
    EXPECT_TRUE(every.m_atMatchTimes.isEmpty());
    EXPECT_TRUE(every.IsThresholdReached());
}

TEST(RepeatGuard, AnAlarmStaysQuietForTheRepeatInterval)
{
    CFakeClock clock;
    CAlarmDefinition definition;
    // The guard is inclusive at its end: 299 seconds after the last alarm it holds, at 300 it lets
    // the next one through.
    definition.m_nRepeatInterval = 300;
    // The first alarm is never held back.
    EXPECT_TRUE(definition.CanRepeat());
    definition.SetLastAlarmTime();
    // The last alarm time is kept as whole seconds since the epoch of the fake clock.
    EXPECT_EQ(definition.m_tLastAlarm, clock.Now().toSecsSinceEpoch());
    clock.AdvanceSeconds(299);
    EXPECT_FALSE(definition.CanRepeat());
    clock.AdvanceSeconds(1);
    EXPECT_TRUE(definition.CanRepeat());

    CAlarmDefinition always;
    // With a repeat interval of zero, an alarm may follow the previous one at once.
    always.SetLastAlarmTime();
    EXPECT_TRUE(always.CanRepeat());
}

TEST(RepeatGuard, AMatchTheGuardHoldsBackHasStillCompletedTheThreshold)
{
    CFakeClock clock;
    CAlarmDefinition definition;
    definition.m_nThresholdCount = 2;
    definition.m_nThresholdSeconds = 60;
    definition.m_nRepeatInterval = 600;
    definition.m_astrCriteria = {QStringLiteral("201:0:error")};
    QStringList astrMatched;
    QString strResult;
    int nRaised = 0;
    // The worker's order: criteria, threshold, repeat guard. One match every 10 seconds.
    for (int i = 0; i < 6; ++i) {
        // Matches come at 0, 10, 20, 30, 40 and 50 seconds. The second completes a pair and is
        // raised, and the times are cleared. The fourth and sixth complete pairs within 600
        // seconds of that alarm, so the guard holds them back.
        if (definition.TestCriteria({"FLD_MESSAGE"}, {"disk error"}, astrMatched, strResult)) {
            definition.AddMatchTime();
            if (definition.IsThresholdReached() && definition.CanRepeat()) {
                definition.SetLastAlarmTime();
                ++nRaised;
            }
        }
        clock.AdvanceSeconds(10);
    }
    // Only the match at 10 seconds raised an alarm.
    EXPECT_EQ(nRaised, 1);
    // The sixth match completed the third pair, which the guard held back.
    EXPECT_TRUE(definition.m_atMatchTimes.isEmpty());
}
