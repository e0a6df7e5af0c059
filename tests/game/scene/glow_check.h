// test support: what a player sees of a lamp's glow in frames read back: the light it adds, bright at the lamp and falling off to nothing with no edge
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/game/scene/gl_display_fixture.h"

namespace morva_test {

// The light a lamp adds to a pixel: the lit frame less the unlit one, channel by channel.
// Frames are rows of RGB bytes `size` pixels wide.
inline colour_t added_light(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& unlit, int size, int x,
                            int y)
{
    const size_t i = (size_t(y) * size_t(size) + size_t(x)) * 3;
    return colour_t{std::max(int(lit[i]) - int(unlit[i]), 0), std::max(int(lit[i + 1]) - int(unlit[i + 1]), 0),
                    std::max(int(lit[i + 2]) - int(unlit[i + 2]), 0)};
}

inline int brightness_of(const colour_t& c)
{
    return c.r + c.g + c.b;
}

// Out from the lamp's pixel (x, y) along each direction, pixel by pixel up to `reach`:
// ever less added light (a little more from one pixel to the next is rounding), no step
// of more than a quarter of the lamp's own in one pixel (a square's edge would be one),
// still a third of it `near` pixels out, and nothing left `reach` pixels out.
template <class Added>
void expect_glow_falls_off(Added added, int x, int y, int near, int reach,
                           std::initializer_list<std::pair<int, int>> directions)
{
    const int peak = brightness_of(added(x, y));
    for (const auto& [dx, dy] : directions) {
        SCOPED_TRACE(::testing::Message() << "towards " << dx << ", " << dy);
        int last = peak;
        for (int i = 1; i <= reach; ++i) {
            const int b = brightness_of(added(x + dx * i, y + dy * i));
            EXPECT_LE(b, last + 12) << i << " px out: no brighter farther from the lamp";
            EXPECT_LE(last - b, peak / 4) << i << " px out: no hard edge";
            if (i == near) {
                EXPECT_GT(b, peak / 3) << "a glow around the lamp";
            }
            last = b;
        }
        EXPECT_LE(last, 9) << "nothing drawn " << reach << " px from the lamp";
    }
}

}  // namespace morva_test
