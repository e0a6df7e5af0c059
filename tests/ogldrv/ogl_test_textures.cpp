// OpenGL driver tests: texture items made in the test, and the host names of texture detail, anisotropy, memory and processes
#include "tests/ogldrv/ogl_test_textures.h"

#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"

using namespace morva;

// Builds texture items in memory the test owns and answers the host's texture questions from
// globals. The texture's item points at its description, the description at one item per map, and
// each of those at an image descriptor and its bytes. All of these belong to the
// ogl_test_texture_t, so it must stay in place and outlive any use of its item.
int32_t ogl_host_texture_detail = 0;
float ogl_host_anisotropy = 0.0f;
vprocess_t ogl_host_render_process(0);

void ogl_host_textures_reset()
{
    ogl_host_texture_detail = 0;
    ogl_host_anisotropy = 0.0f;
    ogl_host_render_process.hold_count = 0;
}

size_t ogl_test_image_size(uint32_t width, uint32_t height, hbmp_type_t type, uint32_t levels)
{
    if (type == hbmp_dxt1 || type == hbmp_dxt3 || type == hbmp_dxt5) {
        const size_t block = type == hbmp_dxt1 ? 8 : 16;
        size_t total = 0;
        for (uint32_t level = 0; level < levels; ++level) {
            // Counts 4 x 4 blocks, at least one each way. An 8 x 8 DXT1 image with two levels
            // takes 2 * 2 * 8 = 32 bytes and then 1 * 1 * 8 = 8, 40 in all.
            total += size_t(width / 4 ? width / 4 : 1) * (height / 4 ? height / 4 : 1) * block;
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
        return total;
    }
    return hbmp_mem_size(width, height, levels, type);
}

ogl_test_texture_t::ogl_test_texture_t(uint8_t map_type, const char* name) : item(name)
{
    std::memset(&texobj.header, 0, sizeof texobj.header);
    texobj.header.version = TOBJ_VERSION;
    texobj.header.map_type = map_type;
    texobj.header.precision = 2;
    texobj.header.min_filter = 1;
    texobj.header.mag_filter = 1;
    texobj.header.mipmaps = 2;
    item.data = &texobj;
    item.data_size = sizeof texobj;
    item.flags = CI_MEM_VALID;
    item.hw_kind = 5;
}

void ogl_test_texture_t::set_map(unsigned index, uint16_t width, uint16_t height, hbmp_type_t type, uint16_t levels,
                                 std::vector<uint8_t> bytes)
{
    ogl_test_image_t& image = images[index];
    image.bytes = bytes.empty() ? std::vector<uint8_t>(ogl_test_image_size(width, height, type, levels)) : bytes;
    // The descriptor points into image.bytes, so the bytes have to be in place before it is
    // filled.
    image.image = hbmp_t{width, height, 1, levels, type, image.bytes.data()};
    maps[index] = std::make_unique<ogl_test_item_t>("/map" + std::to_string(index) + ".png");
    maps[index]->data = &image.image;
    maps[index]->data_size = sizeof image.image;
    maps[index]->flags = CI_MEM_VALID;
    texobj.maps[index] = maps[index].get();
}

int32_t gfx_get_texture_detail()
{
    return ogl_host_texture_detail;
}

float gfx_get_anisotropy_factor()
{
    return ogl_host_anisotropy;
}

vprocess_t* process_get(const char* name)
{
    // A null name and the name of any other process both give null.
    return name && std::strcmp(name, "__rend_proc") == 0 ? &ogl_host_render_process : nullptr;
}

void* mm_alloc_mem(size_t size)
{
    // malloc may return null for a size of zero; asking for one byte keeps null as a sign of
    // failure.
    return std::malloc(size ? size : 1);
}

void mm_free_mem(void* data)
{
    std::free(data);
}
