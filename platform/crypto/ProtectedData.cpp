/*
 * Implements machine-scope data protection with AES-256-GCM under one key file at
 * ProtectedData::KeyPath. CryptProtectData gets the key through ReadOrMakeKey, which creates the
 * file on first use. CryptUnprotectData only reads it through ReadKey, so it fails while no key
 * exists. Both lay a value out as header, nonce, ciphertext and tag, and both feed the header to
 * GCM as authenticated data, so the tag checks it together with the ciphertext. The key is held in
 * a CKey that wipes its bytes when destroyed, and every failure is left as the thread's last error
 * through Fail.
 */
#include "platform/crypto/ProtectedData.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Header that opens every protected value; its length is part of the overhead in IsProtectedForm,
// PlainSize and both Crypt functions, so all of them change with it.
constexpr QByteArrayView MAGIC = "TVP1";
// AES-256 key length; ReadKey accepts a key file of exactly this many bytes and no other size.
constexpr int KEY_BYTES = 32;
constexpr int NONCE_BYTES = 12;
// With the header and nonce this gives a fixed overhead of 4 + 12 + 16 = 32 bytes, so a 10-byte
// plain value protects to 42 bytes.
constexpr int TAG_BYTES = 16;

// Lets a unique_ptr free the OpenSSL cipher context on every early return.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The key, wiped when it goes out of use.
class CKey
{
public:
    // Starts as KEY_BYTES zero bytes, so ReadKey and RAND_bytes can write through Data() without
    // resizing.
    CKey() : m_bytes(KEY_BYTES, '\0') {}
    ~CKey() { OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    // Copying is deleted so the key bytes live in a single buffer that is wiped exactly once.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    // Raw pointer for OpenSSL; it stays valid only while m_bytes is not resized.
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    QByteArray& Bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads the key; ERROR_FILE_NOT_FOUND when there is none.
DWORD ReadKey(CKey& key)
{
    const QByteArray path = QFile::encodeName(ProtectedData::KeyPath());
    // O_NOFOLLOW makes the open fail when the key path is a symbolic link, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Win32ErrorFromErrno(errno);
    // One byte more than a key, to notice a file that is longer than one.
    unsigned char buffer[KEY_BYTES + 1];
    ssize_t nRead = 0;
    // Short reads add up until the buffer is full, the file ends or a read fails; a read
    // interrupted by a signal is retried.
    for (;;) {
        const ssize_t n = ::read(fd, buffer + nRead, sizeof(buffer) - static_cast<size_t>(nRead));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nRead += n;
        // Stops after KEY_BYTES + 1 bytes, so an oversized file is detected without reading the
        // whole of it.
        if (nRead == static_cast<ssize_t>(sizeof(buffer)))
            break;
    }
    ::close(fd);
    // A 32-byte file is valid; 31 bytes, 33 or more, or a read error that leaves a short count all
    // give ERROR_INVALID_DATA.
    const bool bValid = nRead == KEY_BYTES;
    if (bValid)
        std::copy(buffer, buffer + KEY_BYTES, key.Data());
    // The stack copy is wiped whether or not the key was accepted.
    OPENSSL_cleanse(buffer, sizeof(buffer));
    return bValid ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

// Reads the key, making it first when the machine has none. Two programs making it at the same
// moment agree on one: each writes its own under a unique name and links it to the key's name,
// which only the first link gets; the other then reads that one.
DWORD ReadOrMakeKey(CKey& key)
{
    // Only a missing file or folder leads to creating a key; success and an invalid key file are
    // both returned as they are, so an existing file is never replaced.
    DWORD nError = ReadKey(key);
    if (nError != ERROR_FILE_NOT_FOUND && nError != ERROR_PATH_NOT_FOUND)
        return nError;

    const QString strKey = ProtectedData::KeyPath();
    if (const DWORD nFolder =
            SharedFiles::EnsureFolder(QFileInfo(strKey).absolutePath(), FileScope::AdminRead))
        return nFolder;
    // The new key goes into its own CKey, so the caller's key is filled only from whichever file
    // ends up under the key's name.
    CKey fresh;
    if (RAND_bytes(fresh.Data(), KEY_BYTES) != 1)
        return ERROR_NO_SYSTEM_RESOURCES;
    // The temporary name adds the process id and 8 hex digits of randomness, for example
    // machine.key.4711.00a3f29c, so concurrent processes write to different files.
    const QString strTemp = strKey + QStringLiteral(".%1.%2")
                                         .arg(static_cast<qint64>(::getpid()))
                                         .arg(static_cast<qulonglong>(QRandomGenerator::system()->generate()),
                                              8, 16, QChar(u'0'));
    nError = SharedFiles::CreateNewFile(strTemp, FileScope::AdminRead, fresh.Bytes());
    if (nError != ERROR_SUCCESS)
        return nError;
    const QByteArray temp = QFile::encodeName(strTemp);
    // link fails with EEXIST when the key name already exists, so only one racing process installs
    // its file, and the key appears under its name already complete.
    const int nLink = ::link(temp.constData(), QFile::encodeName(strKey).constData());
    // Saved before unlink, which can overwrite errno.
    const int nLinkErrno = errno;
    ::unlink(temp.constData());
    // EEXIST means another process won the race, so its key is read instead.
    if (nLink != 0 && nLinkErrno != EEXIST)
        return Win32ErrorFromErrno(nLinkErrno);
    // Reading back from the key name, rather than using the fresh key, gives every racing process
    // the same bytes.
    return ReadKey(key);
}

// Sets the thread's last error and returns FALSE, so failures can be reported in one line.
BOOL Fail(DWORD nError)
{
    SetLastError(nError);
    return FALSE;
}

const unsigned char* Bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

} // namespace

namespace ProtectedData {

QString KeyPath()
{
    return Locations::MachineRoot() + QStringLiteral("/keys/machine.key");
}

// Checks only length and header, not the tag; exactly 32 bytes is the form of an empty plain
// value.
bool IsProtectedForm(QByteArrayView data)
{
    return data.size() >= MAGIC.size() + NONCE_BYTES + TAG_BYTES && data.startsWith(MAGIC);
}

std::optional<qsizetype> PlainSize(QByteArrayView data)
{
    if (!IsProtectedForm(data))
        return std::nullopt;
    // A 42-byte protected value gives 10, because GCM ciphertext is as long as the plain text.
    return data.size() - (MAGIC.size() + NONCE_BYTES + TAG_BYTES);
}

} // namespace ProtectedData

BOOL CryptProtectData(QByteArrayView plain, DWORD dwFlags, QByteArray& protectedOut)
{
    // Machine scope is required; any other flag bits are ignored.
    if ((dwFlags & CRYPTPROTECT_LOCAL_MACHINE) == 0)
        return Fail(ERROR_NOT_SUPPORTED);
    // OpenSSL takes int lengths, so the cap keeps the plain size, and the output size built from
    // it, below INT_MAX.
    if (plain.size() > 0x7FFFFFFF - 64)
        return Fail(ERROR_INVALID_PARAMETER);
    CKey key;
    if (const DWORD nError = ReadOrMakeKey(key))
        return Fail(nError);

    // GCM ciphertext has the same length as the plain text, so the tag goes right after it, at
    // pCipher + plain.size().
    QByteArray out(MAGIC.size() + NONCE_BYTES + plain.size() + TAG_BYTES, '\0');
    std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
    auto* pNonce = reinterpret_cast<unsigned char*>(out.data() + MAGIC.size());
    auto* pCipher = pNonce + NONCE_BYTES;
    // A fresh random nonce on every call; GCM must never repeat a nonce under the same key.
    if (RAND_bytes(pNonce, NONCE_BYTES) != 1)
        return Fail(ERROR_NO_SYSTEM_RESOURCES);

    const CipherContext ctx(EVP_CIPHER_CTX_new());
    int nOut = 0;
    int nFinal = 0;
    // The chain stops at the first failing step; the update with a null output pointer feeds the
    // header in as authenticated data only.
    const bool bDone =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Data(), pNonce) == 1 &&
        // The header is authenticated too, so a value cannot pass for another format.
        EVP_EncryptUpdate(ctx.get(), nullptr, &nOut, Bytes(MAGIC), static_cast<int>(MAGIC.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), pCipher, &nOut, Bytes(plain), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), pCipher + nOut, &nFinal) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_BYTES, pCipher + plain.size()) == 1;
    if (!bDone)
        return Fail(ERROR_INVALID_DATA);
    // The output is assigned only on success, so on failure the caller's array keeps its contents.
    protectedOut = out;
    return TRUE;
}

BOOL CryptUnprotectData(QByteArrayView protectedIn, DWORD dwFlags, QByteArray& plainOut)
{
    if ((dwFlags & CRYPTPROTECT_LOCAL_MACHINE) == 0)
        return Fail(ERROR_NOT_SUPPORTED);
    const qsizetype nOverhead = MAGIC.size() + NONCE_BYTES + TAG_BYTES;
    // The same form test as IsProtectedForm; anything shorter than the overhead cannot hold a
    // nonce and tag.
    if (protectedIn.size() < nOverhead || !protectedIn.startsWith(MAGIC))
        return Fail(ERROR_INVALID_DATA);
    CKey key;
    // ReadKey, not ReadOrMakeKey, so unprotecting never creates a key.
    if (const DWORD nError = ReadKey(key))
        return Fail(nError);

    const unsigned char* pNonce = Bytes(protectedIn) + MAGIC.size();
    const unsigned char* pCipher = pNonce + NONCE_BYTES;
    const qsizetype nCipher = protectedIn.size() - nOverhead;
    QByteArray plain(nCipher, '\0');
    auto* pPlain = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char tag[TAG_BYTES];
    // EVP_CIPHER_CTX_ctrl takes a non-const pointer, so the tag is copied out of the const input.
    std::copy(pCipher + nCipher, pCipher + nCipher + TAG_BYTES, tag);

    const CipherContext ctx(EVP_CIPHER_CTX_new());
    int nOut = 0;
    int nFinal = 0;
    // The tag is set before DecryptFinal_ex, which checks it; a value altered in any byte, or
    // protected under another key, fails there.
    const bool bDone =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Data(), pNonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &nOut, Bytes(MAGIC), static_cast<int>(MAGIC.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), pPlain, &nOut, pCipher, static_cast<int>(nCipher)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), pPlain + nOut, &nFinal) == 1;
    if (!bDone) {
        // When the tag does not match, the buffer holds decrypted bytes that were never
        // authenticated, so they are wiped before returning.
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return Fail(ERROR_INVALID_DATA);
    }
    plainOut = plain;
    return TRUE;
}
