/*
 * Stores a computer's audit policy as a strict text file, and gives a handle-like object for
 * reading and changing it. Open resolves the computer's folder and checks the file's permission
 * bits once, then records the file and the rights asked for. After that, Query and Set only
 * compare against those recorded rights. Both read through ReadPolicy, which gives the default
 * policy for a missing file and otherwise parses with FromText. Set merges the requested option
 * words into the current policy and writes the full text from ToText through AtomicWriteFile.
 */
#include "platform/hosts/AuditPolicy.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Indexed by POLICY_AUDIT_EVENT_TYPE. The order here is the order of the enum and of the lines
// ToText writes.
const char* const CATEGORY_KEYS[AUDIT_CATEGORY_COUNT] = {
    "system",           "logon",         "object_access",      "privilege_use",
    "process_tracking", "policy_change", "account_management", "directory_service_access",
    "account_logon",
};

const char* const FILE_NAME = "auditpolicy.txt";
// A policy file is a dozen short lines; anything far larger is no policy.
constexpr qint64 MAX_FILE_BYTES = 65536;

const char* const FILE_HEADER =
    "# Audit policy of this computer: \"auditing\" on or off, then for each audit category what\n"
    "# is audited: none, success, failure or success,failure. Written by the console.\n";

// Example: 3 gives "success,failure", 2 gives "failure" and 0 gives "none". Other bits are not
// written.
QString FlagsText(DWORD dwFlags)
{
    QStringList astrFlags;
    if (dwFlags & POLICY_AUDIT_EVENT_SUCCESS)
        astrFlags.append(QStringLiteral("success"));
    if (dwFlags & POLICY_AUDIT_EVENT_FAILURE)
        astrFlags.append(QStringLiteral("failure"));
    return astrFlags.isEmpty() ? QStringLiteral("none") : astrFlags.join(u',');
}

// Only the four exact spellings that FlagsText writes will parse. "failure,success" or "Success"
// is refused, and FromText treats that as damaged data.
bool ParseFlags(const QString& strText, DWORD& dwFlags)
{
    static const struct
    {
        const char* pText;
        DWORD dwFlags;
    } FLAGS[] = {
        {"none", 0},
        {"success", POLICY_AUDIT_EVENT_SUCCESS},
        {"failure", POLICY_AUDIT_EVENT_FAILURE},
        {"success,failure", POLICY_AUDIT_EVENT_SUCCESS | POLICY_AUDIT_EVENT_FAILURE},
    };
    for (const auto& flags : FLAGS) {
        if (strText == QLatin1String(flags.pText)) {
            dwFlags = flags.dwFlags;
            return true;
        }
    }
    return false;
}

// Whether the bits of the file, or of its folder for a file not made yet, grant the rights.
DWORD CheckAccess(const QString& strFile, DWORD nAccess)
{
    struct stat st = {};
    const QByteArray file = QFile::encodeName(strFile);
    // A link in place of the file is refused: the policy is the computer's own file.
    if (::lstat(file.constData(), &st) == 0) {
        // Anything but a regular file denies every right, including a folder or a link, which
        // lstat does not follow.
        if (!S_ISREG(st.st_mode))
            return ERROR_ACCESS_DENIED;
        if ((nAccess & POLICY_VIEW_AUDIT_INFORMATION) && !SharedFiles::Grants(st, false))
            return ERROR_ACCESS_DENIED;
        if ((nAccess & POLICY_SET_AUDIT_REQUIREMENTS) && !SharedFiles::Grants(st, true))
            return ERROR_ACCESS_DENIED;
        return ERROR_SUCCESS;
    }
    // Errors other than a missing file are passed on as Win32 codes rather than taken to mean the
    // file is absent.
    if (errno != ENOENT)
        return Win32ErrorFromErrno(errno);
    // For a missing file, viewing needs nothing, since the query will give the default policy.
    // Setting needs write access to the folder, where the file will be created.
    if (nAccess & POLICY_SET_AUDIT_REQUIREMENTS) {
        const QByteArray folder = QFile::encodeName(QFileInfo(strFile).absolutePath());
        if (::stat(folder.constData(), &st) != 0)
            return Win32ErrorFromErrno(errno);
        if (!SharedFiles::Grants(st, true))
            return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

DWORD ReadPolicy(const QString& strFile, POLICY_AUDIT_EVENTS_INFO& info)
{
    info = POLICY_AUDIT_EVENTS_INFO();
    // A missing file is no error: info keeps the defaults set just above.
    if (!QFile::exists(strFile))
        return ERROR_SUCCESS; // the default policy
    QFile file;
    if (const DWORD nError = SharedFiles::OpenForReading(strFile, file))
        return nError == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    const std::optional<QByteArray> text = SharedFiles::ReadAtMost(file, MAX_FILE_BYTES);
    if (!text)
        return ERROR_INVALID_DATA;
    return CAuditPolicy::FromText(*text, info);
}

} // namespace

QString CAuditPolicy::FilePath(const QString& strComputer)
{
    QString strFolder;
    if (Hosts::ComputerFolder(strComputer, strFolder) != ERROR_SUCCESS)
        return {};
    return strFolder + u'/' + QLatin1String(FILE_NAME);
}

QString CAuditPolicy::CategoryKey(int nCategory)
{
    if (nCategory < 0 || nCategory >= AUDIT_CATEGORY_COUNT)
        return {};
    return QLatin1String(CATEGORY_KEYS[nCategory]);
}

QByteArray CAuditPolicy::ToText(const POLICY_AUDIT_EVENTS_INFO& info)
{
    QString strText = QLatin1String(FILE_HEADER);
    strText += QStringLiteral("auditing\t") + QLatin1String(info.bAuditingMode ? "on" : "off") + u'\n';
    for (int i = 0; i < AUDIT_CATEGORY_COUNT; ++i)
        strText += CategoryKey(i) + u'\t' + FlagsText(info.adwOptions[size_t(i)]) + u'\n';
    return strText.toUtf8();
}

DWORD CAuditPolicy::FromText(const QByteArray& text, POLICY_AUDIT_EVENTS_INFO& info)
{
    info = POLICY_AUDIT_EVENTS_INFO();
    const QString strText = QString::fromUtf8(text);
    // Invalid UTF-8 comes back as replacement characters, which no line may hold.
    if (strText.contains(QChar::ReplacementCharacter))
        return ERROR_INVALID_DATA;
    bool bMode = false;
    std::array<bool, AUDIT_CATEGORY_COUNT> abSeen{};
    for (QString strLine : strText.split(u'\n')) {
        if (strLine.endsWith(u'\r'))
            strLine.chop(1);
        // Only truly empty lines are skipped here. A line of spaces has one field and is refused
        // below.
        if (strLine.isEmpty() || strLine.startsWith(u'#'))
            continue;
        const QStringList astrFields = strLine.split(u'\t');
        // A line must have exactly one tab. A value holding a second tab, or a line without any,
        // is damaged.
        if (astrFields.size() != 2)
            return ERROR_INVALID_DATA;
        if (astrFields[0] == u"auditing") {
            // A second auditing line is refused even when it repeats the first, and so is any
            // value other than on or off.
            if (bMode || (astrFields[1] != u"on" && astrFields[1] != u"off"))
                return ERROR_INVALID_DATA;
            bMode = true;
            info.bAuditingMode = astrFields[1] == u"on" ? TRUE : FALSE;
            continue;
        }
        int nCategory = 0;
        // A linear search of CATEGORY_KEYS; running off the end means the key is unknown.
        while (nCategory < AUDIT_CATEGORY_COUNT && astrFields[0] != QLatin1String(CATEGORY_KEYS[nCategory]))
            ++nCategory;
        if (nCategory == AUDIT_CATEGORY_COUNT || abSeen[size_t(nCategory)] ||
            !ParseFlags(astrFields[1], info.adwOptions[size_t(nCategory)]))
            return ERROR_INVALID_DATA;
        abSeen[size_t(nCategory)] = true;
    }
    // Every category must have appeared by now. A file missing one line is refused rather than
    // read with that category as 0.
    for (const bool bSeen : abSeen) {
        if (!bSeen)
            return ERROR_INVALID_DATA;
    }
    return bMode ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

DWORD CAuditPolicy::Open(const QString& strComputer, DWORD nAccess)
{
    // Closing first means a failed Open leaves the object closed, not holding the previous
    // computer's policy.
    Close();
    QString strFolder;
    if (const DWORD nError = Hosts::ComputerFolder(strComputer, strFolder))
        return nError;
    const QString strFile = strFolder + u'/' + QLatin1String(FILE_NAME);
    // Rights are checked only here. Query and Set rely on m_nAccess and do not look at the bits
    // again.
    if (const DWORD nError = CheckAccess(strFile, nAccess))
        return nError;
    m_strFile = strFile;
    m_nAccess = nAccess;
    return ERROR_SUCCESS;
}

void CAuditPolicy::Close()
{
    m_strFile.clear();
    m_nAccess = 0;
}

DWORD CAuditPolicy::Query(POLICY_AUDIT_EVENTS_INFO& info) const
{
    info = POLICY_AUDIT_EVENTS_INFO();
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    // A policy opened only for setting cannot be queried, even though Set reads the same file.
    if (!(m_nAccess & POLICY_VIEW_AUDIT_INFORMATION))
        return ERROR_ACCESS_DENIED;
    return ReadPolicy(m_strFile, info);
}

DWORD CAuditPolicy::Set(BOOL bAuditingMode, const DWORD* pdwOptions, int nCount)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    if (!(m_nAccess & POLICY_SET_AUDIT_REQUIREMENTS))
        return ERROR_ACCESS_DENIED;
    constexpr DWORD ALL_BITS =
        POLICY_AUDIT_EVENT_SUCCESS | POLICY_AUDIT_EVENT_FAILURE | POLICY_AUDIT_EVENT_NONE;
    // The whole option array is checked before anything is read or written, so one bad word
    // changes nothing.
    if (nCount != AUDIT_CATEGORY_COUNT || !pdwOptions)
        return ERROR_INVALID_PARAMETER;
    for (int i = 0; i < nCount; ++i) {
        if (pdwOptions[i] & ~ALL_BITS)
            return ERROR_INVALID_PARAMETER;
    }
    // Read without the view right: setting needs the categories that stay as they are.
    POLICY_AUDIT_EVENTS_INFO info;
    // A damaged file returns its error here, so Set never overwrites a file it could not parse.
    if (const DWORD nError = ReadPolicy(m_strFile, info))
        return nError;
    info.bAuditingMode = bAuditingMode ? TRUE : FALSE;
    for (int i = 0; i < nCount; ++i) {
        DWORD& dwCurrent = info.adwOptions[size_t(i)];
        // NONE clears the category first, then SUCCESS and FAILURE are added. Example: with
        // current value 1, word 2 gives 3, word 6 gives 2, and word 0 leaves 1.
        if (pdwOptions[i] & POLICY_AUDIT_EVENT_NONE)
            dwCurrent = 0;
        dwCurrent |= pdwOptions[i] & (POLICY_AUDIT_EVENT_SUCCESS | POLICY_AUDIT_EVENT_FAILURE);
    }
    // A new file gets the machine-wide mode; the rename keeps an existing one's.
    if (!QFileInfo::exists(m_strFile)) {
        if (const DWORD nError = SharedFiles::CreateFile(m_strFile, FileScope::Machine))
            return nError;
    }
    return AtomicWriteFile(m_strFile, ToText(info));
}
