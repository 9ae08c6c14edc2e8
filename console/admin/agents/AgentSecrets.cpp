/*
 * Holds the key text and initialisation vector shared with the agents: built-in defaults,
 * overridden by protected values of the product key. Load starts from the defaults and opens the
 * key, which may be absent. It reads each value through ReadProtected, checks its form and copies
 * it in. Raw registry data and every plain buffer is zeroed after use. MessageKey joins the key
 * text with a per-type suffix to make the key of each message type.
 */
#include "console/admin/agents/AgentSecrets.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/Win32Error.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/registry/RegKey.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The values the agents in the field are built with; changing them cuts the console off from
// every one of them.
constexpr char DEFAULT_KEY_TEXT[] = "TarvexAgent";
constexpr CBlowfish::IV DEFAULT_IV = {0x56, 0x41, 0x4E, 0x54, 0x52, 0x45, 0x4C, 0x31};

// Keeps the default key text at the length Load demands of a registry value, so the defaults would
// pass IsKeyText too.
static_assert(sizeof(DEFAULT_KEY_TEXT) - 1 == CAgentSecrets::KEY_TEXT_LENGTH);

// Unprotecting must never prompt; the value is protected with the machine's key, not a user's.
constexpr DWORD PROTECT_FLAGS = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

// Zeroes the contents before clearing, so the released buffer holds no secret.
void Wipe(QByteArray& bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// The plain bytes of a protected value; nothing when the value is not set.
BOOL ReadProtected(const CRegKey& key, const char* pName, std::optional<QByteArray>& plain, QString& strError)
{
    // Reset first, so an unset value reads as nothing even when the caller passes a filled
    // optional.
    plain.reset();
    const QString strName = QString::fromLatin1(pName);
    RegValue value;
    // A key that could not be opened counts as an unset value: TRUE with nothing.
    const DWORD nError = key.IsOpen() ? key.QueryValue(strName, value) : DWORD(ERROR_FILE_NOT_FOUND);
    if (nError == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (nError != ERROR_SUCCESS) {
        strError = Format("Error reading registry value %s  - %s", strName, CWin32Error(nError).GetText());
        return FALSE;
    }
    QByteArray bytes;
    // A value of another type is refused before it is unprotected.
    if (value.nType != REG_BINARY) {
        strError = Format("%s is not a protected value of this machine", strName);
        Wipe(value.data);
        return FALSE;
    }
    // As every reader of a protected value says it: the machine key missing, not readable, or
    // another machine's.
    if (!CryptUnprotectData(value.data, PROTECT_FLAGS, bytes)) {
        strError = CRegistry::SecretErrorText(strName, GetLastError());
        Wipe(value.data);
        return FALSE;
    }
    Wipe(value.data);
    plain = bytes;
    Wipe(bytes);
    return TRUE;
}

bool IsKeyText(const QByteArray& text)
{
    // Exactly 11 bytes, each from space (0x20) to tilde (0x7E).
    return text.size() == CAgentSecrets::KEY_TEXT_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool ParseIV(const QByteArray& text, CBlowfish::IV& iv)
{
    // Exactly 16 hexadecimal digits of either case. Once they pass, fromHex yields exactly the 8
    // bytes the IV holds, so the copy fits. On failure the IV is left as it was.
    if (text.size() != static_cast<qsizetype>(2 * iv.size()) ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    const QByteArray bytes = QByteArray::fromHex(text);
    std::copy(bytes.begin(), bytes.end(), iv.begin());
    return true;
}

} // namespace

AGENT_SECRETS::~AGENT_SECRETS()
{
    Wipe(keyText);
    iv.fill(0);
}

QByteArray AGENT_SECRETS::MessageKey(std::uint32_t nType) const
{
    // Only the low 16 bits of the type count: a type of 0x00010003 appends "00000003", making a
    // 19-byte key.
    return keyText + Format("%08X", nType & 0xFFFFu).toLatin1();
}

AGENT_SECRETS CAgentSecrets::Defaults()
{
    AGENT_SECRETS secrets;
    secrets.keyText = QByteArray(DEFAULT_KEY_TEXT);
    secrets.iv = DEFAULT_IV;
    return secrets;
}

// On FALSE the secrets may be partly loaded, for example a registry key text with the default IV.
BOOL CAgentSecrets::Load(AGENT_SECRETS& secrets, QString& strError)
{
    strError.clear();
    secrets = Defaults();
    CRegKey key;
    const DWORD nOpen = key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_QUERY_VALUE);
    // A missing product key is not an error; the defaults then stand.
    if (nOpen != ERROR_SUCCESS && nOpen != ERROR_FILE_NOT_FOUND) {
        strError = Format("Error opening registry key %s - %s", QString::fromUtf16(PRODUCT_KEY),
                          CWin32Error(nOpen).GetText());
        return FALSE;
    }

    std::optional<QByteArray> keyText;
    if (!ReadProtected(key, KEY_TEXT_VALUE, keyText, strError))
        return FALSE;
    if (keyText) {
        if (!IsKeyText(*keyText)) {
            Wipe(*keyText);
            strError = Format("%s must hold %d printable ASCII characters",
                              QString::fromLatin1(KEY_TEXT_VALUE), static_cast<int>(KEY_TEXT_LENGTH));
            return FALSE;
        }
        secrets.keyText = *keyText;
        Wipe(*keyText);
    }

    std::optional<QByteArray> ivText;
    if (!ReadProtected(key, IV_VALUE, ivText, strError))
        return FALSE;
    if (ivText) {
        const bool bParsed = ParseIV(*ivText, secrets.iv);
        Wipe(*ivText);
        if (!bParsed) {
            strError = Format("%s must hold 16 hexadecimal digits", QString::fromLatin1(IV_VALUE));
            return FALSE;
        }
    }
    return TRUE;
}
