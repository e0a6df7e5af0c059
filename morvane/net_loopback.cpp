// loopback network driver: an interface whose data stay inside the program
#include <new>

#include "morvane/net_process.h"

namespace morva {

namespace {

struct loop_addr_t : net_addr_t {
    uint16_t port;
};

// Only state bits change; sending takes every byte and nothing ever arrives, since
// sockets deliver to each other directly through a local interface.
class loopback_iface_t : public net_iface_of_t<loop_addr_t> {
public:
    int32_t create() override
    {
        state |= NET_IFACE_OPEN;
        return 0;
    }
    int32_t destroy() override
    {
        state &= ~NET_IFACE_OPEN;
        return 0;
    }
    int32_t ioctl(int32_t, int32_t) override { return -1; }
    int32_t set(net_addr_t* address, const char*, uint16_t port) override
    {
        loop_addr_t* a = own(address);
        if (!a)
            return -1;
        a->port = port;
        return 0;
    }
    int32_t connect(net_addr_t*) override
    {
        state |= NET_IFACE_CONNECTED;
        return 0;
    }
    int32_t bind(net_addr_t*) override
    {
        state |= NET_IFACE_BOUND;
        return 0;
    }
    int32_t send(net_addr_t*, const void*, uint32_t length) override { return int32_t(length); }
    int32_t recv(net_addr_t** out, void*, uint32_t) override
    {
        if (out)
            *out = nullptr;
        return 0;
    }
    const char* address_text(net_addr_t*) override { return "loop"; }
    bool is_local() override { return true; }

};

net_iface_t* loopback_factory()
{
    return new (std::nothrow) loopback_iface_t;
}

void loopback_release(net_iface_t* iface)
{
    delete iface;
}

}  // namespace

net_driver_t net_loopback_driver = {"loopback", loopback_factory, loopback_release};

}  // namespace morva
