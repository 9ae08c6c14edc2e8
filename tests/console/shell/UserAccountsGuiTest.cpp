/*
 * Tests the accounts file, the log-on dialog with its pause after each failure, and the dialog
 * that adds, changes and deletes accounts. The fixture makes the data folder and registers the
 * local computer with an Application log. It also resets the throttle, swaps its waiter for a
 * recorder so pauses are noted rather than slept, clears the application's user name and counts
 * the log's existing events so Events() returns only this test's. Helpers write the file with an
 * older header, read its entries back and drive a dialog by filling its edits and clicking OK. The
 * derived fixture scripts the one-account dialog through a runner.
 */
#include "console/shell/LogOnDlg.h"
#include "console/shell/UserAccountDlg.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/UserAccountsDlg.h"
#include "console/shell/VantrelConsoleApp.h"

#include "Common/AppPaths.h"
#include "Common/MD5.h"
#include "Common/PasswordDigest.h"
#include "Common/TextFile.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Computes the older MD5 form of a password from its bytes. Tests use it to write entries as an
// older version stored them, and to check that an entry no log-on touched keeps that exact text.
QString OldDigest(const QString& strPassword)
{
    QString strDigest;
    CMD5().DigestPassword(CMD5::PasswordBytes(strPassword).constData(), strDigest);
    return strDigest;
}

// The log-on dialog may read the accounts before the start-up has made the data folder: the file
// is in that folder all the same, and where no folder can be made it is nowhere (never at "/").
TEST(UserAccounts, TheFileIsOnlyEverInTheCommonDataFolder)
{
    CAppPaths& paths = CAppPaths::GetInstance();
    // Nothing has made the data folder yet in this process, so GetFilePath has to set it up
    // itself; the next check shows the folder is known once the path is asked for.
    ASSERT_EQ(paths.GetCommonDataFolder(), QString());
    const QString strPath = CUserAccounts::GetFilePath();
    EXPECT_FALSE(paths.GetCommonDataFolder().isEmpty());
    EXPECT_EQ(strPath, paths.GetCommonDataFolder() + QString::fromUtf16(CUserAccounts::FILE_NAME));

    // A root where no folder can be made.
    const QByteArray root = qgetenv("TARVEX_ROOT");
    // A plain file is made under the root and the root is then pointed at it, so no folder can be
    // created beneath it because its parent is not a directory.
    QFile blocker(QString::fromLocal8Bit(root) + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TARVEX_ROOT", QFile::encodeName(blocker.fileName()));
    // Resets the singleton so the new root is read again; without this the folder found above
    // would still be returned.
    paths = CAppPaths();
    const QString strNowhere = CUserAccounts::GetFilePath();
    // The root is put back before the asserts, so a failed assert cannot leave later tests with
    // the blocking root.
    qputenv("TARVEX_ROOT", root);
    ASSERT_EQ(strNowhere, QString());
    // With an empty path, writing fails with a message and reading gives no accounts instead of
    // touching any file.
    const CUserAccounts accounts(strNowhere);
    QString strError;
    EXPECT_FALSE(accounts.Write({{QStringLiteral("admin"), QStringLiteral("digest")}}, strError));
    EXPECT_EQ(strError, "There is no data folder to keep the accounts in.");
    EXPECT_TRUE(accounts.Read().empty());
}

class CUserAccountsGuiTest : public CGuiTest
{
protected:
    CUserAccountsGuiTest()
    {
        CAppPaths::GetInstance().CreateCommonDataFolder();
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
        // Clears the failure count left by earlier tests, so the first failure here pauses 1 s and
        // the expected delays start from there.
        CLogOnThrottle::Succeeded();
        // The recorder captures this fixture, which is why the destructor removes it before the
        // fixture goes.
        CLogOnThrottle::SetWaiter([this](std::chrono::milliseconds delay) { m_aDelays.push_back(delay); });
        GetTheApp()->SetUserName({});
        // The log outlives each test, so its current size is the point from which Events() counts.
        m_nEventsBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
    }
    ~CUserAccountsGuiTest() override { CLogOnThrottle::SetWaiter({}); }

    static QString Path() { return CUserAccounts::GetFilePath(); }

    // The entries as a file of an older version wrote them, with its header.
    static void WriteFile(const QStringList& astrEntries)
    {
        // The header is a line of 82 '#' characters, then two more comment lines; entries follow
        // and a lone "#" closes the file.
        QStringList astrLines{QString(82, u'#'), QStringLiteral("#   Passwords are hashed using MD5."),
                              QStringLiteral("#")};
        astrLines += astrEntries;
        astrLines.append(QStringLiteral("#"));
        ASSERT_TRUE(CTextFile(Path()).WriteLines(astrLines));
    }

    static QStringList FileEntries()
    {
        QStringList astrLines;
        // The flag drops the '#' lines, so callers compare entries only, as the counts in the
        // tests show.
        CTextFile(Path()).ReadLines(astrLines, true);
        return astrLines;
    }

    // Types the name and password and presses OK; true when the dialog accepted the log-on.
    bool LogOn(const QString& strName, const QString& strPassword, const QString& strShot = {})
    {
        CLogOnDlg dlg;
        dlg.show();
        dlg.GetUserNameEdit()->setText(strName);
        dlg.GetPasswordEdit()->setText(strPassword);
        if (!strShot.isEmpty())
            Screenshot(&dlg, strShot);
        dlg.GetOkButton()->click();
        // Accepted only when the dialog took the log-on; a refusal leaves the result at its
        // default.
        return dlg.result() == QDialog::Accepted;
    }

    // The entries this test wrote: the log lives as long as the process's root.
    std::vector<EventLogRecord> Events() const
    {
        std::vector<EventLogRecord> records =
            ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
        // Drops the records that were in the log before the fixture was built.
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(m_nEventsBefore));
        return records;
    }

    static QString Account() { return Hosts::LocalComputerName() + u'\\' + Hosts::CurrentUserName(); }

    std::vector<std::chrono::milliseconds> m_aDelays;
    std::size_t m_nEventsBefore = 0;
};

TEST_F(CUserAccountsGuiTest, LogOnAcceptsTheRightPasswordAndRefusesWrongOnesWithGrowingPauses)
{
    // The name is stored as "Admin", capitalised, to show that matching on the name ignores case
    // while the stored form is kept.
    WriteFile(
        {"Admin\t" + CPasswordDigest::Make("Right one"), "guest\t" + CPasswordDigest::Make("guest pw")});

    // Three refusals: a wrong password, the right one in the wrong case (passwords are
    // case-sensitive), and the other account's password.
    EXPECT_FALSE(LogOn("admin", "wrong", "wrong"));
    EXPECT_FALSE(LogOn("admin", "right one"));
    // The second account's password does not open the first.
    EXPECT_FALSE(LogOn("Admin", "guest pw"));
    // Each refusal doubles the pause: failures 1, 2 and 3 give 1000, 2000 and 4000 ms.
    EXPECT_EQ(m_aDelays, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms}));
    ASSERT_EQ(Prompter().Prompts().size(), 3);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "Incorrect user name and/or password.");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_TRUE(GetTheApp()->GetUserName().isEmpty());

    // The name matches in any case; the application holds it as the file writes it.
    EXPECT_TRUE(LogOn("ADMIN", "Right one"));
    EXPECT_EQ(GetTheApp()->GetUserName(), "Admin");
    EXPECT_EQ(CLogOnThrottle::GetFailures(), 0);

    const std::vector<EventLogRecord> records = Events();
    // Three audit failures for the refusals, then one information record for the log-on.
    ASSERT_EQ(records.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].nEventType, EVENTLOG_AUDIT_FAILURE);
        EXPECT_EQ(records[i].nEventId, 19u);
        ASSERT_EQ(records[i].astrStrings.size(), 1);
        // "Windows user " is 13 characters, so left(13) tests exactly that prefix.
        EXPECT_EQ(records[i].astrStrings[0].left(13), "Windows user ");
    }
    // The failure names the name as it was typed ("admin"), while the success below names the
    // stored "Admin".
    EXPECT_EQ(records[0].astrStrings,
              QStringList{"Windows user " + Account() + " failed to log on as admin"});
    EXPECT_EQ(records[3].strSource, "TarvexCorvane");
    EXPECT_EQ(records[3].nEventType, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(records[3].nEventCategory, 1);
    EXPECT_EQ(records[3].nEventId, 13u);
    EXPECT_EQ(records[3].astrStrings, QStringList{"Windows user " + Account() + " has logged on as Admin"});
    // No password, right or wrong, and no digest reaches the log.
    for (const EventLogRecord& record : records) {
        // "ight one" matches both typings of the right password, so neither can hide in any
        // string.
        for (const char* pszSecret : {"wrong", "ight one", "guest pw", "pbkdf2"})
            EXPECT_FALSE(record.astrStrings.join(u' ').contains(pszSecret, Qt::CaseInsensitive)) << pszSecret;
    }
}

TEST_F(CUserAccountsGuiTest, AnOldDigestLogsOnOnceAndIsReplacedByTheNewForm)
{
    const QString strOld = OldDigest("secret");
    // Two accounts in the older form, with a comment line among them.
    WriteFile({"# a note", "Admin\t" + strOld, "zed\t" + OldDigest("zed pw")});

    EXPECT_TRUE(LogOn("admin", "secret"));
    const QStringList astrEntries = FileEntries();
    ASSERT_EQ(astrEntries.size(), 2) << astrEntries.join('\n').toStdString();
    ASSERT_TRUE(astrEntries[0].startsWith("Admin\t"));
    // "Admin\t" is 6 characters, so mid(6) is the digest that replaced the old one.
    const QString strNew = astrEntries[0].mid(6);
    EXPECT_EQ(CPasswordDigest::Verify(strNew, "secret"), CPasswordDigest::Match::Current);
    // The other account keeps its entry until it logs on itself.
    EXPECT_EQ(astrEntries[1], "zed\t" + OldDigest("zed pw"));

    EXPECT_TRUE(LogOn("Admin", "secret"));
    // A second log-on finds the digest already current and leaves the entry unchanged.
    EXPECT_EQ(FileEntries()[0], "Admin\t" + strNew) << "a current digest is not rewritten";
}

TEST_F(CUserAccountsGuiTest, StoredTextsOfferedAsPasswordsAndPlainEntriesAreRefused)
{
    const QString strNew = CPasswordDigest::Make("new pw");
    const QString strOld = OldDigest("old pw");
    // One current digest, one older digest and one entry whose stored text is the plain password.
    WriteFile({"new\t" + strNew, "old\t" + strOld, "plain\tplain pw"});
    const struct
    {
        const char* pszName;
        QString strPassword;
    } aCases[] = {
        {"new", strNew},       {"old", strOld},       {"old", strOld.toLower()},
        {"plain", "plain pw"}, {"plain", "PLAIN PW"},
    };
    // Each case offers an entry's stored text itself as its password. All are refused, including
    // the plain entry's own text in either case, so a plain entry can never log on.
    for (const auto& c : aCases)
        EXPECT_FALSE(LogOn(c.pszName, c.strPassword)) << c.pszName << " " << c.strPassword.toStdString();
    // No refusal rewrites the file.
    EXPECT_EQ(FileEntries(), QStringList({"new\t" + strNew, "old\t" + strOld, "plain\tplain pw"}));
}

TEST_F(CUserAccountsGuiTest, OkStaysDisabledWhileEitherFieldIsEmpty)
{
    CLogOnDlg logOn;
    // The last flag, when true, fixes the name; this dialog leaves it editable.
    CUserAccountDlg account(nullptr, "prompt", {}, {}, false);
    const struct
    {
        QLineEdit* pName;
        QLineEdit* pPassword;
        QPushButton* pOk;
    } aDialogs[] = {
        {logOn.GetUserNameEdit(), logOn.GetPasswordEdit(), logOn.GetOkButton()},
        {account.GetUserNameEdit(), account.GetPasswordEdit(), account.GetOkButton()},
    };
    // For both dialogs OK is enabled only while both the name and the password are non-empty.
    for (const auto& d : aDialogs) {
        EXPECT_FALSE(d.pOk->isEnabled());
        d.pName->setText("a");
        EXPECT_FALSE(d.pOk->isEnabled());
        d.pPassword->setText("b");
        EXPECT_TRUE(d.pOk->isEnabled());
        d.pName->clear();
        EXPECT_FALSE(d.pOk->isEnabled());
    }
    EXPECT_EQ(logOn.windowTitle(), "Log On To VantrelConsole");
    EXPECT_EQ(logOn.GetPasswordEdit()->echoMode(), QLineEdit::Password);

    // With the flag set and "Admin" given, the name is shown but cannot be edited, as when a
    // password is changed.
    CUserAccountDlg fixed(nullptr, "prompt", "Admin", {}, true);
    EXPECT_FALSE(fixed.GetUserNameEdit()->isEnabled());
    EXPECT_EQ(fixed.GetUserNameEdit()->text(), "Admin");
}

class CUserAccountsDlgGuiTest : public CUserAccountsGuiTest
{
protected:
    // The one-account dialog answered with a name and password (empty name: Cancel).
    void Answer(CUserAccountsDlg& dlg, QStringList astrAnswers)
    {
        // Replaces running the one-account dialog. Each call records its prompt, then takes the
        // next "name/password" answer; a missing or empty answer is a Cancel.
        dlg.SetAccountDialogRunner([this, astrAnswers](CUserAccountDlg& account) mutable {
            const auto* pPrompt =
                qobject_cast<QLabel*>(ControlId::Find(&account, CUserAccountDlg::IDC_PROMPT));
            m_astrPrompts.append(pPrompt ? pPrompt->text() : QString());
            if (astrAnswers.isEmpty() || astrAnswers.front().isEmpty())
                return static_cast<int>(IDCANCEL);
            const QStringList astrPair = astrAnswers.takeFirst().split(u'/');
            // When the name is fixed the name half of the answer is not typed, so "ignored/..."
            // answers leave it as it was.
            if (account.GetUserNameEdit()->isEnabled())
                account.GetUserNameEdit()->setText(astrPair[0]);
            // Every non-empty answer must hold a '/', or astrPair has no second element.
            account.GetPasswordEdit()->setText(astrPair[1]);
            account.GetOkButton()->click();
            // IDOK only when the dialog itself accepted, so a pair the dialog refuses counts as a
            // Cancel.
            return account.result() == QDialog::Accepted ? static_cast<int>(IDOK)
                                                         : static_cast<int>(IDCANCEL);
        });
    }

    static QStringList Names(const CUserAccountsDlg& dlg)
    {
        QStringList astrNames;
        dlg.GetList()->GetColumnTexts(astrNames, 0);
        return astrNames;
    }

    static QStringList FileNames()
    {
        QStringList astrNames;
        // The name is the text before the first tab.
        for (const QString& strEntry : FileEntries())
            astrNames.append(strEntry.section(u'\t', 0, 0));
        return astrNames;
    }

    static QString StoredPassword(const QString& strName)
    {
        for (const QString& strEntry : FileEntries()) {
            // section(u'\t', 1) keeps everything after the first tab, tabs included, matching the
            // way entries are split when read.
            if (strEntry.section(u'\t', 0, 0) == strName)
                return strEntry.section(u'\t', 1);
        }
        return {};
    }

    QStringList m_astrPrompts;
};

TEST_F(CUserAccountsDlgGuiTest, AddChangeAndDeleteReachTheFileOnlyOnOk)
{
    WriteFile({"zed\t" + OldDigest("zed pw"), "Alice\t" + OldDigest("alice pw")});
    {
        CUserAccountsDlg dlg;
        dlg.show();
        // The file held zed then Alice; the list opens showing Alice first.
        EXPECT_EQ(Names(dlg), QStringList({"Alice", "zed"}));
        // Three adds: bob is taken, "Alice" is refused as already in use, and "alice" is taken, so
        // the name check here is case-sensitive.
        Answer(dlg, {"bob/bob pw", "Alice/other", "alice/lower"});
        dlg.OnAdd();
        dlg.OnAdd();
        dlg.OnAdd();
        // The single prompt is the duplicate refusal; the other two adds raise none.
        ASSERT_EQ(Prompter().Prompts().size(), 1);
        EXPECT_EQ(Prompter().Prompts()[0].strText, "Account name already in use.");
        EXPECT_EQ(m_astrPrompts.value(0), "Enter a username and password, then press 'OK'.");
        EXPECT_EQ(Names(dlg), QStringList({"Alice", "zed", "bob", "alice"}));
        Screenshot(&dlg, "added");
        // Accepting writes the file; everything above stayed in the dialog until now.
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const QStringList astrLines = [] {
        QStringList astrAll;
        CTextFile(Path()).ReadAll(astrAll);
        return astrAll;
    }();
    // Ten header and comment lines plus the four entries give 14.
    ASSERT_EQ(astrLines.size(), 14);
    EXPECT_EQ(astrLines[0], QString(82, u'#'));
    EXPECT_EQ(astrLines[2], "#   This is the default accounts file for the Corvane.");
    EXPECT_EQ(astrLines[4], "#   The format of each entry is Username<single-tab>Password.");
    EXPECT_TRUE(astrLines[7].startsWith("#   Updated "));
    EXPECT_EQ(astrLines.last(), "#");
    // The file lists entries sorted as shown, not in the order they were added to the list.
    EXPECT_EQ(FileNames(), QStringList({"Alice", "alice", "bob", "zed"}));
    EXPECT_EQ(StoredPassword("Alice"), OldDigest("alice pw")) << "untouched accounts keep their text";
    EXPECT_EQ(CPasswordDigest::Verify(StoredPassword("bob"), "bob pw"), CPasswordDigest::Match::Current);
    EXPECT_EQ(CPasswordDigest::Verify(StoredPassword("alice"), "lower"), CPasswordDigest::Match::Current);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
    // 0002 is the write bit for others; it must be clear on the written file.
    EXPECT_EQ(st.st_mode & 0002, 0u) << "others may not write the accounts";

    {
        CUserAccountsDlg dlg;
        dlg.show();
        // On a password change the name edit is fixed, so only "new bob pw" is used.
        Answer(dlg, {"ignored/new bob pw"});
        dlg.GetList()->SelectByText("bob", 0);
        EXPECT_TRUE(dlg.GetPasswordButton()->isEnabled());
        dlg.OnPassword();
        EXPECT_EQ(m_astrPrompts.last(), "Enter a new password, then press 'OK'.");
        dlg.accept();
    }
    EXPECT_EQ(FileNames(), QStringList({"Alice", "alice", "bob", "zed"}));
    EXPECT_EQ(CPasswordDigest::Verify(StoredPassword("bob"), "new bob pw"), CPasswordDigest::Match::Current);
    EXPECT_EQ(CPasswordDigest::Verify(StoredPassword("bob"), "bob pw"), CPasswordDigest::Match::None);
    EXPECT_TRUE(LogOn("BOB", "new bob pw"));

    {
        CUserAccountsDlg dlg;
        dlg.show();
        dlg.GetList()->SelectByText("zed", 0);
        // Adds item 0, Alice, to zed's selection. With two rows selected Delete works but Password
        // does not, as it needs exactly one.
        dlg.GetList()->SelectItem(0, true);
        EXPECT_TRUE(dlg.GetDeleteButton()->isEnabled());
        EXPECT_FALSE(dlg.GetPasswordButton()->isEnabled());
        // Answering No to the confirmation deletes nothing.
        Prompter().Answer(IDNO);
        dlg.OnDelete();
        EXPECT_EQ(Names(dlg).size(), 4);
        Prompter().Answer(IDYES);
        dlg.OnDelete();
        // Yes removes both selected rows.
        EXPECT_EQ(Names(dlg), QStringList({"alice", "bob"}));
        dlg.accept();
    }
    EXPECT_EQ(FileNames(), QStringList({"alice", "bob"}));
    // The deleted account can no longer log on.
    EXPECT_FALSE(LogOn("zed", "zed pw"));
}

TEST_F(CUserAccountsDlgGuiTest, CancelAndAFailedWriteLeaveTheFileAsItWas)
{
    WriteFile({"Alice\t" + OldDigest("alice pw")});
    const QStringList astrBefore = FileEntries();
    {
        CUserAccountsDlg dlg;
        Answer(dlg, {"bob/bob pw"});
        dlg.OnAdd();
        // Reject drops the added bob without writing.
        dlg.reject();
    }
    EXPECT_EQ(FileEntries(), astrBefore);

    // A folder where the file should be: the replacing rename fails.
    const QString strBlocked = QDir(CAppPaths::GetInstance().GetCommonDataFolder()).filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(strBlocked));
    CUserAccountsDlg dlg(nullptr, strBlocked);
    dlg.show();
    Answer(dlg, {"bob/bob pw"});
    dlg.OnAdd();
    dlg.accept();
    // A failed save keeps the dialog open and not accepted.
    EXPECT_NE(dlg.result(), QDialog::Accepted) << "a caller would record a change that was not saved";
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("The user accounts could not be saved"));
    // Nothing was at the blocked path, so the list opened empty; the unsaved bob stays for another
    // try.
    EXPECT_EQ(Names(dlg), QStringList({"bob"}));
}

TEST(UserAccounts, EntriesSplitAtTheFirstTabAndOthersAreSkipped)
{
    QTemporaryDir root;
    const QString strPath = QDir(root.path()).filePath("accounts.txt");
    ASSERT_TRUE(CTextFile(strPath).WriteLines(
        {"# comment\tnot an entry", "no tab here", "\tno name", "", "a\tb\tc", "x\t", "#"}));
    const std::vector<USER_ACCOUNT> accounts = CUserAccounts(strPath).Read();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].strUserName, "a");
    EXPECT_EQ(accounts[0].strPassword, "b\tc");
    EXPECT_EQ(accounts[1].strUserName, "x");
    EXPECT_EQ(accounts[1].strPassword, "");
    // A missing file reads as no accounts.
    EXPECT_TRUE(CUserAccounts(QDir(root.path()).filePath("missing.txt")).Read().empty());
}

TEST(UserAccounts, PausesDoubleFromOneSecondUpToHalfAMinute)
{
    // The pause is 1000 * 2^(n-1) ms for n failures, capped at 30000. For example 5 gives 16000,
    // while 6 would give 32000 and is capped, and 100 stays at the cap; 0 failures means no pause.
    const std::pair<int, std::chrono::milliseconds> aCases[] = {
        {0, 0ms}, {1, 1000ms}, {2, 2000ms}, {5, 16000ms}, {6, 30000ms}, {100, 30000ms},
    };
    for (const auto& [nFailures, delay] : aCases)
        EXPECT_EQ(CLogOnThrottle::DelayAfterFailures(nFailures), delay) << nFailures;
}

} // namespace
