// effects, the effect manager and render queues: from description files to the calls a context receives
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/mvshared/render/effect_test_classes.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/mvshared/render/recording_context.h"
#include "tests/mvshared/render/tobj_test_files.h"

namespace morva {
// Global, so entries would carry over from one test to the next; TearDown flushes it because a
// queued entry points at a proto that ends with its fixture.
r_queue_t test_effect_queue;
// The address of this array matters as well as its values: the fibre test compares the pointer
// handed to set_uniform with it.
float test_tint[4] = {1, 0.5f, 0.25f, 1};

// The unit classes named in the description files. SetUp registers their descriptors with the
// bank, since an effect whose class the bank lacks cannot be created.
MV_UNIT_DEFINE(test_pass_u)
MV_UNIT_DEFINE(test_effect_u)
MV_UNIT_DEFINE(test_effect_noqueue_u)
}  // namespace morva

using namespace morva;

namespace {

// Builds a description with one technique and one pass. The arguments vary what the tests need:
// the class to create, the path the technique is meant for (arb2 matches the path 5 given to
// r_effect_init), and the texture state, where an empty name gives a pass without one.
std::string rfx_file(const char* effect_class, const char* path = "arb2", const char* texture_setup = "/fx/e.ts")
{
    // The first operand must be a std::string, because two char pointers cannot be added. The text
    // names the effect "e" whatever file it is written to, so a lookup of "f" or "g.name" that
    // succeeds shows that the file name decides.
    return std::string("effect \"e\" { render { class : \"") + effect_class +
           "\" technique_count : 1\n technique { predicate { path : " + path +
           " } pass_count : 1\n  pass { class : \"test_pass\" state_setup : \"\" texture_setup : \"" + texture_setup +
           "\" vertex_setup : \"\" fragment_setup : \"/fx/e.fp\" } } } }\n";
}

// Vertex data of the tests: fibre 0 in one packet, fibres 0 and 2 in another.
uintptr_t fibre_word = 0x1000;
// Gives the address of the packet's first producer word, so the stream data a test sees is the
// value stored there, 0x1000 for the fixture's packet. Fibres 0 and 2 share this accessor and so
// read the same word.
uintptr_t* fibre_accessor(uintptr_t*, r_packet_t* packet)
{
    return &packet->producer[0];
}
uint32_t three(r_packet_t*)
{
    return 3;
}
// Only fibre 0 is filled in. The remaining fibres are zero-initialised, which is how a packet says
// that it lacks them.
const r_packet_layout_t position_layout = {{{&packet_float3, fibre_accessor}}, three};
r_packet_layout_t make_both_layout()
{
    // The empty braces matter: fibre 1 lies between the two that are set and has to stay null.
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, fibre_accessor};
    layout.fibres[2] = {&packet_float3, fibre_accessor};
    layout.count = three;
    return layout;
}
const r_packet_layout_t both_layout = make_both_layout();

// Prepares one complete chain of files and a proto ready to draw. A test registers the folder,
// starts the effects with a context and gives the proto its material; those steps are left to the
// tests because several check what happens without them.
class effect_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        // Registration comes before any .rfx is loaded, as effect and pass classes are looked up
        // by name while the description is turned into units.
        for (const unit_descriptor_t* type : {&test_pass_u::unit_descriptor, &test_effect_u::unit_descriptor,
                                              &test_effect_noqueue_u::unit_descriptor})
            bank->register_class(*type);
        for (resource_loader_t* loader : {&mat_loader, &tobj_loader, &rfx_loader, &ts_loader})
            add_loader(loader);
        // The names the context answers for. A test that draws through another context has to copy
        // this list before r_effect_init, as the fibre test does.
        rc.known_names = {"position", "normal", "mvp", "tint", "diffuse_map"};
        // The files refer to each other: x.mat asks for effect "e" and puts a.tobj, relative to
        // its own folder, in texture 1; a.tobj names a.tga; e.rfx names e.fp and e.ts; and e.ts
        // binds diffuse_map to texture 1 of the material.
        write_file("fx/e.rfx", rfx_file("test_effect"));
        write_file("fx/e.fp", "fragment program");
        write_file("fx/e.ts", "diffuse_map : material.texture[1]\n");
        write_file("m/a.tga", image_file(4, 4));
        write_file("m/a.tobj", tobj_file(2, {"/m/a.tga"}));
        write_file("m/x.mat", "material : \"e\" {\n texture[1] : \"a.tobj\"\n}\n");
        camera = static_cast<pp_camera_u*>(usystem->create_unit(pp_camera_u::unit_descriptor));
        // The reference taken here is given back by release_owned in TearDown.
        camera->add_ref();
        params.append(camera);
        packet.vertex_layout = &position_layout;
        packet.producer[0] = fibre_word;
        // Packet and proto are members, not heap objects, and start with one reference that stands
        // for the fixture. The queue tests count from it: 2 after one queueing, 3 after two.
        packet.ref_count = 1;
        proto.ref_count = 1;
        proto.params = &params;
        proto.set_vpacket(0, &packet);
    }
    void TearDown() override
    {
        // The queue lets go of the proto before the proto is freed, and the base fixture goes last
        // because the camera was made by its unit system.
        test_effect_queue.flush();
        proto.free();
        camera->release_owned();
        mm_fixture_t::TearDown();
    }
    // Gives the proto the material, loaded through the manager.
    void use_material(const char* name)
    {
        resource_tie_t<material_u> tie = get_material(string(name));
        // A fatal assertion in a helper returns from the helper only. The calling test runs on
        // with no material set, so its later checks fail as well.
        ASSERT_TRUE(tie) << messages.all();
        proto.set_material(tie.get());
    }
    // The calls of the context, without the ones recorded before.
    std::vector<std::string> drawn()
    {
        // Copied before the clear, so the next call of drawn() starts from an empty record.
        std::vector<std::string> calls = rc.calls;
        rc.calls.clear();
        return calls;
    }

    // Each loader ties a file suffix to the unit class made for it. As members they outlast
    // TearDown, so the addresses given to add_loader stay valid while the base fixture shuts down.
    resource_loader_t mat_loader{".mat", &material_u::unit_descriptor};
    resource_loader_t tobj_loader{".tobj", &r_texobj_u::unit_descriptor};
    resource_loader_t rfx_loader{".rfx", &rfx_u::unit_descriptor};
    resource_loader_t ts_loader{".ts", &t_state_u::unit_descriptor};
    recording_context_t rc;
    pp_camera_u* camera = nullptr;
    // The proto keeps the address of this array, so a test that changes a slot changes what the
    // next parametrize call reads.
    array_dyn_t<parameter_packet_u*> params;
    r_packet_t packet;
    // The braces zero the flags and the packet slots; SetUp then fills in only what a draw needs.
    r_proto_t proto{};
};

// Follows one proto from queueing to flushing. The call list is compared as a whole, so an
// additional, missing or moved call fails the test.
TEST_F(effect_test_t, a_queued_proto_is_drawn_in_the_pass_call_order)
{
    r_effect_register_directory(string("/fx"));
    // Path 5 is ARB2, which the predicate in e.rfx accepts; with another path the effect would
    // have no pass to draw.
    r_effect_init(&rc, 5);
    use_material("/m/x.mat");
    gfx_queue_proto(&proto);
    ASSERT_EQ(test_effect_queue.get_array().count(), 1u) << messages.all();
    // One reference of the fixture and one of the queue.
    EXPECT_EQ(proto.ref_count, 2);
    EXPECT_TRUE(proto.flags & R_PROTO_QUEUED);
    // Drops what was recorded while the effect was being set up, leaving the calls of the render
    // alone.
    rc.calls.clear();
    gfx_queue_render(&rc, &test_effect_queue);
    // The vertex side (shader, streams, indices, uniform) is set before the fragment side, and the
    // state is committed directly before the draw.
    const std::vector<std::string> expected = {
        "prepare_state:0",   "vertex_shader:0",   "vertex_stream:3", "index_stream:0",
        "set_uniform:62",    "fragment_shader:1", "set_uniform:33",  "gfx_render_state:0",
        "sampler_texture:4", "commit_state:0",    "draw:0",
    };
    EXPECT_EQ(drawn(), expected) << messages.all();
    // Rendering leaves the entries in the queue. The flush removes them, returns the queue's
    // reference and clears the queued flag.
    gfx_queue_flush(&test_effect_queue);
    EXPECT_EQ(test_effect_queue.get_array().count(), 0u);
    EXPECT_EQ(proto.ref_count, 1);
    EXPECT_FALSE(proto.flags & R_PROTO_QUEUED);
    r_effect_shutdown();
}

// Records the streams and uniforms of a draw.
class stream_context_t : public recording_context_t {
public:
    // A copy of the struct, so it can be read after the call has returned. Each draw overwrites
    // it, and the tests see the latest one.
    r_vertex_streams_t streams{};
    // Addresses, not values: the tests check where a uniform is read from.
    std::vector<const void*> uniforms;
    void vertex_stream(const r_vertex_streams_t* s) override
    {
        // The base call keeps the ordinary call list complete.
        recording_context_t::vertex_stream(s);
        streams = *s;
    }
    void set_uniform(c_item_t* shader, uint32_t kind, int32_t location, const void* values) override
    {
        recording_context_t::set_uniform(shader, kind, location, values);
        uniforms.push_back(values);
    }
};

// Calls the pass directly, without the queue, to look at how streams and uniforms are gathered
// from the proto.
TEST_F(effect_test_t, fibres_come_from_packet_one_first_and_a_missing_one_is_warned_once)
{
    stream_context_t sc;
    sc.known_names = rc.known_names;
    r_effect_register_directory(string("/fx"));
    r_effect_init(&sc, 5);
    use_material("/m/x.mat");
    effect_pass_u* pass = get_material(string("/m/x.mat"))->get_material()->get_effect()->get_passes().get(0);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->get_attributes().count(), 2u);  // position and normal

    // Packet 0 has fibre 0 only: normal is missing, warned once, and not counted.
    for (int i = 0; i < 2; ++i)
        pass->vertex_state_parametrize(&sc, &proto);
    // Two runs, one warning. The message names the material so that the faulty asset can be found.
    EXPECT_EQ(messages.count_of("The proto did not provided vertex attribute fibre 2 (material '/m/x.mat')"), 1u);
    EXPECT_EQ(sc.streams.stream_count, 1u);
    // The word behind producer[0] of packet 0, reached through the accessor.
    EXPECT_EQ(sc.streams.streams[0].data, fibre_word);
    EXPECT_EQ(sc.streams.vertex_count, 3u);
    // Camera matrix by packet offset, tint by address.
    ASSERT_EQ(sc.uniforms.size(), 2u);
    // The two runs left two entries, one vertex uniform each. The pointer leads straight into the
    // camera unit, without a copy.
    EXPECT_EQ(sc.uniforms[0], &camera->matrix);

    // Packet 1 with both fibres serves both.
    r_packet_t second;
    // This packet has a different word in producer[0], so the data tells which packet a stream
    // came from.
    second.vertex_layout = &both_layout;
    second.producer[0] = 0x2000;
    proto.set_vpacket(1, &second);
    pass->vertex_state_parametrize(&sc, &proto);
    EXPECT_EQ(sc.streams.stream_count, 2u);
    // Packet 0 still offers 0x1000 for this fibre, yet packet 1 is asked first and wins.
    EXPECT_EQ(sc.streams.streams[0].data, 0x2000u);
    EXPECT_EQ(sc.streams.streams[1].location, 1u);
    // The second packet is a local that ends with this test, while the proto lives until TearDown;
    // the slot must not point at it by then.
    proto.vpacket[1] = nullptr;

    pass->fragment_state_parametrize(&sc, &proto);
    EXPECT_EQ(sc.uniforms.back(), test_tint);

    // An empty parameter packet slot has no values: its uniform is skipped.
    params[0] = nullptr;
    sc.uniforms.clear();
    // The slot still exists but is null, so the camera matrix has no source. The call must neither
    // crash nor send a uniform.
    pass->vertex_state_parametrize(&sc, &proto);
    EXPECT_TRUE(sc.uniforms.empty());
    params[0] = camera;
    r_effect_shutdown();
}

TEST_F(effect_test_t, bindings_outside_the_material_and_a_missing_texture_state_bind_nothing)
{
    // Both indices lie past what a material holds: texture 8 and normalmap 3 are already refused
    // by the material parser. The state file still loads, and the limits show only when a binding
    // is resolved.
    write_file("fx/big.ts", "diffuse_map : material.texture[9]\nbump_map : material.normalmap[3]\n"
                            "plain_map : material.texture[1]\n");
    // Replaces the description from SetUp. It has to happen before the folder is registered and
    // the effect made from it.
    write_file("fx/e.rfx", rfx_file("test_effect", "arb2", ""));
    r_effect_register_directory(string("/fx"));
    r_effect_init(&rc, 5);
    use_material("/m/x.mat");
    c_item_ptr_t state_item;
    state_item.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/fx/big.ts"), nullptr, 0));
    ASSERT_TRUE(state_item) << messages.all();
    // The cast holds because the fixture's loader makes a t_state_u for every .ts file.
    t_state_u* state = static_cast<t_state_u*>(state_item->unit);
    // Bindings are numbered in the order of the file's lines, so 0 and 1 are the ones out of range
    // and 2 is plain_map.
    EXPECT_EQ(state->resolve_binding(&proto, 0), nullptr);
    EXPECT_EQ(state->resolve_binding(&proto, 1), nullptr);
    ASSERT_NE(state->resolve_binding(&proto, 2), nullptr);
    EXPECT_STREQ(state->resolve_binding(&proto, 2)->get_name(), "/m/a.tobj");

    // A pass without a texture state draws without samplers.
    gfx_queue_proto(&proto);
    rc.calls.clear();
    gfx_queue_render(&rc, &test_effect_queue);
    std::vector<std::string> calls = drawn();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "draw:0"), 1);
    // rfind with position 0 matches only at the start, so a result of 0 would mean that the call
    // is a sampler_texture.
    for (const std::string& call : calls)
        EXPECT_NE(call.rfind("sampler_texture", 0), 0u) << call;
    r_effect_shutdown();
}

// Goes through the reasons for turning a proto away, in this order: null proto, no material, no
// effect, no passes, no queue. There is no context at first, so the effects made before
// r_effect_init have no passes.
TEST_F(effect_test_t, refusals_are_reported_once_and_passless_effects_dropped_silently)
{
    r_effect_register_directory(string("/fx"));
    gfx_queue_proto(nullptr);
    EXPECT_TRUE(messages.has("[gfx] Attempt to queue NULL proto."));

    gfx_queue_proto(&proto);  // no material
    gfx_queue_proto(&proto);
    EXPECT_EQ(messages.count_of("[gfx] The proto misses material."), 1u);

    // A material whose effect cannot be created.
    write_file("m/none.mat", "material : \"nothing\" { }\n");
    // A fresh proto for this case. It is a local and is freed before it goes out of scope.
    r_proto_t other{};
    other.ref_count = 1;
    other.params = &params;
    other.set_material(get_material(string("/m/none.mat")).get());
    gfx_queue_proto(&other);
    gfx_queue_proto(&other);
    EXPECT_EQ(messages.count_of("[gfx] The proto has no effect assigned."), 1u);
    EXPECT_TRUE(messages.has("[/m/none.mat] can't create effect 'nothing'"));
    other.free();

    // Without a context the effect has no passes: dropped without a message.
    messages.entries.clear();
    use_material("/m/x.mat");
    gfx_queue_proto(&proto);
    // Having no passes does not keep this effect out, as it has a queue. The silent drop concerns
    // the next one, which has neither passes nor a queue.
    EXPECT_EQ(test_effect_queue.get_array().count(), 1u);  // the test effect has a queue
    gfx_queue_flush(&test_effect_queue);
    write_file("fx/q.rfx", rfx_file("test_effect_noqueue"));
    write_file("m/q.mat", "material : \"q\" { }\n");
    // The folder was registered before q.rfx was written, so the new name is found only after a
    // rescan.
    r_effect_rescan();
    r_proto_t third{};
    third.ref_count = 1;
    third.params = &params;
    third.set_material(get_material(string("/m/q.mat")).get());
    gfx_queue_proto(&third);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
    // With passes, an effect without a queue is refused once.
    r_effect_init(&rc, 5);
    // The same proto as before, but the context has given its effect a pass, so the lack of a
    // queue is now reported.
    gfx_queue_proto(&third);
    gfx_queue_proto(&third);
    EXPECT_EQ(messages.count_of("[gfx] The proto has effect without a rendering queue."), 1u);
    third.free();
    r_effect_shutdown();
}

// The queue does not look for duplicates: a proto queued twice has two entries and two references.
TEST_F(effect_test_t, queueing_twice_counts_twice_and_rendering_twice_draws_twice)
{
    r_effect_register_directory(string("/fx"));
    r_effect_init(&rc, 5);
    use_material("/m/x.mat");
    gfx_queue_proto(&proto);
    gfx_queue_proto(&proto);
    EXPECT_EQ(proto.ref_count, 3);
    rc.calls.clear();
    gfx_queue_render(&rc, &test_effect_queue);
    gfx_queue_render(&rc, &test_effect_queue);
    size_t draws = 0;
    for (const std::string& call : rc.calls)
        draws += call.rfind("draw:", 0) == 0;
    // Two entries with one pass each, rendered twice: 2 * 2 = 4.
    EXPECT_EQ(draws, 4u);
    gfx_queue_flush(&test_effect_queue);
    // A flush of the empty queue must not take a reference again: 3 - 2 = 1, and it stays 1.
    gfx_queue_flush(&test_effect_queue);
    EXPECT_EQ(proto.ref_count, 1);
    r_effect_shutdown();
}

TEST_F(effect_test_t, a_technique_only_for_other_paths_leaves_no_passes)
{
    write_file("fx/e.rfx", rfx_file("test_effect", "nv4x"));
    r_effect_register_directory(string("/fx"));
    r_effect_init(&rc, 5);
    effect_u* effect = r_effect_get(string("e"));
    // A technique that does not fit the path is no failure to load. The effect exists and knows
    // its file; it merely has nothing to draw with.
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->get_passes().count(), 0u);
    EXPECT_STREQ(effect->get_rfx_name(), "/fx/e.rfx");
    r_effect_shutdown();
}

// The steps build on each other: each adds a file or folder and asks again, so their order is part
// of the test.
TEST_F(effect_test_t, the_manager_names_effects_after_their_files)
{
    EXPECT_EQ(r_effect_get(string("e")), nullptr);  // nothing registered yet
    EXPECT_TRUE(messages.has("[r_effect_man] Failed to create effect 'e'"));
    write_file("fx/bad.rfx", rfx_file("no_such_effect"));
    write_file("fx/abstract.rfx", rfx_file("effect"));
    r_effect_register_directory(string("/fx"));
    // An effect class the bank lacks, or an abstract one.
    EXPECT_EQ(r_effect_get(string("bad")), nullptr);
    EXPECT_TRUE(messages.has("[r_effect] failed to create effect unit (no_such_effect) from: /fx/bad.rfx"));
    EXPECT_EQ(r_effect_get(string("abstract")), nullptr);
    effect_u* first = r_effect_get(string("e"));
    ASSERT_NE(first, nullptr);
    // The name is accepted with or without the ".fx" ending and leads to the same unit.
    EXPECT_EQ(r_effect_get(string("e.fx")), first);
    // A folder registered later: the rescan keeps the unit made under the name.
    write_file("fx2/f.rfx", rfx_file("test_effect"));
    r_effect_register_directory(string("/fx2"));
    EXPECT_EQ(r_effect_get(string("e")), first);
    ASSERT_NE(r_effect_get(string("f")), nullptr);
    EXPECT_FALSE(messages.has("not unique", message_t::WARNING));
    // Effects in sub-folders of a registered folder are found under their file names.
    write_file("fx2/deep/er/g.name.rfx", rfx_file("test_effect"));
    r_effect_rescan();
    effect_u* deep = r_effect_get(string("g.name"));
    ASSERT_NE(deep, nullptr) << messages.all();
    // Only the last suffix is cut off, so a file name with a dot in it keeps its first part.
    EXPECT_STREQ(deep->get_rfx_name(), "/fx2/deep/er/g.name.rfx");
    // The same name in a later folder wins the name.
    write_file("fx2/e.rfx", rfx_file("test_effect"));
    r_effect_rescan();
    EXPECT_TRUE(messages.has("[r_effect] The effect name 'e.fx' is not unique.", message_t::WARNING)) << messages.all();
    // The name now leads to another unit, so it is looked up again; the earlier pointer stands for
    // the file in /fx.
    effect_u* later = r_effect_get(string("e"));
    ASSERT_NE(later, nullptr);
    EXPECT_STREQ(later->get_rfx_name(), "/fx2/e.rfx");
    // Passes come when a context is known, and go with it.
    r_effect_init(&rc, 5);
    EXPECT_EQ(r_effect_get_path(), 5);
    // This unit was made before the context was known and receives its pass from r_effect_init.
    EXPECT_EQ(later->get_passes().count(), 1u);
    r_effect_shutdown();
    EXPECT_EQ(later->get_passes().count(), 0u);
    EXPECT_EQ(r_effect_get_path(), 0);
}

TEST(shader_paths, descriptions_and_fixed_function_questions)
{
    EXPECT_STREQ(shd_path_description(1), "GL1X");
    EXPECT_STREQ(shd_path_description(5), "ARB2");
    EXPECT_STREQ(shd_path_description(22), "D3D9.X (SM30)");
    // Values just outside the known range of 1 to 22, and a negative one. An unknown path is
    // treated as fixed function in all three questions.
    for (gfx_path_t outside : {0, 23, -1}) {
        EXPECT_STREQ(shd_path_description(outside), "<unknown path>");
        EXPECT_TRUE(shd_uses_fixed_vertex_processing(outside));
        EXPECT_TRUE(shd_uses_fixed_fog_processing(outside));
        EXPECT_TRUE(shd_uses_fixed_path_texture_enables(outside));
    }
    // path: vertex, fog, texture enables
    struct case_t {
        // The three answers are independent, and the rows show it: path 8 is fixed for fog alone,
        // path 20 for texture enables alone, and path 4 for everything but the enables.
        gfx_path_t path;
        bool vertex, fog, enables;
    } cases[] = {{1, true, true, true}, {4, true, true, false}, {8, false, true, false}, {14, false, true, true},
                 {5, false, false, false}, {20, false, false, true}};
    for (const case_t& c : cases) {
        EXPECT_EQ(shd_uses_fixed_vertex_processing(c.path), c.vertex) << c.path;
        EXPECT_EQ(shd_uses_fixed_fog_processing(c.path), c.fog) << c.path;
        EXPECT_EQ(shd_uses_fixed_path_texture_enables(c.path), c.enables) << c.path;
    }
}

}  // namespace
