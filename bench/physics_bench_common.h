// physics benchmark worlds: the ground grid, the loose bodies and the host binding the physics benchmarks share
#pragma once
#include <vector>

#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"

namespace physics_bench {

constexpr int FRAMES = 600;  // ten seconds at 60 frames per second
constexpr float FRAME = 1.0f / 60.0f;
constexpr int GRID = 20;     // ground quads per side
constexpr float GROUND_HALF = 100.0f;
constexpr int LOOSE_BODIES = 50;

// The shared library and the host groups the physics layer uses, bound once.
inline void bind_host()
{
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    morva::matrix_kernels_set_generic();
    void* host = morva::dl_lib_t::get_main_handle();
    morva::mvshared_init(host);
    morva::host_api_bind_mm(host);
    morva::host_api_bind_cmd(host);
    morva::host_api_bind_gfx(host);
}

// A flat square of GRID x GRID quads at height 0, triangles facing up.
struct ground_t {
    std::vector<morva::vec3> vertices;
    std::vector<uint32_t> indices;
    ground_t()
    {
        const float cell = 2.0f * GROUND_HALF / GRID;
        for (int z = 0; z <= GRID; ++z)
            for (int x = 0; x <= GRID; ++x)
                vertices.emplace_back(-GROUND_HALF + x * cell, 0.0f, -GROUND_HALF + z * cell);
        for (int z = 0; z < GRID; ++z)
            for (int x = 0; x < GRID; ++x) {
                const uint32_t a = z * (GRID + 1) + x, b = a + 1, c = a + GRID + 1, d = c + 1;
                for (uint32_t i : {a, c, d, a, d, b})
                    indices.push_back(i);
            }
    }
};

inline const ground_t& shared_ground()
{
    static const ground_t ground;
    return ground;
}

// Where loose body i starts: rows of ten beside and behind the truck, stacked a little.
inline morva::vec3 loose_position(int i)
{
    return morva::vec3(float(i % 10) * 3.0f - 15.0f, 1.0f + float(i / 10), 10.0f + float(i / 10) * 3.0f);
}

}  // namespace physics_bench
