// ipx network driver: the interface whose transport this platform does not carry, so opening it fails
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "morvane/net_process.h"
#include "mvcore/messages.h"
#include "platform/net/net.h"

namespace morva {

namespace {

struct ipx_addr_t : net_addr_t {
    uint8_t network[4];
    uint8_t node[6];
    uint16_t port;
};

// Twelve hexadecimal digits, pairs optionally separated by ':' or '-'.
bool parse_node(const char* text, uint8_t node[6])
{
    for (unsigned i = 0; i < 6; ++i) {
        if (i && (*text == ':' || *text == '-'))
            ++text;
        if (!isxdigit(uint8_t(text[0])) || !isxdigit(uint8_t(text[1])))
            return false;
        unsigned byte = 0;
        sscanf(text, "%2x", &byte);
        node[i] = uint8_t(byte);
        text += 2;
    }
    return *text == 0;
}

// Every operation that needs the transport finds it closed: create reports the
// platform's refusal, bind and connect fail, send and receive move nothing.
class ipx_iface_t : public net_iface_of_t<ipx_addr_t> {
public:
    int32_t create() override
    {
        int code = 0;
        plat::net_socket_t* socket = plat::net_ipx_open(&code);
        if (!socket) {
            error("[ipx] network error (WSAError %d)", code);
            return -1;
        }
        plat::net_close(socket);  // never reached on this platform
        return -1;
    }

    int32_t destroy() override
    {
        state &= ~NET_IFACE_OPEN;
        return 0;
    }

    int32_t ioctl(int32_t, int32_t) override { return -1; }

    // "any" is the zero node, "bcast" the all-ones node, anything else a node address;
    // the network number is 0.
    int32_t set(net_addr_t* address, const char* text, uint16_t port) override
    {
        ipx_addr_t* a = own(address);
        if (!a)
            return -1;
        uint8_t node[6];
        if (!text || strcmp(text, "any") == 0)
            memset(node, 0, sizeof node);
        else if (strcmp(text, "bcast") == 0)
            memset(node, 0xFF, sizeof node);
        else if (!parse_node(text, node)) {
            error("[ipx] '%s' is not a node address", text);
            return -1;
        }
        memset(a->network, 0, sizeof a->network);
        memcpy(a->node, node, sizeof node);
        a->port = port;
        return 0;
    }

    int32_t connect(net_addr_t* address) override
    {
        if (!(state & NET_IFACE_OPEN) || !own(address))
            return -1;
        state |= NET_IFACE_CONNECTED;
        return 0;
    }

    int32_t bind(net_addr_t*) override { return -1; }
    int32_t send(net_addr_t*, const void*, uint32_t) override { return 0; }

    int32_t recv(net_addr_t** out, void*, uint32_t) override
    {
        if (out)
            *out = nullptr;
        return 0;
    }

    const char* address_text(net_addr_t* address) override
    {
        ipx_addr_t* a = own(address);
        if (!a)
            return nullptr;
        unsigned network = (unsigned(a->network[0]) << 24) | (unsigned(a->network[1]) << 16) |
                           (unsigned(a->network[2]) << 8) | a->network[3];
        snprintf(m_text, sizeof m_text, "%.4x:%.2x%.2x%.2x%.2x%.2x%.2x:%d", network, a->node[0], a->node[1],
                 a->node[2], a->node[3], a->node[4], a->node[5], int(a->port));
        return m_text;
    }

    bool is_local() override { return false; }

private:
    char m_text[40];
};

net_iface_t* ipx_factory()
{
    return new (std::nothrow) ipx_iface_t;
}

void ipx_release(net_iface_t* iface)
{
    delete iface;
}

}  // namespace

net_driver_t net_ipx_driver = {"ipx", ipx_factory, ipx_release};

}  // namespace morva
