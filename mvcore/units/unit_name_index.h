// unit names: the index that finds a child node or a unit of one list by its token
#pragma once
#include <cstdint>

#include "mvcore/strings/token.h"

namespace morva {

// Which list of a tree node (or of the root, node null) an entry belongs to.
enum unit_name_list_t : unsigned { UNL_NODES = 0, UNL_UNITS = 1 };

// An open-addressing table keyed by (list, token) that mirrors the lists of the name
// tree, so that finding a name costs the same however many siblings it has. It holds
// only tokens without the dying mark: the names look-ups can find. The lists stay the
// truth: when the table cannot grow it says so once, stops answering "absent" with
// authority, and the lists are walked for every name the table does not hold, until a
// later growth succeeds and the owner fills the table again.
//
// The probed table holds small slots (the hash and the place of the entry); the entries
// themselves lie in a second array in the order they came in. A file read from top to
// bottom names, looks up, hands over and releases its units in that same order, so the
// entries are met one after another and only the small slots are reached at random.
class unit_name_index_t {
public:
    unit_name_index_t() {}
    ~unit_name_index_t();
    unit_name_index_t(const unit_name_index_t&) = delete;
    unit_name_index_t& operator=(const unit_name_index_t&) = delete;

    // The item stored for the token in the list, or null. *walk is set when null does
    // not mean "absent" (some names are not in the table) and the list must be walked.
    void* find(const void* node, unit_name_list_t list, token_t token, bool* walk) const;
    // Adds an entry; false when the table is full and cannot grow (reported once), which
    // leaves the table incomplete.
    bool insert(const void* node, unit_name_list_t list, token_t token, void* item);
    // Removes the entry of the item, if it is there.
    void remove(const void* node, unit_name_list_t list, token_t token, const void* item);
    // Points the entry of old_item at new_item, if it is there.
    void replace(const void* node, unit_name_list_t list, token_t token, const void* old_item, void* new_item);

    // Whether every name is in the table; false after a failed growth.
    bool is_complete() const { return m_complete; }
    // True once the table could grow again while incomplete: the owner should refill it.
    bool wants_refill() const { return !m_complete && m_refill; }
    // Empties the table and makes room for entries names; false (reported) when the
    // room cannot be had. The owner then inserts every name and calls set_complete.
    bool restart(unsigned entries);
    void set_complete() { m_complete = true, m_refill = false; }
    // Empties the table and frees its storage.
    void clear();

    unsigned count() const { return m_count; }
    unsigned capacity() const { return m_capacity; }

private:
    struct slot_t {
        uint32_t hash;
        uint32_t entry;  // place in m_entries plus one; 0 marks a free slot
    };
    struct entry_t {
        uintptr_t list;  // node address or-ed with the list kind
        token_t token;   // for a free entry: the next free place plus one (0: none)
        void* item;      // null marks a free entry
    };

    static uintptr_t list_key(const void* node, unit_name_list_t list)
    {
        // Nodes are pointer-aligned, so the low bits carry the kind; the root's lists get
        // keys of their own that no node address takes.
        return node ? reinterpret_cast<uintptr_t>(node) | list : uintptr_t(2) | list;
    }
    static uint32_t hash_of(uintptr_t list, token_t token);
    // The slot holding the entry of the key, or m_capacity when there is none.
    unsigned slot_of_key(uintptr_t list, token_t token) const;
    bool grow(unsigned needed);
    void erase_slot(unsigned slot);

    slot_t* m_slots = nullptr;
    entry_t* m_entries = nullptr;
    unsigned m_capacity = 0;  // slots: a power of two, or 0
    unsigned m_entry_room = 0;  // entries the second array holds: seven eighths of the slots
    unsigned m_entry_used = 0;  // entries handed out so far, free ones included
    unsigned m_free = 0;        // the first free entry plus one (0: none)
    unsigned m_count = 0;
    bool m_complete = true;
    bool m_refill = false;
};

}  // namespace morva
