/*
 * Tests host name resolution, mostly through a table resolver that answers in place of the name
 * service while it is in scope, and once against the system resolver. ResolveHostAddress turns an
 * entered text into a dotted IPv4 address or gives the error "Host not found.". LookupHostName
 * gives a name only for an address that has a reverse entry. GetLocalIPv4Address takes the first
 * address of this computer's name, else loopback.
 */
#include "Common/HostNames.h"

#include "platform/net/HostResolver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableResolver.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

TEST(HostNamesTest, EnteredTextsResolveToDottedAddresses)
{
    CTableResolver resolver;
    resolver.AddName(QStringLiteral("agent-a"), QStringLiteral("10.1.1.5"));
    struct
    {
        const char* pszText;
        const char* pszAddress;
        const char* pszError;
    } const CASES[] = {
        {"10.1.1.5", "10.1.1.5", ""},
        {"AGENT-A", "10.1.1.5", ""},
        // Not four numbers of a byte each: a name, and an unknown one.
        {"10.1.1.256", "", "Host not found."},
        {"10.1.1", "", "Host not found."},
        {"nowhere", "", "Host not found."},
        {"", "", "Host not found."},
    };
    for (const auto& c : CASES) {
        // Both outputs start as "stale" so each case proves that success clears the error and
        // failure clears the address.
        QString strAddress = QStringLiteral("stale");
        QString strError = QStringLiteral("stale");
        // A case succeeds exactly when it expects a non-empty address; the BOOL result is compared
        // with TRUE.
        EXPECT_EQ(ResolveHostAddress(QString::fromUtf8(c.pszText), strAddress, strError) == TRUE,
                  *c.pszAddress != '\0')
            << c.pszText;
        EXPECT_EQ(strAddress, QString::fromUtf8(c.pszAddress)) << c.pszText;
        EXPECT_EQ(strError, QString::fromUtf8(c.pszError)) << c.pszText;
    }
}

TEST(HostNamesTest, AnAddressWithoutAReverseEntryHasNoNameAndNoError)
{
    CTableResolver resolver;
    // AddHost gives a reverse entry as well, while AddName gives only the forward one; the loop
    // below relies on that difference.
    resolver.AddHost(QStringLiteral("collector"), QStringLiteral("10.1.1.9"));
    resolver.AddName(QStringLiteral("agent-a"), QStringLiteral("10.1.1.5"));
    QString strName = QStringLiteral("stale");
    QString strError = QStringLiteral("stale");
    EXPECT_TRUE(LookupHostName(QStringLiteral("10.1.1.9"), strName, strError));
    EXPECT_EQ(strName, "collector");
    EXPECT_TRUE(strError.isEmpty());
    // A forward-only address, a name and an empty text all fail without an error text, and they
    // clear a name left from the earlier success.
    for (const char* pszAddress : {"10.1.1.5", "agent-a", ""}) {
        EXPECT_FALSE(LookupHostName(QString::fromUtf8(pszAddress), strName, strError)) << pszAddress;
        EXPECT_TRUE(strName.isEmpty());
        EXPECT_TRUE(strError.isEmpty());
    }
}

TEST(HostNamesTest, LocalAddressIsTheFirstOfThisComputersNameElseLoopback)
{
    {
        // The inner scope ends this resolver before the next one is made, so the second sees no
        // entry for this computer's name.
        CTableResolver resolver;
        resolver.AddName(QSysInfo::machineHostName(), QStringLiteral("192.168.7.20"));
        EXPECT_EQ(GetLocalIPv4Address(), "192.168.7.20");
    }
    CTableResolver resolver;
    EXPECT_EQ(GetLocalIPv4Address(), "127.0.0.1");
}

TEST(HostNamesTest, SystemResolverKnowsLocalhost)
{
    QString strAddress;
    QString strError;
    ASSERT_TRUE(ResolveHostAddress(QStringLiteral("localhost"), strAddress, strError))
        << strError.toStdString();
    EXPECT_EQ(strAddress, "127.0.0.1");
    // A name under the reserved .invalid top-level name never resolves, so no address comes back.
    EXPECT_FALSE(CHostResolver::Get().AddressOf("no-such-host.invalid").has_value());
}

} // namespace
