// model objects: protos and drawing, hookups from locators, part visibility saved and loaded, packet arrays by effect class, clones
#include <gtest/gtest.h>

#include <vector>

#include "game/models/model_object.h"
#include "game/scene/effect_packets.h"
#include "game/scene/kivq_effects.h"
#include "game/scene/pp_array.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_save.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/models/model_scene_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// A hookup that remembers where it hangs and when it is drawn.
class test_hookup_u : public model_hookup_u {
    MV_UNIT_CLASS(test_hookup_u, model_hookup_u)
public:
    // Mirrors what a hookup must do with its arguments: it hangs its node under the parent's
    // placement node and takes the placement as relative to that. A null parent is accepted and
    // leaves the node without one.
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t*) override
    {
        attached_to = parent;
        node.set_parent(parent ? parent->get_placement_node() : nullptr);
        node.set_relative(placement);
    }
    void set_state(ptr_map_t*) override {}
    // Counted per instance, so a test can tell a clone that was updated from the source unit that
    // was not.
    void update() override { ++updates; }
    void draw() override { drawn().push_back(this); }
    placement_node_t* get_placement_node() override { return &node; }

    // One list shared by all instances, subclasses included, in drawing order. It holds plain
    // pointers and nothing empties it by itself, so a test has to clear it between two draws that
    // it counts separately.
    static std::vector<test_hookup_u*>& drawn()
    {
        static std::vector<test_hookup_u*> list;
        return list;
    }

    matrix_node_t node;
    model_hookup_u* attached_to = nullptr;
    int updates = 0;
};

// Adds nothing but a descriptor of its own, which is enough to check that clones keep their class
// and that drawing can be filtered by class.
class test_special_hookup_u : public test_hookup_u {
    MV_UNIT_CLASS(test_special_hookup_u, test_hookup_u)
};

}  // namespace

MV_UNIT_DEFINE(test_hookup_u)
MV_UNIT_DEFINE(test_special_hookup_u)

namespace {

class model_object_test_t : public model_scene_fixture_t {
protected:
    void SetUp() override
    {
        model_scene_fixture_t::SetUp();
        // The list is static and outlives each test, so pointers to hookups of an earlier test
        // could still be in it.
        test_hookup_u::drawn().clear();
    }
    void TearDown() override
    {
        // The named units are released before the base fixture is torn down. A test may already
        // have cleared one of them, as the hookup test does with the second.
        for (auto& unit : named)
            unit.clear();
        model_scene_fixture_t::TearDown();
    }

    // Parts "body" (two boxes, locators l0 and l1 naming "hook.lamp") and "lid" (one box,
    // locator l2 naming "hook.special"); the variant "closed" hides the lid.
    static model_t hooked_model()
    {
        model_t model = simple_model(1, {"default"}, {"default", "closed"});
        // Matches by part name, so it must stay equal to the name given to the second part below.
        model.variants[1].hidden = {"lid"};
        piece_t second;
        add_box(&second, {1, 1, 1}, false, {{0, 3, 0}, {}}, {1, 1});
        // The body now has two pieces, which take protos 0 and 1, so the lid's single piece is
        // proto 2. Tests use these indices directly; adding a piece here shifts them.
        model.parts[0].pieces.push_back(second);
        // The two locators share one unit name and differ in x, 1 against -1, so the tests can
        // tell the resulting hookups apart by position.
        model.parts[0].locators.push_back({"l0", {1, 0, 0, 1}, {1, 0, 0, 0}, "hook.lamp"});
        model.parts[0].locators.push_back({"l1", {-1, 0, 0, 1}, {1, 0, 0, 0}, "hook.lamp"});
        part_t lid;
        lid.name = "lid";
        piece_t top;
        add_box(&top, {1, 0.2f, 1}, false, {{0, 5, 0}, {}}, {1, 1});
        lid.pieces.push_back(top);
        lid.locators.push_back({"l2", {0, 5, 0, 1}, {1, 0, 0, 0}, "hook.special"});
        model.parts.push_back(lid);
        return model;
    }

    // The new unit is owned by the fixture's list and the returned pointer is only borrowed. It
    // stays valid when the list grows, since the list holds owners and not the units themselves.
    template <class T>
    T* make_named(const char* name)
    {
        named.emplace_back();
        named.back().set(usystem->create_unit(T::unit_descriptor));
        T* unit = static_cast<T*>(named.back().get());
        EXPECT_TRUE(unit->set_name(string(name)));
        return unit;
    }

    // The null third argument means no array provider, so protos start without parameter packets.
    // A failed creation is reported with the captured messages but the empty owner is still
    // returned, because EXPECT does not stop the test.
    owner_ptr_t<model_object_u> make(const resource_tie_t<model_desc_u>& desc, const char* variant = "default")
    {
        owner_ptr_t<model_object_u> object(desc->create_object("default", variant, nullptr, false));
        EXPECT_TRUE(object.get()) << messages.all();
        return object;
    }

    // Kept in the order of the make_named calls, which lets a test release a certain unit by its
    // index.
    std::vector<owner_ptr_t<>> named;
};

}  // namespace

TEST_F(model_object_test_t, an_object_draws_the_protos_of_its_pieces_with_their_materials_and_placement)
{
    resource_tie_t<model_desc_u> desc = load("plain", simple_model());
    owner_ptr_t<model_object_u> object = make(desc);
    ASSERT_TRUE(object.get());
    ASSERT_EQ(object->get_proto_count(), 1u);
    r_proto_t* proto = object->get_proto(0);
    EXPECT_EQ(proto->vpacket[0], object->get_vertex_packet(0));
    EXPECT_EQ(proto->ipacket, object->get_index_packet(0));
    EXPECT_EQ(proto->material, object->get_piece_material(0).get_item());
    // No provider was passed at creation, so nothing has bound an array yet.
    EXPECT_EQ(proto->params, nullptr);
    object->create_hookups(nullptr);
    EXPECT_EQ(object->get_hookup_count(), 0u);

    // Without packets the proto is refused; with the scene's packets it is queued and
    // the model packet takes the node's placement.
    object->draw();
    EXPECT_EQ(queued(), 0u);
    pp_array_t* array = new pp_array_t(7);
    owner_ptr_ret_t<pp_model_u> packet(static_cast<pp_model_u*>(usystem->create_unit(kivqpp_model_u::unit_descriptor)));
    // Taken before the owner is moved away below, as the later checks compare against this
    // pointer.
    pp_model_u* model_packet = packet.get();
    object->set_parameter_packets(array, std::move(packet));
    // Slot 1 is where the object puts its model packet in the array.
    EXPECT_EQ(array->get(1), model_packet);
    EXPECT_EQ(proto->params, array);
    object->get_placement_node()->set_relative(placement_t(vec3(5, 0, 0), quat_t(1, 0, 0, 0)));
    object->draw();
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(is_queued(proto));
    // Element 3 is the x translation, so the 5 of the node's position set above must show up here
    // once the object is drawn.
    EXPECT_EQ((*model_packet->get_matrix())[3], 5.0f);
    flush();
}

// Hookups follow the parts and then the locators within each: l0 and l1 of the body give 0 and 1,
// l2 of the lid gives 2. The named units serve only as sources and are themselves neither attached
// nor updated.
TEST_F(model_object_test_t, locators_naming_units_give_attached_clones_that_hide_with_their_part)
{
    test_hookup_u* lamp = make_named<test_hookup_u>("hook.lamp");
    test_special_hookup_u* special = make_named<test_special_hookup_u>("hook.special");
    resource_tie_t<model_desc_u> desc = load("hooked", hooked_model());
    owner_ptr_t<model_object_u> object = make(desc);
    object->create_hookups(nullptr);
    ASSERT_EQ(object->get_hookup_count(), 3u);
    test_hookup_u* first = static_cast<test_hookup_u*>(object->get_hookup(0));
    test_hookup_u* second = static_cast<test_hookup_u*>(object->get_hookup(1));
    test_hookup_u* third = static_cast<test_hookup_u*>(object->get_hookup(2));
    EXPECT_NE(first, lamp);
    EXPECT_NE(first, second) << "two locators naming one unit give two clones";
    EXPECT_EQ(first->get_descriptor(), &test_hookup_u::unit_descriptor);
    EXPECT_EQ(third->get_descriptor(), &test_special_hookup_u::unit_descriptor);
    EXPECT_NE(third, special);
    EXPECT_EQ(first->attached_to, object.get());
    EXPECT_EQ(first->node.get_parent(), object->get_placement_node());
    EXPECT_EQ(first->node.get_relative().position, vec3(1, 0, 0));
    EXPECT_EQ(second->node.get_relative().position, vec3(-1, 0, 0));
    // Each hookup remembers the index of the part its locator belongs to, which is how hiding a
    // part can reach it.
    EXPECT_EQ(object->get_hookup_part(0), 0u);
    EXPECT_EQ(object->get_hookup_part(2), 1u);
    object->update();
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(lamp->updates, 0);

    // All drawn; a class draws itself and its subclasses only.
    object->draw_hookups(nullptr);
    // A null descriptor means no filter by class.
    EXPECT_EQ(test_hookup_u::drawn().size(), 3u);
    test_hookup_u::drawn().clear();
    object->draw_hookups(&test_special_hookup_u::unit_descriptor);
    ASSERT_EQ(test_hookup_u::drawn().size(), 1u);
    EXPECT_EQ(test_hookup_u::drawn()[0], third);
    test_hookup_u::drawn().clear();
    object->draw_hookups(&test_hookup_u::unit_descriptor);
    EXPECT_EQ(test_hookup_u::drawn().size(), 3u);
    test_hookup_u::drawn().clear();

    // The hidden lid hides its piece and its hookup.
    object->set_parameter_packets(new pp_array_t(7), nullptr);
    object->set_part_visible(1, false);
    // Of three protos the two of the body remain, and of three hookups the two lamps. The drawn
    // list was cleared just before, so its count comes from this call alone.
    object->draw();
    EXPECT_EQ(queued(), 2u);
    EXPECT_FALSE(is_queued(object->get_proto(2)));
    EXPECT_EQ(test_hookup_u::drawn().size(), 2u);
    flush();

    // A name that is no unit, or a unit that is gone, gives no hookup.
    named[1].clear();
    object->create_hookups(nullptr);
    EXPECT_EQ(object->get_hookup_count(), 2u);
}

TEST_F(model_object_test_t, saved_part_lists_restore_the_visibility_over_the_variant)
{
    resource_tie_t<model_desc_u> desc = load("lists", hooked_model());
    owner_ptr_t<model_object_u> object = make(desc, "closed");
    ASSERT_TRUE(object.get());
    EXPECT_TRUE(object->is_part_visible(0));
    EXPECT_FALSE(object->is_part_visible(1)) << "the variant hides the lid";
    object->set_part_visible(1, true);
    ASSERT_TRUE(object->set_name(string("saved.box")));
    {
        auto_ptr_t<file_t> file(fs_create(string("/saved.vkt"), FS_REALM_UFS));
        ASSERT_TRUE(file);
        unit_save_t saver(*file, UTM_UNIT_ONLY);
        saver.add(object.get());
        ASSERT_TRUE(saver.save(UPF_TEXT)) << messages.all();
    }
    // Saving has filled the lists with the current state of both parts, not just with the one that
    // differs from the variant: two visible, none invisible.
    EXPECT_EQ(object->visible_parts.count(), 2u);
    EXPECT_EQ(object->invisible_parts.count(), 0u);
    // The original is let go before loading, so the checks below look at a unit built from the
    // file.
    object.clear();
    unit_system_t::clean_garbage();

    auto_ptr_t<file_t> file(fs_open(string("/saved.vkt"), FS_REALM_UFS));
    ASSERT_TRUE(file);
    unit_load_t loader(*file, *usystem);
    ASSERT_TRUE(loader.load()) << messages.all();
    ASSERT_EQ(loader.get_roots().count(), 1u);
    model_object_u* loaded = static_cast<model_object_u*>(loader.get_roots()[0].get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->variant, token("closed"));
    EXPECT_TRUE(loaded->is_part_visible(0));
    EXPECT_TRUE(loaded->is_part_visible(1)) << "the saved list over the variant";
    // The list is used up once it has been applied; from then on the visibility is held by the
    // object itself.
    EXPECT_EQ(loaded->visible_parts.count(), 0u);
    // Two pieces of the body and one of the lid, rebuilt from the model while loading.
    EXPECT_EQ(loaded->get_proto_count(), 3u);
    EXPECT_NE(loaded->get_proto(0)->material, nullptr);
    loader.reset();
}

TEST_F(model_object_test_t, an_unknown_part_name_in_a_file_is_reported_with_the_model)
{
    resource_tie_t<model_desc_u> desc = load("names", hooked_model());
    // The path has to be the one under which load("names", ...) put the model. Each list gives its
    // count first and then its entries by index.
    write_file("o.vkt", "VktNunit\n{\n"
                        "model_object : obj {\n"
                        " model_desc: \"/model/names/names.zmd\"\n"
                        " look: default\n"
                        " variant: default\n"
                        " visible_parts: 1\n visible_parts[0]: wheel\n"
                        " invisible_parts: 1\n invisible_parts[0]: lid\n"
                        "}\n}\n");
    auto_ptr_t<file_t> file(fs_open(string("/o.vkt"), FS_REALM_UFS));
    ASSERT_TRUE(file);
    unit_load_t loader(*file, *usystem);
    // An unknown part name gives a message but does not make the load fail.
    ASSERT_TRUE(loader.load()) << messages.all();
    model_object_u* loaded = static_cast<model_object_u*>(loader.get_roots()[0].get());
    EXPECT_TRUE(messages.has("[model] Unknown part name: wheel in model /model/names/names.zmd.")) << messages.all();
    EXPECT_FALSE(loaded->is_part_visible(1)) << "the other names still apply";
    // The body is in neither list, so it keeps the visibility that the variant gives it.
    EXPECT_TRUE(loaded->is_part_visible(0));
    loader.reset();
}

TEST_F(model_object_test_t, protos_take_the_array_of_their_effect_class_or_its_nearest_parent)
{
    resource_tie_t<model_desc_u> desc = load("fx", simple_model());
    // The arrays are told apart by address only. They are declared before the objects and so
    // outlive them, as the protos merely point to them.
    pp_array_t own(7), parent(7), fallback(7);
    pp_array_provider_t provider;
    provider.set(&kivq_untextured_u::unit_descriptor, &own);
    owner_ptr_t<model_object_u> exact(desc->create_object(0, 0, &provider, false));
    EXPECT_EQ(exact->get_proto(0)->params, &own);

    // Both a parent class and the default are offered here; the parent must win over the null key,
    // which stands for the default.
    pp_array_provider_t by_parent;
    by_parent.set(&kivq_effect_u::unit_descriptor, &parent);
    by_parent.set(nullptr, &fallback);
    owner_ptr_t<model_object_u> inherited(desc->create_object(0, 0, &by_parent, false));
    EXPECT_EQ(inherited->get_proto(0)->params, &parent);

    pp_array_provider_t default_only;
    default_only.set(nullptr, &fallback);
    // Binding again replaces what creation bound: the proto goes from the parent's array to the
    // fallback.
    inherited->bind_parameter_packets(&default_only);
    EXPECT_EQ(inherited->get_proto(0)->params, &fallback);

    pp_array_provider_t none;
    // The only class on offer is unrelated to the proto's own and there is no default, so the
    // lookup finds nothing. The proto keeps its array and a warning names the effect class.
    none.set(&kivq_sky_u::unit_descriptor, &own);
    message_capture_t local;
    inherited->bind_parameter_packets(&none);
    EXPECT_EQ(inherited->get_proto(0)->params, &fallback) << "kept as it was";
    EXPECT_TRUE(local.has("[model] Client failed to provide the parameter packet array for use with effect class "
                          "'kivq_untextured'.",
                          message_t::WARNING))
        << local.all();
}

TEST_F(model_object_test_t, clones_get_their_own_model_packet_and_a_partly_set_up_source_gives_none)
{
    resource_tie_t<model_desc_u> desc = load("clone", hooked_model());
    owner_ptr_t<model_object_u> object = make(desc);
    pp_array_t* array = new pp_array_t(7);
    pp_fog_u* fog = static_cast<pp_fog_u*>(usystem->create_unit(pp_fog_u::unit_descriptor));
    // A packet other than the model packet, to show that a clone's new array shares such packets
    // with the source while slot 1 gets a new one.
    array->set(2, fog);
    object->set_parameter_packets(
        array, owner_ptr_ret_t<pp_model_u>(static_cast<pp_model_u*>(usystem->create_unit(kivqpp_model_u::unit_descriptor))));
    object->set_part_visible(1, false);
    pp_array_t other(7);
    // The lid's proto is taken off the object's array, so the clone has one proto to leave alone
    // and two to move to its own array.
    object->get_proto(2)->params = &other;  // a proto on another array keeps it

    owner_ptr_t<model_object_u> copy;
    copy.set(static_cast<model_object_u*>(object->clone()));
    ASSERT_TRUE(copy.get()) << messages.all();
    ASSERT_NE(copy->get_parameter_packets(), nullptr);
    EXPECT_NE(copy->get_parameter_packets(), array);
    EXPECT_NE(copy->get_model_packet(), object->get_model_packet());
    EXPECT_EQ(copy->get_model_packet()->get_descriptor(), &kivqpp_model_u::unit_descriptor);
    EXPECT_EQ(copy->get_parameter_packets()->get(1), copy->get_model_packet());
    EXPECT_EQ(copy->get_parameter_packets()->get(2), fog);
    EXPECT_EQ(copy->get_proto(0)->params, copy->get_parameter_packets());
    EXPECT_EQ(copy->get_proto(2)->params, &other);
    EXPECT_NE(copy->get_proto(0), object->get_proto(0));
    EXPECT_FALSE(copy->is_part_visible(1));
    // The source never had its hookups created, and cloning does not create them either.
    EXPECT_EQ(copy->get_hookup_count(), 0u);
    // The other array is declared after the source object and destroyed before it, so without this
    // the source would be left pointing to a dead array.
    object->get_proto(2)->params = array;
    copy->get_proto(2)->params = nullptr;

    // Neither packets: each proto takes the source proto's array.
    owner_ptr_t<model_object_u> bare = make(desc);
    // Only proto 0 gets an array, so the copy must show both cases: an array carried over and a
    // null that stays null.
    bare->get_proto(0)->params = &other;
    owner_ptr_t<model_object_u> bare_copy;
    bare_copy.set(static_cast<model_object_u*>(bare->clone()));
    ASSERT_TRUE(bare_copy.get());
    EXPECT_EQ(bare_copy->get_proto(0)->params, &other);
    EXPECT_EQ(bare_copy->get_proto(1)->params, nullptr);
    bare->get_proto(0)->params = nullptr;
    bare_copy->get_proto(0)->params = nullptr;

    // Only an array: reported, no clone.
    owner_ptr_t<model_object_u> half = make(desc);
    // Enough for drawing, but cloning wants both the array and the model packet or neither. With
    // just one it reports an error and returns null.
    half->set_parameter_packets(new pp_array_t(7), nullptr);
    message_capture_t local;
    EXPECT_EQ(half->clone(), nullptr);
    EXPECT_TRUE(local.has("Do not know how to clone partially set up model_object_u.")) << local.all();
}

TEST_F(model_object_test_t, objects_as_hookups_hang_under_their_parent_and_refuse_state)
{
    resource_tie_t<model_desc_u> desc = load("hang", simple_model());
    owner_ptr_t<model_object_u> parent = make(desc);
    owner_ptr_t<model_object_u> child = make(desc);
    parent->get_placement_node()->set_relative(placement_t(vec3(0, 10, 0), quat_t(1, 0, 0, 0)));
    child->attach(parent.get(), placement_t(vec3(1, 0, 0), quat_t(1, 0, 0, 0)), nullptr);
    // With no rotation on either node the positions simply add up: (0, 10, 0) + (1, 0, 0) = (1,
    // 10, 0).
    EXPECT_EQ(child->get_placement_node()->get_absolute().position, vec3(1, 10, 0));
    child->set_state(nullptr);
    EXPECT_TRUE(messages.has("FIXME: model_object_u as hookup is not supported yet."));
}
