// fontgen: renders the printable characters of TrueType fonts into bitmap font pages with their .font, .mat and .tobj
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/gen_output.h"
#include "tools/datagen/gen_source.h"
#include "tools/datagen/tobj_writer.h"

using namespace morva;
using namespace morva::datagen;

namespace {

constexpr const char* TOOL = "fontgen";
constexpr int PAGE = 128;
constexpr int64_t PIXELS_MIN = 4;
constexpr int64_t PIXELS_MAX = 64;

// One font of the source: its name, the TrueType file, the pixel size and the line of
// its "font" key.
struct font_source_t {
    std::string name;
    std::string face;
    int pixels = 0;
    uint32_t line = 0;
};

// Uncompressed 32-bit Targa, top-left origin: white, the coverage as alpha.
bytes_t targa(const std::vector<uint8_t>& coverage)
{
    bytes_t out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put_u16(out, PAGE);
    put_u16(out, PAGE);
    out.push_back(32);
    out.push_back(0x28);
    for (uint8_t alpha : coverage) {
        out.insert(out.end(), {255, 255, 255});
        out.push_back(alpha);
    }
    return out;
}

// Reads the source:
//   folder <union folder>     where the files are found in the game's data, named
//                             inside the .font and .tobj (once, before the fonts)
//   font <name>               starts a font: <name>.font, .mat, .tobj and .tga
//   face <TrueType file>      the font file to render
//   pixels <size>             the pixel size, 4 to 64
bool read_source(gen_source_t& source, std::string& folder, std::vector<font_source_t>& fonts)
{
    if (!source.load())
        return false;
    text_view_t key, value;
    while (source.next_line(key)) {
        font_source_t* font = fonts.empty() ? nullptr : &fonts.back();
        if (key.equals("folder")) {
            if (!folder.empty() || font)
                return source.fail("folder is given once, before the first font");
            if (!source.token(value, "folder"))
                return false;
            folder = text_of(value);
            if (folder[0] != '/' || folder.back() == '/')
                return source.fail("folder '%s' is not a union folder such as /system/font", folder.c_str());
        } else if (key.equals("font")) {
            if (!source.name(value, "font name"))
                return false;
            for (const font_source_t& other : fonts)
                if (other.name == text_of(value))
                    return source.fail("font '%s' is given twice", other.name.c_str());
            fonts.push_back({text_of(value), "", 0, source.line()});
        } else if (key.equals("face") || key.equals("pixels")) {
            if (!font)
                return source.fail("%.*s comes after a font line", int(key.length), key.data);
            int64_t pixels;
            if (key.equals("face")) {
                if (!source.token(value, "face"))
                    return false;
                font->face = text_of(value);
            } else {
                if (!source.integer(pixels, PIXELS_MIN, PIXELS_MAX, "pixels"))
                    return false;
                font->pixels = int(pixels);
            }
        } else {
            return source.fail("unknown key '%.*s'", int(key.length), key.data);
        }
        if (!source.end_line())
            return false;
    }
    // A line that starts with no word ends the loop after its report.
    if (source.failed())
        return false;
    if (folder.empty())
        return source.fail("no folder is given");
    if (fonts.empty())
        return source.fail("no font is given");
    for (const font_source_t& font : fonts) {
        if (font.face.empty() || font.pixels == 0) {
            fprintf(stderr, "%s: %s:%u: font '%s' needs a face and pixels\n", TOOL, source.path().c_str(), font.line,
                    font.name.c_str());
            return false;
        }
    }
    return true;
}

// Renders one font into its page and adds its four files to the outputs.
bool render_font(const std::string& source_path, const font_source_t& font, const std::string& folder,
                 const std::string& out_folder, gen_output_t& output)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        return false;
    if (FT_New_Face(library, font.face.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(font.pixels))) {
        fprintf(stderr, "%s: %s:%u: cannot open %s at %d pixels\n", TOOL, source_path.c_str(), font.line,
                font.face.c_str(), font.pixels);
        FT_Done_FreeType(library);
        return false;
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(face->size->metrics.descender >> 6);
    std::vector<uint8_t> coverage(PAGE * PAGE, 0);
    const std::string& name = font.name;
    std::string text = "# " + name + ": printable characters at " + std::to_string(font.pixels) + " pixels\n";
    text += "vert_span: " + std::to_string(ascender - descender) + "\n";
    text += "line_spacing: 2\n";
    text += "image: " + folder + "/" + name + ".mat\n";
    int x = 1, y = 1, row = 0;
    bool ok = true;
    for (int c = 32; c < 127 && ok; ++c) {
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) {
            fprintf(stderr, "%s: %s:%u: character %d cannot be rendered\n", TOOL, source_path.c_str(), font.line, c);
            ok = false;
            break;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const int w = int(glyph->bitmap.width), h = int(glyph->bitmap.rows);
        if (x + w + 1 > PAGE) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        if (w + 2 > PAGE || y + h + 1 > PAGE) {
            fprintf(stderr, "%s: %s:%u: the characters do not fit a page of %d pixels\n", TOOL, source_path.c_str(),
                    font.line, PAGE);
            ok = false;
            break;
        }
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                coverage[size_t(y + j) * PAGE + size_t(x + i)] = glyph->bitmap.buffer[j * glyph->bitmap.pitch + i];
        // A stroke one pixel high (the hyphen, the underscore) takes the transparent rows above
        // and below it into its box: drawn smaller than rendered (the interface at 640 x 480
        // draws at 0.625) a one-pixel box can miss every screen pixel's centre and vanish.
        // The rows between glyph rows and under a short glyph are always clear.
        const int pad = h == 1 ? 1 : 0;
        char line[128];
        snprintf(line, sizeof line, "$%d, %d, %d, %d, %d, %d, %d, %ld\n", c, x, y - pad, w, h + 2 * pad,
                 int(glyph->bitmap_left), ascender - int(glyph->bitmap_top) - pad, long(glyph->advance.x >> 6));
        text += line;
        x += w + 1;
        row = h > row ? h : row;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return false;
    const std::string base = out_folder + "/" + name;
    output.add(base + ".tga", targa(coverage));
    output.add(base + ".tobj", tobj_bytes(tobj_settings_t{}, folder + "/" + name + ".tga"));
    output.add_text(base + ".mat", "material : \"ui\" {\n  texture : \"" + name + ".tobj\"\n}\n");
    output.add_text(base + ".font", text);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: fontgen <source> <output folder>\n");
        return 2;
    }
    gen_source_t source(TOOL, argv[1]);
    std::string folder;
    std::vector<font_source_t> fonts;
    if (!read_source(source, folder, fonts))
        return 1;
    gen_output_t output(TOOL);
    for (const font_source_t& font : fonts)
        if (!render_font(source.path(), font, folder, argv[2], output))
            return 1;
    return output.commit() ? 0 : 1;
}
