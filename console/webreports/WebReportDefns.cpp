#include "console/webreports/WebReportDefns.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

enum : unsigned
{
    KEY_ENABLE = 100,
    KEY_STYLE_SHEET = 101,
    KEY_TITLE = 102,
    KEY_QUERY = 103,
    KEY_DATABASE = 104,
    KEY_PLATFORM = 105,
    KEY_COMMENT = 106,
};

const char16_t* const FILE_TITLE = u"Web Reports";

const char* const VALUE_ROOT_FOLDER = "CWebReportDefns::m_strRootFolder";
const char* const VALUE_EXCLUDE = "CWebReportDefns::m_bExclude";
const char* const VALUE_FTP_ENABLE = "CWebReportDefns::m_bFTPEnable";
const char* const VALUE_FTP_PLAIN = "CWebReportDefns::m_bFTPPlain";
const char* const VALUE_FTP_DIRECTORY = "CWebReportDefns::m_strFTPDirectory";
const char* const VALUE_FTP_HOSTNAME = "CWebReportDefns::m_strFTPHostname";
const char* const VALUE_FTP_PASSWORD = "CWebReportDefns::m_strFTPPassword";
const char* const VALUE_FTP_USERNAME = "CWebReportDefns::m_strFTPUsername";
const char* const VALUE_COMMENT = "CWebReportDefns::m_astrComment";

// Any machine account that may read the key may read the password: the console and its batch
// run are started by the same administrators.
constexpr DWORD PROTECT_FLAGS = CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN;

CWebReportDefn::TIME_FRAME_READER& TimeFrameReader()
{
    static CWebReportDefn::TIME_FRAME_READER reader;
    return reader;
}

// One line of the file must stay one line: a line break left in a value would start a line that
// reads as a key of its own.
QString OneLine(QString strValue)
{
    strValue.replace(u'\r', u' ');
    strValue.replace(u'\n', u' ');
    return strValue;
}

// Every line break of a comment becomes one TAB: CR LF, and a lone LF or CR as an editor on this
// system gives it.
QString CommentToValue(QString strComment)
{
    strComment.replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
    strComment.replace(u'\n', u'\t');
    strComment.replace(u'\r', u'\t');
    return strComment;
}

// Key 103 holds the query's lines joined by TAB. Inside a line, a TAB (between the items of a
// list), a CR or an LF (a filter taken from a multi-line row) is written as DLE and "t", "r" or
// "n", and a DLE as two: a TAB of the value then always separates two lines, and the value stays
// one line of the file. A DLE before any other character reads as it stands, so a file written
// before the escape reads as it always did unless one of its queries held a DLE before "t", "r",
// "n" or a DLE.
constexpr QChar QUERY_ESCAPE = u'\x10';

struct QUERY_ESCAPE_PAIR
{
    QChar chPlain;
    QChar chCode;
};

constexpr QUERY_ESCAPE_PAIR QUERY_ESCAPES[] = {
    {u'\t', u't'}, {u'\r', u'r'}, {u'\n', u'n'}, {QUERY_ESCAPE, QUERY_ESCAPE}};

// The pair whose field (plain or code) is ch; null when none is.
const QUERY_ESCAPE_PAIR* FindEscape(QChar QUERY_ESCAPE_PAIR::*pField, QChar ch)
{
    for (const QUERY_ESCAPE_PAIR& pair : QUERY_ESCAPES) {
        if (pair.*pField == ch)
            return &pair;
    }
    return nullptr;
}

QString QueryLinesToValue(const QStringList& astrLines)
{
    QStringList astrEscaped;
    astrEscaped.reserve(astrLines.size());
    for (const QString& strLine : astrLines) {
        QString strEscaped;
        strEscaped.reserve(strLine.size());
        for (const QChar ch : strLine) {
            if (const QUERY_ESCAPE_PAIR* pPair = FindEscape(&QUERY_ESCAPE_PAIR::chPlain, ch))
                strEscaped.append(QUERY_ESCAPE).append(pPair->chCode);
            else
                strEscaped.append(ch);
        }
        astrEscaped.append(strEscaped);
    }
    return astrEscaped.join(u'\t');
}

QStringList ValueToQueryLines(const QString& strValue)
{
    QStringList astrLines;
    CStringEx(strValue).Split(u'\t', astrLines);
    for (QString& strLine : astrLines) {
        if (!strLine.contains(QUERY_ESCAPE))
            continue;
        QString strPlain;
        strPlain.reserve(strLine.size());
        for (qsizetype i = 0; i < strLine.size(); ++i) {
            const QUERY_ESCAPE_PAIR* pPair = strLine[i] == QUERY_ESCAPE && i + 1 < strLine.size()
                                                 ? FindEscape(&QUERY_ESCAPE_PAIR::chCode, strLine[i + 1])
                                                 : nullptr;
            if (pPair) {
                strPlain.append(pPair->chPlain);
                ++i;
            } else {
                strPlain.append(strLine[i]);
            }
        }
        strLine = strPlain;
    }
    return astrLines;
}

int CompareNoCase(const QString& strLeft, const QString& strRight)
{
    return strLeft.compare(strRight, Qt::CaseInsensitive);
}

// The password as stored: the protected bytes in base64.
bool ProtectPassword(const QString& strPassword, QString& strStored, QString& strReason)
{
    if (strPassword.isEmpty()) {
        strStored.clear();
        return true;
    }
    QByteArray plain = strPassword.toUtf8();
    QByteArray protectedData;
    const BOOL bProtected = CryptProtectData(plain, PROTECT_FLAGS, protectedData);
    plain.fill('\0');
    if (!bProtected) {
        strReason = CWin32Error(GetLastError()).GetText().trimmed();
        return false;
    }
    strStored = QString::fromLatin1(protectedData.toBase64());
    return true;
}

std::optional<QString> Unprotect(QByteArrayView data)
{
    QByteArray plain;
    if (!CryptUnprotectData(data, PROTECT_FLAGS, plain))
        return std::nullopt;
    QString strPassword = QString::fromUtf8(plain);
    plain.fill('\0');
    return strPassword;
}

// The sheet stores the protected bytes as base64 text, `tarvex-reg ... protected -` as a binary
// value; the registry keeps either protected once more. A text that is not a protected one is taken
// as typed: a profile written before the password was protected, which the next save protects.
// A value that is there but cannot be read or opened gives strError, never an empty password.
QString ReadPassword(const CClientSettings& settings, QString& strError)
{
    strError.clear();
    const QString strName = QString::fromLatin1(VALUE_FTP_PASSWORD);
    RegValue value;
    const DWORD nError = settings.QueryValue(strName, value);
    if (nError == ERROR_FILE_NOT_FOUND)
        return {};
    if (nError != ERROR_SUCCESS) {
        strError = CRegistry::ReadErrorText(strName, nError, value);
        return {};
    }
    QByteArray data = value.data;
    if (value.nType != REG_BINARY) {
        const QString strStored = RegData::ToString(value.data);
        if (strStored.isEmpty())
            return {};
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(strStored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !ProtectedData::IsProtectedForm(*decoded))
            return strStored;
        data = *decoded;
    } else if (data.isEmpty()) {
        return {};
    }
    std::optional<QString> strPassword = Unprotect(data);
    if (!strPassword)
        strError = CRegistry::SecretErrorText(strName, GetLastError());
    return strPassword.value_or(QString());
}

} // namespace

QString CWebReportDefn::GetPlatformText() const
{
    switch (m_nPlatform) {
    case 1:
        return QStringLiteral("Windows");
    case 2:
        return QStringLiteral("Syslog");
    case 3:
        return QStringLiteral("SNMP Traps");
    case 4:
        return QStringLiteral("OpenVMS");
    case 5:
        return QStringLiteral("Other");
    case 9:
        return QStringLiteral("All Data");
    default:
        return QStringLiteral("Unknown");
    }
}

QString CWebReportDefn::GetTimeFrame() const
{
    QString strTimeFrame;
    // The Other kind keeps no time frame.
    if (m_nPlatform != 5 && !m_astrQuery.isEmpty() && TimeFrameReader())
        strTimeFrame = TimeFrameReader()(m_nPlatform, m_astrQuery).trimmed();
    return strTimeFrame.isEmpty() ? QStringLiteral("All") : strTimeFrame;
}

void CWebReportDefn::SetTimeFrameReader(TIME_FRAME_READER reader)
{
    TimeFrameReader() = std::move(reader);
}

CWebReportDefns& CWebReportDefns::operator=(const CWebReportDefns& other)
{
    if (this == &other)
        return *this;
    m_apDefns.clear();
    for (const std::unique_ptr<CWebReportDefn>& pDefn : other.m_apDefns)
        m_apDefns.push_back(std::make_unique<CWebReportDefn>(*pDefn));
    m_bSettingsKnown = other.m_bSettingsKnown;
    m_strRootFolder = other.m_strRootFolder;
    m_bExclude = other.m_bExclude;
    m_bFTPEnable = other.m_bFTPEnable;
    m_bFTPPlain = other.m_bFTPPlain;
    m_strFTPDirectory = other.m_strFTPDirectory;
    m_strFTPHostname = other.m_strFTPHostname;
    m_strFTPPassword = other.m_strFTPPassword;
    m_strFTPPasswordError = other.m_strFTPPasswordError;
    m_strFTPUsername = other.m_strFTPUsername;
    m_astrComment = other.m_astrComment;
    return *this;
}

int CWebReportDefns::Add(const CWebReportDefn& defn)
{
    m_apDefns.push_back(std::make_unique<CWebReportDefn>(defn));
    return GetCount() - 1;
}

void CWebReportDefns::SetAt(int nIndex, const CWebReportDefn& defn)
{
    *m_apDefns.at(size_t(nIndex)) = defn;
}

void CWebReportDefns::DeleteSelected(const CUIntArray& anIndexes)
{
    for (int nIndex = GetCount() - 1; nIndex >= 0; --nIndex) {
        if (std::find(anIndexes.begin(), anIndexes.end(), quint32(nIndex)) != anIndexes.end())
            m_apDefns.erase(m_apDefns.begin() + nIndex);
    }
}

void CWebReportDefns::Clear()
{
    m_apDefns.clear();
    m_strRootFolder.clear();
    m_bExclude = FALSE;
    m_bFTPEnable = FALSE;
    m_bFTPPlain = FALSE;
    m_strFTPDirectory.clear();
    m_strFTPHostname.clear();
    m_strFTPPassword.clear();
    m_strFTPPasswordError.clear();
    m_strFTPUsername.clear();
    m_astrComment.clear();
}

void CWebReportDefns::SetFTPPassword(const QString& strPassword)
{
    if (!m_strFTPPasswordError.isEmpty() && strPassword.isEmpty())
        return;
    Known(m_strFTPPassword) = strPassword;
    m_strFTPPasswordError.clear();
}

QString CWebReportDefns::WorkingCopyPath()
{
    const QString& strFolder = CAppPaths::GetInstance().GetCommonDataFolder();
    return strFolder.isEmpty() ? QString() : strFolder + QString::fromUtf16(FILE_NAME);
}

QString CWebReportDefns::ShippedCopyPath()
{
    return CAppPaths::GetInstance().GetProgramFolder() + QString::fromUtf16(FILE_NAME);
}

void CWebReportDefns::Load()
{
    // The stored settings first: the shipped copy below is saved at once, and that save must
    // write back what the profile holds, not the defaults.
    LoadSettings();
    const QString strWorking = WorkingCopyPath();
    QFile file;
    if (!strWorking.isEmpty() && SharedFiles::OpenForReading(strWorking, file) == ERROR_SUCCESS) {
        file.close();
        ReadFile(strWorking);
    } else {
        ReadFile(ShippedCopyPath());
        Save();
    }
}

bool CWebReportDefns::Save(QString* pstrError)
{
    QString strSettingsError;
    const bool bSettings = SaveSettings(&strSettingsError);
    const QString strPath = WorkingCopyPath();
    QString strFileError;
    bool bFile = false;
    if (strPath.isEmpty())
        strFileError = QStringLiteral("There is no data folder for the web report definitions.");
    else
        bFile = WriteFile(strPath, &strFileError);
    if (pstrError) {
        QStringList astrErrors;
        if (!bFile)
            astrErrors.append(strFileError);
        if (!bSettings)
            astrErrors.append(strSettingsError);
        *pstrError = astrErrors.join(u'\n');
    }
    return bSettings && bFile;
}

void CWebReportDefns::LoadSettings()
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    m_bExclude = settings.GetBool(VALUE_EXCLUDE, FALSE);
    m_bFTPEnable = settings.GetBool(VALUE_FTP_ENABLE, FALSE);
    m_bFTPPlain = settings.GetBool(VALUE_FTP_PLAIN, FALSE);
    m_strFTPDirectory = settings.GetString(VALUE_FTP_DIRECTORY, QString());
    m_strFTPHostname = settings.GetString(VALUE_FTP_HOSTNAME, QString());
    m_strFTPPassword = ReadPassword(settings, m_strFTPPasswordError);
    if (!m_strFTPPasswordError.isEmpty())
        CActivityLog::LogError("Web reports ..: the FTP password cannot be read - %s", m_strFTPPasswordError);
    m_strFTPUsername = settings.GetString(VALUE_FTP_USERNAME, QString());
    m_strRootFolder = settings.GetString(VALUE_ROOT_FOLDER, CAppPaths::GetInstance().GetTempFolder());
    settings.GetStringArray(VALUE_COMMENT, m_astrComment);
    m_bSettingsKnown = true;
}

bool CWebReportDefns::SaveSettings(QString* pstrError)
{
    if (!m_bSettingsKnown)
        return true;
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetBool(VALUE_EXCLUDE, m_bExclude);
    settings.SetBool(VALUE_FTP_ENABLE, m_bFTPEnable);
    settings.SetBool(VALUE_FTP_PLAIN, m_bFTPPlain);
    settings.SetString(VALUE_FTP_DIRECTORY, m_strFTPDirectory);
    settings.SetString(VALUE_FTP_HOSTNAME, m_strFTPHostname);
    QString strStored;
    QString strReason;
    // A stored password that could not be read stays as it is until a new one is given.
    const bool bProtected =
        !m_strFTPPasswordError.isEmpty() || ProtectPassword(m_strFTPPassword, strStored, strReason);
    // A password that cannot be protected is not stored at all, rather than in plain text.
    if (bProtected && m_strFTPPasswordError.isEmpty())
        settings.SetString(VALUE_FTP_PASSWORD, strStored);
    else if (!bProtected && pstrError)
        *pstrError = Format("Error protecting the FTP password - %s", strReason);
    settings.SetString(VALUE_FTP_USERNAME, m_strFTPUsername);
    settings.SetString(VALUE_ROOT_FOLDER, m_strRootFolder);
    settings.SetStringArray(VALUE_COMMENT, m_astrComment);
    return bProtected;
}

bool CWebReportDefns::ReadFile(const QString& strPath)
{
    QStringList astrLines;
    if (!CKeyedLineFile::ReadFile(strPath, astrLines))
        return false;
    m_apDefns.clear();
    CWebReportDefn defn;
    for (const QString& strLine : std::as_const(astrLines)) {
        if (IsRecordEnd(strLine)) {
            Add(defn);
            defn.Clear();
            continue;
        }
        const QString strValue = GetFieldValue(strLine);
        switch (GetFieldNumber(strLine)) {
        case KEY_ENABLE:
            defn.SetEnable(CStringEx::ToInt32(strValue) != 0 ? TRUE : FALSE);
            break;
        case KEY_STYLE_SHEET:
            defn.SetStyleSheet(strValue);
            break;
        case KEY_TITLE:
            defn.SetTitle(strValue);
            break;
        case KEY_QUERY:
            defn.SetQueryLines(ValueToQueryLines(strValue));
            break;
        case KEY_DATABASE:
            defn.SetDatabase(CStringEx::ToInt32(strValue));
            break;
        case KEY_PLATFORM:
            defn.SetPlatform(CStringEx::ToInt32(strValue));
            break;
        case KEY_COMMENT: {
            QString strComment = strValue;
            defn.SetComment(strComment.replace(u'\t', QStringLiteral("\r\n")));
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool CWebReportDefns::WriteFile(const QString& strPath, QString* pstrError) const
{
    QStringList astrLines;
    ToLines(astrLines);
    return CKeyedLineFile::WriteFile(strPath, astrLines, QString::fromUtf16(FILE_TITLE), pstrError);
}

void CWebReportDefns::ToLines(QStringList& astrLines) const
{
    for (const std::unique_ptr<CWebReportDefn>& pDefn : m_apDefns) {
        AddUInt(astrLines, KEY_ENABLE, pDefn->IsEnabled() ? 1 : 0);
        AddString(astrLines, KEY_STYLE_SHEET, OneLine(pDefn->GetStyleSheet()));
        AddString(astrLines, KEY_TITLE, OneLine(pDefn->GetTitle()));
        AddString(astrLines, KEY_QUERY, QueryLinesToValue(pDefn->GetQueryLines()));
        AddUInt(astrLines, KEY_DATABASE, quint32(pDefn->GetDatabase()));
        AddUInt(astrLines, KEY_PLATFORM, quint32(pDefn->GetPlatform()));
        AddString(astrLines, KEY_COMMENT, CommentToValue(pDefn->GetComment()));
        astrLines.append(RECORD_END.toString());
    }
}

void CWebReportDefns::Sort(BOOL bTimeFrames)
{
    // The keys once per record, not once per comparison: a time frame parses a query.
    struct KEYS
    {
        QString strPlatform;
        QString strTimeFrame;
        QString strTitle;
        std::unique_ptr<CWebReportDefn> pDefn;
    };
    std::vector<KEYS> aKeys;
    aKeys.reserve(m_apDefns.size());
    for (std::unique_ptr<CWebReportDefn>& pDefn : m_apDefns) {
        KEYS keys{pDefn->GetPlatformText(), bTimeFrames ? pDefn->GetTimeFrame() : QString(),
                  pDefn->GetTitle(), std::move(pDefn)};
        aKeys.push_back(std::move(keys));
    }
    std::stable_sort(aKeys.begin(), aKeys.end(), [](const KEYS& left, const KEYS& right) {
        if (const int n = CompareNoCase(left.strPlatform, right.strPlatform); n != 0)
            return n < 0;
        if (const int n = CompareNoCase(left.strTimeFrame, right.strTimeFrame); n != 0)
            return n < 0;
        return CompareNoCase(left.strTitle, right.strTitle) < 0;
    });
    m_apDefns.clear();
    for (KEYS& keys : aKeys)
        m_apDefns.push_back(std::move(keys.pDefn));
}
