#include "platform/net/SocketOwner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The answer of the kernel: found (with its owner, or none for an orphan), not found, or no answer
// (sock_diag is not there for TCP, or the request failed).
enum class Lookup
{
    Found,
    NotFound,
    NoAnswer,
};

// Whether sock_diag has ever found a TCP socket in this process: from then on its "not found" is
// believed, and /proc/net/tcp, which lists every socket of the system at each reading, is not read.
std::atomic<bool> g_bSockDiagFinds{false};

// One netlink socket per thread, kept open: a server asks for the owner of every connection it
// accepts, and a socket made and closed for each question would cost it as much again.
class CSockDiagSocket
{
public:
    ~CSockDiagSocket() { Close(); }
    int Get()
    {
        if (m_nSocket < 0)
            m_nSocket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        return m_nSocket;
    }
    // After an answer that did not come as expected: the next question gets a fresh socket, with
    // nothing of an older answer left in it.
    void Close()
    {
        if (m_nSocket >= 0)
            ::close(m_nSocket);
        m_nSocket = -1;
    }
    std::uint32_t NextSequence() { return ++m_nSequence; }

private:
    int m_nSocket = -1;
    std::uint32_t m_nSequence = 0;
};

thread_local CSockDiagSocket t_sockDiag;

Lookup AskSockDiag(const TCP_CONNECTION_ENDS& ends, std::optional<std::uint32_t>& nOwner)
{
    const int nSocket = t_sockDiag.Get();
    if (nSocket < 0)
        return Lookup::NoAnswer;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = t_sockDiag.NextSequence();
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    message.request.id.idiag_src[0] = htonl(ends.nLocalAddress);
    message.request.id.idiag_sport = htons(ends.nLocalPort);
    message.request.id.idiag_dst[0] = htonl(ends.nRemoteAddress);
    message.request.id.idiag_dport = htons(ends.nRemotePort);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(nSocket, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof(kernel)) != static_cast<ssize_t>(sizeof(message))) {
        t_sockDiag.Close();
        return Lookup::NoAnswer;
    }
    // The kernel answers while it takes the question, so the answer is there when sendto returns:
    // never wait for it.
    for (;;) {
        alignas(nlmsghdr) char buffer[8192];
        ssize_t nRead;
        do {
            nRead = ::recv(nSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
        } while (nRead < 0 && errno == EINTR);
        if (nRead <= 0) {
            t_sockDiag.Close();
            return Lookup::NoAnswer;
        }
        int nLength = static_cast<int>(nRead);
        for (auto* pHeader = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(pHeader, nLength);
             pHeader = NLMSG_NEXT(pHeader, nLength)) {
            // What is left of an earlier question is passed over.
            if (pHeader->nlmsg_seq != message.header.nlmsg_seq)
                continue;
            if (pHeader->nlmsg_type == NLMSG_ERROR) {
                const auto* pError = static_cast<const nlmsgerr*>(NLMSG_DATA(pHeader));
                // ENOENT is also the answer when TCP's part of sock_diag is missing: /proc/net/tcp
                // tells the two apart until sock_diag has found a socket once.
                return pError->error == -ENOENT ? Lookup::NotFound : Lookup::NoAnswer;
            }
            if (pHeader->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                pHeader->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return Lookup::NoAnswer;
            const auto* pFound = static_cast<const inet_diag_msg*>(NLMSG_DATA(pHeader));
            // An inode of 0: no process holds the socket any more, and the uid the kernel gives
            // for it then is root's.
            if (pFound->idiag_inode != 0)
                nOwner = pFound->idiag_uid;
            g_bSockDiagFinds.store(true, std::memory_order_relaxed);
            return Lookup::Found;
        }
    }
}

Lookup ReadProcNetTcp(const TCP_CONNECTION_ENDS& ends, std::optional<std::uint32_t>& nOwner)
{
    FILE* pFile = std::fopen("/proc/net/tcp", "re");
    if (!pFile)
        return Lookup::NoAnswer;
    // The addresses as the kernel prints them: the 4 bytes as they lie in memory, read as a number.
    const unsigned nLocal = htonl(ends.nLocalAddress);
    const unsigned nRemote = htonl(ends.nRemoteAddress);
    char line[512];
    Lookup result = Lookup::NotFound;
    // The title line first.
    if (!std::fgets(line, sizeof(line), pFile))
        result = Lookup::NoAnswer;
    while (result == Lookup::NotFound && std::fgets(line, sizeof(line), pFile)) {
        unsigned nLineLocal = 0, nLinePort = 0, nLineRemote = 0, nLineRemotePort = 0, nState = 0, nUid = 0;
        unsigned long nInode = 0;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu", &nLineLocal,
                        &nLinePort, &nLineRemote, &nLineRemotePort, &nState, &nUid, &nInode) != 7)
            continue;
        if (nLineLocal != nLocal || nLinePort != ends.nLocalPort || nLineRemote != nRemote ||
            nLineRemotePort != ends.nRemotePort)
            continue;
        if (nInode != 0)
            nOwner = nUid;
        result = Lookup::Found;
    }
    std::fclose(pFile);
    return result;
}

} // namespace

std::optional<TCP_CONNECTION_ENDS> GetConnectionEnds(SOCKET socket)
{
    sockaddr_in local{}, remote{};
    socklen_t nLocalSize = sizeof(local), nRemoteSize = sizeof(remote);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &nLocalSize) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &nRemoteSize) != 0 ||
        local.sin_family != AF_INET || remote.sin_family != AF_INET)
        return std::nullopt;
    return TCP_CONNECTION_ENDS{ntohl(local.sin_addr.s_addr), ntohs(local.sin_port),
                               ntohl(remote.sin_addr.s_addr), ntohs(remote.sin_port)};
}

std::optional<std::uint32_t> GetLocalSocketOwner(std::uint32_t nAddress, std::uint16_t nPort,
                                                 std::uint32_t nPeerAddress, std::uint16_t nPeerPort)
{
    const TCP_CONNECTION_ENDS ends{nAddress, nPort, nPeerAddress, nPeerPort};
    std::optional<std::uint32_t> nOwner;
    const Lookup lookup = AskSockDiag(ends, nOwner);
    if (lookup == Lookup::NoAnswer ||
        (lookup == Lookup::NotFound && !g_bSockDiagFinds.load(std::memory_order_relaxed)))
        ReadProcNetTcp(ends, nOwner);
    return nOwner;
}

std::string AccountName(std::uint32_t nUid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* pEntry = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(nUid), &entry, buffer.data(), buffer.size(), &pEntry) == 0 &&
        pEntry && pEntry->pw_name && *pEntry->pw_name)
        return pEntry->pw_name;
    return std::to_string(nUid);
}
