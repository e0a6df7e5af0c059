// marked-up text buffers: positioned glyph and image items laid one after another in a block of bytes
#include "mvshared/ui/zml/zml_buffer.h"

#include <cstring>

#include "host_api/host_api_binder.h"

namespace morva {

namespace {

// Each item ends in a byte holding its length, rounded up to keep items aligned.
constexpr size_t PLAIN_ITEM = (sizeof(zml_item_t) + 1 + 3) & ~size_t(3);
// With a 60-byte record this is 60 + 64 + 1 = 125, rounded up to 128; a plain item comes to 64.
constexpr size_t NAMED_ITEM = (sizeof(zml_item_t) + ZML_NAME_LENGTH + 1 + 3) & ~size_t(3);
static_assert(NAMED_ITEM < 256, "an item's length must fit its last byte");

// Sum of the capacities of the live buffers: reserve() adds what a block grows by, the destructor
// takes the capacity back.
size_t held_bytes = 0;

// Walking forwards takes the length from name_length, walking back takes it from the item's last
// byte, so insert() has to set both to match.
size_t item_length(const zml_item_t* item)
{
    return item->name_length ? NAMED_ITEM : PLAIN_ITEM;
}

}  // namespace

// Each cut edge moves its texture coordinate by the same share of the extent: a quad from 0 to 10
// with u from 0 to 1, cut at 2 and 8, ends with u from 0.2 to 0.8. The local quad stays uncut, so
// the second cut is still measured against the full extent.
bool zml_clip_item(zml_item_t* item, const ui_rect_t& rect)
{
    const ui_rect_t quad = {item->quad[0], item->quad[1], item->quad[2], item->quad[3]};
    const int where = quad.classify(rect);
    if (where == 1)
        return true;
    if (where == -1)
        return false;
    const float width = quad.right - quad.left, height = quad.top - quad.bottom;
    const float du = item->tex[1] - item->tex[0], dv = item->tex[3] - item->tex[2];
    // A quad without extent is left alone on that axis, which also avoids dividing by zero.
    if (width > 0) {
        if (quad.left < rect.left)
            item->tex[0] += (rect.left - quad.left) / width * du, item->quad[0] = rect.left;
        if (quad.right > rect.right)
            item->tex[1] -= (quad.right - rect.right) / width * du, item->quad[1] = rect.right;
    }
    if (height > 0) {
        if (quad.top > rect.top)
            item->tex[2] += (quad.top - rect.top) / height * dv, item->quad[2] = rect.top;
        if (quad.bottom < rect.bottom)
            item->tex[3] -= (rect.bottom - quad.bottom) / height * dv, item->quad[3] = rect.bottom;
    }
    return true;
}

size_t zml_item_size(const zml_item_t* item)
{
    return item_length(item);
}

void zml_item_t::move(float dx, float dy)
{
    quad[0] += dx;
    quad[1] += dx;
    quad[2] += dy;
    quad[3] += dy;
    // An image keeps layout bounds in pen_after and line_bottom, and those do not travel with its
    // quad.
    if (!is_image()) {
        pen_before += dx;
        pen_after += dx;
        line_top += dy;
        line_bottom += dy;
    }
}

// When the allocation fails the buffer stays without storage, and insert() and get() return null.
zml_buffer_t::zml_buffer_t(int capacity)
{
    if (capacity > 0 && reserve(size_t(capacity)))
        m_capacity = capacity;
    m_position = m_end = m_storage;
}

zml_buffer_t::zml_buffer_t(const zml_buffer_t& other)
{
    copy_from(&other);
}

zml_buffer_t::~zml_buffer_t()
{
    if (m_storage && mem_sys_free)
        mem_sys_free(m_storage);
    held_bytes -= size_t(m_capacity);
}

size_t zml_buffer_t::total_bytes()
{
    return held_bytes;
}

// The block only grows. On failure the members still describe the old block, so the content is
// kept.
bool zml_buffer_t::reserve(size_t size)
{
    if (size <= size_t(m_capacity) && m_storage)
        return true;
    // The capacity is kept in an int, which could not hold a larger size.
    if (size > 0x7FFFFFFF || !mem_sys_realloc)
        return false;
    char* storage = static_cast<char*>(mem_sys_realloc(m_storage, size));
    if (!storage)
        return false;
    // The read position, the end and a saved state follow the moved storage.
    const size_t position = size_t(m_position - m_storage), end = size_t(m_end - m_storage);
    // These offsets must be taken before m_storage changes, as the pointers still refer to the old
    // block.
    const size_t saved_position = m_saved ? size_t(m_saved_position - m_storage) : 0;
    const size_t saved_end = m_saved ? size_t(m_saved_end - m_storage) : 0;
    held_bytes += size - size_t(m_capacity);
    m_storage = storage;
    m_capacity = int(size);
    m_position = m_storage + position;
    m_end = m_storage + end;
    if (m_saved) {
        m_saved_position = m_storage + saved_position;
        m_saved_end = m_storage + saved_end;
    }
    return true;
}

zml_item_t* zml_buffer_t::insert(const char* name)
{
    zml_item_t* item = insert(uint8_t(name ? ZML_NAME_LENGTH : 0));
    if (item && name) {
        char* bytes = reinterpret_cast<char*>(item) + sizeof(zml_item_t);
        strncpy(bytes, name, ZML_NAME_LENGTH - 1);
        bytes[ZML_NAME_LENGTH - 1] = 0;
    }
    return item;
}

// Does not grow the block: an item that does not fit gives null and leaves the buffer unchanged.
zml_item_t* zml_buffer_t::insert(uint8_t name_length)
{
    const size_t length = name_length ? NAMED_ITEM : PLAIN_ITEM;
    if (!m_storage || size_t(m_capacity) - get_used() < length)
        return nullptr;
    memset(m_end, 0, length);
    zml_item_t* item = reinterpret_cast<zml_item_t*>(m_end);
    item->tex[0] = 0;
    item->tex[1] = 1;
    item->tex[2] = 0;
    item->tex[3] = 1;
    item->colour = 0xFFFFFFFFu;
    item->name_length = name_length ? ZML_NAME_LENGTH : 0;
    // A length of 128 can turn negative in a char, so readers of this byte cast it to uint8_t
    // first.
    m_end[length - 1] = char(length);
    m_end += length;
    // get() finds nothing after an insert until the read position is set back.
    m_position = m_end;
    ++m_count;
    return item;
}

zml_item_t* zml_buffer_t::get()
{
    if (!m_position || m_position >= m_end)
        return nullptr;
    zml_item_t* item = reinterpret_cast<zml_item_t*>(m_position);
    m_position += item_length(item);
    return item;
}

zml_item_t* zml_buffer_t::unget()
{
    if (!m_position || m_position <= m_storage)
        return nullptr;
    const size_t length = uint8_t(m_position[-1]);
    // A length of zero or one reaching before the start cannot belong to an item, so the position
    // stays put.
    if (length == 0 || length > size_t(m_position - m_storage))
        return nullptr;
    m_position -= length;
    return reinterpret_cast<zml_item_t*>(m_position);
}

void zml_buffer_t::set_position(int mode, char* position)
{
    switch (mode) {
    case 0:
        m_position = m_storage;
        break;
    case 1:
        m_position = m_end;
        break;
    case 2:
        // Only the range is checked; the position must also be the start of an item or the end.
        m_position = position && position >= m_storage && position <= m_end ? position : m_storage;
        break;
    default:
        break;
    }
}

bool zml_buffer_t::copy_from(const zml_buffer_t* other)
{
    if (!other || other == this)
        return false;
    const size_t used = other->get_used();
    if (used && !reserve(used))
        return false;
    if (used)
        memcpy(m_storage, other->m_storage, used);
    m_end = m_storage + used;
    m_position = m_storage;
    m_count = other->m_count;
    return true;
}

// The read position is kept. The items' length bytes are copied along, so unget() can step back
// across the seam.
bool zml_buffer_t::append_from(const zml_buffer_t* other)
{
    if (!other || other == this)
        return false;
    const size_t used = other->get_used();
    if (!used)
        return true;
    if (!reserve(get_used() + used))
        return false;
    memcpy(m_end, other->m_storage, used);
    m_end += used;
    m_count += other->m_count;
    return true;
}

void zml_buffer_t::reset()
{
    m_position = m_end = m_storage;
    m_count = 0;
    m_saved = false;
}

// There is a single slot: a second push replaces the first.
void zml_buffer_t::push_state()
{
    m_saved = true;
    m_saved_position = m_position;
    m_saved_end = m_end;
}

void zml_buffer_t::pop_state()
{
    if (!m_saved)
        return;
    // Items appended since the push are dropped from the count.
    for (char* at = m_saved_end; at < m_end;) {
        at += item_length(reinterpret_cast<zml_item_t*>(at));
        --m_count;
    }
    m_position = m_saved_position;
    m_end = m_saved_end;
    m_saved = false;
}

void zml_buffer_t::offset(float dx, float dy)
{
    // get() moves the read position, so it is put back afterwards.
    char* const keep = m_position;
    while (zml_item_t* item = get())
        item->move(dx, dy);
    m_position = keep;
}

void zml_buffer_t::get_bounds(ui_rect_t* rect)
{
    char* const keep = m_position;
    bool first = true;
    *rect = {0, 0, 0, 0};
    while (zml_item_t* item = get()) {
        const ui_rect_t quad = {item->quad[0], item->quad[1], item->quad[2], item->quad[3]};
        // The first quad replaces the zero rectangle; uniting with it would pull the origin into
        // the bounds.
        if (first)
            *rect = quad;
        else
            rect->unite(quad);
        first = false;
    }
    m_position = keep;
}

}  // namespace morva
