// data tools: texture-object (.tobj) files naming one 2D image or the six faces of a cube map, as the engine's texture-object loader reads them
#pragma once
#include <cstdint>
#include <string>

#include "tools/datagen/gen_output.h"

namespace morva::datagen {

// The sampling settings a generated texture object carries (codes of the .tobj header).
struct tobj_settings_t {
    uint8_t filter = 1;           // minification and magnification: 0 nearest, 1 linear
    uint8_t mipmaps = 2;          // 0 nearest level, 1 blend between levels, 2 none
    uint8_t wrap[3] = {2, 2, 2};  // 0 repeat, 1 clamp, 2 clamp to edge, 3 to border, 4 mirrored
};

// The bytes of a texture object of one 2D map: the 40-byte header (border black, the
// device's precision, no driver values) and the map's union path as a 64-bit length and
// its bytes.
bytes_t tobj_bytes(const tobj_settings_t& settings, const std::string& map);
// The same for a cube map: the six faces' union paths in the order +x, -x, +y, -y, +z, -z.
bytes_t tobj_cube_bytes(const tobj_settings_t& settings, const std::string (&faces)[6]);

}  // namespace morva::datagen
