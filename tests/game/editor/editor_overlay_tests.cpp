// editor overlay tests: the start marker and ground grid geometry, the pins and city labels from the top camera, the prefab outline and the free camera's overlays
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/management/item/city_item.h"
#include "game/management/item/items.h"
#include "game/management/item/item_data.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/resource_server.h"
#include "game/render/debug_lines.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/zml/zml.h"
#include "tests/game/editor/editor_map_fixture.h"
#include "tests/game/segments/prefab_source.h"
#include "tests/mvshared/render/tobj_test_files.h"

using namespace morva;

namespace {

// A prefab of three nodes: three terrain cross-sections at node 0, two at node 1, none at 2.
const char* const TERRAIN_PREFAB = R"(node
position -5 0 0
direction -1 0 0
edge -5 0 1 0 1 0
edge -5 0 2 0 1 0
edge -5 0 3 0 1 0
node
position 5 0 0
direction 1 0 0
edge 5 0 1 0 1 0
edge 5 0 2 0 1 0
node
position 0 0 5
direction 0 0 1
)";

// What the pin buffer holds: each icon's centre and whether it names its material.
struct pin_t {
    float x, y;
    std::string material;  // empty: the material of the icon before
};

class editor_overlay_test_t : public editor_map_fixture_t {
protected:
    void SetUp() override
    {
        editor_map_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
        view.near_plane = 1.0f;
        view.far_plane = 1600.0f;
        view.fov = 57.0f;
        gfx_view_push(&view);
    }

    void TearDown() override
    {
        if (held)
            static_cast<base_ctrl_u*>(held.get())->visible_items.clear();
        held_units.clear();
        if (zml_started)
            zml_shutdown();
        gfx_view_pop();
        editor_map_fixture_t::TearDown();
    }

    // The top camera over the point at the zoom, loaded as the render camera; the game's
    // view is the test's, its far plane moved by the camera.
    void look_from_above(edit_ctrl_u* editor, const vec3& centre, float zoom)
    {
        if (proc)
            proc->view = view;
        top_camera_u* top = editor->top();
        top->zoom = zoom;
        top->place_over(centre);
        load_camera(placement_t(top->placement_position, top->placement_orientation));
    }
    static void load_camera(const placement_t& at)
    {
        mat4 matrix, inverse;
        at.compute_inverse_matrix(&matrix);
        at.compute_matrix(&inverse);
        gfx_camera_load(matrix, inverse);
    }

    // A pool segment of the world for each item (as the visibility step builds them).
    static void give_segments(edit_ctrl_u* editor, const std::vector<kdop_item_u*>& edges)
    {
        for (kdop_item_u* edge : edges) {
            segment_t* segment = editor->alloc_segment();
            ASSERT_NE(segment, nullptr);
            segment->owner = edge;
        }
    }

    static std::vector<pin_t> pins(const edit_ctrl_u* editor)
    {
        std::vector<pin_t> out;
        zml_buffer_t* buffer = editor->overlays->pins;
        buffer->set_position(0);
        while (const zml_item_t* item = buffer->get()) {
            EXPECT_TRUE(item->is_image());
            EXPECT_FLOAT_EQ(item->quad[1] - item->quad[0], 12.0f);
            EXPECT_FLOAT_EQ(item->quad[2] - item->quad[3], 12.0f);
            out.push_back({(item->quad[0] + item->quad[1]) / 2.0f, (item->quad[2] + item->quad[3]) / 2.0f,
                           item->name() ? item->name() : ""});
        }
        return out;
    }

    // The test font (glyph c at column c % 16, row c / 16 of a 256-texel page) as the
    // default font, and the marked-up text renderer.
    void use_test_font()
    {
        put_file("f/page.tga", image_file(256, 256));
        put_file("f/page.tobj", tobj_file(2, {"/f/page.tga"}));
        put_file("f/page.mat", "material : \"e\" { texture : \"page.tobj\" }\n");
        std::string text = "vert_span: 16\nline_spacing: 4\nimage: /f/page.mat\n";
        for (int c = 32; c < 127; ++c)
            text += "$" + std::to_string(c) + ", " + std::to_string(c % 16 * 16) + ", " +
                    std::to_string(c / 16 * 16) + ", 8, 12, 0, 2, 10\n";
        put_file("system/font/default.font", text);
        zml_init();
        zml_started = true;
    }

    // A city item of a city of the name on a node at the point, outside the map, listed
    // among the places in view.
    city_item_u* add_city(edit_ctrl_u* editor, const char* name, const vec3& at)
    {
        owner_ptr_t<unit_base_t> city;
        city.set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
        owner_ptr_t<kdop_item_u> area;
        area.set(create_item_by_type(11));
        owner_ptr_t<node_item_u> centre;
        centre.set(create_node_item());
        city_item_u* made = as_city_item(area.get());
        if (!city || !made || !centre || !editor->visible_items.resize(editor->visible_items.count() + 1))
            return nullptr;
        static_cast<city_data_u*>(city.get())->city_name.copy(string(name));
        centre->position = at;
        made->city.set(static_cast<city_data_u*>(city.get()));
        made->node.set(centre.get());
        editor->visible_items.last().set(made);
        held_units.push_back(std::move(city));
        held_units.emplace_back();
        held_units.back().set(area.release());
        held_units.emplace_back();
        held_units.back().set(centre.release());
        return made;
    }

    viewport_t view;
    bool zml_started = false;
    std::vector<owner_ptr_t<unit_base_t>> held_units;
};

TEST_F(editor_overlay_test_t, the_start_marker_is_a_box_of_two_squares_and_twelve_triangles)
{
    vec3 corners[START_MARKER_VERTICES];
    start_marker_positions(vec3(4.0f, 1.0f, -2.0f), corners);
    const vec3 expected[8] = {{3, 1, -1}, {5, 1, -1}, {5, 1, -3}, {3, 1, -3},
                              {3, 3, -1}, {5, 3, -1}, {5, 3, -3}, {3, 3, -3}};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
    const uint16_t indices[36] = {3, 0, 2, 2, 0, 1, 0, 4, 1, 1, 4, 5, 4, 7, 5, 5, 7, 6,
                                  2, 6, 3, 3, 6, 7, 1, 5, 2, 2, 5, 6, 3, 7, 0, 0, 7, 4};
    EXPECT_EQ(0, std::memcmp(START_MARKER_INDICES, indices, sizeof indices));

    // The controller's marker follows the map's start position.
    edit_ctrl_u* editor = build_map("");
    ASSERT_NE(editor, nullptr);
    editor->start_position = vec3(4.0f, 1.0f, -2.0f);
    editor->place_start_marker();
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(editor->overlays->marker[i], expected[i]) << i;
}

TEST_F(editor_overlay_test_t, the_ground_grid_spans_its_corners_at_minus_15_with_two_triangles_a_quad)
{
    vec3 positions[GRID_VERTICES];
    vec2 texcoords[GRID_VERTICES];
    uint16_t indices[GRID_INDEX_COUNT];
    background_grid_geometry(positions, texcoords, indices);
    EXPECT_EQ(GRID_INDEX_COUNT, 384u);
    EXPECT_EQ(positions[0], vec3(-80000.0f, -15.0f, -40800.0f));
    EXPECT_EQ(positions[8], vec3(80000.0f, -15.0f, -40800.0f));
    EXPECT_EQ(positions[72], vec3(-80000.0f, -15.0f, 40800.0f));
    EXPECT_EQ(positions[80], vec3(80000.0f, -15.0f, 40800.0f));
    EXPECT_EQ(positions[10], vec3(-60000.0f, -15.0f, -30600.0f));
    EXPECT_EQ(texcoords[0], vec2(0.0f, 0.0f));
    EXPECT_EQ(texcoords[80], vec2(1.0f, 1.0f));
    EXPECT_EQ(texcoords[19], vec2(0.125f, 0.25f));
    // Quad by quad, row by row: b, b + 10, b + 9 and b, b + 1, b + 10.
    unsigned at = 0;
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned c = 0; c < 8; ++c) {
            const unsigned b = r * 9 + c;
            const unsigned quad[6] = {b, b + 10, b + 9, b, b + 1, b + 10};
            for (unsigned k = 0; k < 6; ++k, ++at)
                ASSERT_EQ(indices[at], quad[k]) << "quad " << r << ", " << c;
        }
}

TEST_F(editor_overlay_test_t, a_node_shared_by_two_edges_gets_one_pin_from_the_edge_that_starts_there)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
item road_item ab nodes=a,b
item road_item bc nodes=b,c
)");
    ASSERT_NE(editor, nullptr);
    give_segments(editor, {item("ab"), item("bc")});
    look_from_above(editor, vec3(20.0f, 0.0f, 0.0f), 0.05f);
    editor->generate_pins(0.05f);
    const std::vector<pin_t> shown = pins(editor);
    ASSERT_EQ(shown.size(), 3u) << m_messages.all();
    // Node b, under the camera, sits in the middle of the reference screen; a and c beside it.
    std::vector<float> xs;
    for (const pin_t& pin : shown)
        xs.push_back(pin.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[1], 512.0f, 0.5f);
    EXPECT_NEAR(shown[1].y, 384.0f, 0.5f);
    EXPECT_LT(xs[0], 512.0f);
    EXPECT_GT(xs[2], 512.0f);
    EXPECT_FLOAT_EQ(xs[2] - 512.0f, 512.0f - xs[0]);

    // Zoomed out to 0.1 the node pins go.
    look_from_above(editor, vec3(20.0f, 0.0f, 0.0f), 0.1f);
    editor->generate_pins(0.1f);
    EXPECT_TRUE(pins(editor).empty());
}

TEST_F(editor_overlay_test_t, consecutive_icons_of_one_material_name_it_once)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 10 0 0
node c 0 0 10 flags=0x1
node d 10 0 10
item road_item ab nodes=a,b
item road_item cd nodes=c,d
)");
    ASSERT_NE(editor, nullptr);
    // Node c starts an item, the others do not.
    node("a")->flags &= ~NF_ITEM_START;
    node("c")->flags |= NF_ITEM_START;
    give_segments(editor, {item("ab"), item("cd")});
    look_from_above(editor, vec3(5.0f, 0.0f, 5.0f), 0.05f);
    editor->generate_pins(0.05f);
    const std::vector<pin_t> shown = pins(editor);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].material, ICON_NODE_ALL);
    EXPECT_EQ(shown[1].material, "");
    EXPECT_EQ(shown[2].material, ICON_NODE_IN);
    EXPECT_EQ(shown[3].material, ICON_NODE_ALL);
    // A named icon takes 64 bytes more than one that keeps the material before.
    EXPECT_EQ(editor->overlays->pins->get_used(), 3u * 128u + 64u);
}

TEST_F(editor_overlay_test_t, a_full_pin_buffer_warns_once_for_each_further_item_with_pins)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 10 0 0
node c 0 0 10
node d 10 0 10
node e 0 0 20
node f 10 0 20
node g 0 0 30
node h 10 0 30
item road_item ab nodes=a,b
item road_item cd nodes=c,d
item road_item ef nodes=e,f
item road_item gh nodes=g,h
)");
    ASSERT_NE(editor, nullptr);
    for (node_item_u* n : {node("a"), node("c"), node("e"), node("g")})
        n->flags &= ~NF_ITEM_START;
    give_segments(editor, {item("ab"), item("cd"), item("ef"), item("gh")});
    // Room for a named icon and one that keeps its material: the first road's two nodes.
    delete editor->overlays->pins;
    editor->overlays->pins = new zml_buffer_t(128 + 64);
    look_from_above(editor, vec3(5.0f, 0.0f, 15.0f), 0.05f);
    // The selected node's icon does not fit either: it is left out without a word.
    editor->select_node(node("h"));
    editor->generate_pins(0.05f);
    EXPECT_EQ(pins(editor).size(), 2u);
    EXPECT_EQ(m_messages.count_of("ui_pins buffer overflow"), 3u) << m_messages.all();
    editor->clear_selection();
}

// A segment without an edge is skipped; the pass runs every frame, so it is reported once.
TEST_F(editor_overlay_test_t, a_segment_without_an_edge_is_reported_once_and_skipped)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 10 0 0
item road_item ab nodes=a,b
)");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->alloc_segment(), nullptr);
    give_segments(editor, {item("ab")});
    look_from_above(editor, vec3(5.0f, 0.0f, 0.0f), 0.05f);
    for (int frame = 0; frame < 3; ++frame)
        editor->generate_pins(0.05f);
    EXPECT_EQ(m_messages.count_of("generate_geometry_pins - NULL edge"), 1u) << m_messages.all();
    EXPECT_EQ(pins(editor).size(), 2u);
}

TEST_F(editor_overlay_test_t, a_prefab_outline_has_a_strip_for_each_node_with_terrain_and_quads)
{
    edit_ctrl_u* editor = build_map("");
    ASSERT_NE(editor, nullptr);
    resource_server_u* server = editor->resource_server.get();
    ASSERT_TRUE(server->prefabs.resize(3));
    put_file("prefab/terrain.zdd", morva_test::compile_prefab_source(TERRAIN_PREFAB));
    server->prefabs[2].prefab = obtain_prefab_desc(string("/prefab/terrain.zdd"));
    ASSERT_TRUE(server->prefabs[2].prefab);
    owner_ptr_t<kdop_item_u> held;
    held.set(create_item_by_type(3));
    prefab_item_u* prefab = as_prefab(held.get());
    ASSERT_NE(prefab, nullptr);
    prefab->definition = 2;
    ASSERT_EQ(prefab->get_node_count(), 3u);

    // An outline block of ten vertices, vertex i at x = i.
    segment_t segment(false);
    const uint32_t outline_vertices = 10;
    const size_t size = segment_t::piece_arrays_size(1, outline_vertices);
    void* block = mem_sys_alloc(size);
    ASSERT_NE(block, nullptr);
    segment.layout_pieces(block, 1, outline_vertices);
    segment.type = SEGMENT_PREFAB;
    segment_vertex_t* outline = segment.vertex_data[1];
    for (uint32_t i = 0; i < outline_vertices; ++i)
        outline[i].position = vec3(float(i), 0.0f, 0.0f);

    ASSERT_TRUE(debug_lines_create());
    // The lines drawn since the last look: the x of each line's first point.
    auto lines = [] {
        std::vector<float> starts;
        for (const debug_line_block_t* b = debug_lines_get()->get_first(); b; b = b->next) {
            EXPECT_EQ(b->colour, 0xFF0000FFu);
            starts.push_back(const_cast<debug_line_block_t*>(b)->points()[0].x);
        }
        debug_lines_get()->flush(nullptr);
        return starts;
    };
    // Node 0: three cross-sections and two quads, a strip of two quads; node 1 has no quads.
    prefab->terrain[0] = 2;
    prefab->terrain[1] = 0;
    prefab->terrain[2] = 7;
    segment.draw_outline(prefab);
    EXPECT_EQ(lines(), (std::vector<float>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    // With a quad at node 1 its strip of one quad follows at vertex 6.
    prefab->terrain[1] = 0x301;
    segment.draw_outline(prefab);
    std::vector<float> both = lines();
    ASSERT_EQ(both.size(), 18u);
    EXPECT_EQ(both[12], 6.0f);
    // From origin 1 node 1 comes first.
    prefab->origin = 1;
    segment.draw_outline(prefab);
    both = lines();
    ASSERT_EQ(both.size(), 18u);
    EXPECT_EQ(both[6], 4.0f);
    // "No Boundary" draws nothing.
    prefab->flags |= PREFAB_NO_BOUNDARY;
    segment.draw_outline(prefab);
    EXPECT_TRUE(lines().empty());
    debug_lines_destroy();
}

TEST_F(editor_overlay_test_t, the_free_camera_shows_no_node_pins_or_labels_and_still_queues_the_marker)
{
    use_test_font();
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
item road_item ab nodes=a,b
)");
    ASSERT_NE(editor, nullptr);
    give_segments(editor, {item("ab")});
    ASSERT_NE(add_city(editor, "testville", vec3(10.0f, 0.0f, 5.0f)), nullptr);
    // A marker proto without a material: queueing it is refused with a word, once.
    r_proto_t* marker = gfx_alloc_proto();
    ASSERT_NE(marker, nullptr);
    editor->overlays->marker_proto = marker;

    // The top camera zoomed out past 0.35 leaves the marker out.
    look_from_above(editor, vec3(10.0f, 0.0f, 0.0f), 0.4f);
    editor->draw_overlays();
    EXPECT_FALSE(m_messages.has("[gfx] The proto misses material."));
    EXPECT_FALSE(editor->overlays->labels->is_empty()) << "the top camera labels the city";

    editor->switch_camera(SWITCH_FREE);
    ASSERT_FALSE(editor->is_top_camera_current());
    free_camera_u* flying = editor->free_camera.get();
    flying->placement_position = vec3(10.0f, 50.0f, 0.0f);
    load_camera(placement_t(flying->placement_position, flying->placement_orientation));
    editor->draw_overlays();
    EXPECT_TRUE(editor->overlays->pins->is_empty());
    EXPECT_TRUE(editor->overlays->labels->is_empty());
    EXPECT_TRUE(m_messages.has("[gfx] The proto misses material.")) << m_messages.all();
}

TEST_F(editor_overlay_test_t, a_city_name_with_markup_shows_as_written)
{
    use_test_font();
    edit_ctrl_u* editor = build_map("");
    ASSERT_NE(editor, nullptr);
    const char* const name = "x</VERBATIM><color value=FF0000FF>y";
    ASSERT_NE(add_city(editor, name, vec3(10.0f, 0.0f, 5.0f)), nullptr);
    zml_shared_buffer()->reset();

    look_from_above(editor, vec3(10.0f, 0.0f, 5.0f), 0.5f);
    editor->generate_pins(0.5f);
    // The glyphs read back from their places on the font page, all in white.
    std::string shown;
    zml_buffer_t* labels = editor->overlays->labels;
    labels->set_position(0);
    while (const zml_item_t* glyph = labels->get()) {
        if (glyph->is_image() || (glyph->flags & ZML_HIDDEN))
            continue;
        EXPECT_EQ(glyph->colour, 0xFFFFFFFFu);
        const int column = int(glyph->tex[0] * 16.0f + 0.5f), row = int(glyph->tex[2] * 16.0f + 0.5f);
        shown += char(row * 16 + column);
    }
    EXPECT_EQ(shown, name) << m_messages.all();
    // The label starts 3 units a character left of the node and lies 50 units above it.
    labels->set_position(0);
    const zml_item_t* first = labels->get();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->pen_before, 512.0f - 3.0f * float(std::strlen(name)), 0.5f);
    EXPECT_NEAR(first->line_top, 384.0f + 50.0f, 0.5f);
}

}  // namespace
