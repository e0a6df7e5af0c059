// network process: the driver registry, the interface list and the net_iface_ functions of the host
#include "morvane/net_process.h"

#include <cstdlib>
#include <new>

#include "host_api/host_api_exports.h"
#include "mvcore/collections/list_links.h"
#include "mvcore/messages.h"

using namespace morva;

namespace morva {

namespace {

// Keeps the one current network process and, through it, growing arrays of registered drivers and
// listed interfaces, a list of sockets and a fragment pool. A host call fetches the process
// through need_process, finds a driver by key and has its factory make the interface; later calls
// go straight to that interface's virtual methods. Live objects hold the process with lock and
// give it back with unlock, so each successful allocation or listing needs its matching release.
// Addresses are counted separately and return to the interface that made them.
net_process_t* g_net = nullptr;

// The process the net_ functions need; its absence is reported.
net_process_t* need_process(const char* function)
{
    if (!g_net)
        error("[net] %s: there is no network process", function);
    return g_net;
}

}  // namespace

net_process_t::net_process_t() : vprocess_t(0)
{
    set_name("net");
    m_fragments.set_pars(sizeof(net_fragment_t), 32);
    // Only the first process becomes current; one made while another exists leaves g_net alone,
    // and the destructor clears it only for its own process.
    if (!g_net)
        g_net = this;
}

net_process_t::~net_process_t()
{
    if (g_net == this)
        g_net = nullptr;
    // Just the two arrays of pointers are freed; the drivers and interfaces they point to are not
    // deleted here.
    free(m_drivers);
    free(m_ifaces);
}

net_process_t* net_process_t::current()
{
    return g_net;
}

bool net_process_t::register_driver(net_driver_t* driver, uint32_t key)
{
    // The result goes to a separate pointer because a failed realloc leaves the old array valid
    // and still in use.
    auto* grown = static_cast<driver_entry_t*>(realloc(m_drivers, (m_driver_count + 1) * sizeof(driver_entry_t)));
    if (!grown) {
        error("no memory to register device (%s)", driver->name);
        return false;
    }
    m_drivers = grown;
    m_drivers[m_driver_count++] = driver_entry_t{key, driver};
    message("registering device (%s)", driver->name);
    return true;
}

// Keys are not checked for duplicates on registration, so the earliest driver registered under a
// key wins.
const net_driver_t* net_process_t::find_driver(uint32_t key) const
{
    for (unsigned i = 0; i < m_driver_count; ++i)
        if (m_drivers[i].key == key)
            return m_drivers[i].driver;
    return nullptr;
}

net_fragment_t* net_process_t::alloc_fragment()
{
    auto* fragment = static_cast<net_fragment_t*>(m_fragments.alloc());
    // The hold is taken only for a fragment really obtained, which keeps it paired with the unlock
    // in free_fragment.
    if (fragment)
        lock();
    return fragment;
}

void net_process_t::free_fragment(net_fragment_t* fragment)
{
    m_fragments.free(fragment);
    unlock();
}

void net_process_t::add_socket(net_sock_t* socket)
{
    list_links::chain_t<&net_sock_t::prev, &net_sock_t::next>::push_front(m_sockets, socket);
}

void net_process_t::remove_socket(net_sock_t* socket)
{
    list_links::chain_t<&net_sock_t::prev, &net_sock_t::next>::unlink_head(m_sockets, socket);
}

net_sock_t* net_process_t::find_socket(uint16_t local_port) const
{
    // Unbound sockets carry NET_NO_PORT as their local port, so without this test the search would
    // return one of them.
    if (local_port == NET_NO_PORT)
        return nullptr;
    for (net_sock_t* socket = m_sockets; socket; socket = socket->next)
        if (socket->local_port == local_port)
            return socket;
    return nullptr;
}

bool net_process_t::add_iface(net_iface_t* iface)
{
    auto* grown = static_cast<net_iface_t**>(realloc(m_ifaces, (m_iface_count + 1) * sizeof(net_iface_t*)));
    if (!grown)
        return false;
    m_ifaces = grown;
    m_ifaces[m_iface_count++] = iface;
    // A listing is a hold of its own, on top of the one net_iface_alloc took.
    lock();
    return true;
}

bool net_process_t::remove_iface(net_iface_t* iface)
{
    for (unsigned i = 0; i < m_iface_count; ++i) {
        if (m_ifaces[i] != iface)
            continue;
        // Closes the gap and keeps the order: removing B from A, B, C moves C to index 1 and
        // leaves a count of 2.
        for (unsigned j = i + 1; j < m_iface_count; ++j)
            m_ifaces[j - 1] = m_ifaces[j];
        --m_iface_count;
        unlock();
        return true;
    }
    return false;
}

void net_addr_hold(net_addr_t* address)
{
    if (address)
        ++address->references;
}

void net_addr_drop(net_addr_t* address)
{
    if (!address)
        return;
    // A count of 2 falls to 1 and the address stays; 1 falls to 0 and it is freed; a count already
    // at 0 is not decremented and is freed too.
    if (address->references > 0 && --address->references > 0)
        return;
    if (address->iface)
        address->iface->saddr_free(address);
}

}  // namespace morva

// The interface functions of the host.

bool net_iface_register(net_driver_t* driver, uint32_t key)
{
    net_process_t* net = need_process("net_iface_register");
    // Both functions are required here because net_iface_alloc and net_iface_free call them
    // without a test.
    if (!net || !driver || !driver->factory || !driver->release)
        return false;
    return net->register_driver(driver, key);
}

net_iface_t* net_iface_alloc(uint32_t key)
{
    net_process_t* net = need_process("net_iface_alloc");
    if (!net)
        return nullptr;
    const net_driver_t* driver = net->find_driver(key);
    if (!driver)
        return nullptr;
    net_iface_t* iface = driver->factory();
    if (!iface)
        return nullptr;
    // The driver is remembered so that net_iface_free releases the interface through the same
    // driver that made it.
    iface->driver = driver;
    iface->key = key;
    net->lock();
    return iface;
}

void net_iface_free(net_iface_t* iface)
{
    if (!iface || !iface->driver)
        return;
    net_process_t* net = need_process("net_iface_free");
    iface->driver->release(iface);
    if (net)
        net->unlock();
}

void net_iface_add(net_iface_t* iface)
{
    net_process_t* net = need_process("net_iface_add");
    if (net && iface && !net->add_iface(iface))
        error("[net] no memory to list an interface");
}

void net_iface_del(net_iface_t* iface)
{
    net_process_t* net = need_process("net_iface_del");
    if (net && iface)
        net->remove_iface(iface);
}

int32_t net_iface_create(net_iface_t* iface)
{
    return iface ? iface->create() : -1;
}

int32_t net_iface_destroy(net_iface_t* iface)
{
    return iface ? iface->destroy() : -1;
}

int32_t net_iface_ioctl(net_iface_t* iface, int32_t a, int32_t b)
{
    return iface ? iface->ioctl(a, b) : -1;
}

int32_t net_iface_set(net_iface_t* iface, net_addr_t* address, const char* text, uint16_t port)
{
    return iface ? iface->set(address, text, port) : -1;
}

int32_t net_iface_connect(net_iface_t* iface, net_addr_t* address)
{
    return iface ? iface->connect(address) : -1;
}

int32_t net_iface_bind(net_iface_t* iface, net_addr_t* address)
{
    return iface ? iface->bind(address) : -1;
}

int32_t net_iface_send(net_iface_t* iface, net_addr_t* address, const void* data, uint32_t length)
{
    return iface ? iface->send(address, data, length) : -1;
}

int32_t net_iface_recv(net_iface_t* iface, net_addr_t** address, void* buffer, uint32_t size)
{
    return iface ? iface->recv(address, buffer, size) : -1;
}

net_addr_t* net_iface_saddr_alloc(net_iface_t* iface)
{
    return iface ? iface->saddr_alloc() : nullptr;
}

// Frees without looking at the reference count; holders that share an address use net_addr_drop
// instead.
void net_iface_saddr_free(net_iface_t* iface, net_addr_t* address)
{
    if (iface && address)
        iface->saddr_free(address);
}

const char* net_iface_get_address(net_addr_t* address)
{
    return address && address->iface ? address->iface->address_text(address) : nullptr;
}
