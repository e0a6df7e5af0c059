// dependency lists of converted resources: the sources a converted resource was made from
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

namespace morva {

// Element 0 is the primary source, the others further dependencies; all union paths.
// Stored as the resource's path plus ".dep" in a device of priority -1 to 1, one entry
// per line.
class res_deps_t {
public:
    // Appends the entries of the path's list (the list is not cleared first); false when
    // there is no list or it cannot be read.
    bool read(const string& path);
    // Creates the path's list file with every element, in order.
    bool write(const string& path);
    static bool remove_file(const string& path);

    void add_primary_source(const string& path);
    void add(const string& path);
    const string& get(uint32_t index) const { return m_items[index]; }
    unsigned count() const { return m_items.count(); }

private:
    void push(const string& path);

    array_dyn_t<string_dyn_t<default_mstring_allocator_t>> m_items;
};

// Whether the converted resource at a union path is missing or older than one of its
// sources; reason (may be null) receives why.
bool resource_is_out_of_date(const string& path, mstring_t* reason);

}  // namespace morva
