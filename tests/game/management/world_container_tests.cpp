// world container tests: the current controller, nodes, the frame update, the world start and the definition storages
#include <gtest/gtest.h>
#include <ode/ode.h>

#include "game/management/driver_data.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "game/management/world_object_units.h"
#include "game/physics/physics_scene.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/management/world_fixture.h"

using namespace morva;

namespace morva {

// Registered under the segment cache's type name, a class of another kind.
class test_segment_cache_u : public unit_t {
    // Derives from unit_t alone, so it shares nothing with the segment cache class beyond the name
    // it is defined with below.
    MV_UNIT_CLASS(test_segment_cache_u, unit_t)
};

// The quoted name is what a lookup in the class bank goes by. The refusal test registers this
// descriptor itself and unregisters it at its end, so the other tests can expect that no such
// class exists.
MV_UNIT_DEFINE_NAMED(test_segment_cache_u, "segment_cache_u")

}  // namespace morva

namespace {

using world_test_t = world_fixture_t;

// The world with the vehicle definition classes, the driver names, the tyre data and the
// accessory classes registered, for the storages.
class world_storage_test_t : public world_fixture_t {
protected:
    // Everything registered here is undone in TearDown in the opposite order of groups, with the
    // base fixture outermost on both sides. The base call therefore has to stay first here and
    // last there.
    void SetUp() override
    {
        world_fixture_t::SetUp();
        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        register_world_object_units(bindery);
        for (const unit_descriptor_t* type : extra)
            ASSERT_TRUE(usystem->get_bank().register_class(*type));
    }
    void TearDown() override
    {
        // The units must be gone before their descriptors leave the bank. Dropping the world only
        // destroys it and what it holds; the garbage run then deletes them, and after that no unit
        // refers to a class being unregistered.
        world.clear();
        unit_system_t::clean_garbage();
        for (const unit_descriptor_t* type : extra)
            usystem->get_bank().unregister_class(*type);
        bindery_t bindery(BINDERY_UNREGISTER);
        register_world_object_units(bindery);
        register_vehicle_data_units(bindery);
        world_fixture_t::TearDown();
    }

    // Appends one unit with an empty body, so whatever is loaded from it holds only its defaults.
    // For "chasis_data" and "chasis.a" the text gains "chasis_data : chasis.a {", a line break and
    // "}".
    static void put_units(std::string& text, const char* kind, const char* name)
    {
        text += std::string(kind) + " : " + name + " {\n}\n";
    }
    // Wraps the units in the text header and the outer braces. An empty list still gives a
    // well-formed file that holds no unit, which the vehicle storage test relies on. Paths are
    // given without the leading '/', while the world reports them with one.
    void put_file(const std::string& path, const std::vector<std::pair<const char*, const char*>>& units)
    {
        std::string text = "VktNunit\n{\n";
        for (const auto& unit : units)
            put_units(text, unit.first, unit.second);
        write_file(path, text + "}\n");
    }

    // SetUp and TearDown both walk this array, so a class listed here is registered and
    // unregistered together. The size is written out: with fewer entries than it says, the rest
    // would be null pointers that both loops dereference.
    const unit_descriptor_t* const extra[3] = {&pacejka_data_u::unit_descriptor, &vehicle_accessory_u::unit_descriptor,
                                               &vehicle_engine_accessory_u::unit_descriptor};
};

TEST_F(world_test_t, destroying_a_controller_leaves_none_current_even_after_a_later_one)
{
    // Making a controller makes it the current one, so the fixture's world has already lost that
    // place here.
    owner_ptr_t<base_ctrl_u> later(make<base_ctrl_u>());
    EXPECT_EQ(current_controller, later.get());
    // Dropped through the unit system: destroyed at once (no world any more), deleted with
    // the garbage, which clears the pointer.
    world.clear();
    // The deleted world was not the current controller, yet the pointer is cleared all the same
    // and not left at the later one.
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller, nullptr);
    EXPECT_EQ(base_ctrl_current(), nullptr);
    // The second controller goes while none is current; neither its destruction nor its deletion
    // may bring a stale pointer back.
    later.clear();
    EXPECT_EQ(base_ctrl_current(), nullptr);
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller, nullptr);
    // A bare world has no actor and looks from the origin without turning.
    world.set(make<base_ctrl_u>());
    EXPECT_EQ(world->get_actor(), nullptr);
    EXPECT_EQ(world->get_player_actor(), nullptr);
    EXPECT_EQ(*world->get_view_position(), vec3(0, 0, 0));
    EXPECT_TRUE(world->get_view_orientation().is_identity());
}

TEST_F(world_test_t, nothing_has_index_minus_one_and_only_a_listed_node_is_removed)
{
    // Null is a valid argument for both index lookups and gives -1, the value for "no item" or "no
    // node".
    EXPECT_EQ(world->get_item_index(nullptr), -1);
    EXPECT_EQ(world->get_node_index(nullptr), -1);
    add_nodes(3);
    node_item_u* second = world->nodes.get(1);
    node_item_u* third = world->nodes.get(2);

    // A node that was made but not added to the world. Removing it must report the error, leave
    // the three listed nodes alone and not destroy the stranger.
    owner_ptr_t<node_item_u> stranger(make<node_item_u>());
    world->remove_node(stranger.get());
    EXPECT_TRUE(messages.has("Cannot find given node to remove !"));
    EXPECT_EQ(world->nodes.count(), 3u);
    EXPECT_TRUE(stranger->is_alive());

    // The earlier error has to go first, or the check after the valid removal would find the old
    // message.
    messages.entries.clear();
    world->remove_node(second);
    EXPECT_FALSE(messages.has("Cannot find"));
    // The list closes the gap and keeps its order: the third node moves from slot 2 to slot 1.
    ASSERT_EQ(world->nodes.count(), 2u);
    EXPECT_EQ(world->nodes.get(1), third);
    // The removed node's index stays stale until the next save numbers the nodes.
    EXPECT_EQ(world->get_node_index(third), 2);
}

TEST_F(world_test_t, an_update_runs_the_queued_items_once_and_drops_a_registered_item_whose_tick_ends)
{
    counted_row_u* item = add_row_box({0, 0, 0}, {1, 1, 1});
    // Two requests before one update queue the item a single time, which the update count of 1
    // shows below.
    item->request_update();
    item->request_update();
    owner_ptr_t<test_logic_item_u> staying(make<test_logic_item_u>());
    owner_ptr_t<test_logic_item_u> leaving(make<test_logic_item_u>());
    // With keep off, the item's tick tells the world to let go of it. It still gets that one tick.
    leaving->keep = false;
    world->register_item(staying.get());
    world->register_item(leaving.get());
    // A value other than zero, so that the reset by the update can be seen.
    world->time_used_ms = 12.0f;

    world->update();
    EXPECT_EQ(item->calls.updates, 1u);
    // The queued bit must be cleared along with the list, since a bit left set would make the item
    // look queued while it is in no list.
    EXPECT_EQ(item->state & KIS_UPDATE_QUEUED, 0u);
    EXPECT_EQ(world->active_items.count(), 0u);
    EXPECT_EQ(world->time_used_ms, 0.0f);
    EXPECT_EQ(leaving->ticks, 1u);
    EXPECT_EQ(leaving->registered, 0u);
    ASSERT_EQ(world->registered_items.count(), 1u);
    EXPECT_EQ(world->registered_items.get(0), staying.get());
    EXPECT_EQ(staying->registered, 1u);

    // Nothing was requested since, so the row is not updated again. Only the item that stayed
    // registered ticks a second time.
    world->update();
    EXPECT_EQ(item->calls.updates, 1u);
    EXPECT_EQ(staying->ticks, 2u);
    EXPECT_EQ(leaving->ticks, 1u);
}

TEST_F(world_test_t, the_start_sets_up_the_world_utilities_and_the_physics_world_in_order)
{
    // The scene is made by the start, not by the constructor.
    EXPECT_EQ(world->physics_scene, nullptr);
    world->start();
    EXPECT_NE(world_noise_a, nullptr);
    EXPECT_NE(scatter_tree().root, nullptr);
    physics_scene_t* scene = world->physics_scene;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->get_step_count(), 60u);
    EXPECT_EQ(scene->get_scale(), 1.0f);
    EXPECT_EQ(scene->get_origin(), vec3(0, 0, 0));
    // ODE's vector type has a fourth, padding element, so only the first three are looked at. Its
    // reals may be double, depending on how the library was built, hence the casts to float.
    dVector3 gravity;
    dWorldGetGravity(scene->get_world(), gravity);
    EXPECT_FLOAT_EQ(float(gravity[0]), 0.0f);
    EXPECT_FLOAT_EQ(float(gravity[1]), -9.81f);
    EXPECT_FLOAT_EQ(float(gravity[2]), 0.0f);
    // Indexed by material number: material 0 has no friction, material 1 has 80, and none of the
    // five bounces.
    const float frictions[] = {0, 80, 30, 10, 10};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(scene->get_material(i).friction, frictions[i]) << i;
        EXPECT_EQ(scene->get_material(i).bounce, 0.0f) << i;
    }
    // Samples of the collision table, with pairs that are on and off for the same group. Group 25,
    // for example, meets 8, 9 and 14 but not 1, 4 or 6. Each pair is asked in the order written,
    // so the reverse order is not covered here.
    const struct {
        uint32_t a, b;
        bool on;
    } groups[] = {{22, 12, true}, {22, 20, false}, {6, 10, false}, {1, 5, false}, {1, 9, true},
                  {2, 9, true},   {3, 9, false},   {6, 9, false},   {8, 23, true},  {11, 23, false},
                  {21, 19, true}, {21, 0, false}, {25, 9, true},  {25, 8, true},   {25, 14, true},
                  {25, 1, false}, {25, 4, false}, {25, 6, false}};
    for (const auto& g : groups)
        EXPECT_EQ(scene->groups_collide(g.a, g.b), g.on) << g.a << ", " << g.b;

    // The world lets go of the utilities it holds when it goes.
    world.clear();
    EXPECT_EQ(world_noise_a, nullptr);
    EXPECT_EQ(scatter_tree().root, nullptr);
}

TEST_F(world_test_t, the_segment_caches_are_made_by_type_name_when_their_classes_exist)
{
    // The fixture's world was made while no class had these names, so it has neither cache and
    // does without them.
    EXPECT_FALSE(world->segment_cache);
    EXPECT_FALSE(world->cube_segment_cache);
    {
        // The scope ends the registering bindery before the new world is made.
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_segment_units(bindery));
    }
    // A new world is needed because the caches are made along with the controller; the old one
    // would not pick up classes registered after it.
    world.set(make<base_ctrl_u>());
    EXPECT_EQ(world->segment_cache->get_descriptor(), &segment_cache_u::unit_descriptor);
    EXPECT_EQ(world->cube_segment_cache->get_descriptor(), &segment_cache_cube_u::unit_descriptor);
    // The caches go with the world, and their memory with the garbage, before their classes are
    // unregistered.
    world.clear();
    unit_system_t::clean_garbage();
    bindery_t bindery(BINDERY_UNREGISTER);
    register_segment_units(bindery);
}

TEST_F(world_test_t, a_class_of_another_kind_under_a_segment_cache_name_is_refused)
{
    // The lookup by name succeeds here, so it is the check of the class's kind that has to stop
    // the world from using the unit as a cache.
    ASSERT_TRUE(usystem->get_bank().register_class(test_segment_cache_u::unit_descriptor));
    world.set(make<base_ctrl_u>());
    EXPECT_FALSE(world->segment_cache);
    EXPECT_TRUE(messages.has("The class registered as 'segment_cache' is no segment_cache")) << messages.all();
    world.clear();
    unit_system_t::clean_garbage();
    usystem->get_bank().unregister_class(test_segment_cache_u::unit_descriptor);
}

TEST_F(world_test_t, clearing_the_map_empties_items_nodes_lists_and_trees)
{
    // Every container checked below gets an entry first, the active list through the update
    // request; otherwise the zero counts would prove nothing.
    add_nodes(2);
    add_item(0, {0, 0, 0}, {1, 1, 1})->request_update();
    add_item(2, {0, 0, 0}, {1, 1, 1});
    owner_ptr_t<test_logic_item_u> logic(make<test_logic_item_u>());
    world->register_item(logic.get());
    world->rebuild_item_trees();
    // The item added with 2 lands in tree 2. This check makes sure there is a tree to clear.
    ASSERT_NE(world->item_trees[2].root, nullptr);
    world->clear_map();
    EXPECT_EQ(world->items.count(), 0u);
    EXPECT_EQ(world->nodes.count(), 0u);
    EXPECT_EQ(world->active_items.count(), 0u);
    EXPECT_EQ(world->registered_items.count(), 0u);
    for (const kdop_tree_t& tree : world->item_trees)
        EXPECT_EQ(tree.root, nullptr);
}

TEST_F(world_test_t, a_backup_copy_takes_the_extension_bak)
{
    // Files are written without the leading '/', and asked for with it. The extension is replaced,
    // not appended: "one.mbd" becomes "one.bak". A source that does not exist gives false.
    write_file("map/one.mbd", "map bytes");
    EXPECT_TRUE(base_ctrl_u::make_backup_copy(string("/map/one.mbd")));
    EXPECT_TRUE(fs_file_exists(string("/map/one.bak"), FS_REALM_UFS));
    EXPECT_FALSE(base_ctrl_u::make_backup_copy(string("/map/none.mbd")));
}

TEST_F(world_storage_test_t, the_definitions_keep_only_the_classes_each_storage_names)
{
    // Most files mix a unit of the wanted class with one of another, so a count of 1 below means
    // that the other was filtered out.
    put_file("def/vehicle/chasis/a.vkt", {{"chasis_data", "chasis.a"}, {"transmission_visual_data", "transmission.x"}});
    put_file("def/vehicle/sound/s.vkt", {{"sound_group_data", "sound.s"}, {"chasis_data", "chasis.s"}});
    put_file("unit/unsorted/u.vkt", {{"chasis_data", "chasis.u"}});
    put_file("def/vehicle/pacejka/pacejka.vkt", {{"pacejka_data", "pacejka.a"}});
    put_file("def/economy/transmission_visual.vkt",
             {{"transmission_visual_data", "transmission.visual.t8"}, {"chasis_data", "chasis.t"}});
    put_file("def/economy/template_accessories.vkt",
             {{"vehicle_engine_accessory", "accessory.e"}, {"chasis_data", "chasis.e"}});
    // The array is written as its count followed by its elements. The second name has a space in
    // it, which the quotes must carry through.
    write_file("def/economy/driver/driver.vkt",
               "VktNunit\n{\ndriver_data : driver.names {\n name: 2\n name[0]: \"Ada\"\n name[1]: \"Bo Li\"\n}\n}\n");

    EXPECT_TRUE(world->load_definitions()) << messages.all();
    ASSERT_EQ(world->chassis_storage.count(), 1u);
    EXPECT_TRUE(unit_is_a(world->chassis_storage[0].get(), "chasis_data"));
    ASSERT_EQ(world->sound_storage.count(), 1u);
    EXPECT_TRUE(unit_is_a(world->sound_storage[0].get(), "sound_group_data"));
    // The unsorted storage keeps every unit, the tyre data after the folder's.
    ASSERT_EQ(world->unsorted_storage.count(), 2u);
    EXPECT_TRUE(unit_is_a(world->unsorted_storage[1].get(), "pacejka_data"));
    ASSERT_EQ(world->transmission_storage.count(), 1u);
    EXPECT_TRUE(unit_is_a(world->transmission_storage[0].get(), "transmission_visual_data"));
    // The unit in the file is a vehicle_engine_accessory. It is kept because the filter takes
    // classes derived from the one it names, not just that class.
    ASSERT_EQ(world->accessory_storage.count(), 1u);
    EXPECT_TRUE(unit_is_a(world->accessory_storage[0].get(), "vehicle_accessory"));
    ASSERT_TRUE(world->driver_data);
    ASSERT_EQ(world->driver_data->name.count(), 2u);
    EXPECT_STREQ(world->driver_data->name[1].c_str(), "Bo Li");
    // Without their classes the camera and interior storages stay empty.
    EXPECT_EQ(world->camera_storage.count(), 0u);
    EXPECT_EQ(world->interior_storage.count(), 0u);
}

TEST_F(world_storage_test_t, a_missing_file_is_reported_and_its_storage_keeps_what_it_held)
{
    // One slot is filled beforehand, so that a failed load which cleared the storage would show.
    ASSERT_TRUE(world->accessory_storage.resize(1));
    world->accessory_storage[0].set(usystem->create_unit(vehicle_accessory_u::unit_descriptor));
    EXPECT_FALSE(world->load_definitions());
    EXPECT_TRUE(messages.has("load_filtered_unit_array() - Failed to open file (/def/economy/template_accessories.vkt)"));
    EXPECT_TRUE(messages.has("load_unit_tree() - Failed to open file (/def/economy/driver/driver.vkt)"));
    EXPECT_TRUE(messages.has("can't init unit directory (/def/vehicle/chasis)"));
    EXPECT_EQ(world->accessory_storage.count(), 1u);
    EXPECT_NE(world->accessory_storage[0].get(), nullptr);
    EXPECT_FALSE(world->driver_data);

    // A driver file whose root is another class gives no driver names.
    put_file("def/economy/driver/driver.vkt", {{"chasis_data", "chasis.d"}});
    messages.entries.clear();
    // The result is not checked, because the other definition files are still missing. Only the
    // message about the driver file and the empty pointer matter here.
    world->load_definitions();
    EXPECT_TRUE(messages.has("load_unit_tree() - Failed to load unit tree from file (/def/economy/driver/driver.vkt)"))
        << messages.all();
    EXPECT_FALSE(world->driver_data);
}

TEST_F(world_storage_test_t, the_six_vehicle_storages_are_made_afresh_from_their_files)
{
    // Five files for six storages. The police file is left out on purpose: its storage must be
    // made all the same, empty, with the missing file reported.
    const char* const files[] = {"vehicle/truck/truck_storage.vkt", "vehicle/trailer/trailer_storage.vkt",
                                 "vehicle/trailer/trailer_traffic_storage.vkt", "vehicle/ai/traffic_storage.vkt",
                                 "vehicle/truck/traffic_storage.vkt"};
    for (const char* file : files)
        put_file(file, {});
    world->load_vehicle_storages();
    vehicle_storage_u* first = world->vehicle_storages[0].get();
    for (unsigned i = 0; i < VEHICLE_STORAGE_COUNT; ++i) {
        ASSERT_TRUE(world->vehicle_storages[i]) << i;
        EXPECT_EQ(world->vehicle_storages[i]->count(), 0u) << i;
    }
    EXPECT_TRUE(messages.has("load_filtered_unit_array() - Failed to open file (/unit/police/police_vehicle.vkt)"));
    world->load_vehicle_storages();
    // Compared by address only. The first storage was replaced by the second load and must not be
    // used through this pointer.
    EXPECT_NE(world->vehicle_storages[0].get(), first);
}

TEST_F(world_storage_test_t, the_world_definitions_are_made_afresh_for_each_load)
{
    EXPECT_TRUE(world->load_resource_server(true));
    resource_server_u* first = world->resource_server.get();
    ASSERT_NE(first, nullptr);
    // The reduced load answers its cargo step: no cargo class, no cargo.
    EXPECT_FALSE(world->load_resource_server(false));
    EXPECT_NE(world->resource_server.get(), nullptr);
    // The replaced server is destroyed but not yet deleted, so it can still be asked whether it is
    // alive. That holds only as long as no garbage run comes between the load and this line.
    EXPECT_FALSE(first->is_alive());
}

}  // namespace
