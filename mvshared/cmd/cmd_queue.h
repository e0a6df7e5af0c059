// command queues: first-in first-out lists of command lines that the host's executor fills and drains
#pragma once
#include <cstdint>

#include "mvcore/collections/block_pool.h"
#include "mvcore/strings/string.h"

namespace morva {

// Nodes are taken from a pool that allocates them this many at a time.
constexpr unsigned CMD_QUEUE_NODES_PER_PAGE = 256;

// A queue of copied command texts. The host's registry uses next, id (all ones while the
// queue is not registered) and resume (-1 while the head line has not been started).
// Its owner registers it with an id and unregisters it (which empties it) before
// destroying it.
class cmd_queue_t {
public:
    cmd_queue_t();
    ~cmd_queue_t();

    // Copies the text to the tail; nothing is appended when no memory can be had.
    void append(const string& text);
    // Removes the head; false on an empty queue.
    bool pop();
    // The head's text; the empty text for an empty queue.
    string peek() const;
    bool is_empty() const { return m_count == 0; }
    unsigned count() const { return m_count; }
    // Removes every line.
    void reset();

    cmd_queue_t* next = nullptr;
    uint32_t id = 0xFFFFFFFFu;
    int32_t resume = -1;

    cmd_queue_t(const cmd_queue_t&) = delete;
    cmd_queue_t& operator=(const cmd_queue_t&) = delete;

private:
    struct node_t {
        node_t* next;
        char* text;
    };
    bmem_manager_t m_pool;
    node_t* m_head = nullptr;
    node_t* m_tail = nullptr;
    uint32_t m_count = 0;
};

}  // namespace morva
