// procedural textures: the base of textures the shader library renews once a frame
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"

namespace morva {

// A texture whose image is computed, renewed by the shader library every frame.
class dynamic_texture_t {
public:
    virtual ~dynamic_texture_t() {}
    // Renews the image for the absolute time in seconds.
    virtual void update(float time) = 0;
    // Parameters by id; the base knows none and ignores them.
    virtual void set_value(uint32_t, float) {}
    virtual void set_vector(uint32_t, const vec4&) {}
};

}  // namespace morva
