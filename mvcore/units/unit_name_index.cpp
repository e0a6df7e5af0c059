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
    delete[] m_slots;
    delete[] m_entries;
    m_slots = nullptr;
    m_entries = nullptr;
    m_capacity = 0;
    m_entry_room = 0;
    m_entry_used = 0;
    m_free = 0;
    m_count = 0;
}

uint32_t unit_name_index_t::hash_of(uintptr_t list, token_t token)
{
    return static_cast<uint32_t>(mix(uint64_t(list) * 0x9E3779B97F4A7C15ull ^ token));
}

unsigned unit_name_index_t::slot_of_key(uintptr_t list, token_t token) const
{
    if (!m_count)
        return m_capacity;
    const uint32_t hash = hash_of(list, token);
    const unsigned mask = m_capacity - 1;
    for (unsigned slot = hash & mask;; slot = (slot + 1) & mask) {
        const slot_t& s = m_slots[slot];
        if (!s.entry)
            return m_capacity;
        if (s.hash != hash)
            continue;
        const entry_t& e = m_entries[s.entry - 1];
        if (e.list == list && e.token == token)
            return slot;
    }
}

void* unit_name_index_t::find(const void* node, unit_name_list_t list, token_t token, bool* walk) const
{
    *walk = !m_complete;
    const unsigned slot = slot_of_key(list_key(node, list), token);
    return slot < m_capacity ? m_entries[m_slots[slot].entry - 1].item : nullptr;
}

// Tables of twice the size (at least room for needed entries at half load), with every
// entry moved over in its order and the free entries left out; false, the old tables
// kept, when the memory cannot be had.
bool unit_name_index_t::grow(unsigned needed)
{
    unsigned capacity = m_capacity ? m_capacity : INDEX_CAPACITY_MIN;
    while (capacity < INDEX_CAPACITY_MAX && capacity / 2 < needed)
        capacity *= 2;
    if (capacity / 2 < needed)
        return false;
    const unsigned room = capacity / 8 * 7;
    slot_t* slots = new (std::nothrow) slot_t[capacity];
    if (!slots)
        return false;
    entry_t* entries = new (std::nothrow) entry_t[room];
    if (!entries) {
        delete[] slots;
        return false;
    }
    for (unsigned i = 0; i < capacity; ++i)
        slots[i] = slot_t{0, 0};
    const unsigned mask = capacity - 1;
    unsigned used = 0;
    for (unsigned i = 0; i < m_entry_used; ++i) {
        const entry_t& e = m_entries[i];
        if (!e.item)
            continue;
        entries[used] = e;
        const uint32_t hash = hash_of(e.list, e.token);
        unsigned slot = hash & mask;
        while (slots[slot].entry)
            slot = (slot + 1) & mask;
        slots[slot] = slot_t{hash, used + 1};
        ++used;
    }
    delete[] m_slots;
    delete[] m_entries;
    m_slots = slots;
    m_entries = entries;
    m_capacity = capacity;
    m_entry_room = room;
    m_entry_used = used;
    m_free = 0;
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
    // A freed entry is taken again before a new one: the last freed first, so entries
    // freed in order are taken again in (reverse) order.
    unsigned place;
    if (m_free) {
        place = m_free - 1;
        m_free = static_cast<unsigned>(m_entries[place].token);
    } else {
        place = m_entry_used++;
    }
    const uintptr_t key = list_key(node, list);
    m_entries[place] = entry_t{key, token, item};
    const uint32_t hash = hash_of(key, token);
    const unsigned mask = m_capacity - 1;
    unsigned slot = hash & mask;
    while (m_slots[slot].entry)
        slot = (slot + 1) & mask;
    m_slots[slot] = slot_t{hash, place + 1};
    ++m_count;
    return true;
}

// Linear probing without tombstones: the slots after a freed slot that probed past it
// move back into it. The entry goes to the free list.
void unit_name_index_t::erase_slot(unsigned slot)
{
    const unsigned place = m_slots[slot].entry - 1;
    m_entries[place] = entry_t{0, m_free, nullptr};
    m_free = place + 1;
    const unsigned mask = m_capacity - 1;
    unsigned hole = slot;
    for (unsigned next = (hole + 1) & mask; m_slots[next].entry; next = (next + 1) & mask) {
        const unsigned home = m_slots[next].hash & mask;
        // The slot may fill the hole when its home is not inside (hole, next].
        const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!stays) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = slot_t{0, 0};
    --m_count;
}

void unit_name_index_t::remove(const void* node, unit_name_list_t list, token_t token, const void* item)
{
    const unsigned slot = slot_of_key(list_key(node, list), token);
    if (slot < m_capacity && m_entries[m_slots[slot].entry - 1].item == item)
        erase_slot(slot);
}

void unit_name_index_t::replace(const void* node, unit_name_list_t list, token_t token, const void* old_item,
                                void* new_item)
{
    const unsigned slot = slot_of_key(list_key(node, list), token);
    if (slot < m_capacity) {
        entry_t& e = m_entries[m_slots[slot].entry - 1];
        if (e.item == old_item)
            e.item = new_item;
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
