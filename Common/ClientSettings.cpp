/*
 * Reads and writes the console's per-user settings as values of one registry section below
 * HKEY_CURRENT_USER, opening the key afresh for every read and every write. Reads go through
 * QueryProfileValue, which ReadValue turns into an optional, so every getter falls back to its
 * default on any error and on a value of the wrong type. Composite settings are layered on the
 * simple ones: integer lists and rectangles as comma-joined strings, string lists as one binary
 * block, and dialog settings under a name built by MakeDialogKey.
 */
#include "Common/ClientSettings.h"

#include "Common/Format.h"
#include "platform/registry/RegKey.h"

#include <cstring>
#include <optional>

namespace {

// The profile key that the application sets at start-up, its name, and the one section.
const char* const PROFILE_KEY = "Software\\TARVEX AG\\Quendra";
const char* const APPLICATION_NAME = "VantrelConsole";
const char* const SECTION = "Client";

DWORD QueryProfileValue(const QString& strName, RegValue& value)
{
    // Reset before anything can fail, so that a caller never sees a value left over from an
    // earlier query.
    value = RegValue();
    CRegKey key;
    // A section deleted while it is being opened is reported like a missing one, so readers only
    // have to check for one not-found code.
    const DWORD nError = key.Open(CRegKey::CurrentUser(), CClientSettings::SectionPath(), KEY_READ);
    // Without the section there is no value in it.
    if (nError != ERROR_SUCCESS)
        return nError == ERROR_KEY_DELETED ? DWORD(ERROR_FILE_NOT_FOUND) : nError;
    return key.QueryValue(strName, value);
}

std::optional<RegValue> ReadValue(const QString& strName)
{
    RegValue value;
    if (QueryProfileValue(strName, value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// A failed write is dropped: the setting simply keeps its old value.
void WriteValue(const QString& strName, DWORD nType, QByteArrayView data)
{
    CRegKey key;
    // Create opens the section or makes it, so the first write into a fresh profile does not
    // depend on an earlier read.
    if (key.Create(CRegKey::CurrentUser(), CClientSettings::SectionPath()) == ERROR_SUCCESS)
        key.SetValue(strName, nType, data);
}

QString RectName(const QString& strName)
{
    return Format("%s rect", strName);
}

QString StringArrayName(const QString& strName)
{
    // The "W" suffix keeps the binary list apart from a plain value of the same name: "Recent" is
    // stored as "RecentW".
    return Format("%s%s", strName, QStringLiteral("W"));
}

} // namespace

CClientSettings* CClientSettings::GetInstance()
{
    static CClientSettings settings;
    return &settings;
}

QString CClientSettings::SectionPath()
{
    return Format("%s\\%s\\%s", PROFILE_KEY, APPLICATION_NAME, SECTION);
}

int CClientSettings::GetInt(const QString& strName, int nDefault) const
{
    const std::optional<RegValue> value = ReadValue(strName);
    // Only a REG_DWORD of exactly four bytes counts; any other type or size gives the default.
    if (!value || value->nType != REG_DWORD || value->data.size() != sizeof(DWORD))
        return nDefault;
    DWORD nValue = 0;
    std::memcpy(&nValue, value->data.constData(), sizeof nValue);
    return static_cast<int>(nValue);
}

void CClientSettings::SetInt(const QString& strName, int nValue)
{
    WriteValue(strName, REG_DWORD, RegData::FromDword(static_cast<DWORD>(nValue)));
}

BOOL CClientSettings::GetBool(const QString& strName, BOOL bDefault) const
{
    // The default also goes through the comparison, so only a stored or default value of exactly 1
    // gives TRUE; a stored 2 reads as FALSE.
    return GetInt(strName, bDefault) == 1 ? TRUE : FALSE;
}

void CClientSettings::SetBool(const QString& strName, BOOL bValue)
{
    SetInt(strName, bValue);
}

QString CClientSettings::GetString(const QString& strName, const QString& strDefault) const
{
    const std::optional<RegValue> value = ReadValue(strName);
    if (!value || (value->nType != REG_SZ && value->nType != REG_EXPAND_SZ))
        return strDefault;
    return RegData::ToString(value->data);
}

void CClientSettings::SetString(const QString& strName, const QString& strValue)
{
    WriteValue(strName, REG_SZ, RegData::FromString(strValue));
}

QByteArray CClientSettings::GetBinary(const QString& strName) const
{
    const std::optional<RegValue> value = ReadValue(strName);
    return value && value->nType == REG_BINARY ? value->data : QByteArray();
}

DWORD CClientSettings::QueryValue(const QString& strName, RegValue& value) const
{
    return QueryProfileValue(strName, value);
}

void CClientSettings::SetIntArray(const QString& strName, const CUIntArray& anValues)
{
    QString strText;
    for (qsizetype i = 0; i < anValues.size(); ++i) {
        if (i > 0)
            strText += u',';
        // Each value is written as a signed 32-bit number, so 4294967295 is stored as "-1".
        AppendFormat(strText, "%d", static_cast<qint32>(anValues[i]));
    }
    SetString(strName, strText);
}

void CClientSettings::GetIntArray(const QString& strName, CUIntArray& anValues) const
{
    CStringEx(GetString(strName)).SplitNumbers(u',', anValues);
}

void CClientSettings::SetRect(const QString& strName, const QRect& rc)
{
    const qint32 nLeft = rc.left();
    const qint32 nTop = rc.top();
    // A QRect at left 10, top 20, width 100, height 50 is stored as "20,70,10,110".
    const CUIntArray anSides{static_cast<quint32>(nTop), static_cast<quint32>(nTop + rc.height()),
                             static_cast<quint32>(nLeft), static_cast<quint32>(nLeft + rc.width())};
    SetIntArray(RectName(strName), anSides);
}

QRect CClientSettings::GetRect(const QString& strName, const QRect& rcDefault) const
{
    CUIntArray anSides;
    GetIntArray(RectName(strName), anSides);
    if (anSides.size() != 4)
        return rcDefault;
    // Reverses SetRect: "20,70,10,110" gives width 110 - 10 = 100 and height 70 - 20 = 50, so
    // QRect(10, 20, 100, 50) again.
    const qint32 nTop = static_cast<qint32>(anSides[0]);
    const qint32 nBottom = static_cast<qint32>(anSides[1]);
    const qint32 nLeft = static_cast<qint32>(anSides[2]);
    const qint32 nRight = static_cast<qint32>(anSides[3]);
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

void CClientSettings::SetStringArray(const QString& strName, const QStringList& astrValues)
{
    QByteArray block;
    for (const QString& str : astrValues)
        block += RegData::FromString(str);
    WriteValue(StringArrayName(strName), REG_BINARY, block);
}

void CClientSettings::GetStringArray(const QString& strName, QStringList& astrValues) const
{
    astrValues.clear();
    const std::optional<RegValue> value = ReadValue(StringArrayName(strName));
    if (!value)
        return;
    // String after string, each up to its NUL, until the block is used up; a last string
    // without its NUL (a value edited by hand) ends with the block.
    const qsizetype nChars = value->data.size() / 2;
    // A block with an odd number of bytes loses its last byte to the halving above.
    QString strBlock(nChars, Qt::Uninitialized);
    if (nChars)
        std::memcpy(strBlock.data(), value->data.constData(), static_cast<size_t>(nChars) * 2);
    qsizetype nStart = 0;
    while (nStart < nChars) {
        // Each NUL ends a string, so "ab\0\0c" gives "ab", "" and "c". A final NUL after "ab" adds
        // no empty string, because the loop stops once the start reaches the end of the block.
        qsizetype nEnd = strBlock.indexOf(QChar(u'\0'), nStart);
        if (nEnd < 0)
            nEnd = nChars;
        astrValues.append(strBlock.mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
}

QString CClientSettings::MakeDialogKey(unsigned nDialog, unsigned nControl)
{
    // Dialog 101, control 5 gives "Dialog 101 Control 5".
    return Format("Dialog %u Control %u", nDialog, nControl);
}

int CClientSettings::GetDialogInt(unsigned nDialog, unsigned nControl, int nDefault) const
{
    return GetInt(MakeDialogKey(nDialog, nControl), nDefault);
}

void CClientSettings::SetDialogInt(unsigned nDialog, unsigned nControl, int nValue)
{
    SetInt(MakeDialogKey(nDialog, nControl), nValue);
}

QString CClientSettings::GetDialogString(unsigned nDialog, unsigned nControl, const QString& strDefault) const
{
    return GetString(MakeDialogKey(nDialog, nControl), strDefault);
}

void CClientSettings::SetDialogString(unsigned nDialog, unsigned nControl, const QString& strValue)
{
    SetString(MakeDialogKey(nDialog, nControl), strValue);
}
