/*
 * Drives the event-log settings dialogs through their Qt widgets the way a user would, then checks
 * both the values each dialog exposes after OK and what it leaves in the client settings. Every
 * test builds a parentless dialog, shows it through Show, clicks, types or toggles, and ends with
 * the OK button or reject. Client settings outlive a dialog, so a second instance opened after OK
 * shows what the first one stored, and reject is checked to leave those stored values as they
 * were.
 */
#include "console/eventlogs/ui/EventLogSettingsDlgs.h"

#include "Common/ClientSettings.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Each dialog as the manager runs it: shown, answered with OK or Cancel.
class CEventLogSettingsDlgsGuiTest : public CGuiTest
{
protected:
    // Posted events are processed after show, so any work the dialog queues while opening has run
    // before a test reads a widget.
    template <typename TDialog> static void Show(TDialog& dlg)
    {
        dlg.show();
        ProcessPostedEvents();
    }

    // The client settings singleton the dialogs store into; tests read it to see what OK or Cancel
    // left behind.
    static CClientSettings& Settings() { return *CClientSettings::GetInstance(); }

    // Types into a box with arrows as a user does, over what it held.
    static void Type(CSpinEdit* pBox, const QString& strText)
    {
        // Selecting everything and deleting it first means the keystrokes replace the old contents
        // instead of being inserted at the caret.
        pBox->Edit()->selectAll();
        QTest::keyClick(pBox, Qt::Key_Delete);
        // Keys go through the box like real typing, so its per-key filtering applies; "12a-3" ends
        // as "123" further down.
        QTest::keyClicks(pBox, strText);
    }
};

} // namespace

TEST_F(CEventLogSettingsDlgsGuiTest, AuditPolicyRowsEnableTheirBoxesAndOkGivesTheWordsOfTheirCategories)
{
    CAuditSettings dlg(nullptr);
    Show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Audit Policy");
    // Nothing stored: every row unchecked, its boxes off and "Unchanged" on.
    for (int i = 0; i < EventLogSettings::AUDIT_ROW_COUNT; ++i) {
        const EventLogSettings::AUDIT_ROW& row = EventLogSettings::AUDIT_ROWS[i];
        EXPECT_FALSE(dlg.GetCheckBox(row.nCheckId)->isChecked()) << i;
        EXPECT_FALSE(dlg.GetCheckBox(row.nSuccessId)->isEnabled()) << i;
        EXPECT_FALSE(dlg.GetCheckBox(row.nFailureId)->isEnabled()) << i;
        EXPECT_TRUE(dlg.GetUnchangedLabel(i)->isEnabled()) << i;
    }
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());

    // Account logon events (row 1): success; logon events (row 4): nothing, so switched off;
    // system events (row 9): failure; policy change (row 6): boxes set, then unchecked again.
    dlg.GetCheckBox(1032)->click();
    // Checking a row's box enables its outcome boxes and disables its Unchanged label, here the
    // one at index 0.
    EXPECT_TRUE(dlg.GetCheckBox(1188)->isEnabled());
    EXPECT_FALSE(dlg.GetUnchangedLabel(0)->isEnabled());
    dlg.GetCheckBox(1188)->click();
    dlg.GetCheckBox(1035)->click();
    dlg.GetCheckBox(1158)->click();
    dlg.GetCheckBox(1205)->click();
    dlg.GetCheckBox(1108)->click();
    dlg.GetCheckBox(1198)->click();
    dlg.GetCheckBox(1199)->click();
    // Clicking 1108 a second time unchecks the policy change row after both of its outcome boxes
    // were set.
    dlg.GetCheckBox(1108)->click();
    // An unchecked row disables its boxes but leaves their checks in place; the words after OK
    // show category 5 as 0, so only checked rows count.
    EXPECT_FALSE(dlg.GetCheckBox(1198)->isEnabled());
    EXPECT_TRUE(dlg.GetCheckBox(1198)->isChecked());
    // The dialog-wide enable box is what comes back as m_bEnable.
    dlg.GetCheckBox(CAuditSettings::IDC_ENABLE)->click();
    Screenshot(&dlg);
    // OK accepts the dialog, fills m_bEnable and m_adwOptions, and stores the boxes for the next
    // instance.
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.m_bEnable);
    // Indexed by category: 0 system, 1 logon, 5 policy change, 8 account logon.
    EXPECT_EQ(dlg.m_adwOptions, (std::array<DWORD, AUDIT_CATEGORY_COUNT>{6, 4, 0, 0, 0, 0, 0, 0, 5}));

    // The next dialog opens as this one was left, the words computed the same way.
    CAuditSettings again(nullptr);
    Show(again);
    EXPECT_TRUE(again.GetCheckBox(CAuditSettings::IDC_ENABLE)->isChecked());
    EXPECT_TRUE(again.GetCheckBox(1032)->isChecked());
    EXPECT_TRUE(again.GetCheckBox(1188)->isChecked());
    EXPECT_FALSE(again.GetCheckBox(1108)->isChecked());
    EXPECT_TRUE(again.GetCheckBox(1199)->isChecked());
    // Stored keys carry the row number after the box kind, as with success of row 1 and failure of
    // row 9 here.
    EXPECT_TRUE(Settings().GetBool("CAuditSettings::m_bCheckSuccess1", FALSE));
    EXPECT_TRUE(Settings().GetBool("CAuditSettings::m_bCheckFailure9", FALSE));

    // Cancel stores nothing.
    again.GetCheckBox(1032)->click();
    // The click above unchecked row 1, yet after reject the stored check for row 1 is still on.
    again.reject();
    EXPECT_TRUE(Settings().GetBool("CAuditSettings::m_bCheck1", FALSE));
}

TEST_F(CEventLogSettingsDlgsGuiTest, MaximumSizeOpensAt512AndRoundsWhatWasTyped)
{
    // Each case pairs what is typed with the size OK returns: the value rounds up to a multiple of
    // 64, never below 64 nor above 4194240. For example 65 becomes 128, 128 stays, 0 becomes 64
    // and 4194241 drops to 4194240; the separator in "2,048" is accepted.
    const struct
    {
        const char* pTyped;
        DWORD nSizeKB;
    } cases[] = {
        {"1", 64},       {"65", 128},          {"128", 128},           {"0", 64},
        {"2,048", 2048}, {"4194241", 4194240}, {"999999999", 4194240}, // as long as the box takes
    };
    for (const auto& c : cases) {
        // A fresh dialog per case, so each one starts from its own opening value.
        CEventLogMaxSizeDlg dlg(nullptr);
        Show(dlg);
        // Whatever the last OK took, the box starts at 512.
        EXPECT_EQ(dlg.GetSizeBox()->text(), "512") << c.pTyped;
        Type(dlg.GetSizeBox(), c.pTyped);
        // Typing is not reformatted as it goes; rounding happens only when OK is clicked.
        EXPECT_EQ(dlg.GetSizeBox()->text(), c.pTyped);
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.m_nSizeKB, c.nSizeKB) << c.pTyped;
    }

    // The box takes digits only; the arrows move in steps of 64 and write the separators.
    CEventLogMaxSizeDlg dlg(nullptr);
    Show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Maximum Size");
    Type(dlg.GetSizeBox(), "12a-3");
    EXPECT_EQ(dlg.GetSizeBox()->text(), "123");
    // setText skips the per-key filter, so the text can hold separators before stepping.
    dlg.GetSizeBox()->Edit()->setText("4,194,000");
    // One step adds 64: 4,194,000 + 64 = 4,194,064.
    dlg.GetSizeBox()->stepBy(1);
    EXPECT_EQ(dlg.GetSizeBox()->text(), "4,194,064");
    // Ten steps would reach 4,194,704, past the ceiling, so the box stops at 4,194,240.
    dlg.GetSizeBox()->stepBy(10);
    EXPECT_EQ(dlg.GetSizeBox()->text(), "4,194,240");
    dlg.GetSizeBox()->Edit()->setText("960");
    dlg.GetSizeBox()->stepBy(1);
    // 960 + 64 = 1,024, and stepping writes the thousands separator back in.
    EXPECT_EQ(dlg.GetSizeBox()->text(), "1,024");
    Screenshot(&dlg);
    dlg.reject();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(CEventLogSettingsDlgsGuiTest, AScreenReadersToggleEnablesAsAClickDoes)
{
    CAuditSettings audit(nullptr);
    Show(audit);
    // ASSERT, because the checks after it mean nothing if the box offers no toggle action to a
    // screen reader.
    ASSERT_TRUE(AccessibleToggle(audit.GetCheckBox(1032)));
    EXPECT_TRUE(audit.GetCheckBox(1188)->isEnabled());
    EXPECT_FALSE(audit.GetUnchangedLabel(0)->isEnabled());

    CEventLogRetention retention(nullptr);
    Show(retention);
    // Older-than is toggled first and never second, so the days box is seen enabled and then
    // disabled again.
    for (const int nOption : {EventLogSettings::RETENTION_OLDER_THAN, EventLogSettings::RETENTION_NEVER}) {
        ASSERT_TRUE(AccessibleToggle(retention.GetOption(nOption))) << nOption;
        EXPECT_EQ(retention.GetDaysBox()->isEnabled(), nOption == EventLogSettings::RETENTION_OLDER_THAN);
    }
}

TEST_F(CEventLogSettingsDlgsGuiTest, RetentionGivesSecondsOrNeverAndOpensWithTheStoredChoice)
{
    // Days become seconds at 86400 per day, clamped to 1 through 365 days: 0 gives 86400, 999
    // gives 365 × 86400 = 31536000 and 30 gives 2592000. Never yields 0xFFFFFFFF and as-needed 0,
    // whatever days were typed.
    const struct
    {
        int nOption;
        const char* pDays;
        DWORD dwRetention;
        int nShownNext; // the days the next dialog opens with
    } cases[] = {
        {EventLogSettings::RETENTION_OLDER_THAN, "0", 86400, 7},
        {EventLogSettings::RETENTION_OLDER_THAN, "999", 31536000, 7},
        {EventLogSettings::RETENTION_OLDER_THAN, "30", 2592000, 30},
        {EventLogSettings::RETENTION_NEVER, "12", 0xFFFFFFFF, 12},
        {EventLogSettings::RETENTION_AS_NEEDED, "365", 0, 365},
    };
    for (const auto& c : cases) {
        CEventLogRetention dlg(nullptr);
        Show(dlg);
        // Older-than is chosen first so the days box is enabled and takes the typing; the case's
        // own option is clicked after.
        dlg.GetOption(EventLogSettings::RETENTION_OLDER_THAN)->click();
        Type(dlg.GetDaysBox(), c.pDays);
        dlg.GetOption(c.nOption)->click();
        EXPECT_EQ(dlg.GetDaysBox()->isEnabled(), c.nOption == EventLogSettings::RETENTION_OLDER_THAN)
            << c.pDays;
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.m_dwRetention, c.dwRetention) << c.nOption << " " << c.pDays;
        // The days are stored as typed.
        EXPECT_EQ(Settings().GetString("CEventLogRetention::m_strValue"), c.pDays);
        EXPECT_EQ(Settings().GetInt("CEventLogRetention::m_nOption", -1), c.nOption);

        CEventLogRetention next(nullptr);
        Show(next);
        EXPECT_TRUE(next.GetOption(c.nOption)->isChecked()) << c.pDays;
        // Stored days of 0 and 999 reopen as 7; the other cases show the days as stored.
        EXPECT_EQ(next.GetDaysBox()->text(), QString::number(c.nShownNext)) << c.pDays;
        // Only the 30-day case takes the title check and the screenshot.
        if (c.nOption == EventLogSettings::RETENTION_OLDER_THAN && c.nShownNext == 30) {
            EXPECT_EQ(next.windowTitle(), "Retention");
            Screenshot(&next);
        }
        // Cancel stores nothing.
        next.GetOption(EventLogSettings::RETENTION_AS_NEEDED)->click();
        next.reject();
        // Reject after choosing as-needed leaves the stored option at this case's value.
        EXPECT_EQ(Settings().GetInt("CEventLogRetention::m_nOption", -1), c.nOption);
    }
}

TEST_F(CEventLogSettingsDlgsGuiTest, BackupRemembersItsFormatAndCrashOnAuditFailAlwaysStartsOff)
{
    CEventLogBackup backup(nullptr);
    Show(backup);
    EXPECT_EQ(backup.windowTitle(), "Backup");
    EXPECT_TRUE(backup.GetFormat(1)->isChecked()) << "the date is the first choice";
    backup.GetFormat(2)->click();
    Screenshot(&backup, "Backup");
    backup.GetOkButton()->click();
    // The chosen format comes back as its index in m_nFormat.
    EXPECT_EQ(backup.m_nFormat, 2);
    CEventLogBackup nextBackup(nullptr);
    Show(nextBackup);
    // The next backup dialog opens on the stored format.
    EXPECT_TRUE(nextBackup.GetFormat(2)->isChecked());
    nextBackup.GetFormat(0)->click();
    nextBackup.reject();
    // Reject leaves the stored format at 2 even after format 0 was clicked.
    EXPECT_EQ(Settings().GetInt("CEventLogBackup::m_nFormat", -1), 2);

    CCrashOnAuditFailDlg crash(nullptr);
    Show(crash);
    EXPECT_EQ(crash.windowTitle(), "Crash on Audit Fail");
    EXPECT_TRUE(crash.GetOption(0)->isChecked());
    crash.GetOption(1)->click();
    Screenshot(&crash, "CrashOnAuditFail");
    crash.GetOkButton()->click();
    // OK returns the chosen option's index.
    EXPECT_EQ(crash.m_nOption, 1);
    CCrashOnAuditFailDlg nextCrash(nullptr);
    Show(nextCrash);
    // Unlike backup, the crash dialog opens on option 0 again, whatever the last OK chose.
    EXPECT_TRUE(nextCrash.GetOption(0)->isChecked());
    EXPECT_FALSE(nextCrash.GetOption(1)->isChecked());
}
