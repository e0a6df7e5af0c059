// typed binary records of the math types in files: little-endian floats, field by field
#pragma once
#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/mvutils/ufs/file.h"

namespace morva {

// Every component is a 32-bit IEEE float in little-endian order, written and read one at
// a time at the file's position; nothing else (no tag, count or padding) is stored.
// read stops at the first component that cannot be read: that component becomes 0, the
// later ones keep their values, and the result is false. A plane is normalised after
// reading; a box is stored only when all six floats were read. write stops at the first
// failed component and returns false.
template <typename T>
struct file_trait_t;

#define MORVA_FILE_TRAIT(...)                                       \
    template <>                                                     \
    struct file_trait_t<__VA_ARGS__> {                              \
        static bool read(__VA_ARGS__* value, file_t& file);         \
        static bool write(const __VA_ARGS__& value, file_t& file);  \
    }

MORVA_FILE_TRAIT(vec2);                    // 8 bytes: x, y
MORVA_FILE_TRAIT(vec3);                    // 12 bytes: x, y, z
MORVA_FILE_TRAIT(vec4);                    // 16 bytes: x, y, z, w
MORVA_FILE_TRAIT(quat_t);                  // 16 bytes: w, x, y, z
MORVA_FILE_TRAIT(mat_sq_t<float, 2>);      // 16 bytes in memory order
MORVA_FILE_TRAIT(mat_sq_t<float, 3>);      // 36 bytes
MORVA_FILE_TRAIT(mat4);                    // 64 bytes
MORVA_FILE_TRAIT(placement_t);             // 28 bytes: position, orientation
MORVA_FILE_TRAIT(placement_scale_t);       // 32 bytes: position, scale, orientation
MORVA_FILE_TRAIT(placement_nonuniform_t);  // 40 bytes: position, scale (3), orientation
MORVA_FILE_TRAIT(plane_t);                 // 16 bytes: normal, distance
MORVA_FILE_TRAIT(sphere_t);                // 16 bytes: centre, radius
MORVA_FILE_TRAIT(aabox_t);                 // 24 bytes: minimum, maximum

#undef MORVA_FILE_TRAIT

}  // namespace morva
