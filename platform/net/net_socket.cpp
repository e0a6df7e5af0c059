// platform datagram sockets: IPv4 UDP over BSD sockets, and the IPX family this platform does not carry
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

// Carries IPv4 datagrams over BSD sockets, each net_socket_t owning one non-blocking descriptor
// from net_udp_open until net_close. Callers keep endpoints in host order; to_native and
// from_native convert at the edge of the system calls. Failures are reported through errno copies,
// but the two receiving calls turn an empty queue into error 0, so a polling caller can tell it
// from a real fault. Apart from net_close, the calls that take a socket use the pointer unchecked,
// so it must not be null.
struct net_socket_t {
    int fd;
};

namespace {

sockaddr_in to_native(const net_ipv4_t& endpoint)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(endpoint.port);
    a.sin_addr.s_addr = htonl(endpoint.address);
    return a;
}

net_ipv4_t from_native(const sockaddr_in& a)
{
    return net_ipv4_t{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// The result is false in every case, so a bool call can end in "== 0 || fail(error)". It must run
// straight after the failing call, before anything else can change errno.
bool fail(int* error)
{
    if (error)
        *error = errno;
    return false;
}

}  // namespace

net_socket_t* net_udp_open(int* error)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        fail(error);
        return nullptr;
    }
    auto* s = new (std::nothrow) net_socket_t{fd};
    if (!s) {
        // Nothing owns the descriptor yet, so it is closed here or it would leak. ENOMEM is given
        // outright because errno need not describe a failed nothrow new.
        close(fd);
        if (error)
            *error = ENOMEM;
    }
    return s;
}

net_socket_t* net_ipx_open(int* error)
{
    if (error)
        *error = EAFNOSUPPORT;
    return nullptr;
}

void net_close(net_socket_t* socket)
{
    if (!socket)
        return;
    close(socket->fd);
    delete socket;
}

bool net_udp_allow_broadcast(net_socket_t* socket, int* error)
{
    int on = 1;
    return setsockopt(socket->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 || fail(error);
}

bool net_udp_bind(net_socket_t* socket, const net_ipv4_t& local, int* error)
{
    sockaddr_in a = to_native(local);
    return bind(socket->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 || fail(error);
}

bool net_udp_local(net_socket_t* socket, net_ipv4_t* local, int* error)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getsockname(socket->fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return fail(error);
    *local = from_native(a);
    return true;
}

int32_t net_udp_sendto(net_socket_t* socket, const net_ipv4_t& to, const void* data, uint32_t length, int* error)
{
    sockaddr_in a = to_native(to);
    ssize_t n = sendto(socket->fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (n < 0) {
        fail(error);
        return -1;
    }
    return int32_t(n);
}

int32_t net_pending(net_socket_t* socket, int* error)
{
    // The size of the next datagram, without taking it.
    ssize_t n = recv(socket->fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (n < 0) {
        if (error)
            *error = (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : errno;
        return -1;
    }
    return int32_t(n);
}

int32_t net_udp_recvfrom(net_socket_t* socket, void* buffer, uint32_t size, int32_t* full, net_ipv4_t* from,
                         int* error)
{
    sockaddr_in a{};
    socklen_t address_size = sizeof a;
    // MSG_TRUNC makes the result the datagram's real length even when the buffer is smaller.
    ssize_t n = recvfrom(socket->fd, buffer, size, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a),
                         &address_size);
    if (n < 0) {
        if (error)
            *error = (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : errno;
        return -1;
    }
    if (full)
        *full = int32_t(n);
    if (from)
        *from = from_native(a);
    // With size 512 and a waiting datagram of 700 bytes, *full is 700 and the answer is 512; the
    // other 188 bytes are gone, as a datagram is taken whole.
    return int32_t(size_t(n) < size ? size_t(n) : size);
}

const char* net_error_text(int error)
{
    return strerror(error);
}

}  // namespace plat
