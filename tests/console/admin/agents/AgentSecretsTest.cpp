/*
 * Tests that CAgentSecrets::Load gives built-in key text and IV until protected registry values
 * replace them. It also checks that stored values are refused with a message naming the value and
 * its rule, and that a key text the machine key can no longer open is refused with the reason
 * shared by readers of protected values. The fixture opens the product key under the local machine
 * hive and deletes both values before each test. Values are stored through SetProtected, which
 * protects them for the machine and writes them as REG_BINARY, the form Load accepts.
 */
#include "console/admin/agents/AgentSecrets.h"

#include "Common/ProductKeys.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/registry/RegKey.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class AgentSecretsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture cannot work without this key, so a failure stops the test here. Both
        // deletions ignore their result because either value may be absent; afterwards every test
        // starts from the built-in secrets.
        ASSERT_EQ(m_key.Create(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY)), ERROR_SUCCESS);
        m_key.DeleteValue(u"AgentKeyText");
        m_key.DeleteValue(u"AgentIV");
    }

    // As an administrator stores it with tarvex-reg's "protected".
    void SetProtected(const char* pName, const QByteArray& plain)
    {
        // Machine-scoped protection with UI forbidden, so no prompt can block the run; a failure
        // to protect or store ends the test.
        QByteArray protectedData;
        ASSERT_TRUE(
            CryptProtectData(plain, CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, protectedData));
        ASSERT_EQ(m_key.SetValue(QString::fromLatin1(pName), REG_BINARY, protectedData), ERROR_SUCCESS);
    }

    CRegKey m_key;
};

TEST_F(AgentSecretsTest, BuiltInValuesUnlessBothAreSet)
{
    AGENT_SECRETS secrets;
    QString strError;
    ASSERT_TRUE(CAgentSecrets::Load(secrets, strError)) << strError.toStdString();
    EXPECT_EQ(secrets.keyText, QByteArray("TarvexAgent"));
    EXPECT_EQ(secrets.iv, (CBlowfish::IV{'V', 'A', 'N', 'T', 'R', 'E', 'L', '1'}));

    // Setting only the key text replaces it while the IV stays built-in: each value takes effect
    // on its own.
    SetProtected(CAgentSecrets::KEY_TEXT_VALUE, "SiteKey0042");
    ASSERT_TRUE(CAgentSecrets::Load(secrets, strError));
    EXPECT_EQ(secrets.keyText, QByteArray("SiteKey0042"));
    EXPECT_EQ(secrets.iv, (CBlowfish::IV{'V', 'A', 'N', 'T', 'R', 'E', 'L', '1'}));

    // Sixteen hex digits in mixed case decode to eight bytes, for example "0a" to 10 and "0B" to
    // 11.
    SetProtected(CAgentSecrets::IV_VALUE, "0102030405060a0B");
    ASSERT_TRUE(CAgentSecrets::Load(secrets, strError));
    EXPECT_EQ(secrets.keyText, QByteArray("SiteKey0042"));
    EXPECT_EQ(secrets.iv, (CBlowfish::IV{1, 2, 3, 4, 5, 6, 10, 11}));
}

TEST_F(AgentSecretsTest, UnusableValuesAreRefusedWithoutShowingThem)
{
    // The first case stores UTF-16 text unprotected as REG_SZ. The others are protected but wrong:
    // 10 characters, a tab among 11, 18 digits, and 16 characters that are not all hex. No
    // expected message contains the stored data.
    struct
    {
        const char* pName;
        DWORD nType;
        QByteArray data; // protected before it is stored when the type is REG_BINARY
        const char* pError;
    } const CASES[] = {
        {CAgentSecrets::KEY_TEXT_VALUE, REG_SZ, QByteArray("P\0l\0a\0i\0n\0K\0e\0y\0T\0x\0t\0\0\0", 24),
         "AgentKeyText is not a protected value of this machine"},
        {CAgentSecrets::KEY_TEXT_VALUE, REG_BINARY, "TooShortKe",
         "AgentKeyText must hold 11 printable ASCII characters"},
        {CAgentSecrets::KEY_TEXT_VALUE, REG_BINARY, "Tab\there123",
         "AgentKeyText must hold 11 printable ASCII characters"},
        {CAgentSecrets::IV_VALUE, REG_BINARY, "0102030405060708FF",
         "AgentIV must hold 16 hexadecimal digits"},
        {CAgentSecrets::IV_VALUE, REG_BINARY, "01020304050607zz", "AgentIV must hold 16 hexadecimal digits"},
    };
    for (const auto& c : CASES) {
        // Both values are cleared on every pass, so only the current case's value is present when
        // Load runs.
        m_key.DeleteValue(u"AgentKeyText");
        m_key.DeleteValue(u"AgentIV");
        if (c.nType == REG_BINARY)
            SetProtected(c.pName, c.data);
        else
            ASSERT_EQ(m_key.SetValue(QString::fromLatin1(c.pName), c.nType, c.data), ERROR_SUCCESS);
        AGENT_SECRETS secrets;
        QString strError;
        EXPECT_FALSE(CAgentSecrets::Load(secrets, strError)) << c.pError;
        EXPECT_EQ(strError, QString::fromLatin1(c.pError));
    }
}

// A key text that the machine key no longer opens is refused with the reason every reader of a
// protected value gives.
TEST_F(AgentSecretsTest, AKeyTextThatTheMachineKeyNoLongerOpensSaysWhy)
{
    // The value is stored again before each loss, so every loss acts on a fresh protected value.
    // The message must start with the value's name and end with that loss's pSaid text.
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        SCOPED_TRACE(loss.pWhat);
        SetProtected(CAgentSecrets::KEY_TEXT_VALUE, "SiteKey0042");
        loss.lose();
        AGENT_SECRETS secrets;
        QString strError;
        EXPECT_FALSE(CAgentSecrets::Load(secrets, strError));
        EXPECT_TRUE(strError.startsWith(QStringLiteral("AgentKeyText "))) << strError.toStdString();
        EXPECT_TRUE(strError.endsWith(QString::fromLatin1(loss.pSaid))) << strError.toStdString();
    }
}

} // namespace
