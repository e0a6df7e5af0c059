// environment: construction with the skybox, profiles, flares and weather units, release, drawing, no-weather areas and the classes' registration
#include "game/scene/environment.h"

#include <cmath>
#include <ctime>

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/scene/rain.h"
#include "game/scene/scene.h"
#include "game/scene/snow.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Builds and holds the sky, weather units and profiles of a game world, and draws the sky, sun and
// glow. Construction makes the rain and snow, then the skybox, then loads the data, part of which
// goes into a packet the skybox made; a model or weather unit that cannot be made is reported and
// stays null, and the drawing methods here test for that. Live environments form a linked list
// that keeps the console command registered from the first to the last. The destructor and destroy
// both call release, which does its work once. The no-weather methods track one current area by
// its distance to the view.
constexpr const char* SKYBOX_MODEL = "/model/skybox/skybox.zmd";
constexpr const char* SUN_FLARE_MODEL = "/model/flare/sun.zmd";
constexpr const char* SUN_GLOW_MODEL = "/model/flare/sun_glow.zmd";
constexpr const char* ENV_DATA_FILE = "/def/env_data.vkt";
constexpr const char* CLOUDS_PART = "clouds";
constexpr const char* SKY_PART = "vis";
// The sky light's ambient colour, and while the lightning flashes.
constexpr float SKY_BRIGHTNESS = 1.0f;
constexpr float FLASH_BRIGHTNESS = 1.5f;
// The flare drawer's mode for a placement given in view axes.
constexpr uint32_t FLARE_MODE_VIEW = 3;

// The live environments, oldest first; "g_set_weather" is registered while there is one.
environment_u* live_first = nullptr;
environment_u* live_last = nullptr;

cmd_t g_set_weather_command("g_set_weather", &environment_u::cmd_set_weather);

void update_g_set_weather(bindery_phase_t phase)
{
    bindery_t bindery(phase);
    bindery.update_command(g_set_weather_command, CMD_IMMEDIATE);
}

// The point p as the matrix transforms directions (no translation).
vec3 rotate_by(const mat4& m, const vec3& p)
{
    // Reads three elements from each row of four and leaves out 3, 7 and 11, where the translation
    // would be.
    return vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z, m[4] * p.x + m[5] * p.y + m[6] * p.z,
                m[8] * p.x + m[9] * p.y + m[10] * p.z);
}

}  // namespace

MV_UNIT_DEFINE(environment_u)

environment_u::environment_u(unit_system_t* system) : unit_t(system)
{
    unit_system_t* units = unit_system_t::get_default();
    if (units) {
        rain.set(units->create_unit(rain_u::unit_descriptor));
        snow.set(units->create_unit(snow_u::unit_descriptor));
    }
    if (!rain || !snow)
        error("[environment] The rain or the snow cannot be made: that weather stays away.");
    random.seed(unsigned(time(nullptr)));
    // The skybox comes before the data: load_data darkens the sky light that setup_skybox creates,
    // and would find none in the other order.
    setup_skybox();
    load_data();
    m_live = true;
    // Joins the list at its end; only an environment that becomes the first one registers the
    // command, so a second one does not register it twice.
    m_live_prev = live_last;
    if (live_last)
        live_last->m_live_next = this;
    else
        live_first = this;
    live_last = this;
    if (live_first == this)
        update_g_set_weather(BINDERY_REGISTER);
    weather_timer = 300.0f + random.rand_f() * 600.0f;
}

environment_u::~environment_u()
{
    release();
}

void environment_u::destroy()
{
    release();
    unit_t::destroy();
}

void environment_u::release()
{
    if (m_released)
        return;
    // Set before anything is let go: the destructor after destroy, or a call that comes back here
    // during the clearing, then finds nothing to do.
    m_released = true;
    // The hour entries refer to units that profiles owns, so they are emptied before their owner.
    for (ref_ptr_t<sun_profile_u>& hour : hour_table)
        hour.clear();
    profiles.clear();
    env_profile.clear();
    no_weather_item.clear();
    sun_flare.clear();
    sun_glow_flare.clear();
    // Undoes setup_skybox in reverse, the data use first and the counted reference second, since
    // the item may go with its last reference.
    if (m_sky_material)
        item_drop_data(m_sky_material);
    if (m_sky_material)
        m_sky_material->release();
    m_sky_material = nullptr;
    skybox.clear();
    rain.clear();
    snow.clear();
    sky_paint.clear();
    sky_light.clear();
    // Unlinks from the middle or either end: when B leaves A, B, C, A's next becomes C and C's
    // previous becomes A. The environment that leaves the list empty unregisters the command.
    if (m_live) {
        m_live = false;
        if (m_live_prev)
            m_live_prev->m_live_next = m_live_next;
        else
            live_first = m_live_next;
        if (m_live_next)
            m_live_next->m_live_prev = m_live_prev;
        else
            live_last = m_live_prev;
        m_live_prev = m_live_next = nullptr;
        if (!live_first)
            update_g_set_weather(BINDERY_UNREGISTER);
    }
}

void environment_u::setup_skybox()
{
    resource_tie_t<model_desc_u> descriptor = obtain_model_desc(string(SKYBOX_MODEL));
    if (!descriptor) {
        error("[environment] The skybox '%s' cannot be had: no sky is drawn.", SKYBOX_MODEL);
        return;
    }
    skybox.set(descriptor->create_object(0, 0, nullptr, false));
    model_object_u* sky = skybox.get();
    if (!sky) {
        error("[environment] The skybox '%s' gives no model object: no sky is drawn.", SKYBOX_MODEL);
        return;
    }
    // Packets of its own: the sky camera (no translation), the unlit truck light, a paint
    // that carries the blend of the two sky textures and a light of its own.
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // A set whose slot count is wrong is treated like a failed allocation. The sky object exists
    // by now but has not been given these packets, so it is dropped, which makes draw_skybox
    // return early.
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        error("[environment] No memory for the skybox's packets: no sky is drawn.");
        skybox.clear();
        return;
    }
    set->set(PP_SLOT_CAMERA, scene_sky_camera_packet());
    set->set(PP_SLOT_TRUCK_LIGHT, scene_unlit_truck_light());
    sky_paint.set(pp_array_attach_paint_packet(set));
    if (kivqpp_paint_u* paint = sky_paint.get()) {
        paint->use_color = true;
        paint->color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The light is kept as well as attached, so that load_data and draw_skybox can change what the
    // sky is drawn with.
    sky_light.set(pp_array_attach_scene_light(set));
    if (pp_scene_light_u* light = sky_light.get())
        light->set_master(light);
    sky->set_parameter_packets(set, scene_create_model_packet(unit_system_t::get_default()));

    const model_geom_u* geometry = sky->get_geom();
    const int clouds = geometry ? geometry->find_part_by_name(CLOUDS_PART) : -1;
    const int vis = geometry ? geometry->find_part_by_name(SKY_PART) : -1;
    uint32_t count = 0, first = 0;
    if (clouds >= 0) {
        clouds_part = uint32_t(clouds);
        sky->set_part_visible(clouds_part, false);
    } else {
        warning("[environment] The skybox '%s' has no part \"%s\".", SKYBOX_MODEL, CLOUDS_PART);
    }
    // A vis of 0 or more proves that geometry is not null, so this test must stay first. Only the
    // first piece of the part supplies the material.
    if (vis >= 0 && geometry->get_part_pieces(unsigned(vis), &count, &first) && count > 0) {
        sky_piece = first;
        r_proto_t* proto = sky->get_proto(first);
        c_item_t* item = proto ? proto->material : nullptr;
        // The sky material stays loaded while the environment changes its textures.
        if (item && item->add_ref()) {
            if (item_use_data(item) && item->data_size >= sizeof(material_t)) {
                m_sky_material = item;
            } else {
                item->release();
            }
        }
    }
    if (!m_sky_material)
        error("[environment] The skybox '%s' has no sky piece with a material: its textures stay as they are.",
              SKYBOX_MODEL);
}

void environment_u::load_data()
{
    env_profile.clear();
    owner_ptr_ret_t<unit_base_t> root = load_unit_tree(string(ENV_DATA_FILE), &env_profile_u::unit_descriptor);
    if (root)
        env_profile.set(owner_ptr_ret_t<env_profile_u>(static_cast<env_profile_u*>(root.take())));
    else
        error("[environment] No environment profile in '%s': the lamps burn from 20:00 to 06:00 and the tunnels "
              "keep their light.",
              ENV_DATA_FILE);
    load_sun_data();
    for (owner_ptr_t<model_template_u>* slot : {&sun_flare, &sun_glow_flare}) {
        const char* path = slot == &sun_flare ? SUN_FLARE_MODEL : SUN_GLOW_MODEL;
        resource_tie_t<model_desc_u> descriptor = obtain_model_desc(string(path));
        if (descriptor)
            slot->set(descriptor->create_template(0, 0, true));
        if (!*slot)
            error("[environment] The flare '%s' cannot be had: it is not drawn.", path);
    }
    if (pp_scene_light_u* light = sky_light.get()) {
        // Leaves ambient as the only colour of this light that is not black; draw_skybox sets it
        // again at every draw.
        light->diffuse = vec4(0.0f, 0.0f, 0.0f, 1.0f);
        light->specular = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (const env_profile_u* profile = env_profile.get()) {
        const unsigned n = profile->tunnel_light_color.count();
        // Stops at the shorter of the two: spare colours are ignored and tunnel lights without a
        // colour keep theirs.
        for (unsigned i = 0; i < n && i < SCENE_TUNNEL_LIGHTS; ++i) {
            pp_scene_light_u* tunnel = scene_tunnel_light(i);
            if (!tunnel)
                continue;
            const vec3& c = profile->tunnel_light_color[i];
            tunnel->ambient = vec4(c.x, c.y, c.z, tunnel->ambient.w);
        }
    }
}

material_t* environment_u::sky_material() const
{
    // Tested at each call because the pointer is only good while the item's data is valid; callers
    // have to expect null.
    if (!m_sky_material || !m_sky_material->has(CI_MEM_VALID) || m_sky_material->data_size < sizeof(material_t))
        return nullptr;
    return static_cast<material_t*>(m_sky_material->data);
}

void environment_u::draw_skybox()
{
    model_object_u* sky = skybox.get();
    if (!sky)
        return;
    if (pp_scene_light_u* light = sky_light.get()) {
        const float b = lightning_flash ? FLASH_BRIGHTNESS : SKY_BRIGHTNESS;
        light->ambient = vec4(b, b, b, 1.0f);
    }
    sky->draw();
}

void environment_u::draw_sun_flare(model_template_u* flare, float scale, uint32_t colour)
{
    base_ctrl_u* world = base_ctrl_current();
    const pp_camera_u* camera = scene_sky_camera_packet();
    if (!flare || !world || !camera)
        return;
    // The sun is turned into view axes but not moved, so the flare keeps its direction in the sky
    // wherever the camera stands.
    const placement_t at(rotate_by(camera->matrix, sun_position), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    world->render_flare(flare, at, FLARE_MODE_VIEW, scale, colour);
}

void environment_u::draw_sun()
{
    draw_sun_flare(sun_flare.get(), sun_visibility, 0);
}

void environment_u::draw_sun_glow(float alpha)
{
    // Only the colour byte uses the held value: alpha 0.5 gives 127.5, rounded to 128 and packed
    // as 0x80FFFFFF, while alpha 1.5 gives byte 255 but still scales the flare by 1.5 x
    // visibility.
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t byte = uint32_t(std::lround(a * 255.0f));
    draw_sun_flare(sun_glow_flare.get(), alpha * sun_visibility, (byte << 24) | 0x00FFFFFFu);
}

void environment_u::set_clouds_visible(bool visible)
{
    if (model_object_u* sky = skybox.get(); sky && clouds_part != 0xFFFFFFFFu)
        sky->set_part_visible(clouds_part, visible);
}

model_object_u* environment_u::get_skybox() const
{
    return skybox.get();
}

rain_u* environment_u::get_rain() const
{
    return rain.get();
}

snow_u* environment_u::get_snow() const
{
    return snow.get();
}

vec3 environment_u::get_sun_direction() const
{
    // Reverses the vector and divides by 12: a sun at (0, 12, 0) shines along (0, -1, 0). The
    // result has length 1 only for a sun 12 units from the origin.
    return sun_position * (-1.0f / 12.0f);
}

void environment_u::track_no_weather_item(kdop_item_u* item, bool removed)
{
    if (!item)
        return;
    kdop_item_u* current = no_weather_item.get();
    if (removed) {
        // Removing an area that is not the current one changes nothing, and no other area is
        // looked for to replace one that was.
        if (current == item)
            no_weather_item.clear();
        return;
    }
    if (!current || !current->is_alive() || current == item) {
        no_weather_item.set(item);
        return;
    }
    const base_ctrl_u* world = base_ctrl_current();
    const vec3* view = world ? world->get_view_position() : nullptr;
    const node_item_u* node = item->get_node_count() ? item->get_node(0) : nullptr;
    const node_item_u* current_node = current->get_node_count() ? current->get_node(0) : nullptr;
    if (!view || !node)
        return;
    // Squared distances give the same order without a root: 30 against 40 compares 900 with 1600.
    // On a tie the current area stays.
    if (!current_node || (node->position - *view).length_squared() < (current_node->position - *view).length_squared())
        no_weather_item.set(item);
}

kdop_item_u* environment_u::get_no_weather_item() const
{
    // An area that is no longer alive is hidden from callers here but not cleared;
    // track_no_weather_item lets the next added area replace it.
    kdop_item_u* item = no_weather_item.get();
    return item && item->is_alive() ? item : nullptr;
}

void environment_u::clear_no_weather_item()
{
    no_weather_item.clear();
}

bool environment_u::no_weather_contains(const vec3& point) const
{
    const no_weather_item_u* area = as_no_weather_item(get_no_weather_item());
    return area && area->contains_point(point);
}

bool register_environment_units(bindery_t& bindery)
{
    static const unit_descriptor_t* const classes[] = {
        &environment_u::unit_descriptor, &sun_profile_u::unit_descriptor, &env_profile_u::unit_descriptor,
        &rain_u::unit_descriptor,        &snow_u::unit_descriptor,
    };
    // The phase inside bindery decides between registering and unregistering, so one table keeps
    // the same order for both.
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    return true;
}

}  // namespace morva
