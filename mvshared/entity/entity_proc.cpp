// entity process: runs blocks cloned from entity files, initialising, running and destroying their entities by level
#include "mvshared/entity/entity_proc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host_api/c_item.h"
#include "mvcore/timers/timers.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Runs entities cloned from entity files and tracks them on lists: sleeping, awake or dying for
// entities, active or to be killed for blocks. clone_eblock copies a template block, init_eblock
// lists it, wakes its entities and initialises them level by level, and handler then runs the
// awake ones each frame. destroy_eblock only queues a block; the teardown follows at the end of
// handler or in system. Torn down entities wait on the dying list until nobody but that list
// refers to them. Inserting an entity or block takes a reference and a lock() of the process, and
// removing it gives both back.
constexpr unsigned PROC_NODES = 128;

entity_u* unit_of(c_item_t* item)
{
    return item && item->unit && item->hw_kind2 == ENTITY_ITEM_KIND ? static_cast<entity_u*>(item->unit) : nullptr;
}

// Copies the values of the template entity onto its new copy, element by element.
void copy_evalues(entity_t* target, entity_t* source)
{
    // The definitions chain backwards through previous, starting from the root that the source's
    // class reports.
    for (evalue_def_t* d = source->get_evalue_root(); d; d = d->previous) {
        if (d->type == 0)
            continue;
        // A negative capacity marks a value with a single element, which needs no insert.
        if (d->capacity < 0) {
            d->copy(target, source, d, 0);
        } else {
            // The target must have its elements before they can be copied into: with a count of 3,
            // three are inserted at 0 and then 0, 1 and 2 are copied. If the insert fails, the
            // value is left out and the copying goes on with the next one.
            const unsigned n = source->value_count(d);
            if (n && d->insert(target, d, 0, n))
                for (unsigned i = 0; i < n; ++i)
                    d->copy(target, source, d, i);
        }
        if (d->change_byte >= 0)
            reinterpret_cast<uint8_t*>(target)[d->change_byte] = reinterpret_cast<uint8_t*>(source)[d->change_byte];
    }
}

}  // namespace

entity_proc_t::entity_proc_t(int32_t priority) : vprocess_t(priority)
{
    eblocks.init_mm(PROC_NODES, &nodes);
    for (vptrlist_t& list : unused_lists)
        list.init_mm(PROC_NODES, &nodes);
    sleeping.init_mm(PROC_NODES, &nodes);
    awake.init_mm(PROC_NODES, &nodes);
    dying.init_mm(PROC_NODES, &nodes);
    eblock_kill.init_mm(PROC_NODES, &nodes);
}

entity_proc_t::~entity_proc_t()
{
    eblocks.remove_all();
    sleeping.remove_all();
    awake.remove_all();
    dying.remove_all();
    eblock_kill.remove_all();
}

// Moves the list entry only. The reference and the lock() taken at insertion go along with the
// item, so the counts stay as they are.
bool entity_proc_t::move(vptrlist_t& from, vptrlist_t& to, c_item_t* item, uint8_t list)
{
    vptrlist_node_t* node = from.find_ptr(item);
    if (!node)
        return false;
    // Appending comes before removing, so that when memory runs out the item is still on its old
    // list and its state still matches.
    if (!to.append(item)) {
        error("no memory to move an entity");
        return false;
    }
    from.remove_pos(node);
    // An item that is no entity has no proc_list, so for it the list argument has no effect.
    if (entity_u* unit = unit_of(item))
        unit->proc_list = list;
    return true;
}

void entity_proc_t::entity_insert(c_item_t* item)
{
    entity_u* unit = unit_of(item);
    // An entity already on a list is turned away, which keeps it to one list, one reference and
    // one lock().
    if (!unit || unit->proc_list != ENTITY_LIST_NONE || !item->add_ref())
        return;
    // New entities start asleep; they are not run until entity_wakeup moves them.
    if (!sleeping.insert(item)) {
        item->release();
        error("no memory to insert an entity");
        return;
    }
    lock();
    unit->proc_list = ENTITY_LIST_SLEEPING;
}

// Does nothing unless the entity sleeps, so a dying one cannot come back. One woken from a handler
// is not in the copy of the awake list that is being run, so its first run is in the next frame.
void entity_proc_t::entity_wakeup(c_item_t* item)
{
    entity_u* unit = unit_of(item);
    if (unit && unit->proc_list == ENTITY_LIST_SLEEPING)
        move(sleeping, awake, item, ENTITY_LIST_AWAKE);
}

// Takes effect within the frame: handler checks proc_list again before each run, so an entity put
// to sleep before its turn is skipped.
void entity_proc_t::entity_sleep(c_item_t* item)
{
    entity_u* unit = unit_of(item);
    if (unit && unit->proc_list == ENTITY_LIST_AWAKE)
        move(awake, sleeping, item, ENTITY_LIST_SLEEPING);
}

void entity_proc_t::entity_destroy(c_item_t* item)
{
    entity_u* unit = unit_of(item);
    if (!unit)
        return;
    bool moved = false;
    if (unit->proc_list == ENTITY_LIST_AWAKE)
        moved = move(awake, dying, item, ENTITY_LIST_DYING);
    else if (unit->proc_list == ENTITY_LIST_SLEEPING)
        moved = move(sleeping, dying, item, ENTITY_LIST_DYING);
    // The reference from entity_insert now belongs to the dying list. This release gives up a
    // further one, so that the count can fall to the 1 that system waits for. Without a move
    // nothing is released, which makes a second call harmless to the count.
    if (moved)
        item->release();
}

void entity_proc_t::entity_remove(c_item_t* item)
{
    vptrlist_node_t* node = dying.find_ptr(item);
    if (!node)
        return;
    dying.remove_pos(node);
    // The state is reset before the release, since that may free the item along with its unit.
    if (entity_u* unit = unit_of(item))
        unit->proc_list = ENTITY_LIST_NONE;
    item->release();
    unlock();
}

void entity_proc_t::eblock_insert(c_item_t* block)
{
    if (!block || !block->add_ref())
        return;
    if (!eblocks.insert(block)) {
        block->release();
        error("no memory to insert a block");
        return;
    }
    lock();
}

void entity_proc_t::eblock_remove(c_item_t* block)
{
    vptrlist_node_t* node = eblocks.find_ptr(block);
    if (!node)
        return;
    eblocks.remove_pos(node);
    block->release();
    unlock();
}

c_item_t* entity_proc_t::alloc_eitem()
{
    c_item_t* item = entity_item_create(nullptr, false);
    if (item)
        item->lock();
    return item;
}

// On success the caller owns the array and must free it with delete[]. On null, count may be unset
// or negative and must not be used.
c_item_t** entity_proc_t::collect_items(c_item_t* block, int* count)
{
    c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!items) {
        error("no memory to list the entities of a block");
        return nullptr;
    }
    *count = entity_tree_collect(block, items, ENTITY_WORK_MAX);
    if (*count < 0) {
        error("a block holds more than %u entities", ENTITY_WORK_MAX);
        delete[] items;
        return nullptr;
    }
    return items;
}

bool entity_proc_t::clone_children(c_item_t* from, c_item_t* to, bool server)
{
    c_item_t** children = nullptr;
    int n = 0;
    // Only the direct children here: each one's subtree follows it recursively.
    for (c_item_t* child = from->first_child; child; child = child->next_sibling)
        if (unit_of(child))
            ++n;
    // This ends the recursion: an entity without entity children counts as fully copied.
    if (n == 0)
        return true;
    children = new (std::nothrow) c_item_t*[n];
    if (!children)
        return false;
    int k = 0;
    c_item_t** all = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    // A failed allocation and a tree of more than ENTITY_WORK_MAX entities both leave total
    // negative, so nothing is copied and the result is false.
    const int total = all ? entity_tree_collect(from, all, ENTITY_WORK_MAX) : -1;
    // The collected list holds the whole subtree; the parent test picks out the direct children in
    // the order of that list.
    for (int i = 0; i < total; ++i)
        if (all[i]->parent == from)
            children[k++] = all[i];
    delete[] all;
    bool ok = total >= 0;
    for (int i = 0; i < k && ok; ++i) {
        c_item_t* source_item = children[i];
        entity_u* source_unit = unit_of(source_item);
        entity_t* source = entity_of_item(source_item);
        // A child without an entity or class is passed over together with its subtree, as the
        // recursion starts only from copied entities.
        if (!source || !source_unit->eclass)
            continue;
        c_item_t* item = entity_item_create(source_unit->eclass, true);
        if (!item) {
            ok = false;
            break;
        }
        item->lock();
        entity_u* unit = static_cast<entity_u*>(item->unit);
        // The layout values and the link to the parent have to be in place before place_in_parent
        // is asked for the address at which the entity is built.
        unit->size = source_unit->size;
        unit->offset = source_unit->offset;
        unit->block_position = source_unit->block_position;
        to->manager->add_child(to, item);
        void* placement = unit->place_in_parent();
        entity_t* entity = placement ? morva::entity_create(source_unit->eclass, server, placement) : nullptr;
        // This failure costs just the one entity and its subtree: ok stays true and the siblings
        // are still copied. A failure to create the item, by contrast, ends the loop.
        if (!entity) {
            error("could not copy the entity %s", source->name);
            item->release();
            continue;
        }
        unit->set_built(true);
        copy_evalues(entity, source);
        entity->side = server ? 1 : 0;
        entity->proc = this;
        entity->item = item;
        // The children come last, because their parent's item must already be in the new tree when
        // they are placed.
        ok = clone_children(source_item, item, server);
    }
    delete[] children;
    return ok;
}

c_item_t* entity_proc_t::clone_eblock(c_item_t* structure, bool server)
{
    // Each item_use_data that returns data is matched by an item_drop_data on the way out, for the
    // structure as well as for the source block.
    auto* words = static_cast<entity_struct_data_t*>(item_use_data(structure));
    if (!words)
        return nullptr;
    c_item_t* source_block = server ? words->server : words->client;
    auto* source_header = static_cast<eblock_header_t*>(item_use_data(source_block));
    c_item_t* block = nullptr;
    if (source_header) {
        // The rid table sits directly behind the copied block size in the same allocation. With a
        // size of 1000, 3 rids and 8-byte pointers, 1024 bytes are allocated and the table starts
        // at 1000.
        const size_t rid_bytes = size_t(source_header->rid_count) * sizeof(c_item_t*);
        block = eblock_item_create();
        char* data = block ? static_cast<char*>(block->manager->alloc_data(block, source_header->size + rid_bytes))
                           : nullptr;
        if (data) {
            // The block is locked and fixed before addresses inside its data are stored, first of
            // all rid_table.
            block->lock();
            block->fix();
            auto* header = reinterpret_cast<eblock_header_t*>(data);
            *header = *source_header;
            // The header copied from the template still carries the template's table pointer, so
            // it is redirected to the copy's own table. The entries stay null until init_eblock
            // fills them.
            header->rid_table = reinterpret_cast<c_item_t**>(data + source_header->size);
            memset(static_cast<void*>(header->rid_table), 0, rid_bytes);
            header->both_sides = words->client && words->server ? 1 : 0;
            // The copy holds a reference to its structure, which _destroy_eblock gives back.
            header->source = structure->add_ref() ? structure : nullptr;
            // An incomplete copy is reported but still returned, so a non-null result does not
            // prove that every entity was copied.
            if (!clone_children(source_block, block, server))
                error("a copy of a block is incomplete");
        } else if (block) {
            block->release();
            block = nullptr;
        }
        item_drop_data(source_block);
    }
    item_drop_data(structure);
    return block;
}

bool entity_proc_t::init_eblock(c_item_t* block)
{
    auto* header = static_cast<eblock_header_t*>(item_use_data(block));
    if (!header)
        return true;
    // Block and entities are put on their lists before any init call, so that _destroy_eblock can
    // take them off again if one fails.
    eblock_insert(block);
    int count = 0;
    c_item_t** items = collect_items(block, &count);
    int32_t levels[ENTITY_LEVELS_MAX];
    unsigned level_count = 0;
    bool ok = items != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        entity_insert(items[i]);
        entity_wakeup(items[i]);
    }
    // This pass finishes for the whole block before the first init call, so an entity's init can
    // already find the others by rid. A negative rid or one outside the table gets no entry.
    for (int i = 0; ok && i < count; ++i) {
        entity_t* entity = entity_of_item(items[i]);
        if (!entity)
            continue;
        if (entity->rid >= 0 && uint32_t(entity->rid) < header->rid_count && header->rid_table)
            header->rid_table[entity->rid] = items[i];
        if (!level_set_collect(entity->get_init_list(), levels, &level_count, ENTITY_LEVELS_MAX)) {
            error("a block uses more than %u levels", ENTITY_LEVELS_MAX);
            ok = false;
        }
    }
    // The level is the outer loop: with levels 1 and 2 collected in that order, A and B get A(1),
    // B(1), A(2), B(2). Each entity is called for every collected level, also those that only
    // another entity listed.
    for (unsigned l = 0; ok && l < level_count; ++l) {
        for (int i = 0; ok && i < count; ++i) {
            entity_t* entity = entity_of_item(items[i]);
            if (!entity)
                continue;
            const int code = entity->init(levels[l]);
            // Only negative codes count as errors; the first one stops the remaining entities and
            // levels.
            if (code < 0) {
                error("entity %s returned error code %d", entity->name, code);
                ok = false;
            }
        }
    }
    delete[] items;
    if (!ok)
        _destroy_eblock(block);
    item_drop_data(block);
    return ok;
}

// Only queues the block, so a handler can ask for the end of its own block while it is still
// running. A block that is not on the active list is left alone, and the result is true even then.
bool entity_proc_t::destroy_eblock(c_item_t* block)
{
    move(eblocks, eblock_kill, block, 0);
    return true;
}

// False means that the entities could not be listed, used too many levels or returned a negative
// code from destroy. The block then stays on its list and its entities are not moved to the dying
// list.
bool entity_proc_t::_destroy_eblock(c_item_t* block)
{
    auto* header = static_cast<eblock_header_t*>(item_use_data(block));
    if (header) {
        int count = 0;
        c_item_t** items = collect_items(block, &count);
        if (!items) {
            item_drop_data(block);
            return false;
        }
        int32_t levels[ENTITY_LEVELS_MAX];
        unsigned level_count = 0;
        bool ok = true;
        for (int i = 0; ok && i < count; ++i) {
            if (entity_t* entity = entity_of_item(items[i])) {
                if (!level_set_collect(entity->get_destroy_list(), levels, &level_count, ENTITY_LEVELS_MAX)) {
                    error("a block uses more than %u levels", ENTITY_LEVELS_MAX);
                    ok = false;
                }
            }
        }
        // Runs in the same way as the init calls, one level across the whole block before the
        // next, but with the levels from the destroy lists.
        for (unsigned l = 0; ok && l < level_count; ++l) {
            for (int i = 0; ok && i < count; ++i) {
                entity_t* entity = entity_of_item(items[i]);
                if (entity && entity->destroy(levels[l]) < 0)
                    ok = false;
            }
        }
        if (!ok) {
            delete[] items;
            item_drop_data(block);
            return false;
        }
        // Reached only after each destroy call has succeeded. The entities are merely moved to the
        // dying list here; system removes them later.
        for (int i = 0; i < count; ++i)
            entity_destroy(items[i]);
        delete[] items;
        if (c_item_t* source = header->source) {
            header->source = nullptr;
            source->release();
        }
    }
    eblock_remove(block);
    if (header)
        item_drop_data(block);
    return true;
}

void entity_proc_t::run_kill_queue()
{
    // Taking the first node each time also covers blocks that are queued while another one is
    // being torn down.
    while (vptrlist_node_t* node = eblock_kill.get_first()) {
        c_item_t* block = static_cast<c_item_t*>(node->ptr);
        eblock_kill.remove_pos(node);
        // The block goes back to the active list because eblock_remove, the last step of the
        // teardown, looks for it there. If the teardown fails, it stays on that list and not in
        // the queue, so this loop still ends.
        if (!eblocks.insert(block)) {
            error("no memory to destroy a block");
            continue;
        }
        _destroy_eblock(block);
    }
}

void entity_proc_t::profile_record(c_item_t* item, uint64_t usec)
{
    // Short runs are left out of the table, but handler has already added them to the total.
    if (usec < ENTITY_PROFILE_MIN_USEC)
        return;
    entity_u* unit = unit_of(item);
    const char* class_name = unit && unit->eclass ? unit->eclass->name : "";
    if (m_profile_count < ENTITY_PROFILE_SIZE) {
        // The item is stored without a reference. That is enough because the report prints its
        // address and does not read the item.
        m_profile[m_profile_count++] = {item, class_name, usec};
    } else if (usec > m_profile_max) {
        unsigned shortest = 0;
        for (unsigned i = 1; i < m_profile_count; ++i)
            if (m_profile[i].usec < m_profile[shortest].usec)
                shortest = i;
        m_profile[shortest] = {item, class_name, usec};
    }
    if (usec > m_profile_max)
        m_profile_max = usec;
}

void entity_proc_t::profile_report(unsigned awake_count, uint64_t total_cycles)
{
    message("TOP HANDLERS(%d) [%.1f ms total]", int(awake_count), double(tmr_cycles_to_usec(total_cycles)) / 1000.0);
    entity_profile_t sorted[ENTITY_PROFILE_SIZE];
    // Sorting a copy leaves the recorded table in its order; the stable sort keeps entries with
    // equal times in the order of the table.
    std::copy(m_profile, m_profile + m_profile_count, sorted);
    std::stable_sort(sorted, sorted + m_profile_count,
                     [](const entity_profile_t& a, const entity_profile_t& b) { return a.usec > b.usec; });
    for (unsigned i = 0; i < m_profile_count; ++i)
        message("%-20s [item %p] time %.1f ms", sorted[i].class_name, static_cast<void*>(sorted[i].item),
                double(sorted[i].usec) / 1000.0);
    message("---");
}

// The pins are sent directly after the entity's own handler, so entities that run later in the
// frame already see the new values, while earlier ones meet them in the next frame.
void entity_proc_t::run_entity(entity_t* entity)
{
    entity->handler();
    entity->pin_io();
}

void entity_proc_t::handler()
{
    precache();
    const char* profile = entity_profile_cvar().get_text();
    // Profiling is off for missing or empty text and for text that begins with '0', and on for
    // anything else.
    const bool profiling = profile && profile[0] && profile[0] != '0';
    if (profiling) {
        m_profile_count = 0;
        m_profile_max = 0;
    }
    uint64_t total = 0;
    // The awake list as it stands now: entities put to sleep or destroyed by an earlier
    // handler of this frame are skipped when their turn comes.
    const unsigned count = awake.get_count();
    c_item_t** items = count ? new (std::nothrow) c_item_t*[count] : nullptr;
    unsigned n = 0;
    if (items) {
        // Each copied pointer gets a reference, so an item stays valid until its turn even if an
        // earlier handler destroys it. The matching release follows at the end of its turn,
        // whether it ran or not.
        for (vptrlist_node_t* node = awake.get_first(); node && n < count; node = node->next)
            if (static_cast<c_item_t*>(node->ptr)->add_ref())
                items[n++] = static_cast<c_item_t*>(node->ptr);
    } else if (count) {
        error("no memory to run the entities");
    }
    for (unsigned i = 0; i < n; ++i) {
        c_item_t* item = items[i];
        entity_u* unit = unit_of(item);
        // The data is held in use for the length of the run and dropped right after it.
        if (unit && unit->proc_list == ENTITY_LIST_AWAKE && item_use_data(item)) {
            if (entity_t* entity = entity_of_item(item)) {
                const uint64_t start = profiling ? tmr_get_cycles() : 0;
                run_entity(entity);
                if (profiling) {
                    const uint64_t cycles = tmr_get_cycles() - start;
                    total += cycles;
                    profile_record(item, tmr_cycles_to_usec(cycles));
                }
            }
            item_drop_data(item);
        }
        item->release();
    }
    delete[] items;
    if (profiling)
        profile_report(count, total);
    // Blocks are torn down only after the loop, when none of their entities is in the middle of
    // its handler.
    run_kill_queue();
}

void entity_proc_t::system()
{
    if (state == VPROCESS_TERMINATE_REQUESTED) {
        // The blocks are copied to an array first, because _destroy_eblock takes nodes off the
        // list that would otherwise be walked.
        const unsigned count = eblocks.get_count();
        c_item_t** blocks = count ? new (std::nothrow) c_item_t*[count] : nullptr;
        unsigned n = 0;
        for (vptrlist_node_t* node = eblocks.get_first(); blocks && node; node = node->next)
            blocks[n++] = static_cast<c_item_t*>(node->ptr);
        for (unsigned i = 0; i < n; ++i)
            _destroy_eblock(blocks[i]);
        delete[] blocks;
    }
    if (state <= VPROCESS_TERMINATING) {
        run_kill_queue();
        // From the back, so that children go before the parents they hold.
        for (vptrlist_node_t* node = dying.get_last(); node;) {
            // Read before the removal, which takes the node off the list.
            vptrlist_node_t* previous = node->prev;
            c_item_t* item = static_cast<c_item_t*>(node->ptr);
            // A count of 1 is the dying list's own reference. While anyone else still holds the
            // item it stays listed, and a later call tries again.
            if (item->ref_count == 1)
                entity_remove(item);
            node = previous;
        }
    }
}

}  // namespace morva
