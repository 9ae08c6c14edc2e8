/*
 * Maps database indexes to registry value names and reads or writes each setting through the
 * global registry, while archive periods and their texts come from a fixed table. The only state
 * kept in memory is the per-run fallback flag of each database. UseDefaultForThisRun sets a flag,
 * GetDsn then returns the default data source and leaves the stored value alone, and SetDsn clears
 * the flag again.
 */
#include "console/database/DatabaseSettings.h"

#include "Common/Format.h"
#include "Common/Registry.h"

#include <atomic>

namespace {

// clang-format off
const ARCHIVE_PERIOD ARCHIVE_PERIODS[] = {
    {u"3 hours", 3},      {u"6 hours", 6},      {u"12 hours", 12},     {u"24 hours", 24},
    {u"36 hours", 36},    {u"48 hours", 48},    {u"3 days", 72},       {u"4 days", 96},
    {u"5 days", 120},     {u"6 days", 144},     {u"7 days", 168},      {u"8 days", 192},
    {u"9 days", 216},     {u"10 days", 240},    {u"15 days", 360},     {u"30 days", 720},
    {u"60 days", 1440},   {u"90 days", 2160},   {u"180 days", 4320},   {u"1 year", 8760},
    {u"2 years", 17544},
    // 1826 days: five years with their leap day.
    {u"5 years", CDatabaseSettings::FIVE_YEARS_HOURS},
};
// clang-format on

const char16_t* const DEFAULT_DSNS[] = {
    u"Tarvex Vantrel Primary",
    u"Tarvex Vantrel Secondary",
    u"Tarvex Vantrel Complete",
};

const char16_t* const DATABASE_NAMES[] = {u"Primary", u"Secondary", u"Complete"};

CRegistry& Registry()
{
    return *CRegistry::GetInstance();
}

// Databases whose configured data source failed at start-up; they use their default until the
// program ends. Set on the GUI thread, read by any thread that opens a database.
std::atomic<bool> s_abDefaultForThisRun[3];

// Only indexes 0 to 2 have a flag, so any other index is never set or read and never uses the
// per-run default.
bool IsKnownIndex(int nIndex)
{
    return nIndex >= 0 && nIndex < 3;
}

} // namespace

CDatabaseSettings::~CDatabaseSettings() = default;

CDatabaseSettings* CDatabaseSettings::Get()
{
    static CDatabaseSettings s_settings;
    return &s_settings;
}

std::span<const ARCHIVE_PERIOD> CDatabaseSettings::GetArchivePeriods()
{
    return ARCHIVE_PERIODS;
}

QString CDatabaseSettings::GetHoursText(DWORD nHours)
{
    if (nHours == 0)
        return QStringLiteral("Full");
    // A stored legacy value of 26304 is first mapped to 43824, so it finds the "5 years" entry
    // instead of showing as "26304 hours".
    if (nHours == LEGACY_FIVE_YEARS_HOURS)
        nHours = FIVE_YEARS_HOURS;
    for (const ARCHIVE_PERIOD& period : ARCHIVE_PERIODS) {
        if (period.nHours == nHours)
            return QString::fromUtf16(period.pszText);
    }
    // Reached only when no table entry matches; for example, 100 gives "100 hours".
    return Format("%u hours", nHours);
}

QString CDatabaseSettings::GetValueName(int nIndex) const
{
    // Index 1 gives "ODBC DSN::00000001"; a negative index is cast to DWORD, so -1 gives "ODBC
    // DSN::FFFFFFFF".
    return Format("ODBC DSN::%08X", static_cast<DWORD>(nIndex));
}

QString CDatabaseSettings::GetDsn(int nIndex)
{
    if (IsUsingDefaultForThisRun(nIndex))
        return GetDefaultDsn(nIndex);
    // When no value is stored, the registry read falls back to this index's default data source.
    return Registry().GetString(GetValueName(nIndex), GetDefaultDsn(nIndex));
}

void CDatabaseSettings::SetDsn(int nIndex, const QString& strDsn)
{
    Registry().SetString(GetValueName(nIndex), strDsn);
    // Storing a data source ends the per-run fallback, so the new value is used at once.
    if (IsKnownIndex(nIndex))
        s_abDefaultForThisRun[nIndex] = false;
}

QString CDatabaseSettings::GetConfiguredDsn(int nIndex)
{
    // Unlike GetDsn, this ignores the per-run flag and always reads the registry.
    return Registry().GetString(GetValueName(nIndex), GetDefaultDsn(nIndex));
}

void CDatabaseSettings::UseDefaultForThisRun(int nIndex)
{
    if (IsKnownIndex(nIndex))
        s_abDefaultForThisRun[nIndex] = true;
}

bool CDatabaseSettings::IsUsingDefaultForThisRun(int nIndex) const
{
    return IsKnownIndex(nIndex) && s_abDefaultForThisRun[nIndex];
}

DWORD CDatabaseSettings::GetHours(int nIndex, DWORD nDefault)
{
    const DWORD nHours = Registry().GetDWORD(GetValueName(nIndex) + QStringLiteral("::Hours"), nDefault);
    // The old value is converted only when read; the registry keeps 26304 until SetHours writes
    // another value.
    return nHours == LEGACY_FIVE_YEARS_HOURS ? FIVE_YEARS_HOURS : nHours;
}

void CDatabaseSettings::SetHours(int nIndex, DWORD nHours)
{
    Registry().SetDWORD(GetValueName(nIndex) + QStringLiteral("::Hours"), nHours);
}

BOOL CDatabaseSettings::GetUpdate(int nIndex, BOOL bDefault)
{
    return Registry().GetBool(GetValueName(nIndex) + QStringLiteral("::Update"), bDefault);
}

void CDatabaseSettings::SetUpdate(int nIndex, BOOL bUpdate)
{
    Registry().SetBool(GetValueName(nIndex) + QStringLiteral("::Update"), bUpdate);
}

QString CDatabaseSettings::GetDatabaseName(int nIndex) const
{
    // This bounds check keeps DATABASE_NAMES from being indexed out of range.
    if (nIndex < PRIMARY || nIndex > COMPLETE)
        return {};
    return QString::fromUtf16(DATABASE_NAMES[nIndex]);
}

QString CDatabaseSettings::GetDefaultDsn(int nIndex) const
{
    // Any index other than 1 or 2, including negative ones, selects entry 0, so the array is never
    // read out of range.
    return QString::fromUtf16(DEFAULT_DSNS[nIndex == SECONDARY || nIndex == COMPLETE ? nIndex : PRIMARY]);
}

QString CDatabaseSettings::GetPeriodText(int nIndex)
{
    DWORD nHours = 0;
    // Complete and unknown indexes keep 0, which GetHoursText shows as "Full".
    if (nIndex == PRIMARY)
        nHours = GetPrimaryHours();
    else if (nIndex == SECONDARY)
        nHours = GetSecondaryHours();
    return GetHoursText(nHours);
}
