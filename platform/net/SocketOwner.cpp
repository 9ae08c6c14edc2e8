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

Lookup AskSockDiag(const TCP_CONNECTION_ENDS& ends, std::optional<std::uint32_t>& nOwner)
{
    const int nSocket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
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
    message.header.nlmsg_seq = 1;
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
    Lookup result = Lookup::NoAnswer;
    if (::sendto(nSocket, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof(kernel)) == static_cast<ssize_t>(sizeof(message))) {
        alignas(nlmsghdr) char buffer[8192];
        ssize_t nRead;
        do {
            nRead = ::recv(nSocket, buffer, sizeof(buffer), 0);
        } while (nRead < 0 && errno == EINTR);
        int nLength = static_cast<int>(nRead);
        for (auto* pHeader = reinterpret_cast<nlmsghdr*>(buffer); nRead > 0 && NLMSG_OK(pHeader, nLength);
             pHeader = NLMSG_NEXT(pHeader, nLength)) {
            if (pHeader->nlmsg_type == NLMSG_ERROR) {
                const auto* pError = static_cast<const nlmsgerr*>(NLMSG_DATA(pHeader));
                // ENOENT is also the answer when TCP's part of sock_diag is missing: /proc/net/tcp
                // tells the two apart.
                result = pError->error == -ENOENT ? Lookup::NotFound : Lookup::NoAnswer;
                break;
            }
            if (pHeader->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                pHeader->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* pFound = static_cast<const inet_diag_msg*>(NLMSG_DATA(pHeader));
            // An inode of 0: no process holds the socket any more, and the uid the kernel gives
            // for it then is root's.
            if (pFound->idiag_inode != 0)
                nOwner = pFound->idiag_uid;
            result = Lookup::Found;
            break;
        }
    }
    ::close(nSocket);
    return result;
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
    if (AskSockDiag(ends, nOwner) != Lookup::Found)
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
