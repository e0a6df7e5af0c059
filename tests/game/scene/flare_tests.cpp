// flare tests: the flare drawer's distance and direction fades, batches by texture, the four flare hookups, tree leaves and the order of registration
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/management/render_batch.h"
#include "game/management/world_object_units.h"
#include "game/models/model_resource.h"
#include "game/models/ptr_map.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "game/scene/tree_leaf.h"
#include "mvcore/random/random.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

// Exercises flares from the call that files them to the records and batches they leave behind. A
// test builds a sprite model from files written on the spot, hands it to the world's render_flare
// or to a hookup's draw, and then reads the world's instance records. Flushing turns those records
// into batch vertices, while dropping them gives back room and references. The camera sits
// unrotated at the origin, so positions in view axes can be compared directly with world
// positions. Leaves are checked through the separate facing records, and the last test looks at
// class registration alone.
const quat_t none(1.0f, 0.0f, 0.0f, 0.0f);

// A flare at negative z faces the camera when its forward is (0, 0, 1) and shows its back with (0,
// 0, -1).
quat_t looking_along(const vec3& forward)
{
    quat_t q;
    q.set_cartes(forward);
    return q;
}

// The segment fixture (a world with the scene's sets, the camera at the origin looking
// down -z) with sprite models whose materials name a texture.
class flare_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        segment_fixture_t::SetUp();
        // A fatal assertion in the base set-up ends only that function, so the failure is looked
        // up here before the camera call relies on the world.
        if (HasFatalFailure())
            return;
        scene_apply_camera(placement_t(vec3(0.0f, 0.0f, 0.0f), none), nullptr, false, false, false);
    }
    void TearDown() override
    {
        // The list is a member, so without this the templates would outlive the base's tear-down
        // and be released only with the test object.
        templates.clear();
        segment_fixture_t::TearDown();
    }
    // A one-piece model whose material "/mat/<name>.mat" has the effect and first texture.
    model_template_u* sprite(const std::string& name, const std::string& texture, const char* effect = "kiv.test")
    {
        modelc::model_t model = simple_model();
        // File names come from the sprite's name, so sprites in one test need different names:
        // "lamp" gives /mat/lamp.mat and /model/lamp/lamp.zmd.
        model.looks[0].materials[0] = "/mat/" + name + ".mat";
        write_model("model/" + name + "/" + name, model);
        write_file("mat/" + name + ".mat",
                   std::string("material : \"") + effect + "\" {\n texture : \"" + texture + "\"\n}\n");
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string(("/model/" + name + "/" + name + ".zmd").c_str()));
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded and null goes back to the caller, which has to assert on the pointer.
        EXPECT_TRUE(desc) << messages.all();
        if (!desc)
            return nullptr;
        // The list owns the template and the caller gets a bare pointer, good until TearDown
        // clears the list.
        templates.emplace_back();
        templates.back().set(desc->create_template(0, 0, true));
        return templates.back().get();
    }
    const array_dyn_t<batch_instance_t>& instances() const { return world->instance_records; }

    std::vector<owner_ptr_t<model_template_u>> templates;
};

TEST_F(flare_test_t, the_drawer_fades_flares_by_distance_and_direction)
{
    model_template_u* lamp = sprite("lamp", "/tex/glow.tobj");
    ASSERT_TRUE(lamp);
    // Distance here is -z. The expected alphas fit a fade linear in the squared distance between
    // 300 and 400 m: at 350 m, (160000 - 122500) / (160000 - 90000) = 0.536, and 255 times that is
    // cut to 136. The directional ones fit a ramp of cosine / 0.2 held at 1: 0.1 gives 127 and 0.3
    // gives 255.
    struct case_t {
        const char* what;
        vec3 at;
        vec3 forward;
        uint32_t mode;
        // A flare at exactly 400 m still files a record with alpha 0, so being dropped needs a
        // value outside 0 to 255.
        int alpha;  // -1: dropped
    } cases[] = {
        {"exactly 400 m", {0, 0, -400.0f}, {0, 0, 1}, FLARE_MODE_OMNI, 0},
        {"400.01 m", {0, 0, -400.01f}, {0, 0, 1}, FLARE_MODE_OMNI, -1},
        {"350 m fades", {0, 0, -350.0f}, {0, 0, 1}, FLARE_MODE_OMNI, 136},
        {"300 m is whole", {0, 0, -300.0f}, {0, 0, 1}, FLARE_MODE_OMNI, 255},
        {"directional, cosine 0.1", {0, 0, -10.0f}, {0.99498744f, 0, 0.1f}, FLARE_MODE_DIRECTIONAL, 127},
        {"directional, cosine 0.3", {0, 0, -10.0f}, {0.9539392f, 0, 0.3f}, FLARE_MODE_DIRECTIONAL, 255},
        // (Exactly 90 degrees lands a rounding error either side of 0 through the quaternion.)
        {"directional just past 90 degrees", {0, 0, -10.0f}, {0.9999995f, 0, -0.001f}, FLARE_MODE_DIRECTIONAL, -1},
        {"cosine mode facing", {0, 0, -10.0f}, {0, 0, 1}, FLARE_MODE_COSINE, 255},
        {"cosine mode from behind", {0, 0, -10.0f}, {0, 0, -1}, FLARE_MODE_COSINE, -1},
        {"omni from behind", {0, 0, -10.0f}, {0, 0, -1}, FLARE_MODE_OMNI, 255},
    };
    for (const case_t& c : cases) {
        // Starting from an empty list, a count of one can only come from this case's call.
        world->instance_records.clear();
        world->render_flare(lamp, placement_t(c.at, looking_along(c.forward)), c.mode, 2.0f, 0);
        if (c.alpha < 0) {
            EXPECT_EQ(instances().count(), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(instances().count(), 1u) << c.what;
        EXPECT_EQ(instances()[0].alpha, c.alpha) << c.what;
        EXPECT_FLOAT_EQ(instances()[0].scale, 2.0f) << c.what;
        // Half a metre in front of the light, towards the camera, in view axes.
        EXPECT_NEAR(instances()[0].position.z, c.at.z + 0.5f, 1e-3f) << c.what;
    }
}

TEST_F(flare_test_t, a_view_axes_flare_stays_where_it_is_and_takes_its_alpha_from_the_colour)
{
    model_template_u* sun = sprite("sun", "/tex/sun.tobj");
    ASSERT_TRUE(sun);
    // At just over 900 m this is far beyond the 400 m at which an omni flare is dropped, yet it is
    // kept, and without the half metre shift. The top byte of the colour, 0x80, becomes the alpha.
    world->render_flare(sun, placement_t(vec3(3.0f, 4.0f, -900.0f), none), FLARE_MODE_VIEW, 1.5f, 0x80FFEEDDu);
    // A colour of 0 does not make the flare invisible: the record gets the full alpha of 255.
    world->render_flare(sun, placement_t(vec3(1.0f, 0.0f, 0.0f), none), FLARE_MODE_VIEW, 1.0f, 0);
    ASSERT_EQ(instances().count(), 2u);
    EXPECT_EQ(instances()[0].position, vec3(3.0f, 4.0f, -900.0f));
    EXPECT_EQ(instances()[0].alpha, 0x80);
    EXPECT_EQ(instances()[1].alpha, 255);

    // The frame's flares are written in view axes into a batch drawn with the sprite set.
    world->flush_instance_batches(false);
    // The guard lets the assertion below report a missing batch instead of indexing an empty list.
    render_batch_t* batch = world->instance_batches.count() ? world->instance_batches[0] : nullptr;
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->proto->params, scene_sprite_set());
    // Both flares use one model and land in the same batch, with one copy of its vertices each.
    EXPECT_EQ(batch->vertex_count, 2 * sun->get_vertex_count(0));
    // The first vertex belongs to the flare filed first, so its colour is 0x80FFEEDD, checked as
    // alpha and then RGB.
    EXPECT_EQ(batch->colours[0] >> 24, 0x80u);
    EXPECT_EQ(batch->colours[0] & 0xFFFFFFu, 0xFFEEDDu);
}

TEST_F(flare_test_t, flares_whose_materials_share_a_first_texture_share_a_batch)
{
    model_template_u* white = sprite("white", "/tex/glow.tobj");
    model_template_u* red = sprite("red", "/tex/glow.tobj", "kiv.glass");
    model_template_u* other = sprite("other", "/tex/star.tobj");
    ASSERT_TRUE(white && red && other);
    // The effects differ, so the materials do too; this rules out a shared material as the reason
    // for the shared batch.
    ASSERT_NE(white->get_piece_material(0).get_item(), red->get_piece_material(0).get_item());
    for (model_template_u* model : {white, red, other})
        world->render_flare(model, placement_t(vec3(0.0f, 0.0f, -20.0f), none), FLARE_MODE_OMNI, 1.0f, 0);
    ASSERT_EQ(instances().count(), 3u);
    EXPECT_EQ(instances()[0].batch, instances()[1].batch);
    EXPECT_NE(instances()[0].batch, instances()[2].batch);
    EXPECT_EQ(world->instance_batches.count(), 2u);
    // Room is counted as flares are filed, before any flush. The sprites come from the same
    // simple_model, so red needs as many vertices as white and the shared batch asks for twice
    // white's count.
    EXPECT_EQ(instances()[0].batch->vertex_capacity, 2 * white->get_vertex_count(0));
}

TEST_F(flare_test_t, a_model_without_pieces_draws_nothing_and_is_reported_once)
{
    owner_ptr_t<model_template_u> empty;
    // Created straight from its descriptor, with no model description behind it, the template has
    // no pieces.
    empty.set(usystem->create_unit(model_template_u::unit_descriptor));
    ASSERT_TRUE(empty);
    // Drawn three times so that the message count can tell one report in all from one report per
    // draw.
    for (int i = 0; i < 3; ++i)
        world->render_flare(empty.get(), placement_t(vec3(0.0f, 0.0f, -20.0f), none), FLARE_MODE_OMNI, 1.0f, 0);
    EXPECT_EQ(instances().count(), 0u);
    EXPECT_EQ(messages.count_of("A flare model without a usable first piece draws nothing."), 1u) << messages.all();
}

// The blink timeline with the defaults, a quarter second a frame: unlit for the first
// second, lit for half a second, unlit for a second, and so on.
TEST_F(flare_test_t, a_default_blink_flare_is_unlit_for_a_second_then_lit_for_half)
{
    // A fixed seed keeps whatever the blinker takes from the random generator the same on each
    // run.
    v_seed(7);
    owner_ptr_t<flare_blink_u> blink;
    blink.set(usystem->create_unit(flare_blink_u::unit_descriptor));
    ASSERT_TRUE(blink);
    blink->attach(nullptr, placement_t(vec3(0.0f, 0.0f, -20.0f), none), nullptr);
    const std::string expected = "___XX____XX____X";
    std::string seen;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The state is read after the step, so character i shows the time (i + 1) * 0.25 s: the
        // fourth is 1.0 s, where the light comes on, and the sixth is 1.5 s, where it goes off. A
        // quarter is exact in binary, so the summed times do not drift around the switching
        // points.
        blink->advance(0.25f);
        seen += blink->lit ? 'X' : '_';
    }
    EXPECT_EQ(seen, "___XX____XX____X");
}

TEST_F(flare_test_t, the_flare_hookups_draw_while_what_they_watch_is_on)
{
    model_template_u* lamp = sprite("lamp", "/tex/glow.tobj");
    ASSERT_TRUE(lamp);
    const placement_t at(vec3(0.0f, 0.0f, -20.0f), looking_along(vec3(0.0f, 0.0f, 1.0f)));
    const placement_t turned(vec3(0.0f, 0.0f, -20.0f), looking_along(vec3(0.0f, 0.0f, -1.0f)));
    // Clearing first makes the result the number of records filed by this one draw: 1 when the
    // flare shows, 0 when it is held back.
    const auto drawn = [&](model_hookup_u* hookup) {
        world->instance_records.clear();
        hookup->draw();
        return instances().count();
    };
    owner_ptr_t<flare_lamp_u> street;
    owner_ptr_t<flare_blink_u> blink;
    owner_ptr_t<flare_traffic_u> green;
    owner_ptr_t<flare_vehicle_u> head;
    street.set(usystem->create_unit(flare_lamp_u::unit_descriptor));
    blink.set(usystem->create_unit(flare_blink_u::unit_descriptor));
    green.set(usystem->create_unit(flare_traffic_u::unit_descriptor));
    head.set(usystem->create_unit(flare_vehicle_u::unit_descriptor));
    ASSERT_TRUE(street && blink && green && head);
    street->model.set(lamp);
    blink->model.set(lamp);
    green->model.set(lamp);
    green->active_state = 2;
    head->model.set(lamp);
    // This is a bit to find in the watched word, not a value to equal: below, 0x5 contains 0x4 and
    // lights the flare, while 0x1 does not.
    head->active_flag = 0x4;

    // An owner's map: the world's lamp switch and the item under the blink key.
    ptr_map_t map;
    int owner = 0;
    ASSERT_TRUE(hookup_state_add_lamp_keys(&map, &owner));
    // The map takes the addresses of these variables and the hookups go on reading through them,
    // so later assignments take effect without another set_state. They must stay alive for as long
    // as the hookups draw.
    uint32_t light_state = 1, light_word = 0;
    ASSERT_TRUE(map.insert(&flare_traffic_u::unit_descriptor, &light_state));
    ASSERT_TRUE(map.insert(&flare_vehicle_u::unit_descriptor, &light_word));
    street->attach(nullptr, at, &map);
    green->attach(nullptr, at, &map);
    head->attach(nullptr, at, &map);

    world->lamps_on = 0;
    EXPECT_EQ(drawn(street.get()), 0u);
    world->lamps_on = 1;
    EXPECT_EQ(drawn(street.get()), 1u);
    // A map without the class keeps the reference.
    ptr_map_t empty;
    street->set_state(&empty);
    EXPECT_EQ(drawn(street.get()), 1u);

    EXPECT_EQ(drawn(green.get()), 0u) << "off its active state";
    light_state = 2;
    EXPECT_EQ(drawn(green.get()), 1u);
    // The watched state is still 2, so only the turned node can hold the record back.
    green->node.set_relative(turned);
    EXPECT_EQ(drawn(green.get()), 0u) << "seen from behind";

    EXPECT_EQ(drawn(head.get()), 0u);
    light_word = 0x5;
    EXPECT_EQ(drawn(head.get()), 1u);
    light_word = 0x1;
    EXPECT_EQ(drawn(head.get()), 0u);

    // A null blink entry disables the blinker; the item's own entry does not.
    blink->attach(nullptr, at, &map);
    // Set by hand because nothing advances the blinker here, and its timeline begins unlit.
    blink->lit = true;
    EXPECT_EQ(drawn(blink.get()), 1u);
    ptr_map_t off;
    // The key is present with a null value, unlike the empty map above, where the key is absent
    // and the earlier reference stays.
    ASSERT_TRUE(off.insert(&flare_blink_u::unit_descriptor, nullptr));
    blink->set_state(&off);
    // Set again so that an unlit phase cannot be the reason for the missing record.
    blink->lit = true;
    EXPECT_EQ(drawn(blink.get()), 0u);

    // A clone copies the attributes, not the watched state.
    owner_ptr_t<flare_vehicle_u> copy;
    copy.set(static_cast<flare_vehicle_u*>(head->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->active_flag, 0x4u);
    EXPECT_EQ(copy->model.get(), lamp);
    // The original is watching light_word at this point, so null shows that the pointer was not
    // carried over; the copy has to be given a map of its own.
    EXPECT_EQ(copy->lights, nullptr);
}

// A view that draws no flares (the vehicle preview over a menu's world, which never
// flushes its instances) drops those its lamps filed: the list empties, the batches ask
// for no room, and the flare model's count is back where it was, frame after frame.
TEST_F(flare_test_t, dropped_flares_leave_no_record_room_or_reference)
{
    model_template_u* lamp = sprite("lamp", "/tex/glow.tobj");
    ASSERT_TRUE(lamp);
    // Units waiting for collection could still hold references to the model, so they are cleared
    // before the starting count is taken.
    unit_system_t::clean_garbage();
    const unsigned before = lamp->get_ref_count();
    const placement_t at(vec3(0.0f, 0.0f, -20.0f), looking_along(vec3(0.0f, 0.0f, 1.0f)));
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 8; ++i)
            world->render_flare(lamp, at, FLARE_MODE_OMNI, 1.0f, 0);
        ASSERT_EQ(instances().count(), 8u);
        // Each record holds one reference to its model, even though all eight name the same one.
        EXPECT_EQ(lamp->get_ref_count(), before + 8);
        world->drop_instance_batches();
        EXPECT_EQ(instances().count(), 0u);
        EXPECT_EQ(lamp->get_ref_count(), before);
        // Batches may remain in the list after the drop; what has to be zero is the room they ask
        // for.
        for (const render_batch_t* batch : world->instance_batches)
            EXPECT_EQ(batch->vertex_capacity, 0u);
    }
}

TEST_F(flare_test_t, leaves_draw_one_facing_record_and_the_base_class_none)
{
    model_template_u* leaf = sprite("leaf", "/tex/leaf.tobj");
    ASSERT_TRUE(leaf);
    owner_ptr_t<tree_leaf_base_u> base;
    owner_ptr_t<tree_leaf_u> leaves;
    base.set(usystem->create_unit(tree_leaf_base_u::unit_descriptor));
    leaves.set(usystem->create_unit(tree_leaf_u::unit_descriptor));
    ASSERT_TRUE(base && leaves);
    // Both units get the same model and placement, so the base's missing record is down to its
    // class.
    base->model.set(leaf);
    leaves->model.set(leaf);
    const placement_t at(vec3(2.0f, 3.0f, -50.0f), none);
    base->attach(nullptr, at, nullptr);
    leaves->attach(nullptr, at, nullptr);
    base->draw();
    EXPECT_EQ(world->facing_records.count(), 0u);
    leaves->draw();
    ASSERT_EQ(world->facing_records.count(), 1u);
    EXPECT_EQ(world->facing_records[0].position, vec3(2.0f, 3.0f, -50.0f));
    EXPECT_EQ(world->facing_records[0].colour, 0u);
}

TEST_F(flare_test_t, the_world_object_classes_register_in_their_order)
{
    bindery_t unregister(BINDERY_UNREGISTER);
    // The classes come out first, so that registering them again appends them and the count taken
    // next marks the first new name.
    register_world_object_units(unregister);
    unit_bank_t& bank = usystem->get_bank();
    const unsigned before = bank.get_class_count();
    bindery_t bindery(BINDERY_REGISTER);
    EXPECT_TRUE(register_world_object_units(bindery));
    std::vector<std::string> names;
    for (unsigned i = before; i < bank.get_class_count(); ++i)
        names.push_back(bank.get_class_name(i).c_str());
    // The names were copied into strings, so the classes can go before the checks, where a fatal
    // assertion would leave the test early.
    register_world_object_units(unregister);
    // These names must follow stamp_item directly and in this sequence, so a class registered
    // among them has to be added here too.
    const std::vector<std::string> flares = {"flare_lamp",    "tree_leaf",        "flare_blink",   "flare_traffic",
                                             "flare_vehicle", "vehicle_particle", "model_particle"};
    auto first = std::find(names.begin(), names.end(), "stamp_item");
    ASSERT_NE(first, names.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + flares.size()), flares);
}

}  // namespace
