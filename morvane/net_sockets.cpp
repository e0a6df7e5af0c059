// network sockets: packets cut into fragment chains, queued, sent as datagrams on close, received by copy
#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "morvane/net_process.h"
#include "mvcore/collections/list_links.h"
#include "mvcore/messages.h"

using namespace morva;

namespace {

// Cuts payloads into chains of fragments and queues them per socket. A send through a non-local
// interface only adds the packet to one of two send lists; net_sock_close later writes each as a
// datagram with a header, the first list before the second. A send through a local interface skips
// this and lands at once in the receive list of the socket bound to the target port. Received
// packets are copied out by net_sock_recvfrom and then dropped. A packet holds its address by
// reference from queuing until its last use ends.
net_process_t* need_process(const char* function)
{
    net_process_t* net = net_process_t::current();
    if (!net)
        error("[net] %s: there is no network process", function);
    return net;
}

// A socket's packets queue through their first fragment's next_packet.
using packet_queue = list_links::queue_t<&net_fragment_t::next_packet>;

// A packet has a single next_packet link, so it can wait in only one list at a time.
void list_append(net_packet_list_t* list, net_fragment_t* packet)
{
    packet_queue::append(list->first, list->last, packet);
    ++list->count;
}

net_fragment_t* list_take_first(net_packet_list_t* list)
{
    net_fragment_t* packet = packet_queue::take_first(list->first, list->last);
    if (packet)
        --list->count;
    return packet;
}

// One use less; at the last the address is let go and the fragments return to the pool.
void drop_packet(net_process_t* net, net_fragment_t* packet)
{
    // build_packet starts a packet at one use, so the first drop normally frees it.
    if (packet->uses > 1) {
        --packet->uses;
        return;
    }
    // The address pointer lives in the first fragment, so it is let go before that fragment
    // returns to the pool. It is null when build_packet gives up halfway, which net_addr_drop
    // accepts.
    net_addr_drop(packet->address);
    for (net_fragment_t* fragment = packet; fragment;) {
        // The link is read first, since the fragment must not be touched once it is back in the
        // pool.
        net_fragment_t* next = fragment->next;
        net->free_fragment(fragment);
        fragment = next;
    }
}

void drop_list(net_process_t* net, net_packet_list_t* list)
{
    while (net_fragment_t* packet = list_take_first(list))
        drop_packet(net, packet);
}

// The payload length of the pieces, or -1 (reported) when they do not fit a datagram.
int64_t payload_length(const net_piece_t* pieces, uint32_t count)
{
    // No pieces at all is valid and gives a length of 0; a null array is refused only when count
    // is not 0.
    if (count && !pieces) {
        error("[net] no data to send");
        return -1;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (pieces[i].length && !pieces[i].data) {
            error("[net] no data to send");
            return -1;
        }
        // The sum is 64 bits wide and tested after each piece, so a huge length cannot wrap it
        // back into range. The limit is 10240 - 7 = 10233 bytes, which lets callers narrow the
        // result to 16 bits.
        total += pieces[i].length;
        if (total > NET_PAYLOAD_MAX) {
            error("[net] a payload of more than %u bytes does not fit a datagram", NET_PAYLOAD_MAX);
            return -1;
        }
    }
    return int64_t(total);
}

// A packet of the pieces, its fragments filled to 128 bytes in turn; null when the pool
// runs dry (what was taken goes back).
net_fragment_t* build_packet(net_process_t* net, const net_piece_t* pieces, uint32_t count, uint16_t total)
{
    net_fragment_t* first = nullptr;
    net_fragment_t* last = nullptr;
    auto grow = [&]() -> bool {
        net_fragment_t* fragment = net->alloc_fragment();
        if (!fragment)
            return false;
        // No constructor runs on a pool block, so every field except the data is set here. While
        // first is still null the fragment is the head and takes the payload length; later ones
        // are marked with NET_NO_PORT.
        fragment->total = first ? NET_NO_PORT : total;
        fragment->used = 0;
        fragment->next = nullptr;
        fragment->address = nullptr;
        fragment->port = NET_NO_PORT;
        fragment->uses = 1;
        fragment->next_packet = nullptr;
        if (last)
            last->next = fragment;
        else
            first = fragment;
        last = fragment;
        return true;
    };
    // One fragment is taken before any bytes are copied, so an empty payload still makes a packet.
    bool ok = grow();
    for (uint32_t i = 0; ok && i < count; ++i) {
        const auto* bytes = static_cast<const uint8_t*>(pieces[i].data);
        uint32_t left = pieces[i].length;
        while (ok && left) {
            // A new fragment is taken only when bytes remain, so exactly 128 bytes use one
            // fragment. Pieces do not start new fragments: pieces of 100 and 60 bytes fill the
            // first with 100 + 28 and put 32 in the second.
            if (last->used == NET_FRAGMENT_BYTES && !(ok = grow()))
                break;
            uint32_t n = NET_FRAGMENT_BYTES - last->used;
            if (n > left)
                n = left;
            memcpy(last->data + last->used, bytes, n);
            last->used = uint16_t(last->used + n);
            bytes += n;
            left -= n;
        }
    }
    if (!ok) {
        error("[net] no memory for a packet of %u bytes", unsigned(total));
        // If even the head could not be had there is nothing to give back.
        if (first)
            drop_packet(net, first);
        return nullptr;
    }
    return first;
}

// Copies at most size bytes of the packet's payload; the bytes copied.
uint32_t copy_payload(const net_fragment_t* packet, void* buffer, uint32_t size)
{
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t copied = 0;
    // A size of 0 never enters the loop, so the buffer may then be null. With 300 bytes stored as
    // 128, 128 and 44, a size of 200 copies 128 and then 72.
    for (const net_fragment_t* fragment = packet; fragment && copied < size; fragment = fragment->next) {
        uint32_t n = fragment->used;
        if (n > size - copied)
            n = size - copied;
        memcpy(out + copied, fragment->data, n);
        copied += n;
    }
    return copied;
}

void put_u16(uint8_t* at, uint16_t value)
{
    // Low byte first whatever the machine's own order: 0x1234 is written as 0x34, 0x12.
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

// Sends every packet of the list as one datagram each, through the interface of the
// packet's address, and drops it.
void send_list(net_process_t* net, net_sock_t* socket, net_packet_list_t* list, uint8_t kind)
{
    // One buffer serves all calls, so a datagram must be sent before the next one is built.
    static uint8_t datagram[NET_DATAGRAM_MAX];
    while (net_fragment_t* packet = list_take_first(list)) {
        uint32_t length = packet->total;
        if (length > NET_PAYLOAD_MAX) {  // built packets never are; the buffer stays bounded
            drop_packet(net, packet);
            continue;
        }
        // The seven header bytes are the destination port, the sender's local port, the payload
        // length, two bytes each, and the kind.
        put_u16(datagram, packet->port);
        put_u16(datagram + 2, socket->local_port);
        put_u16(datagram + 4, uint16_t(length));
        datagram[6] = kind;
        uint32_t size = NET_HEADER_SIZE + copy_payload(packet, datagram + NET_HEADER_SIZE, length);
        net_addr_t* address = packet->address;
        int32_t sent = address && address->iface ? address->iface->send(address, datagram, size) : -1;
        // Anything but the full size counts as a failure, including the 0 that the udp interface
        // returns when it is not open. The packet is dropped either way and not tried again.
        if (sent != int32_t(size))
            error("[net] a datagram of %u bytes was not sent", size);
        drop_packet(net, packet);
    }
}

// Builds the packet and queues it: through a local interface straight into the receive
// list of the socket bound to the packet's port, otherwise on a send list.
int32_t send_packet(net_sock_t* socket, const net_piece_t* pieces, uint32_t count, bool first_list, uint16_t port,
                    net_addr_t* address, const char* function)
{
    net_process_t* net = need_process(function);
    if (!net || !socket)
        return -1;
    if (!address || !address->iface) {
        error("[net] %s: the socket has no address to send to", function);
        return -1;
    }
    int64_t total = payload_length(pieces, count);
    if (total < 0)
        return -1;
    if (address->iface->is_local()) {
        net_sock_t* target = net->find_socket(port);
        if (!target) {
            error("[net] nothing listens on local port %u; the packet is dropped", unsigned(port));
            return -1;
        }
        // The receiver sees the sender's local port as the packet's port and can answer to it. The
        // choice of send list plays no part here.
        return net_sock_receive(target, pieces, count, socket->local_port, address) ? int32_t(total) : -1;
    }
    net_fragment_t* packet = build_packet(net, pieces, count, uint16_t(total));
    if (!packet)
        return -1;
    packet->port = port;
    packet->address = address;
    // The packet's own reference, released by drop_packet, keeps the address alive even if the
    // socket changes or drops its address before the close.
    net_addr_hold(address);
    list_append(first_list ? &socket->first_send : &socket->second_send, packet);
    // The length means that the packet was queued, not that it was sent.
    return int32_t(total);
}

}  // namespace

namespace morva {

bool net_sock_receive(net_sock_t* socket, const net_piece_t* pieces, uint32_t count, uint16_t port,
                      net_addr_t* address)
{
    net_process_t* net = need_process("net_sock_receive");
    if (!net || !socket)
        return false;
    int64_t total = payload_length(pieces, count);
    if (total < 0)
        return false;
    net_fragment_t* packet = build_packet(net, pieces, count, uint16_t(total));
    if (!packet)
        return false;
    packet->port = port;
    packet->address = address;
    net_addr_hold(address);
    list_append(&socket->received, packet);
    return true;
}

}  // namespace morva

net_sock_t* net_sock_alloc()
{
    net_process_t* net = need_process("net_sock_alloc");
    if (!net)
        return nullptr;
    auto* socket = new (std::nothrow) net_sock_t;
    if (!socket)
        return nullptr;
    net->add_socket(socket);
    // Paired with the unlock at the end of net_sock_free.
    net->lock();
    return socket;
}

void net_sock_free(net_sock_t* socket)
{
    net_process_t* net = need_process("net_sock_free");
    if (!net || !socket)
        return;
    // Closing sends what is still queued, so freeing a socket does not discard its unsent packets;
    // the received ones are dropped unread.
    net_sock_close(socket);
    drop_list(net, &socket->received);
    drop_list(net, &socket->first_send);
    drop_list(net, &socket->second_send);
    net->remove_socket(socket);
    delete socket;
    // The hold goes last, after everything that still uses the process.
    net->unlock();
}

net_addr_t* net_sock_iface(net_sock_t* socket, net_addr_t* address)
{
    if (!socket)
        return nullptr;
    if (address != socket->address) {
        // The new address is held before the old one is dropped. A null address simply detaches
        // the socket from its old one.
        net_addr_hold(address);
        net_addr_drop(socket->address);
        socket->address = address;
    }
    return address;
}

int32_t net_sock_bind(net_sock_t* socket, uint16_t port)
{
    if (!socket)
        return -1;
    // The port is not checked against other sockets; when two share it, find_socket returns the
    // one allocated later, as sockets are added at the front.
    socket->local_port = port;
    if (port == NET_NO_PORT)
        return -1;
    socket->flags |= NET_SOCK_BOUND;
    return 0;
}

int32_t net_sock_connect(net_sock_t* socket, uint16_t port)
{
    // Connecting needs an earlier bind and only records the port that net_sock_sendv uses; nothing
    // is sent.
    if (!socket || !(socket->flags & NET_SOCK_BOUND))
        return -1;
    socket->flags |= NET_SOCK_CONNECTED;
    socket->dest_port = port;
    return 0;
}

int32_t net_sock_sendv(net_sock_t* socket, const net_piece_t* pieces, uint32_t count, bool first_list)
{
    // Tested here because the socket's port and address are read before send_packet can check it.
    if (!socket)
        return -1;
    return send_packet(socket, pieces, count, first_list, socket->dest_port, socket->address, "net_sock_sendv");
}

int32_t net_sock_sendtov(net_sock_t* socket, const net_piece_t* pieces, uint32_t count, bool first_list,
                         uint16_t port, net_addr_t* address)
{
    return send_packet(socket, pieces, count, first_list, port, address, "net_sock_sendtov");
}

int32_t net_sock_avail(net_sock_t* socket)
{
    // -1 means no packet is waiting, while 0 means an empty packet is.
    if (!socket || !socket->received.first)
        return -1;
    return socket->received.first->total;
}

int32_t net_sock_recvfrom(net_sock_t* socket, void* buffer, uint32_t size, uint16_t* port, net_addr_t** address)
{
    net_process_t* net = need_process("net_sock_recvfrom");
    if (!net || !socket || !socket->received.first)
        return -1;
    // Refused before the packet is taken, so it stays queued for a later call.
    if (size && !buffer)
        return -1;
    net_fragment_t* packet = list_take_first(&socket->received);
    // What does not fit is lost with the packet: a 300-byte packet read into 100 bytes returns
    // 100, and the other 200 cannot be read later.
    uint32_t copied = copy_payload(packet, buffer, size < packet->total ? size : packet->total);
    if (port)
        *port = packet->port;
    if (address) {
        *address = packet->address;
        // This reference belongs to the caller, who must drop it; it is taken before drop_packet
        // releases the packet's own.
        net_addr_hold(packet->address);
    }
    drop_packet(net, packet);
    return int32_t(copied);
}

int32_t net_sock_recv(net_sock_t* socket, void* buffer, uint32_t size)
{
    return net_sock_recvfrom(socket, buffer, size, nullptr, nullptr);
}

void net_sock_close(net_sock_t* socket)
{
    net_process_t* net = need_process("net_sock_close");
    if (!net || !socket)
        return;
    // Both lists go out before the local port is reset, because each header carries it.
    send_list(net, socket, &socket->first_send, 1);
    send_list(net, socket, &socket->second_send, 0);
    // From here find_socket no longer finds the socket. Packets already received stay readable
    // until it is freed.
    socket->local_port = NET_NO_PORT;
    net_addr_drop(socket->address);
    socket->address = nullptr;
    socket->flags &= ~(NET_SOCK_CONNECTED | NET_SOCK_BOUND);
}
