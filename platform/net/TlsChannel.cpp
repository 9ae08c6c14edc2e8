/*
 * CTlsChannel runs an OpenSSL session over a socket that the caller keeps. Connect or Accept
 * builds a fresh Impl, which holds the context and the session, and Handshake marks it open only
 * on success. Send, Receive and Shutdown act only while it is open. Fail turns OpenSSL failures
 * into Winsock codes through WSASetLastError and a reason in m_strError. Every OpenSSL call that
 * may write to the socket runs inside a CSigPipeGuard, and Connect, Accept, Send and Receive first
 * empty the thread's error queue so that TakeErrorQueue reports only reasons from the current
 * call.
 */
#include "platform/net/TlsChannel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace {

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the peer has gone. The
// signal is held back on this thread for the call and a pending one is taken away afterwards,
// so the process keeps its own disposition.
class CSigPipeGuard
{
public:
    CSigPipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending before the call belongs to the process and is left for it; the
        // destructor takes away only one raised while the guard was held.
        m_bWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~CSigPipeGuard()
    {
        if (!m_bWasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec noWait{0, 0};
                // A zero timeout makes sigtimedwait remove the pending signal without blocking;
                // this must come before the mask is restored, or the signal would be delivered.
                sigtimedwait(&m_pipe, nullptr, &noWait);
            }
        }
        // Restores the exact previous mask, so a thread that had SIGPIPE blocked already keeps it
        // blocked.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    CSigPipeGuard(const CSigPipeGuard&) = delete;
    CSigPipeGuard& operator=(const CSigPipeGuard&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_bWasPending = false;
};

constexpr int WSAECONNABORTED = 10053;
constexpr int WSAETIMEDOUT = 10060;

// The reasons OpenSSL queued for this thread, oldest first, and an empty queue afterwards.
QString TakeErrorQueue()
{
    QString strText;
    // ERR_get_error gives 0 once the queue is empty, which ends the loop; two queued reasons come
    // out as "first; second", and one without a reason string as its code in hex.
    while (const unsigned long nError = ERR_get_error()) {
        const char* pReason = ERR_reason_error_string(nError);
        if (!strText.isEmpty())
            strText += QStringLiteral("; ");
        strText += pReason ? QString::fromUtf8(pReason) : QStringLiteral("error %1").arg(nError, 0, 16);
    }
    return strText;
}

} // namespace

// The destructor frees the session before the context it was made from; bOpen becomes true only
// after a successful handshake.
struct CTlsChannel::Impl
{
    SSL_CTX* pContext = nullptr;
    SSL* pSsl = nullptr;
    bool bOpen = false;

    ~Impl()
    {
        if (pSsl)
            SSL_free(pSsl);
        if (pContext)
            SSL_CTX_free(pContext);
    }
};

CTlsChannel::CTlsChannel() : m_pImpl(std::make_unique<Impl>()) {}

CTlsChannel::~CTlsChannel() = default;

bool CTlsChannel::IsOpen() const
{
    return m_pImpl->bOpen;
}

bool CTlsChannel::Connect(SOCKET socket, const std::string& strHost, const std::string& strCaFile)
{
    ERR_clear_error();
    m_strError.clear();
    // A new Impl frees whatever an earlier Connect or Accept left and clears bOpen, so any early
    // return below leaves the channel closed; each pointer is stored before its null check so the
    // destructor frees it on every path.
    m_pImpl = std::make_unique<Impl>();
    SSL_CTX* pContext = SSL_CTX_new(TLS_client_method());
    m_pImpl->pContext = pContext;
    if (pContext == nullptr) {
        m_strError = TakeErrorQueue();
        return false;
    }
    SSL_CTX_set_min_proto_version(pContext, TLS1_2_VERSION);
    // With no callback, a chain or name that does not verify makes the handshake itself fail.
    SSL_CTX_set_verify(pContext, SSL_VERIFY_PEER, nullptr);
    // A CA file of its own pins the server to that CA: the system's store would let any public
    // CA vouch for the name as well.
    if (strCaFile.empty()) {
        SSL_CTX_set_default_verify_paths(pContext);
    } else if (SSL_CTX_load_verify_locations(pContext, strCaFile.c_str(), nullptr) != 1) {
        m_strError = QStringLiteral("cannot load the trusted certificates %1: %2")
                         .arg(QString::fromStdString(strCaFile), TakeErrorQueue());
        return false;
    }
    SSL* pSsl = SSL_new(pContext);
    m_pImpl->pSsl = pSsl;
    if (pSsl == nullptr || SSL_set_fd(pSsl, socket) != 1) {
        m_strError = TakeErrorQueue();
        return false;
    }
    in_addr dotted{};
    // A dotted IPv4 string is matched against the certificate's IP addresses and not sent as SNI;
    // any other string is matched as a DNS name and sent as SNI.
    const bool bAddress = ::inet_pton(AF_INET, strHost.c_str(), &dotted) == 1;
    const bool bNameSet = bAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(pSsl), strHost.c_str()) == 1
                                   : SSL_set1_host(pSsl, strHost.c_str()) == 1 &&
                                         SSL_set_tlsext_host_name(pSsl, strHost.c_str()) == 1;
    if (!bNameSet) {
        m_strError = QStringLiteral("invalid host name for TLS: %1").arg(QString::fromStdString(strHost));
        return false;
    }
    return Handshake(false);
}

bool CTlsChannel::Accept(SOCKET socket, const std::string& strCertificateFile, const std::string& strKeyFile)
{
    ERR_clear_error();
    m_strError.clear();
    m_pImpl = std::make_unique<Impl>();
    SSL_CTX* pContext = SSL_CTX_new(TLS_server_method());
    m_pImpl->pContext = pContext;
    if (pContext == nullptr ||
        SSL_CTX_use_certificate_chain_file(pContext, strCertificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(pContext, strKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        m_strError = TakeErrorQueue();
        return false;
    }
    SSL* pSsl = SSL_new(pContext);
    m_pImpl->pSsl = pSsl;
    if (pSsl == nullptr || SSL_set_fd(pSsl, socket) != 1) {
        m_strError = TakeErrorQueue();
        return false;
    }
    return Handshake(true);
}

bool CTlsChannel::Handshake(bool bServer)
{
    int nResult;
    {
        CSigPipeGuard guard;
        nResult = bServer ? SSL_accept(m_pImpl->pSsl) : SSL_connect(m_pImpl->pSsl);
    }
    if (nResult != 1) {
        Fail(nResult);
        // For a client, a failed certificate check replaces whatever reason Fail took from the
        // queue.
        const long nVerify = SSL_get_verify_result(m_pImpl->pSsl);
        if (!bServer && nVerify != X509_V_OK)
            m_strError = QStringLiteral("certificate verify failed (%1)")
                             .arg(QString::fromUtf8(X509_verify_cert_error_string(nVerify)));
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("handshake failed");
        return false;
    }
    m_pImpl->bOpen = true;
    return true;
}

int CTlsChannel::Fail(int nResult)
{
    // errno is saved before SSL_get_error and TakeErrorQueue can change it.
    const int nErrno = errno;
    const int nError = SSL_get_error(m_pImpl->pSsl, nResult);
    m_strError.clear();
    switch (nError) {
    // A close alert from the peer gives 0 and sets no Winsock code; Receive hands that 0 on, and
    // Send turns it into 10058.
    case SSL_ERROR_ZERO_RETURN:
        ERR_clear_error();
        return 0;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        // A blocking socket only wants more when its time-out ran out.
        ERR_clear_error();
        WSASetLastError(WSAETIMEDOUT);
        return SOCKET_ERROR;
    case SSL_ERROR_SYSCALL:
        m_strError = TakeErrorQueue();
        // Send and Receive zero errno before the call, so here 0 means the peer dropped the
        // connection without a close alert, and not a leftover value.
        if (nErrno != 0) {
            // A receive time-out on a blocking socket shows up as EAGAIN and is reported as 10060,
            // the same as WANT_READ.
            WSASetLastError(nErrno == EAGAIN || nErrno == EWOULDBLOCK ? WSAETIMEDOUT
                                                                      : WsaErrorFromErrno(nErrno));
            return SOCKET_ERROR;
        }
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("connection closed during TLS");
        WSASetLastError(WSAECONNABORTED);
        return SOCKET_ERROR;
    default:
        m_strError = TakeErrorQueue();
        WSASetLastError(WSAECONNABORTED);
        return SOCKET_ERROR;
    }
}

int CTlsChannel::Send(const void* pData, int nLength)
{
    if (!m_pImpl->bOpen) {
        WSASetLastError(10057);
        return SOCKET_ERROR;
    }
    // A length of zero or less returns before SSL_write is reached.
    if (nLength <= 0)
        return 0;
    ERR_clear_error();
    errno = 0;
    int nResult;
    {
        CSigPipeGuard guard;
        nResult = SSL_write(m_pImpl->pSsl, pData, nLength);
    }
    if (nResult > 0)
        return nResult;
    if (Fail(nResult) == 0)
        WSASetLastError(10058); // the peer has closed the session
    return SOCKET_ERROR;
}

int CTlsChannel::Receive(void* pBuffer, int nLength)
{
    if (!m_pImpl->bOpen) {
        WSASetLastError(10057);
        return SOCKET_ERROR;
    }
    if (nLength <= 0)
        return 0;
    ERR_clear_error();
    errno = 0;
    int nResult;
    {
        CSigPipeGuard guard; // a read may have to answer the peer (key update)
        nResult = SSL_read(m_pImpl->pSsl, pBuffer, nLength);
    }
    if (nResult > 0)
        return nResult;
    return Fail(nResult);
}

void CTlsChannel::Shutdown()
{
    if (!m_pImpl->bOpen)
        return;
    CSigPipeGuard guard;
    // A single call sends the close alert without waiting for the peer's; its result and any
    // queued error are dropped, and after this Send and Receive fail with 10057.
    SSL_shutdown(m_pImpl->pSsl);
    ERR_clear_error();
    m_pImpl->bOpen = false;
}
