// What the Event Log Manager's settings dialogs compute from what the user entered: the maximum
// log size, the retention, the audit policy's option words. The dialogs (ui/) show the controls;
// the rules are here, so that tests check them without a display.
#pragma once

#include "platform/hosts/AuditPolicy.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <array>

namespace EventLogSettings {

// Maximum Size: KB in steps of 64 from 64 to 4,194,240 (0x3FFFC0, which is 0xFFFF0000 bytes).
inline constexpr DWORD MIN_SIZE_KB = 64;
inline constexpr DWORD MAX_SIZE_KB = 4194240;
inline constexpr DWORD SIZE_STEP_KB = 64;
inline constexpr DWORD START_SIZE_KB = 512;

// The size that the box's text gives: its number (digit-group separators ignored; a number too
// long for any counter is as large as the largest), rounded up to the next step and kept
// within the limits.
DWORD MaxSizeKB(const QString& strText);

// Retention: the three choices of the dialog and the days of "Overwrite events older than".
enum RetentionOption : int
{
    RETENTION_AS_NEEDED = 0,
    RETENTION_OLDER_THAN = 1,
    RETENTION_NEVER = 2,
};
inline constexpr int MIN_DAYS = 1;
inline constexpr int MAX_DAYS = 365;
inline constexpr int START_DAYS = 7;
inline constexpr DWORD SECONDS_PER_DAY = 86400;
inline constexpr DWORD RETENTION_NEVER_VALUE = 0xFFFFFFFF;

// The "Retention" value of a choice: 0, the days of the box (none is 1, more than 365 is 365) in
// seconds, or 0xFFFFFFFF. An option that is none of the three is taken as the first.
DWORD RetentionValue(int nOption, const QString& strDays);
// The days the box opens with: the stored text when it is a number from 1 to 365, else 7.
int InitialRetentionDays(const QString& strStored);

// Audit Policy: one row of the dialog per audit category, in the dialog's order. The ids are
// those of the row's category box, its "Success" and "Failure" boxes and its "Unchanged" label.
struct AUDIT_ROW
{
    qint32 nCheckId;
    const char16_t* pszText;
    qint32 nSuccessId;
    qint32 nFailureId;
    qint32 nLabelId;
    int nCategory;
};
inline constexpr int AUDIT_ROW_COUNT = 9;
extern const AUDIT_ROW AUDIT_ROWS[AUDIT_ROW_COUNT];

// The switches of one row as the user set them.
struct AUDIT_SWITCHES
{
    bool bCheck = false;
    bool bSuccess = false;
    bool bFailure = false;
};

// The option word of a row: 0 (unchanged) when its category box is clear, else 4 with 1 for
// "Success" and 2 for "Failure".
DWORD AuditOptionWord(const AUDIT_SWITCHES& row);
// The nine words, indexed by audit category, of the dialog's rows.
std::array<DWORD, AUDIT_CATEGORY_COUNT> AuditOptions(const std::array<AUDIT_SWITCHES, AUDIT_ROW_COUNT>& rows);

} // namespace EventLogSettings
