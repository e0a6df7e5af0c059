// shader paths: the names of the hardware paths and what each leaves to the fixed-function pipeline
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

const char* const descriptions[] = {
    "GL1X",          "GL2X",          "ARB",          "ARB2 (fvp)",    "ARB2",           "NV1X",
    "NV2X (fvp)",    "NV2X",          "NV3X (fvp)",   "NV3X",          "NV4X (fvp)",     "NV4X",
    "R2XX (fvp)",    "R2XX",          "R3XX (fvp)",   "R3XX",          "R4XX (fvp)",     "R4XX",
    "D3D8.X (FFP)",  "D3D8.X (SM10)", "D3D9.X (SM20)", "D3D9.X (SM30)",
};
constexpr gfx_path_t PATH_COUNT = sizeof descriptions / sizeof descriptions[0];

bool listed(gfx_path_t path, std::initializer_list<gfx_path_t> values)
{
    for (gfx_path_t value : values)
        if (value == path)
            return true;
    return false;
}

}  // namespace

const char* shd_path_description(gfx_path_t path)
{
    return path >= 1 && path <= PATH_COUNT ? descriptions[path - 1] : "<unknown path>";
}

bool shd_uses_fixed_vertex_processing(gfx_path_t path)
{
    return !listed(path, {2, 5, 8, 10, 12, 14, 16, 18, 20, 21, 22});
}

bool shd_uses_fixed_fog_processing(gfx_path_t path)
{
    return !listed(path, {2, 5, 10, 12, 16, 18, 20, 21, 22});
}

bool shd_uses_fixed_path_texture_enables(gfx_path_t path)
{
    return !listed(path, {2, 4, 5, 7, 8, 9, 10, 11, 12, 16, 18});
}

}  // namespace morva
