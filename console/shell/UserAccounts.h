// The console's own user accounts: the accounts file, the log-on check against it and the pause
// after failed log-ons. The dialogs (LogOnDlg.h, UserAccountsDlg.h) are thin layers over this.
//
// The file is "TarvexVantrelUserAccounts.txt" in the machine-wide data folder: the program folder
// is read-only here, and the data folder is written only by the product's admin group, so no
// other account can add itself a log-on. Each entry is a line "<user name><TAB><password digest>"
// (CPasswordDigest); lines starting with "#" are comments.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

struct USER_ACCOUNT
{
    QString strUserName;
    QString strPassword; // the stored text: normally a digest
};

struct LOGON_RESULT
{
    bool bMatch = false;
    // The name as the file writes it.
    QString strUserName;
    // An older digest was replaced by the current form; when that write failed, why.
    bool bUpgraded = false;
    QString strUpgradeError;
};

class CUserAccounts
{
public:
    static constexpr const char16_t* FILE_NAME = u"TarvexVantrelUserAccounts.txt";

    // The file in the machine-wide data folder (CAppPaths::GetCommonDataFile); empty when that
    // folder cannot be made: nothing is read then, and a write fails.
    static QString GetFilePath();

    explicit CUserAccounts(const QString& strPath = GetFilePath()) : m_strPath(strPath) {}

    // The entries in file order; a missing or unreadable file gives none. A line without a TAB,
    // or with the TAB first, is no entry; the password text runs to the end of the line.
    std::vector<USER_ACCOUNT> Read() const;
    // The whole file, the header stamped with strNow, then one line per entry in the given order.
    static QStringList FileLines(const std::vector<USER_ACCOUNT>& accounts, const QString& strNow);
    // Replaces the file as a whole (never half-written), made readable by everybody and writable
    // only by the admin group. False with the reason when it was not written.
    bool Write(const std::vector<USER_ACCOUNT>& accounts, QString& strError) const;

    // The first entry whose name equals the given one ignoring case and whose digest fits the
    // password. An older digest that fits is replaced in the file by the current form.
    LOGON_RESULT CheckLogOn(const QString& strUserName, const QString& strPassword) const;

    // Whether this process may write the file: the file's access bits, or its folder's while there
    // is no file, read as an access list (for root too, so a file made read-only counts).
    bool MayWrite() const;
    // No account yet, and this process may write the file. Its user could add the first account
    // by hand anyway, so the console lets that user in to make it; nobody else gets past a log-on.
    bool MayMakeFirstAccount() const { return Read().empty() && MayWrite(); }

    const QString& GetPath() const { return m_strPath; }

private:
    QString m_strPath;
};

// Failed log-ons slow a guesser down: the pause after the n-th failure in a row of this run
// grows from one second, doubling up to half a minute. A success starts the count again.
class CLogOnThrottle
{
public:
    static std::chrono::milliseconds DelayAfterFailures(int nFailures);

    // Counts a failure and pauses for its delay through the waiter.
    static void Failed();
    static void Succeeded() { s_nFailures = 0; }
    static int GetFailures() { return s_nFailures; }

    // How the pause is taken; the default blocks the calling (GUI) thread. Tests record instead.
    using Waiter = std::function<void(std::chrono::milliseconds)>;
    static void SetWaiter(Waiter waiter);

private:
    static inline int s_nFailures = 0;
};
