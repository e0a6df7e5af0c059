// test support: fonts, materials and the host's immediate cache for the marked-up text tests
#pragma once
#include <cstdint>
#include <string>

#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/ui/font/font.h"
#include "tests/mvshared/render/mm_test_host.h"

// The real host's "mm" process with the .font, .mat and .tobj loaders, the font class
// and the immediate cache of 2D drawing.
class ui_text_fixture_t : public mm_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The named resource loaded, with a reference of the test's own (empty on failure).
    morva::c_item_ptr_t obtain_font(const std::string& path);
    // A material at path (without the leading '/') whose texture is width x height.
    void write_material(const std::string& path, uint16_t width, uint16_t height);

    // A font at path (without the leading '/') whose printable characters are 8 x 12 texels
    // at y offset 2 with an advance of 10; vertical span 16, line spacing 4; one page of
    // 256 x 256 texels.
    void write_test_font(const std::string& path);

    morva::resource_loader_t font_loader{".font", &morva::font_u::unit_descriptor};
    morva::resource_loader_t mat_loader{".mat", &morva::material_u::unit_descriptor};
    morva::resource_loader_t tobj_loader{".tobj", &morva::r_texobj_u::unit_descriptor};
};

// The fixture with the test font as the default font, the image material "/ui/pic.mat"
// of 32 x 16 texels and the marked-up text renderer set up at 1024 x 768.
class zml_fixture_t : public ui_text_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;
};
