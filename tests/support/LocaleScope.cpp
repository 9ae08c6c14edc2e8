/*
 * Scopes that set the process-wide default QLocale or the TZ variable and restore the earlier
 * setting on destruction.
 */
#include "tests/support/LocaleScope.h"

#include <cstdlib>
#include <ctime>

CLocaleScope::CLocaleScope(const QString& strName) : CLocaleScope(QLocale(strName)) {}

// m_previous is built before the body runs, so it holds the default locale from before setDefault.
CLocaleScope::CLocaleScope(const QLocale& locale)
{
    QLocale::setDefault(locale);
}

CLocaleScope::~CLocaleScope()
{
    QLocale::setDefault(m_previous);
}

CTimeZoneScope::CTimeZoneScope(const char* pszZone)
{
    // An unset TZ stays an empty optional and is unset again on destruction.
    if (const char* pszOld = std::getenv("TZ"))
        m_previous = pszOld;
    ::setenv("TZ", pszZone, 1);
    ::tzset();
}

CTimeZoneScope::~CTimeZoneScope()
{
    if (m_previous)
        ::setenv("TZ", m_previous->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
