// The three log databases (0 Primary, 1 Secondary, 2 Complete): the data source that holds each,
// its archive period and whether it is in use, kept as values of the product key in the global
// registry store ("ODBC DSN::%08X", "...::Hours", "...::Update"). The settings keep no state of
// their own: every call reads or writes the registry.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <span>

// One archive period offered to the user.
struct ARCHIVE_PERIOD
{
    const char16_t* pszText;
    DWORD nHours;
};

class CDatabaseSettings
{
public:
    enum : int
    {
        PRIMARY = 0,
        SECONDARY = 1,
        COMPLETE = 2,
    };

    // "5 years" as older versions stored it: 1096 days. Read as "5 years" (FIVE_YEARS_HOURS).
    static constexpr DWORD LEGACY_FIVE_YEARS_HOURS = 26304;
    static constexpr DWORD FIVE_YEARS_HOURS = 43824;

    CDatabaseSettings() = default;
    virtual ~CDatabaseSettings();

    // The global settings.
    static CDatabaseSettings* Get();

    // The periods in the order they are offered, with their texts.
    static std::span<const ARCHIVE_PERIOD> GetArchivePeriods();
    // The text of a number of hours: "Full" for 0, the period's text, or "%u hours" for a number
    // that no period has (a value set by hand or by another tool, shown as it is so it can be kept).
    // The old "5 years" value counts as "5 years".
    static QString GetHoursText(DWORD nHours);

    // "ODBC DSN::%08X" of the index.
    QString GetValueName(int nIndex) const;

    // The data source in use: the configured one, or the default while UseDefaultForThisRun holds.
    QString GetDsn(int nIndex);
    // Stores the data source; it is in use from now on, also after UseDefaultForThisRun.
    void SetDsn(int nIndex, const QString& strDsn);
    // What is stored, whether in use or not.
    QString GetConfiguredDsn(int nIndex);
    // A configured data source that cannot be reached now: the database uses its default until the
    // program ends, and the configuration stays as it is, so a passing failure loses nothing.
    void UseDefaultForThisRun(int nIndex);
    bool IsUsingDefaultForThisRun(int nIndex) const;
    // The archive period in hours; a stored old "5 years" reads as FIVE_YEARS_HOURS, so purges
    // keep what the user chose.
    DWORD GetHours(int nIndex, DWORD nDefault);
    void SetHours(int nIndex, DWORD nHours);
    BOOL GetUpdate(int nIndex, BOOL bDefault);
    void SetUpdate(int nIndex, BOOL bUpdate);

    // "Primary", "Secondary", "Complete"; empty for any other index.
    QString GetDatabaseName(int nIndex) const;
    // The default data source; an index other than 1 or 2 gives Primary's.
    QString GetDefaultDsn(int nIndex) const;
    // The archive period as text: "Full" for Complete and for a period of 0.
    QString GetPeriodText(int nIndex);

    QString GetPrimaryDsn() { return GetDsn(PRIMARY); }
    QString GetSecondaryDsn() { return GetDsn(SECONDARY); }
    QString GetCompleteDsn() { return GetDsn(COMPLETE); }
    void SetPrimaryDsn(const QString& strDsn) { SetDsn(PRIMARY, strDsn); }
    void SetSecondaryDsn(const QString& strDsn) { SetDsn(SECONDARY, strDsn); }
    void SetCompleteDsn(const QString& strDsn) { SetDsn(COMPLETE, strDsn); }
    void ResetPrimaryDsn() { SetDsn(PRIMARY, GetDefaultDsn(PRIMARY)); }
    void ResetSecondaryDsn() { SetDsn(SECONDARY, GetDefaultDsn(SECONDARY)); }
    void ResetCompleteDsn() { SetDsn(COMPLETE, GetDefaultDsn(COMPLETE)); }
    QString GetPrimaryName() const { return GetDatabaseName(PRIMARY); }
    QString GetSecondaryName() const { return GetDatabaseName(SECONDARY); }
    QString GetCompleteName() const { return GetDatabaseName(COMPLETE); }
    QString GetDefaultPrimaryDsn() const { return GetDefaultDsn(PRIMARY); }
    QString GetDefaultSecondaryDsn() const { return GetDefaultDsn(SECONDARY); }
    QString GetDefaultCompleteDsn() const { return GetDefaultDsn(COMPLETE); }
    DWORD GetPrimaryHours() { return GetHours(PRIMARY, GetDefaultPrimaryHours()); }
    DWORD GetSecondaryHours() { return GetHours(SECONDARY, GetDefaultSecondaryHours()); }
    void SetPrimaryHours(DWORD nHours) { SetHours(PRIMARY, nHours); }
    void SetSecondaryHours(DWORD nHours) { SetHours(SECONDARY, nHours); }
    static DWORD GetDefaultPrimaryHours() { return 24; }
    static DWORD GetDefaultSecondaryHours() { return 168; }
    BOOL GetPrimaryUpdate() { return GetUpdate(PRIMARY, TRUE); }
    BOOL GetSecondaryUpdate() { return GetUpdate(SECONDARY, TRUE); }
    void SetPrimaryUpdate(BOOL bUpdate) { SetUpdate(PRIMARY, bUpdate); }
    void SetSecondaryUpdate(BOOL bUpdate) { SetUpdate(SECONDARY, bUpdate); }
};
