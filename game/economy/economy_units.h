// economy unit helpers: the checked unit cast and appending owned units and links to the career's lists
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

// The unit as T when its class is T or derived from it, else null (null stays null).
template <class T>
T* economy_unit_as(unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(unit)
                                                                                             : nullptr;
}

// Appends a new unit nobody owns yet to an owning list, which takes it over; when the list
// cannot hold it, the unit is destroyed and the answer is false.
inline bool append_owned(array_dyn_t<owner_ptr_t<>>& list, unit_base_t* unit)
{
    if (!unit)
        return false;
    if (!list.resize(list.count() + 1)) {
        unit_base_t::destroy_unowned(unit);
        return false;
    }
    if (!list.last().set(unit)) {
        list.resize(list.count() - 1);
        unit_base_t::destroy_unowned(unit);
        return false;
    }
    return true;
}

// Appends a counted link; nothing when the list cannot grow or the unit's count is full.
inline void append_link(array_dyn_t<ref_ptr_t<>>& list, unit_base_t* unit)
{
    if (!unit || !list.resize(list.count() + 1))
        return;
    if (!list.last().set(unit))
        list.resize(list.count() - 1);
}

// The next entry of a rotation over an owned list, the cursor moved on (back to 0 once it
// has reached the count); null for an empty list (or an empty entry).
template <class T>
T* next_in_rotation(owner_array_t<T>& list, uint32_t& cursor)
{
    if (list.count() == 0)
        return nullptr;
    if (cursor >= list.count())
        cursor = 0;
    return list.get(cursor++);
}

}  // namespace morva
