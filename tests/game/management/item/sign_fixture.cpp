// test support: sign items on roads of the road fixture, with sign models, overlay models and named board units written by the tests
#include "tests/game/management/item/sign_fixture.h"

#include "game/management/item/item_data.h"
#include "game/management/world_object_units.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/physics/physics_server.h"
#include "mvcore/units/unit_system.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// A model of one box part "body" with the looks, a collision box of 0.4 x 3 x 0.4 when
// asked, and locators naming hookups.
model_t sign_model(const std::vector<std::string>& looks, bool collision,
                   const std::vector<std::string>& hookups = {})
{
    // All looks share one material and differ only by name, so a test tells them apart by the
    // look's name and not by its content.
    model_t model;
    model.slots = 1;
    for (const std::string& name : looks)
        model.looks.push_back({name, {"/mat/a.mat"}, {0}});
    // The collision box below lists this same variant name, so the two strings must stay equal.
    model.variants.push_back({"default", {}});
    part_t body;
    body.name = "body";
    piece_t piece;
    add_box(&piece, {0.4f, 3, 0.4f}, false, {{0, 1.5f, 0}, {}}, {1, 1});
    body.pieces.push_back(piece);
    for (size_t i = 0; i < hookups.size(); ++i) {
        locator_t locator;
        locator.name = "l" + std::to_string(i);
        // All locators sit at the same point, 0.1 in front of the box face at z = 0.2. Only the
        // hookup name tells them apart.
        locator.position = {0, 2.5f, 0.3f, 1};
        locator.hookup = hookups[i];
        body.locators.push_back(locator);
    }
    model.parts.push_back(body);
    if (collision) {
        shape_t box;
        // Half the height of 3, so the box stands with its foot at y = 0 and its top at y = 3.
        box.position = {0, 1.5f, 0};
        box.size = {0.4f, 3, 0.4f};
        box.variants = {"default"};
        model.shapes.push_back(box);
    }
    return model;
}

}  // namespace

void sign_fixture_t::SetUp()
{
    // The base fixture goes first because the steps below build on its world, server and
    // materials.
    road_fixture_t::SetUp();
    // The classes must be registered before the overlay units are created further down. A failed
    // assertion ends SetUp early, but googletest still calls TearDown.
    for (const unit_descriptor_t* type : {&sign_item_u::unit_descriptor, &sign_overlay_u::unit_descriptor})
        ASSERT_TRUE(usystem->get_bank().register_class(*type));
    world_objects_set_factories(true);
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);

    // Board units: three cities and a road.
    for (const char* name : {"city.testville", "city.riverton", "city.hillcrest", "road.route1"}) {
        // The first letter picks the class: "road.route1" becomes a road_data_u, the "city." names
        // a city_data_u. A new name starting with 'r' would also become a road.
        const bool road = name[0] == 'r';
        unit_base_t* unit = usystem->create_unit(road ? road_data_u::unit_descriptor : city_data_u::unit_descriptor);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(static_cast<unit_t*>(unit)->set_name(string(name)));
        ASSERT_TRUE(board_units.resize(board_units.count() + 1));
        board_units.last().set(unit);
    }
    // Overlay hookups of boards 0 and 2: text 1, text 2, road, direction, arrow.
    std::vector<std::string> hookups;
    // Yields ten overlays, board by board. Board 2 with type 3, the direction, is the ninth, so it
    // is named "ovl.b2t3" and hangs on locator "l8".
    for (uint32_t board : {0u, 2u}) {
        for (uint32_t type = 0; type < 5; ++type) {
            unit_base_t* unit = usystem->create_unit(sign_overlay_u::unit_descriptor);
            ASSERT_NE(unit, nullptr);
            sign_overlay_u* overlay = static_cast<sign_overlay_u*>(unit);
            overlay->model_type = type;
            overlay->board_index = board;
            // The same string names the unit and goes into the locator's hookup, which ties the
            // board model to this overlay.
            const std::string name = "ovl.b" + std::to_string(board) + "t" + std::to_string(type);
            ASSERT_TRUE(overlay->set_name(string(name.c_str())));
            ASSERT_TRUE(overlay_units.resize(overlay_units.count() + 1));
            overlay_units.last().set(unit);
            hookups.push_back(name);
        }
    }
    // The models are written before the definitions below obtain them by path, and the board only
    // after the hookup list is full.
    write_model("model/sign/board", sign_model({"default", "night"}, true, hookups));
    write_model("model/sign/post", sign_model({"default"}, true));
    write_model("model/sign/bare", sign_model({"default", "city", "country"}, false));
    write_model("model/sign/overlay/city", sign_model({"testville", "riverton"}, false));
    write_model("model/sign/overlay/road", sign_model({"route1"}, false));
    write_model("model/sign/overlay/dir", sign_model({"north", "east", "south", "west"}, false));
    write_model("model/sign/overlay/arrow", sign_model({"left", "right", "straight"}, false));

    ASSERT_TRUE(server->signs.resize(42));
    for (unsigned i = 0; i < 42; ++i) {
        sign_def_t& d = server->signs[i];
        // Definition 0 uses the board, 1 the post, and 2 to 41 share the bare model.
        const char* model = i == 0 ? "board" : i == 1 ? "post" : "bare";
        d.model = obtain_model_desc(string(("/model/sign/" + std::string(model) + ".zmd").c_str()));
        ASSERT_TRUE(d.model) << messages.all();
        // Only the board and the post are written with a collision box, so the bare definitions
        // leave their collision unset.
        if (i < 2) {
            d.collision = obtain_model_coll(string(("/model/sign/" + std::string(model) + ".zmc").c_str()));
            ASSERT_TRUE(d.collision) << messages.all();
        }
        d.flag_a = i == 1;
        d.flag_b = false;
    }
    server->signs[0].material = materials["a"];
    server->signs[0].dims = vec3(2, 2, 3);
    server->signs[0].offset = vec3(0, 0, 3);
}

void sign_fixture_t::TearDown()
{
    // Undoes SetUp roughly backwards: the owned units and the world go first, then the garbage is
    // collected, and only then are the classes unregistered, so that no overlay outlives its
    // class.
    world_objects_set_factories(false);
    overlay_units.clear();
    board_units.clear();
    world.clear();
    unit_system_t::clean_garbage();
    for (const unit_descriptor_t* type : {&sign_overlay_u::unit_descriptor, &sign_item_u::unit_descriptor})
        usystem->get_bank().unregister_class(*type);
    road_fixture_t::TearDown();
}

owner_ptr_ret_t<sign_item_u> sign_fixture_t::new_sign(uint32_t definition)
{
    // The owner takes the unit at once. If creation fails, the caller gets an empty owner, so
    // tests should check it before use.
    owner_ptr_ret_t<sign_item_u> sign(static_cast<sign_item_u*>(usystem->create_unit(sign_item_u::unit_descriptor)));
    // The sign stores an index into the server's sign definitions, which here run from 0 to 41.
    if (sign.get())
        sign.get()->model = definition;
    return sign;
}

unit_t* sign_fixture_t::named(const char* name) const
{
    return unit_system_t::find_unit(string(name));
}

// Walks the hookups of the sign's model object and returns the first overlay matching both
// numbers, or null when the sign has no model object or nothing matches. Board 1 finds nothing on
// the board model, whose locators name only boards 0 and 2.
sign_overlay_u* sign_fixture_t::overlay(sign_item_u& sign, uint32_t board, uint32_t type) const
{
    model_object_u* object = sign.model_object.get();
    for (unsigned i = 0; object && i < object->get_hookup_count(); ++i) {
        model_hookup_u* hookup = object->get_hookup(i);
        // The class is checked before the cast, since a hookup slot may be empty or hold another
        // kind of hookup.
        if (!hookup || !unit_system_t::inherits_from(hookup->get_descriptor(), &sign_overlay_u::unit_descriptor))
            continue;
        sign_overlay_u* o = static_cast<sign_overlay_u*>(hookup);
        if (o->board_index == board && o->model_type == type)
            return o;
    }
    return nullptr;
}
