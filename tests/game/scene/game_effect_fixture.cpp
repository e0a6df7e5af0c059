// test support: the game's effects in the real host's resource manager, drawn through a recording context
#include "tests/game/scene/game_effect_fixture.h"

#include "game/scene/shaderlib.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_ptr.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;

namespace {

// Sets up the shader library on a unit system of its own and lets a test write an effect and a
// material as files, draw one proto with them and look at what reached the recording context.
// SetUp prepares the loaders, the queues and a packet that make_effect, use_material and draw then
// work with. A test calls make_effect before use_material, so that the effect exists when a
// material names it, and then draw. The context rc is shared by these steps: effects are
// initialised on it, draws go to it, and bound looks up its names.
resource_loader_t mat_loader(".mat", &material_u::unit_descriptor);
resource_loader_t tobj_loader(".tobj", &r_texobj_u::unit_descriptor);
resource_loader_t rfx_loader(".rfx", &rfx_u::unit_descriptor);
resource_loader_t ts_loader(".ts", &t_state_u::unit_descriptor);

// Every sampler name of the game's passes, bound to a texture slot of the material.
const char* const all_samplers =
    "texture : material.texture[0]\n"
    "texture_base : material.texture[0]\n"
    "texture_over : material.texture[1]\n"
    "texture_mask : material.texture[2]\n"
    "texture_spec : material.texture[3]\n"
    "texture_reflection : material.texture[4]\n"
    "texture_normal : material.texture[5]\n"
    "normcube : material.texture[6]\n";

// Returns the address of the packet's own word, which holds the vertex address, and leaves the
// scratch argument unused. Each fibre that uses it therefore reports the same address.
uintptr_t* vertex_words(uintptr_t*, r_packet_t* packet)
{
    return &packet->producer[0];
}
uint32_t four(r_packet_t*)
{
    return 4;
}
r_packet_layout_t make_layout()
{
    r_packet_layout_t layout = {};
    // The listed fibres share one format and one source, so a pass can bind any of them; the
    // others stay zero from the initialiser.
    for (unsigned fibre : {0u, 2u, 3u, 8u, 9u, 10u})
        layout.fibres[fibre] = {&packet_float3, vertex_words};
    layout.count = four;
    return layout;
}
const r_packet_layout_t every_fibre = make_layout();


}  // namespace

void game_effect_test_t::SetUp()
{
    mm_fixture_t::SetUp();
    game_bind_host(plat::dl_program());
    ASSERT_TRUE(common_create_usystem());
    // The loaders go in before the first fetch, since they tie the four file extensions to the
    // unit classes made from them.
    for (resource_loader_t* loader : {&mat_loader, &tobj_loader, &rfx_loader, &ts_loader})
        add_loader(loader);
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_TRUE(shaderlib_init());
    ASSERT_TRUE(shaderlib_register_units()) << messages.all();
    // These three files are named in the text that make_effect writes, so their paths have to
    // match it.
    write_file("fx/all.ts", all_samplers);
    write_file("fx/v.vp", "vertex program");
    write_file("fx/f.fp", "fragment program");

    make_packets(usystem, true);
    packet.vertex_layout = &every_fibre;
    // Nothing here puts data at this address, so the packet suits only a context that does not
    // read vertices.
    packet.producer[0] = 0x1000;
    // The packet and the proto belong to the fixture, and a count of one stands for that ownership
    // until TearDown.
    packet.ref_count = 1;
    proto.ref_count = 1;
    proto.params = &params;
    proto.set_vpacket(0, &packet);
}

void game_effect_test_t::TearDown()
{
    // A test that stopped early can leave the proto queued, so the queues are emptied before it is
    // freed. The proto then lets go of its material and packet while the unit classes are still
    // registered.
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            gfx_queue_flush(queue);
    proto.free();
    release_packets();
    shaderlib_unregister_units();
    shaderlib_free_queues();
    mm_fixture_t::TearDown();
    common_destroy_usystem();
}

// Writes an effect with three techniques that differ only in the path of their predicate, so the
// path argument decides which one applies. The arguments go into the text unescaped and must not
// contain quotes.
effect_u* game_effect_test_t::make_effect(const std::string& name, const char* effect_class, uint32_t flags,
                                          gfx_path_t path, const char* pass, const char* folder)
{
    std::string text = std::string("effect \"") + name + "\" { render { class : \"" + effect_class +
                       "\" flags : " + std::to_string(flags) + " technique_count : 3\n";
    for (const char* technique : {"arb", "arb1", "arb2"})
        text += std::string(" technique { predicate { path : ") + technique + " } pass_count : 1\n  pass { class : \"" +
                pass +
                "\" state_setup : \"\" texture_setup : \"/fx/all.ts\" vertex_setup : \"/fx/v.vp\" "
                "fragment_setup : \"/fx/f.fp\" } }\n";
    text += "} }\n";
    write_file(std::string("effect/") + folder + "/test/" + name + ".rfx", text);
    // The rescan comes first so that the new file is known, and the restart then brings the
    // effects up on the wanted path. A pointer returned by an earlier call predates this restart.
    r_effect_rescan();
    r_effect_shutdown();
    r_effect_init(&rc, path);
    return r_effect_get(string(name.c_str()));
}

game_effect_test_t::bound_t game_effect_test_t::bound(effect_pass_u* pass)
{
    bound_t out;
    auto name = [&](int32_t location) {
        // A location that is negative or past the end gives "?": with four names, both -1 and 4
        // do. An unbound entry thus stays visible in the result and keeps its place in the order.
        return location >= 0 && size_t(location) < rc.names.size() ? rc.names[size_t(location)] : std::string("?");
    };
    for (const effect_pass_u::attribute_binding_t& a : pass->get_attributes())
        out.attributes.push_back(name(a.location));
    for (const effect_pass_u::uniform_binding_t& u : pass->get_vertex_uniforms())
        out.vertex.push_back(name(u.location));
    for (const effect_pass_u::uniform_binding_t& u : pass->get_fragment_uniforms())
        out.fragment.push_back(name(u.location));
    for (const effect_pass_u::sampler_binding_t& s : pass->get_samplers())
        out.samplers.push_back(name(s.location));
    return out;
}

// The lines go into the braces as they are, so each needs its own newline.
void game_effect_test_t::use_material(const std::string& name, const std::string& effect, const std::string& lines)
{
    write_file("m/" + name + ".mat", "material : \"" + effect + "\" {\n" + lines + "}\n");
    resource_tie_t<material_u> tie = get_material(string(("/m/" + name + ".mat").c_str()));
    // A failure here ends only this function; the calling test runs on unless it checks for fatal
    // failures.
    ASSERT_TRUE(tie) << messages.all();
    proto.set_material(tie.get());
}

// Queues the proto anew on each call, because the flush that ends the previous draw empties the
// queues.
void game_effect_test_t::draw()
{
    gfx_queue_proto(&proto);
    shaderlib_queue_render_and_flush(&rc);
}
