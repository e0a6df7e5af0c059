// model drawing speed: one frame of 500 placed, tested and drawn box trucks and 50 skinned markers, against queuing their protos directly
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/r_view.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/resource_test_host.h"
#include "tools/modelc/model_writer.h"

namespace model_draw_bench {

using namespace morva;
using namespace morva::modelc;

// Objects with an index below this are trucks and the rest are markers, 550 together.
constexpr unsigned TRUCKS = 500;
constexpr unsigned MARKERS = 50;
constexpr float FRAME = 1.0f / 60.0f;

// A truck of five boxes in one part, like the sample box truck, on two materials.
model_t truck_model()
{
    model_t model;
    // A piece's slot picks its material from the look's list: slot 0 is body.mat and slot 1 is
    // dark.mat. The slot count has to agree with that list.
    model.slots = 2;
    model.looks.push_back({"default", {"body.mat", "dark.mat"}, {}});
    model.variants.push_back({"default", {}});
    part_t body;
    body.name = "body";
    const struct {
        vec3f size, at;
        uint32_t slot;
    } boxes[] = {{{2.2f, 0.4f, 6.8f}, {0, 0.9f, 0}, 1},
                 {{2.4f, 2.1f, 2.2f}, {0, 2.1f, -2.3f}, 0},
                 {{2.2f, 0.8f, 0.05f}, {0, 2.55f, -3.42f}, 1},
                 {{2.5f, 2.7f, 4.4f}, {0, 2.55f, 1.2f}, 0},
                 {{2.4f, 0.3f, 0.2f}, {0, 0.8f, -3.45f}, 1}};
    for (const auto& box : boxes) {
        piece_t piece;
        piece.slot = box.slot;
        add_box(&piece, box.size, false, {box.at, {}}, {1, 1});
        body.pieces.push_back(piece);
    }
    model.parts.push_back(body);
    return model;
}

// A cone and a flag on one bone, turning round in a loop of five keys.
model_t marker_model()
{
    model_t model;
    model.slots = 1;
    model.looks.push_back({"default", {"body.mat"}, {}});
    model.variants.push_back({"default", {}});
    model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    part_t part;
    part.name = "marker";
    piece_t cone, flag;
    add_cone(&cone, 0.2f, 0.6f, 8, {{0, 0.3f, 0}, {}}, {1, 1});
    add_box(&flag, {0.3f, 0.2f, 0.05f}, false, {{0.35f, 0.5f, 0}, {}}, {1, 1});
    // The bone is set before the pieces are copied into the part below; set afterwards, it would
    // not reach the copies. Both pieces hang on bone 0, the only one.
    cone.bone = flag.bone = 0;
    part.pieces = {cone, flag};
    model.parts.push_back(part);
    anim_t spin;
    spin.name = "spin";
    // With a single channel, each key below needs just one pose.
    spin.channels = {0};
    // The last key repeats the first, so the loop closes without a jump. Every key pushes one pose
    // and one duration, which keeps the two lists the same length.
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 0.0f}) {
        pose_t pose;
        pose.rotation = turn_to_quat({yaw, 0, 0});
        spin.keys.push_back(pose);
        spin.durations.push_back(0.5f);
    }
    model.anims.push_back(spin);
    return model;
}

// The real host's resource manager over a scratch folder, the game's effects on a context
// that records nothing, the scene set up, and the objects placed in rows in front of the
// camera.
class world_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"model_draw_bench"};

public:
    // Builds everything before any timing starts. The host has to run and the units and loaders be
    // registered before the files are obtained, and the files have to be written before that. The
    // descriptor ties are local and end with the constructor, while the animation is kept in
    // m_spin.
    world_t()
    {
        m_host.start(16 << 20);
        register_model_units();
        model_register_loaders();
        scene_setup();

        // The effect is named "b" because the material files written by write_model name "b" as
        // their effect.
        m_host.write_untextured_effect("effect/kivq/bench/b.rfx", "b");
        r_effect_init(&context, 5);
        context.recording = false;
        const model_t truck = truck_model(), marker = marker_model();
        write_model("model/truck/truck", truck);
        write_model("model/marker/marker", marker);

        resource_tie_t<model_desc_u> truck_desc = obtain_model_desc(string("/model/truck/truck.zmd"));
        resource_tie_t<model_desc_u> marker_desc = obtain_model_desc(string("/model/marker/marker.zmd"));
        // write_model names the file after the animation and puts it in the model's folder, hence
        // spin.zma beside marker.zmd.
        m_spin = obtain_model_anim(string("/model/marker/spin.zma"));
        for (unsigned i = 0; i < TRUCKS + MARKERS; ++i) {
            const bool is_truck = i < TRUCKS;
            resource_tie_t<model_desc_u>& desc = is_truck ? truck_desc : marker_desc;
            m_objects.emplace_back(desc->create_object(0, 0, nullptr, false));
            model_object_u* object = m_objects.back().get();
            // An object that was not created, or that cannot use the scene's packets, is taken off
            // again before its place is pushed. That keeps m_objects and m_places in step, index
            // for index; only a gap stays in the grid.
            if (!object || !model_object_use_scene_packets(object)) {
                m_objects.pop_back();
                continue;
            }
            // Rows of 25, 8 apart across and 10 apart in depth. Object 30 is column 5 of row 1, so
            // x = 5 * 8 - 100 = -60 and z = -20 - 10 = -30. The last, 549, stands at x = 92, z =
            // -230.
            m_places.push_back(placement_t(vec3(float(i % 25) * 8.0f - 100.0f, 0, -20.0f - float(i / 25) * 10.0f),
                                           quat_t(1, 0, 0, 0)));
            if (!is_truck) {
                const int channel = object->add_animation(m_spin.get(), 0, 0x23, -1, 1.0f);
                // A negative channel means the animation was not added, and it must not be turned
                // into an unsigned index.
                if (channel >= 0)
                    object->clear_track_end(unsigned(channel));
            }
        }
        m_view.rect = rect_t{0, 1024, 768, 0};
        m_view.near_plane = 0.5f;
        m_view.far_plane = 1000.0f;
        m_view.fov = 90.0f;
        scene_set_projection(&m_view, &context);
        // Pushed once for the whole run and popped in the destructor; the viewport is a member, so
        // it lasts as long as the push does.
        gfx_view_push(&m_view);
        // The camera stands at z = 30 with no rotation, so the rows lie from 50 to 260 in front of
        // it along z, well within the far plane of 1000.
        scene_apply_camera(placement_t(vec3(0, 20, 30), quat_t(1, 0, 0, 0)), &context, false, false, false);
    }

    ~world_t()
    {
        gfx_view_pop();
        // The objects and the animation tie are released before the garbage is cleaned, and
        // unreferenced models are freed only after that, while their loaders are still registered.
        // Freeing earlier would find the models still in use.
        m_objects.clear();
        m_spin.clear();
        unit_system_t::clean_garbage();
        scene_teardown();
        m_host.stop_effects();
        model_free_unreferenced();
        model_unregister_loaders();
        m_host.stop();
    }

    // One frame as a world draws its models: each object is placed, its animations
    // advanced, tested against the view and drawn; then the queues are drawn.
    unsigned draw_objects()
    {
        unsigned drawn = 0;
        for (size_t i = 0; i < m_objects.size(); ++i) {
            model_object_u* object = m_objects[i].get();
            object->get_placement_node()->set_relative(m_places[i]);
            // Advances by a fixed sixtieth of a second, not by the time that passed, so the
            // animation steps do not depend on how fast the machine is. Objects out of view are
            // advanced too.
            object->advance_animations(FRAME);
            // The test comes after the placing, so it judges this frame's position.
            if (object->is_visible()) {
                object->draw();
                ++drawn;
            }
        }
        // Part of the measured frame; it also empties the queues, so protos do not pile up from
        // one iteration to the next.
        shaderlib_queue_render_and_flush(&context);
        return drawn;
    }

    // The same protos queued as they are, with nothing placed, tested or skinned.
    void draw_protos()
    {
        // Takes the protos of every object, including those that draw_objects would leave out as
        // not visible.
        for (const owner_ptr_t<model_object_u>& object : m_objects)
            for (unsigned p = 0; p < object->get_proto_count(); ++p)
                gfx_queue_proto(object->get_proto(p));
        shaderlib_queue_render_and_flush(&context);
    }

    morva_test::game_recording_context_t context;

private:
    void write(const std::string& path, const std::string& text) { m_host.write(path, text); }

    void write_model(const std::string& base, const model_t& model)
    {
        std::string bytes, reason;
        write_descriptor(model, &bytes, &reason);
        write(base + ".zmd", bytes);
        // The buffer is reused, so it is cleared before each further writer and every file gets
        // only its own bytes.
        bytes.clear();
        write_geometry(model, &bytes, &reason);
        write(base + ".zmg", bytes);
        // Keeps the path up to and including the last slash: "model/truck/truck" gives
        // "model/truck/".
        const std::string folder = base.substr(0, base.find_last_of('/') + 1);
        for (const anim_t& anim : model.anims) {
            bytes.clear();
            write_animation(model, anim, &bytes, &reason);
            write(folder + anim.name + ".zma", bytes);
        }
        // Both materials are written beside each model, though the marker's look names only
        // body.mat.
        for (const char* material : {"body.mat", "dark.mat"})
            write(folder + material, "material : \"b\" { }\n");
    }

    resource_tie_t<model_anim_u> m_spin;
    std::vector<owner_ptr_t<model_object_u>> m_objects;
    // Parallel to m_objects: entry i is the place of object i.
    std::vector<placement_t> m_places;
    viewport_t m_view;
};

// Made in main before the benchmarks run and shared by both, so its setup is not in their times.
world_t* world = nullptr;

void BM_model_objects(benchmark::State& state)
{
    unsigned drawn = 0;
    for (auto _ : state)
        drawn = world->draw_objects();
    // Counts all 550 configured objects per iteration, in view or not, as the other benchmark
    // does, so the two rates can be compared. The drawn counter holds the number from the last
    // frame.
    state.SetItemsProcessed(int64_t(state.iterations()) * (TRUCKS + MARKERS));
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_model_objects)->Unit(benchmark::kMillisecond);

void BM_protos_directly(benchmark::State& state)
{
    for (auto _ : state)
        world->draw_protos();
    state.SetItemsProcessed(int64_t(state.iterations()) * (TRUCKS + MARKERS));
}
BENCHMARK(BM_protos_directly)->Unit(benchmark::kMillisecond);

}  // namespace model_draw_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    model_draw_bench::world = new model_draw_bench::world_t;
    benchmark::RunSpecifiedBenchmarks();
    // Deleted by hand, since the destructor is what stops the scene, the effects and the host.
    delete model_draw_bench::world;
    benchmark::Shutdown();
    return 0;
}
