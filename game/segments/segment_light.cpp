// segment light: the light factors of points from shadow tiles and lighting noise, and the day and night effects of buildings
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/world_noise.h"
#include "game/segments/segment.h"
#include "game/segments/segment_material.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// The light of a point under a tile never falls below this.
constexpr float MIN_SHADOW_LIGHT = 0.05f;
// The lighting noise n of a point gives a factor of n * 0.35 + 0.5.
constexpr float NOISE_SCALE = 0.35f;
constexpr float NOISE_BASE = 0.5f;

// Building effects carry the flag of the world's building effect that replaces them when
// the day or the night comes.
constexpr uint32_t EFFECT_TO_NIGHT = 0x10000000;
constexpr uint32_t EFFECT_TO_DAY = 0x20000000;
constexpr uint32_t EFFECT_TO_ADD_ENV_NIGHT = 0x40000000;
constexpr uint32_t EFFECT_TO_ADD_ENV_DAY = 0x80000000;

// The tile's texels around (u, v) in [0, 1), blended bilinearly, in 0..255.
float sample_tile(const segment_shadow_tile_t& tile, float u, float v)
{
    const float x = u * float(tile.width - 1);
    const float z = v * float(tile.height - 1);
    const uint32_t i0 = uint32_t(x), k0 = uint32_t(z);
    const uint32_t i1 = i0 + 1 < tile.width ? i0 + 1 : i0;
    const uint32_t k1 = k0 + 1 < tile.height ? k0 + 1 : k0;
    const float fx = x - float(i0), fz = z - float(k0);
    const uint8_t* t = tile.texels;
    const float near_row = float(t[i0 + tile.width * k0]) * (1.0f - fx) + float(t[i1 + tile.width * k0]) * fx;
    const float far_row = float(t[i0 + tile.width * k1]) * (1.0f - fx) + float(t[i1 + tile.width * k1]) * fx;
    return near_row * (1.0f - fz) + far_row * fz;
}

// The lighting noise of a point: the entry of the second world noise table at row
// round(x) and column round(z), both wrapped into the table; 0 while no world holds the
// tables or the point is not finite.
float lighting_noise(const vec3& point)
{
    if (!world_noise_b || !std::isfinite(point.x) || !std::isfinite(point.z))
        return 0.0f;
    const uint32_t row = uint32_t(int64_t(std::llround(double(point.x)))) & (WORLD_NOISE_SIDE - 1);
    const uint32_t column = uint32_t(int64_t(std::llround(double(point.z)))) & (WORLD_NOISE_SIDE - 1);
    return world_noise_b[row * WORLD_NOISE_SIDE + column];
}

}  // namespace

float segment_t::shadow_light(const vec3& point) const
{
    for (const segment_shadow_tile_t& tile : shadow_tiles) {
        if (!tile.texels || tile.width == 0 || tile.height == 0)
            continue;
        const float u = (point.x - tile.origin_x) * tile.inv_width;
        const float v = (point.z - tile.origin_z) * tile.inv_depth;
        if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
            continue;
        const float light = sample_tile(tile, u, v) / 255.0f;
        return light < MIN_SHADOW_LIGHT ? MIN_SHADOW_LIGHT : light > 1.0f ? 1.0f : light;
    }
    return 1.0f;
}

float segment_t::vertex_light(const vec3& point) const
{
    const float light = shadow_light(point) * (lighting_noise(point) * NOISE_SCALE + NOISE_BASE);
    return light > 1.0f ? 1.0f : light;
}

void segment_t::set_building_effects(bool day)
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    if (!server)
        return;
    for (uint32_t i = 0; i < piece_count; ++i) {
        if (!protos[i])
            continue;
        proto_material_t material(protos[i]);
        if (!material.get())
            continue;
        const uint32_t effect = material.effect_flags();
        effect_u* replacement = nullptr;
        if (day && (effect & EFFECT_TO_DAY))
            replacement = server->building_effects[BUILDING_EFFECT_DAY].get();
        else if (day && (effect & EFFECT_TO_ADD_ENV_DAY))
            replacement = server->building_effects[BUILDING_EFFECT_ADD_ENV_DAY].get();
        else if (!day && (effect & EFFECT_TO_NIGHT))
            replacement = server->building_effects[BUILDING_EFFECT_NIGHT].get();
        else if (!day && (effect & EFFECT_TO_ADD_ENV_NIGHT))
            replacement = server->building_effects[BUILDING_EFFECT_ADD_ENV_NIGHT].get();
        // An effect the world could not load leaves the material as it is.
        if (replacement)
            material.get()->effect.set(replacement);
    }
}

}  // namespace morva
