// bench support: what the grid-segment world benchmarks share: the map item owning one segment, and the effect and materials of the grid pieces
#include "bench/bench_grid_world.h"

#include <string>

#include "bench/bench_grid_segment.h"
#include "mvshared/render/effect_manager.h"

namespace morva {

MV_UNIT_DEFINE_NAMED(bench_segment_item_u, "bench_segment_item_u")

}  // namespace morva

namespace morva_bench {

void load_grid_materials(const bench_host_t& host, morva_test::game_recording_context_t& context,
                         std::vector<morva::resource_tie_t<morva::material_u>>* out)
{
    using namespace morva;
    host.write_untextured_effect("effect/kivq/bench/b.rfx", "b");
    r_effect_init(&context, 5);
    context.recording = false;
    for (unsigned p = 0; p < GRID_PIECES; ++p) {
        const std::string path = "mat/m" + std::to_string(p) + ".mat";
        host.write(path, "material : \"b\" { }\n");
        out->push_back(get_material(string(("/" + path).c_str())));
    }
}

}  // namespace morva_bench
