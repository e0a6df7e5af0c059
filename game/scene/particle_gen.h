// particle generators: billboard particles emitted along the emitter's path, moved, faded, recoloured and written as camera-facing sprites
#pragma once
#include <cstdint>

#include "game/models/model_template.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement_node.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class r_proto_t;
class parameter_packet_u;

// Entries of the colour table: the life scale from death (0) to birth (255).
constexpr unsigned PARTICLE_COLOURS = 256;
// Particle records are taken from the pool in chunks of this many.
constexpr unsigned PARTICLE_CHUNK = 256;
// A generator keeps at most this many particles alive.
constexpr uint32_t PARTICLE_MAX_COUNT = 65535;

// One live particle.
struct particle_t {
    particle_t* prev;
    particle_t* next;
    float life;    // seconds left
    float attack;  // seconds of fade-in left
    float angle;
    float spin;    // radians per second
    vec2 size;
    vec3 velocity;
    vec3 acceleration;
    vec3 position;
    float alpha;
    uint32_t colour;  // alpha in the top byte
};

// One proto of a generator's sprites: its streams (24 bytes a vertex: position, colour,
// texture coordinates, each a stream of its own since packets read tight streams) and the
// counts the frame wrote. A generator whose particles would pass 65,535 vertices fills
// further protos of the same material.
struct particle_proto_t {
    r_proto_t* proto = nullptr;
    void* block = nullptr;
    vec3* positions = nullptr;
    uint32_t* colours = nullptr;
    vec2* uvs = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertex_capacity = 0;
    uint32_t index_capacity = 0;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
};

// A particle generator of a particle set. Its node hangs under the set's node at gen_pos.
class particle_gen : public unit_t {
    MV_UNIT_CLASS_NAMES(particle_gen, unit_t)
public:
    explicit particle_gen(unit_system_t* system);
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) particle_gen(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    const unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }
    // The attributes and the colour table.
    unit_base_t* clone() const override;
    // Frees the buffers and protos, empties the list, drops the model.
    void destroy() override;
    // The loaded colour keys replace the defaults.
    void _call_pre_load() override;
    // The colour table and the life setting from the loaded attributes.
    bool _call_post_load() override;

    // The colour table from the keys: positions clamped to 0..255, as many keys as both
    // arrays hold; one key fills the table, none leaves it white.
    void build_colour_table();
    // time_to_live at or below 1e-6 (or no number) becomes 0.0001, and particles_max_count
    // above 65,535 becomes 65,535 (said); the emission interval spreads particles_max_count
    // particles over a life (a timer restarting at 0).
    void apply_life_setting();
    // Under the node of the set at gen_pos: the previous emission point becomes the
    // current one and the life setting is applied.
    void attach(placement_node_t* parent);
    // Room for particles_max_count sprites of the model, its material on the protos, the
    // list emptied. Without a usable model nothing can be drawn.
    bool prepare_buffers();
    // The protos' parameter packets, kept for protos made later.
    void set_packets(array_t<parameter_packet_u*>* packets);
    // Ages, moves, fades and recolours the particles, then emits along the path the
    // emitter moved (new ones only when emit is set and there is room): one particle for
    // each emission interval the timer passed, counted by one division.
    void update(float dt, bool emit);
    // Writes the particles as camera-facing copies of the model and queues the protos.
    void draw();

    unsigned get_particle_count() const { return m_count; }
    const particle_t* first_particle() const { return m_head; }
    unsigned get_proto_count() const { return m_proto_count; }
    const particle_proto_t* get_proto(unsigned i) const { return i < m_proto_count ? &m_protos[i] : nullptr; }
    const uint32_t* get_colour_table() const { return m_table; }
    float get_timer() const { return m_timer; }
    float get_interval() const { return m_interval; }
    matrix_node_t& get_node() { return m_node; }
    random_mt_t& get_random() { return m_random; }

    bool list_order_up = false;
    bool blend_alpha = true;
    vec3 gen_pos{0.0f, 0.0f, 0.0f};
    float scale_acc = 1.0f;
    float rotation_speed = 0.0f;
    float alpha_blend_coef = 0.3f;
    float base_alpha = 1.0f;
    float alpha_attack_time = 0.0f;
    vec3 flow_speed{0.0f, 1.0f, 0.0f};
    vec3 flow_speed_acc{0.0f, 6.0f, 0.0f};
    vec2 particle_size{1.0f, 1.0f};
    vec2 particle_size_var{0.0f, 0.0f};
    vec3 particle_displacement{0.15f, 0.0f, 0.15f};
    uint32_t color_multiplier = 0xFFFFFFFFu;
    array_dyn_t<int32_t> key_pos;
    array_dyn_t<uint32_t> key_color;
    float time_to_live = 3.0f;
    uint32_t particles_max_count = 25;
    ref_ptr_t<model_template_u> model;
    bool relative_space = false;

private:
    // The emitter's source placement: relative in its own space, else absolute.
    placement_t source_placement();
    void emit_one(const mat4& frame, const vec3& at);
    particle_t* take_record();
    void give_back(particle_t* p);
    void clear_particles();
    void free_buffers();

    uint32_t m_table[PARTICLE_COLOURS];
    particle_t* m_head = nullptr;
    particle_t* m_tail = nullptr;
    unsigned m_count = 0;
    particle_t* m_free = nullptr;
    array_dyn_t<particle_t*> m_chunks;
    random_mt_t m_random{4357};
    matrix_node_t m_node;
    vec3 m_previous{0.0f, 0.0f, 0.0f};
    float m_timer;
    float m_interval;
    float m_inv_life = 1.0f / 3.0f;
    particle_proto_t* m_protos = nullptr;
    unsigned m_proto_count = 0;
    uint32_t m_sprites_per_proto = 0;
    array_t<parameter_packet_u*>* m_packets = nullptr;
};

}  // namespace morva
