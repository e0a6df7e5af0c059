// test support: building definitions and schemes of models written by the tests, and rows of buildings in the prefab fixture's world
#include "tests/game/segments/buildings_fixture.h"

#include "game/management/item/node_item.h"
#include "game/models/model_resource.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "tools/modelc/model_source.h"

using namespace morva;

// Supplies building models as text and the world objects that use them. SetUp adds a window
// material and loads the world's building effects; define_building turns a model text into a
// numbered building definition, define_scheme lists such numbers, and the row helpers append a
// buildings item that names a scheme by its number. Tests therefore go from definitions to schemes
// to rows, since each step refers to the one before by index.
const char* const HOUSE_MODEL =
    "slots 2\nlook brick \"/mat/a.mat\" \"/mat/window.mat\"\nlook plaster \"/mat/b.mat\" \"/mat/window.mat\"\n"
    "variant default\n"
    "part base0\npiece box 6 3 10 at -3 1.5 5 slot 0\npiece quad 1 1 at 0.01 1.5 5 turn 0 0 90 slot 1\n"
    "locator lamp at 0.5 3 5 hookup \"hook.lamp\"\n"
    "part base1\npiece box 6 3 10 at -3 1.5 5 slot 0\n"
    "part top0\npiece box 6 2 10 at -3 4 5 slot 0\n"
    "part top1\npiece box 6 2.5 10 at -3 4.25 5 slot 0\n"
    "part acc0\npiece box 1 1 1 at -3 5.5 2 slot 0\n"
    "part acc1\npiece box 1 1 1 at -3 5.5 8 slot 0\n"
    "part coll\npiece box 6 5 10 at -3 2.5 5 slot 0\n";
// A box is placed by its centre, so z 2.5 with a length of 5 spans z 0 to 5. Every part here
// begins at z = 0 and has its front at x = 0.
const char* const WALL_MODEL =
    "slots 1\nlook default \"/mat/a.mat\"\nvariant default\n"
    "part start\npiece box 0.5 2 3 at -0.25 1 1.5 slot 0\n"
    "part center\npiece box 0.5 2 5 at -0.25 1 2.5 slot 0\n"
    "part end\npiece box 0.5 2 3 at -0.25 1 1.5 slot 0\n"
    "part startcol\npiece box 0.5 2 3 at -0.25 1 1.5 slot 0\n"
    "part centercol\npiece box 0.5 2 5 at -0.25 1 2.5 slot 0\n"
    "part endcol\npiece box 0.5 2 3 at -0.25 1 1.5 slot 0\n";
// Has no top or acc parts, so it suits definitions of a single level.
const char* const SHED_MODEL =
    "slots 1\nlook default \"/mat/b.mat\"\nvariant default\n"
    "part base0\npiece box 4 2.5 6 at -2 1.25 3 slot 0\n"
    "part coll\npiece box 4 2.5 6 at -2 1.25 3 slot 0\n";

void buildings_fixture_t::SetUp()
{
    prefab_fixture_t::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked before its server is used.
    if (HasFatalFailure())
        return;
    write_file("mat/window.mat", "material : \"kiv.building.day\" { }\n");
    materials["window"] = get_material(string("/mat/window.mat"));
    ASSERT_TRUE(materials["window"]) << messages.all();
    const char* const names[] = {"kiv.building.day.fx", "kiv.building.night.fx", "kiv.building.add.env.day.fx",
                                 "kiv.building.add.env.night.fx"};
    // The position in names is the effect's index, so the order of the list must match the world's
    // effect slots.
    for (unsigned i = 0; i < BUILDING_EFFECT_COUNT; ++i)
        server->building_effects[i].set(r_effect_get(string(names[i])));
}

void buildings_fixture_t::define_building(unsigned index, const std::string& name, const std::string& model_source,
                                          int type, float width, float depth)
{
    modelc::model_t model;
    modelc::source_error_t fault;
    ASSERT_TRUE(modelc::parse_model_source(model_source.data(), model_source.size(), &model, &fault))
        << fault.line << ": " << fault.what;
    write_model("model/" + name, model);
    // Grows the table but never shrinks it, so definitions may be made in any order and an
    // existing one is overwritten in place.
    if (server->buildings.count() <= index) {
        ASSERT_TRUE(server->buildings.resize(index + 1));
    }
    // The reference is taken after the resize, which may move the elements.
    building_def_t& def = server->buildings[index];
    def.single_part = type == 1;
    def.alternate = type == 2;
    def.width = width;
    def.depth = depth;
    def.model = obtain_model_desc(string(("/model/" + name + ".zmd").c_str()));
    ASSERT_TRUE(def.model) << messages.all();
}

void buildings_fixture_t::define_scheme(unsigned index, std::vector<uint32_t> buildings)
{
    if (server->building_schemes.count() <= index) {
        ASSERT_TRUE(server->building_schemes.resize(index + 1));
    }
    building_scheme_t& scheme = server->building_schemes[index];
    // Cleared first, so defining a scheme again replaces its list instead of adding to it.
    scheme.model_indices.clear();
    for (uint32_t b : buildings)
        ASSERT_TRUE(scheme.model_indices.append(b));
}

buildings_item_u* buildings_fixture_t::new_row(uint32_t scheme, uint32_t flags)
{
    // The count before the resize is the new item's position, and it also becomes its item index
    // below.
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(buildings_item_u::unit_descriptor));
    buildings_item_u* row = as_buildings_item(world->items.get(index));
    EXPECT_NE(row, nullptr);
    row->set_item_index(index);
    row->scheme = scheme;
    row->flags = flags;
    return row;
}

buildings_item_u* buildings_fixture_t::add_row(node_item_u* a, node_item_u* b, uint32_t scheme, uint32_t flags)
{
    buildings_item_u* row = new_row(scheme, flags);
    row->link_nodes(a, b);
    return row;
}

buildings_item_u* buildings_fixture_t::loose_row(uint32_t scheme, float length, uint32_t seed, uint32_t flags)
{
    buildings_item_u* row = new_row(scheme, flags);
    // Seed and length are set before layout() runs, since no nodes are linked here to give the row
    // a length.
    row->seed = seed;
    row->length = length;
    row->layout();
    return row;
}
