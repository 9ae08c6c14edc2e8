// tarvex-reg: lists, reads, writes and deletes the values of the registry hives.
//
//     tarvex-reg HIVE list KEY
//     tarvex-reg HIVE get KEY NAME
//     tarvex-reg HIVE set KEY NAME TYPE DATA
//     tarvex-reg HIVE delete KEY [NAME]
//
// HIVE is machine, volatile, user or host:COMPUTER; TYPE is dword, sz, expand_sz, binary (hex)
// or multi_sz (parts separated by "|"). A failure of the registry ends with exit code 1 and the
// Win32 error text, or where the hive file is the cause (it keeps this account out, or another
// program holds it) a sentence that names the file and what to do; a wrong command line with exit
// code 2.
//
// TYPE protected with DATA "-" reads one line from standard input and stores it protected with the
// machine key (REG_BINARY), so that a secret is never on a command line. Any other value of a
// secret name (CRegKey::IsSecretValueName) is protected by the registry itself before it is stored.
// Older copies of a secret that was set or deleted are dropped from the hive's files; while another
// process keeps a read of the hive open, that is left to the hive's next writer, with a note on
// standard error, and the change still exits 0. A secret that cannot be opened here (the machine
// key gone, replaced, or not readable by this account), whether the registry protected it or its
// writer did (a binary of the protected form), is named with the reason by get (exit 1) and by
// list, which shows the reason in its place, every other value, and then exits 1.
#include "Common/Registry.h"
#include "Common/Win32Error.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/registry/RegKey.h"
#include "platform/win32/LastError.h"
#include "tools/common/ToolOutput.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char* const USAGE = "usage: tarvex-reg HIVE list KEY\n"
                          "       tarvex-reg HIVE get KEY NAME\n"
                          "       tarvex-reg HIVE set KEY NAME TYPE DATA\n"
                          "       tarvex-reg HIVE delete KEY [NAME]\n"
                          "HIVE: machine, volatile, user or host:COMPUTER\n"
                          "TYPE: dword, sz, expand_sz, binary (hex) or multi_sz (parts separated by |)\n"
                          "      protected, with DATA -: a line of standard input, stored protected\n";

struct TypeName
{
    DWORD nType;
    const char* pName;
};

const TypeName TYPE_NAMES[] = {
    {REG_DWORD, "dword"},       {REG_SZ, "sz"},     {REG_EXPAND_SZ, "expand_sz"}, {REG_BINARY, "binary"},
    {REG_MULTI_SZ, "multi_sz"}, {REG_NONE, "none"},
};

std::optional<CRegKey> HiveRoot(const QString& strHive)
{
    if (strHive == u"machine")
        return CRegKey::HiveRoot(RegHive::Machine);
    if (strHive == u"volatile")
        return CRegKey::HiveRoot(RegHive::Volatile);
    if (strHive == u"user")
        return CRegKey::HiveRoot(RegHive::User);
    if (strHive.startsWith(u"host:") && strHive.size() > 5)
        return CRegKey::HiveRoot(RegHive::Host, strHive.mid(5));
    return std::nullopt;
}

QString TypeText(DWORD nType)
{
    for (const TypeName& name : TYPE_NAMES) {
        if (name.nType == nType)
            return QString::fromLatin1(name.pName);
    }
    return QStringLiteral("type") + QString::number(nType);
}

std::optional<DWORD> ParseType(const QString& strType)
{
    for (const TypeName& name : TYPE_NAMES) {
        if (name.nType != REG_NONE && strType == QLatin1String(name.pName))
            return name.nType;
    }
    return std::nullopt;
}

// The value's data on one line: a number in decimal, texts as they are, multi-strings joined
// by "|", everything else in hex.
QString DataText(const RegValue& value)
{
    switch (value.nType) {
    case REG_DWORD:
        if (value.data.size() == sizeof(DWORD)) {
            DWORD n = 0;
            std::memcpy(&n, value.data.constData(), sizeof n);
            return QString::number(n);
        }
        break;
    case REG_SZ:
    case REG_EXPAND_SZ:
        return RegData::ToString(value.data);
    case REG_MULTI_SZ:
        return RegData::ToMultiString(value.data).join(u'|');
    default:
        break;
    }
    return QString::fromLatin1(value.data.toHex());
}

std::optional<QByteArray> ParseData(DWORD nType, const QString& strData)
{
    switch (nType) {
    case REG_DWORD: {
        bool bOk = false;
        const DWORD n = strData.startsWith(u"0x", Qt::CaseInsensitive) ? strData.mid(2).toUInt(&bOk, 16)
                                                                       : strData.toUInt(&bOk, 10);
        return bOk ? std::optional(RegData::FromDword(n)) : std::nullopt;
    }
    case REG_SZ:
    case REG_EXPAND_SZ:
        return RegData::FromString(strData);
    case REG_MULTI_SZ:
        return RegData::FromMultiString(strData.isEmpty() ? QStringList() : strData.split(u'|'));
    case REG_BINARY: {
        const QByteArray hex = strData.toLatin1();
        for (const char ch : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(ch)))
                return std::nullopt;
        }
        if (hex.size() % 2 != 0)
            return std::nullopt;
        return QByteArray::fromHex(hex);
    }
    default:
        return std::nullopt;
    }
}

// After a secret was set or deleted: the change is made whatever this finds; older copies that a
// reader of the hive keeps in its log are noted, and dropped later (at the latest by the hive's
// next writer).
void DropOldCopies(const CRegKey& key)
{
    if (const DWORD nError = key.Flush())
        std::fprintf(
            stderr,
            "tarvex-reg: the change is made; older copies of the secret stay in the hive's log until "
            "the hive's next write - %s\n",
            CWin32Error(nError).GetText().trimmed().toUtf8().constData());
}

// A secret that cannot be opened, on standard error: its name and why.
void PrintUnopened(const RegValue& value)
{
    std::fprintf(stderr, "tarvex-reg: %s\n",
                 CRegistry::SecretErrorText(value.strName, value.nOpenError).toUtf8().constData());
}

// A value stored protected by its writer (`set ... protected -`) is a binary of the protected form
// to the registry, which shows it as it is; one that the machine key here cannot open is a secret
// that cannot be opened all the same, and gets nOpenError as the registry's own secrets do.
void CheckProtectedBinary(RegValue& value)
{
    if (value.nOpenError != ERROR_SUCCESS || value.nType != REG_BINARY ||
        !ProtectedData::IsProtectedForm(value.data))
        return;
    QByteArray plain;
    if (CryptUnprotectData(value.data, CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, plain)) {
        plain.fill('\0');
        return;
    }
    const DWORD nError = GetLastError();
    value.nOpenError = nError == ERROR_ACCESS_DENIED ? nError : DWORD(ERROR_INVALID_DATA);
    value.data.clear();
}

// Every value it can read, and each secret it cannot open named in its place with the reason; exit
// code 1 when one could not be shown, so that a script never takes the list for whole.
int List(const CRegKey& root, const QString& strKey)
{
    CRegKey key;
    if (const DWORD nError = key.Open(root, strKey, KEY_READ))
        return PrintFailure(nError);
    QStringList astrSubKeys;
    if (const DWORD nError = key.EnumSubKeys(astrSubKeys))
        return PrintFailure(nError);
    QList<RegValue> values;
    if (const DWORD nError = key.EnumValues(values))
        return PrintFailure(nError);
    for (const QString& strName : astrSubKeys)
        PrintLine(strName + u'\\');
    int nExitCode = 0;
    for (RegValue& value : values) {
        CheckProtectedBinary(value);
        if (value.nOpenError == ERROR_SUCCESS) {
            PrintLine(value.strName + u'\t' + TypeText(value.nType) + u'\t' + DataText(value));
            continue;
        }
        PrintLine(value.strName + u'\t' + TypeText(value.nType) +
                  QStringLiteral("\t(secret, cannot be opened: ") +
                  CRegistry::SecretOpenReason(value.nOpenError) + u')');
        PrintUnopened(value);
        nExitCode = 1;
    }
    return nExitCode;
}

int Get(const CRegKey& root, const QString& strKey, const QString& strName)
{
    CRegKey key;
    if (const DWORD nError = key.Open(root, strKey, KEY_READ))
        return PrintFailure(nError);
    RegValue value;
    if (const DWORD nError = key.QueryValue(strName, value)) {
        if (value.nOpenError == ERROR_SUCCESS)
            return PrintFailure(nError);
        PrintUnopened(value);
        return 1;
    }
    CheckProtectedBinary(value);
    if (value.nOpenError != ERROR_SUCCESS) {
        PrintUnopened(value);
        return 1;
    }
    PrintLine(DataText(value));
    return 0;
}

// A secret from standard input (its first line, without the line end), protected with the
// machine key.
int SetProtected(const CRegKey& root, const QString& strKey, const QString& strName, const QString& strData)
{
    if (strData != u"-")
        return PrintUsage(USAGE);
    std::string strLine;
    for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar())
        strLine += static_cast<char>(ch);
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    QByteArray protectedData;
    const BOOL bProtected =
        CryptProtectData(QByteArrayView(strLine.data(), static_cast<qsizetype>(strLine.size())),
                         CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, protectedData);
    std::fill(strLine.begin(), strLine.end(), '\0');
    if (!bProtected)
        return PrintFailure(GetLastError());
    CRegKey key;
    if (const DWORD nError = key.Create(root, strKey))
        return PrintFailure(nError);
    if (const DWORD nError = key.SetValue(strName, REG_BINARY, protectedData))
        return PrintFailure(nError);
    // What this replaces may still be in the hive's log.
    DropOldCopies(key);
    return 0;
}

int Set(const CRegKey& root, const QString& strKey, const QString& strName, const QString& strType,
        const QString& strData)
{
    if (strType == u"protected")
        return SetProtected(root, strKey, strName, strData);
    const std::optional<DWORD> nType = ParseType(strType);
    if (!nType)
        return PrintUsage(USAGE);
    const std::optional<QByteArray> data = ParseData(*nType, strData);
    if (!data) {
        std::fprintf(stderr, "tarvex-reg: not a %s value: %s\n", strType.toUtf8().constData(),
                     strData.toUtf8().constData());
        return 2;
    }
    CRegKey key;
    if (const DWORD nError = key.Create(root, strKey))
        return PrintFailure(nError);
    if (const DWORD nError = key.SetValue(strName, *nType, *data))
        return PrintFailure(nError);
    // A secret it replaces may still be in the hive's log.
    if (CRegKey::IsSecretValueName(strName))
        DropOldCopies(key);
    return 0;
}

int Delete(CRegKey root, const QString& strKey, const std::optional<QString>& strName)
{
    if (!strName) {
        if (const DWORD nError = root.DeleteTree(strKey))
            return PrintFailure(nError);
        return 0;
    }
    CRegKey key;
    if (const DWORD nError = key.Open(root, strKey, KEY_ALL_ACCESS))
        return PrintFailure(nError);
    if (const DWORD nError = key.DeleteValue(*strName))
        return PrintFailure(nError);
    if (CRegKey::IsSecretValueName(*strName))
        DropOldCopies(key);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList astrArgs;
    for (int i = 1; i < argc; ++i)
        astrArgs.append(QString::fromLocal8Bit(argv[i]));
    if (astrArgs.size() < 3)
        return PrintUsage(USAGE);
    const std::optional<CRegKey> root = HiveRoot(astrArgs[0]);
    if (!root)
        return PrintUsage(USAGE);
    const QString& strCommand = astrArgs[1];
    const QString& strKey = astrArgs[2];
    const qsizetype nArgs = astrArgs.size();
    // A refusal or a held hive is the hive file's doing: which file, and what to do about it.
    const bool bWrite = strCommand == u"set" || strCommand == u"delete";
    SetFailureCause(
        [&](DWORD nError) { return Hive::Describe(root->GetHive(), root->GetComputer(), nError, bWrite); });
    if (strCommand == u"list" && nArgs == 3)
        return List(*root, strKey);
    if (strCommand == u"get" && nArgs == 4)
        return Get(*root, strKey, astrArgs[3]);
    if (strCommand == u"set" && nArgs == 6)
        return Set(*root, strKey, astrArgs[3], astrArgs[4], astrArgs[5]);
    if (strCommand == u"delete" && (nArgs == 3 || nArgs == 4))
        return Delete(*root, strKey, nArgs == 4 ? std::optional(astrArgs[3]) : std::nullopt);
    return PrintUsage(USAGE);
}
