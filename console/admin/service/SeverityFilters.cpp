/*
 * Lists the Syslog and Windows rows the filter page shows, and maps each row, per database, to a
 * DWORD in the product key that keeps or drops its records. ValueName builds every name, so the
 * read and the write of one row always meet at the same value.
 */
#include "console/admin/service/SeverityFilters.h"

#include "Common/Format.h"
#include "Common/Registry.h"

namespace {

// The numbers are the Syslog severities, 0 Emergency to 7 Debug, listed in display order rather
// than by number.
constexpr SEVERITY_FILTER_ROW SYSLOG_ROWS[] = {
    {FilterKind::Syslog, 6, u"Information", FILTER_IMAGE_INFORMATION},
    {FilterKind::Syslog, 7, u"Debug", FILTER_IMAGE_INFORMATION},
    {FilterKind::Syslog, 5, u"Notice", FILTER_IMAGE_INFORMATION},
    {FilterKind::Syslog, 4, u"Warning", FILTER_IMAGE_WARNING},
    {FilterKind::Syslog, 1, u"Alert", FILTER_IMAGE_ERROR},
    {FilterKind::Syslog, 2, u"Critical", FILTER_IMAGE_ERROR},
    {FilterKind::Syslog, 0, u"Emergency", FILTER_IMAGE_ERROR},
    {FilterKind::Syslog, 3, u"Error", FILTER_IMAGE_ERROR},
};

// The numbers are Windows event-log types: 0 for success, then powers of two.
constexpr SEVERITY_FILTER_ROW WINDOWS_ROWS[] = {
    {FilterKind::Windows, 0, u"Success", FILTER_IMAGE_INFORMATION},
    {FilterKind::Windows, 4, u"Information", FILTER_IMAGE_INFORMATION},
    {FilterKind::Windows, 2, u"Warning", FILTER_IMAGE_WARNING},
    {FilterKind::Windows, 1, u"Error", FILTER_IMAGE_ERROR},
    {FilterKind::Windows, 8, u"Audit Success", FILTER_IMAGE_AUDIT_SUCCESS},
    {FilterKind::Windows, 16, u"Audit Failure", FILTER_IMAGE_AUDIT_FAILURE},
};

} // namespace

std::span<const SEVERITY_FILTER_ROW> SyslogFilterRows()
{
    return SYSLOG_ROWS;
}

std::span<const SEVERITY_FILTER_ROW> WindowsFilterRows()
{
    return WINDOWS_ROWS;
}

QString CSeverityFilters::DatabaseName(int nDatabase)
{
    static const QString NAMES[DATABASE_COUNT] = {QStringLiteral("Primary"), QStringLiteral("Secondary"),
                                                  QStringLiteral("Complete")};
    // An index outside 0 to 2 gives an empty name.
    return nDatabase >= 0 && nDatabase < DATABASE_COUNT ? NAMES[nDatabase] : QString();
}

CSeverityFilters::CSeverityFilters(CRegistry* pRegistry) : m_pRegistry(pRegistry) {}

QString CSeverityFilters::ValueName(FilterKind nKind, int nDatabase, int nNumber)
{
    if (nKind == FilterKind::Syslog)
        return Format("FilterSyslogSeverity_db%d_%02d", nDatabase, nNumber);
    return Format("FilterWindowsSeverity_db%d_%02d", nDatabase, nNumber);
}

bool CSeverityFilters::IsKept(FilterKind nKind, int nDatabase, int nNumber) const
{
    // A missing value keeps the records.
    return m_pRegistry->GetBool(ValueName(nKind, nDatabase, nNumber), TRUE);
}

BOOL CSeverityFilters::SetKept(FilterKind nKind, int nDatabase, int nNumber, bool bKeep)
{
    return m_pRegistry->SetDWORD(ValueName(nKind, nDatabase, nNumber), bKeep ? 1 : 0);
}

BOOL CSeverityFilters::Write(int nDatabase, const QList<SEVERITY_FILTER_STATE>& states)
{
    BOOL bAll = TRUE;
    for (const SEVERITY_FILTER_STATE& state : states) {
        // A refusal does not stop the loop; the later rows are still written.
        if (!SetKept(state.nKind, nDatabase, state.nNumber, state.bKeep))
            bAll = FALSE;
    }
    return bAll;
}
