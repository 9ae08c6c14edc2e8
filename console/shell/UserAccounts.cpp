/*
 * Reads and writes the tab-separated accounts file, checks a log-on against it and paces failed
 * log-ons. Read parses the file into entries; CheckLogOn finds the entry that fits and, when its
 * digest is of the older form, rewrites the whole list through Write, which checks the folder,
 * creates the file and writes the text FileLines builds. CLogOnThrottle keeps one failure count
 * for the process, and Failed pauses through the waiter kept in WaiterSlot, or sleeps the calling
 * thread when none is set.
 */
#include "console/shell/UserAccounts.h"

#include "Common/AppPaths.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/PasswordDigest.h"
#include "Common/TextFile.h"
#include "Common/Win32Error.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

// A function-local static, built on first use, so Failed and SetWaiter share one waiter; it is
// empty until SetWaiter fills it.
CLogOnThrottle::Waiter& WaiterSlot()
{
    static CLogOnThrottle::Waiter s_waiter;
    return s_waiter;
}

} // namespace

QString CUserAccounts::GetFilePath()
{
    // The log-on dialog may ask before the start-up has made the folder.
    return CAppPaths::GetInstance().GetCommonDataFile(QString::fromUtf16(FILE_NAME));
}

std::vector<USER_ACCOUNT> CUserAccounts::Read() const
{
    std::vector<USER_ACCOUNT> accounts;
    QStringList astrLines;
    CTextFile(m_strPath).ReadLines(astrLines, true);
    for (const QString& strLine : astrLines) {
        const qsizetype nTab = strLine.indexOf(u'\t');
        // -1 means no TAB and 0 an empty name; both are skipped, and so are the header lines
        // FileLines writes, which hold no TAB. For "alice<TAB>xyz" nTab is 5, giving name "alice"
        // and password "xyz".
        if (nTab <= 0)
            continue;
        // mid keeps any further TABs as part of the password text.
        accounts.push_back({strLine.left(nTab), strLine.mid(nTab + 1)});
    }
    return accounts;
}

QStringList CUserAccounts::FileLines(const std::vector<USER_ACCOUNT>& accounts, const QString& strNow)
{
    QStringList astrLines{
        QString(82, u'#'),
        QStringLiteral("#"),
        QStringLiteral("#   This is the default accounts file for the Corvane."),
        QStringLiteral("#"),
        QStringLiteral("#   The format of each entry is Username<single-tab>Password."),
        QStringLiteral("#   Passwords are hashed using PBKDF2-HMAC-SHA256."),
        QStringLiteral("#"),
        Format("#   Updated %s", strNow),
        QStringLiteral("#"),
    };
    for (const USER_ACCOUNT& account : accounts)
        astrLines.append(Format("%s\t%s", account.strUserName, account.strPassword));
    astrLines.append(QStringLiteral("#"));
    return astrLines;
}

bool CUserAccounts::Write(const std::vector<USER_ACCOUNT>& accounts, QString& strError) const
{
    strError.clear();
    if (m_strPath.isEmpty()) {
        strError = QStringLiteral("There is no data folder to keep the accounts in.");
        return false;
    }
    // Others must not be able to swap the file or plant a link in its folder.
    const QString strFolder = QFileInfo(m_strPath).absolutePath();
    const SharedFiles::FolderCheck check = SharedFiles::SecureFolder(strFolder, FileScope::Machine);
    if (check.nError != ERROR_SUCCESS) {
        // The folder check's own sentence is preferred; only without one does the system error
        // text stand in.
        strError = check.strProblem.isEmpty() ? CWin32Error(check.nError).GetText() : check.strProblem;
        return false;
    }
    // A new file gets its mode here; the replacing write keeps the mode of the file it replaces.
    if (const DWORD nError = SharedFiles::CreateFile(m_strPath, FileScope::Machine);
        nError != ERROR_SUCCESS) {
        strError = CWin32Error(nError).GetText();
        return false;
    }
    // WriteLines fills strError itself when it fails, so its result is returned as it is.
    return CTextFile(m_strPath).WriteLines(FileLines(accounts, CDateTimeFormat::GetNow()), &strError);
}

bool CUserAccounts::MayWrite() const
{
    if (m_strPath.isEmpty())
        return false;
    struct stat st = {};
    if (::stat(QFile::encodeName(m_strPath).constData(), &st) == 0)
        return SharedFiles::Grants(st, true);
    // errno is read straight after the failed stat, before another call can change it; any failure
    // other than a missing file counts as not writable.
    if (errno != ENOENT)
        return false;
    const QString strFolder = QFileInfo(m_strPath).absolutePath();
    // With no file yet, being able to write the folder is what lets the file be made.
    return ::stat(QFile::encodeName(strFolder).constData(), &st) == 0 && SharedFiles::Grants(st, true);
}

LOGON_RESULT CUserAccounts::CheckLogOn(const QString& strUserName, const QString& strPassword) const
{
    LOGON_RESULT result;
    // Read fresh on each call, so changes saved by the accounts dialog count at the next log-on.
    std::vector<USER_ACCOUNT> accounts = Read();
    for (USER_ACCOUNT& account : accounts) {
        if (account.strUserName.compare(strUserName, Qt::CaseInsensitive) != 0)
            continue;
        const CPasswordDigest::Match match = CPasswordDigest::Verify(account.strPassword, strPassword);
        // A name that fits with a wrong password goes on, so a later entry of the same name
        // ignoring case may still fit.
        if (match == CPasswordDigest::Match::None)
            continue;
        result.bMatch = true;
        result.strUserName = account.strUserName;
        if (match == CPasswordDigest::Match::OldForm) {
            const QString strDigest = CPasswordDigest::Make(strPassword);
            if (strDigest.isEmpty()) {
                result.strUpgradeError = QStringLiteral("no random bytes for a salt");
            } else {
                account.strPassword = strDigest;
                // The whole list is written back with only this entry replaced; a failed write
                // leaves bMatch true and reports the reason in strUpgradeError.
                result.bUpgraded = Write(accounts, result.strUpgradeError);
            }
        }
        break;
    }
    return result;
}

std::chrono::milliseconds CLogOnThrottle::DelayAfterFailures(int nFailures)
{
    constexpr std::chrono::milliseconds MAX_DELAY(30000);
    if (nFailures <= 0)
        return std::chrono::milliseconds(0);
    std::chrono::milliseconds delay(1000);
    // The loop stops once the cap is reached, so a large count never overflows. For 6 failures
    // five doublings give 32000 ms, clamped to 30000; 3 failures give 4000 ms.
    for (int i = 1; i < nFailures && delay < MAX_DELAY; ++i)
        delay *= 2;
    return std::min(delay, MAX_DELAY);
}

void CLogOnThrottle::Failed()
{
    // The count has no cap of its own; only Succeeded sets it back to zero.
    ++s_nFailures;
    const std::chrono::milliseconds delay = DelayAfterFailures(s_nFailures);
    if (const Waiter& waiter = WaiterSlot())
        waiter(delay);
    else
        QThread::msleep(static_cast<unsigned long>(delay.count()));
}

void CLogOnThrottle::SetWaiter(Waiter waiter)
{
    // Passing an empty function brings back the blocking sleep.
    WaiterSlot() = std::move(waiter);
}
