// OpenGL driver tests: texture items made in the test: a description with its map items and their images, and the host names textures use
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_api/c_item.h"
#include "mvcore/image/hbmp.h"
#include "mvshared/process/vprocess.h"
#include "mvshared/render/r_texobj.h"

// An item whose data the test owns; the manager's operations do nothing but keep its alias
// target.
class ogl_test_item_t : public morva::c_item_t {
public:
    explicit ogl_test_item_t(std::string item_name) : name(std::move(item_name)) { ref_count = 1; }
    const char* get_name() const override { return name.c_str(); }
    bool is_named() const override { return true; }
    void lru_insert() override {}
    void lru_remove() override {}
    void lru_touch() override {}
    void unreferenced() override {}
    void destroy() override {}
    void set_alias(morva::c_item_t* target) override { alias = target; }
    morva::c_item_t* resolve_alias() override { return alias ? alias : this; }
    int32_t refresh() override { return 0; }
    void nothing() override {}
    void debug_break() override {}

    std::string name;
    morva::c_item_t* alias = nullptr;
};

// One image: its descriptor and its bytes (every level).
struct ogl_test_image_t {
    morva::hbmp_t image{};
    std::vector<uint8_t> bytes;
};

// A texture item with its description and the items of its maps.
struct ogl_test_texture_t {
    // A description of the map type: linear filters without mip-maps, repeat, 32-bit.
    explicit ogl_test_texture_t(uint8_t map_type, const char* name = "/test.tobj");
    // Gives map index an image of that size, type and levels; bytes are its data (levels
    // included), or zeros of the right size when empty.
    void set_map(unsigned index, uint16_t width, uint16_t height, morva::hbmp_type_t type, uint16_t levels = 1,
                 std::vector<uint8_t> bytes = {});
    morva::texobj_t& record() { return *static_cast<morva::texobj_t*>(item.data); }

    ogl_test_item_t item;
    morva::texobj_t texobj;
    std::unique_ptr<ogl_test_item_t> maps[morva::TOBJ_MAX_MAPS];
    ogl_test_image_t images[morva::TOBJ_MAX_MAPS];
};

// Bytes of the levels of an image.
size_t ogl_test_image_size(uint32_t width, uint32_t height, morva::hbmp_type_t type, uint32_t levels);

// What the texture host names answer, and the render process textures hold.
extern int32_t ogl_host_texture_detail;
extern float ogl_host_anisotropy;
extern morva::vprocess_t ogl_host_render_process;
void ogl_host_textures_reset();
