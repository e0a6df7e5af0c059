// OpenGL driver: the shader resource units: binding items with their kind under the guard process, loading program files with their parameter information
#include "drivers/ogldrv/ogl_guard.h"
#include "drivers/ogldrv/ogl_units.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Ties items to the driver's resource units under the guard process and turns program files into
// parameter tables. Binding runs the base class first and then takes one guard lock; unbinding
// gives that lock back before the base class runs, so the two calls must stay paired. The lookups
// at the end go from an item to its unit and answer null or 0 for a null item or a unit of another
// type.
void ogldrv_resource_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    ogldrv_guard_lock();
    if (item)
        item->hw_kind = item_kind();
}

void ogldrv_resource_u::unbind_item(c_item_t* item)
{
    ogldrv_guard_unlock();
    resource_unit_u::unbind_item(item);
}

void ogldrv_resource_u::hw_load()
{
    if (m_item && gfx_hw_load)
        gfx_hw_load(m_item);
}

void ogldrv_resource_u::hw_unload()
{
    if (m_item && gfx_hw_free)
        gfx_hw_free(m_item);
}

bool ogldrv_program_u::load_memory()
{
    if (!m_item || !ufs_plain_load(m_item))
        return false;
    params.entries.clear();
    // A failed parse is reported but does not fail the load: the program stays usable, with
    // whatever rows were parsed.
    if (!r_param_parse_data(m_item, &params))
        error("unable to parse shader parameter info block (%s)", m_item->get_name());
    return true;
}

ogldrv_resource_u* ogl_resource_unit(c_item_t* item)
{
    if (!item || !item->unit)
        return nullptr;
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &ogldrv_resource_u::unit_descriptor))
        return nullptr;
    return static_cast<ogldrv_resource_u*>(item->unit);
}

ogldrv_program_u* ogl_program_unit(c_item_t* item)
{
    if (!item || !item->unit)
        return nullptr;
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &ogldrv_program_u::unit_descriptor))
        return nullptr;
    return static_cast<ogldrv_program_u*>(item->unit);
}

const r_param_entry_t* ogl_program_row(c_item_t* item, int32_t row)
{
    ogldrv_program_u* unit = ogl_program_unit(item);
    // The negative test comes before the cast, which would turn -1 into a huge row number.
    if (!unit || row < 0 || unsigned(row) >= unit->params.entries.count())
        return nullptr;
    return &unit->params.entries[unsigned(row)];
}

uint32_t ogl_hw_name(c_item_t* item)
{
    ogldrv_resource_u* unit = ogl_resource_unit(item);
    return unit ? unit->hw_name : 0;
}

}  // namespace morva
