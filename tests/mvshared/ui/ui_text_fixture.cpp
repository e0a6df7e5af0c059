// test support: fonts, materials and the host's immediate cache for the marked-up text tests
#include "tests/mvshared/ui/ui_text_fixture.h"

#include "mvcore/units/unit_system.h"
#include "morvane/gfx_frontend.h"
#include "mvshared/ui/zml/zml.h"
#include "tests/mvshared/render/tobj_test_files.h"

using namespace morva;

void ui_text_fixture_t::SetUp()
{
    mm_fixture_t::SetUp();
    // The font loader makes units of this class, so the bank has to know it before a font is
    // loaded.
    bank->register_class(font_u::unit_descriptor);
    add_loader(&tobj_loader);
    add_loader(&mat_loader);
    add_loader(&font_loader);
    gfx_cache_create();
}

void ui_text_fixture_t::TearDown()
{
    // The 2D parameter packets that compiled text made.
    gfx_ui_packets_release();
    gfx_cache_destroy();
    mm_fixture_t::TearDown();
}

c_item_ptr_t ui_text_fixture_t::obtain_font(const std::string& path)
{
    c_item_ptr_t item;
    // The item adopts the reference that MM_KEEP_REF leaves with the caller and gives it back when
    // it goes.
    item.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string(path.c_str()), nullptr, 0));
    return item;
}

void ui_text_fixture_t::write_material(const std::string& path, uint16_t width, uint16_t height)
{
    // The path must end in a four-character extension. For "ui/pic.mat" the base is "ui/pic",
    // which gives ui/pic.tga and ui/pic.tobj, and the material names its texture as "pic.tobj"
    // without a directory.
    const std::string base = path.substr(0, path.size() - 4);
    write_file(base + ".tga", image_file(width, height));
    write_file(base + ".tobj", tobj_file(2, {"/" + base + ".tga"}));
    const std::string name = base.substr(base.rfind('/') + 1);
    write_file(path, "material : \"e\" { texture : \"" + name + ".tobj\" }\n");
}

void ui_text_fixture_t::write_test_font(const std::string& path)
{
    write_material("f/page.mat", 256, 256);
    std::string text = "vert_span: 16\nline_spacing: 4\nimage: /f/page.mat\n";
    // Glyphs sit in a grid of 16 x 16 texel cells. Code 65 is placed at x = 65 % 16 * 16 = 16 and
    // y = 65 / 16 * 16 = 64.
    for (int c = 32; c < 127; ++c)
        text += "$" + std::to_string(c) + ", " + std::to_string(c % 16 * 16) + ", " + std::to_string(c / 16 * 16) +
                ", 8, 12, 0, 2, 10\n";
    write_file(path, text);
}

void zml_fixture_t::SetUp()
{
    ui_text_fixture_t::SetUp();
    write_test_font("system/font/default.font");
    write_material("ui/pic.mat", 32, 16);
    zml_init();
}

void zml_fixture_t::TearDown()
{
    // The renderer is shut down before the packets and the cache are released by the base fixture.
    zml_shutdown();
    ui_text_fixture_t::TearDown();
}
