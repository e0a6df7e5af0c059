// test support: the game and menu controllers in the real host with the game's bindings, a game process for the frame time and stand-ins for a headquarters and a logo view
#include "tests/game/control/control_fixture.h"

#include <gtest/gtest.h>

#include "game/commands/game_bindings.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_records.h"
#include "game/management/item/node_item.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

// write_map puts the headquarters node here and the tests compare a start placement with the same
// constant, so the map and the expected value move together.
const vec3 test_hq_t::spot(40.0f, 2.0f, -70.0f);
const vec3 test_hq_t::heading(1.0f, 0.0f, 0.0f);

}  // namespace morva

namespace morva::ui {
MV_UNIT_DEFINE_NAMED(test_logo_view_u, "ui::test_logo_view_u", MV_ATTR(value, UA_TEXT, nullptr))
}  // namespace morva::ui

using namespace morva;

void control_fixture_t::SetUp()
{
    game_host_test_t::SetUp();
    matrix_kernels_set_generic();
    common_create_usystem();
    {
        bindery_t bindery(BINDERY_REGISTER);
        register_game_bindings(bindery);
    }
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // Registered by hand, so TearDown must unregister it by hand before the unit system goes.
    ASSERT_TRUE(bank.register_class(test_logo_view_u::unit_descriptor));
    proc = std::make_unique<game_proc_t>();
    // The flag belongs to the class and outlives each controller, so it is set back here;
    // otherwise an earlier test's run would decide what this one sees.
    menu_ctrl_u::first_run = true;
}

void control_fixture_t::TearDown()
{
    // The reverse of SetUp: the controller is released and collected while the process, the
    // registered classes and the unit system it may use still exist.
    held.clear();
    unit_system_t::clean_garbage();
    proc.reset();
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    bank.unregister_class(test_logo_view_u::unit_descriptor);
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_bindings(bindery);
    }
    common_destroy_usystem();
    game_host_test_t::TearDown();
}

void control_fixture_t::frames(controller_u* controller, unsigned n, double dt)
{
    // The step is stored once and stays in the process afterwards; with n of 0 the delta still
    // changes but no update runs.
    proc->last_delta = dt;
    for (unsigned i = 0; i < n; ++i)
        controller->update();
}

void control_fixture_t::write_save(const std::string& name, const std::string& map_path,
                                   const std::string& economy_path, bool economy, const std::string& economy_class)
{
    put_file("save/" + name + "/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"" + name +
                                               "\"\n map_path: \"" + map_path + "\"\n economy_path: \"" +
                                               economy_path + "\"\n time: 600\n file_time: 1700000000\n}\n}\n");
    // Callers that need their own economy stop here and write game.vkt themselves.
    if (!economy)
        return;
    put_file("save/" + name + "/game.vkt",
             "VktNunit\n{\n" + economy_class +
                 " : _nameless.0000.0001 {\n vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0002\n"
                 " game_time: 777\n}\nvehicle_garage : _nameless.0000.0002 {\n city_name: testville\n}\n}\n");
}

void control_fixture_t::add_hq(base_ctrl_u* world, const char* city, const vec3& spot, const vec3& heading)
{
    unit_system_t* system = unit_system_t::get_default();
    ASSERT_TRUE(world->nodes.resize(world->nodes.count() + 1));
    world->nodes.last().set(system->create_unit(node_item_u::unit_descriptor));
    node_item_u* node = world->nodes.get(world->nodes.count() - 1);
    ASSERT_NE(node, nullptr);
    node->position = spot;
    node->direction = heading;
    ASSERT_TRUE(world->items.resize(world->items.count() + 1));
    world->items.last().set(system->create_unit(hq_item_u::unit_descriptor));
    hq_item_u* hq = static_cast<hq_item_u*>(world->items.get(world->items.count() - 1));
    ASSERT_NE(hq, nullptr);
    ASSERT_TRUE(string_to_token(&hq->city_token, string(city)));
    hq->link_nodes(node, nullptr);
    // Emptied first so that only the two corners count: for testville's spot (40, 2, -70) the box
    // runs from (25, -13, -85) to (55, 17, -55).
    kdop_set_empty(&hq->bounds);
    kdop_add_point(&hq->bounds, spot - vec3(15.0f, 15.0f, 15.0f));
    kdop_add_point(&hq->bounds, spot + vec3(15.0f, 15.0f, 15.0f));
}

void control_fixture_t::write_map(const std::string& path, const std::function<void(base_ctrl_u*)>& fill)
{
    unit_system_t* system = unit_system_t::get_default();
    owner_ptr_t<base_ctrl_u> world;
    world.set(system->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    // Added before fill runs, so the headquarters is item 0 and its node is node 0; fill may count
    // on these indices.
    add_hq(world.get(), "testville", test_hq_t::spot, test_hq_t::heading);
    if (fill)
        fill(world.get());
    // put_file takes the path without its leading slash: "/map/delivery.mbd" becomes
    // "map/delivery.mbd". The path must not be empty, since substr(1) would throw.
    put_file(path.substr(1), "");
    auto_ptr_t<file_t> file = fs_create(string(path.c_str()), FS_REALM_UFS);
    ASSERT_TRUE(file);
    ASSERT_TRUE(world->save_map(*file));
    file.reset();
    // Dropped and collected before returning, so this container is not still alive when the test
    // makes its controller.
    world.clear();
    unit_system_t::clean_garbage();
}
