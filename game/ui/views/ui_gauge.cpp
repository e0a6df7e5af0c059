// gauge view: the needle's attributes and operations, its material and proto, and the turn it draws with
#include "game/ui/views/ui_gauge.h"

#include <algorithm>

#include "game/render/render_packets.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// How fast a smoothly moving needle turns, in degrees a second.
constexpr float NEEDLE_SPEED = 150.0f;
// The changed bit that loads the material again.
constexpr unsigned CHANGED_MATERIAL = 4;

// The packets' producer word 0 is their gauge.
ui_gauge_u* gauge_of(r_packet_t* packet)
{
    // The word is the `this` that setup hands to make_packet_proto, so the gauge has to outlive
    // its proto. Both destroy and the destructor release the proto for that reason.
    return reinterpret_cast<ui_gauge_u*>(packet->producer[0]);
}

// The callbacks answer the address of an array inside the gauge, written into the caller's scratch
// word. Nothing is copied here, so the packet refers to the corners as the last draw left them.
uintptr_t* positions_of(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(gauge_of(packet)->corners);
    return scratch;
}
uintptr_t* texcoords_of(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(gauge_of(packet)->texcoords);
    return scratch;
}
uintptr_t* colours_of(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(gauge_of(packet)->colours);
    return scratch;
}
// Two triangles, 0-1-2 and 2-1-3, share the diagonal 1-2. This fits the corner order used by draw:
// top left, top right, bottom left, bottom right.
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};
uintptr_t* indices_of(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(QUAD_INDICES);
    return scratch;
}
uint32_t four(r_packet_t*)
{
    return 4;
}
uint32_t six(r_packet_t*)
{
    return 6;
}

// The protos take these two layouts by address, so they must keep static lifetime. The counts of
// four and six have to match the gauge's arrays and QUAD_INDICES.
const r_packet_layout_t vertex_layout = make_plain_packet_layout(positions_of, colours_of, texcoords_of, four);
const r_index_layout_t index_layout = {&packet_ushort1, indices_of, six};

}  // namespace

MV_UNIT_DEFINE(ui_gauge_u,
    MV_ATTR(min, UA_REAL, nullptr),
    MV_ATTR(max, UA_REAL, nullptr),
    MV_ATTR(value, UA_REAL, nullptr),
    MV_ATTR(range, UA_REAL, nullptr),
    MV_ATTR(material, UA_TEXT, nullptr),
    MV_ATTR(xref_pos, UA_INT, nullptr),
    MV_ATTR(yref_pos, UA_INT, nullptr),
    MV_ATTR(off_x, UA_INT, nullptr),
    MV_ATTR(off_y, UA_INT, nullptr),
    MV_ATTR(smooth_move, UA_BOOL, nullptr))

ui_gauge_u::~ui_gauge_u()
{
    release_proto();
}

void ui_gauge_u::destroy()
{
    // The proto goes before the material it was given. The destructor's later call finds m_proto
    // null and does nothing.
    release_proto();
    m_material = resource_tie_t<material_u>();
    view_u::destroy();
}

void ui_gauge_u::release_proto()
{
    if (!m_proto)
        return;
    // The params come from ui_get_parameter_packet_array and are not made by the gauge, so they
    // are detached before the proto is released.
    m_proto->params = nullptr;
    m_proto->release();
    m_proto = nullptr;
}

void ui_gauge_u::setup()
{
    // A repeated setup would otherwise lose the proto it already holds.
    release_proto();
    m_proto = make_packet_proto(&vertex_layout, &index_layout, reinterpret_cast<uintptr_t>(this));
    if (m_proto) {
        m_proto->flags = 0;
        m_proto->primitive = R_PRIM_TRIANGLES;
    } else if (gfx_alloc_proto) {
        error("<ui_gauge> '%s': out of render protos or packets, the needle is not drawn.", name.c_str());
    }
    // This comes after the proto is made, because load_material also sets the material on it.
    changed(CHANGED_MATERIAL);
    view_u::setup();
}

void ui_gauge_u::load_material()
{
    // The old material is dropped first, so an empty name or a missing file leaves the gauge
    // without one, and draw then skips it.
    m_material = resource_tie_t<material_u>();
    if (!material.is_empty() && fs_file_exists(material, FS_REALM_UFS))
        m_material = get_material(material);
    if (m_material) {
        unsigned w = 1, h = 1, d = 1;
        if (const material_t* data = m_material->get_material(); data && data->get_size(&w, &h, &d)) {
            picture_size[0] = w;
            picture_size[1] = h;
        }
        texture_offset[0] = texture_offset[1] = 0.0f;
    }
    if (m_proto) {
        if (m_material)
            m_proto->set_material(m_material.get());
        else
            m_proto->set_material(static_cast<c_item_t*>(nullptr));
    }
}

void ui_gauge_u::changed(unsigned what)
{
    if (what & CHANGED_MATERIAL)
        load_material();
    view_u::changed(what);
}

float ui_gauge_u::target_angle() const
{
    // A range of 0 has no reading to divide by: the needle stands at min.
    if (range == 0.0f)
        return min;
    // With min -90, max 90 and range 100, a value of 25 gives 180 * 0.25 - 90 = -45 degrees.
    return (max - min) * (value / range) + min;
}

void ui_gauge_u::draw(r_queue_t* queue)
{
    // Leaving here touches neither shown_angle nor jump, so a pending jump waits for the next draw
    // that gets through.
    if (!m_material || !is_visible())
        return;
    // The parameters are fetched at draw time and asked for again at each draw while they are
    // still null.
    if (m_proto && !m_proto->params)
        m_proto->params = ui_get_parameter_packet_array ? ui_get_parameter_packet_array() : nullptr;

    const float w = float(picture_size[0]), h = float(picture_size[1]);
    const float x = float(xref_pos), y = float(yref_pos);
    // The corners are relative to the pivot with y up. A 64 by 64 picture with its pivot at 32, 48
    // spans x from -32 to 32 and y from 48 down to -16.
    const vec3 local[4] = {{-x, y, 0.0f}, {w - x, y, 0.0f}, {-x, y - h, 0.0f}, {w - x, y - h, 0.0f}};

    const float target = target_angle();
    if (!jump && smooth_move) {
        // A frame of 0.02 seconds allows 3 degrees. The min and max below stop the needle on the
        // target instead of letting it swing past. Without a frame time the step is 0 and the
        // needle stays put.
        const float step = (sys_get_lastdelta ? sys_get_lastdelta() : 0.0f) * NEEDLE_SPEED;
        if (shown_angle < target)
            shown_angle = std::min(shown_angle + step, target);
        else
            shown_angle = std::max(shown_angle - step, target);
    } else {
        shown_angle = target;
        jump = false;
    }

    // Degrees; positive angles turn clockwise on a screen whose y points up.
    mat4 turn;
    fptr_matrix_set_rotate(&turn, ypr_t(0.0f, 0.0f, -shown_angle));
    // The turn is about the origin, where the pivot stands in local coordinates. The move to the
    // view's centre therefore has to come afterwards.
    fptr_mult_point_matrix(corners, local, &turn, 4, sizeof(vec3), sizeof(vec3));
    const ui_rect_t r = get_coords();
    const float px = r.left + std::abs(r.right - r.left) / 2.0f + float(off_x);
    const float py = r.bottom + std::abs(r.top - r.bottom) / 2.0f + float(off_y);
    for (vec3& c : corners) {
        c.x += px;
        c.y += py;
    }
    const float u = texture_offset[0], v = texture_offset[1];
    const float uv[4][2] = {{u, v}, {u + 1.0f, v}, {u, v + 1.0f}, {u + 1.0f, v + 1.0f}};
    std::copy(&uv[0][0], &uv[0][0] + 8, &texcoords[0][0]);
    if (queue && m_proto)
        gfx_queue_insert(queue, m_proto);
}

float ui_gauge_u::set_min(float angle)
{
    const float old = min;
    min = std::clamp(angle, 0.0f, 360.0f);
    return old;
}

float ui_gauge_u::set_max(float angle)
{
    const float old = max;
    max = std::clamp(angle, 0.0f, 360.0f);
    return old;
}

float ui_gauge_u::set_value(float reading)
{
    const float old = value;
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds. A negative range thus stores 0.
    value = std::clamp(reading, 0.0f, std::max(range, 0.0f));
    return old;
}

float ui_gauge_u::set_range(float reading)
{
    const float old = range;
    // The stored value is not clamped again, so set the range before the value. A reading of 150
    // set under a range of 100 stays 100 after the range grows to 200.
    range = reading;
    return old;
}

int32_t ui_gauge_u::set_tag(int32_t t)
{
    // Answers the new tag, unlike the float setters, which answer the old value.
    tag = t;
    return t;
}

float ui_gauge_u::set_value_now(float reading)
{
    const float old = set_value(reading);
    // The flag makes the next draw skip the smooth turn, and that draw clears it.
    jump = true;
    return old;
}

}  // namespace morva
