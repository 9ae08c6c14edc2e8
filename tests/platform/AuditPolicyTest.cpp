#include "platform/hosts/AuditPolicy.h"

#include "platform/hosts/HostModel.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A policy that audits system successes, logon successes and failures and object-access failures.
const QByteArray STORED = "# a hand-written policy\n"
                          "auditing\ton\n"
                          "system\tsuccess\n"
                          "logon\tsuccess,failure\n"
                          "object_access\tfailure\n"
                          "privilege_use\tnone\n"
                          "process_tracking\tnone\n"
                          "policy_change\tnone\n"
                          "account_management\tnone\n"
                          "directory_service_access\tnone\n"
                          "account_logon\tnone\n";

constexpr DWORD S = POLICY_AUDIT_EVENT_SUCCESS;
constexpr DWORD F = POLICY_AUDIT_EVENT_FAILURE;

class AuditPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS); }

    static QString PolicyFile() { return CAuditPolicy::FilePath("PC1"); }

    static void Store(const QByteArray& text)
    {
        QFile file(PolicyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static QByteArray Stored()
    {
        QFile file(PolicyFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static DWORD Query(const QString& strComputer, POLICY_AUDIT_EVENTS_INFO& info)
    {
        CAuditPolicy policy;
        const DWORD nOpen = policy.Open(strComputer, POLICY_VIEW_AUDIT_INFORMATION);
        return nOpen != ERROR_SUCCESS ? nOpen : policy.Query(info);
    }

    static DWORD Set(BOOL bMode, const std::array<DWORD, AUDIT_CATEGORY_COUNT>& adwOptions, int nCount = 9)
    {
        CAuditPolicy policy;
        const DWORD nOpen = policy.Open("\\\\PC1", POLICY_SET_AUDIT_REQUIREMENTS);
        return nOpen != ERROR_SUCCESS ? nOpen : policy.Set(bMode, adwOptions.data(), nCount);
    }

    CTempRoot m_root;
};

} // namespace

TEST_F(AuditPolicyTest, OptionWordsChangeTheStoredPolicyCategoryByCategory)
{
    // Each word given to each of three categories that start as S, S+F and F.
    struct Case
    {
        DWORD dwWord;
        std::array<DWORD, 3> adwAfter; // system, logon, object access
    };
    const Case cases[] = {
        {0, {S, S | F, F}}, // unchanged
        {4, {0, 0, 0}},     // cleared
        {5, {S, S, S}},     // exactly success
        {6, {F, F, F}},     // exactly failure
        {7, {S | F, S | F, S | F}},
        {1, {S, S | F, S | F}}, // success added
        {2, {S | F, S | F, F}}, // failure added
    };
    for (const Case& c : cases) {
        Store(STORED);
        std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
        adwOptions[AuditCategorySystem] = c.dwWord;
        adwOptions[AuditCategoryLogon] = c.dwWord;
        adwOptions[AuditCategoryObjectAccess] = c.dwWord;
        ASSERT_EQ(Set(FALSE, adwOptions), ERROR_SUCCESS) << c.dwWord;

        POLICY_AUDIT_EVENTS_INFO info;
        ASSERT_EQ(Query("pc1", info), ERROR_SUCCESS) << c.dwWord;
        EXPECT_FALSE(info.bAuditingMode) << c.dwWord;
        EXPECT_EQ(info.adwOptions[AuditCategorySystem], c.adwAfter[0]) << c.dwWord;
        EXPECT_EQ(info.adwOptions[AuditCategoryLogon], c.adwAfter[1]) << c.dwWord;
        EXPECT_EQ(info.adwOptions[AuditCategoryObjectAccess], c.adwAfter[2]) << c.dwWord;
        // The categories not asked about stay as they were.
        EXPECT_EQ(info.adwOptions[AuditCategoryAccountLogon], 0u) << c.dwWord;
    }

    // A word with other bits, or another number of words, is refused and changes nothing.
    Store(STORED);
    EXPECT_EQ(Set(TRUE, {8}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Set(TRUE, {}, 8), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Stored(), STORED);
}

TEST_F(AuditPolicyTest, AComputerWithoutAFileHasTheDefaultPolicyUntilItIsSet)
{
    POLICY_AUDIT_EVENTS_INFO info;
    ASSERT_EQ(Query("PC1", info), ERROR_SUCCESS);
    EXPECT_FALSE(info.bAuditingMode);
    EXPECT_EQ(info.adwOptions, (std::array<DWORD, AUDIT_CATEGORY_COUNT>{}));
    EXPECT_FALSE(QFileInfo::exists(PolicyFile()));

    std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
    adwOptions[AuditCategoryLogon] = 7;
    adwOptions[AuditCategorySystem] = 5;
    ASSERT_EQ(Set(TRUE, adwOptions), ERROR_SUCCESS);
    const QByteArray text = Stored();
    EXPECT_TRUE(
        text.contains("\nauditing\ton\nsystem\tsuccess\nlogon\tsuccess,failure\nobject_access\tnone\n"))
        << text.toStdString();
    // Readable by everybody, like every machine-wide file.
    EXPECT_TRUE(QFileInfo(PolicyFile()).permissions() & QFileDevice::ReadOther);

    // A computer that is not there has no policy.
    EXPECT_EQ(Query("GONE", info), ERROR_BAD_NETPATH);
    EXPECT_EQ(Query("a/b", info), ERROR_INVALID_COMPUTERNAME);
}

TEST_F(AuditPolicyTest, AChangeReplacesTheFileThroughARename)
{
    Store(STORED);
    // A second name of the old file keeps the old text: the file was never written in place.
    const QString strOld = PolicyFile() + ".old";
    ASSERT_EQ(::link(QFile::encodeName(PolicyFile()).constData(), QFile::encodeName(strOld).constData()), 0);
    std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
    adwOptions[AuditCategorySystem] = 4;
    ASSERT_EQ(Set(TRUE, adwOptions), ERROR_SUCCESS);
    QFile old(strOld);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), STORED);
    EXPECT_TRUE(Stored().contains("system\tnone\n"));
    // Nothing but the policy and the test's second name is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(PolicyFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"auditpolicy.txt", "auditpolicy.txt.old"}));
}

TEST_F(AuditPolicyTest, ViewAndSetFollowTheFilesPermissions)
{
    Store(STORED);
    struct Case
    {
        QFileDevice::Permissions permissions;
        DWORD nView;
        DWORD nSet;
    };
    const Case cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, ERROR_SUCCESS, ERROR_SUCCESS},
        {QFileDevice::ReadOwner, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {QFileDevice::WriteOwner, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {{}, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(PolicyFile(), c.permissions));
        CAuditPolicy policy;
        EXPECT_EQ(policy.Open("PC1", POLICY_VIEW_AUDIT_INFORMATION), c.nView) << int(c.permissions);
        EXPECT_EQ(policy.Open("PC1", POLICY_SET_AUDIT_REQUIREMENTS), c.nSet) << int(c.permissions);
    }
    // A policy opened for one right does not grant the other.
    ASSERT_TRUE(QFile::setPermissions(PolicyFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    CAuditPolicy policy;
    POLICY_AUDIT_EVENTS_INFO info;
    ASSERT_EQ(policy.Open("PC1", POLICY_SET_AUDIT_REQUIREMENTS), ERROR_SUCCESS);
    EXPECT_EQ(policy.Query(info), ERROR_ACCESS_DENIED);

    // Without a file, setting needs a folder that may be written.
    QFile::remove(PolicyFile());
    const QString strFolder = QFileInfo(PolicyFile()).absolutePath();
    const QFileDevice::Permissions folder = QFile::permissions(strFolder);
    ASSERT_TRUE(QFile::setPermissions(strFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(policy.Open("PC1", POLICY_SET_AUDIT_REQUIREMENTS), ERROR_ACCESS_DENIED);
    EXPECT_EQ(policy.Open("PC1", POLICY_VIEW_AUDIT_INFORMATION), ERROR_SUCCESS);
    ASSERT_TRUE(QFile::setPermissions(strFolder, folder));

    // A link in place of the file is no policy of the computer.
    ASSERT_TRUE(QFile::link(m_root.FilePath("elsewhere.txt"), PolicyFile()));
    EXPECT_EQ(policy.Open("PC1", POLICY_VIEW_AUDIT_INFORMATION), ERROR_ACCESS_DENIED);
}

TEST_F(AuditPolicyTest, ADamagedFileIsAFailedQueryAndIsNotReplaced)
{
    const QByteArray damaged[] = {
        QByteArray(STORED).replace("auditing\ton\n", ""),                         // no mode
        QByteArray(STORED).replace("logon\tsuccess,failure\n", ""),               // a category missing
        QByteArray(STORED) + "system\tnone\n",                                    // a category twice
        QByteArray(STORED) + "auditing\toff\n",                                   // the mode twice
        QByteArray(STORED).replace("failure\nobject", "failure,success\nobject"), // flags out of order
        QByteArray(STORED).replace("auditing\ton", "auditing\tyes"),
        QByteArray(STORED).replace("system\tsuccess", "system success"),  // no tab
        QByteArray(STORED).replace("system\tsuccess", "System\tsuccess"), // names have one case
        QByteArray(STORED) + "crash\ton\n",                               // unknown setting
        QByteArray(STORED).replace("# a hand", "\xff a hand"),            // not UTF-8
        QByteArray(),                                                     // empty
        QByteArray(STORED) + QByteArray(70000, '#'),                      // far too long
    };
    for (const QByteArray& text : damaged) {
        Store(text);
        POLICY_AUDIT_EVENTS_INFO info;
        EXPECT_EQ(Query("PC1", info), ERROR_INVALID_DATA) << text.left(200).toStdString();
        EXPECT_EQ(Set(TRUE, {}), ERROR_INVALID_DATA) << text.left(200).toStdString();
        EXPECT_EQ(Stored(), text);
    }
}
