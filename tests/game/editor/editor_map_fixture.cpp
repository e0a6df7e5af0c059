// test support: the map editor's controller on a map built in the test from map source text, with two prefab definitions and its undo folder mounted
#include "tests/game/editor/editor_map_fixture.h"

#include <gtest/gtest.h>

#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/resource_server.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/segments/prefab_source.h"
#include "tools/mapgen/map_build.h"

using namespace morva;

namespace {

// Two nodes 10 m apart, each facing out of the prefab.
const char* const STRAIGHT = R"(node
position -5 0 0
direction -1 0 0
node
position 5 0 0
direction 1 0 0
)";
// Three nodes.
const char* const CORNER = R"(node
position -5 0 0
direction -1 0 0
node
position 5 0 0
direction 1 0 0
node
position 0 0 5
direction 0 0 1
)";

}  // namespace

void editor_map_fixture_t::SetUp()
{
    editor_fixture_t::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the fixture goes on.
    if (HasFatalFailure())
        return;
    unit_system_t::get_default()->get_bank().register_class(resource_server_u::unit_descriptor);
    if (proc)
        temp_mounted = proc->mounts.mount_temp();
}

void editor_map_fixture_t::TearDown()
{
    // The name maps hold raw pointers, so they are emptied before the units behind them go.
    nodes_by_name.clear();
    items_by_name.clear();
    if (held)
        if (auto* world = static_cast<base_ctrl_u*>(held.get())) {
            world->clear_map();
            world->resource_server.clear();
        }
    // Garbage is collected after the map and the server are emptied, while the mounts and the base
    // fixture still stand.
    unit_system_t::clean_garbage();
    // temp_mounted keeps the result of the mount in SetUp, so a mount that failed is not undone.
    if (temp_mounted && proc)
        proc->mounts.unmount_temp();
    editor_fixture_t::TearDown();
}

edit_ctrl_u* editor_map_fixture_t::build_map(const std::string& text)
{
    // An editor made before goes first, so that the new one stays the current world.
    nodes_by_name.clear();
    items_by_name.clear();
    if (held) {
        static_cast<base_ctrl_u*>(held.get())->clear_map();
        held.clear();
        unit_system_t::clean_garbage();
    }
    edit_ctrl_u* editor = make_editor();
    EXPECT_NE(editor, nullptr);
    if (!editor)
        return nullptr;
    unit_system_t* system = unit_system_t::get_default();
    editor->resource_server.set(system->create_unit(resource_server_u::unit_descriptor));
    resource_server_u* server = editor->resource_server.get();
    EXPECT_NE(server, nullptr);
    if (!server || !server->prefabs.resize(2))
        return nullptr;
    const char* const sources[] = {STRAIGHT, CORNER};
    for (unsigned i = 0; i < 2; ++i) {
        // The slot number is part of the path: slot 1 is written as "prefab/editor1.zdd" and
        // obtained as "/prefab/editor1.zdd", with the leading slash added.
        const std::string path = "prefab/editor" + std::to_string(i) + ".zdd";
        put_file(path, morva_test::compile_prefab_source(sources[i]));
        server->prefabs[i].prefab = obtain_prefab_desc(string(("/" + path).c_str()));
        EXPECT_TRUE(server->prefabs[i].prefab) << m_messages.all();
    }
    mapgen::map_source_t source;
    // The map is built only when the parse succeeds, since || stops at the first failure.
    if (!mapgen::parse_map_source("editor.mts", text, mapgen::known_kinds(), source) ||
        !mapgen::build_map(source, *editor)) {
        ADD_FAILURE() << "the map source does not build: " << m_messages.all();
        return nullptr;
    }
    // Names are matched by position: node i of the source is taken to be node i of the editor.
    // Nodes that an item makes for itself have no name and are reached through its get_node.
    for (unsigned i = 0; i < source.nodes.size(); ++i)
        nodes_by_name[source.nodes[i].name] = editor->nodes.get(i);
    for (unsigned i = 0; i < source.items.size(); ++i)
        items_by_name[source.items[i].name] = editor->items.get(i);
    return editor;
}
