// test support: model instances and objects in the real host with the game's effects on a recording context, and small skinned models
#pragma once
#include <string>
#include <vector>

#include "game/models/model_desc.h"
#include "game/models/model_inst.h"
#include "game/models/model_object.h"
#include "tests/game/models/model_test_fixture.h"
#include "tests/game/scene/recording_context.h"

// The model fixture, plus the game module's binding of the host, the shader library
// started as the module starts it, the loaders of effects, texture states and texture
// objects, and one effect "kiv.test" of the class kivq_untextured set up on a recording
// context, so that drawn protos land in the library's queues.
class model_scene_fixture_t : public model_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the model as /model/<name>/<name> with every material of its looks on the
    // test effect, and obtains the descriptor.
    morva::resource_tie_t<morva::model_desc_u> load(const std::string& name, const morva::modelc::model_t& model);
    // The protos waiting in the library's queues; flush empties them.
    unsigned queued() const;
    bool is_queued(morva::r_proto_t* proto) const;
    void flush();

    // A model with one bone "root" at the origin and one box piece at (1, 0, 0) that
    // follows it, in part "body".
    static morva::modelc::model_t skinned_model();
    // An animation of bone 0 with one key per rotation (yaw in degrees), each lasting
    // the given seconds; root_steps adds that root translation to every key.
    static morva::modelc::anim_t turn_anim(const std::string& name, std::vector<float> yaws, float seconds = 1.0f,
                                           morva::modelc::vec3f root_step = {0, 0, 0});

    morva_test::game_recording_context_t rc;
};
