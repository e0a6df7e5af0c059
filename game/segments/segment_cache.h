// segment caches: the pieces of many segments merged by material and packet set into one vertex and one index buffer each
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/collections/hash/vhash.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class bindery_t;
class c_item_t;
class kdop_item_u;
class r_buffer_t;
class r_proto_t;
class segment_t;

// The most vertices one entry holds: its indices are 16 bits wide.
constexpr uint32_t SEGMENT_CACHE_MAX_VERTICES = 65535;

// One piece of a segment in an entry: the owner item, the piece number, the passes since
// the cube cache last asked for it, and the bytes the piece added to its entry (taken off
// again when it leaves, whether or not its segment still exists).
struct segment_cache_piece_t {
    ref_ptr_t<kdop_item_u> item;
    uint32_t piece = 0;
    uint32_t idle_passes = 0;
    uint32_t vertex_bytes = 0;
    uint32_t index_bytes = 0;
};

// What pieces share to be merged: the material item and the parameter packet array of
// their protos (two pointers, compared as bytes).
struct segment_cache_key_t {
    c_item_t* material;
    const void* params;
};
static_assert(sizeof(segment_cache_key_t) == 2 * sizeof(void*));

// The merged geometry of one key: its pieces, the proto that draws them and the two
// buffers it draws from, filled through refill callbacks (so a device that lost them
// refills them without the cache).
struct segment_cache_entry_t {
    segment_cache_entry_t* prev = nullptr;
    segment_cache_entry_t* next = nullptr;
    segment_cache_key_t key{};
    array_dyn_t<segment_cache_piece_t> pieces;
    r_proto_t* proto = nullptr;
    r_buffer_t* vertex_buffer = nullptr;  // counted
    r_buffer_t* index_buffer = nullptr;   // counted
    uint32_t vertex_bytes = 0;            // the pieces' vertex counts x 36
    uint32_t index_bytes = 0;             // the pieces' index counts x 2
    uint8_t dirty = 0;                    // pieces came or went since the last vertex fill
    uint8_t lists = 0;                    // the main cache's lists that hold the entry
    uint32_t vertex_count = 0;            // what the last fills wrote
    uint32_t index_count = 0;
};

// The entries by key and in the order they were made, and the operations of the
// reflection cube's cache. The unit has no attributes and is never written to files.
class segment_cache_base_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(segment_cache_base_u, unit_base_t)
public:
    // Removes every entry and frees the caches' scratch buffer.
    void destroy() override;
    ~segment_cache_base_u() override;

    // The pieces of a segment with an owner whose bounds meet the reflection cube: a piece
    // held already is asked for again; a new one joins its entry unless the entry would
    // pass 65,535 vertices.
    void add_segment(segment_t* segment);
    // Once per reflection update after the segments were added: pieces not asked for in
    // more than two passes leave; a changed entry gets new buffers and its vertices, or
    // goes when it holds nothing.
    void age_entries();
    // Per cube face: every index buffer is refilled with the pieces the face sees, then
    // every entry with indices is queued.
    void refresh_entries();
    void queue_protos();
    // The item's pieces leave their entries; empty entries stay until the next ageing.
    // Without a segment given, the item's own.
    void remove_item_pieces(kdop_item_u* item, segment_t* segment = nullptr);

    // The entry the piece proto would merge into, or null.
    segment_cache_entry_t* find_entry(const r_proto_t* piece_proto) const;
    segment_cache_entry_t* get_first_entry() const { return m_first; }
    unsigned get_entry_count() const { return entry_map.get_count(); }

protected:
    segment_cache_entry_t* create_entry(const r_proto_t* piece_proto);
    // Takes the entry out of the map and the list and lets its proto, buffers and items go.
    void remove_entry(segment_cache_entry_t* entry);
    void remove_all_entries();
    // Appends (item, piece) with its byte counts; false (reported) when no room is left.
    bool add_piece(segment_cache_entry_t* entry, kdop_item_u* item, uint32_t piece, uint32_t vertex_bytes,
                   uint32_t index_bytes);
    void remove_piece_at(segment_cache_entry_t* entry, unsigned position);
    // Removes (item, piece) when the entry holds it.
    bool remove_piece(segment_cache_entry_t* entry, const kdop_item_u* item, uint32_t piece);
    static int find_piece(const segment_cache_entry_t* entry, const kdop_item_u* item, uint32_t piece);
    // New buffers of the entry's sizes, refilled through the vertex fill and the index fill
    // given; the old ones go. False (reported, old buffers kept) when none can be made.
    bool make_buffers(segment_cache_entry_t* entry, void (*index_fill)(r_buffer_t*));

    vptrhash_t entry_map;

private:
    segment_cache_entry_t* m_first = nullptr;
    segment_cache_entry_t* m_last = nullptr;
};

// The world's cache of every built segment that fits: an item enters one frame after its
// builder added it, and the index data hold the pieces of active segments only, so
// showing or hiding a segment rewrites index data alone.
class segment_cache_u : public segment_cache_base_u {
    MV_UNIT_CLASS_CORE(segment_cache_u, segment_cache_base_u)
public:
    // Lets go of the waiting items and the lists, then the base's destroy.
    void destroy() override;

    // The item waits to be merged in the next update (once, however often it is added).
    void add_item(kdop_item_u* item);
    // Every frame from the world's update: entries that lost pieces are refilled, the
    // waiting items are merged.
    void update();
    // Every frame after the visibility pass: new buffers, refills, then the proto of every
    // entry with indices is queued.
    void update_and_queue();
    // A cached segment was shown or hidden: its entries rebuild their indices (nothing
    // while the item still waits).
    void mark_active_changed(kdop_item_u* item);
    // The vertices of a cached segment changed: its entries refill both buffers.
    void mark_geometry_changed(kdop_item_u* item);
    // The item's segment releases its geometry: a waiting item stops waiting; a cached
    // segment's pieces leave (an entry left empty goes at once) and it is cached no more.
    // Without a segment given, the item's own.
    void remove_item(kdop_item_u* item, segment_t* segment = nullptr);
    // All pending work at once, queueing nothing: before the graphics device is frozen.
    void flush();

    bool is_pending(const kdop_item_u* item) const;

private:
    enum list_t : uint8_t { CHANGED, NEW_BUFFERS, VERTEX_REFILL, INDEX_REFILL, LIST_COUNT };

    void list_add(list_t list, segment_cache_entry_t* entry);
    void list_remove(list_t list, segment_cache_entry_t* entry);
    void list_clear(list_t list);
    void drop_entry(segment_cache_entry_t* entry);
    void merge_pending();
    void merge_item(kdop_item_u* item);
    void undo_merge(kdop_item_u* item, segment_t* segment, uint32_t pieces_added);
    void changed_to_refills();
    void make_new_buffers();
    void refill_listed();

    ref_array_t<kdop_item_u> pending_items;
    array_dyn_t<segment_cache_entry_t*> m_lists[LIST_COUNT];
};

// The reflection cube's cache: the base's operations on an entry list of its own.
class segment_cache_cube_u : public segment_cache_base_u {
    MV_UNIT_CLASS(segment_cache_cube_u, segment_cache_base_u)
};

// Registers (or, in the unregistering phase, unregisters) the three cache classes, and
// sets the road builder's entries (register_segment_builders).
bool register_segment_units(bindery_t& bindery);
// The road builder's entries for the pieces whose builders exist.
void register_segment_builders();

}  // namespace morva
