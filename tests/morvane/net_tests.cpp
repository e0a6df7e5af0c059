// network layer tests: sockets, packets and datagrams over the udp, ipx and loopback drivers, on 127.0.0.1 only
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/net_process.h"
#include "platform/net/net.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

constexpr uint32_t KEY_UDP = 1, KEY_IPX = 2, KEY_LOOP = 3;

// Each byte depends on its position: 3, 10, 17 and so on, with index 36 giving 255 and index 37
// wrapping to 6. As 7 is odd, values repeat only after 256 bytes, so lost, swapped or shifted
// fragments show up in a comparison.
std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// A plain socket of the platform bound to an ephemeral port of 127.0.0.1.
struct plain_socket_t {
    // Port 0 lets the system pick a free port, so the real one must be read back after the bind.
    // The checks are EXPECT because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    plain_socket_t()
    {
        socket = plat::net_udp_open(nullptr);
        EXPECT_TRUE(socket && plat::net_udp_bind(socket, {plat::net_ipv4_loopback, 0}, nullptr));
        EXPECT_TRUE(plat::net_udp_local(socket, &local, nullptr));
    }
    ~plain_socket_t() { plat::net_close(socket); }
    // Waits a little for the next datagram; its bytes, empty when none came.
    std::vector<uint8_t> receive(plat::net_ipv4_t* from = nullptr)
    {
        // 200 rounds with a sleep of 5 ms make a wait of at least one second. A test that expects
        // no datagram pays that whole time.
        for (int i = 0; i < 200; ++i) {
            int code = 0;
            int32_t size = plat::net_pending(socket, &code);
            if (size >= 0) {
                // The spare byte gives the call a real buffer even for a size of 0, and lets a
                // datagram longer than announced come out longer instead of cut to the expected
                // size.
                std::vector<uint8_t> bytes(size_t(size) + 1);
                int32_t full = 0;
                int32_t got = plat::net_udp_recvfrom(socket, bytes.data(), uint32_t(bytes.size()), &full, from, &code);
                bytes.resize(got > 0 ? size_t(got) : 0);
                return bytes;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    // Waits until a datagram is waiting on the interface's side.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    plat::net_socket_t* socket = nullptr;
    plat::net_ipv4_t local{};
};

}  // namespace

// A network process with the three drivers registered, as the layer's user would set it up.
class net_layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Constructing the object is enough to make it the current process. The drivers come after
        // it, since registering is refused while there is no process.
        m_net = new net_process_t;
        ASSERT_EQ(net_process_t::current(), m_net);
        ASSERT_TRUE(net_iface_register(&net_udp_driver, KEY_UDP));
        ASSERT_TRUE(net_iface_register(&net_ipx_driver, KEY_IPX));
        ASSERT_TRUE(net_iface_register(&net_loopback_driver, KEY_LOOP));
    }
    // Sockets go first because they can still hold addresses that belong to the interfaces. The
    // hold count is read last, just before the process is deleted, so anything a test forgot to
    // let go fails that test.
    void TearDown() override
    {
        for (net_sock_t* socket : m_sockets)
            net_sock_free(socket);
        for (net_iface_t* iface : m_ifaces) {
            net_iface_destroy(iface);
            net_iface_free(iface);
        }
        EXPECT_EQ(m_net->hold_count, 0);  // every socket, interface and fragment let go
        delete m_net;
    }
    // Remembers the interface for TearDown, so tests do not free it themselves. A null result is
    // handed on but not stored, as TearDown passes each stored pointer to the destroy call.
    net_iface_t* iface(uint32_t key)
    {
        net_iface_t* made = net_iface_alloc(key);
        if (made)
            m_ifaces.push_back(made);
        return made;
    }
    net_sock_t* socket()
    {
        net_sock_t* made = net_sock_alloc();
        if (made)
            m_sockets.push_back(made);
        return made;
    }
    // The new address carries one reference that the test must pass on, to a socket or a packet,
    // or give back with net_iface_saddr_free; TearDown does not track addresses.
    net_addr_t* address(net_iface_t* of, const char* text, uint16_t port)
    {
        net_addr_t* made = net_iface_saddr_alloc(of);
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(net_iface_set(of, made, text, port), 0) << text;
        return made;
    }

    net_process_t* m_net = nullptr;
    std::vector<net_sock_t*> m_sockets;
    std::vector<net_iface_t*> m_ifaces;
    // As a member it exists before SetUp runs, so messages written while the drivers register are
    // captured too.
    message_capture_t m_messages;
};

TEST_F(net_layer, a_payload_leaves_on_close_as_one_datagram_with_its_header)
{
    EXPECT_TRUE(m_messages.has("[net] registering device (udp)", message_t::MESSAGE)) << m_messages.all();
    plain_socket_t peer;
    net_iface_t* udp = iface(KEY_UDP);
    ASSERT_NE(udp, nullptr);
    ASSERT_EQ(net_iface_create(udp), 0);
    EXPECT_EQ(udp->state & NET_IFACE_OPEN, NET_IFACE_OPEN);
    net_addr_t* to = address(udp, "loop", peer.local.port);
    EXPECT_STREQ(net_iface_get_address(to), ("127.0.0.1:" + std::to_string(peer.local.port)).c_str());

    net_sock_t* s = socket();
    EXPECT_EQ(net_sock_connect(s, 0x0203), -1);  // not bound yet
    EXPECT_EQ(net_sock_bind(s, NET_NO_PORT), -1);
    ASSERT_EQ(net_sock_bind(s, 0x0405), 0);
    ASSERT_EQ(net_sock_connect(s, 0x0203), 0);
    // The socket takes over the reference to the address. The test does not free it, and yet the
    // interface counts no address after the close.
    EXPECT_EQ(net_sock_iface(s, to), to);

    std::vector<uint8_t> payload = pattern(300);
    // The pieces are cut at 100 bytes, not at a fragment boundary. The first fragment must join
    // 100 bytes of one piece with 28 of the next; the remaining 172 then fill 128 and 44.
    net_piece_t pieces[2] = {{payload.data(), 100}, {payload.data() + 100, 200}};
    ASSERT_EQ(net_sock_sendv(s, pieces, 2, true), 300);
    // Fragments of 128, 128 and 44 bytes, waiting for the close.
    std::vector<unsigned> used;
    for (net_fragment_t* f = s->first_send.first; f; f = f->next)
        used.push_back(f->used);
    EXPECT_EQ(used, (std::vector<unsigned>{128, 128, 44}));
    EXPECT_EQ(s->first_send.first->total, 300u);
    // Waits the full polling time to show that nothing is sent while the socket is open.
    EXPECT_TRUE(peer.receive().empty());

    net_sock_close(s);
    std::vector<uint8_t> datagram = peer.receive();
    // 7 bytes of header and 300 of payload.
    ASSERT_EQ(datagram.size(), 307u);
    // Three 16-bit values, low byte first, then the mark: remote port 0x0203, local port 0x0405,
    // payload length 300 = 0x012C, and 1 for the first list.
    const std::vector<uint8_t> header = {0x03, 0x02, 0x05, 0x04, 0x2C, 0x01, 1};
    EXPECT_EQ(std::vector<uint8_t>(datagram.begin(), datagram.begin() + 7), header);
    EXPECT_EQ(std::vector<uint8_t>(datagram.begin() + 7, datagram.end()), payload);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(s->local_port, NET_NO_PORT);
    EXPECT_EQ(udp->address_count, 0u);  // the socket and the packet let go of the address
}

TEST_F(net_layer, the_second_list_follows_the_first_and_is_marked_0)
{
    plain_socket_t peer;
    net_iface_t* udp = iface(KEY_UDP);
    ASSERT_EQ(net_iface_create(udp), 0);
    net_sock_t* s = socket();
    ASSERT_EQ(net_sock_bind(s, 7), 0);
    net_addr_t* to = address(udp, "127.0.0.1", peer.local.port);
    uint8_t a = 'a', b = 'b';
    net_piece_t piece_a{&a, 1}, piece_b{&b, 1};
    // "b" is queued before "a" but with false, which puts it on the second list. The close empties
    // the first list before the second, so "a" arrives first despite the order of the calls.
    ASSERT_EQ(net_sock_sendtov(s, &piece_b, 1, false, 9, to), 1);
    ASSERT_EQ(net_sock_sendtov(s, &piece_a, 1, true, 8, to), 1);
    net_sock_close(s);
    // Remote port 8, local port 7, length 1, mark 1. Each packet keeps the remote port given at
    // its own send, as the 9 in the next one shows.
    EXPECT_EQ(peer.receive(), (std::vector<uint8_t>{8, 0, 7, 0, 1, 0, 1, 'a'}));
    EXPECT_EQ(peer.receive(), (std::vector<uint8_t>{9, 0, 7, 0, 1, 0, 0, 'b'}));
}

TEST_F(net_layer, receiving_copies_what_fits_and_removes_the_packet)
{
    net_iface_t* loop = iface(KEY_LOOP);
    net_addr_t* from = address(loop, "", 0);
    net_sock_t* s = socket();
    EXPECT_EQ(net_sock_avail(s), -1);
    uint8_t buffer[100];
    EXPECT_EQ(net_sock_recv(s, buffer, sizeof buffer), -1);

    std::vector<uint8_t> payload = pattern(300);
    net_piece_t piece{payload.data(), 300};
    // Puts a packet straight into the socket's queue with no driver involved, so the interface
    // need not be opened. The reference to the address goes along with the packet.
    ASSERT_TRUE(net_sock_receive(s, &piece, 1, 77, from));
    EXPECT_EQ(net_sock_avail(s), 300);
    uint16_t port = 0;
    net_addr_t* sender = nullptr;
    // The 200 bytes that do not fit are lost with the packet; a second read cannot fetch them, so
    // net_sock_avail gives -1 again.
    ASSERT_EQ(net_sock_recvfrom(s, buffer, sizeof buffer, &port, &sender), 100);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 100), std::vector<uint8_t>(payload.begin(), payload.begin() + 100));
    EXPECT_EQ(port, 77);
    EXPECT_EQ(sender, from);
    EXPECT_EQ(from->references, 1u);  // the caller's reference
    EXPECT_EQ(net_sock_avail(s), -1);
    // The reference made by address() went into the packet and came out here, so dropping it frees
    // the last one and the interface's count falls to 0.
    net_addr_drop(sender);
    EXPECT_EQ(loop->address_count, 0u);
}

TEST_F(net_layer, payloads_above_the_datagram_buffer_are_refused)
{
    plain_socket_t peer;
    net_iface_t* udp = iface(KEY_UDP);
    ASSERT_EQ(net_iface_create(udp), 0);
    net_sock_t* s = socket();
    ASSERT_EQ(net_sock_bind(s, 1), 0);
    net_sock_iface(s, address(udp, "loop", peer.local.port));
    std::vector<uint8_t> big = pattern(NET_PAYLOAD_MAX + 1);
    net_piece_t whole{big.data(), uint32_t(big.size())};
    EXPECT_EQ(net_sock_sendv(s, &whole, 1, true), -1);
    EXPECT_TRUE(m_messages.has("does not fit a datagram"));
    // Pieces whose sum passes the limit, each small.
    net_piece_t halves[2] = {{big.data(), NET_PAYLOAD_MAX / 2 + 1}, {big.data(), NET_PAYLOAD_MAX / 2 + 1}};
    // The limit applies to the sum. Two pieces of half plus one give at least the maximum plus
    // one, whether the maximum is even or odd.
    EXPECT_EQ(net_sock_sendv(s, halves, 2, true), -1);
    // A refused send leaves nothing behind, so the close further down sends only the one payload
    // that was accepted.
    EXPECT_EQ(s->first_send.count, 0u);
    whole.length = NET_PAYLOAD_MAX;
    EXPECT_EQ(net_sock_sendv(s, &whole, 1, true), int32_t(NET_PAYLOAD_MAX));
    EXPECT_FALSE(net_sock_receive(s, halves, 2, 1, nullptr));
    net_sock_close(s);
    // The largest payload allowed fills the datagram buffer exactly, header included.
    EXPECT_EQ(peer.receive().size(), size_t(NET_DATAGRAM_MAX));
}

TEST_F(net_layer, loopback_delivers_to_a_bound_port_and_reports_a_dropped_send)
{
    net_iface_t* loop = iface(KEY_LOOP);
    ASSERT_EQ(net_iface_create(loop), 0);
    net_addr_t* named = address(loop, "x", 1);
    // The name "x" and the port 1 leave no trace: a loopback address reads "loop" whatever it was
    // set to.
    EXPECT_STREQ(net_iface_get_address(named), "loop");
    net_iface_saddr_free(loop, named);
    net_sock_t* sender = socket();
    net_sock_t* listener = socket();
    ASSERT_EQ(net_sock_bind(sender, 10), 0);
    ASSERT_EQ(net_sock_bind(listener, 20), 0);
    net_addr_t* here = address(loop, "loop", 0);
    net_sock_iface(sender, here);
    uint8_t byte = 42;
    net_piece_t piece{&byte, 1};

    ASSERT_EQ(net_sock_connect(sender, 30), 0);  // nothing listens there
    // With the loopback driver the outcome is known in the send call itself, without waiting for
    // the close as over udp.
    EXPECT_EQ(net_sock_sendv(sender, &piece, 1, true), -1);
    EXPECT_TRUE(m_messages.has("the packet is dropped"));
    // The undelivered packet must not stay queued, or it would go out with the next send to port
    // 20.
    EXPECT_EQ(sender->first_send.count, 0u);

    ASSERT_EQ(net_sock_connect(sender, 20), 0);
    ASSERT_EQ(net_sock_sendv(sender, &piece, 1, true), 1);
    uint16_t port = 0;
    uint8_t got = 0;
    // The sender's address is not wanted here, and a null pointer for it is accepted.
    ASSERT_EQ(net_sock_recvfrom(listener, &got, 1, &port, nullptr), 1);
    EXPECT_EQ(got, 42);
    EXPECT_EQ(port, 10);  // the sender's local port
}

TEST_F(net_layer, udp_receives_only_what_fits_and_from_the_connected_peer)
{
    plain_socket_t peer, stranger;
    net_iface_t* udp = iface(KEY_UDP);
    ASSERT_EQ(net_iface_create(udp), 0);
    net_addr_t* local = address(udp, "", 0);  // no text: the loopback address
    ASSERT_EQ(net_iface_bind(udp, local), 0);
    // The message shows the port asked for, 0, and not the one the system gave; that is why the
    // test has to learn the real port from a datagram.
    EXPECT_TRUE(m_messages.has("[udp] socket bound to (127.0.0.1:0)", message_t::MESSAGE)) << m_messages.all();
    // The port the system gave, read through the plain side of the platform.
    net_addr_t* out = nullptr;
    uint8_t buffer[16];
    // 0 with no address means that nothing was waiting, as opposed to -1 for a failure.
    EXPECT_EQ(net_iface_recv(udp, &out, buffer, sizeof buffer), 0);  // nothing yet
    EXPECT_EQ(out, nullptr);

    plat::net_ipv4_t bound{};
    // The interface's own port is learnt by having it send one datagram to the peer.
    net_addr_t* to_peer = address(udp, "loop", peer.local.port);
    ASSERT_EQ(net_iface_send(udp, to_peer, "hi", 2), 2);
    ASSERT_EQ(peer.receive(&bound), (std::vector<uint8_t>{'h', 'i'}));

    ASSERT_EQ(plat::net_udp_sendto(peer.socket, bound, "hello", 5, nullptr), 5);
    plain_socket_t::settle();
    ASSERT_EQ(net_iface_recv(udp, &out, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "hello");
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(net_iface_get_address(out), ("127.0.0.1:" + std::to_string(peer.local.port)).c_str());
    // A receive that gives an address also gives its reference, so each successful one here is
    // followed by a free.
    net_iface_saddr_free(udp, out);

    std::vector<uint8_t> big = pattern(40);
    ASSERT_EQ(plat::net_udp_sendto(peer.socket, bound, big.data(), 40, nullptr), 40);
    plain_socket_t::settle();
    EXPECT_EQ(net_iface_recv(udp, &out, buffer, sizeof buffer), -1);
    EXPECT_TRUE(m_messages.has("does not fit 16 bytes; dropped"));
    // The variable still held the address freed above, so null shows that the call clears it even
    // when it fails.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(udp->state & NET_IFACE_OPEN, NET_IFACE_OPEN);  // a sender cannot close it

    ASSERT_EQ(net_iface_connect(udp, to_peer), 0);
    // The stranger's datagram is sent first, so it must be read and thrown away before the peer's
    // can be reached.
    ASSERT_EQ(plat::net_udp_sendto(stranger.socket, bound, "xx", 2, nullptr), 2);
    ASSERT_EQ(plat::net_udp_sendto(peer.socket, bound, "ok", 2, nullptr), 2);
    plain_socket_t::settle();
    // A dropped datagram reads as 0, the same as an empty queue. It uses up one call, and the next
    // one returns the peer's 2 bytes.
    EXPECT_EQ(net_iface_recv(udp, &out, buffer, sizeof buffer), 0);  // the stranger's is dropped
    ASSERT_EQ(net_iface_recv(udp, &out, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "ok");
    net_iface_saddr_free(udp, out);
    net_iface_saddr_free(udp, local);
    net_iface_saddr_free(udp, to_peer);
    EXPECT_EQ(udp->address_count, 0u);
}

TEST_F(net_layer, drivers_refuse_what_they_cannot_do)
{
    EXPECT_EQ(net_iface_alloc(99), nullptr);  // no driver with that key

    net_iface_t* ipx = iface(KEY_IPX);
    ASSERT_NE(ipx, nullptr);
    // The ipx interface cannot be opened here, but its addresses can still be set and printed, as
    // the next steps show.
    EXPECT_EQ(net_iface_create(ipx), -1);
    EXPECT_TRUE(m_messages.has("[ipx] network error (WSAError")) << m_messages.all();
    net_addr_t* node = address(ipx, "0a:1b:2c:3d:4e:5f", 0x1234);
    // The port is printed in decimal: 0x1234 is 4096 + 512 + 48 + 4 = 4660.
    EXPECT_STREQ(net_iface_get_address(node), "0000:0a1b2c3d4e5f:4660");
    EXPECT_EQ(net_iface_bind(ipx, node), -1);
    EXPECT_EQ(net_iface_connect(ipx, node), -1);
    // Sending on an interface that is not open returns 0, while binding and connecting return -1.
    // The udp driver below behaves the same.
    EXPECT_EQ(net_iface_send(ipx, node, "x", 1), 0);
    net_iface_saddr_free(ipx, node);

    net_iface_t* udp = iface(KEY_UDP);
    net_addr_t* a = net_iface_saddr_alloc(udp);
    // In turn: a part above 255, too few parts, a trailing character, and a host name instead of
    // numbers.
    for (const char* bad : {"300.1.1.1", "1.2.3", "1.2.3.4x", "host.example"})
        EXPECT_EQ(net_iface_set(udp, a, bad, 1), -1) << bad;
    EXPECT_EQ(net_iface_bind(udp, a), -1);     // not open
    EXPECT_EQ(net_iface_send(udp, a, "x", 1), 0);
    // An address of another interface is never taken for one's own.
    net_iface_t* loop = iface(KEY_LOOP);
    net_addr_t* foreign = net_iface_saddr_alloc(loop);
    // The interface is opened first, so that the refused bind below is due to the foreign address
    // and not to a closed interface.
    ASSERT_EQ(net_iface_create(udp), 0);
    EXPECT_EQ(net_iface_bind(udp, foreign), -1);
    EXPECT_EQ(net_iface_set(udp, foreign, "loop", 1), -1);
    net_iface_saddr_free(loop, foreign);
    net_iface_saddr_free(udp, a);

    // A socket without an address has nowhere to send.
    net_sock_t* s = socket();
    uint8_t byte = 0;
    net_piece_t piece{&byte, 1};
    EXPECT_EQ(net_sock_sendv(s, &piece, 1, true), -1);
}

// A plain TEST without the fixture, so no process is made. When it runs after the net_layer tests,
// the first check also needs the delete in TearDown to have cleared the current process.
TEST(net_without_process, calls_are_refused_with_a_message)
{
    message_capture_t messages;
    ASSERT_EQ(net_process_t::current(), nullptr);
    EXPECT_EQ(net_sock_alloc(), nullptr);
    EXPECT_EQ(net_iface_alloc(1), nullptr);
    EXPECT_FALSE(net_iface_register(&net_udp_driver, 1));
    EXPECT_TRUE(messages.has("there is no network process"));
}
