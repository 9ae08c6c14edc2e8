// Answers host-name look-ups from the test's own table, for as long as it lives, instead of the
// machine's hosts file and name servers:
//
//     CTableResolver resolver;
//     resolver.AddName("agent-a", "10.1.1.5");      // forward only: no reverse entry
//     resolver.AddHost("localhost", "127.0.0.1");   // forward and reverse
//
// A dotted address is its own answer, as the system gives it; any other name not in the table is
// unknown (11001, "Host not found."). An address without a reverse entry has no name.
#pragma once

#include "platform/net/HostResolver.h"

#include <QString>

#include <map>

class CTableResolver : public CHostResolver
{
public:
    CTableResolver();
    ~CTableResolver() override;
    CTableResolver(const CTableResolver&) = delete;
    CTableResolver& operator=(const CTableResolver&) = delete;

    void AddName(const QString& strName, const QString& strAddress);
    void AddReverse(const QString& strAddress, const QString& strName);
    void AddHost(const QString& strName, const QString& strAddress)
    {
        AddName(strName, strAddress);
        AddReverse(strAddress, strName);
    }

    std::optional<std::uint32_t> AddressOf(const std::string& strName) const override;
    std::optional<std::string> NameOf(std::uint32_t nAddress) const override;

private:
    std::map<std::string, std::uint32_t> m_names;
    std::map<std::uint32_t, std::string> m_reverse;
};
