// platform datagram sockets: IPv4 UDP over BSD sockets, and the IPX family this platform does not carry
#pragma once
#include <cstdint>

namespace plat {

// An open datagram socket; it holds the operating system's descriptor and nothing else.
struct net_socket_t;

// An IPv4 endpoint: address and port in host order (127.0.0.1 is 0x7F000001).
struct net_ipv4_t {
    uint32_t address;
    uint16_t port;
};

constexpr uint32_t net_ipv4_any = 0;
constexpr uint32_t net_ipv4_loopback = 0x7F000001u;
constexpr uint32_t net_ipv4_broadcast = 0xFFFFFFFFu;

// Opens a non-blocking IPv4 datagram socket; null with the error number in *error.
// Broadcast stays off until net_udp_allow_broadcast.
net_socket_t* net_udp_open(int* error);
// Opens an IPX datagram socket: this platform has no IPX transport, so the answer is
// always null with the error number of an unsupported address family.
net_socket_t* net_ipx_open(int* error);
void net_close(net_socket_t* socket);

// Lets the socket send to broadcast addresses.
bool net_udp_allow_broadcast(net_socket_t* socket, int* error);
bool net_udp_bind(net_socket_t* socket, const net_ipv4_t& local, int* error);
// The local endpoint a socket is bound to.
bool net_udp_local(net_socket_t* socket, net_ipv4_t* local, int* error);
// The bytes sent, or -1 with *error.
int32_t net_udp_sendto(net_socket_t* socket, const net_ipv4_t& to, const void* data, uint32_t length, int* error);
// The size of the next waiting datagram (it may be 0), or -1 with *error, which is 0
// when nothing is waiting.
int32_t net_pending(net_socket_t* socket, int* error);
// Receives the next datagram: the bytes copied (at most size), its full length in
// *full (larger than the copy when it did not fit) and its sender; -1 with *error,
// which is 0 when nothing was waiting.
int32_t net_udp_recvfrom(net_socket_t* socket, void* buffer, uint32_t size, int32_t* full, net_ipv4_t* from,
                         int* error);

// The system's text for an error number.
const char* net_error_text(int error);

}  // namespace plat
