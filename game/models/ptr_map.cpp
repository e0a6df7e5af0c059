// pointer map: insertion, look-up and removal by linear search over the key array
#include "game/models/ptr_map.h"

namespace morva {

int ptr_map_t::index_of(const void* key) const
{
    for (unsigned i = 0; i < m_keys.count(); ++i)
        if (m_keys[i] == key)
            return int(i);
    return -1;
}

bool ptr_map_t::insert(const void* key, void* value)
{
    if (index_of(key) >= 0)
        return false;
    if (!m_keys.append(key))
        return false;
    // If the value cannot be stored, the key just appended at the end comes off again, so both
    // arrays keep the same length.
    if (!m_values.append(value)) {
        m_keys.remove(m_keys.count() - 1);
        return false;
    }
    return true;
}

void* ptr_map_t::find(const void* key) const
{
    const int at = index_of(key);
    // Null means either an absent key or a stored null value; contains tells the two apart.
    return at < 0 ? nullptr : m_values[unsigned(at)];
}

bool ptr_map_t::remove(const void* key)
{
    const int at = index_of(key);
    if (at < 0)
        return false;
    // Both arrays lose the same index, which keeps every remaining key level with its value.
    m_keys.remove(unsigned(at));
    m_values.remove(unsigned(at));
    return true;
}

}  // namespace morva
