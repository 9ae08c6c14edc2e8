// Scripted opening of the database object's connections (CLogDatabase::SetOpener), for tests of
// the retry passes and of what callers do when a database cannot be opened:
//
//     CScriptedOpener opener(2);            // the first two opens fail, later ones open for real
//     CLogDatabase db;
//     db.Connect(strDsn);                   // "Error resolved after 2 retries"
//
// Installed for its lifetime, together with short open settings (login and query timeouts of a
// few seconds, no pause), so that a test of failing opens never waits for the product's minutes.
#pragma once

#include "console/database/LogDatabase.h"

#include <QString>
#include <QStringList>

class CScriptedOpener : public CDatabaseOpener
{
public:
    // The first nFailures opens throw a CDBException with the text and SQLSTATE; -1 fails all.
    explicit CScriptedOpener(int nFailures,
                             const QString& strError = QStringLiteral("Scripted failure: the server is away"),
                             const QString& strSqlState = QStringLiteral("08001"));
    ~CScriptedOpener() override;
    CScriptedOpener(const CScriptedOpener&) = delete;
    CScriptedOpener& operator=(const CScriptedOpener&) = delete;

    BOOL Open(CDatabase& database, const QString& strConnect, DWORD dwOptions) override;

    // Every connect string asked for, in order.
    const QStringList& ConnectStrings() const { return m_astrConnect; }
    int Opens() const { return static_cast<int>(m_astrConnect.size()); }
    // The timeouts that the database had when it was asked to open, the last time.
    DWORD LastLoginTimeout() const { return m_nLoginTimeout; }
    DWORD LastQueryTimeout() const { return m_nQueryTimeout; }

    // Fails the next nFailures opens (-1: all).
    void FailNext(int nFailures) { m_nFailures = nFailures; }

private:
    int m_nFailures;
    QString m_strError;
    QString m_strSqlState;
    QStringList m_astrConnect;
    DWORD m_nLoginTimeout = 0;
    DWORD m_nQueryTimeout = 0;
    CLogDatabase::OPEN_SETTINGS m_previous;
};

// Short open settings for as long as it lives: timeouts of a few seconds, no pause.
class CShortOpenSettings
{
public:
    CShortOpenSettings();
    ~CShortOpenSettings();
    CShortOpenSettings(const CShortOpenSettings&) = delete;
    CShortOpenSettings& operator=(const CShortOpenSettings&) = delete;

    static constexpr DWORD LOGIN_TIMEOUT = 5;
    static constexpr DWORD QUERY_TIMEOUT = 30;

private:
    CLogDatabase::OPEN_SETTINGS m_previous;
};
