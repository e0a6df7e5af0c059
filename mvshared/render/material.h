// materials: the effect that draws a surface and the textures, colours and constants that effect reads
#pragma once
#include <cstdint>

#include "mvcore/math/vec.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class effect_u;

constexpr unsigned MATERIAL_TEXTURES = 8;
constexpr unsigned MATERIAL_NORMAL_MAPS = 3;
constexpr unsigned MATERIAL_CONSTANTS = 11;
constexpr unsigned MATERIAL_COLORS = 11;  // color[0] to color[10]: constants 0 to 10
constexpr unsigned MATERIAL_AUX = 9;      // aux[0] to aux[8]: constants 2 to 10
// The content type by which material items are recognised.
constexpr int32_t MATERIAL_CONTENT_TYPE = 6;
extern const char* const MATERIAL_NOTFOUND_PATH;

// The item data of a material. Its references (effect, textures, maps) are released by
// the destructor.
struct material_t {
    uint32_t reserved[2];
    ref_ptr_t<effect_u> effect;
    c_item_t* textures[MATERIAL_TEXTURES];        // counted
    c_item_t* normal_maps[MATERIAL_NORMAL_MAPS];  // counted
    c_item_t* specular_map;                       // counted
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 emission;
    float shininess;
    vec4 constants[MATERIAL_CONSTANTS];  // tint and env_factor 0, tint_opacity 1, color i, aux i + 2
    int32_t queue_bias;
    uint8_t not_found;
    uint32_t substance;  // index into the substance database

    material_t();
    ~material_t();
    material_t(const material_t&) = delete;
    material_t& operator=(const material_t&) = delete;

    // Releases the textures, normal maps and specular map.
    void release_textures();
    // The effect, or null when there is none or it is no longer alive.
    effect_u* get_effect() const;
    // The size of texture 0 (loaded when needed); false without texture 0 or its data.
    bool get_size(unsigned* width, unsigned* height, unsigned* depth) const;
};

// The resource unit of .mat items. Binding marks the item's content type as a material.
class material_u : public resource_unit_u {
    MV_UNIT_CLASS(material_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    // Parses the item's file (or "/system/notfound/notfound.mat" in its place) into a
    // material_t held as the item's data.
    bool load_memory() override;
    // Releases the textures and maps, then the memory.
    void unload_memory() override;

    // The material record while the item's data are loaded, else null.
    material_t* get_material() const;
};

// Parses .mat text (zero-terminated) into record; path names the file in messages and
// is the base of relative texture names.
bool material_parse(const char* text, const char* path, material_t* record);

// A tie on a material item holding a default material read from no file: by name (an
// existing item is reused) or anonymous. The item is kept in memory. Empty on failure.
resource_tie_t<material_u> create_material(const string& name);
resource_tie_t<material_u> create_material();
// The named material, loaded; empty when it cannot be had or is of another class.
resource_tie_t<material_u> get_material(const string& name);
// The same lookup, returning the unit without keeping a count.
material_u* unit_get_material(const string& name);
// Loads a material item and precaches its textures and maps; returns the item.
c_item_t* gfx_material_precache(c_item_t* item);

}  // namespace morva
