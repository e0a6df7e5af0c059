// fontgen: renders the printable characters of a TrueType font into a bitmap font page with its .font, .mat and .tobj
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int PAGE = 128;

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "fontgen: cannot create %s\n", path.c_str());
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

// Uncompressed 32-bit Targa, top-left origin: white, the coverage as alpha.
std::vector<uint8_t> targa(const std::vector<uint8_t>& coverage)
{
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, PAGE);
    put16(out, PAGE);
    out.push_back(32);
    out.push_back(0x28);
    for (uint8_t alpha : coverage) {
        out.insert(out.end(), {255, 255, 255});
        out.push_back(alpha);
    }
    return out;
}

// A texture object of one 2D map, linear, without mip-maps, clamped to the edge.
std::vector<uint8_t> texture_object(const std::string& map)
{
    std::vector<uint8_t> out(40, 0);
    const uint32_t version = 0x70B10A01;
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(version >> (8 * i));
    out[24] = 2;                           // 2D map
    out[26] = out[27] = 1;                 // linear filters
    out[28] = 2;                           // no mip-maps
    out[30] = out[31] = out[32] = 2;       // clamp to edge
    const uint64_t length = map.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(length >> (8 * i)));
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: fontgen <font.ttf> <pixel size> <output folder> <name> <union folder>\n");
        return 2;
    }
    const std::string folder = argv[3], name = argv[4], union_folder = argv[5];
    const int size = atoi(argv[2]);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) || FT_Set_Pixel_Sizes(face, 0, size)) {
        fprintf(stderr, "fontgen: cannot open %s at %d pixels\n", argv[1], size);
        return 1;
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(face->size->metrics.descender >> 6);
    std::vector<uint8_t> coverage(PAGE * PAGE, 0);
    std::string font = "# " + name + ": printable characters at " + std::to_string(size) + " pixels\n";
    font += "vert_span: " + std::to_string(ascender - descender) + "\n";
    font += "line_spacing: 2\n";
    font += "image: " + union_folder + "/" + name + ".mat\n";
    int x = 1, y = 1, row = 0;
    for (int c = 32; c < 127; ++c) {
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) {
            fprintf(stderr, "fontgen: character %d cannot be rendered\n", c);
            return 1;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const int w = int(glyph->bitmap.width), h = int(glyph->bitmap.rows);
        if (x + w + 1 > PAGE) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        if (y + h + 1 > PAGE) {
            fprintf(stderr, "fontgen: the characters do not fit a page of %d pixels\n", PAGE);
            return 1;
        }
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                coverage[size_t(y + j) * PAGE + size_t(x + i)] = glyph->bitmap.buffer[j * glyph->bitmap.pitch + i];
        font += "$" + std::to_string(c) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                std::to_string(w) + ", " + std::to_string(h) + ", " + std::to_string(glyph->bitmap_left) + ", " +
                std::to_string(ascender - glyph->bitmap_top) + ", " + std::to_string(glyph->advance.x >> 6) + "\n";
        x += w + 1;
        row = h > row ? h : row;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const std::string base = folder + "/" + name;
    const std::string material = "material : \"ui\" {\n  texture : \"" + name + ".tobj\"\n}\n";
    const bool ok = write_file(base + ".tga", targa(coverage)) &&
                    write_file(base + ".tobj", texture_object(union_folder + "/" + name + ".tga")) &&
                    write_file(base + ".mat", text(material)) && write_file(base + ".font", text(font));
    return ok ? 0 : 1;
}
