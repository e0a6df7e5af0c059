// network process: the host's datagram layer of drivers, interfaces, sockets and fragment chains
#pragma once
#include <cstdint>
#include <new>

#include "host_api/net_records.h"
#include "mvcore/collections/block_pool.h"
#include "mvshared/process/vprocess.h"

namespace morva {

// Bytes of payload in one fragment.
constexpr uint32_t NET_FRAGMENT_BYTES = 128;
// A datagram is assembled in a buffer of this size: the header and the payload.
constexpr uint32_t NET_DATAGRAM_MAX = 10240;
constexpr uint32_t NET_HEADER_SIZE = 7;
// The largest payload a packet may carry.
constexpr uint32_t NET_PAYLOAD_MAX = NET_DATAGRAM_MAX - NET_HEADER_SIZE;

// Socket flags.
enum : uint32_t {
    NET_SOCK_CONNECTED = 1,
    NET_SOCK_BOUND = 2,
};

// One fragment of a packet; the first fragment stands for the packet.
struct net_fragment_t {
    uint8_t data[NET_FRAGMENT_BYTES];
    uint16_t total;  // payload length in the first fragment, NET_NO_PORT in the others
    uint16_t used;   // bytes used in this fragment
    net_fragment_t* next;
    net_addr_t* address;  // counted
    uint16_t port;
    uint16_t uses;
    net_fragment_t* next_packet;  // the packet list it is queued in
};

// A queue of packets in order.
struct net_packet_list_t {
    net_fragment_t* first = nullptr;
    net_fragment_t* last = nullptr;
    uint32_t count = 0;
};

struct net_sock_t {
    uint16_t local_port = NET_NO_PORT;
    uint16_t dest_port = NET_NO_PORT;
    net_addr_t* address = nullptr;  // counted
    uint32_t flags = 0;
    net_packet_list_t received;
    net_packet_list_t first_send;
    net_packet_list_t second_send;
    net_sock_t* prev = nullptr;  // the process's socket list
    net_sock_t* next = nullptr;
};

// An interface whose addresses are records of type A: it makes them counted, frees
// only the ones it made, and refuses addresses made by another interface.
template <class A>
class net_iface_of_t : public net_iface_t {
public:
    net_addr_t* saddr_alloc() override
    {
        auto* a = new (std::nothrow) A{};
        if (!a)
            return nullptr;
        a->iface = this;
        ++address_count;
        return a;
    }

    void saddr_free(net_addr_t* address) override
    {
        if (A* a = own(address)) {
            delete a;
            --address_count;
        }
    }

protected:
    A* own(net_addr_t* address) const
    {
        return address && address->iface == this ? static_cast<A*>(address) : nullptr;
    }
};

// The process that owns the layer. Every live socket, allocated interface, listed
// interface and fragment holds it. The host's start-up creates none: whoever uses the
// layer creates it, and the net_ functions refuse to work without it.
class net_process_t : public vprocess_t {
public:
    net_process_t();
    ~net_process_t() override;

    // The process the net_ functions work in, or null.
    static net_process_t* current();

    bool register_driver(net_driver_t* driver, uint32_t key);
    const net_driver_t* find_driver(uint32_t key) const;
    unsigned driver_count() const { return m_driver_count; }

    // Fragments, each holding the process.
    net_fragment_t* alloc_fragment();
    void free_fragment(net_fragment_t* fragment);

    void add_socket(net_sock_t* socket);
    void remove_socket(net_sock_t* socket);
    // The socket bound to that local port, or null.
    net_sock_t* find_socket(uint16_t local_port) const;

    bool add_iface(net_iface_t* iface);
    bool remove_iface(net_iface_t* iface);
    unsigned iface_count() const { return m_iface_count; }

private:
    struct driver_entry_t {
        uint32_t key;
        net_driver_t* driver;
    };

    driver_entry_t* m_drivers = nullptr;
    unsigned m_driver_count = 0;
    bmem_manager_t m_fragments;
    net_sock_t* m_sockets = nullptr;
    net_iface_t** m_ifaces = nullptr;
    unsigned m_iface_count = 0;
};

// Holds an address (one reference more).
void net_addr_hold(net_addr_t* address);
// Lets go of an address: at the last reference its interface takes it back.
void net_addr_drop(net_addr_t* address);

// Builds a packet of the pieces for the given port and address (a reference is taken)
// and appends it to the socket's receive list, as a datagram that arrived. False
// (reported) when the payload is too large or no fragment can be had.
bool net_sock_receive(net_sock_t* socket, const net_piece_t* pieces, uint32_t count, uint16_t port,
                      net_addr_t* address);

// The drivers of the host: a udp interface over IPv4 datagram sockets, an ipx interface
// whose transport this platform lacks (its create fails), and a loopback interface that
// keeps data inside the program.
extern net_driver_t net_udp_driver;
extern net_driver_t net_ipx_driver;
extern net_driver_t net_loopback_driver;

}  // namespace morva
