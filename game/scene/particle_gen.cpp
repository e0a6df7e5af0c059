// particle generators: the unit, the colour table, the life setting, the particle pool and the update with its emission along the path
#include "game/scene/particle_gen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> particle_model_link = {{&model_template_u::unit_descriptor, 0}};
constexpr uint32_t WHITE = 0x00FFFFFFu;
constexpr int32_t DEFAULT_KEY_POS[] = {0, 0, 0, 0, 255};

uint32_t lerp_colour(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= uint32_t(int32_t(ca + (cb - ca) * t) & 0xFF) << shift;
    }
    return out;
}

// The unsigned minimum of the truncated value and 255: negative values count as large.
uint32_t byte_index(float value)
{
    const int64_t v = int64_t(value);
    return v < 0 || v > 255 ? 255u : uint32_t(v);
}

}  // namespace

MV_UNIT_DEFINE(particle_gen, MV_ATTR(list_order_up, UA_BOOL, nullptr), MV_ATTR(blend_alpha, UA_BOOL, nullptr),
               MV_ATTR(gen_pos, UA_VEC3, nullptr), MV_ATTR(scale_acc, UA_REAL, nullptr),
               MV_ATTR(rotation_speed, UA_REAL, nullptr), MV_ATTR(alpha_blend_coef, UA_REAL, nullptr),
               MV_ATTR(base_alpha, UA_REAL, nullptr), MV_ATTR(alpha_attack_time, UA_REAL, nullptr),
               MV_ATTR(flow_speed, UA_VEC3, nullptr), MV_ATTR(flow_speed_acc, UA_VEC3, nullptr),
               MV_ATTR(particle_size, UA_VEC2, nullptr), MV_ATTR(particle_size_var, UA_VEC2, nullptr),
               MV_ATTR(particle_displacement, UA_VEC3, nullptr), MV_ATTR(color_multiplier, UA_UINT, nullptr),
               MV_ATTR(key_pos, UA_INT_ARRAY, nullptr), MV_ATTR(key_color, UA_UINT_ARRAY, nullptr),
               MV_ATTR(time_to_live, UA_REAL, nullptr), MV_ATTR(particles_max_count, UA_UINT, nullptr),
               MV_ATTR(model, UA_REF, &particle_model_link), MV_ATTR(relative_space, UA_BOOL, nullptr))

particle_gen::particle_gen(unit_system_t* system) : unit_t(system), m_timer(FLT_MAX), m_interval(FLT_MAX)
{
    for (int32_t p : DEFAULT_KEY_POS) {
        key_pos.append(p);
        key_color.append(WHITE);
    }
    build_colour_table();
    apply_life_setting();
}

unit_base_t* particle_gen::clone() const
{
    particle_gen* copy = static_cast<particle_gen*>(create_instance(get_system()));
    if (copy && !(unit_t::_clone_to(copy) && _clone_attributes_to(unit_descriptor, copy))) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    if (copy) {
        std::copy(m_table, m_table + PARTICLE_COLOURS, copy->m_table);
        copy->apply_life_setting();
    }
    return copy;
}

void particle_gen::destroy()
{
    free_buffers();
    clear_particles();
    for (particle_t* chunk : m_chunks)
        delete[] chunk;
    m_chunks.clear();
    m_free = nullptr;
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void particle_gen::_call_pre_load()
{
    unit_t::_call_pre_load();
    key_pos.clear();
    key_color.clear();
}

bool particle_gen::_call_post_load()
{
    const bool loaded = unit_t::_call_post_load();
    build_colour_table();
    apply_life_setting();
    return loaded;
}

void particle_gen::build_colour_table()
{
    std::fill(m_table, m_table + PARTICLE_COLOURS, WHITE);
    const unsigned keys = std::min(key_pos.count(), key_color.count());
    if (keys == 1)
        std::fill(m_table, m_table + PARTICLE_COLOURS, key_color[0] & WHITE);
    for (unsigned i = 0; i + 1 < keys; ++i) {
        const int32_t from = std::clamp(key_pos[i], 0, 255), to = std::clamp(key_pos[i + 1], 0, 255);
        const int32_t d = to == from ? 1 : to - from;
        for (int32_t p = from; p <= to; ++p)
            m_table[255 - p] = lerp_colour(key_color[i], key_color[i + 1], float(p - from) / float(d));
    }
}

void particle_gen::apply_life_setting()
{
    if (!(time_to_live > 1e-6f))
        time_to_live = 0.0001f;
    if (particles_max_count > PARTICLE_MAX_COUNT) {
        string_dyn_t<> name;
        get_name(&name);
        error("[game] The particle generator '%s' asks for %u particles; it keeps at most %u.", name.c_str(),
              particles_max_count, PARTICLE_MAX_COUNT);
        particles_max_count = PARTICLE_MAX_COUNT;
    }
    if (particles_max_count > 1) {
        m_interval = time_to_live / float(particles_max_count - 1);
        m_timer = 0.0f;
    } else {
        m_interval = 1.0f;
    }
    m_inv_life = 1.0f / time_to_live;
}

placement_t particle_gen::source_placement()
{
    return relative_space ? m_node.get_relative() : m_node.get_absolute();
}

void particle_gen::attach(placement_node_t* parent)
{
    m_node.set_parent(parent);
    m_node.set_relative(placement_t(gen_pos, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    m_previous = source_placement().position;
    apply_life_setting();
}

particle_t* particle_gen::take_record()
{
    if (!m_free) {
        particle_t* chunk = new (std::nothrow) particle_t[PARTICLE_CHUNK];
        if (!chunk || !m_chunks.append(chunk)) {
            delete[] chunk;
            error("[game] No memory for further particles.");
            return nullptr;
        }
        for (unsigned i = 0; i < PARTICLE_CHUNK; ++i) {
            chunk[i].next = m_free;
            m_free = &chunk[i];
        }
    }
    particle_t* p = m_free;
    m_free = p->next;
    return p;
}

void particle_gen::give_back(particle_t* p)
{
    (p->prev ? p->prev->next : m_head) = p->next;
    (p->next ? p->next->prev : m_tail) = p->prev;
    p->next = m_free;
    m_free = p;
    --m_count;
}

void particle_gen::clear_particles()
{
    while (m_head)
        give_back(m_head);
}

void particle_gen::emit_one(const mat4& frame, const vec3& at)
{
    particle_t* p = take_record();
    if (!p)
        return;
    const auto r = [this] { return m_random.rand_f(); };
    p->size.x = particle_size.x + (2.0f * r() - 1.0f) * particle_size_var.x * particle_size.x;
    p->size.y = particle_size.y + (2.0f * r() - 1.0f) * particle_size_var.y * particle_size.y;
    vec3 offset;
    offset.z = r() * particle_displacement.z;
    offset.y = r() * particle_displacement.y;
    offset.x = r() * particle_displacement.x;
    p->position = at + normal_rotate(offset, frame);
    p->life = ((2.0f * r() - 1.0f) * 0.2f + 1.0f) * time_to_live;
    p->velocity = normal_rotate(flow_speed, frame);
    p->acceleration = normal_rotate(flow_speed_acc, frame) * (r() * 0.4f + 0.6f);
    p->attack = alpha_attack_time;
    p->alpha = alpha_attack_time > 0.0f ? 0.0f : base_alpha;
    p->colour = m_table[255];
    p->angle = 0.0f;
    p->spin = ((2.0f * r() - 1.0f) * 0.1f + 1.0f) * rotation_speed;
    if (list_order_up) {
        p->prev = m_tail;
        p->next = nullptr;
        (m_tail ? m_tail->next : m_head) = p;
        m_tail = p;
    } else {
        p->prev = nullptr;
        p->next = m_head;
        (m_head ? m_head->prev : m_tail) = p;
        m_head = p;
    }
    ++m_count;
}

void particle_gen::update(float dt, bool emit)
{
    model_template_u* sprite = model.get();
    if (!sprite || !sprite->is_alive())
        return;
    const float decay = blend_alpha ? std::pow(alpha_blend_coef, dt) : 1.0f;
    for (particle_t* p = m_head; p;) {
        particle_t* next = p->next;
        p->life -= dt;
        if (p->life <= 0.0f) {
            give_back(p);
            p = next;
            continue;
        }
        p->velocity += p->acceleration * dt;
        p->position += p->velocity * dt;
        if (p->attack > 0.0f) {
            p->attack -= dt;
            if (p->attack > 0.0f) {
                p->alpha = (1.0f - p->attack / alpha_attack_time) * base_alpha;
            } else {
                p->attack = 0.0f;
                p->alpha = base_alpha;
            }
        } else {
            p->alpha *= decay;
        }
        p->size.x += dt * scale_acc;
        p->size.y += dt * scale_acc;
        p->colour = (std::min(byte_index(p->alpha * 255.0f), 255u) << 24) |
                    m_table[byte_index(p->life * m_inv_life * 255.0f)];
        p->angle += dt * p->spin;
        p = next;
    }

    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    const placement_t source = source_placement();
    mat4 frame;
    source.compute_matrix(&frame);
    // A timer of exactly 0 (a frame of no time) emits at the source without a step.
    const vec3 step = m_timer < 0.0f ? (m_previous - source.position) * (m_interval / -m_timer) : vec3(0.0f, 0.0f, 0.0f);
    m_previous = source.position;
    vec3 at = source.position;
    // The emission times the timer passed: the one it reached and one per interval beyond.
    // They are counted at once: an interval below the timer's precision would never bring
    // it back above 0 one interval at a time.
    double passed = std::floor(-double(m_timer) / double(m_interval)) + 1.0;
    if (!(passed >= 1.0))
        passed = 1.0;
    m_timer = float(double(m_timer) + passed * double(m_interval));
    if (!(m_timer > 0.0f))
        m_timer = m_interval > 0.0f ? m_interval : FLT_MAX;
    const uint32_t room = emit && particles_max_count > m_count ? particles_max_count - m_count : 0;
    const uint32_t count = passed < double(room) ? uint32_t(passed) : room;
    for (uint32_t i = 0; i < count; ++i) {
        emit_one(frame, at);
        at += step;
    }
}

}  // namespace morva
