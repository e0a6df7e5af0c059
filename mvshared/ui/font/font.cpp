// bitmap fonts: the font record, its resource unit and drawing glyph quads through the immediate cache
#include "mvshared/ui/font/font.h"

#include <cinttypes>
#include <cstring>
#include <new>

#include "host_api/gfx_cache_data.h"
#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

// Loads a font item's text file into a font_t built inside the item's own data, and draws its
// glyphs as batched textured triangles. Loading takes the batch, parses the text and then rescales
// the glyph rectangles by the first material's size. When drawing, emit appends quads to three
// parallel arrays and flush hands them to the immediate cache. Waiting quads belong to
// current_material, and the caller must flush after its last glyph, or a partly filled batch stays
// undrawn.
MV_UNIT_DEFINE(font_u)

namespace {

constexpr unsigned BATCH_VERTICES = FONT_BATCH_QUADS * 6;
// 3900 vertices of 24 bytes each (12 for position, 4 for colour, 8 for texture): 93600 bytes.
constexpr size_t BATCH_BYTES = BATCH_VERTICES * (3 * sizeof(float) + sizeof(uint32_t) + 2 * sizeof(float));

// Turns every glyph's texel rectangle into texture coordinates of a texture of w x h.
void texels_to_coordinates(font_t* font, unsigned w, unsigned h)
{
    // Divides in place, so it may run only once per load, and w and h must not be zero. With a
    // width of 256, a left edge at texel 64 becomes 0.25.
    for (font_glyph_t& glyph : font->glyphs) {
        glyph.left /= float(w);
        glyph.right /= float(w);
        glyph.top /= float(h);
        glyph.bottom /= float(h);
    }
}

}  // namespace

font_t::font_t()
    : tc_offset{0, 0},
      batch(nullptr),
      positions(nullptr),
      colors(nullptr),
      texcoords(nullptr),
      materials{},
      glyphs{},
      kerns{},
      kern_count(0),
      quad_count(0),
      material_count(0),
      current_material(0),
      vert_span(0),
      line_spacing(0)
{
    // Zero is a valid index into kerns, so the zeroed glyphs need an explicit mark for having no
    // pairs.
    for (font_glyph_t& glyph : glyphs)
        glyph.first_kern = glyph.last_kern = FONT_NO_KERN;
}

font_t::~font_t()
{
    release();
}

bool font_t::alloc_batch()
{
    if (batch)
        return true;
    batch = static_cast<float*>(mem_sys_alloc ? mem_sys_alloc(BATCH_BYTES) : nullptr);
    if (!batch)
        return false;
    positions = batch;
    // The arrays follow one another without padding, since floats and uint32_t both take 4 bytes:
    // colours start 46800 bytes in, texture coordinates 62400.
    colors = reinterpret_cast<uint32_t*>(positions + BATCH_VERTICES * 3);
    texcoords = reinterpret_cast<float*>(colors + BATCH_VERTICES);
    return true;
}

void font_t::release()
{
    if (batch && mem_sys_free)
        mem_sys_free(batch);
    // Clearing the pointers and counts lets release run again, as in the destructor, without
    // dropping a reference twice. Quads still waiting are discarded.
    batch = nullptr;
    positions = texcoords = nullptr;
    colors = nullptr;
    quad_count = 0;
    for (unsigned i = 0; i < material_count && i < FONT_MATERIALS; ++i) {
        if (materials[i])
            materials[i]->release();
        materials[i] = nullptr;
    }
    material_count = 0;
}

c_item_t* font_t::material(unsigned n) const
{
    if (material_count == 0) {
        error("font: no materials defined!");
        return nullptr;
    }
    if (n >= material_count) {
        error("font: material index too high!");
        return nullptr;
    }
    return materials[n];
}

void font_t::select_material(r_queue_t* queue, unsigned n)
{
    if (material_count == 0) {
        error("font: no materials defined!");
        return;
    }
    if (n >= material_count) {
        error("font: material index too high!");
        n = 0;
    }
    // flush draws with current_material, so the waiting quads must go out before it changes.
    if (n != current_material)
        flush(queue);
    current_material = n;
    tc_offset[0] = tc_offset[1] = 0;
}

void font_t::emit(r_queue_t* queue, unsigned n, float left, float right, float top, float bottom, const float uv[4],
                  uint32_t colour)
{
    select_material(queue, n);
    if (material_count == 0 || !batch)
        return;
    const float u0 = uv[0] + tc_offset[0], u1 = uv[1] + tc_offset[0];
    const float v0 = uv[2] + tc_offset[1], v1 = uv[3] + tc_offset[1];
    // (left, bottom), (left, top), (right, top); (left, bottom), (right, top), (right, bottom)
    const float corners[6][4] = {{left, bottom, u0, v1}, {left, top, u0, v0},  {right, top, u1, v0},
                                 {left, bottom, u0, v1}, {right, top, u1, v0}, {right, bottom, u1, v1}};
    // Taken after select_material, whose flush may have reset quad_count. With 2 quads waiting,
    // the new one starts at vertex 12: float 36 of positions, float 24 of texcoords.
    const unsigned first = quad_count * 6;
    for (unsigned i = 0; i < 6; ++i) {
        float* p = positions + (first + i) * 3;
        p[0] = corners[i][0];
        p[1] = corners[i][1];
        p[2] = 0;
        float* t = texcoords + (first + i) * 2;
        t[0] = corners[i][2];
        t[1] = corners[i][3];
        colors[first + i] = colour;
    }
    // Flushing as soon as the batch is full leaves room for one quad at the next call, so the
    // writes above need no bounds check.
    if (++quad_count == FONT_BATCH_QUADS)
        flush(queue);
}

void font_t::flush(r_queue_t* queue)
{
    // Quads without a material to draw them are dropped, so the batch cannot stay full.
    if (quad_count == 0 || current_material >= material_count || !materials[current_material]) {
        quad_count = 0;
        return;
    }
    gfx_cache_data_t data = {};
    data.flags = GFX_CACHE_POSITIONS | GFX_CACHE_COLORS | GFX_CACHE_TEXCOORDS;
    data.primitive = R_PRIM_TRIANGLES;
    data.material = materials[current_material];
    data.vertex_count = int32_t(quad_count * 6);
    data.positions = positions;
    data.colors = colors;
    data.texcoords = texcoords;
    quad_count = 0;
    r_proto_t* proto = gfx_cache_data ? gfx_cache_data(&data) : nullptr;
    if (!proto)
        return;
    if (queue)
        gfx_queue_insert(queue, proto);
    proto->release();
}

int font_t::kerning(uint8_t first, uint8_t second) const
{
    const font_glyph_t& glyph = glyphs[first];
    if (glyph.first_kern < 0)
        return 0;
    // last_kern is inclusive. The parser keeps a character's pairs adjacent, so the range holds no
    // other character's pairs; of a pair listed twice, the earlier wins.
    for (int i = glyph.first_kern; i <= glyph.last_kern && i < int(kern_count); ++i)
        if (kerns[i].second == second)
            return kerns[i].amount;
    return 0;
}

void font_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    item->hw_kind2 = FONT_CONTENT_TYPE;
    mvshared_dl_lock();
}

void font_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    mvshared_dl_unlock();
}

font_t* font_u::get_font() const
{
    if (!m_item || !m_item->has(CI_MEM_VALID) || !m_item->data || m_item->data_size < sizeof(font_t))
        return nullptr;
    return static_cast<font_t*>(m_item->data);
}

bool font_u::load_memory()
{
    if (!m_item)
        return false;
    const char* name = m_item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("[font parse] can't open %s", name);
        return false;
    }
    const uint64_t size = file->size();
    // A file of 2 GiB or more gets no buffer and ends in the read error below. The extra byte is
    // for the terminator.
    char* text = size < (uint64_t(1) << 31) ? new (std::nothrow) char[size + 1] : nullptr;
    if (!text || (size && !file->block_read(text, uint32_t(size), 0))) {
        delete[] text;
        error("[font parse] error reading %s", name);
        return false;
    }
    text[size] = 0;
    file.reset();
    void* data = m_item->manager->alloc_data(m_item, sizeof(font_t));
    if (!data) {
        delete[] text;
        return false;
    }
    // The memory belongs to the item's manager, so the font is never deleted: its destructor is
    // called by hand before the memory is given back.
    font_t* font = new (data) font_t();
    bool ok = font->alloc_batch();
    if (!ok)
        error("[font parse] can not allocate the quad batch of %s", name);
    ok = ok && font_parse(text, size_t(size), name, font);
    delete[] text;
    // The first material's size scales the whole glyph table, whichever material a glyph is later
    // drawn with.
    if (ok && font->material_count) {
        unsigned w = 0, h = 0;
        material_t* material = static_cast<material_t*>(item_use_data(font->materials[0]));
        const bool sized = material && font->materials[0]->data_size >= sizeof(material_t) &&
                           material->get_size(&w, &h, nullptr) && w && h;
        if (material)
            item_drop_data(font->materials[0]);
        if (sized)
            texels_to_coordinates(font, w, h);
        else
            warning("[font parse] '%s' the size of its first material is unknown; glyphs stay in texels", name);
    }
    if (!ok) {
        // Drops the batch and any materials a failed parse had already obtained, which must happen
        // while the record's memory still exists.
        font->~font_t();
        m_item->manager->release_data(m_item);
        return false;
    }
    font->current_material = 0;
    return true;
}

void font_u::unload_memory()
{
    if (font_t* font = get_font())
        font->~font_t();
    resource_unit_u::unload_memory();
}

font_t* font_of(c_item_t* item)
{
    // The content type set by bind_item is what makes the cast to font_u below valid.
    if (!item || !item->unit || item->hw_kind2 != FONT_CONTENT_TYPE)
        return nullptr;
    return static_cast<font_u*>(item->unit)->get_font();
}

}  // namespace morva
