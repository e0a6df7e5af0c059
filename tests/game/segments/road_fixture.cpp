// test support: roads in a world with its segment caches and a resource server of test looks and materials, and doubles of the sign factory
#include "tests/game/segments/road_fixture.h"

#include <cctype>

#include "game/management/item/node_item.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "tests/sample_files.h"

using namespace morva;

namespace morva {

// Sets up a small world that road segments can be built in, and takes it down again. SetUp writes
// substances, effects and materials as files, loads them in that order because each material names
// an effect and a substance, and then fills the lists of a resource server owned by the world. The
// helpers append nodes and roads to the world, and the build helper turns a road into a segment.
// TearDown clears the shared hooks and substance pointers that would otherwise reach into the next
// test.
MV_UNIT_DEFINE(test_road_world_u)

}  // namespace morva

// The substance table is given the addresses of these two values, so they are static: they outlive
// the fixture object, which the test framework makes anew for each test.
int32_t road_fixture_t::asphalt_group = 0;
int32_t road_fixture_t::grass_group = 0;

namespace {

// The collision group the sample data gives a substance ("col_group" of its definition).
int32_t sample_group(const char* substance)
{
    // The number is found by stepping from the key to the next colon and then to the first digit,
    // so "col_group : 12" gives 12. A definition without the key or a digit fails the test without
    // stopping it and gives -1.
    const std::string text = sample_file("MORVA_DATA_DIR", std::string("def/material/") + substance + ".def");
    size_t at = text.find("col_group");
    at = at == std::string::npos ? at : text.find(':', at);
    // The cast matters because isdigit is undefined for negative char values.
    while (at != std::string::npos && at < text.size() && !isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    EXPECT_TRUE(at != std::string::npos && at < text.size()) << substance;
    return at != std::string::npos && at < text.size() ? std::stoi(text.substr(at)) : -1;
}

// An effect of the test context's kind under the given name, at the given folder.
std::string effect_text(const char* name, const char* effect_class)
{
    // The written counts must match the blocks that follow: one technique with one pass. Only the
    // name and the render class vary.
    return std::string("effect \"") + name + "\" { render { class : \"" + effect_class +
           "\" flags : 0 technique_count : 1\n technique { predicate { path : arb2 } pass_count : 1\n"
           "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"/fx/v.vp\" "
           "fragment_setup : \"/fx/f.fp\" } }\n} }\n";
}

// A look: the widths, centre offset, the four U values and the lane count.
road_look_t look_of(float left, float right, float centre, float u0, float u1, float u2, float u3, int32_t lanes)
{
    // Only the fields named here are set. The others, reals[3] and the line styles among them,
    // stay as road_look_t starts them.
    road_look_t look;
    look.reals[0] = left;
    look.reals[1] = right;
    look.reals[2] = centre;
    look.reals[4] = u0;
    look.reals[5] = u1;
    look.reals[6] = u2;
    look.reals[7] = u3;
    look.ints[2] = lanes;
    return look;
}

}  // namespace

unsigned heap_triangles(const triangle_heap_t* heap)
{
    unsigned count = 0;
    for (unsigned i = 0; heap && i < heap->get_slot_count(); ++i) {
        const triangle_mesh_t& mesh = heap->get_slot(i);
        // An indexed mesh counts three indices to a triangle, so 36 give 12. One without indices
        // counts as a strip, where 4 vertices give 2 and fewer than 3 give none.
        if (mesh.vertices)
            count += mesh.index_count ? mesh.index_count / 3 : (mesh.vertex_count > 2 ? mesh.vertex_count - 2 : 0);
    }
    return count;
}

unit_base_t* recording_sign_factory_t::place_sign(road_item_u&, const road_sign_request_t& request, uint32_t light_zone,
                                                  triangle_heap_t* triangles)
{
    // A null heap and an empty one both count 0 triangles, so the flag is stored as well to tell
    // them apart.
    placed.push_back({request, light_zone, triangles != nullptr, heap_triangles(triangles)});
    return unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor);
}

void road_fixture_t::SetUp()
{
    segment_fixture_t::SetUp();
    // A fatal assertion only leaves the function it stands in, so the base set-up's failure has to
    // be asked for here.
    if (HasFatalFailure())
        return;
    world.clear();
    ASSERT_TRUE(usystem->get_bank().register_class(test_road_world_u::unit_descriptor));
    world.set(usystem->create_unit(test_road_world_u::unit_descriptor));
    ASSERT_TRUE(world);

    // Substances and their groups as the game sets them at start.
    write_file("material/material.db", "0: default\n1: asphalt\n2: grass\n");
    // The file has to be written and named before the request that loads it, and the name lookups
    // below need the loaded table.
    set_substance_file(string("/material/material.db"));
    substance_db_request();
    asphalt_group = sample_group("asphalt");
    grass_group = sample_group("grass");
    // The table receives a pointer, not the number, which is why TearDown sets it back to null.
    substance_set_data(substance_name2idx(string("asphalt")), &asphalt_group);
    substance_set_data(substance_name2idx(string("grass")), &grass_group);

    write_file("effect/kivq/dif_spec/kiv.dif_spec.rfx", effect_text("kiv.dif_spec", "kivq_untextured"));
    write_file("effect/kivq/dif_spec/kiv.dif_spec.mask.dif_spec.rfx",
               effect_text("kiv.dif_spec.mask.dif_spec", "kivq_untextured"));
    // The two effect files are new on disk, so the effects are scanned again before a material
    // asks for them.
    r_effect_rescan();
    const char* const road_materials[][3] = {
        {"asphalt", "kiv.dif_spec", "asphalt"}, {"asphalt2", "kiv.dif_spec", "asphalt"},
        {"kerb", "kiv.dif_spec", "asphalt"},    {"sidewalk", "kiv.dif_spec", "asphalt"},
        {"grass", "kiv.dif_spec", "grass"},     {"mask0", "kiv.test", "default"},
        {"mask1", "kiv.test", "default"},       {"mask2", "kiv.test", "default"},
    };
    for (const auto& m : road_materials) {
        const std::string path = std::string("mat/") + m[0] + ".mat";
        write_file(path, std::string("material : \"") + m[1] + "\" {\n  diffuse : { 0.8, 0.6, 0.4 }\n  substance : \"" +
                             m[2] + "\"\n}\n");
        // Files are written under a relative path but requested with a leading slash:
        // "mat/kerb.mat" becomes "/mat/kerb.mat".
        materials[m[0]] = get_material(string(("/" + path).c_str()));
        ASSERT_TRUE(materials[m[0]]) << messages.all();
    }

    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    // A plain pointer to the server the world holds; it must not be used once the world is
    // cleared.
    server = world->resource_server.get();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->road_looks.resize(3));
    server->road_looks[0] = look_of(4.5f, 4.5f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1);
    server->road_looks[1] = look_of(7.0f, 7.0f, 2.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2);
    server->road_looks[2] = look_of(4.0f, 4.0f, 1.5f, 0.0f, 0.5f, 0.5f, 1.0f, 2);
    // Slot 0 of each list is the default, so entry i lies in slot i + 1: road material 1,
    // "asphalt2", is in slot 2 and nine entries take ten slots. A failed resize leaves only this
    // lambda.
    auto fill = [&](array_dyn_t<resource_tie_t<material_u>>& list, unsigned count, auto name_of) {
        ASSERT_TRUE(list.resize(count + 1));
        list[0] = materials["a"];
        for (unsigned i = 0; i < count; ++i)
            list[i + 1] = materials[name_of(i)];
    };
    fill(server->road_materials, 9, [](unsigned i) { return i == 1 ? "asphalt2" : "asphalt"; });
    fill(server->road_materials_2, 9, [](unsigned) { return "kerb"; });
    fill(server->sidewalk_materials, 1, [](unsigned) { return "sidewalk"; });
    fill(server->terrain_materials, 1, [](unsigned) { return "grass"; });
    server->acc_material = materials["b"];
    ASSERT_TRUE(server->railings.resize(3));
    for (int32_t zone = 0; zone < 3; ++zone)
        server->railings[unsigned(zone)].value = zone;
    for (uint32_t sign : {5u, 6u, 7u})
        ASSERT_TRUE(server->random_signs.append(sign));
    ASSERT_TRUE(server->road_transitions.resize(3));
    for (unsigned i = 0; i < 3; ++i)
        server->road_transitions[i].set(materials["mask" + std::to_string(i)].get_item());
}

void road_fixture_t::TearDown()
{
    // The sign factory and piece builders are set through free functions, not on the fixture, so a
    // test's doubles are removed here even if it did not do so itself.
    road_set_sign_factory(nullptr);
    for (unsigned kind = 0; kind < ROAD_PIECE_KINDS; ++kind)
        road_set_piece_builder(road_piece_kind_t(kind), nullptr);
    // Segments go before the world with the roads they were built from, and garbage is collected
    // before the world's class is unregistered.
    flush();
    own_segments.clear();
    world.clear();
    unit_system_t::clean_garbage();
    usystem->get_bank().unregister_class(test_road_world_u::unit_descriptor);
    // The pointers are taken out while the table is still loaded, since the lookup by name needs
    // it.
    for (const char* substance : {"asphalt", "grass"})
        substance_set_data(substance_name2idx(string(substance)), nullptr);
    substance_db_release();
    segment_fixture_t::TearDown();
}

node_item_u* road_fixture_t::node(const vec3& position, const vec3& direction)
{
    // The count before growing is the new node's slot, and the same number is stored in the node
    // as its index.
    const unsigned index = world->nodes.count();
    EXPECT_TRUE(world->nodes.resize(index + 1));
    world->nodes.last().set(usystem->create_unit(node_item_u::unit_descriptor));
    node_item_u* made = world->nodes.get(index);
    made->set_node_index(index);
    made->position = position;
    made->direction = direction;
    return made;
}

road_item_u* road_fixture_t::add_road(node_item_u* a, node_item_u* b, uint32_t look, uint32_t flags, uint32_t material)
{
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(road_item_u::unit_descriptor));
    road_item_u* road = as_road(world->items.get(index));
    EXPECT_NE(road, nullptr);
    road->set_item_index(index);
    road->look = look;
    road->flags = flags;
    road->material = material;
    road->right.quad_count = road->left.quad_count = 0;
    // Linking comes last, when the road already has its index, look and flags.
    road->link_nodes(a, b);
    return road;
}

road_item_u* road_fixture_t::straight(float x0, float length, uint32_t look, uint32_t flags, uint32_t material)
{
    road_item_u* road = add_road(node({x0, 0, 0}), node({x0 + length, 0, 0}), look, flags, material);
    // Set after linking, so the given length is the one that stands.
    road->length = length;
    return road;
}

segment_t* road_fixture_t::built(road_item_u* road, bool bounds_only)
{
    segment_t* segment = own_segment();
    // A failed build is reported with the collected messages but still returns the segment, so the
    // caller's checks run on.
    EXPECT_TRUE(segment->build_road(road, bounds_only)) << messages.all();
    return segment;
}
