// editor controller: the world controller of the map editor, its cameras, tool, templates, selection, settings file and frame
#include "game/editor/edit_ctrl.h"

#include "game/actors/game_hud.h"
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/dialogs/item_dialog_runner.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_overlays.h"
#include "game/editor/editor_hud.h"
#include "game/editor/editor_map_mount.h"
#include "game/editor/editor_names.h"
#include "game/game_proc.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/render/debug_lines.h"
#include "game/scene/effect_packets.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/screens/key_bindings.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr int32_t SOUND_TAG_RUNNING = 10;
// The heads-up window is shown at once; the help window waits hidden.
constexpr unsigned HUD_WINDOW_FLAGS = 4;
constexpr unsigned HELP_WINDOW_FLAGS = 9;
// The pointer shown over the map, and the paste pointer.
constexpr int POINTER_ARROW = 0;
constexpr int POINTER_PASTE = 1;
constexpr int POINTER_HIDDEN = -1;
// Below this zoom the top camera is close enough for the sprites and camera-facing items.
constexpr float DETAIL_ZOOM = 0.1f;

r_context_t* game_context()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? process->context : nullptr;
}

}  // namespace

MV_UNIT_DEFINE(edit_ctrl_u)

edit_ctrl_u* edit_ctrl_current()
{
    // The downcast is valid only because the descriptor is tested first; with no controller, or
    // one of another class, the answer is null, which the editor's commands test for.
    return current_controller &&
                   unit_system_t::inherits_from(current_controller->get_descriptor(), &edit_ctrl_u::unit_descriptor)
               ? static_cast<edit_ctrl_u*>(current_controller)
               : nullptr;
}

edit_ctrl_u::edit_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    hud = new (std::nothrow) game_hud_t();
    overlays = new (std::nothrow) edit_overlays_t();
    editor_install_item_dialogs();
    segment_pool.request_capacity(EDITOR_SEGMENT_POOL);
    if (game_proc_t* process = game_proc_t::get()) {
        process->set_reflections(true);
        process->set_environment_map(false);
    }
}

edit_ctrl_u::~edit_ctrl_u()
{
    release_editor();
}

void edit_ctrl_u::destroy()
{
    // The editor lets go of its cameras, windows and templates while the base world still stands.
    // The destructor calls release_editor again, and m_released turns that second call into
    // nothing.
    release_editor();
    base_ctrl_u::destroy();
}

void edit_ctrl_u::release_editor()
{
    if (m_released)
        return;
    m_released = true;
    pending_node.clear();
    grabbed_node.clear();
    hovered_node.clear();
    hovered_sign.clear();
    hovered_sign_road.clear();
    grabbed_sign.clear();
    grabbed_sign_road.clear();
    brush_road.clear();
    delete hud;
    hud = nullptr;
    delete overlays;
    overlays = nullptr;
    // current_camera only points at one of the two cameras that top_camera and free_camera own, so
    // it is cleared before its target goes.
    current_camera.clear();
    top_camera.clear();
    free_camera.clear();
    hud_window.clear();
    help_window.clear();
    // The settings are written only by an editor that started (and so read them).
    if (template_node)
        save_settings();
    clear_selection();
    if (m_temp_mounted)
        clear_undo_journal();
    // The templates were given template_node as their node in start, so they go before it.
    for (owner_ptr_t<kdop_item_u>& held : templates)
        held.clear();
    template_node.clear();
    export_items.clear();
    export_nodes.clear();
    if (m_temp_mounted)
        if (game_proc_t* process = game_proc_t::get())
            process->mounts.unmount_temp();
    m_temp_mounted = false;
}

// Brings the editor up in an order its steps depend on: definitions and resources, then the
// temporary mount, templates and cameras, then the windows, and only then the map and the
// settings. Without a game process the steps that need it are skipped and the rest still runs.
void edit_ctrl_u::start()
{
    base_ctrl_u::start();
    game_proc_t* process = game_proc_t::get();
    if (process)
        process->show_loading_screen(false, 0);
    if (snd_set_current_tag)
        snd_set_current_tag(SOUND_TAG_RUNNING);
    load_definitions();
    load_vehicle_storages();
    load_resource_server(true);
    if (process)
        process->get_default_view(&process->view);
    create_start_marker();
    create_background_grid();
    if (process)
        m_temp_mounted = process->mounts.mount_temp();
    clear_undo_journal();
    editor_mount_map_folder();

    template_node.set(create_node_item());
    // Index i must mean the same type here as in EDITOR_TEMPLATE_TYPES, since template_item finds
    // a template by that shared position.
    for (unsigned i = 0; i < 4; ++i)
        templates[i].set(create_item_by_type(EDITOR_TEMPLATE_TYPES[i]));
    ui::pshow(POINTER_ARROW);

    environment.set(create_environment());

    unit_system_t* system = get_system();
    top_camera.set(owner_ptr_ret_t<top_camera_u>(
        static_cast<top_camera_u*>(system->create_unit(top_camera_u::unit_descriptor))));
    free_camera.set(owner_ptr_ret_t<free_camera_u>(
        static_cast<free_camera_u*>(system->create_unit(free_camera_u::unit_descriptor))));
    if (top_camera_u* made = top_camera.get())
        made->reset_view();
    if (free_camera_u* made = free_camera.get())
        made->reset_view();

    // The windows come before the calls below, because switch_camera, set_tool, set_new_item_type
    // and set_grid_step reach the heads-up handler through its window and pass over it while there
    // is none.
    create_windows();
    switch_camera(SWITCH_TOP);
    set_tool(0);
    button_state = 0;
    set_new_item_type(EDITOR_DEFAULT_ITEM_TYPE);
    set_grid_step(EDITOR_START_GRID_STEP);

    if (process && !process->get_map_file_name().is_empty()) {
        // The name is copied so that the argument stays valid even if opening the map changes the
        // process's own name.
        string_dyn_t<> name(process->get_map_file_name());
        open_map(name.c_str());
    }
    place_start_marker();

    if (hud) {
        hud->init(nullptr);
        hud->set_enabled(true);
        hud->set_mirrors_visible(false);
        hud->set_gauges_visible(false, true);
        hud->set_info_visible(false);
        hud->show_cargo_info(false, "", "", "", "", false);
        hud->set_beam_lamps(false, false);
        hud->set_motor_brake_lamp(false);
        hud->set_parking_brake_lamp(false);
        hud->set_left_blinker_lamp(false);
        hud->set_right_blinker_lamp(false);
    }
    load_settings();
    for (owner_ptr_t<kdop_item_u>& held : templates)
        if (kdop_item_u* item = held.get())
            item->set_node(0, template_node.get());
    if (environment_u* env = environment.get()) {
        env->set_weather(weather);
        // The hour is turned into minutes, 14 giving 840. Weather and hour are applied after
        // load_settings, so that any values it brings for them reach the environment.
        env->set_time_of_day(hour * 60, 0.0f);
    }
    if (process)
        process->show_loading_screen(false, 0);
    // The second switch, after map and settings, loads the default view again and sets the top
    // camera to the height of its current zoom.
    switch_camera(SWITCH_TOP);
}

void edit_ctrl_u::update()
{
    base_ctrl_u::update();
    // The camera handles its input here and may ask for a switch, so camera() can give another
    // camera once frame returns.
    if (edit_camera_u* now = camera())
        now->frame();
    if (hud) {
        const game_proc_t* process = game_proc_t::get();
        hud->update(process ? float(process->get_frame_time()) : 0.0f);
    }
}

void edit_ctrl_u::render()
{
    edit_camera_u* now = camera();
    if (!now)
        return;
    r_context_t* context = game_context();
    // The sky goes first, flushed on its own, then the world over it.
    const placement_t view = now->get_placement();
    render_sky_first(context, view);
    // The sky stays behind the world however high the camera is: its depth goes.
    if (context)
        context->clear(false, true, false);
    update_visibility();
    flush_instance_batches(false);
    if (context)
        shaderlib_queue_render_and_flush(context);
    if (snd_listener) {
        const float still[3] = {0.0f, 0.0f, 0.0f};
        snd_listener(&view, still);
    }
    // The light of the editor's packets (the overlays') is off: ambient, diffuse, specular.
    if (pp_scene_light_u* light = scene_editor_light()) {
        light->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Runs after the world pass because the top camera builds its view-projection from the
    // matrices current at this moment; a later unproject then reads that result.
    now->prepare_view();
    draw_overlays();
    for (unsigned i = 0; i < items.count(); ++i)
        if (kdop_item_u* item = items.get(i))
            item->debug_draw();
    // The free camera answers zoom 0 and so always passes. For the top camera zoom 0.1 means a
    // height of 0.1 x 10250 - 250 = 775 m, and its starting zoom of 0.05 means 262.5 m.
    if (now->get_zoom() < DETAIL_ZOOM) {
        render_segment_batches();
        flush_facing_batches();
        flush_instance_batches(false);
    }
    if (environment_u* env = environment.get())
        env->draw_weather(false, false);
    if (context) {
        // The queue is emptied before the debug lines are flushed, and once more after them, so
        // that whatever they queued is drawn in this frame.
        shaderlib_queue_render_and_flush(context);
        debug_lines_flush(context);
        shaderlib_queue_render_and_flush(context);
    }
}

void edit_ctrl_u::create_windows()
{
    hud_window.set(ui::winsert(string("editorui_hud"), string("hud"), HUD_WINDOW_FLAGS, string(EDITOR_HUD_FILE)));
    help_window.set(
        ui::winsert(string("editorui_help"), string("help"), HELP_WINDOW_FLAGS, string(EDITOR_HELP_FILE)));
    // The heads-up window shows from the start; the help waits until asked for.
    ui::wshow(hud_window.get(), 0);
}

edit_camera_u* edit_ctrl_u::camera() const { return current_camera.get(); }

top_camera_u* edit_ctrl_u::top() const { return top_camera.get(); }

bool edit_ctrl_u::is_top_camera_current() const
{
    const edit_camera_u* now = camera();
    return now && now->kind == EDIT_CAMERA_TOP;
}

ui::editor_hud_hdl_u* edit_ctrl_u::hud_handler() const
{
    // Each step may come to nothing: no window yet, no handler, or a handler of another class. All
    // give null, and callers then leave the window alone.
    ui::window_u* window = hud_window.get();
    ui::handler_u* handler = window ? window->get_handler() : nullptr;
    return handler && unit_system_t::inherits_from(handler->get_descriptor(), &editor_hud_hdl_u::unit_descriptor)
               ? static_cast<editor_hud_hdl_u*>(handler)
               : nullptr;
}

// Makes the camera of the mode current together with what depends on it: fog, pointer, key
// bindings, the game's view and the switch in the heads-up window. Any other mode changes none of
// these and only copies current_camera to active_camera again.
void edit_ctrl_u::switch_camera(uint32_t mode)
{
    game_proc_t* process = game_proc_t::get();
    if (mode == SWITCH_TOP || mode == SWITCH_FREE) {
        const bool top_view = mode == SWITCH_TOP;
        if (environment_u* env = environment.get())
            env->set_fog_enabled(!top_view);
        if (top_view) {
            current_camera.set(top_camera.get());
        } else {
            current_camera.set(free_camera.get());
            free_camera_u::reset_viewport();
        }
        ui::pshow(top_view ? POINTER_ARROW : POINTER_HIDDEN);
        def_pool_t* set = binding_set(top_view ? BINDINGS_EDITOR : BINDINGS_EDITOR_CAMERA);
        if (set && _inp_restore_bindings)
            _inp_restore_bindings(set, nullptr, nullptr);
        if (inp_set_mouse_reports_delta)
            inp_set_mouse_reports_delta(true);
        // This overwrites process->view, so it must come before place_over below, which sets how
        // far the view reaches: at zoom 0.05 the height is 262.5 m and the reach 302.5 m.
        if (process)
            process->get_default_view(&process->view);
        if (editor_hud_hdl_u* handler = hud_handler())
            if (ui::view_u* switch_view = handler->view(HUD_VIEW_SWITCH))
                switch_view->show(top_view);
        // The top camera's height follows its zoom again in the default view.
        if (top_view)
            if (top_camera_u* made = top_camera.get())
                made->place_over(made->get_position());
    }
    active_camera.set(current_camera.get());
}

void edit_ctrl_u::set_tool(uint32_t id)
{
    tool = id;
    if (editor_hud_hdl_u* handler = hud_handler())
        handler->select_tool(id);
    // The Brush asks for its stamp and material.
    if (id == TOOL_BRUSH)
        editor_open_dialog(stamp_choice, 3, 0);
    // A node left from an unfinished edge is removed when no item uses it; otherwise changing the
    // tool after the first click of a road would leave a lone node on the map. A node that already
    // serves an item stays.
    if (node_item_u* pending = pending_node.get()) {
        const kdop_item_u* forward = pending->forward_item.get();
        const kdop_item_u* backward = pending->backward_item.get();
        const bool used = (forward && forward->get_type() != 0) || (backward && backward->get_type() != 0);
        if (!used)
            remove_node(pending);
    }
    pending_node.clear();
    button_state = 0;
    stamp_brush_shown = 0;
}

void edit_ctrl_u::set_new_item_type(uint32_t type)
{
    // place_new_item takes button_state 0 as no edge begun, so the next click starts a new edge
    // instead of joining the pending node with the new type.
    button_state = 0;
    new_item_type = type;
    if (editor_hud_hdl_u* handler = hud_handler())
        handler->select_item_type(type);
}

kdop_item_u* edit_ctrl_u::template_item(uint32_t type) const
{
    for (unsigned i = 0; i < 4; ++i)
        if (EDITOR_TEMPLATE_TYPES[i] == type)
            return templates[i].get();
    // A type without a template gives null, and create_edge then leaves the new item with the
    // settings it was made with.
    return nullptr;
}

void edit_ctrl_u::arm_paste()
{
    paste_armed = 1;
    ui::pshow(POINTER_PASTE);
}

void edit_ctrl_u::disarm_paste()
{
    paste_armed = 0;
    ui::pshow(POINTER_ARROW);
}

void edit_ctrl_u::set_grid_step(float step)
{
    // The top camera keeps the step, also while the free camera is current; the heads-up window is
    // only told of it.
    if (top_camera_u* grid = top_camera.get())
        grid->set_grid_step(step);
    if (editor_hud_hdl_u* handler = hud_handler())
        handler->select_grid_step(step);
}

void edit_ctrl_u::goto_item(uint32_t index)
{
    edit_camera_u* now = camera();
    // An index past the end, a null entry and an item without nodes all end in no move.
    kdop_item_u* item = index < items.count() ? items.get(index) : nullptr;
    node_item_u* node = item && item->get_node_count() > 0 ? item->get_node(0) : nullptr;
    if (now && node)
        now->set_position(node->position);
}

void edit_ctrl_u::goto_node(uint32_t index)
{
    edit_camera_u* now = camera();
    node_item_u* node = index < nodes.count() ? nodes.get(index) : nullptr;
    if (now && node)
        now->set_position(node->position);
}

void edit_ctrl_u::show_help()
{
    ui::window_u* window = help_window.get();
    if (window && !window->is_visible())
        ui::wshow(window, 0);
}

void edit_ctrl_u::set_info_text(const char* text)
{
    if (editor_hud_hdl_u* handler = hud_handler())
        handler->set_info_text(text);
}

void edit_ctrl_u::clear_selection()
{
    for (unsigned i = 0; i < selection.count(); ++i) {
        // The entry's node may be gone, and then there is no item to tell. The items are found
        // through the list, so it is emptied last.
        node_item_u* node = selection[i].node.get();
        kdop_item_u* item = node ? node->forward_item.get() : nullptr;
        if (item)
            item->set_node_selected(false, node);
    }
    selection.clear();
}

void edit_ctrl_u::remove_node(node_item_u* node)
{
    // Entries of the node are dropped before the base removes it, or the selection would go on
    // naming a removed node. After a removal the index stays, as another entry may now be in that
    // place.
    for (unsigned i = 0; node && i < selection.count();) {
        if (selection[i].node.raw() == node) {
            if (kdop_item_u* item = node->forward_item.get())
                item->set_node_selected(false, node);
            selection.remove(i);
        } else {
            ++i;
        }
    }
    base_ctrl_u::remove_node(node);
}

}  // namespace morva
