// test support: the game and menu controllers in the real host with the game's bindings, a game process for the frame time and stand-ins for a headquarters and a logo view
#include "tests/game/control/control_fixture.h"

#include <gtest/gtest.h>

#include "game/commands/game_bindings.h"
#include "game/management/item/item_records.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

MV_UNIT_DEFINE_NAMED(test_hq_item_u, "hq_item_u")

const vec3 test_hq_item_u::spot(40.0f, 2.0f, -70.0f);
const vec3 test_hq_item_u::heading(1.0f, 0.0f, 0.0f);

void test_hq_item_u::destroy()
{
    link.clear();
    kdop_item_u::destroy();
}

bool test_hq_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    return kdop_item_u::save(file) && ok;
}

bool test_hq_item_u::load(file_t& file, uint32_t node_base)
{
    if (!kdop_item_u::load(file, node_base))
        return false;
    link.set(unit_system_t::get_default()->create_unit(kdop_link_u::unit_descriptor));
    if (kdop_link_u* made = link.get()) {
        made->set_name(string("kdop_link.hq.testville"));
        made->item = this;
    }
    return true;
}

bool test_hq_item_u::get_placement(uint32_t index, vec3* position, vec3* direction) const
{
    if (index != 0)
        return false;
    *position = spot;
    *direction = heading;
    return true;
}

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
    ASSERT_TRUE(bank.register_class(test_hq_item_u::unit_descriptor));
    ASSERT_TRUE(bank.register_class(test_logo_view_u::unit_descriptor));
    proc = std::make_unique<game_proc_t>();
    menu_ctrl_u::first_run = true;
}

void control_fixture_t::TearDown()
{
    held.clear();
    unit_system_t::clean_garbage();
    proc.reset();
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    bank.unregister_class(test_logo_view_u::unit_descriptor);
    bank.unregister_class(test_hq_item_u::unit_descriptor);
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_bindings(bindery);
    }
    common_destroy_usystem();
    game_host_test_t::TearDown();
}

void control_fixture_t::frames(controller_u* controller, unsigned n, double dt)
{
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
    if (!economy)
        return;
    put_file("save/" + name + "/game.vkt",
             "VktNunit\n{\n" + economy_class +
                 " : _nameless.0000.0001 {\n vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0002\n"
                 " game_time: 777\n}\nvehicle_garage : _nameless.0000.0002 {\n city_name: testville\n}\n}\n");
}

void control_fixture_t::write_map(const std::string& path)
{
    owner_ptr_t<base_ctrl_u> world;
    world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->items.resize(1));
    world->items.last().set(unit_system_t::get_default()->create_unit(test_hq_item_u::unit_descriptor));
    kdop_item_u* hq = world->items.get(0);
    ASSERT_NE(hq, nullptr);
    kdop_set_empty(&hq->bounds);
    kdop_add_point(&hq->bounds, test_hq_item_u::spot - vec3(5.0f, 5.0f, 5.0f));
    kdop_add_point(&hq->bounds, test_hq_item_u::spot + vec3(5.0f, 5.0f, 5.0f));
    put_file(path.substr(1), "");
    auto_ptr_t<file_t> file = fs_create(string(path.c_str()), FS_REALM_UFS);
    ASSERT_TRUE(file);
    ASSERT_TRUE(world->save_map(*file));
    file.reset();
    world.clear();
    unit_system_t::clean_garbage();
}
