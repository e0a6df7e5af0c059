// test support: the game's effects in the real host's resource manager, drawn through a recording context
#pragma once
#include <string>
#include <vector>

#include "game/scene/effect_packets.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/scene/game_packets.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/render/mm_test_host.h"

// The shader library started as the game module starts it (queues, the dry classes, the
// game's classes and cvar), the resource loaders of effects and materials, and one proto
// with a full packet array of the game (camera, model, fog, sun, truck, paint, texture
// coordinates).
class game_effect_test_t : public mm_fixture_t, protected game_packets_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // An effect of the class, written as "/effect/<folder>/test/<name>.rfx" with one pass
    // of the pass name for each of the paths 1, 3 and 5, and set up for the path.
    morva::effect_u* make_effect(const std::string& name, const char* effect_class, uint32_t flags,
                                 morva::gfx_path_t path, const char* pass = "default", const char* folder = "kivq");
    // The names a pass bound: attributes, vertex uniforms, fragment uniforms, samplers.
    struct bound_t {
        std::vector<std::string> attributes, vertex, fragment, samplers;
    };
    bound_t bound(morva::effect_pass_u* pass);
    // A material "/m/<name>.mat" of the effect with the extra lines, given to the proto.
    void use_material(const std::string& name, const std::string& effect, const std::string& lines = "");
    // Files the proto and draws every queue of the library.
    void draw();

    morva_test::game_recording_context_t rc;
    morva::r_packet_t packet{};
    morva::r_proto_t proto{};

};
