// test support: the map editor's controller on a map built in the test from map source text, with two prefab definitions and its undo folder mounted
#pragma once
#include <map>
#include <string>

#include "tests/game/editor/editor_fixture.h"

// The editor fixture with a resource server holding two prefab definitions: 0 "straight"
// (two nodes 10 m apart on x, facing each other) and 1 "corner" (three nodes). build_map
// makes the source's nodes and items in a new editor whose "/temp" folder is mounted, and
// names them.
class editor_map_fixture_t : public editor_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new editor holding the map of the source; null (the test failed) when the source
    // does not build.
    morva::edit_ctrl_u* build_map(const std::string& source);
    morva::node_item_u* node(const std::string& name) const { return nodes_by_name.at(name); }
    morva::kdop_item_u* item(const std::string& name) const { return items_by_name.at(name); }

    std::map<std::string, morva::node_item_u*> nodes_by_name;
    std::map<std::string, morva::kdop_item_u*> items_by_name;
    bool temp_mounted = false;
};
