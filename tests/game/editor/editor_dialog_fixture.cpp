// test support: the editor's dialogs on the current editor with a hand-filled definition store, run by a dialog script
#include "tests/game/editor/editor_dialog_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/management/controller_unit.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/world_def_resources.h"
#include "game/models/model_resource.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/segments/prefab_source.h"
#include "tools/modelc/model_source.h"
#include "tools/modelc/model_writer.h"

using namespace morva;

// Prepares what a dialog test runs in: an editor made current, a definition store filled in
// memory, and a script that stands in for the user. SetUp makes the editor first because the store
// is created on it, and the helpers then work through the editor and store pointers it leaves.
// Nodes and items go into the editor's own arrays, while materials, models and prefabs are written
// as files and then obtained by path. TearDown detaches the script and the current editor before
// the base fixture goes.
void editor_dialog_fixture_t::SetUp()
{
    editor_fixture_t::SetUp();
    editor = make_editor();
    ASSERT_NE(editor, nullptr);
    current_controller = editor;
    editor->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    store = editor->resource_server.get();
    ASSERT_NE(store, nullptr);

    put_file("system/notfound/notfound.mat", "material : \"ui\" {\n}\n");
    ASSERT_TRUE(store->road_looks.resize(2));
    store->road_looks[0].name = "Plain";
    store->road_looks[1].name = "Median";
    store->road_looks[1].reals[2] = 2.0f;
    // Slot 0 of each list is taken before the named materials follow, so asphalt is road material
    // 1 and concrete 2, and grass, sand and rock are terrain 1 to 3.
    for (auto* list : {&store->road_materials, &store->terrain_materials, &store->sidewalk_materials})
        add_material(*list, "/system/notfound/notfound.mat");
    add_material(store->road_materials, "/material/road/asphalt.mat");
    add_material(store->road_materials, "/material/road/concrete.mat");
    add_material(store->terrain_materials, "/material/terrain/grass.mat");
    add_material(store->terrain_materials, "/material/terrain/sand.mat");
    add_material(store->terrain_materials, "/material/terrain/rock.mat");
    add_material(store->sidewalk_materials, "/material/road/pavement.mat");
    ASSERT_TRUE(store->terrain_profiles.resize(2));
    store->terrain_profiles[0].name = "Flat";
    store->terrain_profiles[1].name = "Hills";
    ASSERT_TRUE(store->railings.resize(2));
    ASSERT_TRUE(store->signs.resize(3));
    store->signs[1].kind = 1;
    store->signs[2].kind = 2;
    ASSERT_TRUE(store->vegetation_schemes.resize(2));
    store->vegetation_schemes[0].name = "Trees";
    store->vegetation_schemes[1].name = "Bushes";
    plat::dialog_set_script(&script);
}

void editor_dialog_fixture_t::TearDown()
{
    // The script was handed over by address and is a member of this fixture, so it must be
    // detached before the fixture object goes.
    plat::dialog_set_script(nullptr);
    // A controller that a test made current itself is left in place.
    if (current_controller == editor)
        current_controller = nullptr;
    editor = nullptr;
    store = nullptr;
    editor_fixture_t::TearDown();
}

// The path must start with a slash: the file is put without it and the material obtained with it.
// A failed ASSERT returns from this helper alone, so the caller goes on with the test marked as
// failed.
void editor_dialog_fixture_t::add_material(array_dyn_t<resource_tie_t<material_u>>& list, const std::string& path)
{
    put_file(path.substr(1), "material : \"ui\" {\n}\n");
    ASSERT_TRUE(list.resize(list.count() + 1));
    list.last() = def_material(text_view_t{path.c_str(), path.size()});
    ASSERT_TRUE(list.last().get_item()) << path;
}

// The road runs 40 along x from the origin. A null return can leave the new nodes, and even a
// grown item slot, in the editor.
road_item_u* editor_dialog_fixture_t::add_road()
{
    node_item_u* a = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    node_item_u* b = add_node(editor, vec3(40.0f, 0.0f, 0.0f));
    if (!a || !b || !editor->items.resize(editor->items.count() + 1))
        return nullptr;
    editor->items.last().set(create_item_by_type(KIT_road));
    road_item_u* road = as_road(editor->items.get(editor->items.count() - 1));
    if (!road)
        return nullptr;
    road->nodes[0].set(a);
    road->nodes[1].set(b);
    return road;
}

// Ties node 0 alone; a test of a type with more nodes has to set the others.
kdop_item_u* editor_dialog_fixture_t::add_item(uint32_t type)
{
    node_item_u* at = add_node(editor, vec3(10.0f, 0.0f, 10.0f));
    if (!at || !editor->items.resize(editor->items.count() + 1))
        return nullptr;
    editor->items.last().set(create_item_by_type(type));
    kdop_item_u* item = editor->items.get(editor->items.count() - 1);
    if (item)
        item->set_node(0, at);
    return item;
}

// Uses EXPECT because ASSERT needs a void function, so a source that doesn't parse is reported
// with its line and the steps after it still run.
resource_tie_t<model_desc_u> editor_dialog_fixture_t::define_model(const std::string& name, const std::string& source)
{
    modelc::model_t model;
    modelc::source_error_t fault;
    EXPECT_TRUE(modelc::parse_model_source(source.data(), source.size(), &model, &fault))
        << fault.line << ": " << fault.what;
    std::string bytes, reason;
    EXPECT_TRUE(modelc::write_descriptor(model, &bytes, &reason)) << reason;
    put_file("model/" + name + ".zmd", bytes);
    return obtain_model_desc(string(("/model/" + name + ".zmd").c_str()));
}

void editor_dialog_fixture_t::define_prefab(unsigned index, const std::string& source)
{
    const std::string path = "prefab/" + std::to_string(index) + ".zdd";
    put_file(path, morva_test::compile_prefab_source(source));
    // The list grows but never shrinks: defining index 3 first makes slots 0 to 3, and a later
    // call for index 1 fills its slot without a resize.
    if (store->prefabs.count() <= index) {
        ASSERT_TRUE(store->prefabs.resize(index + 1));
    }
    store->prefabs[index].prefab = obtain_prefab_desc(string(("/" + path).c_str()));
    ASSERT_TRUE(store->prefabs[index].prefab) << path;
}

// Compares whole strings, so "modal 10" does not find "modal 104".
bool editor_dialog_fixture_t::called(const std::string& call) const
{
    return std::find(script.calls.begin(), script.calls.end(), call) != script.calls.end();
}
