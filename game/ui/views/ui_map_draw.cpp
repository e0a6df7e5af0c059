// map view: the arrow and country picture, the unload point, the overlay of icons and city labels, and the per-frame drawing
#include <cmath>
#include <cstdio>

#include "game/actors/game_actor.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/player.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/item_data.h"
#include "game/management/resource_server.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/views/ui_map.h"
#include "game/vehicle/trailer.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_buffer.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

constexpr float NEAR_PLANE = 200.0f;
constexpr float FIELD_OF_VIEW = 70.0f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Source text sizes of the icon and label buffers.
constexpr int ICON_TEXT = 128 * 1024;
constexpr int LABEL_TEXT = 64 * 1024;
// The country picture's corners and texture coordinates.
const vec3 BACKGROUND_CORNERS[4] = {{58000.0f, -1.0f, 33000.0f}, {-58000.0f, -1.0f, 33000.0f},
                                    {58000.0f, -1.0f, -31500.0f}, {-58000.0f, -1.0f, -31500.0f}};
const float BACKGROUND_UV[8] = {1.03125f, 1.01953125f, -0.078125f, 1.01953125f, 1.03125f, 0.1f, -0.078125f, 0.1f};
const float ARROW_UV[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
// A city name's size in the view's units: the map font's letters, about 5 units wide
// (the name is centred on its city by half of that), on lines 12 units apart; and the half
// size of a city's dot.
constexpr float LABEL_LETTER = 5.0f;
constexpr int LABEL_LINE = 12;
constexpr float CITY_DOT_HALF = 12.0f;

// Whether a name at the offsets, as wide as given, would lie on a name placed before or on
// the dot of another city than its own, which stands at own.
bool name_collides(const ui_map_label_room_t& room, float left, float top, float width, const vec_t<float, 2>& own)
{
    const auto hits = [&](float l, float r, float t, float b) {
        return left < r && l < left + width && top < b && t < top + float(LABEL_LINE);
    };
    for (const ui_rect_t& name : room.names)
        if (hits(name.left, name.right, name.top, name.bottom))
            return true;
    for (const vec_t<float, 2>& dot : room.dots)
        if (!(dot == own) && hits(dot[0] - CITY_DOT_HALF, dot[0] + CITY_DOT_HALF, dot[1] - CITY_DOT_HALF,
                                  dot[1] + CITY_DOT_HALF))
            return true;
    return false;
}

// The camera's rotation: straight down, the map's -z up on the screen.
quat_t looking_down()
{
    return quat_t(std::cos(-0.25f * 3.14159265f), std::sin(-0.25f * 3.14159265f), 0.0f, 0.0f);
}

// The icon of a marker type, null for none.
const char* icon_of(uint32_t type)
{
    switch (type) {
    case MAP_MARKER_GAS: return "/material/ui/map/gas_ico.mat";
    case MAP_MARKER_SERVICE: return "/material/ui/map/service_ico.mat";
    case MAP_MARKER_WEIGH: return "/material/ui/map/weigh_ico.mat";
    case MAP_MARKER_DEALER: return "/material/ui/map/dealer_ico.mat";
    case MAP_MARKER_HOTEL: return "/material/ui/map/hotel_ico.mat";
    case MAP_MARKER_UNLOAD: return "/material/ui/map/unload_point.mat";
    case MAP_MARKER_PARKING: return "/material/ui/map/parking_ico.mat";
    case MAP_MARKER_GARAGE: return "/material/ui/map/garage_ico.mat";
    default: return nullptr;
    }
}

// A token's text when it is a plain token word ([0-9a-z_], at most 12 characters).
bool token_word(token_t token, string_dyn_t<>* out)
{
    if (token == 0)
        return false;
    token_to_string(out, token);
    const char* text = out->c_str();
    size_t n = 0;
    for (; text[n]; ++n)
        if (!((text[n] >= 'a' && text[n] <= 'z') || (text[n] >= '0' && text[n] <= '9') || text[n] == '_'))
            return false;
    return n > 0 && n <= 12;
}

}  // namespace

bool ui_map_u::road_number_name(uint32_t index, string_dyn_t<>* out)
{
    const base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const unit_base_t* road = server && index < server->roads.count() ? server->roads.get(index) : nullptr;
    if (!road)
        return false;
    // Only a named road data unit has a name to give: an unnamed one's suffix is made up.
    const bool named = unit_system_t::inherits_from(road->get_descriptor(), &unit_t::unit_descriptor) &&
                       static_cast<const unit_t*>(road)->is_linked();
    if (named && token_word(road->get_name_suffix(), out))
        return true;
    if (!m_reported_road_name)
        warning("[map] The road data unit at %u has no name: its road-number shield is left out.", index);
    m_reported_road_name = true;
    return false;
}

bool ui_map_u::make_quad_batch(render_batch_t* batch, const char* material)
{
    render_proto_batch_init(batch, get_material(string(material)).get_item());
    // The scene's camera comes through its packet set; a proto without one is refused.
    if (batch->proto)
        batch->proto->params = scene_plain_set();
    batch->vertex_capacity = 4;
    batch->index_capacity = 6;
    if (!batch->proto || !render_batch_prepare(batch)) {
        render_batch_release(batch);
        return false;
    }
    static const uint16_t ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned i = 0; i < 6; ++i)
        batch->indices[i] = ORDER[i];
    for (unsigned i = 0; i < 4; ++i) {
        batch->colours[i] = 0xFFFFFFFFu;
        batch->second[i] = vec3(0.0f, 1.0f, 0.0f);
    }
    batch->vertex_count = 4;
    batch->index_count = 6;
    return true;
}

void ui_map_u::make_background()
{
    if (!make_quad_batch(&m_background, "/material/ui/map/map_3d.mat"))
        return;
    for (unsigned i = 0; i < 4; ++i) {
        m_background.positions[i] = BACKGROUND_CORNERS[i];
        m_background.texcoords[2 * i] = BACKGROUND_UV[2 * i];
        m_background.texcoords[2 * i + 1] = BACKGROUND_UV[2 * i + 1];
    }
}

void ui_map_u::update_arrow()
{
    if (!m_arrow.proto && !make_quad_batch(&m_arrow, "/material/ui/map/player.mat"))
        return;
    for (unsigned i = 0; i < 4; ++i) {
        m_arrow.positions[i] = marker_corners[i];
        m_arrow.texcoords[2 * i] = ARROW_UV[2 * i];
        m_arrow.texcoords[2 * i + 1] = ARROW_UV[2 * i + 1];
    }
}

void ui_map_u::add_unload_marker()
{
    const game_proc_t* proc = game_proc_t::get();
    if (!proc || proc->controller_mode != CONTROLLER_MODE_GAME || !(show_mask & MAP_SHOW_UNLOAD))
        return;
    economy_u* career = career_economy();
    const player_u* player = career ? career->player.get() : nullptr;
    const player_job_u* job = player ? player->current_job.get() : nullptr;
    if (!job || !job->is_alive())
        return;
    vec3 at = job->target_placement.position;
    const base_ctrl_u* world = base_ctrl_current();
    const game_actor_u* actor = world ? world->get_player_actor() : nullptr;
    if (actor && actor->trailer.get() && !actor->is_trailer_attached())
        at = actor->trailer->get_placement().position;
    add_marker(at, MAP_MARKER_UNLOAD, 0);
}

// Where a world point lands in the view's reference rectangle (y upward), seen from the
// map camera; false behind the camera.
static bool project(const ui_map_u& map, const vec3& eye, const vec3& point, float* x, float* y)
{
    const ui_rect_t r = map.get_coords();
    const float depth = eye.y - point.y;
    if (!(depth > 0.0f))
        return false;
    const float width = std::fabs(r.right - r.left), height = std::fabs(r.top - r.bottom);
    const float half_y = depth * std::tan(0.5f * FIELD_OF_VIEW * DEGREES_TO_RADIANS);
    const float half_x = height > 0.0f ? half_y * (width / height) : half_y;
    const float ndc_x = (point.x - eye.x) / half_x;
    const float ndc_y = (eye.z - point.z) / half_y;
    *x = r.left + (ndc_x + 1.0f) * width / 2.0f;
    *y = r.bottom + (ndc_y + 1.0f) * height / 2.0f;
    return true;
}

bool ui_map_u::marker_texts(const ui_map_marker_t& marker, float x, float y, mstring_t* icon, ui_rect_t* at,
                            mstring_t* label, ui_map_label_room_t* room)
{
    const ui_rect_t r = get_coords();
    icon->copy(string(""));
    label->copy(string(""));
    float w = icon_half[0], h = icon_half[1];
    string_dyn_t<> token_text;
    if (const char* picture = icon_of(marker.type)) {
        icon->printf("<img src=%s xscale=stretch yscale=stretch>", picture);
    } else if (marker.type == MAP_MARKER_ROAD_NUMBER) {
        const uint32_t index = uint32_t(marker.extra & 0xFF);
        if (index == 255 || !road_number_name(index, &token_text))
            return false;
        w = h = 12.0f;
        icon->printf("<img src=/material/ui/map/road/road_%s.mat xscale=stretch yscale=stretch>", token_text.c_str());
    } else if (marker.type == MAP_MARKER_COMPANY) {
        if (!token_word(token_t(marker.extra), &token_text))
            return false;
        w = logo_half[0];
        h = logo_half[1];
        icon->printf("<img src=/material/ui/company/%s.mat xscale=stretch yscale=stretch>", token_text.c_str());
    } else if (marker.type == MAP_MARKER_CITY) {
        bool labelled = false;
        const city_data_u* city = marker.extra ? find_city_by_token(token_t(marker.extra)) : nullptr;
        if (city) {
            const float width = LABEL_LETTER * float(city->city_name.length());
            const int hshift = int(x - r.left - 0.5f * width);
            int vshift = int((r.top - y) - 5.0f);
            // Cities close together at the scale shown (the world map's first zoom over a
            // small country) would write their names over one another and over each
            // other's dots: a name that would lie on one goes down a line at a time until
            // it is clear.
            const vec_t<float, 2> own(x - r.left, r.top - y);
            if (room)
                while (vshift <= 768 && name_collides(*room, float(hshift), float(vshift), width, own))
                    vshift += LABEL_LINE;
            if (0 <= hshift && hshift <= 1024 && 0 <= vshift && vshift <= 768) {
                string_dyn_t<> name;
                zml_escape(&name, string(city->city_name.c_str()));
                label->printf("<nowrap><offset hshift=%d vshift=%d><font face=map.font spacing=1>%s</font></nowrap>"
                              "<ret>",
                              hshift, vshift, name.c_str());
                labelled = true;
                if (room && room->names.resize(room->names.count() + 1))
                    room->names.last() = {float(hshift), float(hshift) + width, float(vshift),
                                          float(vshift + LABEL_LINE)};
            }
        }
        // The city dot goes with a drawn label in overview mode; a city without a token
        // has no label to wait for.
        if (!city_mode && (marker.extra == 0 || labelled)) {
            w = h = 12.0f;
            icon->printf("<img src=/material/ui/map/city_icon.mat xscale=stretch yscale=stretch>");
        }
    } else {
        return false;
    }
    *at = {x - w, x + w, y + h, y - h};
    return icon->length() > 0 || label->length() > 0;
}

void ui_map_u::build_overlay(const vec3& camera)
{
    zml_buffer_t icons(ICON_TEXT), labels(LABEL_TEXT);
    r_context_t* rc = ui::context();
    int32_t sw = 1024, sh = 768;
    if (rc)
        rc->get_size(&sw, &sh);
    const ui_rect_t r = get_coords();
    string_dyn_t<> icon, label;
    // The cities' dots (overview mode) and, as they are placed, their names.
    ui_map_label_room_t room;
    for (const ui_map_marker_t& marker : markers) {
        float x = 0.0f, y = 0.0f;
        if (!city_mode && marker.type == MAP_MARKER_CITY && marker.extra &&
            find_city_by_token(token_t(marker.extra)) &&
            project(*this, camera, vec3(marker.x, marker.y, marker.z), &x, &y) &&
            room.dots.resize(room.dots.count() + 1))
            room.dots.last() = vec_t<float, 2>(x - r.left, r.top - y);
    }
    // The source text each buffer takes in one build; a marker past it is left out.
    size_t icon_text = 0, label_text = 0;
    bool reported = false;
    for (const ui_map_marker_t& marker : markers) {
        float x = 0.0f, y = 0.0f;
        ui_rect_t at;
        if (!project(*this, camera, vec3(marker.x, marker.y, marker.z), &x, &y) ||
            !marker_texts(marker, x, y, &icon, &at, &label, &room))
            continue;
        if (icon_text + icon.length() > size_t(ICON_TEXT) || label_text + label.length() > size_t(LABEL_TEXT)) {
            if (!reported)
                warning("[map] The map's icons and labels are full: markers beyond them are left out.");
            reported = true;
            continue;
        }
        icon_text += icon.length();
        label_text += label.length();
        if (label.length()) {
            zml_set_bounds(sw, sh, r, false);
            zml_render(label.c_str());
            zml_buffer_get(&labels, true);
        }
        if (icon.length()) {
            zml_set_bounds(sw, sh, at, false);
            zml_render(icon.c_str());
            zml_buffer_get(&icons, true);
        }
    }
    markers.clear();
    m_icons->clear();
    m_labels->clear();
    m_icons->precache(&icons, 0.0f, 0.0f);
    m_labels->precache(&labels, 0.0f, 0.0f);
    m_icons->build(r);
    m_labels->build(r);
}

void ui_map_u::apply_click(const vec3& camera)
{
    if (!click_pending)
        return;
    // The click on the map plane: the inverse of the overlay's projection.
    const ui_rect_t r = get_coords();
    const float w = std::fabs(r.right - r.left), h = std::fabs(r.top - r.bottom);
    const float half_y = scale * std::tan(0.5f * FIELD_OF_VIEW * DEGREES_TO_RADIANS);
    const float half_x = h > 0.0f ? half_y * (w / h) : half_y;
    const float ndc_x = w > 0.0f ? (click_x - r.left) * 2.0f / w - 1.0f : 0.0f;
    const float ndc_y = h > 0.0f ? (click_y - r.bottom) * 2.0f / h - 1.0f : 0.0f;
    centre = vec3(camera.x + ndc_x * half_x, 0.0f, camera.z - ndc_y * half_y);
    if (clamp_centre)
        clamp_centre(&centre, clamp_user);
    click_pending = false;
    recollect_pending = true;
}

void ui_map_u::draw(r_queue_t* queue)
{
    r_context_t* rc = ui::context();
    if (!rc || !is_visible())
        return;
    if (recollect_pending) {
        collect_items(scale);
        recollect_pending = false;
    }
    int32_t width = 0, height = 0;
    rc->get_size(&width, &height);
    const viewport_t* current = gfx_view_get();
    viewport_t view;
    if (current)
        view = *current;
    uiref2view(&view.rect, get_coords(), width, height);
    view.orthographic = 0;
    view.near_plane = NEAR_PLANE;
    view.far_plane = scale + NEAR_PLANE;
    // The map's 70 degrees span the view's height, as the overlay and a click read it; the
    // projection takes its opening across the width, so the view's shape widens it.
    const float view_w = std::fabs(view.rect.right - view.rect.left), view_h = std::fabs(view.rect.top - view.rect.bottom);
    view.aspect = view_h > 0.0f ? view_w / view_h : 1.0f;
    view.fov = 2.0f * std::atan(std::tan(0.5f * FIELD_OF_VIEW * DEGREES_TO_RADIANS) * view.aspect) / DEGREES_TO_RADIANS;
    view.use_scissor = 1;
    view.scissor = view.rect;
    gfx_view_push(&view);
    gfx_camera_push();
    scene_set_projection(&view, rc);
    const vec3 camera = eye();
    scene_apply_camera(placement_t(camera, looking_down()), rc, false, false, false);
    rc->clear(false, true, false);
    if (m_background.proto)
        gfx_queue_proto(m_background.proto);
    for (uint32_t i = 0; i < m_batches_used; ++i)
        if (m_batches[i].proto && m_batches[i].vertex_count)
            gfx_queue_proto(m_batches[i].proto);
    if (m_arrow.proto)
        gfx_queue_proto(m_arrow.proto);
    shaderlib_queue_render_and_flush(rc);
    gfx_camera_pop();
    gfx_view_pop();
    if (const viewport_t* outer = gfx_view_get())
        scene_set_projection(outer, rc);

    apply_click(camera);

    float ox = 0.0f, oy = 0.0f;
    project(*this, camera, vec3(0.0f, 0.0f, 0.0f), &ox, &oy);
    const vec_t<float, 2> origin(std::round(ox), std::round(oy));
    if (overlay_dirty) {
        build_overlay(camera);
        overlay_dirty = false;
    } else if (!(origin == m_origin_on_screen)) {
        m_icons->offset(origin - m_origin_on_screen);
        m_labels->offset(origin - m_origin_on_screen);
    }
    m_origin_on_screen = origin;
    if (queue) {
        m_icons->copy(queue);
        m_labels->copy(queue);
    }
}

}  // namespace ui
}  // namespace morva
