// bench support: what the grid-segment world benchmarks share: the map item owning one segment, and the effect and materials of the grid pieces
#pragma once
#include <vector>

#include "bench/bench_host.h"
#include "game/management/item/kdop_item.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/game/scene/recording_context.h"

namespace morva {

// A static map item that owns one segment and draws no extras.
class bench_segment_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(bench_segment_item_u, kdop_item_u)
public:
    uint32_t get_type() const override { return KIT_road; }
    string get_type_name() const override { return "Bench"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
    segment_t* get_segment() const override { return segment; }
    void release_segment() override { segment = nullptr; }

    segment_t* segment = nullptr;
};

}  // namespace morva

namespace morva_bench {

// The untextured one-pass effect "b" and a material on it per grid piece ("/mat/m<p>.mat")
// written into the host's scratch folder, the game's effects started on the context, which
// then records nothing, and the materials loaded into out in piece order.
void load_grid_materials(const bench_host_t& host, morva_test::game_recording_context_t& context,
                         std::vector<morva::resource_tie_t<morva::material_u>>* out);

}  // namespace morva_bench
