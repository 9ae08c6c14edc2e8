// Which Syslog severities and Windows event types the collector keeps in each of the three
// databases: one value per database, kind and number in the console's product key,
// "FilterSyslogSeverity_db%d_%02d" and "FilterWindowsSeverity_db%d_%02d", 1 (or missing) to keep
// the records, 0 to drop them.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>

#include <span>

class CRegistry;

enum class FilterKind
{
    Syslog,
    Windows,
};

// Pictures of the rows, as indexes of the page's image list (each bitmap twice).
enum : int
{
    FILTER_IMAGE_INFORMATION = 0,
    FILTER_IMAGE_WARNING = 2,
    FILTER_IMAGE_ERROR = 4,
    FILTER_IMAGE_AUDIT_SUCCESS = 6,
    FILTER_IMAGE_AUDIT_FAILURE = 8,
};

struct SEVERITY_FILTER_ROW
{
    FilterKind nKind;
    int nNumber; // the Syslog severity or the Windows event type
    const char16_t* pszText;
    int nImage;
};

// The rows of each list, in the order shown.
std::span<const SEVERITY_FILTER_ROW> SyslogFilterRows();
std::span<const SEVERITY_FILTER_ROW> WindowsFilterRows();

// One row's box as shown.
struct SEVERITY_FILTER_STATE
{
    FilterKind nKind;
    int nNumber;
    bool bKeep;
};

class CSeverityFilters
{
public:
    // Database indexes: 0 Primary, 1 Secondary, 2 Complete.
    static constexpr int DATABASE_COUNT = 3;
    static QString DatabaseName(int nDatabase);

    explicit CSeverityFilters(CRegistry* pRegistry);

    static QString ValueName(FilterKind nKind, int nDatabase, int nNumber);

    bool IsKept(FilterKind nKind, int nDatabase, int nNumber) const;
    // FALSE when the store refused the write (it reports why).
    BOOL SetKept(FilterKind nKind, int nDatabase, int nNumber, bool bKeep);

    // Writes each box under the names of the database; FALSE when the store refused any.
    BOOL Write(int nDatabase, const QList<SEVERITY_FILTER_STATE>& states);

private:
    CRegistry* m_pRegistry;
};
