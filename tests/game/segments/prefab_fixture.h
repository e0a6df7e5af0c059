// test support: prefabs and model items in the road fixture's world, their descriptors compiled by the prefab compiler and their models by the model compiler
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/management/item/model_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/segments/road_fixture.h"

// A locator factory that records every request and makes a node unit for each.
struct recording_locator_factory_t : morva::prefab_locator_factory_t {
    morva::unit_base_t* place_sign(morva::prefab_item_u&, const morva::prefab_sign_request_t& request,
                                   morva::triangle_heap_t*) override;
    morva::unit_base_t* place_light(morva::prefab_item_u&, const morva::prefab_light_request_t& request,
                                    morva::triangle_heap_t*) override;
    void update(morva::unit_base_t*) override { ++updates; }
    void draw(morva::unit_base_t*) override { ++draws; }
    void release(morva::unit_base_t*) override { ++releases; }

    std::vector<morva::prefab_sign_request_t> signs;
    std::vector<morva::prefab_light_request_t> lights;
    unsigned updates = 0, draws = 0, releases = 0;
};

// The road fixture with terrain profile 0 (flat, 2 m steps), and helpers that compile
// prefab and model sources into the test folder and define them in the world.
class prefab_fixture_t : public road_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The descriptor bytes of a prefab source (prefabgen's language); a source that does
    // not compile fails the test.
    static std::string compile(const std::string& source);
    // Writes "/prefab/<name>.zdd" and the model "/prefab/<name>" (a model source,
    // modelc's language), and makes them prefab definition index (growing the list).
    void define_prefab(unsigned index, const std::string& name, const std::string& source,
                       const std::string& model_source);
    // Writes the model "/model/<name>" and makes it model definition index.
    void define_model(unsigned index, const std::string& name, const std::string& model_source, uint8_t flag = 0,
                      int32_t distance = 0);
    // A prefab of the definition appended to the world's items, linked at the node.
    morva::prefab_item_u* add_prefab(uint32_t definition, morva::node_item_u* first, uint32_t origin = 0);
    // A model item of the definition appended to the world's items, on the node.
    morva::model_item_u* add_model(uint32_t definition, morva::node_item_u* node);

    // The sample definitions and the sample map of the mounted data read into the world,
    // with a loader of definition files added; the test fails when the map does not load.
    void load_sample_map();

    // The T junction of the sample data (its source and model source from data/src).
    static std::string junction_source();
    static std::string junction_model();

    recording_locator_factory_t factory;

private:
    // The manager holds it until the tear-down.
    morva::resource_loader_t m_sample_def_loader{".def", &morva::def_u::unit_descriptor};
};
