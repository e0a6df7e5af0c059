// hierarchical profiler: named regions timed by the cycle counter in a ring of 64 frames
#include "mvcore/timers/profiler.h"

#include "mvcore/timers/timers.h"

#include <cstring>

namespace morva {

namespace {

// Times nested scopes as a tree of nodes, with one ring slot per frame, and groups the nodes into
// zones for reading. The initializer sets up the shared state prof with the root entered. A sample
// then makes a child of prof.current (or, on recursion, the same node) current, and its destructor
// leaves it, so samples must close in reverse order of opening. A frame change closes and reopens
// the root, and waits until the root is current. prof has no lock, so the calls belong on one
// thread.
const char ROOT_NAME[] = "PROFILED_CODE";
const char DEFAULT_ZONE[] = "?";

struct profiler_state_t {
    profiler_node_t* root = nullptr;
    profiler_node_t* current = nullptr;
    profiler_zone_t* zones = nullptr;
    uint64_t frame_start = 0;
    bool advance_requested = false;
    bool paused = false;
    profiler_frame_iterator_t frame;
};
profiler_state_t prof;

profiler_node_t* new_node(const char* name, profiler_node_t* parent)
{
    auto* n = new profiler_node_t;
    memset(n, 0, sizeof(*n));
    n->name = name;
    n->parent = parent;
    return n;
}

profiler_zone_t* find_or_add_zone(const char* name)
{
    if (!name)
        name = DEFAULT_ZONE;
    for (profiler_zone_t* z = prof.zones; z; z = z->next)
        if (z->name == name)
            return z;
    // New zones go right after the default zone.
    auto* z = new profiler_zone_t{name, prof.zones->next, nullptr};
    // The default zone stays first and the newest zone follows it: adding A and then B gives ?, B,
    // A.
    prof.zones->next = z;
    return z;
}

void add_to_zone(profiler_node_t* node, const char* zone_name)
{
    profiler_zone_t* zone = find_or_add_zone(zone_name);
    for (profiler_node_t* head = zone->first; head; head = head->next_chain_head)
        if (head->name == node->name) {
            // Linking behind the head leaves the list of heads untouched, since only heads are
            // joined through next_chain_head.
            node->chain_next = head->chain_next;
            head->chain_next = node;
            return;
        }
    node->next_chain_head = zone->first;
    zone->first = node;
}

void enter(profiler_node_t* node)
{
    // Only the outermost entry starts the clock; a recursive one just raises depth, so its time is
    // not booked twice.
    if (node->depth++ == 0) {
        node->entry_cycles = tmr_get_cycles();
        node->entry_slot = prof.frame.slot;
    }
    ++node->calls[node->entry_slot];
}

// Closes one entry of node; at its outermost exit the time is booked and the parent
// becomes current.
void leave(profiler_node_t* node)
{
    if (--node->depth != 0)
        return;
    const uint64_t usec = tmr_cycles_to_usec(tmr_get_cycles() - node->entry_cycles);
    node->total_time[node->entry_slot] += usec;
    // The root has no parent, so prof.current stays on it when it is left.
    if (node->parent) {
        node->parent->child_time[node->entry_slot] += usec;
        prof.current = node->parent;
    }
}

void clear_slot(profiler_node_t* node, unsigned slot)
{
    for (; node; node = node->next_sibling) {
        node->total_time[slot] = 0;
        node->child_time[slot] = 0;
        node->calls[slot] = 0;
        clear_slot(node->first_child, slot);
    }
}

void advance_now()
{
    // Brings the root's depth from 1 to 0, so that the enter below starts its clock anew.
    leave(prof.root);
    if (!prof.paused) {
        // Position 63 is followed by 0, so the new frame replaces the record made 64 frames
        // earlier.
        prof.frame.position = (prof.frame.position + 1) % PROFILER_FRAMES;
        prof.frame.slot = prof.frame.position;
    }
    // Clearing comes before enter, whose call count for the root would otherwise be wiped.
    clear_slot(prof.root, prof.frame.slot);
    prof.current = prof.root;
    enter(prof.root);
    prof.frame_start = tmr_get_cycles();
    prof.advance_requested = false;
}

void delete_tree(profiler_node_t* node)
{
    while (node) {
        profiler_node_t* next = node->next_sibling;
        delete_tree(node->first_child);
        delete node;
        node = next;
    }
}

}  // namespace

profiler_sample_t::profiler_sample_t(const char* name, const char* zone)
{
    profiler_node_t* cur = prof.current;
    if (!cur)
        return;
    profiler_node_t* node = nullptr;
    // Direct recursion stays on the same node, while A called inside B inside A gets a second node
    // under B.
    if (name == cur->name) {
        node = cur;
    } else {
        for (profiler_node_t* c = cur->first_child; c; c = c->next_sibling)
            if (c->name == name) {
                node = c;
                break;
            }
        if (!node) {
            node = new_node(name, cur);
            node->next_sibling = cur->first_child;
            cur->first_child = node;
            // The zone counts only when the node is made; later samples that find the node leave
            // it there, whatever zone they pass.
            add_to_zone(node, zone);
        }
    }
    prof.current = node;
    enter(node);
}

profiler_sample_t::~profiler_sample_t()
{
    if (!prof.current)
        return;
    leave(prof.current);
    // Tested after leave, which may just have made the root current: closing the outermost region
    // carries out a frame change requested inside it.
    if (prof.advance_requested && prof.current == prof.root)
        advance_now();
}

void profiler_advance_frame()
{
    if (!prof.root)
        return;
    prof.advance_requested = true;
    if (prof.current == prof.root)
        advance_now();
}

profiler_frame_iterator_t profiler_pause()
{
    prof.paused = true;
    return prof.frame;
}

void profiler_unpause()
{
    prof.paused = false;
}

uint64_t profiler_elapsed_time()
{
    return tmr_cycles_to_usec(tmr_get_cycles() - prof.frame_start);
}

profiler_node_t* profiler_tree()
{
    return prof.root;
}

profiler_zone_t* profiler_zones()
{
    return prof.zones;
}

uint32_t profiler_node_t::tree_calls(unsigned slot) const
{
    uint32_t n = calls[slot];
    for (const profiler_node_t* c = first_child; c; c = c->next_sibling)
        n += c->tree_calls(slot);
    return n;
}

uint32_t profiler_node_t::chain_calls(unsigned slot) const
{
    uint32_t n = 0;
    for (const profiler_node_t* c = this; c; c = c->chain_next)
        n += c->calls[slot];
    return n;
}

// Without child time, nested nodes of one name can be added up: A of 100 holding B of 60, which
// holds A of 20, gives 40 + 20 = 60. The slot's nodes must be closed, because children book their
// time in a parent before its own total is known.
uint64_t profiler_node_t::chain_self_time(unsigned slot) const
{
    uint64_t t = 0;
    for (const profiler_node_t* c = this; c; c = c->chain_next)
        t += c->total_time[slot] - c->child_time[slot];
    return t;
}

uint64_t profiler_node_t::chain_total_time(unsigned slot) const
{
    uint64_t t = 0;
    for (const profiler_node_t* c = this; c; c = c->chain_next)
        t += c->total_time[slot];
    return t;
}

// Adds up the nodes of this zone only; child regions placed in other zones are not included.
uint32_t profiler_zone_t::subtree_calls(unsigned slot) const
{
    uint32_t n = 0;
    for (const profiler_node_t* h = first; h; h = h->next_chain_head)
        n += h->chain_calls(slot);
    return n;
}

uint64_t profiler_zone_t::self_time(unsigned slot) const
{
    uint64_t t = 0;
    for (const profiler_node_t* h = first; h; h = h->next_chain_head)
        t += h->chain_self_time(slot);
    return t;
}

profiler_initializer_t::profiler_initializer_t()
{
    prof = profiler_state_t();
    // The root is not put into a zone, so zone sums leave it out.
    prof.root = new_node(ROOT_NAME, nullptr);
    prof.current = prof.root;
    prof.frame_start = tmr_get_cycles();
    prof.zones = new profiler_zone_t{DEFAULT_ZONE, nullptr, nullptr};
    enter(prof.root);
}

profiler_initializer_t::~profiler_initializer_t()
{
    delete_tree(prof.root);
    while (prof.zones) {
        profiler_zone_t* next = prof.zones->next;
        delete prof.zones;
        prof.zones = next;
    }
    prof = profiler_state_t();
}

}  // namespace morva
