// projected textures: a texture laid over the world's segments inside a projector volume, drawn with protos that share the segments' geometry
#pragma once
#include <cstdint>

#include "game/scene/pp_array.h"
#include "game/scene/scene_lights.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/spatial/kdop.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class kdop_item_u;
class r_proto_t;
class segment_t;

// Receivers that were not offered for longer than this many seconds are dropped.
constexpr float PROJECTION_RECEIVER_LIFE = 2.0f;

// A projector: the map items whose segments lie in its volume (the receivers) and, for
// each piece of their segments that it draws over, a proto sharing the piece's vertex and
// index packets with the projector's material and packets (camera, model, fog, then the
// texture projection). The user offers segments each frame through the world's query,
// ages the receivers, and draws with the projector matrix inside a scissored view.
class projected_texture : public unit_t {
    MV_UNIT_CLASS_CORE(projected_texture, unit_t)
public:
    explicit projected_texture(unit_system_t* system);
    // Empties the packets, lets go of the projection packet, the records and receivers.
    void destroy() override;

    // Records made afterwards draw with the material at the path.
    void set_material(const string& path);
    // Offers the segment of an item in the volume: a known item's age restarts at 0; a
    // new item of a road, terrain road, prefab or model segment becomes a receiver with a
    // record for each piece drawn over (none for pieces of a segment flagged
    // SEG_NO_PROJECTION); buildings and unknown types are ignored.
    void add_receiver(segment_t* segment);
    // The segment's geometry goes: its owner's records and the owner as a receiver.
    void remove_receiver(segment_t* segment);
    // Ages the receivers by dt; those older than two seconds or without a segment go.
    void update(float dt);
    // The union of the receivers' bounds (empty without receivers), computed anew.
    const kdop_node_t& update_bounds();
    // Hands the matrix to the projection packet and queues every record's proto in order.
    void draw(const mat4& projector);

    unsigned get_record_count() const { return m_records.count(); }
    r_proto_t* get_record_proto(unsigned i) const { return i < m_records.count() ? m_records[i].proto : nullptr; }
    kdop_item_u* get_record_item(unsigned i) const;
    unsigned get_receiver_count() const { return m_receivers.count(); }
    kdop_item_u* get_receiver(unsigned i) const;
    float get_age(unsigned i) const { return m_ages[i]; }
    pp_projection_u* get_projection() const { return m_projection.get(); }
    const array_t<parameter_packet_u*>* get_packets() const { return &m_packets; }
    const string& get_material() const { return m_material; }

    vec3 box_min{0.0f, 0.0f, 0.0f};
    vec3 box_max{0.0f, 0.0f, 0.0f};
    vec3 texture_scale{1.0f, 1.0f, 1.0f};
    vec3 offset{0.0f, 0.0f, 0.0f};

private:
    struct record_t {
        r_proto_t* proto = nullptr;  // counted
        kdop_item_u* item = nullptr;
    };
    // A record for the piece proto of the item.
    bool make_record(r_proto_t* piece, kdop_item_u* item);
    // The records of the item go, from the last to the first; then its receiver entry.
    void forget(unsigned receiver);

    pp_array_t m_packets{4};
    owner_ptr_t<pp_projection_u> m_projection;
    array_dyn_t<record_t> m_records;
    ref_array_t<kdop_item_u> m_receivers;  // the records' items are counted here
    array_dyn_t<float> m_ages;
    string_dyn_t<> m_material;
    kdop_node_t m_bounds;
};

}  // namespace morva
