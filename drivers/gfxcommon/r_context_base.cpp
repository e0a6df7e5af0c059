// render contexts: the implementation base of the render context interface, with statistics and render-state items
#include "drivers/gfxcommon/r_context_base.h"

#include "drivers/gfxcommon/r_device.h"
#include "drivers/gfxcommon/r_state.h"
#include "drivers/gfxcommon/r_state_unit.h"
#include "host_api/c_item.h"

namespace morva {

namespace {

// The blend factor a device without constant-colour factors uses instead: the constant
// factors become one, their one-minus forms zero.
uint32_t plain_factor(uint32_t factor)
{
    switch (factor) {
    case R_BLEND_CONSTANT_COLOR:
    case R_BLEND_CONSTANT_ALPHA:
        return R_BLEND_ONE;
    case R_BLEND_ONE_MINUS_CONSTANT_COLOR:
    case R_BLEND_ONE_MINUS_CONSTANT_ALPHA:
        return R_BLEND_ZERO;
    default:
        return factor;
    }
}

}  // namespace

r_context_base_t::r_context_base_t(r_device_t* device) : m_device(device) {}

bool r_context_base_t::make_current()
{
    // The device records a single current context, so this one displaces the previous one without
    // notifying it.
    if (m_device)
        m_device->current_context = this;
    return true;
}

bool r_context_base_t::is_current() const { return m_device && m_device->current_context == this; }

void r_context_base_t::reset_stats()
{
    // The list counts from 1: indices 0 to 4, 7 and 9 are cleared, while 5, 6, 8 and 10 keep
    // running.
    for (unsigned n : {1, 2, 3, 4, 5, 8, 10})
        stats[n - 1] = 0;
}

void r_context_base_t::gfx_render_state(c_item_t* item)
{
    if (!item || !item->unit)
        return;
    r_state_u* unit = r_state_u::from(item);
    if (!unit)
        return;
    // An item not yet in memory is loaded on first use; if that fails, the context keeps the state
    // it had.
    if (!item->has(CI_MEM_VALID) && !unit->load_memory())
        return;
    apply_render_state(unit->state);
}

void r_context_base_t::apply_render_state(const r_state_t& s)
{
    // For a test that is on, only its setter is called and no enable is sent, so switching it on
    // is left to the setter.
    if (s.alpha_test)
        alpha_func(s.alpha_func, s.alpha_ref);
    else
        disable(R_STATE_ALPHA_TEST);

    if (s.blend) {
        // Starts as true, so a driver that leaves the attribute unwritten gets the factors
        // unchanged. When it reports false, constant alpha with one minus constant alpha becomes
        // one and zero: the source simply replaces the destination.
        bool constant = true;
        get_attribute(R_ATTRIBUTE_CONSTANT_BLEND, &constant);
        if (constant)
            blend_func(s.src_factor, s.dst_factor);
        else
            blend_func(plain_factor(s.src_factor), plain_factor(s.dst_factor));
    } else {
        disable(R_STATE_BLEND);
    }

    color_mask(s.color_write[0], s.color_write[1], s.color_write[2], s.color_write[3]);

    if (s.cull)
        cull_mode(s.cull_face);
    else
        disable(R_STATE_CULL);

    if (s.depth_test) {
        depth_func(s.depth_func);
        depth_mask(s.depth_write);
        // The item holds just a flag for the offset; the amounts are fixed here for all items.
        if (s.polygon_offset)
            polygon_offset(-5.0f, -1.0f);
        else
            disable(R_STATE_POLYGON_OFFSET);
    } else {
        disable(R_STATE_DEPTH_TEST);
    }
}

}  // namespace morva
