// test support: prefabs and model items in the road fixture's world, their descriptors compiled by the prefab compiler and their models by the model compiler
#include "tests/game/segments/prefab_fixture.h"
#include "tests/game/segments/prefab_source.h"

#include <cstdio>

#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "tests/game/management/sample_map.h"
#include "tests/sample_files.h"
#include "tools/modelc/model_source.h"

using namespace morva;

// Builds small worlds of prefabs and model items for tests on top of the road fixture. Source text
// is parsed or compiled, written out as files and loaded back as descriptors into numbered slots
// of the server's tables; items are then appended to the world carrying a definition number. Base
// set-up has to run first, and a test normally fills a slot before adding an item that names it.
// The recording factory logs each sign or light request and answers with a fresh node item, so
// tests can inspect the requests without real signs or lights.
unit_base_t* recording_locator_factory_t::place_sign(prefab_item_u&, const prefab_sign_request_t& request,
                                                     triangle_heap_t*)
{
    signs.push_back(request);
    return unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor);
}

unit_base_t* recording_locator_factory_t::place_light(prefab_item_u&, const prefab_light_request_t& request,
                                                      triangle_heap_t*)
{
    lights.push_back(request);
    return unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor);
}

void prefab_fixture_t::SetUp()
{
    road_fixture_t::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure())
        return;
    // Profile 0 is the only one here, and every step in it is 2.
    ASSERT_TRUE(server->terrain_profiles.resize(1));
    for (unsigned j = 0; j < TERRAIN_PROFILE_POINTS; ++j)
        server->terrain_profiles[0].steps[j] = 2.0f;
}

void prefab_fixture_t::TearDown()
{
    // The factory is set through a free function rather than held by the fixture, so it is cleared
    // here lest one test's factory stay in place for the next.
    prefab_set_locator_factory(nullptr);
    road_fixture_t::TearDown();
}

void prefab_fixture_t::load_sample_map()
{
    add_loader(&m_sample_def_loader);
    // The server must be in the world before the next line, which dereferences it to load the
    // definitions.
    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    load_sample_definitions(*world->resource_server.get());
    ASSERT_TRUE(read_map_file(world.get(), "/map/sample.mbd")) << messages.all();
}

std::string prefab_fixture_t::compile(const std::string& source)
{
    return morva_test::compile_prefab_source(source);
}

void prefab_fixture_t::define_prefab(unsigned index, const std::string& name, const std::string& source,
                                     const std::string& model_source)
{
    // The assertions leave only this function on failure; a caller that depends on the slot has to
    // check for a fatal failure itself.
    modelc::model_t model;
    modelc::source_error_t fault;
    ASSERT_TRUE(modelc::parse_model_source(model_source.data(), model_source.size(), &model, &fault))
        << fault.line << ": " << fault.what;
    // Both files must exist before the descriptors are obtained from their paths below.
    write_model("prefab/" + name, model);
    write_file("prefab/" + name + ".zdd", compile(source));
    // The table grows but never shrinks: with one slot, index 3 resizes it to 4, while a lower
    // index reuses its slot and overwrites the descriptors.
    if (server->prefabs.count() <= index) {
        ASSERT_TRUE(server->prefabs.resize(index + 1));
    }
    server->prefabs[index].model = obtain_model_desc(string(("/prefab/" + name + ".zmd").c_str()));
    server->prefabs[index].prefab = obtain_prefab_desc(string(("/prefab/" + name + ".zdd").c_str()));
    ASSERT_TRUE(server->prefabs[index].model) << messages.all();
    ASSERT_TRUE(server->prefabs[index].prefab) << messages.all();
}

void prefab_fixture_t::define_model(unsigned index, const std::string& name, const std::string& model_source,
                                    uint8_t flag, int32_t distance)
{
    modelc::model_t model;
    modelc::source_error_t fault;
    ASSERT_TRUE(modelc::parse_model_source(model_source.data(), model_source.size(), &model, &fault))
        << fault.line << ": " << fault.what;
    write_model("model/" + name, model);
    if (server->models.count() <= index) {
        ASSERT_TRUE(server->models.resize(index + 1));
    }
    server->models[index].flags = flag;
    server->models[index].value = distance;
    server->models[index].model = obtain_model_desc(string(("/model/" + name + ".zmd").c_str()));
    ASSERT_TRUE(server->models[index].model) << messages.all();
}

prefab_item_u* prefab_fixture_t::add_prefab(uint32_t definition, node_item_u* first, uint32_t origin)
{
    // The count before growing is the new item's index: with 4 items, the new one is number 4.
    // EXPECT is used because gtest's fatal assertions need a function returning void.
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(prefab_item_u::unit_descriptor));
    prefab_item_u* prefab = as_prefab(world->items.get(index));
    EXPECT_NE(prefab, nullptr);
    prefab->set_item_index(index);
    prefab->definition = definition;
    // The origin is narrowed to 16 signed bits, so it should stay within 32767.
    prefab->origin = int16_t(origin);
    prefab->link_nodes(first, nullptr);
    return prefab;
}

model_item_u* prefab_fixture_t::add_model(uint32_t definition, node_item_u* n)
{
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(model_item_u::unit_descriptor));
    model_item_u* item = as_model_item(world->items.get(index));
    EXPECT_NE(item, nullptr);
    item->set_item_index(index);
    item->model_index = definition;
    item->link_nodes(n, nullptr);
    return item;
}

namespace {

// The sample's text with its absolute material paths turned to the fixture's materials.
std::string sample_source(const char* name)
{
    return native_file(std::string(test_path("MORVA_DATA_SRC")) + "/prefab/" + name);
}

}  // namespace

std::string prefab_fixture_t::junction_source()
{
    return sample_source("t_junction.zds");
}

std::string prefab_fixture_t::junction_model()
{
    std::string text = sample_source("t_junction.zms");
    const std::string from = "/material/road/asphalt.mat", to = "/mat/asphalt.mat";
    // Searching again from the same position is enough to end the loop, as the replacement does
    // not contain the text sought: a match at 40 becomes 16 characters, and the search goes on
    // through them.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
    return text;
}
