/*
 * Test doubles that swap CLogDatabase's open settings, and for CScriptedOpener its opener, for
 * their lifetime. Each constructor saves the current settings before installing its own, and each
 * destructor puts them back; the opener also uninstalls itself first.
 */
#include "tests/support/ScriptedOpener.h"

namespace {

constexpr short SQL_ERROR_CODE = -1;

} // namespace

CScriptedOpener::CScriptedOpener(int nFailures, const QString& strError, const QString& strSqlState)
    : m_nFailures(nFailures), m_strError(strError), m_strSqlState(strSqlState),
      m_previous(CLogDatabase::GetOpenSettings())
{
    CLogDatabase::SetOpenSettings({CShortOpenSettings::LOGIN_TIMEOUT, CShortOpenSettings::QUERY_TIMEOUT, 0});
    CLogDatabase::SetOpener(this);
}

CScriptedOpener::~CScriptedOpener()
{
    CLogDatabase::SetOpener(nullptr);
    CLogDatabase::SetOpenSettings(m_previous);
}

BOOL CScriptedOpener::Open(CDatabase& database, const QString& strConnect, DWORD dwOptions)
{
    m_astrConnect.append(strConnect);
    m_nLoginTimeout = database.GetLoginTimeout();
    m_nQueryTimeout = database.GetQueryTimeout();
    // A negative count is never decremented, so -1 fails every open; with 2 the first two opens
    // throw and the third reaches OpenEx. The connect string and timeouts are recorded before this
    // check, so failed opens are counted too.
    if (m_nFailures != 0) {
        if (m_nFailures > 0)
            --m_nFailures;
        throw CDBException(SQL_ERROR_CODE, m_strError,
                           QStringLiteral("State:%1,Native:0,Origin:[Scripted]").arg(m_strSqlState),
                           m_strSqlState);
    }
    return database.OpenEx(strConnect, dwOptions);
}

CShortOpenSettings::CShortOpenSettings() : m_previous(CLogDatabase::GetOpenSettings())
{
    CLogDatabase::SetOpenSettings({LOGIN_TIMEOUT, QUERY_TIMEOUT, 0});
}

CShortOpenSettings::~CShortOpenSettings()
{
    CLogDatabase::SetOpenSettings(m_previous);
}
