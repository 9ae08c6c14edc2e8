/*
 * Checks how the agents text field becomes rows: ParseAgentEntries splits it into names, and
 * ResolveAgentRow turns each name into its address, port text, full name and error text. Name
 * lookups go through a CTableResolver test double, so no real lookup is made.
 */
#include "console/admin/agents/AgentRows.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TableResolver.h"

#include <gtest/gtest.h>

namespace {

// All blanks are removed, even inside a name ("pc 1" becomes "pc1"). Empty entries left by doubled
// or trailing commas are dropped.
TEST(AgentRowsTest, EntriesLoseTheirBlanksAndSplitAtCommas)
{
    struct
    {
        const char* pszText;
        QStringList astrAgents;
    } const CASES[] = {
        {" 127.0.0.1 , localhost ", {"127.0.0.1", "localhost"}},
        {"pc 1,\tpc2\n", {"pc1", "pc2"}},
        {"a,,b,", {"a", "b"}},
        {" , ", {}},
        {"", {}},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(ParseAgentEntries(QString::fromUtf8(c.pszText)), c.astrAgents) << c.pszText;
}

// AddHost gives a name both a forward and a reverse entry. AddName gives a forward entry only.
TEST(AgentRowsTest, RowsShowAddressPortAndNameOrWhyTheNameDidNotResolve)
{
    CTableResolver resolver;
    resolver.AddHost(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
    resolver.AddName(QStringLiteral("agent-a"), QStringLiteral("10.1.1.5"));
    struct
    {
        const char* pszAgent;
        AGENT_ROW row;
    } const CASES[] = {
        {"127.0.0.1", {"127.0.0.1", "127.0.0.1", "7257", "localhost", ""}},
        {"localhost", {"localhost", "127.0.0.1", "7257", "localhost", ""}},
        // A name without a reverse entry keeps its own text as the full name.
        {"agent-a", {"agent-a", "10.1.1.5", "7257", "agent-a", ""}},
        {"nowhere", {"nowhere", "", "7257", "nowhere", "Host not found."}},
    };
    for (const auto& c : CASES) {
        const AGENT_ROW row = ResolveAgentRow(QString::fromUtf8(c.pszAgent), AGENT_PORT);
        EXPECT_EQ(row.strAgent, c.row.strAgent);
        EXPECT_EQ(row.strAddress, c.row.strAddress) << c.pszAgent;
        EXPECT_EQ(row.strPort, c.row.strPort) << c.pszAgent;
        EXPECT_EQ(row.strFullName, c.row.strFullName) << c.pszAgent;
        EXPECT_EQ(row.strStatus, c.row.strStatus) << c.pszAgent;
    }
}

} // namespace
