// datagram network layer: the records shared by the host and interface drivers (drivers, interfaces, addresses)
#pragma once
#include <cstdint>

namespace morva {

struct net_iface_t;

// Interface state bits.
enum : uint32_t {
    NET_IFACE_CONNECTED = 1,
    NET_IFACE_BOUND = 2,
    NET_IFACE_OPEN = 4,
};

// "No port" of sockets and packets.
constexpr uint16_t NET_NO_PORT = 0xFFFF;

// One piece of data to send.
struct net_piece_t {
    const void* data;
    uint32_t length;
};

// An address made by an interface: the interface, a reference count (0 when made; the
// last holder to let go returns it to the interface), and the transport's own address,
// which a driver keeps behind these fields.
struct net_addr_t {
    net_iface_t* iface;
    uint32_t references;
};

// A driver record, registered with the host under a key: its name, the factory that
// makes one interface object and the release that frees it.
struct net_driver_t {
    const char* name;
    net_iface_t* (*factory)();
    void (*release)(net_iface_t* iface);
};

// One opened transport. The base answers as a driver that implements nothing.
struct net_iface_t {
    virtual ~net_iface_t() {}
    // Opens the transport (state bit 4).
    virtual int32_t create() { return -1; }
    // Closes it (clears state bit 4).
    virtual int32_t destroy() { return -1; }
    virtual int32_t ioctl(int32_t, int32_t) { return -1; }
    // Fills an address from a text and a port.
    virtual int32_t set(net_addr_t*, const char*, uint16_t) { return -1; }
    virtual int32_t connect(net_addr_t*) { return -1; }
    virtual int32_t bind(net_addr_t*) { return -1; }
    // Sends one datagram; the bytes sent or a failure.
    virtual int32_t send(net_addr_t*, const void*, uint32_t) { return -1; }
    // Receives one datagram into buffer, giving its sender; the bytes, 0 for none, -1.
    virtual int32_t recv(net_addr_t**, void*, uint32_t) { return -1; }
    // The address as text, valid until the next call.
    virtual const char* address_text(net_addr_t*) { return nullptr; }
    // A new address of this interface (counted), or none; saddr_free returns it.
    virtual net_addr_t* saddr_alloc() { return nullptr; }
    virtual void saddr_free(net_addr_t*) {}
    // Whether data sent through it stay inside this program.
    virtual bool is_local() { return false; }

    uint32_t state = 0;
    uint32_t address_count = 0;          // addresses made and not yet returned
    const net_driver_t* driver = nullptr;  // set by the host: the driver that made it
    uint32_t key = 0;
};

}  // namespace morva
