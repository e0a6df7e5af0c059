// editor pin speed: the editor's pins of a frame for a 10,000-item map seen from the top camera at zoom 0.05, against filling the same buffer with the same icons directly
//
//   editor_pins_bench [benchmark flags]
// The map: 100 rows of 100 roads each, 40 m long and joined end to end, the rows 50 m
// apart (5 x 5 km). The top camera stands over the middle at zoom 0.05 (262.5 m up, an
// 800 x 600 view); the roads whose bounds reach into the 700 m box around it have their
// segments in the pool, as the visibility step of a frame leaves them. Every node but a
// row's ends is shared by two roads and pinned once; the nodes where roads start carry
// the start flag, so the pins in view share one material.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "game/control/game_ctrl.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/scene/actor_cameras.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace editor_pins_bench {

using namespace morva;

constexpr unsigned ROWS = 100, ROADS_A_ROW = 100;
constexpr float ROAD_LENGTH = 40.0f, ROW_STEP = 50.0f;
constexpr float ZOOM = 0.05f;
constexpr float SEGMENT_REACH = 350.0f;

struct world_t {
    morva_bench::bench_host_t host{"editor_pins_bench"};
    owner_ptr_t<edit_ctrl_u> editor;
    viewport_t view;
    // The icons of a frame as generate_pins leaves them: material (or none) and quad.
    struct icon_t {
        std::string material;  // empty: the material of the icon before
        float quad[4];
    };
    std::vector<icon_t> icons;

    world_t()
    {
        host.start(96 << 20);
        unit_system_t* system = unit_system_t::get_default();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_map_item_units(bindery);
            register_segment_units(bindery);
            register_camera_units(bindery);
            register_controller_units(bindery);
        }
        editor.set(static_cast<edit_ctrl_u*>(system->create_unit(edit_ctrl_u::unit_descriptor)));
        edit_ctrl_u* e = editor.get();
        if (!e)
            return;
        e->top_camera.set(owner_ptr_ret_t<top_camera_u>(
            static_cast<top_camera_u*>(system->create_unit(top_camera_u::unit_descriptor))));
        e->free_camera.set(owner_ptr_ret_t<free_camera_u>(
            static_cast<free_camera_u*>(system->create_unit(free_camera_u::unit_descriptor))));
        if (!e->top_camera || !e->free_camera)
            return;
        e->top_camera->reset_view();
        e->switch_camera(SWITCH_TOP);
        e->nodes.resize(ROWS * (ROADS_A_ROW + 1));
        e->items.resize(ROWS * ROADS_A_ROW);
        for (unsigned row = 0; row < ROWS; ++row) {
            const float z = (float(row) - ROWS * 0.5f) * ROW_STEP;
            for (unsigned i = 0; i <= ROADS_A_ROW; ++i) {
                const unsigned index = row * (ROADS_A_ROW + 1) + i;
                e->nodes[index].set(system->create_unit(node_item_u::unit_descriptor));
                node_item_u* node = e->nodes.get(index);
                node->position = vec3((float(i) - ROADS_A_ROW * 0.5f) * ROAD_LENGTH, 0.0f, z);
                node->direction = vec3(1.0f, 0.0f, 0.0f);
                node->flags = i < ROADS_A_ROW ? uint32_t(NF_ITEM_START) : 0u;
            }
            for (unsigned i = 0; i < ROADS_A_ROW; ++i) {
                const unsigned index = row * ROADS_A_ROW + i;
                e->items[index].set(system->create_unit(road_item_u::unit_descriptor));
                road_item_u* road = static_cast<road_item_u*>(e->items.get(index));
                node_item_u* a = e->nodes.get(row * (ROADS_A_ROW + 1) + i);
                node_item_u* b = e->nodes.get(row * (ROADS_A_ROW + 1) + i + 1);
                road->link_nodes(a, b);
                road->bounds = kdop_box(a->position - vec3(1.0f, 1.0f, 6.0f), b->position + vec3(1.0f, 1.0f, 6.0f));
                if (std::fabs(a->position.z) <= SEGMENT_REACH && std::fabs(a->position.x) <= SEGMENT_REACH)
                    if (segment_t* segment = e->alloc_segment())
                        segment->owner = road;
            }
        }
        view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
        view.near_plane = 1.0f;
        view.far_plane = 1600.0f;
        view.fov = 57.0f;
        gfx_view_push(&view);
        top_camera_u* top = e->top();
        top->zoom = ZOOM;
        top->place_over(vec3(0.0f, 0.0f, 0.0f));
        const placement_t at(top->placement_position, top->placement_orientation);
        mat4 matrix, inverse;
        at.compute_inverse_matrix(&matrix);
        at.compute_matrix(&inverse);
        gfx_camera_load(matrix, inverse);

        // The icons of one frame, to be put into the buffer directly.
        e->generate_pins(ZOOM);
        zml_buffer_t* pins = e->overlays->pins;
        pins->set_position(0);
        while (const zml_item_t* item = pins->get())
            icons.push_back(
                {item->name() ? item->name() : "", {item->quad[0], item->quad[1], item->quad[2], item->quad[3]}});
    }
    ~world_t()
    {
        gfx_view_pop();
        if (edit_ctrl_u* e = editor.get())
            e->clear_map();
        editor.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_controller_units(bindery);
            register_camera_units(bindery);
            register_segment_units(bindery);
            register_map_item_units(bindery);
        }
        host.stop_effects();
        host.stop();
    }
};

world_t* the_world = nullptr;

// The editor's pins of a frame: the buffers emptied, the edges in the pool walked, every
// node projected and tested, the icons put in.
void BM_generate_pins(benchmark::State& state)
{
    edit_ctrl_u& editor = *the_world->editor.get();
    for (auto _ : state) {
        editor.generate_pins(ZOOM);
        benchmark::DoNotOptimize(editor.overlays->pins->get_used());
    }
    state.counters["icons"] = double(editor.overlays->pins->get_count());
    state.counters["edges"] = double(editor.segment_pool.count());
}
BENCHMARK(BM_generate_pins)->Unit(benchmark::kMicrosecond);

// The same icons put into the same buffer, their places known.
void BM_fill_buffer_directly(benchmark::State& state)
{
    zml_buffer_t& pins = *the_world->editor->overlays->pins;
    for (auto _ : state) {
        pins.reset();
        for (const world_t::icon_t& icon : the_world->icons) {
            zml_item_t* item = pins.insert(icon.material.empty() ? nullptr : icon.material.c_str());
            if (!item)
                break;
            item->type = -1;
            for (unsigned k = 0; k < 4; ++k)
                item->quad[k] = icon.quad[k];
            item->pen_after = icon.quad[1];
            item->line_bottom = icon.quad[3];
            item->colour = 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(pins.get_used());
    }
    state.counters["icons"] = double(pins.get_count());
}
BENCHMARK(BM_fill_buffer_directly)->Unit(benchmark::kMicrosecond);

}  // namespace editor_pins_bench

int main(int argc, char** argv)
{
    using namespace editor_pins_bench;
    benchmark::Initialize(&argc, argv);
    the_world = new world_t;
    if (!the_world->editor || the_world->icons.empty()) {
        std::fprintf(stderr, "the editor, its map or its pins could not be made\n");
        delete the_world;
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete the_world;
    return 0;
}
