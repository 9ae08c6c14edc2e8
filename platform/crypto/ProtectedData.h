// Protected values: what CryptProtectData and CryptUnprotectData do for the programs, on
// AES-256-GCM with one key per machine.
//
// The machine key is 32 random bytes in <machine root>/keys/machine.key, made by the first
// protection on the machine. Only its owner and the product's admin group may read it (only its
// owner where the system has no such group), so any program of this machine run by an
// administrator, or by the service's account, can unprotect what another one protected; a value
// copied to another machine cannot be read there. A protected value is the bytes "TVP1", a
// random 12-byte nonce, the encrypted data and the 16-byte tag; any change to it is detected.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Flags of the Windows interface. Only machine scope is offered: without
// CRYPTPROTECT_LOCAL_MACHINE the call fails with ERROR_NOT_SUPPORTED. There is never a prompt.
enum : DWORD
{
    CRYPTPROTECT_UI_FORBIDDEN = 0x1,
    CRYPTPROTECT_LOCAL_MACHINE = 0x4,
};

// TRUE and the protected bytes, or FALSE with the thread's last error set (the machine key cannot
// be read or made).
BOOL CryptProtectData(QByteArrayView plain, DWORD dwFlags, QByteArray& protectedOut);
// TRUE and the plain bytes, or FALSE with the thread's last error set: ERROR_INVALID_DATA when
// the bytes are not a value protected with this machine's key (foreign, damaged or altered),
// ERROR_FILE_NOT_FOUND when the machine has no key yet. Never makes a key.
BOOL CryptUnprotectData(QByteArrayView protectedIn, DWORD dwFlags, QByteArray& plainOut);

namespace ProtectedData {

// The machine key's file.
QString KeyPath();
// Whether the bytes have the form CryptProtectData gives (whichever machine's key made them): a
// reader that also takes plain text tells with it a protected value it cannot open from a text.
bool IsProtectedForm(QByteArrayView data);
// How many bytes the protected form holds once opened (the cipher keeps the length), without the
// key; nothing for bytes not of that form.
std::optional<qsizetype> PlainSize(QByteArrayView data);

} // namespace ProtectedData
