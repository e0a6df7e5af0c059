// OpenGL driver: texture formats, memory sizes, address and filter codes, mip-level ranges and targets by map type
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_caps.h"
#include "drivers/ogldrv/ogl_gl.h"
#include "mvcore/image/hbmp.h"

namespace morva {

// Flags of a texture item beside the hardware-copy flag: its contents were uploaded or
// copied, and (on texture and image items) its images changed since the last upload.
constexpr uint32_t OGL_TEXTURE_PRESENT = 0x200;
constexpr uint32_t OGL_IMAGES_CHANGED = 0x8;
// The target of a drawable's update attribute: 0 two-dimensional, 1 rectangle, 2 to 7
// the cube faces; 0 for any other.
GLenum ogl_update_target(uint32_t attribute);

// The five texture targets a unit keeps a binding for, by map type − 1.
constexpr unsigned OGL_TEXTURE_TARGETS = 5;
extern const GLenum ogl_texture_targets[OGL_TEXTURE_TARGETS];
// The cube faces in map order: positive X, negative X, positive Y, negative Y, positive Z,
// negative Z.
extern const GLenum ogl_cube_faces[6];

// The target of a map type (1 to 5); 0 for any other.
GLenum ogl_texture_target(uint8_t map_type);
// The index of a target in ogl_texture_targets; OGL_TEXTURE_TARGETS for any other.
unsigned ogl_target_index(GLenum target);

// The source format and type an image type is sent with; false for types without one.
// Compressed types give their compressed format and type 0.
bool ogl_source_format(hbmp_type_t type, GLenum* format, GLenum* data_type);
bool ogl_is_compressed(hbmp_type_t type);
// The internal format of an image type at 32 or 16 bits a texel (one_bit_alpha picks the
// 16-bit format with a single alpha bit); 0, reported, for types without one.
GLenum ogl_internal_format(hbmp_type_t type, bool bits32, bool one_bit_alpha);
// Bytes on the card for a number of texels in an internal format; unknown formats are
// reported and count a byte a texel.
uint32_t ogl_texture_bytes(GLenum internal_format, uint64_t texels);
// Texels of a width × height × depth texture: the whole mip chain unless mipmapped is
// false, six times for a cube map.
uint64_t ogl_texture_texels(uint32_t width, uint32_t height, uint32_t depth, bool mipmapped, bool cube);

// The wrap mode of an address code, with the fall-backs of devices without edge or border
// clamping; 0, reported, for unknown codes.
GLenum ogl_address_mode(uint8_t code, const ogl_caps_t& caps);
// Coordinates a map type addresses (1, 2 or 3); unknown types are reported and give 2.
unsigned ogl_address_coordinates(uint8_t map_type);
// The minification filter of a mip code (0 nearest, 1 linear, 2 none) and a filter code
// (0 nearest, 1 linear), and the magnification filter of a filter code.
GLenum ogl_min_filter(uint8_t mip, uint8_t filter);
GLenum ogl_mag_filter(uint8_t filter);
constexpr uint8_t OGL_MIP_NONE = 2;
constexpr uint8_t OGL_FILTER_DEFAULT = 3;

// Levels of an image sent to a texture: the first skip levels are passed over, the next
// count become levels 0, 1, ... The largest side and the device's largest texture size
// decide the levels that cannot fit; detail drops more unless mipmapping is off.
struct ogl_mip_range_t {
    uint32_t skip;
    uint32_t count;
};
ogl_mip_range_t ogl_mip_range(uint32_t width, uint32_t height, uint32_t max_size, int32_t detail, bool no_mips);

// The anisotropy sent for a factor between 0 and 1 on a device whose largest is maximum.
float ogl_anisotropy(float factor, float maximum);

}  // namespace morva
