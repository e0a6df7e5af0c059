// game process graphics: the video mode's operations with the game's render resources, render path, view and reflections
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvshared/app/common_usystem.h"

namespace morva {

// Brings the game's own render resources up after the common video mode step has succeeded and
// takes them down before the common step that ends the mode. Init and thaw both create the
// targets, take the default view, choose the render path and set up the effects with it. Shutdown
// and freeze release these again and hand back the stored render_path, so it must not change in
// between. Freeze also lets go of input, which thaw brings back together with the reflections.
bool game_proc_t::init_gfx2(const gfx_mode_t& wanted, bool)
{
    if (!common_proc_t::init_gfx2(wanted, true))
        return false;
    render_resources.create_targets(device, context);
    get_default_view(&view);
    render_path = select_render_path(device);
    common_init_effects(context, render_path);
    gfx_set_gamma(device, float(game_vars::r_gamma.get_float()));
    return true;
}

void game_proc_t::shutdown_gfx2()
{
    render_resources.release_reflections();
    common_shutdown_effects(context, render_path);
    render_resources.release_targets();
    common_proc_t::shutdown_gfx2();
}

bool game_proc_t::thaw_gfx2(const gfx_mode_t& wanted)
{
    if (!common_proc_t::thaw_gfx2(wanted))
        return false;
    render_resources.create_targets(device, context);
    // With a height of zero there is nothing to divide by, so aspect keeps its earlier value.
    if (mode.height)
        aspect = float(mode.width) / float(mode.height);
    render_resources.obtain_reflections();
    apply_reflection_setting();
    get_default_view(&view);
    render_path = select_render_path(device);
    common_init_effects(context, render_path);
    if (!inp_thaw_input())
        return false;
    gfx_set_gamma(device, float(game_vars::r_gamma.get_float()));
    return true;
}

void game_proc_t::freeze_gfx2()
{
    // The world's segment cache completes its pending work before the device goes.
    if (base_ctrl_u* world = base_ctrl_current())
        if (world->segment_cache)
            world->segment_cache->flush();
    inp_freeze_input();
    render_resources.release_reflections();
    common_shutdown_effects(context, render_path);
    render_resources.release_targets();
    common_proc_t::freeze_gfx2();
}

void game_proc_t::set_reflections(bool off)
{
    render_resources.set_reflections(off);
}

void game_proc_t::apply_reflection_setting()
{
    // The setting counts as on when it is not zero, while set_reflections takes "off", hence the
    // comparison with zero.
    set_reflections(game_vars::g_reflection.get_int() == 0);
}

void game_proc_t::set_environment_map(bool on)
{
    render_resources.set_environment_map(on);
}

void game_proc_t::get_default_view(viewport_t* out)
{
    morva::get_default_view(out, context);
}

}  // namespace morva
