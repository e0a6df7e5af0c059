// unit pointers: the owning pointer's transfers
#include "mvcore/units/unit_ptr.h"

namespace morva {

// Moves ownership between pointers: set() takes a unit in, release() hands it out uncounted, and
// move_out() passes it on still counted and flagged. Both exits detach first and let a dead unit
// go.
bool owner_ptr_base_t::set(unit_base_t* unit)
{
    // Releasing first would destroy the very unit being stored.
    if (unit == m_unit)
        return true;
    if (unit && unit->get_ref_count() >= UNIT_REF_COUNT_MAX)
        return false;
    unit_base_t* old = m_unit;
    // Emptied first, so code reached from release_owned() reads null here.
    m_unit = nullptr;
    if (old)
        old->release_owned();
    if (unit) {
        unit->add_ref();
        unit->set_flags(UF_OWNED);
    }
    m_unit = unit;
    return true;
}

owner_ptr_ret_t<unit_base_t> owner_ptr_base_t::release()
{
    unit_base_t* unit = detach();
    if (!unit)
        return nullptr;
    if (!unit->is_alive()) {
        unit->release_ref();
        return nullptr;
    }
    unit->clear_flags(UF_OWNED);
    // A count of 1 drops to 0 here without the unit being collected.
    unit->hand_over_ref();
    return owner_ptr_ret_t<unit_base_t>(unit);
}

unit_base_t* owner_ptr_base_t::move_out()
{
    unit_base_t* unit = detach();
    if (unit && !unit->is_alive()) {
        unit->release_ref();
        return nullptr;
    }
    return unit;
}

}  // namespace morva
