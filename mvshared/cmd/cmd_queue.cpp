// command queues: first-in first-out lists of command lines that the host's executor fills and drains
#include "mvshared/cmd/cmd_queue.h"

#include <cstring>
#include <new>

#include "mvcore/collections/list_links.h"

namespace morva {

// Each queued line is a pool node plus a separately allocated text, so removal must release both;
// reset and the destructor do so through pop.
cmd_queue_t::cmd_queue_t()
{
    m_pool.set_pars(sizeof(node_t), CMD_QUEUE_NODES_PER_PAGE);
}

cmd_queue_t::~cmd_queue_t()
{
    reset();
}

void cmd_queue_t::append(const string& text)
{
    unsigned length = text.length();
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return;
    node_t* node = static_cast<node_t*>(m_pool.alloc());
    if (!node) {
        // The node is not linked yet, so list and count stay as they were.
        delete[] copy;
        return;
    }
    memcpy(copy, text.c_str(), length + 1);
    node->text = copy;
    list_links::queue_t<&node_t::next>::append(m_head, m_tail, node);
    ++m_count;
}

bool cmd_queue_t::pop()
{
    node_t* node = list_links::queue_t<&node_t::next>::take_first(m_head, m_tail);
    if (!node)
        return false;
    --m_count;
    // The text goes first, while the node that points to it is still ours to read.
    delete[] node->text;
    m_pool.free(node);
    return true;
}

string cmd_queue_t::peek() const
{
    return m_head ? string(m_head->text) : string();
}

void cmd_queue_t::reset()
{
    while (pop()) {
    }
}

}  // namespace morva
