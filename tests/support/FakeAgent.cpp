/*
 * Runs the fake agent. A listening thread accepts loopback connections one at a time and reads one
 * length-framed request from each. It records the request, with the magic, the checksum and the
 * decrypted UTF-16 text checked, then answers with the reply the test set, paced as the chosen
 * behaviour says. The test thread and the serving thread share the reply, the recorded requests
 * and the counters under one mutex, and cues reach the serving thread through a condition
 * variable. Frames are built and read with little-endian 32-bit fields, and Blowfish-CBC runs in a
 * library context made for each call.
 */
#include "tests/support/FakeAgent.h"

#include "platform/net/Socket.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <chrono>
#include <optional>

namespace {

// Socket waits last this long at a time, so that every loop notices m_bStop within about 50 ms.
constexpr int POLL_MS = 50;
constexpr std::uint32_t ENCRYPTED = 0x80000000u;
// Largest total length a request may declare; Serve closes the connection unread above it, so a
// corrupt length cannot keep it waiting for a huge frame.
constexpr std::uint32_t MAX_REQUEST = 1u << 20;
const QByteArray MAGIC = QByteArray::fromHex("C0DEFEEDC0DEFEED");

// Reads a little-endian value, with the byte at nOffset as the lowest: bytes 01 02 03 04 give
// 0x04030201. The caller must have four bytes from nOffset.
std::uint32_t Get32(const QByteArray& bytes, int nOffset)
{
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<std::uint8_t>(bytes[nOffset + i]);
    return n;
}

// Writes n little-endian over four bytes that must already exist; it never grows the array.
void Put32(QByteArray& bytes, int nOffset, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        bytes[nOffset + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

// Unsigned sum of the bytes, wrapping modulo 2^32 on long frames.
std::uint32_t ByteSum(const QByteArray& bytes)
{
    std::uint32_t n = 0;
    for (const char c : bytes)
        n += static_cast<std::uint8_t>(c);
    return n;
}

// Header first with the checksum 0, then the checksum.
QByteArray Seal(std::uint32_t nTypeWord, const QByteArray& body)
{
    // Eight magic bytes plus 12 zero bytes make the 20-byte header, so an 8-byte body gives a
    // length of 28 at offset 8.
    QByteArray frame = MAGIC + QByteArray(12, '\0') + body;
    Put32(frame, 8, static_cast<std::uint32_t>(frame.size()));
    Put32(frame, 16, nTypeWord);
    // The sum is taken while offset 12 still holds zero, which is how Decode checks it.
    Put32(frame, 12, ByteSum(frame));
    return frame;
}

// Collects exactly nLength bytes and never reads more than are still missing; empty when the agent
// stops or the peer closes or fails first.
std::optional<QByteArray> ReadExactly(int nSocket, int nLength, const std::atomic<bool>& bStop)
{
    QByteArray data;
    char buffer[4096];
    while (data.size() < nLength) {
        if (bStop)
            return std::nullopt;
        if (WaitForSocket(nSocket, false, POLL_MS) != 1)
            continue;
        const int nRead =
            ReceiveSocket(nSocket, buffer, std::min<int>(nLength - data.size(), sizeof(buffer)));
        if (nRead <= 0)
            return std::nullopt;
        data.append(buffer, nRead);
    }
    return data;
}

// Loops because a send may take only part of the data; false on the first failing or zero send.
bool WriteAll(int nSocket, const QByteArray& data)
{
    qsizetype nDone = 0;
    while (nDone < data.size()) {
        const int nSent =
            SendSocket(nSocket, data.constData() + nDone, static_cast<int>(data.size() - nDone));
        if (nSent <= 0)
            return false;
        nDone += nSent;
    }
    return true;
}

// Until the console closes its side or the agent is stopped.
void WaitForClose(int nSocket, const std::atomic<bool>& bStop)
{
    char buffer[256];
    while (!bStop) {
        if (WaitForSocket(nSocket, false, POLL_MS) != 1)
            continue;
        if (ReceiveSocket(nSocket, buffer, sizeof(buffer)) <= 0)
            return;
    }
}

} // namespace

QByteArray CFakeAgent::DefaultKeyText()
{
    return QByteArrayLiteral("TarvexAgent");
}

std::array<std::uint8_t, 8> CFakeAgent::DefaultIV()
{
    return {'V', 'A', 'N', 'T', 'R', 'E', 'L', '1'};
}

// Stopping joins the thread, so Run never outlives the object.
CFakeAgent::~CFakeAgent()
{
    Stop();
}

void CFakeAgent::SetSecrets(const QByteArray& keyText, const std::array<std::uint8_t, 8>& iv)
{
    m_keyText = keyText;
    m_iv = iv;
}

bool CFakeAgent::Start()
{
    // Binding port 0 lets the system pick a free port, read back for Port(); the serving thread
    // starts only once the listener is ready.
    m_nListener = CreateTcpSocket();
    if (m_nListener == INVALID_SOCKET || BindSocket(m_nListener, IPV4_LOOPBACK, 0) != 0 ||
        ListenSocket(m_nListener, 4) != 0)
        return false;
    m_nPort = GetLocalPort(m_nListener).value_or(0);
    m_thread = std::thread([this] { Run(); });
    return m_nPort != 0;
}

void CFakeAgent::Stop()
{
    {
        // Set under the mutex so that a SendOnCue waiter cannot test the flag just before it
        // changes and then sleep through the notify.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_cued.notify_all();
    // Joined before the listener closes, so Run never waits on a closed socket; a second call
    // finds no thread to join and the listener at -1.
    if (m_thread.joinable())
        m_thread.join();
    if (m_nListener >= 0)
        CloseSocket(m_nListener);
    m_nListener = -1;
}

void CFakeAgent::SetReply(const QByteArray& reply)
{
    // Serve copies the reply for each request, so a change applies from the next request on.
    std::lock_guard lock(m_mutex);
    m_reply = reply;
}

void CFakeAgent::Cue()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_nCues;
    }
    m_cued.notify_all();
}

int CFakeAgent::BytesSentOnCue() const
{
    std::lock_guard lock(m_mutex);
    return m_nBytesSent;
}

bool CFakeAgent::SendOnCue(int nSocket, char c)
{
    {
        std::unique_lock lock(m_mutex);
        // Cues given ahead are used up one per byte; Stop wakes this wait and ends it with false.
        m_cued.wait(lock, [this] { return m_nCues > 0 || m_bStop; });
        if (m_bStop)
            return false;
        --m_nCues;
    }
    if (!WriteAll(nSocket, QByteArray(1, c)))
        return false;
    // Counted only after the byte has been written.
    std::lock_guard lock(m_mutex);
    ++m_nBytesSent;
    return true;
}

void CFakeAgent::Run()
{
    // Serves one connection to its end before accepting the next; later ones wait in the backlog
    // of 4.
    while (!m_bStop) {
        if (WaitForSocket(m_nListener, false, POLL_MS) != 1)
            continue;
        const int nSocket = AcceptSocket(m_nListener);
        if (nSocket == INVALID_SOCKET)
            continue;
        {
            std::lock_guard lock(m_mutex);
            // Counted at accept, so a connection that never sends a whole request still counts.
            ++m_nConnections;
        }
        Serve(nSocket);
        CloseSocket(nSocket);
    }
}

void CFakeAgent::Serve(int nSocket)
{
    const std::optional<QByteArray> header = ReadExactly(nSocket, 20, m_bStop);
    if (!header)
        return;
    const std::uint32_t nLength = Get32(*header, 8);
    // The declared length includes the header, so anything under 20 is impossible; such requests
    // and oversized ones are dropped unrecorded.
    if (nLength < 20 || nLength > MAX_REQUEST)
        return;
    const std::optional<QByteArray> rest = ReadExactly(nSocket, static_cast<int>(nLength - 20), m_bStop);
    if (!rest)
        return;
    QByteArray reply;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any answer, so Requests() shows it even when the answer fails.
        m_requests.append(Decode(*header + *rest));
        reply = m_reply;
    }

    // Close returns before WaitForClose, so Run closes the socket right after the reply; every
    // other behaviour holds the connection until the console closes it or the agent stops.
    switch (m_behaviour.load()) {
    case Behaviour::Answer:
        if (!WriteAll(nSocket, reply))
            return;
        break;
    case Behaviour::AnswerBytes:
        for (const char c : reply) {
            if (!WriteAll(nSocket, QByteArray(1, c)))
                return;
            // Paced so that the console meets the reply in many small reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        break;
    case Behaviour::AnswerOnCue:
        for (const char c : reply) {
            if (!SendOnCue(nSocket, c))
                return;
        }
        break;
    case Behaviour::Silent:
        break;
    case Behaviour::Close:
        WriteAll(nSocket, reply);
        return;
    }
    WaitForClose(nSocket, m_bStop);
}

CFakeAgent::Request CFakeAgent::Decode(const QByteArray& frame) const
{
    Request request;
    request.frame = frame;
    request.nLength = Get32(frame, 8);
    request.nType = Get32(frame, 16);
    request.bMagicOk = frame.first(8) == MAGIC;
    // The checksum is recomputed over a copy with its own field zeroed, as Seal computed it.
    QByteArray zeroed = frame;
    Put32(zeroed, 12, 0);
    request.bChecksumOk = ByteSum(zeroed) == Get32(frame, 12);
    // The text area starts after the header, the text flag and the result. Only a whole type word
    // of 4 or 7 is decrypted, and a failed decryption (a length that is not whole blocks) leaves
    // the area and the text empty.
    if (frame.size() > 28) {
        const QByteArray area = frame.sliced(28);
        const bool bEncrypted = request.nType == 4 || request.nType == 7;
        request.textArea = bEncrypted ? Decrypt(request.nType, area) : area;
        // Reads UTF-16LE pairs up to the first NUL; an odd last byte is ignored.
        for (qsizetype i = 0; i + 1 < request.textArea.size(); i += 2) {
            const char16_t c =
                static_cast<char16_t>(static_cast<std::uint8_t>(request.textArea[i]) |
                                      (static_cast<std::uint8_t>(request.textArea[i + 1]) << 8));
            if (c == 0)
                break;
            request.strText.append(QChar(c));
        }
    }
    return request;
}

QByteArray CFakeAgent::ReplyFrame(std::uint32_t nType, bool bEncrypted, std::uint32_t nTextFlag,
                                  std::uint32_t nResult, const QByteArray& text) const
{
    // Body is text flag, result, then text. A 6-byte encrypted text gives 14 bytes, padded to 16,
    // in a frame of 36 with bit 31 set in the type word.
    QByteArray body(8, '\0');
    Put32(body, 0, nTextFlag);
    Put32(body, 4, nResult);
    body += text;
    if (!bEncrypted)
        return Seal(nType, body);
    while (body.size() % 8 != 0)
        body.append('\0');
    return Seal(nType | ENCRYPTED, Encrypt(nType, body));
}

QByteArray CFakeAgent::Utf16(const QString& strText)
{
    QByteArray bytes;
    for (const QChar c : strText) {
        // Low byte first, then the high byte; "A" gives 41 00, then the NUL 00 00.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

QByteArray CFakeAgent::Encrypt(std::uint32_t nType, const QByteArray& data) const
{
    return Cipher(nType, data, true);
}

QByteArray CFakeAgent::Decrypt(std::uint32_t nType, const QByteArray& data) const
{
    return Cipher(nType, data, false);
}

QByteArray CFakeAgent::Cipher(std::uint32_t nType, const QByteArray& data, bool bEncrypt) const
{
    // A library context of its own, so that loading the legacy provider changes nothing for the
    // code under test.
    OSSL_LIB_CTX* pLibrary = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* pLegacy = OSSL_PROVIDER_load(pLibrary, "legacy");
    OSSL_PROVIDER* pDefault = OSSL_PROVIDER_load(pLibrary, "default");
    EVP_CIPHER* pCipher = EVP_CIPHER_fetch(pLibrary, "BF-CBC", nullptr);
    EVP_CIPHER_CTX* pContext = EVP_CIPHER_CTX_new();
    // Key text followed by the low 16 bits of the type as eight uppercase hex digits: type
    // 0x80000004 gives "00000004", so bit 31 never changes the key.
    const QByteArray key =
        m_keyText + QByteArray::number(nType & 0xFFFF, 16).toUpper().rightJustified(8, '0');

    // One spare block beyond the data for what the final step writes.
    QByteArray out(data.size() + 8, '\0');
    int nOut = 0;
    int nFinal = 0;
    const bool bOk =
        pCipher != nullptr && pContext != nullptr &&
        EVP_CipherInit_ex2(pContext, pCipher, nullptr, nullptr, bEncrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_key_length(pContext, static_cast<int>(key.size())) == 1 &&
        EVP_CipherInit_ex2(pContext, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           m_iv.data(), bEncrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(pContext, 0) == 1 &&
        EVP_CipherUpdate(pContext, reinterpret_cast<unsigned char*>(out.data()), &nOut,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<int>(data.size())) == 1 &&
        EVP_CipherFinal_ex(pContext, reinterpret_cast<unsigned char*>(out.data()) + nOut, &nFinal) == 1;

    // Everything made above is released on every path, whether the cipher succeeded or not.
    EVP_CIPHER_CTX_free(pContext);
    EVP_CIPHER_free(pCipher);
    OSSL_PROVIDER_unload(pDefault);
    OSSL_PROVIDER_unload(pLegacy);
    OSSL_LIB_CTX_free(pLibrary);
    if (!bOk)
        return {};
    out.truncate(nOut + nFinal);
    return out;
}

QList<CFakeAgent::Request> CFakeAgent::Requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it while the thread appends.
    return m_requests;
}

int CFakeAgent::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_nConnections;
}
