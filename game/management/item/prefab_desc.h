// prefab descriptors: the .zdd resource of a prefab's nodes, traffic curves, locators and terrain edges, read in place
#pragma once
#include <cstdint>

#include "game/management/item/prefab_format.h"
#include "game/models/model_resource.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {


// Curve flags.
enum prefab_curve_flag_t : uint8_t {
    PREFAB_CURVE_STOP = 0x01,
    PREFAB_CURVE_TRAILER = 0x04,
    PREFAB_CURVE_SIGNAL_B = 0x08,
    PREFAB_CURVE_SIGNAL_A = 0x10,
};

// The prefab descriptor beside a prefab's model: its connection nodes, its AI traffic
// curves, its sign and traffic-light locators and its terrain edges, in the file that the
// memory manager holds, read in place through bounded accessors. The load checks the
// version, that every table lies inside the file and every index it holds names an
// existing record; an accessor asked for a record that does not exist answers zeros (or
// NONE), so nothing reads past the file. While bound it keeps the game library loaded.
class prefab_desc_u : public model_resource_u {
    MV_UNIT_CLASS(prefab_desc_u, model_resource_u)
public:
    bool load_memory() override;

    uint32_t node_count() const { return word(prefab_format::W_NODES); }
    uint32_t curve_count() const { return word(prefab_format::W_CURVES); }
    uint32_t sign_count() const { return word(prefab_format::W_SIGNS); }
    uint32_t light_count() const { return word(prefab_format::W_LIGHTS); }

    // Node k.
    uint32_t node_terrain_first(uint32_t k) const;
    uint32_t node_terrain_count(uint32_t k) const;
    vec3 node_position(uint32_t k) const;
    vec3 node_direction(uint32_t k) const;
    // The curve of lane (0 to 7) arriving at (input) or leaving (output) the node; NONE.
    uint32_t node_input_lane(uint32_t k, uint32_t lane) const;
    uint32_t node_output_lane(uint32_t k, uint32_t lane) const;
    // How many of the node's input lanes name a curve.
    uint32_t node_input_lane_count(uint32_t k) const;

    // The address of curve record c inside the loaded file, null for no such curve.
    const uint8_t* get_curve(uint32_t c) const;
    uint8_t curve_flags(uint32_t c) const;
    uint32_t curve_exit_mask(uint32_t c) const;
    vec3 curve_start(uint32_t c) const;
    vec3 curve_end(uint32_t c) const;
    vec3 curve_start_direction(uint32_t c) const;
    vec3 curve_end_direction(uint32_t c) const;
    float curve_length(uint32_t c) const;
    uint32_t curve_successor_count(uint32_t c) const;
    uint32_t curve_predecessor_count(uint32_t c) const;
    uint32_t curve_successor(uint32_t c, uint32_t k) const;
    uint32_t curve_predecessor(uint32_t c, uint32_t k) const;
    uint32_t curve_phase(uint32_t c) const;

    // Sign locator s and traffic-light locator l: the position and rotation in the prefab's
    // frame (zeros and no rotation for no such locator), the sign definition, the light's node.
    placement_t sign_placement(uint32_t s) const;
    uint32_t sign_definition(uint32_t s) const;
    placement_t light_placement(uint32_t l) const;
    uint32_t light_node(uint32_t l) const;

    // Terrain edge point and normal i (as indexed from a node's first one).
    vec3 edge_point(uint32_t i) const;
    vec3 edge_normal(uint32_t i) const;

private:
    friend class prefab_desc_use_t;

    // The loaded file: through the use a prefab_desc_use_t holds, else a use taken and
    // dropped for the one read.
    model_bytes_t file() const { return m_held ? model_bytes_t(m_held, m_held_size) : bytes(); }
    uint32_t word(uint32_t w) const { return file().u32(4 * uint64_t(w)); }
    // The offset of record i of the table, or 0 (the header, never a record) when the table
    // has no such record.
    uint64_t record(const prefab_format::table_t& table, uint32_t i) const;
    // The value at byte offset of record i of the table; none when there is no such record.
    template <class T>
    T field(const prefab_format::table_t& table, uint32_t i, uint32_t offset, T none) const;
    // Vector i of the terrain edge table at the header word; none past the file.
    vec3 edge_vector(uint32_t table_word, uint32_t i, const vec3& none) const;

    mutable const void* m_held = nullptr;
    mutable size_t m_held_size = 0;
    mutable unsigned m_holds = 0;
};

// Holds one use of a descriptor's data for its lifetime, so that the many reads of a
// build touch the memory manager once. Nested holds share the first one's use.
class prefab_desc_use_t {
public:
    explicit prefab_desc_use_t(const prefab_desc_u* desc);
    ~prefab_desc_use_t();
    prefab_desc_use_t(const prefab_desc_use_t&) = delete;
    prefab_desc_use_t& operator=(const prefab_desc_use_t&) = delete;

private:
    const prefab_desc_u* m_desc = nullptr;
};

// The descriptor at the path through the memory manager, loaded; empty when the file
// cannot be had or is refused (both reported).
resource_tie_t<prefab_desc_u> obtain_prefab_desc(const string& path);

// Checks a loaded descriptor after its version word: tables, ranges, indices, curve
// lengths (finite and above 0) and the locators' rotations (stored_rotation.h). False
// after reporting the first fault with the path and the byte where it lies.
bool prefab_desc_check(const model_bytes_t& file, const char* path);

}  // namespace morva
