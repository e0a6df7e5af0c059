// OpenGL driver: texture formats, memory sizes, address and filter codes, mip-level ranges and targets by map type
#include "drivers/ogldrv/ogl_texture_formats.h"

#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"

namespace morva {

const GLenum ogl_texture_targets[OGL_TEXTURE_TARGETS] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB,
                                                         GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB};

const GLenum ogl_cube_faces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB};

GLenum ogl_texture_target(uint8_t map_type)
{
    return map_type >= 1 && map_type <= OGL_TEXTURE_TARGETS ? ogl_texture_targets[map_type - 1] : 0;
}

GLenum ogl_update_target(uint32_t attribute)
{
    if (attribute == 0)
        return GL_TEXTURE_2D;
    if (attribute == 1)
        return GL_TEXTURE_RECTANGLE_ARB;
    return attribute <= 7 ? ogl_cube_faces[attribute - 2] : 0;
}

unsigned ogl_target_index(GLenum target)
{
    unsigned index = 0;
    while (index < OGL_TEXTURE_TARGETS && ogl_texture_targets[index] != target)
        ++index;
    return index;
}

bool ogl_is_compressed(hbmp_type_t type)
{
    return type == hbmp_dxt1 || type == hbmp_dxt3 || type == hbmp_dxt5;
}

bool ogl_source_format(hbmp_type_t type, GLenum* format, GLenum* data_type)
{
    GLenum f = 0, t = GL_UNSIGNED_BYTE;
    switch (type) {
    case hbmp_rgb: f = GL_RGB; break;
    case hbmp_rgba: f = GL_RGBA; break;
    case hbmp_bgr: f = GL_BGR; break;
    case hbmp_bgra: f = GL_BGRA; break;
    case hbmp_alpha: f = GL_ALPHA; break;
    case hbmp_lum_alpha: f = GL_LUMINANCE_ALPHA; break;
    case hbmp_hilo16: f = GL_HILO_NV, t = GL_UNSIGNED_SHORT; break;
    case hbmp_hilo16_signed: f = GL_HILO_NV, t = GL_SHORT; break;
    case hbmp_hilo8: f = GL_HILO_NV; break;
    case hbmp_hilo8_signed: f = GL_HILO_NV, t = GL_BYTE; break;
    case hbmp_dxt1: f = GL_COMPRESSED_RGB_S3TC_DXT1_EXT, t = 0; break;
    case hbmp_dxt3: f = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, t = 0; break;
    case hbmp_dxt5: f = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, t = 0; break;
    default:
        error("[ogldrv] Unsupported image type");
        return false;
    }
    *format = f;
    *data_type = t;
    return true;
}

GLenum ogl_internal_format(hbmp_type_t type, bool bits32, bool one_bit_alpha)
{
    switch (type) {
    case hbmp_rgb:
    case hbmp_bgr: return bits32 ? GL_RGB8 : GL_RGB5_A1;
    case hbmp_rgba:
    case hbmp_bgra: return bits32 ? GL_RGBA8 : one_bit_alpha ? GL_RGB5_A1 : GL_RGBA4;
    case hbmp_alpha: return GL_ALPHA8;
    case hbmp_lum_alpha: return GL_LUMINANCE8_ALPHA8;
    case hbmp_hilo16: return GL_HILO16_NV;
    case hbmp_hilo16_signed: return GL_SIGNED_HILO16_NV;
    case hbmp_hilo8: return GL_HILO8_NV;
    case hbmp_hilo8_signed: return GL_SIGNED_HILO8_NV;
    case hbmp_dxt1: return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case hbmp_dxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case hbmp_dxt5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        error("[ogldrv] Unsupported image type.");
        return 0;
    }
}

uint32_t ogl_texture_bytes(GLenum internal_format, uint64_t texels)
{
    uint64_t bytes;
    switch (internal_format) {
    case GL_ALPHA8:
    case GL_LUMINANCE8: bytes = texels; break;
    case GL_LUMINANCE8_ALPHA8:
    case GL_RGBA4:
    case GL_RGB5_A1: bytes = texels * 2; break;
    case GL_RGB8:
    case GL_RGBA8: bytes = texels * 4; break;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: bytes = texels / 8; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: bytes = texels / 4; break;
    default:
        error("[ogldrv] Compute tobj size: unknown format.");
        bytes = texels;
        break;
    }
    // The statistics count in 32 bits; a size past them stays at the largest.
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

uint64_t ogl_texture_texels(uint32_t width, uint32_t height, uint32_t depth, bool mipmapped, bool cube)
{
    uint64_t w = width ? width : 1, h = height ? height : 1, d = depth ? depth : 1;
    uint64_t texels = w * h * d;
    while (mipmapped && (w > 1 || h > 1 || d > 1)) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        d = d > 1 ? d / 2 : 1;
        texels += w * h * d;
    }
    return cube ? texels * 6 : texels;
}

GLenum ogl_address_mode(uint8_t code, const ogl_caps_t& caps)
{
    switch (code) {
    case 0: return GL_REPEAT;
    case 1: return GL_CLAMP;
    case 2: return caps.edge_clamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    case 3: return caps.arb_border_clamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
    case 4: return GL_MIRRORED_REPEAT;
    case 5: return GL_MIRROR_CLAMP_ATI;
    case 6: return GL_MIRROR_CLAMP_TO_EDGE_ATI;
    default:
        error("[ogldrv] wrong texture address !!!");
        return 0;
    }
}

unsigned ogl_address_coordinates(uint8_t map_type)
{
    switch (map_type) {
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 3;
    default:
        error("[ogldrv] error determining number of texture coordinates");
        return 2;
    }
}

GLenum ogl_min_filter(uint8_t mip, uint8_t filter)
{
    static const GLenum table[6] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                    GL_LINEAR_MIPMAP_LINEAR,   GL_NEAREST,               GL_LINEAR};
    // Codes outside the table fall back to linear filtering without mip-maps.
    if (mip > 2 || filter > 1)
        return GL_LINEAR;
    return table[mip * 2 + filter];
}

GLenum ogl_mag_filter(uint8_t filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}

ogl_mip_range_t ogl_mip_range(uint32_t width, uint32_t height, uint32_t max_size, int32_t detail, bool no_mips)
{
    const uint32_t side = width > height ? width : height;
    const uint32_t levels = bit_size(side ? side : 1);
    const uint32_t largest = bit_size(max_size ? max_size : 1);
    const uint32_t fit = largest < levels ? levels - largest : 0;
    if (no_mips)
        return {fit, 1};
    uint32_t skip = detail > 0 ? uint32_t(detail) : 0;
    if (skip > levels)
        skip = levels;
    if (skip < fit)
        skip = fit;
    return {skip, levels - skip + 1};
}

float ogl_anisotropy(float factor, float maximum)
{
    float value = (1.0f - factor) * 1.0f + factor * maximum;
    if (value > maximum)
        value = maximum;
    if (value < 1.0f)
        value = 1.0f;
    return value;
}

}  // namespace morva
