// udp network driver: interfaces over IPv4 datagram sockets of the platform
#include <cstdio>
#include <cstring>
#include <new>

#include "morvane/net_process.h"
#include "mvcore/messages.h"
#include "platform/net/net.h"

namespace morva {

namespace {

// Carries datagrams over one platform socket per interface, with addresses held as an IPv4 number
// and a port. An interface must be opened with create before it can bind, connect or send, and it
// receives only once it is bound too; the state bits record this. Connecting is purely local: it
// stores a peer, and recv drops what other senders send. A received datagram comes with a newly
// made address for its sender, which passes to the caller or is freed on the spot.
struct udp_addr_t : net_addr_t {
    plat::net_ipv4_t endpoint{plat::net_ipv4_loopback, 0};  // addresses start on the loopback
};

// "a.b.c.d" with four numbers of 0 to 255 and nothing else.
bool parse_dotted(const char* text, uint32_t* address)
{
    unsigned part[4];
    int end = 0;
    if (sscanf(text, "%3u.%3u.%3u.%3u%n", &part[0], &part[1], &part[2], &part[3], &end) != 4 || text[end])
        return false;
    // Three digits still allow values up to 999, so the range is tested separately.
    for (unsigned p : part)
        if (p > 255)
            return false;
    *address = (part[0] << 24) | (part[1] << 16) | (part[2] << 8) | part[3];
    return true;
}

class udp_iface_t : public net_iface_of_t<udp_addr_t> {
public:
    // destroy() sets the pointer to null after closing, so a socket closed there is not closed a
    // second time here.
    ~udp_iface_t() override { plat::net_close(m_socket); }

    int32_t create() override
    {
        // A repeated create keeps the socket that is already open.
        if (state & NET_IFACE_OPEN)
            return 0;
        int code = 0;
        m_socket = plat::net_udp_open(&code);
        if (!m_socket) {
            error("[udp] network error (%s)", plat::net_error_text(code));
            return -1;
        }
        // The permission belongs to the socket, so a new one starts without it.
        m_broadcast = false;
        state |= NET_IFACE_OPEN;
        return 0;
    }

    int32_t destroy() override
    {
        if (state & NET_IFACE_OPEN) {
            plat::net_close(m_socket);
            m_socket = nullptr;
        }
        state &= ~NET_IFACE_OPEN;
        return 0;
    }

    int32_t ioctl(int32_t, int32_t) override { return -1; }

    // "any", "loop", "bcast" or a dotted address; no text means the loopback address.
    int32_t set(net_addr_t* address, const char* text, uint16_t port) override
    {
        // own() gives null for an address made by another interface, so the cast to udp_addr_t is
        // never applied to a foreign record.
        udp_addr_t* a = own(address);
        if (!a)
            return -1;
        uint32_t ip = plat::net_ipv4_loopback;
        if (!text || !text[0] || strcmp(text, "loop") == 0)
            ip = plat::net_ipv4_loopback;
        else if (strcmp(text, "any") == 0)
            ip = plat::net_ipv4_any;
        else if (strcmp(text, "bcast") == 0)
            ip = plat::net_ipv4_broadcast;
        else if (!parse_dotted(text, &ip)) {
            // The endpoint is written only after the text is accepted, so a bad text leaves the
            // address unchanged.
            error("[udp] '%s' is not an address", text);
            return -1;
        }
        a->endpoint = plat::net_ipv4_t{ip, port};
        return 0;
    }

    // Datagrams from any other sender are refused while connected.
    int32_t connect(net_addr_t* address) override
    {
        udp_addr_t* a = own(address);
        if (!(state & NET_IFACE_OPEN) || !a)
            return -1;
        // The endpoint is copied, so the caller may change or free the address afterwards without
        // moving the peer.
        m_peer = a->endpoint;
        state |= NET_IFACE_CONNECTED;
        return 0;
    }

    int32_t bind(net_addr_t* address) override
    {
        udp_addr_t* a = own(address);
        if (!(state & NET_IFACE_OPEN) || !a)
            return -1;
        message("[udp] socket bound to (%s)", address_text(a));
        int code = 0;
        if (!plat::net_udp_bind(m_socket, a->endpoint, &code)) {
            error("[udp] network error (%s)", plat::net_error_text(code));
            return -1;
        }
        // recv returns 0 until this bit is set.
        state |= NET_IFACE_BOUND;
        return 0;
    }

    int32_t send(net_addr_t* address, const void* data, uint32_t length) override
    {
        udp_addr_t* a = own(address);
        // A closed interface reports 0 bytes sent, while a bad address or missing data reports -1.
        if (!(state & NET_IFACE_OPEN))
            return 0;
        if (!a || (length && !data))
            return -1;
        int code = 0;
        // Broadcast is allowed only for a destination the caller made a broadcast address.
        if (a->endpoint.address == plat::net_ipv4_broadcast && !m_broadcast) {
            if (!plat::net_udp_allow_broadcast(m_socket, &code)) {
                error("[udp] network send error: %s", plat::net_error_text(code));
                return -1;
            }
            // Remembered so that the platform is asked once per socket, not for every broadcast.
            m_broadcast = true;
        }
        int32_t sent = plat::net_udp_sendto(m_socket, a->endpoint, data, length, &code);
        if (sent < 0)
            error("[udp] network send error: %s", plat::net_error_text(code));
        return sent;
    }

    // One datagram that fits the buffer. While connected, datagrams of other senders are
    // dropped; a datagram larger than the buffer is dropped with a message.
    int32_t recv(net_addr_t** out, void* buffer, uint32_t size) override
    {
        // Cleared first, so each early return leaves the caller with a null address.
        if (out)
            *out = nullptr;
        if ((state & (NET_IFACE_OPEN | NET_IFACE_BOUND)) != (NET_IFACE_OPEN | NET_IFACE_BOUND))
            return 0;
        if (size && !buffer)
            return -1;
        int code = 0;
        int32_t waiting = plat::net_pending(m_socket, &code);
        if (waiting < 0) {
            // A negative result with code 0 means that nothing is waiting, which is no error.
            if (code == 0)
                return 0;
            error("[udp] network error (FIONREAD): %s", plat::net_error_text(code));
            state &= ~NET_IFACE_OPEN;
            return -1;
        }
        // Made before the receive because the platform writes the sender's endpoint into it. Every
        // path below must free it or hand it out.
        auto* from = static_cast<udp_addr_t*>(saddr_alloc());
        if (!from)
            return -1;
        int32_t full = 0;
        int32_t got = plat::net_udp_recvfrom(m_socket, buffer, size, &full, &from->endpoint, &code);
        if (got < 0) {
            if (code == 0) {  // taken by nobody else, but gone
                saddr_free(from);
                return 0;
            }
            // The text is made from the address, so the message comes before the address is freed.
            error("[udp] i/o error (%s - %s)", address_text(from), plat::net_error_text(code));
            saddr_free(from);
            state &= ~NET_IFACE_OPEN;
            return -1;
        }
        if ((state & NET_IFACE_CONNECTED) &&
            (from->endpoint.address != m_peer.address || from->endpoint.port != m_peer.port)) {
            verbose("[udp] datagram from (%s) ignored: not the connected peer", address_text(from));
            saddr_free(from);
            return 0;
        }
        // full is the datagram's real size and got the bytes stored: 1500 against 1024 returns -1,
        // and the datagram is not kept for a larger buffer.
        if (full > got) {
            error("[udp] datagram of %d bytes from (%s) does not fit %u bytes; dropped", full, address_text(from),
                  size);
            saddr_free(from);
            return -1;
        }
        // Without an out pointer the payload is still in the buffer and its length is returned;
        // only the sender is lost.
        if (got == 0 || !out) {  // an empty datagram carries nothing to hand out
            saddr_free(from);
            return got;
        }
        *out = from;
        // The address now belongs to the caller, who gives it back to this interface.
        return got;
    }

    const char* address_text(net_addr_t* address) override
    {
        udp_addr_t* a = own(address);
        if (!a)
            return nullptr;
        uint32_t ip = a->endpoint.address;
        // The top byte is the first number, the same order parse_dotted builds: 0x0A000001 prints
        // as 10.0.0.1. The text stays valid only until the next call on this interface.
        snprintf(m_text, sizeof m_text, "%u.%u.%u.%u:%d", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF,
                 int(a->endpoint.port));
        return m_text;
    }

    bool is_local() override { return false; }

private:
    plat::net_socket_t* m_socket = nullptr;
    // Meaningful only while NET_IFACE_CONNECTED is set.
    plat::net_ipv4_t m_peer{};
    bool m_broadcast = false;
    char m_text[32];
};

net_iface_t* udp_factory()
{
    // Running out of memory gives null instead of an exception, and net_iface_alloc passes that
    // null on.
    return new (std::nothrow) udp_iface_t;
}

void udp_release(net_iface_t* iface)
{
    // The destructor is virtual, so deleting through the base type also closes the socket.
    delete iface;
}

}  // namespace

net_driver_t net_udp_driver = {"udp", udp_factory, udp_release};

}  // namespace morva
