// test support: model instances and objects in the real host with the game's effects on a recording context, and small skinned models
#include "tests/game/models/model_scene_fixture.h"

#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// Prepares a host in which models load with materials on a working effect and the protos they draw
// can be counted. SetUp starts the shader library before it writes and initialises the effect, and
// TearDown empties the queues before it takes these down again. In between, load writes a model
// with its materials, and the queue helpers walk the library's queues.
resource_loader_t tobj_loader(".tobj", &r_texobj_u::unit_descriptor);
resource_loader_t rfx_loader(".rfx", &rfx_u::unit_descriptor);
resource_loader_t ts_loader(".ts", &t_state_u::unit_descriptor);

}  // namespace

void model_scene_fixture_t::SetUp()
{
    model_fixture_t::SetUp();
    game_bind_host(plat::dl_program());
    for (resource_loader_t* loader : {&tobj_loader, &rfx_loader, &ts_loader})
        add_loader(loader);
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_TRUE(shaderlib_init());
    ASSERT_TRUE(shaderlib_register_units()) << messages.all();
    write_file("fx/v.vp", "vertex program");
    write_file("fx/f.fp", "fragment program");
    std::string rfx = "effect \"kiv.test\" { render { class : \"kivq_untextured\" flags : 0 technique_count : 1\n"
                      " technique { predicate { path : arb2 } pass_count : 1\n"
                      "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"/fx/v.vp\" "
                      "fragment_setup : \"/fx/f.fp\" } }\n} }\n";
    write_file("effect/kivq/test/kiv.test.rfx", rfx);
    // The rescan has to follow the writing of the effect file, so that the file is there to be
    // found by the look-up below.
    r_effect_rescan();
    r_effect_init(&rc, 5);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // effect.
    ASSERT_NE(r_effect_get(string("kiv.test")), nullptr) << messages.all();
}

void model_scene_fixture_t::TearDown()
{
    // The protos are flushed while the scene and the queues still exist; the queues are freed
    // further down.
    flush();
    scene_teardown();
    r_effect_shutdown();
    shaderlib_unregister_units();
    shaderlib_free_queues();
    model_fixture_t::TearDown();
}

resource_tie_t<model_desc_u> model_scene_fixture_t::load(const std::string& name, const model_t& model)
{
    const std::string base = "model/" + name + "/" + name;
    write_model(base, model);
    // An absolute path only loses its leading slash for writing, while a relative one lands in the
    // model's folder: "a.mat" of model "car" becomes model/car/a.mat.
    for (const look_t& look : model.looks)
        for (const std::string& path : look.materials)
            write_file(path[0] == '/' ? path.substr(1) : "model/" + name + "/" + path, "material : \"kiv.test\" { }\n");
    resource_tie_t<model_desc_u> desc = obtain_model_desc(string(("/" + base + ".zmd").c_str()));
    EXPECT_TRUE(desc) << messages.all();
    return desc;
}

unsigned model_scene_fixture_t::queued() const
{
    unsigned n = 0;
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            n += gfx_queue_get_array(queue).count();
    return n;
}

bool model_scene_fixture_t::is_queued(r_proto_t* proto) const
{
    // Entries are compared by address, so an equal proto at another address does not count.
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            for (r_proto_t* entry : gfx_queue_get_array(queue))
                if (entry == proto)
                    return true;
    return false;
}

void model_scene_fixture_t::flush()
{
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            gfx_queue_flush(queue);
}

model_t model_scene_fixture_t::skinned_model()
{
    model_t model = simple_model();
    model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    // The standard piece goes, which leaves the skinned box as the only one to draw.
    model.parts[0].pieces.clear();
    piece_t piece;
    // The box sits one unit away from its bone, so that turning the bone also moves it.
    add_box(&piece, {0.2f, 0.2f, 0.2f}, false, {{1, 0, 0}, {}}, {1, 1});
    piece.bone = 0;
    model.parts[0].pieces.push_back(piece);
    return model;
}

anim_t model_scene_fixture_t::turn_anim(const std::string& name, std::vector<float> yaws, float seconds,
                                        vec3f root_step)
{
    anim_t anim;
    anim.name = name;
    anim.channels = {0};
    for (float yaw : yaws) {
        pose_t pose;
        pose.rotation = turn_to_quat({yaw, 0, 0});
        anim.keys.push_back(pose);
        anim.durations.push_back(seconds);
        // A zero step leaves the array empty, so the animation has no root translations at all;
        // any other step is added once per key, which keeps the array as long as the frames.
        if (root_step != vec3f{0, 0, 0})
            anim.root_translations.push_back(root_step);
    }
    return anim;
}
