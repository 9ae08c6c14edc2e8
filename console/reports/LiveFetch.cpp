#include "console/reports/LiveFetch.h"

#include "console/reports/ComposedQuery.h"
#include "console/reports/ExclusionList.h"

namespace {

struct WRITTEN_KEY_NAME
{
    ReportPlatform nPlatform;
    const char* pszFormat;
};

// The collector's names; they are its interface, not ours to change.
constexpr WRITTEN_KEY_NAME WRITTEN_KEY_NAMES[] = {
    {PLATFORM_ALL, "%s::LastALLPrimeKeyWritten"},       {PLATFORM_OPENVMS, "%s::LastOpenVMSPrimeKeyWritten"},
    {PLATFORM_OTHER, "%s::LastOtherPrimeKeyWritten"},   {PLATFORM_SNMP, "%s::LastSNMPPrimeKeyWritten"},
    {PLATFORM_SYSLOG, "%s::LastSyslogPrimeKeyWritten"}, {PLATFORM_WINDOWS, "%s::LastWindowsPrimeKeyWritten"},
};

} // namespace

QString CLiveFetch::WrittenKeyName(int nPlatform, const QString& strDsn)
{
    for (const WRITTEN_KEY_NAME& name : WRITTEN_KEY_NAMES) {
        if (name.nPlatform == nPlatform)
            return QString::fromLatin1(name.pszFormat).replace(QStringLiteral("%s"), strDsn);
    }
    return {};
}

CLiveFetch::CLiveFetch(CLogDatabase& database, const QString& strDsn) : m_database(database), m_strDsn(strDsn)
{
}

bool CLiveFetch::Compose(const CLogQueryCore& query, unsigned nMinKey, bool bUnreadOnly, QString& strWhere,
                         QString& strOrderBy)
{
    CLogQueryCore copy(query);
    copy.SetMinPrimeKey(nMinKey);
    copy.SetUnreadOnly(bUnreadOnly ? TRUE : FALSE);
    const std::optional<QUERY_TEXTS> texts = ComposeForDataSource(m_database, m_strDsn, copy);
    if (!texts)
        return false;
    strWhere = texts->strWhere;
    // Oldest first, so that each row inserted at the top of the list stands above the older ones;
    // the key orders rows of the same second as the collector wrote them.
    strOrderBy = query.Kind().strTimeColumn.toString() + QStringLiteral(" ASC, FLD_PRIME_KEY ASC");
    return true;
}

bool CLiveFetch::IsExcluded(int nPlatform, const QString& strText) const
{
    return m_pExclusion && m_pExclusion->IsExcluded(nPlatform, strText, TRUE);
}
