// world definition records: road looks, decals, terrain profiles, railings, models, signs, traffic lights, movers, prefabs, buildings, vegetation and stamps
#pragma once
#include <cstdint>
#include <utility>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class material_u;
class model_anim_u;
class model_coll_u;
class model_desc_u;
class prefab_desc_u;

// A block of host memory (mem_sys_alloc) owned by a record and freed with it through
// mem_sys_free. Moving hands the block on; copying is not allowed.
template <class T>
class host_memory_t {
public:
    host_memory_t() {}
    host_memory_t(host_memory_t&& other) : m_data(std::exchange(other.m_data, nullptr)) {}
    host_memory_t& operator=(host_memory_t&& other)
    {
        if (&other != this)
            reset(std::exchange(other.m_data, nullptr));
        return *this;
    }
    host_memory_t(const host_memory_t&) = delete;
    host_memory_t& operator=(const host_memory_t&) = delete;
    ~host_memory_t() { reset(); }

    T* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }
    // Frees the block held (if any) and holds data, which came from mem_sys_alloc.
    void reset(T* data = nullptr);

private:
    T* m_data = nullptr;
};

// One road look ("rl%d" of road.def): the widths, texture coordinates and line offsets
// the road builders use, the centre line styles, the lane layout values and the one-way
// flag (bit 0 of flags). reals[2] is the width of the road's centre; ints[2] the lane
// count per direction. A new or skipped look has reals[5] and reals[7] at 1.0.
struct road_look_t {
    string_dyn_t<> name;
    float reals[10] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    int32_t center_styles[2] = {};
    int32_t ints[5] = {};
    uint8_t flags = 0;
};
constexpr uint8_t ROAD_LOOK_ONE_WAY = 0x1;
// The lane count's place in ints, and the most lanes a side a look may have.
constexpr unsigned ROAD_LOOK_LANES = 2;
constexpr int32_t ROAD_LOOK_MAX_LANES = 4;

// One road decal ("decal%u" of road.def): four numbers and its material.
struct road_decal_t {
    float reals[4] = {};
    resource_tie_t<material_u> material;
};

// A terrain profile of terrain.def: 64 heights and 64 step lengths in metres.
constexpr unsigned TERRAIN_PROFILE_POINTS = 64;
struct terrain_profile_t {
    string_dyn_t<> name;
    float heights[TERRAIN_PROFILE_POINTS] = {};
    float steps[TERRAIN_PROFILE_POINTS] = {};
};

// A railing of railing.def. The builders keep a model template in unit and per-vertex
// values in block while the definitions live; value is the railing's light zone (0: none).
struct railing_def_t {
    host_memory_t<void> block;
    int32_t value = 0;
    owner_ptr_t<> unit;
    resource_tie_t<model_desc_u> model;
};

// A free-standing model of model.def: a flag (1 in a new record), a value (the view
// distance class) and the model.
struct model_def_t {
    uint8_t flags = 1;
    int32_t value = 0;
    resource_tie_t<model_desc_u> model;
};

// A sign of sign.def: its kind, model and collision (only when the ".zmc" file exists),
// the dynamic and far-draw flags, the decal material, the decal's half extents and offset
// (x sideways, z forward) and the look the sign shows when an item names none.
struct sign_def_t {
    int32_t kind = 0;
    resource_tie_t<model_desc_u> model;
    resource_tie_t<model_coll_u> collision;
    bool flag_a = true;
    bool flag_b = true;
    resource_tie_t<material_u> material;
    vec3 dims{3.0f, 3.0f, 3.0f};
    vec3 offset{0.0f, 0.0f, 0.0f};
    int32_t look = 0;
};

// A traffic light of tr_light.def: models and collisions for one, two and three lamp
// groups and the dynamic flag (true in a new record).
constexpr unsigned TR_LIGHT_MODELS = 3;
struct tr_light_def_t {
    string_dyn_t<> name;
    resource_tie_t<model_desc_u> models[TR_LIGHT_MODELS];
    resource_tie_t<model_coll_u> collisions[TR_LIGHT_MODELS];
    bool flags = true;
};

// A mover of mover.def: its model, collision (only when the ".zmc" file exists),
// animation and sound file (empty: none).
struct mover_def_t {
    resource_tie_t<model_desc_u> model;
    resource_tie_t<model_coll_u> collision;
    resource_tie_t<model_anim_u> animation;
    string_dyn_t<> sound;
};

// A prefab of prefab.def: the model and the prefab descriptor beside it (".zdd").
struct prefab_def_t {
    resource_tie_t<model_desc_u> model;
    // The prefab descriptor resource.
    resource_tie_t<prefab_desc_u> prefab;
};

// A building model of building.def. Type 1 is a single-part building, type 2 an
// alternate one (a row of start, centre and end parts); width 0 means the model's own.
// The consumers keep their unit (the prepared model template) and block (the weights of
// its vertices and locators along the row) while the definitions live.
struct building_def_t {
    owner_ptr_t<> unit;
    resource_tie_t<model_desc_u> model;
    int32_t look = 0;
    host_memory_t<void> block;
    float width = 0.0f;
    float depth = 0.0f;
    // An alternate building's centre part width, measured when the model is prepared.
    float center_length = 0.0f;
    bool single_part = false;
    bool alternate = false;
    bool has_look = false;
};

// A building scheme: a name and indices into the building models, as read (an index
// outside the models is kept).
struct building_scheme_t {
    string_dyn_t<> name;
    array_dyn_t<uint32_t> model_indices;
};

// A vegetation model; the consumers keep their unit.
struct vegetation_model_t {
    owner_ptr_t<> unit;
    resource_tie_t<model_desc_u> model;
};

// A vegetation scheme: indices into the vegetation models, the from and to distances and
// the spacing (0, 0, 1000 in a new record), and four flags (bits 0 to 3; bit 1 darkens
// the terrain under the vegetation).
struct vegetation_scheme_t {
    string_dyn_t<> name;
    array_dyn_t<uint32_t> model_indices;
    float reals[3] = {0.0f, 0.0f, 1000.0f};
    uint8_t flags = 0;
};

// A stamp: a grid of width x height values read from its stamp data file, row by row.
struct stamp_def_t {
    string_dyn_t<> name;
    uint32_t width = 0;
    uint32_t height = 0;
    host_memory_t<uint32_t> cells;
};

}  // namespace morva
