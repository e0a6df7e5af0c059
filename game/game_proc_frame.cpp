// game process frame and shutdown: the controller's steps, drawing the world and the interface, the queue, and taking it all down
#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/scene/scene.h"
#include "game/screens/key_bindings.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/timers/profiler.h"
#include "mvshared/render/r_context.h"
#include "mvshared/ui/ui_manager.h"
#include "platform/sys/sys_lock.h"

namespace morva {

namespace {

// The triggers of the left Alt key and of F4.
constexpr int32_t TRIGGER_ALT = 56;
constexpr int32_t TRIGGER_F4 = 62;
// The world is cleared to this grey while it is not drawn.
constexpr float IDLE_GREY = 0.18f;
// A factor, not a size: bytes multiplied by it give megabytes.
constexpr double MEGABYTE = 1.0 / 1048576.0;

uint32_t context_statistic(r_context_t* context, uint32_t code)
{
    uint32_t value = 0;
    // A statistic the context cannot supply is reported as 0.
    return context->get_attribute(code, &value) ? value : 0;
}

bool trigger_down(int32_t code)
{
    // A host function that is not bound, or a code without a trigger, counts as a key that is up.
    const inp_trigger_t* trigger = _inp_get_trigger_code ? _inp_get_trigger_code(code) : nullptr;
    return trigger && trigger->down;
}

}  // namespace

void game_proc_t::handler()
{
    music.advance(get_frame_time());
    show_pending_message_box();
    if (controller_u* world = controller.get()) {
        world->pre_update();
        if (gfx_is_active() && update_suspend == 0 && controller.get())
            world->update();
    }
    if (gfx_is_active() && context && device)
        draw_frame();
    const bool now_active = oswindow_is_application_active();
    // Only a change of activity is acted on. When the change fails, the program stops for want of
    // graphics and the rest of this frame is skipped.
    if (now_active != active && !change_application_active(now_active)) {
        stop_without_graphics();
        return;
    }
    // Queued commands run after the drawing, so one that replaces the controller does not do it in
    // the middle of draw_frame.
    cmd_process_queue(GAME_CMD_QUEUE);
    if (trigger_down(TRIGGER_ALT) && trigger_down(TRIGGER_F4))
        _cmd_execute(string("quit"), CMD_IMMEDIATE);
    snd_update_state();
    profiler_advance_frame();
}

void game_proc_t::report_frame_statistics()
{
    if (game_vars::g_fps.get_int() != 0) {
        const double frame_time = get_frame_time();
        const uint32_t triangles = context_statistic(context, 19);
        // A time scale of 0 makes the frame time 0, which is shown as 0 fps instead of dividing by
        // zero.
        const double fps = frame_time > 0.0 ? 1.0 / frame_time : 0.0;
        verbose("%-5.1f\tms / %-5.1f fps\t/ tc:%u\t/ vc:%u / dc:%u / TPS: %-5.1f M", last_delta * 1000.0, fps,
                triangles, context_statistic(context, 21), context_statistic(context, 23),
                double(triangles) * fps * 0.000001);
    }
    if (game_vars::g_texture_usage_stats.get_int() != 0) {
        double values[6];
        // In the order of the three printed pairs, which is why 28 and 29 stand before 26 and 27.
        // Change it only together with the format string.
        const uint32_t codes[6] = {24, 25, 28, 29, 26, 27};
        for (int i = 0; i < 6; ++i)
            values[i] = double(context_statistic(context, codes[i])) * MEGABYTE;
        verbose("Tss: %.3fM (%.3fM) / Tuniq: %.3fM (%.3fM) / Treq: %.3fM (%.3fM)", values[0], values[1], values[2],
                values[3], values[4], values[5]);
    }
}

void game_proc_t::draw_frame()
{
    // Must come before the reset below: the counters still hold the previous frame's figures here.
    report_frame_statistics();
    gfx_reset_stats(context);
    gfx_begin_frame(device);
    context->begin_scene(render_path);
    if (preview_request) {
        // Cleared before the work, so one request makes one preview.
        preview_request = 0;
        make_preview();
    }
    controller_u* world = controller.get();
    const bool draw_world = world && render_suspend == 0;
    if (draw_world)
        world->pre_render();
    scene_set_projection(&view, context);
    gfx_view_push(&view);
    // The controller is asked for again after pre_render; if none is left, the frame gets the grey
    // clear instead.
    if (draw_world && controller.get()) {
        world->render();
    } else {
        context->clear_color(vec_t<float, 4>(IDLE_GREY, IDLE_GREY, IDLE_GREY, 1.0f));
        context->clear(true, true, true);
    }
    gfx_cache_sweep();
    gfx_view_pop();
    gfx_cache_push();
    context->identity_matrix(0);
    // The first flag stays false so that the world's picture remains beneath the interface drawn
    // next.
    context->clear(false, true, true);
    ui::process(context);
    gfx_cache_pop();
    context->end_scene();
    gfx_end_frame(device);
    // Captured before the swap, after which the back buffer's contents can no longer be relied on.
    gfx_try_capture(context);
    gfx_swapbuffers(context);
}

void game_proc_t::system()
{
    // The game's own shutdown comes before the base class handles the same state.
    if (state == VPROCESS_TERMINATE_REQUESTED)
        game_shutdown();
    common_proc_t::system();
}

void game_proc_t::game_shutdown()
{
    music.release();
    message_box_window.clear();
    loading_window.clear();
    for (unsigned index = 0; index < 3; ++index)
        ui::premove(index);
    console.release();
    profiler_window.clear();
    cmd_unregister_queue(&command_queue);
    // The controller goes before the world units and the graphics, so it is destroyed while both
    // still exist.
    controller.clear();
    world_units.clear();
    // A second copy leaves the running game's configuration to it.
    if (!second_copy)
        process_store_cfg(string("/home/config.cfg"));
    shutdown_gfx2();
    snd_device_shutdown();
    gfx_shutdown_devices();
    snd_shutdown_devices();
    release_substance_groups();
    bindings_release();
    oswindow_shutdown();
    scene_teardown();
    unmount_mods();
    unmount_editor_maps();
    // Kept until now because the configuration above is written to a path under "/home".
    mounts.unmount_directories();
    // Held until the configuration is written and the window is gone.
    plat::sys_lock_release(home_lock);
    // The destructor also passes home_lock to sys_lock_release; null keeps it from releasing the
    // same lock twice.
    home_lock = nullptr;
}

}  // namespace morva
