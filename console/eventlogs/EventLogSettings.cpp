/*
 * Turns what the user typed into the settings dialogs into the values that get stored: a rounded
 * and clamped size in KB, a retention in seconds, and audit option words indexed by category. A
 * shared digit reader tolerates separators and very large input.
 */
#include "console/eventlogs/EventLogSettings.h"

#include <algorithm>

namespace {

// Beyond any limit of the dialogs: a longer number counts as this, never as a wrapped one.
constexpr quint64 NUMBER_CAP = 1'000'000'000'000ULL;

// The leading number of a text, digit-group separators skipped; 0 when it has none.
quint64 LeadingNumber(const QString& strText)
{
    // Reading stops at the first character that is neither a digit nor a comma. For example,
    // "1,024 KB" gives 1024 and "abc" gives 0.
    quint64 nValue = 0;
    for (const QChar ch : strText.trimmed()) {
        if (ch == u',')
            continue;
        if (ch < u'0' || ch > u'9')
            break;
        // The cap stops overflow: once it is reached, each further digit keeps the value at the
        // cap instead of letting it wrap around.
        nValue = std::min(NUMBER_CAP, nValue * 10 + quint64(ch.unicode() - u'0'));
    }
    return nValue;
}

} // namespace

namespace EventLogSettings {

// clang-format off
const AUDIT_ROW AUDIT_ROWS[AUDIT_ROW_COUNT] = {
    {1032, u"Account logon events",     1188, 1189, 1211, AuditCategoryAccountLogon},
    {1033, u"Account management",       1190, 1191, 1212, AuditCategoryAccountManagement},
    {1034, u"Directory service access", 1192, 1193, 1213, AuditCategoryDirectoryServiceAccess},
    {1035, u"Logon events",             1194, 1195, 1214, AuditCategoryLogon},
    {1036, u"Object access",            1196, 1197, 1215, AuditCategoryObjectAccess},
    {1108, u"Policy change",            1198, 1199, 1216, AuditCategoryPolicyChange},
    {1156, u"Privilege use",            1200, 1201, 1217, AuditCategoryPrivilegeUse},
    {1157, u"Process tracking",         1202, 1203, 1218, AuditCategoryDetailedTracking},
    {1158, u"System events",            1204, 1205, 1219, AuditCategorySystem},
};
// clang-format on

DWORD MaxSizeKB(const QString& strText)
{
    const quint64 nEntered = LeadingNumber(strText);
    // This rounds up to a multiple of the step. For example, 100 becomes (100+63)/64*64 = 128, and
    // 0 stays 0 before the clamp lifts it to 64.
    const quint64 nRounded = (nEntered + SIZE_STEP_KB - 1) / SIZE_STEP_KB * SIZE_STEP_KB;
    return DWORD(std::clamp<quint64>(nRounded, MIN_SIZE_KB, MAX_SIZE_KB));
}

DWORD RetentionValue(int nOption, const QString& strDays)
{
    switch (nOption) {
    case RETENTION_OLDER_THAN:
        // Out-of-range days are clamped, not rejected. For example, "0" gives 1 day = 86400 and
        // "400" gives 365 × 86400 = 31,536,000, which still fits a DWORD.
        return DWORD(std::clamp<quint64>(LeadingNumber(strDays), MIN_DAYS, MAX_DAYS)) * SECONDS_PER_DAY;
    case RETENTION_NEVER:
        return RETENTION_NEVER_VALUE;
    default:
        return 0;
    }
}

int InitialRetentionDays(const QString& strStored)
{
    bool bOk = false;
    const int nDays = strStored.trimmed().toInt(&bOk);
    // Text that is not a whole number, or is out of range, falls back to the start value.
    return bOk && nDays >= MIN_DAYS && nDays <= MAX_DAYS ? nDays : START_DAYS;
}

DWORD AuditOptionWord(const AUDIT_SWITCHES& row)
{
    if (!row.bCheck)
        return POLICY_AUDIT_EVENT_UNCHANGED;
    // A checked row starts from the "none" word, so a checked row with both boxes clear is still
    // sent as a change. For example, success plus failure gives 4|1|2 = 7.
    DWORD dwWord = POLICY_AUDIT_EVENT_NONE;
    if (row.bSuccess)
        dwWord |= POLICY_AUDIT_EVENT_SUCCESS;
    if (row.bFailure)
        dwWord |= POLICY_AUDIT_EVENT_FAILURE;
    return dwWord;
}

std::array<DWORD, AUDIT_CATEGORY_COUNT> AuditOptions(const std::array<AUDIT_SWITCHES, AUDIT_ROW_COUNT>& rows)
{
    // Slots for categories that no row names stay zero, which means unchanged.
    std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i)
        adwOptions[size_t(AUDIT_ROWS[i].nCategory)] = AuditOptionWord(rows[size_t(i)]);
    return adwOptions;
}

} // namespace EventLogSettings
