// Typed access to one machine-wide registry key and its volatile subkey, with a text line for
// every change made and every failure met. Reading never fails for the caller: a value that is
// missing or unreadable gives the caller's default. The lines are kept in three lists until the
// owner collects them, or go straight to the activity log once the owner has switched that on.
#pragma once

#include "Common/Format.h"
#include "platform/registry/RegKey.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

class CRegistry
{
public:
    CRegistry() = default;
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // The console's store on its product key, opened by the start-up code.
    static CRegistry* GetInstance();

    // Opens the path below the root (its first component must exist, the others are created)
    // and, when a name is given, the volatile subkey below it.
    void Open(const CRegKey& root, const QString& strPath, const QString& strVolatileName);
    // ERROR_SUCCESS once Open has opened the main key, else why it could not (ERROR_INVALID_HANDLE
    // before Open), with a sentence that says so: which file keeps this account out and how to be
    // let in, that another program holds it, or the system's text.
    DWORD GetOpenError() const { return m_nOpenError; }
    const QString& GetOpenProblem() const { return m_strOpenProblem; }

    DWORD GetDWORD(const QString& strName, DWORD nDefault);
    BOOL SetDWORD(const QString& strName, DWORD nValue, BOOL bQuiet = FALSE);
    // TRUE exactly when the number is 1.
    BOOL GetBool(const QString& strName, BOOL bDefault);
    BOOL SetBool(const QString& strName, BOOL bValue, BOOL bQuiet = FALSE);
    DWORD GetVolatileDWORD(const QString& strName, DWORD nDefault);
    BOOL SetVolatileDWORD(const QString& strName, DWORD nValue, BOOL bQuiet = FALSE);

    QString GetString(const QString& strName, const QString& strDefault = {});
    QString GetVolatileString(const QString& strName, const QString& strDefault = {});
    BOOL SetString(const QString& strName, const QString& strValue, BOOL bQuiet = FALSE);
    BOOL SetVolatileString(const QString& strName, const QString& strValue, BOOL bQuiet = FALSE);

    // The value's bytes, or nothing when it cannot be read.
    std::optional<QByteArray> GetBinary(const QString& strName);
    // The value with its type (a value that two programs write in different forms), or nothing
    // when it cannot be read.
    std::optional<RegValue> GetValue(const QString& strName);
    BOOL SetBinary(const QString& strName, QByteArrayView data, BOOL bQuiet = FALSE);
    // The value, or why not: ERROR_FILE_NOT_FOUND when there is none (never reported); any other
    // failure is reported as GetValue does and means that a value may be there but cannot be read.
    // A secret that cannot be opened has value.nOpenError set (SecretErrorText says why).
    DWORD QueryValue(const QString& strName, RegValue& value);

    // The same, with the value name in the ANSI code page.
    QString GetString(const char* pName, const QString& strDefault = {});
    BOOL SetString(const char* pName, const QString& strValue, BOOL bQuiet = FALSE);
    std::optional<QByteArray> GetBinary(const char* pName);
    std::optional<RegValue> GetValue(const char* pName);
    BOOL SetBinary(const char* pName, QByteArrayView data, BOOL bQuiet = FALSE);
    DWORD QueryValue(const char* pName, RegValue& value);

    template <typename... Args>
    void ReportError(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        PassError(::Format<Args...>(format, args...));
    }
    template <typename... Args>
    void ReportMessage(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        PassMessage(::Format<Args...>(format, args...));
    }
    // Each distinct warning text is passed on once.
    template <typename... Args>
    void ReportWarning(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        PassWarning(::Format<Args...>(format, args...));
    }

    // Hand the pending lines over (oldest first) and empty the store's list.
    void GetErrors(QStringList& astrErrors);
    void GetMessages(QStringList& astrMessages);
    void GetWarnings(QStringList& astrWarnings);

    // When set, errors (and warnings) go to the activity log instead of the lists.
    void SetLogErrors(BOOL bLog) { m_bLogErrors = bLog; }
    // When set, change messages go to the activity log instead of the message list.
    void SetLogMessages(BOOL bLog) { m_bLogMessages = bLog; }
    // Whether change messages go to the activity log now: this store's switch, or the switch of
    // the store it follows.
    BOOL IsLogMessages() const
    {
        return m_pMessageSwitch ? m_pMessageSwitch->IsLogMessages() : m_bLogMessages;
    }
    // A second store of the same program follows the switch of its main store (the console's
    // "Registry Updates"), now and whenever it changes; the main store must outlive it.
    void FollowMessageSwitch(const CRegistry* pMain) { m_pMessageSwitch = pMain; }

    // What the main frame does once at start-up: writes the pending messages, warnings and
    // errors to the activity log, in that order, and from then on lets errors go there at once
    // and change messages when bLogMessages is set.
    void ShowPendingInActivityLog(BOOL bLogMessages);

    // Values whose data must never appear in a line: connection parameters and passwords.
    static bool IsSecretValueName(const QString& strName);
    // Why a protected value (a secret of the registry, or bytes protected by their owner) cannot be
    // opened, naming it: nError is the failure of the registry read or of CryptUnprotectData.
    static QString SecretErrorText(const QString& strName, DWORD nError);
    // The same reason without the name: "the machine key ... is missing", "this account may not
    // read the machine key ...", or "not a protected value of this machine (...)".
    static QString SecretOpenReason(DWORD nError);
    // What a reader says of a value it could not read (nError from QueryValue, not
    // ERROR_FILE_NOT_FOUND): a secret that cannot be opened as SecretErrorText, else the name and
    // the system's text.
    static QString ReadErrorText(const QString& strName, DWORD nError, const RegValue& value);

private:
    void PassError(const QString& strText);
    void PassMessage(const QString& strText);
    void PassWarning(const QString& strText);

    DWORD ReadDWORD(const CRegKey& key, const QString& strName, DWORD nDefault, bool bVolatile);
    QString ReadString(const CRegKey& key, const QString& strName, const QString& strDefault);
    // Whether a read failure of the key is worth a line: not when Open already said why the key
    // is not open.
    bool IsReported(const CRegKey& key, DWORD nError) const;
    // The error a write of the key reports: why Open failed, for a main key it could not open.
    DWORD WriteError(const CRegKey& key, DWORD nError) const;
    BOOL WriteDWORD(CRegKey& key, const QString& strName, DWORD nValue, BOOL bQuiet, bool bVolatile);
    BOOL WriteString(CRegKey& key, const QString& strName, const QString& strValue, BOOL bQuiet);
    // After a secret value was set: drops its earlier copies from the hive's files, with a warning
    // when a reader of the hive keeps them there for now.
    void DropOldCopies(const CRegKey& key, const QString& strName);

    BOOL m_bLogErrors = FALSE;
    BOOL m_bLogMessages = FALSE;
    const CRegistry* m_pMessageSwitch = nullptr;
    CRegKey m_hRoot;
    CRegKey m_hMain;
    CRegKey m_hVolatile;
    QString m_strPath;
    DWORD m_nOpenError = ERROR_INVALID_HANDLE;
    QString m_strOpenProblem;
    // Open was called: a key it could not open was reported then, and reading it again cannot
    // change that, so its reads give their defaults without a line each.
    bool m_bOpenTried = false;
    bool m_bVolatileTried = false;
    QStringList m_astrMessages;
    QStringList m_astrWarnings;
    QStringList m_astrErrors;
    QSet<QString> m_warned;
};
