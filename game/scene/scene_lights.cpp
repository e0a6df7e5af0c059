// scene light packets: scene lights that follow a master and blend between lights, truck lights and texture projections kept in world space
#include "game/scene/scene_lights.h"

#include "game/scene/scene.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"

namespace morva {

// Keeps lights and texture projectors in step with the scene camera: each stores its world-space
// data, and the view-space values are recomputed from the camera packet's matrices. Packets join a
// process-wide list of their class in the constructor and leave it in the destructor, so a static
// refresh reaches all of them after a camera change. A scene light either works from its own world
// direction or copies a master, so masters must be recomputed before slaves. A blend mixes the
// master with a target light on each update and then makes the target the master.
MV_UNIT_DEFINE(pp_scene_light_u)
MV_UNIT_DEFINE(pp_truck_light_u)
MV_UNIT_DEFINE(pp_projection_u)

namespace {

// A process-wide intrusive list of one packet class, in construction order.
template <class T>
struct packet_list_t {
    T* first = nullptr;
    T* last = nullptr;

    // The list owns nothing; it only threads packets together. The conditional picks the pointer
    // that must lead to the new packet: the old tail's next link, or first when the list is empty.
    void append(T* packet)
    {
        packet->list_prev = last;
        packet->list_next = nullptr;
        (last ? last->list_next : first) = packet;
        last = packet;
    }
    // The packet must be on this list. Each side patches either the neighbour's link or the list
    // end, so removing the sole packet leaves both first and last null.
    void remove(T* packet)
    {
        (packet->list_prev ? packet->list_prev->list_next : first) = packet->list_next;
        (packet->list_next ? packet->list_next->list_prev : last) = packet->list_prev;
        packet->list_next = packet->list_prev = nullptr;
    }
};

packet_list_t<pp_scene_light_u>& scene_lights()
{
    // Built on first use, so a packet constructed during static initialization still finds a ready
    // list.
    static packet_list_t<pp_scene_light_u> list;
    return list;
}

packet_list_t<pp_truck_light_u>& truck_lights()
{
    static packet_list_t<pp_truck_light_u> list;
    return list;
}

packet_list_t<pp_projection_u>& projections()
{
    static packet_list_t<pp_projection_u> list;
    return list;
}

bool slave_direction_reported = false;

// The scene camera's view matrix and its inverse (identity without a scene).
const mat4& view_matrix()
{
    // Callers get a reference, so the fallback has to be static to outlive the call.
    static const mat4 identity(1.0f);
    const pp_camera_u* camera = scene_camera_packet();
    return camera ? camera->matrix : identity;
}

const mat4& inverse_view_matrix()
{
    static const mat4 identity(1.0f);
    const pp_camera_u* camera = scene_camera_packet();
    return camera ? camera->matrix_inv : identity;
}

// Reads the nine rotation elements and skips m[3], m[7] and m[11], where the translation sits.
// With m[3] = 5 a direction stays as it was, while transform_point moves x by 5.
vec3 transform_normal(const mat4& m, const vec3& v)
{
    return vec3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

vec3 transform_point(const mat4& m, const vec3& v)
{
    return transform_normal(m, v) + vec3(m[3], m[7], m[11]);
}

// All four components are multiplied, so alpha fades with the factor too.
vec4 scaled(const vec4& colour, float factor)
{
    return colour * factor;
}

}  // namespace

// pp_scene_light_u

pp_scene_light_u::pp_scene_light_u(unit_system_t* system)
    : kivqpp_scene_light_u(system), m_direction(0.0f, -1.0f, 0.0f)
{
    scene_lights().append(this);
}

// The light stays listed between destroy and this point. Having no master by then, it counts as a
// master, and a full refresh just recomputes its view direction.
pp_scene_light_u::~pp_scene_light_u()
{
    scene_lights().remove(this);
}

void pp_scene_light_u::destroy()
{
    // A light that is its own master holds a count on itself: both go here.
    m_master.clear();
    m_blend_target.clear();
    m_blending = 0;
    _destroy_attributes(unit_descriptor);
    kivqpp_scene_light_u::destroy();
}

bool pp_scene_light_u::is_master() const
{
    const pp_scene_light_u* master = m_master.get();
    return !master || master == this;
}

void pp_scene_light_u::set_direction(const vec3& direction)
{
    if (!is_master()) {
        // The flag is shared by all lights, so one warning covers the whole process however many
        // slaves are asked.
        if (!slave_direction_reported) {
            slave_direction_reported = true;
            warning("Someone tried to update direction of slave light... Ignoring the request.");
        }
        return;
    }
    // A light with an empty master updates only itself here; lights slaved to it catch up at the
    // next refresh.
    m_direction = direction;
    update_view_direction();
    if (m_master.get() == this)
        refresh(this);
}

void pp_scene_light_u::set_master(pp_scene_light_u* master)
{
    // Setting null keeps the colours and directions last copied, since nothing is restored.
    m_master.set(master);
    if (master && master != this)
        copy_from_master();
}

void pp_scene_light_u::set_factor(float factor)
{
    // On a master the factor is only stored; its own colours are not scaled by it.
    m_factor = factor;
    pp_scene_light_u* master = m_master.get();
    if (master && master != this)
        copy_from_master();
}

// The timer restarts at zero, so a call during a running blend begins again from the master's
// values. With a null target the next update ends the blend and keeps the present master.
void pp_scene_light_u::blend_to(pp_scene_light_u* target, float target_factor)
{
    m_blending = 1;
    m_blend_target.set(target);
    m_target_factor = target_factor;
    m_blend_timer = 0.0f;
}

void pp_scene_light_u::update_blend(float seconds)
{
    if (!m_blending)
        return;
    m_blend_timer += seconds;
    pp_scene_light_u* master = m_master.get();
    pp_scene_light_u* target = m_blend_target.get();
    if (m_blend_timer < BLEND_TIME && master && target) {
        // k runs from 0 to 1. At 0.2 seconds k is 0.25; with ambient red 0.8 at factor 1 in the
        // master and 0.4 at factor 0.5 in the target, the result is 0.75 * 0.8 + 0.25 * 0.2 =
        // 0.65.
        const float k = m_blend_timer * (1.0f / BLEND_TIME);
        es_direction = master->es_direction * (1.0f - k) + target->es_direction * k;
        m_direction = master->m_direction * (1.0f - k) + target->m_direction * k;
        ambient = scaled(master->ambient, (1.0f - k) * m_factor) + scaled(target->ambient, k * m_target_factor);
        diffuse = scaled(master->diffuse, (1.0f - k) * m_factor) + scaled(target->diffuse, k * m_target_factor);
        specular = scaled(master->specular, (1.0f - k) * m_factor) + scaled(target->specular, k * m_target_factor);
        environment =
            scaled(master->environment, (1.0f - k) * m_factor) + scaled(target->environment, k * m_target_factor);
        return;
    }
    // The blend is over (or its lights are gone): the target, when there is one, is the
    // master from now on.
    m_blending = 0;
    if (target) {
        set_master(target);
        // The copy made inside set_master still used the old factor, so the light copies once more
        // with the new one.
        m_factor = m_target_factor;
        copy_from_master();
    }
    m_blend_target.clear();
}

void pp_scene_light_u::copy_from_master()
{
    // A camera refresh during a blend must not overwrite the mixed values with the plain master's;
    // the next update_blend mixes from the refreshed lights.
    if (m_blending)
        return;
    pp_scene_light_u* master = m_master.get();
    if (!master || master == this) {
        update_view_direction();
        return;
    }
    es_direction = master->es_direction;
    m_direction = master->m_direction;
    ambient = scaled(master->ambient, m_factor);
    diffuse = scaled(master->diffuse, m_factor);
    specular = scaled(master->specular, m_factor);
    environment = scaled(master->environment, m_factor);
}

void pp_scene_light_u::update_view_direction()
{
    // Normalizing lets callers pass a world direction of another length than one. The w of 0 marks
    // a direction, not a point.
    vec3 direction = transform_normal(view_matrix(), m_direction);
    direction.normalize();
    es_direction = vec4(direction.x, direction.y, direction.z, 0.0f);
}

void pp_scene_light_u::refresh(pp_scene_light_u* light)
{
    packet_list_t<pp_scene_light_u>& list = scene_lights();
    if (light) {
        // This light goes first because its slaves read its view direction and colours.
        light->copy_from_master();
        for (pp_scene_light_u* other = list.first; other; other = other->list_next)
            if (other != light && other->m_master.get() == light)
                other->copy_from_master();
        return;
    }
    // Two passes are needed because the list is in construction order, where a slave may stand
    // before its master; in a single pass it would copy the direction of the previous camera.
    for (pp_scene_light_u* other = list.first; other; other = other->list_next)
        if (other->is_master())
            other->update_view_direction();
    for (pp_scene_light_u* other = list.first; other; other = other->list_next)
        if (!other->is_master())
            other->copy_from_master();
}

// pp_truck_light_u

pp_truck_light_u::pp_truck_light_u(unit_system_t* system)
    : kivqpp_truck_light_u(system), m_world_position(0.0f, 1.0f, 0.0f, 1.0f), m_world_direction(0.0f, -1.0f, 0.0f)
{
    truck_lights().append(this);
}

pp_truck_light_u::~pp_truck_light_u()
{
    truck_lights().remove(this);
}

void pp_truck_light_u::set_position_direction(const vec3& world_position, const vec3& world_direction)
{
    m_world_position = vec4(world_position.x, world_position.y, world_position.z, 1.0f);
    m_world_direction = world_direction;
    update_view();
}

void pp_truck_light_u::update_view()
{
    const mat4& view = view_matrix();
    vec3 direction = transform_normal(view, m_world_direction);
    direction.normalize();
    spot_direction = direction;
    // The position needs the view's translation as well, unlike the direction above, which must
    // not shift as the camera moves.
    const vec3 at = transform_point(view, vec3(m_world_position.x, m_world_position.y, m_world_position.z));
    position = vec4(at.x, at.y, at.z, 1.0f);
}

void pp_truck_light_u::refresh_all()
{
    for (pp_truck_light_u* light = truck_lights().first; light; light = light->list_next)
        light->update_view();
}

// pp_projection_u

pp_projection_u::pp_projection_u(unit_system_t* system) : drypp_texprojection_u(system), m_projection(1.0f)
{
    projections().append(this);
}

pp_projection_u::~pp_projection_u()
{
    projections().remove(this);
}

void pp_projection_u::set_projection(const mat4& projection)
{
    m_projection = projection;
    update();
}

void pp_projection_u::update()
{
    // Eye-space points go back to the world, then through the projector.
    mult_matrix_matrix(&gen_matrix, inverse_view_matrix(), m_projection);
}

void pp_projection_u::refresh_all()
{
    for (pp_projection_u* packet = projections().first; packet; packet = packet->list_next)
        packet->update();
}

// Painted lights

void color_to_parameters(pp_scene_light_u* light, uint32_t colour)
{
    if (!light)
        return;
    // The master has to go first, since set_direction below ignores a slave.
    light->set_master(nullptr);
    // For 0xFF804020, byte(0) is 32 / 255 * 0.5, about 0.063, and byte(3) is 255 / 255 * 0.5 =
    // 0.5.
    auto byte = [colour](unsigned index) { return float((colour >> (8 * index)) & 0xFF) / 255.0f * 0.5f; };
    light->ambient = vec4(byte(0), byte(1), byte(2), byte(3));
    light->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    light->specular = vec4(0.5f, 0.5f, 0.5f, 1.0f);
    light->environment = vec4(1.0f, 1.0f, 1.0f, 1.0f);
    light->set_direction(vec3(0.0f, -1.0f, 0.0f));
}

}  // namespace morva
