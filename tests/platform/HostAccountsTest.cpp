/*
 * Tests the account and network-browsing layer against its file-backed host model. Sids::Make
 * builds SIDs and Sids::ToText renders them. Accounts added to a computer made by
 * Hosts::CreateComputer are read back through Hosts::LookupAccountSid. CNetEnum walks from the
 * single network entry, through the domain saved by Hosts::SaveDomain, down to that domain's
 * member servers. Order matters: the provider opens only once a domain file exists, and
 * GetServerInfo succeeds only once the computer's folder has been created.
 */
#include "platform/hosts/Accounts.h"

#include "platform/hosts/HostModel.h"
#include "platform/hosts/Network.h"

#include "tests/support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Dereferences Make's result without a check, so it only suits inputs Make accepts; a refused
// list, such as the sixteen-element one below, must be passed to Make directly.
QByteArray Sid(std::array<quint8, 6> authority, const QList<DWORD>& anSubs)
{
    return *Sids::Make(authority, anSubs);
}

} // namespace

TEST(HostAccounts, SidsInBinaryAndTextualForm)
{
    // The sub-authority 0xFFFFFFFF is the largest DWORD, and the text form must print it unsigned,
    // as 4294967295.
    const QByteArray sid = Sid({0, 0, 0, 0, 0, 5}, {21, 0xFFFFFFFF, 1001});
    EXPECT_EQ(sid.toHex(), "010300000000000515000000ffffffffe9030000");
    EXPECT_EQ(Sids::ToText(sid), "S-1-5-21-4294967295-1001");
    // An authority with high bytes set is printed as six hex bytes after 0x, and an empty
    // sub-authority list still yields a SID.
    EXPECT_EQ(Sids::ToText(Sid({1, 2, 3, 4, 5, 6}, {})), "S-1-0x010203040506");
    // Sixteen sub-authorities are refused, so Make's result tests as false.
    EXPECT_FALSE(Sids::Make({}, QList<DWORD>(16, 1)));
    // Truncated, too long or of another revision: no SID.
    for (const QByteArray& bad : {sid.left(19), sid + '\0', QByteArray("\x02") + sid.mid(1), QByteArray()})
        EXPECT_EQ(Sids::ToText(bad), "") << bad.toHex().toStdString();
}

TEST(HostAccounts, LookupsReadTheComputersTable)
{
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    const QByteArray alice = Sid({0, 0, 0, 0, 0, 5}, {21, 1, 2, 3, 1001});
    const QByteArray admins = Sid({0, 0, 0, 0, 0, 5}, {32, 544});
    Hosts::AccountInfo account;
    // The computer exists but has no entry for the SID, which gives ERROR_NONE_MAPPED rather than
    // a path error.
    EXPECT_EQ(Hosts::LookupAccountSid("PC1", alice, account), ERROR_NONE_MAPPED);

    ASSERT_EQ(Hosts::AddAccount("PC1", alice, {"alice", "TARVEX", SidTypeUser}), ERROR_SUCCESS);
    ASSERT_EQ(Hosts::AddAccount("PC1", admins, {"Admins", "BUILTIN", SidTypeAlias}), ERROR_SUCCESS);
    // Adding the same SID again replaces the first entry: the lookup below returns the later name
    // and use.
    ASSERT_EQ(Hosts::AddAccount("PC1", alice, {"alice2", "TARVEX", SidTypeDeletedAccount}), ERROR_SUCCESS);
    // Leading backslashes name the same computer as plain "PC1".
    ASSERT_EQ(Hosts::LookupAccountSid("\\\\PC1", alice, account), ERROR_SUCCESS);
    EXPECT_EQ(account.strName, "alice2");
    EXPECT_EQ(account.strDomain, "TARVEX");
    EXPECT_EQ(account.nUse, SidTypeDeletedAccount);
    ASSERT_EQ(Hosts::LookupAccountSid("PC1", admins, account), ERROR_SUCCESS);
    EXPECT_EQ(account.nUse, SidTypeAlias);

    // A two-byte blob is not a SID, an unknown computer is a bad network path, and ".." is refused
    // as a computer name.
    EXPECT_EQ(Hosts::LookupAccountSid("PC1", QByteArray("xx"), account), ERROR_INVALID_SID);
    EXPECT_EQ(Hosts::LookupAccountSid("NOWHERE", alice, account), ERROR_BAD_NETPATH);
    EXPECT_EQ(Hosts::LookupAccountSid("..", alice, account), ERROR_INVALID_COMPUTERNAME);
}

TEST(HostNetwork, TheDomainFileIsTheNetwork)
{
    CNetEnum top;
    EXPECT_EQ(top.Open(nullptr), ERROR_SUCCESS);
    std::vector<NETRESOURCE> entries;
    DWORD cbNeeded = 0;
    // The first argument is a byte budget; 65536 is large enough for every entry in one call.
    ASSERT_EQ(top.Enum(65536, entries, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dwDisplayType, DWORD(RESOURCEDISPLAYTYPE_NETWORK));
    CNetEnum provider;
    // Until a domain file is saved, the network entry has nothing to open.
    EXPECT_EQ(provider.Open(&entries[0]), ERROR_NO_NETWORK);

    Hosts::DomainInfo domain;
    domain.strName = "TARVEX";
    domain.members = {{"PC1", 0x1003, 6, 1, "one"}, {"PC2", 0x1003, 6, 1, "two"}};
    ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
    ASSERT_EQ(provider.Open(&entries[0]), ERROR_SUCCESS);
    std::vector<NETRESOURCE> domains;
    ASSERT_EQ(provider.Enum(65536, domains, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_EQ(domains[0].strRemoteName, "TARVEX");
    EXPECT_EQ(provider.Enum(65536, domains, cbNeeded), ERROR_NO_MORE_ITEMS);

    // Batches hold what fits; an entry that does not fit alone says how much it needs.
    CNetEnum servers;
    ASSERT_EQ(servers.Open(&domains[0]), ERROR_SUCCESS);
    std::vector<NETRESOURCE> members;
    // Ten bytes cannot hold even one entry, so Enum returns ERROR_MORE_DATA and sets cbNeeded
    // above 10.
    EXPECT_EQ(servers.Enum(10, members, cbNeeded), ERROR_MORE_DATA);
    EXPECT_GT(cbNeeded, 10u);
    // Retrying with exactly cbNeeded succeeds; after the next call, members holds both servers,
    // named with leading backslashes.
    ASSERT_EQ(servers.Enum(cbNeeded, members, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(servers.Enum(65536, members, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].strRemoteName, "\\\\PC2");
    EXPECT_EQ(members[1].strComment, "two");
    EXPECT_EQ(servers.Enum(65536, members, cbNeeded), ERROR_NO_MORE_ITEMS);

    SERVER_INFO_101 info;
    // Server info needs the computer's folder: PC1 is listed in the domain file but has no folder
    // yet.
    EXPECT_EQ(HostNetwork::GetServerInfo("PC1", info), ERROR_BAD_NETPATH); // no computer folder
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    // Case and backslashes do not matter; type and version come from PC1's domain entry.
    ASSERT_EQ(HostNetwork::GetServerInfo("\\\\pc1", info), ERROR_SUCCESS);
    EXPECT_EQ(info.nType, 0x1003u);
    EXPECT_EQ(info.nVersionMinor, 1u);
    // "." names the local computer, whose canonical name is reported.
    ASSERT_EQ(HostNetwork::GetServerInfo(".", info), ERROR_SUCCESS);
    EXPECT_EQ(info.strName, Hosts::LocalComputerName());
}
