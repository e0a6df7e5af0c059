// entity process: runs blocks cloned from entity files, initialising, running and destroying their entities by level
#pragma once
#include <cstdint>

#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"
#include "mvshared/process/vprocess.h"

namespace morva {

class c_item_t;
class entity_t;

// Where an entity item stands in its process.
enum entity_list_t : uint8_t { ENTITY_LIST_NONE = 0, ENTITY_LIST_SLEEPING, ENTITY_LIST_AWAKE, ENTITY_LIST_DYING };

// Limits of the work lists of one block.
constexpr unsigned ENTITY_LEVELS_MAX = 512;
// The profiling table keeps the slowest handlers of a frame that took this long or more.
constexpr unsigned ENTITY_PROFILE_SIZE = 10;
constexpr uint64_t ENTITY_PROFILE_MIN_USEC = 100;

struct entity_profile_t {
    c_item_t* item;
    const char* class_name;
    uint64_t usec;
};

class entity_proc_t : public vprocess_t {
public:
    explicit entity_proc_t(int32_t priority);
    ~entity_proc_t() override;

    // Runs every awake entity's handler and pin step, then the kill queue.
    void handler() override;
    // Destroys every block once termination is asked for, runs the kill queue and removes
    // dying entities that nothing else references.
    void system() override;

    // An item enters sleeping (held with a reference, one hold on the process).
    virtual void entity_insert(c_item_t* item);
    // A dying item leaves the process: its reference and hold go.
    virtual void entity_remove(c_item_t* item);
    virtual void entity_sleep(c_item_t* item);
    virtual void entity_wakeup(c_item_t* item);
    // An awake or sleeping item goes to dying and drops its own reference.
    virtual void entity_destroy(c_item_t* item);

    void eblock_insert(c_item_t* block);
    void eblock_remove(c_item_t* block);
    // A new anonymous entity item that is not part of a block, kept in memory.
    c_item_t* alloc_eitem();
    // A running copy of the structure's server or client block, with one reference for
    // the caller; null when the structure has no such block.
    c_item_t* clone_eblock(c_item_t* structure, bool server);
    // Inserts and wakes every entity of the block and initialises them level by level;
    // false (the block gone) when an entity's init fails.
    bool init_eblock(c_item_t* block);
    // Queues the block; it is destroyed at the end of the next handler or system step.
    bool destroy_eblock(c_item_t* block);
    // Destroys the block's entities level by level at once; false when one refuses.
    bool _destroy_eblock(c_item_t* block);
    virtual void precache() {}

    // Read access for the manager and for tests.
    const vptrlist_t& blocks() const { return eblocks; }
    const vptrlist_t& awake_list() const { return awake; }
    const vptrlist_t& sleeping_list() const { return sleeping; }
    const vptrlist_t& dying_list() const { return dying; }
    const vptrlist_t& kill_list() const { return eblock_kill; }
    unsigned profile_count() const { return m_profile_count; }
    const entity_profile_t& profile_at(unsigned i) const { return m_profile[i]; }

protected:
    // One awake entity's turn in the frame: its handler, then its pin step.
    virtual void run_entity(entity_t* entity);
    void run_kill_queue();
    // The entity items of a block, parents first; null (reported) when they cannot be listed.
    c_item_t** collect_items(c_item_t* block, int* count);
    bool move(vptrlist_t& from, vptrlist_t& to, c_item_t* item, uint8_t list);
    bool clone_children(c_item_t* from, c_item_t* to, bool server);
    void profile_record(c_item_t* item, uint64_t usec);
    void profile_report(unsigned awake_count, uint64_t total_cycles);

    bmem_manager_t nodes;
    vptrlist_t eblocks;
    vptrlist_t unused_lists[32];
    vptrlist_t sleeping;
    vptrlist_t awake;
    vptrlist_t dying;
    vptrlist_t eblock_kill;

    entity_profile_t m_profile[ENTITY_PROFILE_SIZE] = {};
    unsigned m_profile_count = 0;
    uint64_t m_profile_max = 0;
};

}  // namespace morva
