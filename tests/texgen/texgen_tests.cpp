// texgen tests: texture sources made into images the image plug-in loads and texture objects the engine reads, bad sources refused
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/test_paths.h"
#include "tests/tool_run.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

using bytes_t = std::vector<uint8_t>;

// Runs the texgen program on texture sources, then loads the images and texture objects it wrote
// through the engine and compares sizes, formats, settings and pixels. The fixture mounts the
// scratch folder at the root, so a file written to its "tex" folder is loaded as "/tex/...".
// Pixels of any format are first turned into RGBA, and expected colours of DDS images are put
// through the same loss of precision as the file. Loaded items are held until the fixture is torn
// down, which keeps image pointers valid during a test. The last test mounts the packed archive
// instead and compares it with the generated files.
struct rgba_t {
    uint8_t r, g, b, a;
    bool operator==(const rgba_t&) const = default;
};

// GoogleTest prints colours with this when a comparison fails. The casts to int are needed because
// a uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& out, const rgba_t& c)
{
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

// A file that cannot be opened gives an empty vector and no error, so a comparison of two files
// needs another check that they hold anything.
bytes_t read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), {});
}

// The error text goes to a file in the scratch folder itself, outside the output folder, so that
// folder can be tested for being empty.
tool_run_t run_texgen(const std::string& source, const std::string& out_folder, const std::string& scratch)
{
    return run_tool("TEXGEN_PROGRAM", source, out_folder, scratch + "/texgen.err");
}

// Every texture kind of the source below, a pixel of each with the colour it must have.
const char* const SOURCE = R"(# one texture of each fill and format
folder /tex

texture solid
size 8 4
format png
fill solid 336699

texture checker
size 8 8
format tga
fill checker 2 ff00ff 000000   # cells of 2 pixels

texture gradient
size 5 3
format png
filter nearest
wrap repeat clamp
fill gradient horizontal 000000 ffffff

texture stripes
size 8 8
format dds dxt1
fill stripes vertical 2 ff0000 0000ff

texture bands
size 4 8
format dds dxt3
fill stripes horizontal 4 00ff0040 ffffffff

texture noise
size 16 16
format png
fill noise 7 000000 ffffff

texture mask
size 16 16
format dds dxt5
mips on
wrap mirror
fill mask 20202000
rect 0 0 4 4 ffffffff
circle 12 12 3 00ff0080
)";

// The colour is the one the source asks for; the 5:6:5 loss of DDS files is applied when the
// sample is compared, but loss in alpha is already counted in.
struct sample_t {
    const char* name;
    uint32_t x, y;
    rgba_t colour;
};

// Pixel (2, 0) of the checker lies in the second cell and is black, while (3, 3) is one cell over
// and one down and so has the first colour again. The middle of the five-pixel gradient is 2/4 of
// 255, rounded to 128. Alpha 0x40 becomes 4 of 15 in DXT3, which widens to 4 * 17 = 0x44.
const sample_t SAMPLES[] = {
    {"solid.png", 7, 3, {0x33, 0x66, 0x99, 255}},
    {"checker.tga", 0, 0, {255, 0, 255, 255}},
    {"checker.tga", 2, 0, {0, 0, 0, 255}},
    {"checker.tga", 3, 3, {255, 0, 255, 255}},
    {"gradient.png", 0, 1, {0, 0, 0, 255}},
    {"gradient.png", 2, 1, {128, 128, 128, 255}},
    {"gradient.png", 4, 2, {255, 255, 255, 255}},
    {"stripes.dds", 1, 5, {255, 0, 0, 255}},
    {"stripes.dds", 2, 5, {0, 0, 255, 255}},
    {"bands.dds", 3, 3, {0, 255, 0, 0x44}},  // DXT3 keeps 4 bits of alpha
    {"bands.dds", 0, 4, {255, 255, 255, 255}},
    {"mask.dds", 3, 3, {255, 255, 255, 255}},
    {"mask.dds", 12, 12, {0, 255, 0, 128}},
    {"mask.dds", 15, 15, {0x20, 0x20, 0x20, 0}},  // outside the circle
    {"mask.dds", 12, 8, {0x20, 0x20, 0x20, 0}},   // centre 12.0: pixel 12 spans 12 to 13, 8.5 is 3.5 away
};

// The colour a DDS file gives back for an exact colour: each channel through 5:6:5.
rgba_t through_565(rgba_t c)
{
    // Rounds to the nearest step, then fills the low bits by repeating the high ones, so 0 and 255
    // come back exact. For 0x20, five bits give q = 4 and the value 33, and six bits give q = 8
    // and the value 32. Alpha is left as it is.
    auto widen = [](uint32_t v, uint32_t bits) {
        const uint32_t q = (v * ((1u << bits) - 1) + 127) / 255;
        return uint8_t(bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4));
    };
    return {widen(c.r, 5), widen(c.g, 6), widen(c.b, 5), c.a};
}

// The host with the image plug-in and the texture-object loader; the scratch folder,
// mounted at the union's root, holds the source and the generated "tex" folder.
class texgen_test_t : public gfx_host_test_t {
protected:
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        ASSERT_NE(dll_register(string("../run/lib/loaders")), nullptr);
        // The unit class is registered before the loader that makes units of it, and both before a
        // test asks for a texture object.
        get_engine_ubank()->register_class(r_texobj_u::unit_descriptor);
        ASSERT_TRUE(manager().register_loader(&tobj_loader));
        fs::create_directories(m_folder + "/tex");
    }

    void TearDown() override
    {
        // Items go before their loader is unregistered and before the host is closed, since both
        // are still needed to let a unit go.
        for (c_item_t* item : held)
            item->release();
        manager().unregister_loader(&tobj_loader);
        gfx_host_test_t::TearDown();
    }

    tool_run_t make(const std::string& text, const std::string& out = "tex")
    {
        // Each call replaces the same source file. The output folder must exist already: SetUp
        // makes "tex", and a test that wants another makes it.
        write_file("source.texgen", text);
        return run_texgen(m_folder + "/source.texgen", m_folder + "/" + out, m_folder);
    }

    c_item_t* obtain(const std::string& name, uint32_t kind)
    {
        // Kind 7 takes the image path and yields data that starts with an hbmp_t. Other kinds load
        // through the manager, which picks the loader registered for the name's extension. A null
        // result is handed back and not held.
        c_item_t* item = kind == 7 ? _mm_obtain_resource(7, string(name.c_str()), nullptr, 0)
                                   : manager().obtain(MM_LOAD | MM_KEEP_REF, string(name.c_str()), nullptr, 0);
        if (item)
            held.push_back(item);
        return item;
    }

    // The pixels of every level of a loaded image as RGBA, and its sides and levels.
    bool pixels_of(const std::string& name, std::vector<uint8_t>& rgba, const hbmp_t*& image)
    {
        c_item_t* item = obtain(name, 7);
        image = item ? static_cast<const hbmp_t*>(item->data) : nullptr;
        if (!image)
            return false;
        // The count covers the whole mip chain, largest level first, so (y * width + x) * 4 finds
        // a pixel of the full-size image.
        const uint32_t pixels = hbmp_pixel_count(image->width, image->height, image->mip_count);
        rgba.assign(size_t(pixels) * 4, 0);
        const uint8_t* data = static_cast<const uint8_t*>(image->data);
        switch (image->type) {
        case hbmp_rgba:
            memcpy(rgba.data(), data, rgba.size());
            return true;
        case hbmp_bgra:
            // TGA images load as BGRA, so red and blue are swapped to let the tests compare one
            // channel order.
            rgba_bgra(rgba.data(), data, pixels);
            return true;
        case hbmp_dxt1:
        case hbmp_dxt3:
        case hbmp_dxt5:
            // The item's size includes the hbmp_t header, which is taken off to give the length of
            // the compressed blocks alone.
            return hbmp_decompress_s3tc(rgba.data(), rgba.size(), data, item->data_size - sizeof(hbmp_t), hbmp_rgba,
                                        image->type, image->width, image->height, image->mip_count, image->mip_count);
        default:
            // An image of another format counts as a failure here, although the image pointer has
            // been set by then.
            return false;
        }
    }

    // The manager is given this member's address, so the loader has to outlive the registration
    // that TearDown ends.
    resource_loader_t tobj_loader{".tobj", &r_texobj_u::unit_descriptor};
    // One reference for each successful obtain, the same item twice if it was asked for twice.
    std::vector<c_item_t*> held;
};

TEST_F(texgen_test_t, every_fill_gives_an_image_of_its_size_and_format_with_its_colours)
{
    tool_run_t run = make(SOURCE);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // PNG files load as RGBA and TGA files as BGRA. Only the mask asks for mips, and its side of
    // 16 gives five levels: 16, 8, 4, 2 and 1.
    const struct {
        const char* name;
        uint16_t width, height, levels;
        hbmp_type_t type;
    } images[] = {
        {"solid.png", 8, 4, 1, hbmp_rgba},   {"checker.tga", 8, 8, 1, hbmp_bgra}, {"gradient.png", 5, 3, 1, hbmp_rgba},
        {"stripes.dds", 8, 8, 1, hbmp_dxt1}, {"bands.dds", 4, 8, 1, hbmp_dxt3},   {"noise.png", 16, 16, 1, hbmp_rgba},
        {"mask.dds", 16, 16, 5, hbmp_dxt5},
    };
    // Pixels and widths are kept by file name, so the samples can be checked after the loop
    // without loading an image again.
    std::map<std::string, std::vector<uint8_t>> decoded;
    std::map<std::string, uint32_t> widths;
    for (const auto& expected : images) {
        SCOPED_TRACE(expected.name);
        const hbmp_t* image = nullptr;
        ASSERT_TRUE(pixels_of(std::string("/tex/") + expected.name, decoded[expected.name], image));
        widths[expected.name] = image->width;
        EXPECT_EQ(image->width, expected.width);
        EXPECT_EQ(image->height, expected.height);
        EXPECT_EQ(image->mip_count, expected.levels);
        EXPECT_EQ(image->type, expected.type);
    }
    for (const sample_t& s : SAMPLES) {
        const uint8_t* p = &decoded[s.name][(size_t(s.y) * widths[s.name] + s.x) * 4];
        // PNG and TGA keep colours exactly; a DDS colour is expected as its blocks can store it.
        const rgba_t expected = std::strstr(s.name, ".dds") ? through_565(s.colour) : s.colour;
        EXPECT_EQ((rgba_t{p[0], p[1], p[2], p[3]}), expected) << s.name << " at " << s.x << ", " << s.y;
    }
    // Seeded noise: every pixel between the two colours, grey, and not one value.
    const std::vector<uint8_t>& noise = decoded["noise.png"];
    std::map<uint8_t, int> values;
    for (size_t i = 0; i < noise.size(); i += 4) {
        EXPECT_TRUE(noise[i] == noise[i + 1] && noise[i] == noise[i + 2] && noise[i + 3] == 255);
        values[noise[i]]++;
    }
    // More than 64 different greys among the 256 pixels rules out a flat or coarsely stepped fill.
    EXPECT_GT(values.size(), 64u);
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();
}

TEST_F(texgen_test_t, a_second_run_writes_the_same_bytes)
{
    ASSERT_EQ(make(SOURCE, "tex").code, 0);
    fs::create_directories(m_folder + "/again");
    ASSERT_EQ(make(SOURCE, "again").code, 0);
    unsigned files = 0;
    // The files are looked up by name in the second folder. One that is absent there reads as
    // empty and so differs from its partner.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder + "/tex")) {
        ++files;
        EXPECT_EQ(read_bytes(entry.path()), read_bytes(m_folder + "/again/" + entry.path().filename().string()))
            << entry.path().filename();
    }
    EXPECT_EQ(files, 14u);  // seven images, seven texture objects
    // Two unreadable files would compare as equal, so one is checked to have content.
    EXPECT_NE(read_bytes(m_folder + "/tex/noise.png"), bytes_t());
}

TEST_F(texgen_test_t, texture_objects_load_and_name_their_image_with_their_settings)
{
    ASSERT_EQ(make(SOURCE).code, 0);
    const struct {
        const char* name;
        const char* image;
        uint8_t filter, mipmaps, wrap_u, wrap_v;
        unsigned width, height;
    } objects[] = {
        {"/tex/solid.tobj", "/tex/solid.png", 1, 2, 0, 0, 8, 4},
        {"/tex/gradient.tobj", "/tex/gradient.png", 0, 2, 0, 1, 5, 3},
        {"/tex/stripes.tobj", "/tex/stripes.dds", 1, 2, 0, 0, 8, 8},
        {"/tex/mask.tobj", "/tex/mask.dds", 1, 1, 4, 4, 16, 16},
        {"/tex/checker.tobj", "/tex/checker.tga", 1, 2, 0, 0, 8, 8},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.name);
        c_item_t* item = obtain(o.name, 0);
        ASSERT_NE(item, nullptr) << m_messages.all();
        texobj_t* record = static_cast<texobj_t*>(item->data);
        EXPECT_EQ(record->header.version, TOBJ_VERSION);
        EXPECT_EQ(record->header.map_type, TOBJ_MAP_2D);
        // Loading the object must also have loaded its image; the name and the size checked below
        // come through that link.
        ASSERT_NE(record->maps[0], nullptr);
        EXPECT_STREQ(record->maps[0]->get_name(), o.image);
        EXPECT_EQ(record->header.min_filter, o.filter);
        EXPECT_EQ(record->header.mag_filter, o.filter);
        EXPECT_EQ(record->header.mipmaps, o.mipmaps);
        EXPECT_EQ(record->header.wrap[0], o.wrap_u);
        EXPECT_EQ(record->header.wrap[1], o.wrap_v);
        unsigned w = 0, h = 0, d = 0;
        EXPECT_TRUE(record->get_size(&w, &h, &d));
        EXPECT_EQ(w, o.width);
        EXPECT_EQ(h, o.height);
    }
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();
}

TEST_F(texgen_test_t, a_cube_names_its_six_faces_in_order_with_the_first_faces_settings)
{
    // The first face alone has "wrap edge" and "filter nearest", which is why the cube must show 2
    // and 0 although the other textures have neither. A texture may serve several faces, here
    // "side" for three of them.
    const std::string source = "folder /tex\n"
                               "texture side\nsize 4 4\nformat tga\nwrap edge\nfilter nearest\nfill solid 808080\n"
                               "texture up\nsize 4 4\nformat png\nfill solid 0000ff\n"
                               "texture down\nsize 4 4\nformat png\nfill solid 00ff00\n"
                               "cube sky side side up down side up\n";
    const tool_run_t run = make(source);
    ASSERT_EQ(run.code, 0) << run.errors;
    c_item_t* item = obtain("/tex/sky.tobj", 0);
    ASSERT_NE(item, nullptr) << m_messages.all();
    texobj_t* record = static_cast<texobj_t*>(item->data);
    EXPECT_EQ(record->header.map_type, TOBJ_MAP_CUBE);
    EXPECT_EQ(record->header.min_filter, 0);
    EXPECT_EQ(record->header.wrap[0], 2);
    // Faces keep the order of the cube line, and their extensions show that textures of different
    // file formats can share a cube.
    const char* const faces[6] = {"/tex/side.tga", "/tex/side.tga", "/tex/up.png",
                                  "/tex/down.png", "/tex/side.tga", "/tex/up.png"};
    for (unsigned f = 0; f < 6; ++f) {
        ASSERT_NE(record->maps[f], nullptr) << f;
        EXPECT_STREQ(record->maps[f]->get_name(), faces[f]) << f;
    }
    unsigned w = 0, h = 0, d = 0;
    EXPECT_TRUE(record->get_size(&w, &h, &d));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 4u);
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();
}

TEST_F(texgen_test_t, a_bad_source_gives_one_located_message_exit_code_1_and_no_file)
{
    const std::string start = "folder /tex\ntexture a\nsize 4 4\nformat png\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {start + "shine 4\nfill solid ffffff\n", ":5: unknown key 'shine'"},
        {start + "fill plaid 1 ffffff 000000\n", ":5: unknown fill 'plaid'"},
        {"folder /tex\ntexture a\nsize 0 4\n", ":3: width 0 is outside 1 to 4096"},
        {"folder /tex\ntexture a\nsize 4 4097\n", ":3: height 4097 is outside 1 to 4096"},
        {start + "fill solid ffffff\ntexture b\nsize 4 4\nformat tga\nfill solid 000000\ntexture a\n",
         ":10: texture 'a' is given twice"},
        {start + "fill solid fffff\n", ":5: colour 'fffff' is not RRGGBB or RRGGBBAA"},
        {start + "fill solid ffffff extra\n", ":5: unexpected 'extra'"},
        {start + "fill checker 2 ffffff\n", ":5: colour is missing"},
        {start + "rect 0 0 2 2 ffffff\n", ":5: rect belongs to a texture filled with a mask"},
        {"folder /tex\ntexture a\nsize 6 4\nformat dds dxt1\nfill solid ffffff\n",
         ":2: texture 'a': a TGA or DDS texture needs sides that are powers of two"},
        {"folder /tex\ntexture a\nsize 4 4\nfill solid ffffff\n", ":2: texture 'a': no format is given"},
        {"texture a\n", ":1: the folder line comes before the first texture"},
        {start + "fill solid ffffff\n4 4\n", ":6: '4' is not a key"},
        {start + "fill solid ffffff\ncube c a a a a a b\n", ":6: cube 'c': no texture 'b' is given before it"},
        {start + "fill solid ffffff\ncube c a a a a a\n", ":6: -z face is missing"},
        {start + "fill solid ffffff\ncube a a a a a a a\n", ":6: cube 'a' has the name of a texture"},
        {start + "fill solid ffffff\ntexture b\nsize 4 2\nformat png\nfill solid 000000\ncube c a a a a a b\n",
         ":10: cube 'c': texture 'b' is not square"},
        {start + "fill solid ffffff\ntexture b\nsize 2 2\nformat png\nfill solid 000000\ncube c a a a a a b\n",
         ":10: cube 'c': texture 'b' is not of the first face's size"},
        {start + "fill solid ffffff\ncube c a a a a a a\nsize 8 8\n", ":7: size comes after a texture line"},
        {start + "fill mask 000000\ndigits 2 2 1 ffffff 1a\n", ":6: '1a' is not 1 to 8 digits"},
        {start + "fill mask 000000\ndigits 2 2 0 ffffff 1\n", ":6: block size 0 is outside 1 to 64"},
        {start + "fill solid ffffff\ndigits 2 2 1 ffffff 1\n", ":6: digits belongs to a texture filled with a mask"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const tool_run_t run = make(c.text);
        EXPECT_EQ(run.code, 1);
        // A search from position 0 backwards can match only at the start, so the message must open
        // with the program's name and the source's path.
        EXPECT_EQ(run.errors.rfind("texgen: " + m_folder + "/source.texgen:", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // One newline means one message: the tool stops at the first fault and does not list those
        // that follow from it.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        // Even where texture "a" is complete before the bad line, nothing of it may be left. The
        // cases share this folder, so a stray file would fail the later ones as well.
        EXPECT_TRUE(fs::is_empty(m_folder + "/tex"));
    }
}

// A soft round sprite: the radial fill's alpha falls from the centre to the middle of
// the edges and stays at the edge colour in the corners; a gauge face's numbers are
// block figures centred where the source puts them.
TEST_F(texgen_test_t, a_radial_fill_fades_towards_the_edge_and_digits_draw_their_block_figures)
{
    const tool_run_t run = make("folder /tex\n"
                                "texture puff\nsize 16 16\nformat tga\nfill radial c0c0c0ff c0c0c000\n"
                                "texture face\nsize 16 8\nformat png\nfill mask 000000ff\ndigits 8 5 1 ffffffff 10\n");
    ASSERT_EQ(run.code, 0) << run.errors;
    std::vector<uint8_t> puff, face;
    const hbmp_t* image = nullptr;
    ASSERT_TRUE(pixels_of("/tex/puff.tga", puff, image));
    auto alpha = [&](unsigned x, unsigned y) { return int(puff[(size_t(y) * 16 + x) * 4 + 3]); };
    // Pixel (7, 7) has its centre about 0.71 from the middle of a 16-pixel side, so a straight
    // fall over a radius of 8 would give about 232. By the same sum (0, 7) lies 7.52 away and
    // comes to about 15.
    EXPECT_GE(alpha(7, 7), 230);
    EXPECT_GT(alpha(7, 7), alpha(4, 7));
    EXPECT_GT(alpha(4, 7), alpha(1, 7));
    EXPECT_LE(alpha(0, 7), 20);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(15, 15), 0);
    // Both ends of the fill have the colour c0c0c0, so the fade is in alpha alone and the edge
    // does not darken.
    EXPECT_EQ(int(puff[(size_t(7) * 16 + 7) * 4]), 0xc0);
    ASSERT_TRUE(pixels_of("/tex/face.png", face, image));
    // Red is enough to tell the figures from the ground, as the mask is black and the digits are
    // white.
    auto lit = [&](unsigned x, unsigned y) { return face[(size_t(y) * 16 + x) * 4] == 255; };
    // "10" is 7 blocks wide and 5 high, centred on (8, 5): columns 5 to 11, rows 3 to 7.
    // The one's top row has its middle block only, the zero's second row its sides.
    EXPECT_FALSE(lit(5, 3));
    EXPECT_TRUE(lit(6, 3));
    EXPECT_TRUE(lit(5, 7) && lit(6, 7) && lit(7, 7));
    EXPECT_FALSE(lit(8, 5));  // the gap between the digits
    EXPECT_TRUE(lit(9, 4) && lit(11, 4));
    EXPECT_FALSE(lit(10, 4));
    // One pixel beyond the left, right and top of the figures must still be dark, which catches a
    // number that is off centre.
    EXPECT_FALSE(lit(4, 5) || lit(12, 5) || lit(8, 2));
}

// The sample data's own textures: the exhaust's puff fades from a cloudy middle to a clear
// edge, and the speedometer's and tachometer's faces carry their numbers round the
// needle's sweep.
TEST_F(texgen_test_t, the_sample_smoke_puff_is_soft_and_round_and_the_gauge_faces_carry_numbers)
{
    // These files come from the build's own run of the generator, not from this test. They are
    // copied into the mounted folder under their bare names so that the usual loading path finds
    // them.
    const fs::path generated = test_path("MORVA_GEN_DIR");
    for (const char* name : {"material/effect/smoke.tga", "material/ui/hud/speed_face.tga",
                             "material/ui/hud/tacho_face.tga"})
        fs::copy_file(generated / name, m_folder + "/tex/" + fs::path(name).filename().string(),
                      fs::copy_options::overwrite_existing);
    std::vector<uint8_t> rgba;
    const hbmp_t* image = nullptr;
    ASSERT_TRUE(pixels_of("/tex/smoke.tga", rgba, image));
    // The width is copied because the image pointer is set anew for the gauge faces. The alpha
    // checks read the shared pixel buffer and must be finished before that too.
    const unsigned side = image->width;
    ASSERT_EQ(side, 32u);
    auto alpha = [&](unsigned x, unsigned y) { return int(rgba[(size_t(y) * side + x) * 4 + 3]); };
    EXPECT_GE(alpha(15, 15), 150);
    // Walking from the centre to the left edge, alpha may stay level but must not rise, which
    // allows for the cloudy middle.
    for (unsigned x = 15; x > 0; --x)
        EXPECT_GE(alpha(x, 15), alpha(x - 1, 15)) << x;
    EXPECT_LE(alpha(0, 15), 20);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);

    // Light pixels in the ring between the hub and the dots, and in the box of the first
    // number ("0" at the lower left of the sweep).
    const auto numbers = [&](const char* name, unsigned* ring, unsigned* zero) {
        // An ASSERT in a lambda returns from the lambda alone; the test goes on to the checks
        // after the call.
        ASSERT_TRUE(pixels_of(name, rgba, image)) << name;
        ASSERT_EQ(image->width, 128u);
        *ring = *zero = 0;
        for (unsigned y = 0; y < 128; ++y)
            for (unsigned x = 0; x < 128; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * 128 + x) * 4];
                // A pixel counts when it is both light and nearly opaque, so clear pixels with a
                // light colour are left out.
                if (p[0] < 200 || p[3] < 200)
                    continue;
                // Squared distances from the centre (64, 64) avoid a root. Pixel (28, 76) has dx
                // -36 and dy 12, so d2 is 1440: between 400 and 2500, it counts for the ring, and
                // as the box's first corner it counts there too.
                const int dx = int(x) - 64, dy = int(y) - 64, d2 = dx * dx + dy * dy;
                *ring += d2 > 20 * 20 && d2 < 50 * 50;
                *zero += x >= 28 && x < 46 && y >= 76 && y < 100;
            }
    };
    unsigned ring = 0, zero = 0;
    numbers("/tex/speed_face.tga", &ring, &zero);
    EXPECT_GT(ring, 300u);
    EXPECT_GT(zero, 20u);
    numbers("/tex/tacho_face.tga", &ring, &zero);
    EXPECT_GT(ring, 200u);
    EXPECT_GT(zero, 20u);
}

// The build packs the generated data with data/base: every generated file is in the
// run folder's base.qvz with its bytes.
TEST(base_archive, holds_every_generated_file)
{
    const fs::path generated = test_path("MORVA_GEN_DIR");
    // Named files are checked first, because the loop below would pass without comparing anything
    // if the generated folder were empty.
    for (const char* name : {"system/font/default.font", "system/font/default.mat", "system/font/default.tobj",
                             "system/font/default.tga", "system/notfound/notfound.tga", "system/notfound/notfound.tobj",
                             "system/ui/default/uidefault.tga", "system/ui/default/uidefault.tobj"})
        EXPECT_TRUE(fs::is_regular_file(generated / name)) << name;

    // This test has no host fixture, so it sets up the file system roots itself, before the mount,
    // and closes them after it.
    fs_init_roots();
    fs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, test_path("MORVA_BASE_ARCHIVE"), string::EMPTY, true, 100);
    ASSERT_NE(archive, nullptr);
    unsigned files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(generated)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // The path below the generated folder, with a slash in front, is the name in the archive:
        // system/font/default.font is opened as /system/font/default.font.
        const std::string path = "/" + fs::relative(entry.path(), generated).string();
        SCOPED_TRACE(path);
        // The file is let go at the end of each round, so no file of the archive is open when it
        // is unmounted.
        auto_ptr_t<file_t> file = fs_open(string(path.c_str()), FS_REALM_UFS);
        ASSERT_TRUE(file);
        bytes_t packed(file->size());
        // An empty file is not read at all, since there is no buffer to read into; it then has to
        // match an empty original.
        EXPECT_TRUE(packed.empty() || file->read(packed.data(), uint32_t(packed.size())));
        EXPECT_EQ(packed, read_bytes(entry.path()));
    }
    // Eight is the number of files named above, so the loop must have met at least that many.
    EXPECT_GE(files, 8u);
    ufs_unmount(archive);
    fs_shutdown_roots();
}

}  // namespace
