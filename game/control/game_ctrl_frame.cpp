// game controller frame: the start countdown, the game step, the main view and the mirror views
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/management/radio.h"
#include "game/physics/physics_server.h"
#include "game/render/debug_lines.h"
#include "game/physics/physics_scene.h"
#include "game/scene/camera.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/menus/bug_report.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr int32_t SOUND_TAG_RUNNING = 10;
// The developer's bug-report impulse and the show flag that centres a window.
constexpr int32_t IMPULSE_BUGREPORT = 90;
constexpr unsigned BUGREPORT_SHOW_CENTRED = 0x20000000u;
// The sun glow fades in or out at this rate per second.
constexpr float SUN_GLOW_RATE = 4.0f;
float frame_seconds()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

// The start countdown runs on the wall's time: at a small time scale ("warp") it would
// otherwise hold the loading screen, and the keys it drops, for hours.
float real_frame_seconds()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_real_frame_time()) : 0.0f;
}

r_context_t* game_context()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? process->context : nullptr;
}

// The ray towards the sun: this long, with this collision group.
constexpr float SUN_RAY_LENGTH = 200.0f;
constexpr uint32_t SUN_RAY_GROUP = 23;
// The segments along the line of sight to the sun reach this far.
constexpr float SUN_SEGMENT_REACH = 15.0f;
// Half the box around a trailer and around the police car whose items are visited.
const vec3 TRAILER_REACH(15.0f, 5.0f, 15.0f);

// Every static item below the node whose bounds overlap the k-DOP makes sure it has its
// segment.
void walk_query_segments(const kdop_node_t* node, const kdop_node_t& bounds, const owner_array_t<kdop_item_u>& items)
{
    if (!node || !kdop_overlap(*node, bounds))
        return;
    if (node->left || node->right) {
        walk_query_segments(node->left, bounds, items);
        walk_query_segments(node->right, bounds, items);
        return;
    }
    const uint32_t* words = node->objects();
    for (unsigned i = 0; i < node->count; ++i) {
        kdop_item_u* item = words[i] < items.count() ? items.get(words[i]) : nullptr;
        if (item && kdop_overlap(item->bounds, bounds))
            item->create_segment();
    }
}

}  // namespace

float game_sun_glow_step(float glow, float dt, bool hidden)
{
    glow += hidden ? -SUN_GLOW_RATE * dt : SUN_GLOW_RATE * dt;
    return glow < 0.0f ? 0.0f : (glow > 1.0f ? 1.0f : glow);
}

void game_ctrl_u::update()
{
    base_ctrl_u::update();
    const float dt = frame_seconds();
    if (starting) {
        if (inp_reset_keycode_queue)
            inp_reset_keycode_queue();
        start_countdown -= real_frame_seconds();
        const int32_t step = int32_t(start_countdown * 5.0f);
        if (step != m_countdown_step) {
            m_countdown_step = step;
            advance_loading();
        }
        if (start_countdown <= 0.0f) {
            if (game_proc_t* process = game_proc_t::get())
                process->show_loading_screen(false, 0);
            start_countdown = 0.0f;
            starting = false;
            if (snd_set_current_tag)
                snd_set_current_tag(SOUND_TAG_RUNNING);
            // Play begins: the actor's view mode again (its camera becomes the active
            // one) and the truck held until the player accelerates.
            if (game_actor_u* held = actor.get()) {
                held->set_camera_mode(held->camera_mode);
                held->hold_truck = true;
            }
        }
    }
    if (radio_u* music = radio.get())
        music->update();

    // The world part needs a live environment: a world whose start failed has none.
    environment_u* env = environment.get();
    if (!env)
        return;

    env->update_weather();
    game_actor_u* held = actor.get();
    if (held)
        held->update();
    if (traffic_u* cars = traffic.get())
        cars->update(dt);
    if (police_ctrl_u* law = police.get())
        law->update(dt);

    if (held) {
        // The items under the whole truck build their collision: a visit with the truck's
        // size reaches half its narrowest side around its placement, so a truck standing
        // across two items, its placement over one, drops the wheels on the other through
        // the ground. The visit reaches the truck's longest side to every side of the
        // placement, wherever on the truck the model puts it.
        if (physics_vehicle_4wheel_u* truck = held->live_truck()) {
            const vec3& size = truck->get_size();
            const float reach = 2.0f * std::max(size.x, std::max(size.y, size.z));
            visit_items_near(truck->get_placement().position, vec3(reach, reach, reach));
        }
        // The trailers' surroundings too: a trailer pulled onto the next item, or left
        // behind on the last one, keeps the ground under its wheels.
        placement_t trailers[2];
        const unsigned trailer_count = held->get_trailer_placements(trailers);
        for (unsigned i = 0; i < trailer_count; ++i)
            visit_items_near(trailers[i].position, vec3(15.0f, 5.0f, 15.0f));
    }
    if (police_ctrl_u* law = police.get())
        if (const police_vehicle_u* patrol = law->get_police_vehicle())
            if (const physics_vehicle_police_u* car = patrol->get_car())
                visit_items_near(car->get_placement().position, vec3(5.0f, 5.0f, 5.0f));
    if (!starting)
        if (economy_u* career = economy.get()) {
            career->update(dt);
            if (player_u* player = career->player.get())
                player->animate_unload_marker(dt);
        }

    if (item_trees[0].root)
        update_sun_glow(dt);

    const game_proc_t* process = game_proc_t::get();
    if (physics_server && (!process || process->physics_suspend == 0))
        physics_server->step(dt);
    if (held)
        held->update_vehicle_model();

    // The developer's bug report: the window shown centred on its impulse, with the camera's
    // position handed to its handler first. A window without the report's handler is never
    // shown: nothing could close it, and being modal it would keep every click and key from
    // the game.
    const cvar_t* developer = actor::find_cvar("g_developer");
    base_camera* camera = live_camera();
    if (actor::impulse_pressed(IMPULSE_BUGREPORT) && developer && std::strcmp(developer->get_text(), "1") == 0 &&
        camera)
        if (ui::window_u* window = bugreport_window.get(); window && window->get_handler()) {
            ui::handler_u* handler = window->get_handler();
            if (unit_system_t::inherits_from(handler->get_descriptor(), &ui::bug_report_hdl_u::unit_descriptor)) {
                static_cast<ui::bug_report_hdl_u*>(handler)->position = camera->get_placement().position;
                ui::wshow(window, BUGREPORT_SHOW_CENTRED);
            }
        }
}

void game_ctrl_u::update_sun_glow(float dt)
{
    environment_u* env = environment.get();
    if (!env)
        return;
    vec3 direction = env->get_sun_direction();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length <= 0.0f)
        return;
    direction = direction * (1.0f / length);
    kdop_node_t bounds = kdop_empty();
    kdop_add_point(&bounds, camera_position);
    kdop_add_point(&bounds, camera_position + direction * SUN_SEGMENT_REACH);
    walk_query_segments(item_trees[0].root, bounds, items);
    physics_ray_hit_t hit;
    const bool hidden =
        physics_scene && physics_scene->ray_cast(SUN_RAY_GROUP, camera_position, direction, SUN_RAY_LENGTH, &hit);
    sun_glow = game_sun_glow_step(sun_glow, dt, hidden);
}

void game_ctrl_u::render()
{
    base_camera* camera = live_camera();
    if (!camera) {
        error("No active camera present");
        return;
    }
    const float dt = frame_seconds();
    r_context_t* context = game_context();
    if (game_actor_u* held = actor.get())
        held->update_free_camera();
    camera->update(dt);
    const placement_t view = camera->get_placement();
    render_sky_first(context, view);
    environment_u* env = environment.get();

    update_visibility();
    game_actor_u* held = actor.get();
    if (held)
        held->update_visuals(false);
    if (traffic_u* cars = traffic.get())
        cars->update_models(false);
    draw_police_and_career();

    render_segment_batches();
    flush_facing_batches();
    flush_instance_batches(false);
    if (env)
        env->draw_weather(false, false);
    if (physics_server)
        physics_server->draw();
    if (context) {
        debug_lines_flush(context);
        shaderlib_queue_render_and_flush(context);
    }
    if (env && sun_glow > 0.01f) {
        env->draw_sun_glow(sun_glow);
        flush_instance_batches(false);
        if (context)
            shaderlib_queue_render_and_flush(context);
    }
    if (held) {
        held->render_shadow_projection(context);
        held->render_headlight_projection(context);
    }
    if (snd_listener) {
        vec3 velocity(0.0f, 0.0f, 0.0f);
        if (held)
            held->get_velocity(&velocity);
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        snd_listener(&view, v);
    }
    if (held)
        held->update_interior_view(context);
    if (context)
        shaderlib_queue_render_and_flush(context);
}

void game_ctrl_u::render_mirror_view(r_context_t* context, bool first)
{
    game_actor_u* held = actor.get();
    base_camera* camera = nullptr;
    if (held)
        camera = first ? static_cast<base_camera*>(held->left_mirror_camera.get())
                       : static_cast<base_camera*>(held->right_mirror_camera.get());
    if (!camera)
        return;
    camera->update(frame_seconds());
    scene_apply_camera(camera->get_placement(), context, false, true, false);
    environment_u* env = environment.get();
    if (env)
        env->draw_skybox();
    if (context)
        shaderlib_queue_render_and_flush(context);
    render_mirror_visibility();
    held->update_visuals(true);
    if (traffic_u* cars = traffic.get())
        cars->update_models(true);
    draw_police_and_career();
    render_segment_batches();
    flush_facing_batches();
    flush_instance_batches(true);
    if (env)
        env->draw_weather(true, false);
    if (context)
        shaderlib_queue_render_and_flush(context);
}

void game_ctrl_u::draw_police_and_career()
{
    if (police_ctrl_u* law = police.get())
        law->draw();
    if (economy_u* career = economy.get())
        career->draw();
}

}  // namespace morva
