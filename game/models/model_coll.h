// model collision: the .zmc resource with per-variant shape chains and per-look physics materials
#pragma once
#include <cstdint>

#include "game/models/model_format.h"
#include "game/models/model_resource.h"
#include "mvcore/strings/token.h"

namespace morva {

class shape_collector_t;

// The collision description of a model: for every variant a chain of shape records
// (boxes, spheres, capsules, planes, triangle meshes), and for every look a physics
// material per slot. The loader walks every chain once: each record lies inside the file
// and moves forward to the next, each mesh and its indices lie inside it, so that
// building never leaves the file and always ends.
class model_coll_u : public model_resource_u {
    MV_UNIT_CLASS(model_coll_u, model_resource_u)
public:
    bool load_memory() override;

    // Hands every shape of the variant's chain to the collector, in chain order, with
    // the physics material its slot has in the look; a failing operation does not stop
    // the walk. The AND of the answers: true for a chain that starts at its end. False
    // (reported) for a look or variant index out of range, or without a collector.
    virtual bool build_shapes(shape_collector_t* collector, int look, int variant);

    // The index of the look or variant with that token, or -1 after reporting the name.
    int find_look(token_t look);
    int find_variant(token_t variant);
    // The physics material number of a slot in a look; false out of range.
    bool get_material(int look, int slot, uint32_t* out);

    uint32_t get_look_count() const;
    uint32_t get_variant_count() const;
    uint32_t get_slot_count() const;
};

// Checks a loaded collision file past its version word. False after reporting the first fault.
bool model_coll_check(const model_bytes_t& file, const char* path);

}  // namespace morva
