// segment use order: the nodes of the process-wide list of registered segments, most recently used at the front
#pragma once

namespace morva {

class segment_t;

// A registered segment's place in the use order: prev is one place nearer the front
// (used later), next one place nearer the back (used earlier).
struct segment_lru_node_t {
    segment_lru_node_t* prev;
    segment_lru_node_t* next;
    segment_t* segment;
};

// A node for the segment at the front of the list (count + 1); null when no node is left.
segment_lru_node_t* segment_lru_join(segment_t* segment);
// Takes the node out of the list (count - 1) and gives it back to the node pool.
void segment_lru_leave(segment_lru_node_t* node);
void segment_lru_move_to_front(segment_lru_node_t* node);

}  // namespace morva
