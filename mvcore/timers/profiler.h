// hierarchical profiler: named regions timed by the cycle counter in a ring of 64 frames
#pragma once
#include <cstdint>

namespace morva {

constexpr unsigned PROFILER_FRAMES = 64;

// One distinct call path of a region name. Regions are told apart by the address of
// their name, not by its text.
struct profiler_node_t {
    const char* name;
    uint64_t total_time[PROFILER_FRAMES];  // microseconds per frame slot
    uint64_t child_time[PROFILER_FRAMES];  // the part of the total spent in child regions
    uint32_t calls[PROFILER_FRAMES];
    profiler_node_t* parent;
    profiler_node_t* first_child;
    profiler_node_t* next_sibling;
    profiler_node_t* chain_next;       // next node of the same name in the zone
    profiler_node_t* next_chain_head;  // next chain of the zone
    uint64_t entry_cycles;
    unsigned entry_slot;
    unsigned depth;  // open entries (recursion)

    // Statistics of one frame slot (below PROFILER_FRAMES).
    uint32_t tree_calls(unsigned slot) const;         // this node and everything below
    uint32_t chain_calls(unsigned slot) const;        // this node and the later ones of its chain
    uint64_t chain_self_time(unsigned slot) const;    // the same for total minus child time
    uint64_t chain_total_time(unsigned slot) const;
};

// A group of nodes, named by the address of its text.
struct profiler_zone_t {
    const char* name;
    profiler_zone_t* next;
    profiler_node_t* first;  // first chain head

    uint32_t subtree_calls(unsigned slot) const;
    uint64_t self_time(unsigned slot) const;
};

struct profiler_frame_iterator_t {
    unsigned position = 0;
    unsigned slot = 0;
};

// Times the enclosing scope as the region name in zone (null: the default zone "?").
class profiler_sample_t {
public:
    profiler_sample_t(const char* name, const char* zone);
    ~profiler_sample_t();
    profiler_sample_t(const profiler_sample_t&) = delete;
    profiler_sample_t& operator=(const profiler_sample_t&) = delete;
};

// Ends the frame: at once when no region is open, else when the outermost open one closes.
void profiler_advance_frame();
// While paused, every frame is recorded into the same slot again.
profiler_frame_iterator_t profiler_pause();
void profiler_unpause();
// Microseconds since the current frame began.
uint64_t profiler_elapsed_time();
// The root node "PROFILED_CODE" and the first zone; null while no profiler exists.
profiler_node_t* profiler_tree();
profiler_zone_t* profiler_zones();

// Creates the profiler (the root entered, the default zone) and destroys it with all
// its nodes and zones.
class profiler_initializer_t {
public:
    profiler_initializer_t();
    ~profiler_initializer_t();
    profiler_initializer_t(const profiler_initializer_t&) = delete;
    profiler_initializer_t& operator=(const profiler_initializer_t&) = delete;
};

}  // namespace morva
