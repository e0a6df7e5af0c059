// bitmap fonts: the font record with glyphs, kerning and materials, its resource unit and its quad batch
#pragma once
#include <cstdint>

#include "mvshared/resource/resource_unit.h"

namespace morva {

class r_queue_t;

constexpr unsigned FONT_GLYPHS = 256;
constexpr unsigned FONT_MATERIALS = 16;
constexpr unsigned FONT_KERN_PAIRS = 1024;
// Quads waiting in the batch before it is handed to the immediate cache.
constexpr unsigned FONT_BATCH_QUADS = 650;
// The content type by which font items are recognised.
constexpr int32_t FONT_CONTENT_TYPE = 5;
// A kerning index meaning "no pair".
constexpr int16_t FONT_NO_KERN = -1;

struct font_glyph_t {
    // Texture rectangle: texture coordinates once the font has a material, else texels.
    float left, right, top, bottom;
    uint16_t width, height;  // texels
    int16_t x_offset, y_offset, advance;
    // The first and last kerning pair of this character as indices into the pair table
    // (indices rather than pointers, so that the record may move in the pool).
    int16_t first_kern, last_kern;
};

struct font_kern_t {
    uint8_t second;
    int8_t amount;
};

// The memory copy of a loaded font item.
struct font_t {
    float tc_offset[2];  // added to every emitted texture coordinate; 0 at each material selection
    float* batch;        // one block from the host's system allocator holding the three arrays
    float* positions;    // 650 x 6 vertices x 3 floats
    uint32_t* colors;    // 650 x 6
    float* texcoords;    // 650 x 6 x 2
    c_item_t* materials[FONT_MATERIALS];  // counted, in the order of the "image" lines
    font_glyph_t glyphs[FONT_GLYPHS];
    font_kern_t kerns[FONT_KERN_PAIRS];
    uint32_t kern_count;
    uint32_t quad_count;
    uint32_t material_count;
    uint32_t current_material;
    uint8_t vert_span;
    uint8_t line_spacing;

    // Everything zero, no kerning pairs, no batch.
    font_t();
    ~font_t();
    font_t(const font_t&) = delete;
    font_t& operator=(const font_t&) = delete;

    // Takes the quad batch from the host's system allocator; false when it cannot.
    bool alloc_batch();
    // Frees the batch and drops every material reference.
    void release();

    // The material item of slot n, or null with "font: material index too high!" or
    // "font: no materials defined!".
    c_item_t* material(unsigned n) const;
    // Makes material n current for drawing into queue; an index past the count selects
    // material 0. The waiting quads are flushed first when the material changes; the
    // texture-coordinate offset is reset.
    void select_material(r_queue_t* queue, unsigned n);
    // Appends one glyph quad (two triangles at depth 0) in material n with its texture
    // rectangle and colour; a full batch is flushed.
    void emit(r_queue_t* queue, unsigned n, float left, float right, float top, float bottom, const float uv[4],
              uint32_t colour);
    // Hands the waiting quads to the host's immediate cache as one triangle list in the
    // current material and inserts the proto into queue.
    void flush(r_queue_t* queue);

    // The adjustment of the pair (first, second): the first matching pair among first's
    // pairs, 0 without one.
    int kerning(uint8_t first, uint8_t second) const;
};

// Parses .font text (size bytes, no terminator needed) into font; path names the file in
// messages. Materials named by "image" lines are obtained and counted. False on a syntax
// error.
bool font_parse(const char* text, size_t size, const char* path, font_t* font);

// The resource unit of .font items; it marks its item with the font content type and
// holds the shared library while bound.
class font_u : public resource_unit_u {
    MV_UNIT_CLASS(font_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    // Reads and parses the item's file into a font_t held as the item's data, then turns
    // the glyph rectangles into texture coordinates of the first material's texture.
    bool load_memory() override;
    // Frees the batch and the material references, then the memory.
    void unload_memory() override;
    void pre_move(void*, void*) override {}
    void post_move(void*, void*) override {}
    void hw_load() override {}

    // The font record while the item's data are loaded, else null.
    font_t* get_font() const;
};

// The font of an item: its record when the item is a loaded font, else null.
font_t* font_of(c_item_t* item);

}  // namespace morva
