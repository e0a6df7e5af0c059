// unit names: the index that finds a child node or a unit of one list by its token
#include "mvcore/units/unit_name_index.h"

#include <new>

#include "mvcore/messages.h"

namespace morva {

namespace {

// The smallest table, and the most entries a table of a given size holds: half of it
// while it can grow, seven eighths when it cannot.
constexpr unsigned INDEX_CAPACITY_MIN = 64;
constexpr unsigned INDEX_CAPACITY_MAX = 1u << 30;

uint64_t mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

}  // namespace

unit_name_index_t::~unit_name_index_t()
{
    clear();
}

void unit_name_index_t::clear()
{
    delete[] m_entries;
    m_entries = nullptr;
    m_capacity = 0;
    m_count = 0;
}

unsigned unit_name_index_t::slot_of(uintptr_t list, token_t token) const
{
    return static_cast<unsigned>(mix(uint64_t(list) * 0x9E3779B97F4A7C15ull ^ token)) & (m_capacity - 1);
}

void* unit_name_index_t::find(const void* node, unit_name_list_t list, token_t token, bool* walk) const
{
    *walk = !m_complete;
    if (!m_count)
        return nullptr;
    const uintptr_t key = list_key(node, list);
    for (unsigned slot = slot_of(key, token);; slot = (slot + 1) & (m_capacity - 1)) {
        const entry_t& e = m_entries[slot];
        if (!e.item)
            return nullptr;
        if (e.list == key && e.token == token)
            return e.item;
    }
}

// A table of twice the size (at least room for needed entries at half load), with every
// entry moved over; false, the old table kept, when the memory cannot be had.
bool unit_name_index_t::grow(unsigned needed)
{
    unsigned capacity = m_capacity ? m_capacity : INDEX_CAPACITY_MIN;
    while (capacity < INDEX_CAPACITY_MAX && capacity / 2 < needed)
        capacity *= 2;
    if (capacity / 2 < needed)
        return false;
    entry_t* entries = new (std::nothrow) entry_t[capacity];
    if (!entries)
        return false;
    for (unsigned i = 0; i < capacity; ++i)
        entries[i] = entry_t{0, 0, nullptr};
    entry_t* old = m_entries;
    const unsigned old_capacity = m_capacity;
    m_entries = entries;
    m_capacity = capacity;
    for (unsigned i = 0; i < old_capacity; ++i) {
        if (!old[i].item)
            continue;
        unsigned slot = slot_of(old[i].list, old[i].token);
        while (m_entries[slot].item)
            slot = (slot + 1) & (m_capacity - 1);
        m_entries[slot] = old[i];
    }
    delete[] old;
    return true;
}

bool unit_name_index_t::insert(const void* node, unit_name_list_t list, token_t token, void* item)
{
    if ((m_count + 1) * 2 > m_capacity) {
        if (grow(m_count + 1)) {
            // Room again after a failure: the names missed meanwhile must come back in.
            if (!m_complete)
                m_refill = true;
        } else if (uint64_t(m_count + 1) * 8 > uint64_t(m_capacity) * 7) {
            if (m_complete)
                error("[unit] The name index could not grow past %u entries; names beyond it are found by walking "
                      "their lists.",
                      m_capacity);
            m_complete = false;
            return false;
        }
    }
    const uintptr_t key = list_key(node, list);
    unsigned slot = slot_of(key, token);
    while (m_entries[slot].item)
        slot = (slot + 1) & (m_capacity - 1);
    m_entries[slot] = entry_t{key, token, item};
    ++m_count;
    return true;
}

// Linear probing without tombstones: the entries after a freed slot that probed past it
// move back into it.
void unit_name_index_t::erase_slot(unsigned slot)
{
    const unsigned mask = m_capacity - 1;
    unsigned hole = slot;
    for (unsigned next = (hole + 1) & mask; m_entries[next].item; next = (next + 1) & mask) {
        const unsigned home = slot_of(m_entries[next].list, m_entries[next].token);
        // The entry may fill the hole when its home is not inside (hole, next].
        const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!stays) {
            m_entries[hole] = m_entries[next];
            hole = next;
        }
    }
    m_entries[hole] = entry_t{0, 0, nullptr};
    --m_count;
}

void unit_name_index_t::remove(const void* node, unit_name_list_t list, token_t token, const void* item)
{
    if (!m_count)
        return;
    const uintptr_t key = list_key(node, list);
    for (unsigned slot = slot_of(key, token); m_entries[slot].item; slot = (slot + 1) & (m_capacity - 1)) {
        const entry_t& e = m_entries[slot];
        if (e.list == key && e.token == token) {
            if (e.item == item)
                erase_slot(slot);
            return;
        }
    }
}

void unit_name_index_t::replace(const void* node, unit_name_list_t list, token_t token, const void* old_item,
                                void* new_item)
{
    if (!m_count)
        return;
    const uintptr_t key = list_key(node, list);
    for (unsigned slot = slot_of(key, token); m_entries[slot].item; slot = (slot + 1) & (m_capacity - 1)) {
        entry_t& e = m_entries[slot];
        if (e.list == key && e.token == token) {
            if (e.item == old_item)
                e.item = new_item;
            return;
        }
    }
}

bool unit_name_index_t::restart(unsigned entries)
{
    clear();
    m_refill = false;
    if (!grow(entries < 1 ? 1 : entries)) {
        error("[unit] The name index could not be rebuilt for %u names; names are found by walking their lists.",
              entries);
        return false;
    }
    return true;
}

}  // namespace morva
