// test support: model files written with the model writer into a scratch folder served by the host's "mm" process
#include "tests/game/models/model_test_fixture.h"

#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"

using namespace morva;
using namespace morva::modelc;

// SetUp counts through captureless lambdas, which can reach only static state, so both counters
// are static; every test zeroes them first, and TearDown expects them equal.
int model_fixture_t::lock_calls = 0;
int model_fixture_t::unlock_calls = 0;

namespace {

resource_loader_t mat_loader(".mat", &material_u::unit_descriptor);

}  // namespace

void model_fixture_t::SetUp()
{
    mm_fixture_t::SetUp();
    // The game's own copy of the host interface, as the module binds it.
    host_api_bind_mm(plat::dl_program());
    usystem->set_default();
    ASSERT_TRUE(register_model_units());
    add_loader(&mat_loader);
    ASSERT_TRUE(model_register_loaders());
    // Zeroed before the callbacks go in, so that the balance checked at the end belongs to this
    // test alone.
    lock_calls = unlock_calls = 0;
    model_set_lock_callbacks([] { ++lock_calls; }, [] { ++unlock_calls; });
}

void model_fixture_t::TearDown()
{
    // Units and cached resources go before the counters are compared: a model still cached would
    // stay bound and keep its lock, which would look like a missing unlock.
    unit_system_t::clean_garbage();
    free_all();
    EXPECT_EQ(lock_calls, unlock_calls) << "a bound model resource was never unbound";
    model_unregister_loaders();
    model_set_lock_callbacks(nullptr, nullptr);
    mm_fixture_t::TearDown();
}

// Material names use the look's index, not its name: 2 looks with 2 slots give m0_0.mat, m0_1.mat,
// m1_0.mat and m1_1.mat.
model_t model_fixture_t::simple_model(unsigned slots, std::vector<std::string> looks, std::vector<std::string> variants)
{
    model_t model;
    model.slots = slots;
    for (size_t l = 0; l < looks.size(); ++l) {
        look_t look;
        look.name = looks[l];
        for (unsigned s = 0; s < slots; ++s)
            look.materials.push_back("m" + std::to_string(l) + "_" + std::to_string(s) + ".mat");
        model.looks.push_back(look);
    }
    for (const std::string& name : variants)
        model.variants.push_back({name, {}});
    part_t body;
    body.name = "body";
    piece_t piece;
    add_box(&piece, {1, 2, 3}, false, {}, {1, 1});
    body.pieces.push_back(piece);
    model.parts.push_back(body);
    return model;
}

std::string model_fixture_t::geometry_bytes(const model_t& model)
{
    std::string bytes, reason;
    // EXPECT and not ASSERT, because a function that returns a value cannot hold googletest's
    // fatal checks; after a failure the caller still gets whatever bytes were written.
    EXPECT_TRUE(write_geometry(model, &bytes, &reason)) << reason;
    return bytes;
}

std::string model_fixture_t::descriptor_bytes(const model_t& model)
{
    std::string bytes, reason;
    EXPECT_TRUE(write_descriptor(model, &bytes, &reason)) << reason;
    return bytes;
}

std::string model_fixture_t::collision_bytes(const model_t& model)
{
    std::string bytes, reason;
    EXPECT_TRUE(write_collision(model, &bytes, &reason)) << reason;
    return bytes;
}

std::string model_fixture_t::animation_bytes(const model_t& model, unsigned anim)
{
    std::string bytes, reason;
    // An index past the last animation throws from at() instead of reading beyond the vector.
    EXPECT_TRUE(write_animation(model, model.anims.at(anim), &bytes, &reason)) << reason;
    return bytes;
}

void model_fixture_t::write_model(const std::string& path, const model_t& model)
{
    write_file(path + ".zmd", descriptor_bytes(model));
    write_file(path + ".zmg", geometry_bytes(model));
    if (!model.shapes.empty())
        write_file(path + ".zmc", collision_bytes(model));
    // Animations are named after themselves, not the model: "/model/car" gives "/model/", and a
    // path without a slash gives an empty folder, since npos + 1 wraps to 0.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (size_t i = 0; i < model.anims.size(); ++i)
        write_file(folder + model.anims[i].name + ".zma", animation_bytes(model, unsigned(i)));
}
