// test support: an effect and a pass class as a game would derive them, and a test queue
#pragma once
#include <cstddef>

#include "mvshared/render/effect.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// The queue every test effect sends its protos to; effects of test_effect_noqueue send
// them nowhere.
extern r_queue_t test_effect_queue;
// The values the fragment uniform "tint" reads by address.
extern float test_tint[4];

class test_pass_u : public effect_pass_u {
    MV_UNIT_CLASS(test_pass_u, effect_pass_u)
public:
    // Binds position to fibre 0, normal to fibre 2, mvp to the camera matrix of packet 0,
    // tint to test_tint and the sampler diffuse_map; names the shaders lack are skipped.
    bool init(r_context_t* context) override
    {
        vertex_attribute(context, string("position"), 0);
        vertex_attribute(context, string("normal"), 2);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        vertex_uniform(context, string("mvp"), effect_param_data_t{6, 0, offsetof(pp_camera_u, matrix)});
#pragma GCC diagnostic pop
        fragment_uniform(context, string("tint"), effect_param_data_t{3, -1, reinterpret_cast<uintptr_t>(test_tint)});
        texture_sampler(context, string("diffuse_map"));
        return true;
    }
};

class test_effect_u : public effect_u {
    MV_UNIT_CLASS(test_effect_u, effect_u)
public:
    explicit test_effect_u(unit_system_t* system) : effect_u(system) { set_queue(&test_effect_queue); }
    effect_pass_u* pass_for_class(const string& name) override
    {
        return name == string("test_pass") ? create_pass_unit(test_pass_u::unit_descriptor) : nullptr;
    }
};

class test_effect_noqueue_u : public effect_u {
    MV_UNIT_CLASS(test_effect_noqueue_u, effect_u)
public:
    effect_pass_u* pass_for_class(const string& name) override
    {
        return name == string("test_pass") ? create_pass_unit(test_pass_u::unit_descriptor) : nullptr;
    }
};

}  // namespace morva
