// A service table with the collector service in a chosen state, or without it: the collector is an
// outside program that tests do not run.
#pragma once

#include "console/shell/ServiceStatus.h"

#include <optional>

class CFakeServiceManager : public CServiceManager
{
public:
    // No state: the service is not installed. A query error makes every status query fail with it.
    explicit CFakeServiceManager(std::optional<DWORD> nState, DWORD nQueryError = ERROR_SUCCESS)
        : m_nState(nState), m_nQueryError(nQueryError)
    {
    }

    // An opener that hands out a fresh fake of that state.
    static ServiceManagerOpener Opener(std::optional<DWORD> nState, DWORD nQueryError = ERROR_SUCCESS)
    {
        return [=](std::unique_ptr<CServiceManager>& pManager) {
            pManager = std::make_unique<CFakeServiceManager>(nState, nQueryError);
            return static_cast<DWORD>(ERROR_SUCCESS);
        };
    }

    DWORD CreateService(const SERVICE_CONFIG&) override { return ERROR_ACCESS_DENIED; }
    DWORD DeleteService(const QString&) override { return ERROR_ACCESS_DENIED; }
    DWORD QueryServiceConfig(const QString& strName, SERVICE_CONFIG& config) override
    {
        if (!Has(strName))
            return ERROR_SERVICE_DOES_NOT_EXIST;
        config.strServiceName = strName;
        return ERROR_SUCCESS;
    }
    DWORD EnumServices(QStringList& astrNames) override
    {
        astrNames.clear();
        if (m_nState)
            astrNames.append(QString::fromUtf16(COLLECTOR_SERVICE_NAME));
        return ERROR_SUCCESS;
    }
    DWORD StartService(const QString&, const QStringList&) override { return ERROR_ACCESS_DENIED; }
    DWORD ControlService(const QString&, DWORD, SERVICE_STATUS&) override { return ERROR_ACCESS_DENIED; }
    DWORD QueryServiceStatus(const QString& strName, SERVICE_STATUS& status) override
    {
        if (!Has(strName))
            return ERROR_SERVICE_DOES_NOT_EXIST;
        if (m_nQueryError != ERROR_SUCCESS)
            return m_nQueryError;
        status.dwCurrentState = *m_nState;
        return ERROR_SUCCESS;
    }

private:
    bool Has(const QString& strName) const
    {
        return m_nState && strName == QString::fromUtf16(COLLECTOR_SERVICE_NAME);
    }

    std::optional<DWORD> m_nState;
    DWORD m_nQueryError;
};
