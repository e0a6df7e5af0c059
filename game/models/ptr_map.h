// pointer map: a small map from pointer keys to pointer values, in insertion order, that owners hand to their models' hookups
#pragma once
#include "mvcore/collections/arrays/array.h"

namespace morva {

// Two parallel growable arrays of keys and values. Owners of models key their state by
// hookup class (the class's unit descriptor) so that each hookup finds its own entry.
class ptr_map_t {
public:
    virtual ~ptr_map_t() = default;

    // Appends the pair unless the key is present (false then, or when memory runs out).
    virtual bool insert(const void* key, void* value);
    // The value under the key, or null.
    virtual void* find(const void* key) const;
    // Whether the key has an entry (whose value may be null).
    bool contains(const void* key) const { return index_of(key) >= 0; }
    // Removes the pair of the key; false when it is absent.
    virtual bool remove(const void* key);

    unsigned count() const { return m_keys.count(); }

private:
    int index_of(const void* key) const;

    array_dyn_t<const void*> m_keys;
    array_dyn_t<void*> m_values;
};

}  // namespace morva
