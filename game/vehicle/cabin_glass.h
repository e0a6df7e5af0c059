// cabin glass: the glass system of a truck's interior, its panes and wipers, and the checks a loaded glass file passes
#pragma once
#include <cstdint>
#include <new>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class bindery_t;
class kivqpp_model_u;
class material_u;
class pp_array_t;
class pp_camera_u;
class r_proto_t;

// The usual unit class pieces without the macro's clone: each glass class checks (or
// refuses) its copies in a clone of its own.
#define GLASS_UNIT_CLASS_CORE(cls)                                                                    \
    MV_UNIT_CLASS_NAMES(cls, unit_t)                                                                 \
    static ::morva::unit_base_t* create_instance(::morva::unit_system_t* system)                     \
    {                                                                                                \
        return new (std::nothrow) cls(system);                                                       \
    }                                                                                                \
    static void destroy_instance(::morva::unit_base_t* unit, ::morva::unit_system_t*) { delete unit; } \
    MV_UNIT_CLASS_DESCRIPTOR(cls, unit_t)
#define GLASS_UNIT_CLASS(cls) \
    GLASS_UNIT_CLASS_CORE(cls) \
    MV_UNIT_DESTROY(unit_t)

// A wiper blade sweeping an annulus around its pivot, driven by keyframed angles.
class glass_wiper_u : public unit_t {
    GLASS_UNIT_CLASS(glass_wiper_u)
public:
    // The keyframe check after loading.
    bool _call_post_load() override;
    // A copy that passes the keyframe check; null otherwise.
    unit_base_t* clone() const override;
    // At least three keyframes, the first at time 0, every later one after its
    // predecessor; every fault is reported, false when there was one.
    bool check_keyframes() const;
    // The time of the last keyframe; 0 without keyframes.
    float get_duration() const;

    array_dyn_t<vec2> keyframes;
    vec3 origin{0.0f, 0.0f, 0.0f};
    float inner_radius = 0.0f;
    float outer_radius = 0.0f;
};

// A flat polygon of the cabin glass with the wipers that sweep it.
class glass_pane_u : public unit_t {
    GLASS_UNIT_CLASS(glass_pane_u)
public:
    // The area and the frame after loading.
    bool _call_post_load() override;
    // A copy with its area and frame computed; null when either fails.
    unit_base_t* clone() const override;
    // The fan triangles' shares of the area (they sum to 1) and the area; false, reported,
    // for fewer than three vertices or no area.
    bool setup_area();
    // The unit normal (Newell's method) and the world's up and x axes projected into the
    // pane; false, reported, when the vertices give no normal. A projection shorter than
    // 1e-5 stays the zero vector.
    bool compute_frame();

    array_dyn_t<vec3> vertices;
    ref_array_t<glass_wiper_u> wipers;
    array_dyn_t<float> weights;
    float area = 0.0f;
    vec3 normal{0.0f, 0.0f, 0.0f};
    vec3 up{0.0f, 0.0f, 0.0f};
    vec3 right{0.0f, 0.0f, 0.0f};
};

// A drop record of the glass system's own drop geometry (24 bytes).
struct glass_drop_record_t {
    vec3 position;
    float radius;
    float age;
    uint32_t flags;
};
static_assert(sizeof(glass_drop_record_t) == 24);

// A vertex of the glass system's drop geometry (36 bytes): position, normal, colour,
// texture coordinates.
struct glass_vertex_t {
    vec3 position;
    vec3 normal;
    uint32_t colour;
    vec2 texcoord;
};
static_assert(sizeof(glass_vertex_t) == 36);

// The glass of a cabin: at most 8 panes and 2 wipers, and the render resources that
// drawing drops over them takes (prepared, never drawn: the visual interior releases the
// system once it is checked).
class interior_glass_u : public unit_t {
    GLASS_UNIT_CLASS_CORE(interior_glass_u)
public:
    explicit interior_glass_u(unit_system_t* system);
    ~interior_glass_u() override;
    // The render resources and geometry lists go, then the attributes (panes and wipers).
    void destroy() override;
    // Refuses more than 8 panes or 2 wipers.
    bool _call_post_load() override;
    // Glass systems are not cloned: always null, reported once a copy was made.
    unit_base_t* clone() const override;

    // The drops' material "/material/environment/glassdrops.mat", a proto over vertex and
    // index packets that read the geometry lists, and a packet array of the scene's
    // defaults with the cabin camera at slot 0 and a model packet of its own. True.
    bool setup_rendering();
    // The render set-up, then room for one drop record. Always false: the system is only
    // prepared and checked, and its owner lets it go.
    bool init();

    owner_array_t<glass_pane_u> glass_panes;
    owner_array_t<glass_wiper_u> wipers;
    array_dyn_t<glass_drop_record_t> drops;
    array_dyn_t<glass_vertex_t> vertex_data;
    array_dyn_t<uint16_t> index_data;
    resource_tie_t<material_u> material;
    r_proto_t* proto = nullptr;
    pp_array_t* params = nullptr;
    owner_ptr_t<pp_camera_u> camera_packet;
    owner_ptr_t<kivqpp_model_u> model_packet;
    random_mt_t random{1953781};

private:
    void release_rendering();
};

// Registers (or unregisters) interior_glass, glass_pane and glass_wiper, in this order.
bool register_glass_units(bindery_t& bindery);

}  // namespace morva
