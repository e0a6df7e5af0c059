// texgen: the line-based texture source and its reader
#include "tools/texgen/tex_source.h"

#include <cstdio>

namespace morva::texgen {

using datagen::gen_source_t;
using datagen::text_of;

namespace {

// The position of a word in these lists is cast to the enum or stored as a code, so each list must
// keep the order of its enum: here image_format_t, below dxt_t and fill_kind_t.
const char* const FORMATS[] = {"png", "tga", "dds", nullptr};
const char* const DXT[] = {"dxt1", "dxt3", "dxt5", nullptr};
const char* const SWITCH[] = {"off", "on", nullptr};
// Linear being 1 matters twice: it is the filter code stored in the sampling settings and the
// value read_textures tests when it picks the mip map mode.
const char* const FILTERS[] = {"nearest", "linear", nullptr};
const char* const DIRECTIONS[] = {"horizontal", "vertical", nullptr};
const char* const FILLS[] = {"solid", "checker", "gradient", "stripes", "noise", "mask", "radial", nullptr};
// The wrap modes in the order of their .tobj codes.
const char* const WRAPS[] = {"repeat", "clamp", "edge", "border", "mirror", nullptr};

// Shapes may reach this far past the image on any side; they are clipped.
constexpr int64_t COORD_MAX = 65536;

// Gives -1 for a character that is no hexadecimal digit, in either case of letters.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one word, such as FF8000 for 255, 128, 0 with the alpha left at 255. The colour is
// assigned only when the whole word is valid.
bool read_colour(gen_source_t& source, colour_t& colour)
{
    text_view_t text;
    if (!source.token(text, "colour"))
        return false;
    uint8_t bytes[4] = {0, 0, 0, 255};
    bool ok = text.length == 6 || text.length == 8;
    // Only lengths 6 and 8 get in, so the second digit of a pair is always there and bytes cannot
    // overflow. A bad digit ends the loop, and the byte made from it is never used.
    for (size_t i = 0; ok && i < text.length; i += 2) {
        const int high = hex_digit(text.data[i]), low = hex_digit(text.data[i + 1]);
        ok = high >= 0 && low >= 0;
        bytes[i / 2] = uint8_t(high * 16 + low);
    }
    if (!ok)
        return source.fail("colour '%.*s' is not RRGGBB or RRGGBBAA in hexadecimal", int(text.length), text.data);
    colour = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// After the kind come its own words, then the colours: one for solid and mask, two for the others.
// For example, stripes takes a direction, a width and two colours.
bool read_fill(gen_source_t& source, fill_t& fill)
{
    unsigned kind, direction;
    int64_t number;
    if (!source.choice(FILLS, kind, "fill"))
        return false;
    fill.kind = fill_kind_t(kind);
    switch (fill.kind) {
    case fill_kind_t::solid:
    case fill_kind_t::mask:
        return read_colour(source, fill.first);
    case fill_kind_t::checker:
        // At least 1, because fill_pixels divides by the step; the same holds for the stripe
        // width.
        if (!source.integer(number, 1, SIDE_MAX, "cell"))
            return false;
        fill.step = uint32_t(number);
        break;
    case fill_kind_t::gradient:
    case fill_kind_t::stripes:
        if (!source.choice(DIRECTIONS, direction, "direction"))
            return false;
        fill.vertical = direction == 1;
        if (fill.kind == fill_kind_t::stripes) {
            if (!source.integer(number, 1, SIDE_MAX, "stripe width"))
                return false;
            fill.step = uint32_t(number);
        }
        break;
    case fill_kind_t::noise:
        // The number is 64 bits wide, so the whole unsigned 32-bit range can be read and the cast
        // loses nothing.
        if (!source.integer(number, 0, UINT32_MAX, "seed"))
            return false;
        fill.seed = uint32_t(number);
        break;
    case fill_kind_t::radial:
        break;
    }
    return read_colour(source, fill.first) && read_colour(source, fill.second);
}

// The digits of a "digits" line: 1 to 8 of 0-9.
bool read_digits(gen_source_t& source, shape_t& shape)
{
    text_view_t text;
    if (!source.token(text, "digits"))
        return false;
    // The check on each character matters beyond the message: inside_digits uses the digit as an
    // index into its table of figures.
    bool ok = text.length >= 1 && text.length <= 8;
    for (size_t i = 0; ok && i < text.length; ++i)
        ok = text.data[i] >= '0' && text.data[i] <= '9';
    if (!ok)
        return source.fail("'%.*s' is not 1 to 8 digits", int(text.length), text.data);
    shape.digits = text_of(text);
    return true;
}

// Appends one shape to the texture's mask. Shapes keep the order of their lines, and fill_pixels
// lets the last one covering a pixel win, so later lines paint over earlier ones. A line that
// fails adds nothing.
bool read_shape(gen_source_t& source, texture_t& texture, shape_kind_t kind)
{
    // In the order of shape_kind_t, which indexes it.
    static const char* const NAMES[] = {"rect", "circle", "digits"};
    // The fill line must therefore come before the shapes, as the kind is known only from then on.
    if (!texture.has_fill || texture.fill.kind != fill_kind_t::mask)
        return source.fail("%s belongs to a texture filled with a mask", NAMES[int(kind)]);
    shape_t shape;
    shape.kind = kind;
    const bool circle = kind == shape_kind_t::circle;
    int64_t x, y, a, b = 0;
    if (!source.integer(x, -COORD_MAX, COORD_MAX, "x") || !source.integer(y, -COORD_MAX, COORD_MAX, "y"))
        return false;
    // Here the colour stands before the last word: x, y, block size, colour, digits. Eight digits
    // with blocks of 64 are (8 * 4 - 1) * 64 = 1984 pixels wide.
    if (kind == shape_kind_t::digits) {
        if (!source.integer(a, 1, 64, "block size") || !read_colour(source, shape.colour) || !read_digits(source, shape))
            return false;
        shape.x = int32_t(x);
        shape.y = int32_t(y);
        shape.r = int32_t(a);
        texture.fill.shapes.push_back(shape);
        return true;
    }
    // A circle reads one number and a rectangle two; the second choice covers both sides of the
    // "or".
    if (circle ? !source.integer(a, 1, COORD_MAX, "radius")
               : !source.integer(a, 1, COORD_MAX, "width") || !source.integer(b, 1, COORD_MAX, "height"))
        return false;
    if (!read_colour(source, shape.colour))
        return false;
    // The limits on the numbers read keep these casts to 32 bits exact.
    shape.x = int32_t(x);
    shape.y = int32_t(y);
    if (circle)
        shape.r = int32_t(a);
    else {
        shape.w = int32_t(a);
        shape.h = int32_t(b);
    }
    texture.fill.shapes.push_back(shape);
    return true;
}

// One word sets all three directions; a second one sets the last two. So "clamp" gives 1, 1, 1 and
// "repeat clamp" gives 0, 1, 1.
bool read_wrap(gen_source_t& source, texture_t& texture)
{
    unsigned u, v;
    if (!source.choice(WRAPS, u, "wrap mode"))
        return false;
    v = u;
    if (source.more() && !source.choice(WRAPS, v, "wrap mode"))
        return false;
    texture.sampling.wrap[0] = uint8_t(u);
    texture.sampling.wrap[1] = texture.sampling.wrap[2] = uint8_t(v);
    return true;
}

// A power of two has a single bit, which n - 1 clears: 64 & 63 is 0, but 96 & 95 is 64. Zero is
// ruled out first.
bool is_power_of_two(uint32_t n) { return n && !(n & (n - 1)); }

// What a texture needs once its lines are read.
bool check_texture(const gen_source_t& source, const texture_t& texture)
{
    // A width of 0 can stand for a missing size because read_setting accepts no side below 1. Only
    // the first missing setting is named.
    const char* missing = texture.width == 0 ? "size" : !texture.has_format ? "format" : !texture.has_fill ? "fill" : nullptr;
    const char* problem = nullptr;
    // The engine's Targa loader and S3TC decoder take only sides that are powers of two.
    if (!missing && texture.format != image_format_t::png &&
        (!is_power_of_two(texture.width) || !is_power_of_two(texture.height)))
        problem = "a TGA or DDS texture needs sides that are powers of two";
    if (!missing && !problem)
        return true;
    // Printed here with the line of the texture key, as the source has moved on by now: the check
    // runs at a later texture or cube line, or after the last line.
    fprintf(stderr, "texgen: %s:%u: texture '%s': ", source.path().c_str(), texture.line, texture.name.c_str());
    if (missing)
        fprintf(stderr, "no %s is given\n", missing);
    else
        fprintf(stderr, "%s\n", problem);
    return false;
}

// A cube line: its name and its six faces, each a texture given before it, square and of
// the first face's size.
bool read_cube(gen_source_t& source, const std::vector<texture_t>& textures, std::vector<cube_t>& cubes)
{
    static const char* const FACES[6] = {"+x face", "-x face", "+y face", "-y face", "+z face", "-z face"};
    text_view_t value;
    if (!source.name(value, "cube name"))
        return false;
    cube_t cube;
    cube.name = text_of(value);
    cube.line = source.line();
    // Textures and cubes share one set of names; read_textures makes the opposite check when a
    // texture comes after a cube.
    if (find_texture(textures, cube.name))
        return source.fail("cube '%s' has the name of a texture", cube.name.c_str());
    for (const cube_t& other : cubes)
        if (other.name == cube.name)
            return source.fail("cube '%s' is given twice", cube.name.c_str());
    // Pointing into textures is fine here, since nothing in this function adds to them.
    const texture_t* first = nullptr;
    for (unsigned f = 0; f < 6; ++f) {
        if (!source.name(value, FACES[f]))
            return false;
        cube.faces[f] = text_of(value);
        // Textures found here have passed check_texture, which read_textures runs on the open
        // texture before it calls this, so their sizes are set.
        const texture_t* face = find_texture(textures, cube.faces[f]);
        if (!face)
            return source.fail("cube '%s': no texture '%s' is given before it", cube.name.c_str(),
                               cube.faces[f].c_str());
        if (face->width != face->height)
            return source.fail("cube '%s': texture '%s' is not square", cube.name.c_str(), cube.faces[f].c_str());
        // Both are square by now, so comparing the widths is enough.
        if (first && face->width != first->width)
            return source.fail("cube '%s': texture '%s' is not of the first face's size", cube.name.c_str(),
                               cube.faces[f].c_str());
        if (!first)
            first = face;
    }
    // Added only after all six faces have passed, so a failed line leaves the list as it was.
    cubes.push_back(std::move(cube));
    return true;
}

// Handles one line inside a texture. A repeated size, format, mips, wrap or filter replaces the
// earlier one; only a second fill is refused.
bool read_setting(gen_source_t& source, const text_view_t& key, texture_t& texture)
{
    unsigned index;
    int64_t w, h;
    if (key.equals("size")) {
        if (!source.integer(w, 1, SIDE_MAX, "width") || !source.integer(h, 1, SIDE_MAX, "height"))
            return false;
        texture.width = uint32_t(w);
        texture.height = uint32_t(h);
    } else if (key.equals("format")) {
        if (!source.choice(FORMATS, index, "format"))
            return false;
        texture.format = image_format_t(index);
        texture.has_format = true;
        // Only dds takes a second word, the compression.
        if (texture.format == image_format_t::dds) {
            if (!source.choice(DXT, index, "DDS compression"))
                return false;
            texture.dxt = dxt_t(index);
        }
    } else if (key.equals("mips")) {
        if (!source.choice(SWITCH, index, "mips setting"))
            return false;
        texture.mips = index == 1;
    } else if (key.equals("wrap")) {
        return read_wrap(source, texture);
    } else if (key.equals("filter")) {
        if (!source.choice(FILTERS, index, "filter"))
            return false;
        // The mip map mode depends on this and on mips, whose lines may come in either order, so
        // read_textures derives it after the last line.
        texture.sampling.filter = uint8_t(index);
    } else if (key.equals("fill")) {
        if (texture.has_fill)
            return source.fail("texture '%s' has a fill already", texture.name.c_str());
        // Set before the fill is read; this does no harm on failure, as reading then stops
        // altogether.
        texture.has_fill = true;
        return read_fill(source, texture.fill);
    } else if (key.equals("rect") || key.equals("circle") || key.equals("digits")) {
        return read_shape(source, texture,
                          key.equals("rect") ? shape_kind_t::rect
                          : key.equals("circle") ? shape_kind_t::circle
                                                 : shape_kind_t::digits);
    } else {
        return source.fail("unknown key '%.*s'", int(key.length), key.data);
    }
    return true;
}

}  // namespace

// A linear search by exact name, null when there is none. The pointer lasts only until the vector
// grows.
const texture_t* find_texture(const std::vector<texture_t>& textures, const std::string& name)
{
    for (const texture_t& texture : textures)
        if (texture.name == name)
            return &texture;
    return nullptr;
}

// Reads the whole source, line by line: the folder, then textures with their settings, and cubes
// among them. It stops at the first error and may leave the results partly filled. The folder must
// come in empty, because an empty one counts as not yet given.
bool read_textures(gen_source_t& source, std::string& folder, std::vector<texture_t>& textures,
                   std::vector<cube_t>& cubes)
{
    if (!source.load())
        return false;
    text_view_t key, value;
    // Settings belong to the texture of the last texture line, until a cube line.
    bool in_texture = false;
    while (source.next_line(key)) {
        if (key.equals("folder")) {
            if (!folder.empty() || !textures.empty())
                return source.fail("folder is given once, before the first texture");
            if (!source.token(value, "folder"))
                return false;
            folder = text_of(value);
            // The first test also stops an empty string before back() is called on it; a lone "/"
            // fails the second.
            if (folder[0] != '/' || folder.back() == '/')
                return source.fail("folder '%s' is not a union folder such as /system/ui", folder.c_str());
        } else if (key.equals("texture")) {
            if (folder.empty())
                return source.fail("the folder line comes before the first texture");
            // A new texture line closes the one before, whose settings are complete only now.
            if (!textures.empty() && !check_texture(source, textures.back()))
                return false;
            if (!source.name(value, "texture name"))
                return false;
            for (const texture_t& other : textures)
                if (other.name == text_of(value))
                    return source.fail("texture '%s' is given twice", other.name.c_str());
            for (const cube_t& cube : cubes)
                if (cube.name == text_of(value))
                    return source.fail("texture '%s' has the name of a cube", cube.name.c_str());
            textures.emplace_back();
            textures.back().name = text_of(value);
            textures.back().line = source.line();
            in_texture = true;
        } else if (key.equals("cube")) {
            // With in_texture set there is at least one texture, so back() is valid. After another
            // cube the last texture has been checked already.
            if (in_texture && !check_texture(source, textures.back()))
                return false;
            in_texture = false;
            if (!read_cube(source, textures, cubes))
                return false;
        } else if (!in_texture) {
            // Tells a misspelt key from a known one in the wrong place. A key added to
            // read_setting has to be added here too, or it will be reported as unknown.
            if (!key.equals("size") && !key.equals("format") && !key.equals("mips") && !key.equals("wrap") &&
                !key.equals("filter") && !key.equals("fill") && !key.equals("rect") && !key.equals("circle") &&
                !key.equals("digits"))
                return source.fail("unknown key '%.*s'", int(key.length), key.data);
            return source.fail("%.*s comes after a texture line", int(key.length), key.data);
        } else if (!read_setting(source, key, textures.back())) {
            return false;
        }
        if (!source.end_line())
            return false;
    }
    // A line that starts with no word ends the loop after its report.
    if (source.failed())
        return false;
    if (folder.empty())
        return source.fail("no folder is given");
    if (textures.empty())
        return source.fail("no texture is given");
    // No further line closes the last texture, so its check is made here, unless a cube line did
    // it.
    if (in_texture && !check_texture(source, textures.back()))
        return false;
    // Mip maps blend between levels, or pick the nearest level with nearest filtering.
    for (texture_t& texture : textures)
        texture.sampling.mipmaps = !texture.mips ? 2 : texture.sampling.filter == 1 ? 1 : 0;
    return true;
}

}  // namespace morva::texgen
