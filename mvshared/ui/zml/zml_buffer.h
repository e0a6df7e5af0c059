// marked-up text buffers: positioned glyph and image items laid one after another in a block of bytes
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvshared/ui/ui_types.h"

namespace morva {

// Item flags.
enum : uint8_t {
    ZML_HIDDEN = 1,
    ZML_SPACE = 2,
};

// A resource path an item carries: at most 63 characters and the terminator.
constexpr uint8_t ZML_NAME_LENGTH = 64;

// One item: a glyph (type = the font's material index) or an image (type -1). Its name
// bytes, when it has them, follow the record; the item's last byte is its length, so
// that the buffer can step back. Item lengths keep the records 4-byte aligned.
struct zml_item_t {
    int16_t type;
    float tex[4];          // u left, u right, v top, v bottom (images: the part shown)
    float quad[4];         // x0, x1, y0 (top), y1 (bottom), reference units
    float pen_before;      // glyphs: the pen before the glyph
    float pen_after;       // glyphs: the pen after it; images: the layout bounds' right edge
    float line_top;        // glyphs: the line's top
    float line_bottom;     // glyphs: the line's bottom; images: the layout bounds' bottom edge
    uint32_t colour;       // 0xAABBGGRR
    uint8_t flags;         // ZML_HIDDEN, ZML_SPACE
    uint8_t name_length;   // 0, or ZML_NAME_LENGTH when a resource path follows

    // The resource path of this item and the following ones up to the next named item,
    // or null.
    const char* name() const
    {
        return name_length ? reinterpret_cast<const char*>(this) + sizeof(zml_item_t) : nullptr;
    }
    bool is_image() const { return type == -1; }
    // Moves the quad, and for glyphs the pens and the line.
    void move(float dx, float dy);
};

// Cuts an item's quad to rect and its texture rectangle in proportion; false (nothing
// changed) when they are disjoint.
bool zml_clip_item(zml_item_t* item, const ui_rect_t& rect);

// The bytes an item takes in a buffer.
size_t zml_item_size(const zml_item_t* item);

// The text buffer a widget keeps its laid-out text in.
class zml_buffer_t {
public:
    // Capacity 0 makes an empty buffer without storage.
    explicit zml_buffer_t(int capacity = 0);
    // A copy holding exactly the used bytes.
    zml_buffer_t(const zml_buffer_t& other);
    ~zml_buffer_t();
    zml_buffer_t& operator=(const zml_buffer_t& other)
    {
        copy_from(&other);
        return *this;
    }

    // Appends an item with the name (none for null); none when it does not fit. The read
    // position moves to the new end.
    zml_item_t* insert(const char* name);
    // The item at the read position, which moves past it; none at the end.
    zml_item_t* get();
    // Moves the read position back one item and gives it; none at the start.
    zml_item_t* unget();
    // Mode 0 the start, 1 the end, 2 the given position (the start for none).
    void set_position(int mode, char* position = nullptr);
    // The storage grows to the other's used size when needed; the read position is the start.
    bool copy_from(const zml_buffer_t* other);
    // The other's items are appended, the storage grows as needed.
    bool append_from(const zml_buffer_t* other);
    void reset();
    // One saved read position and end; pop does nothing without a saved state.
    void push_state();
    void pop_state();
    // Moves every item from the read position to the end; the read position is kept.
    void offset(float dx, float dy);
    // The union of the quads from the read position to the end; zero for none.
    void get_bounds(ui_rect_t* rect);

    char* get_start() const { return m_storage; }
    char* get_end() const { return m_end; }
    char* get_position() const { return m_position; }
    int get_count() const { return m_count; }
    int get_capacity() const { return m_capacity; }
    size_t get_used() const { return size_t(m_end - m_storage); }
    bool is_empty() const { return m_end == m_storage; }

    // Bytes held by every text buffer.
    static size_t total_bytes();

protected:
    zml_item_t* insert(uint8_t name_length);

private:
    bool reserve(size_t size);

    int m_capacity = 0;
    char* m_storage = nullptr;
    char* m_position = nullptr;
    char* m_end = nullptr;
    int m_count = 0;
    bool m_saved = false;
    char* m_saved_position = nullptr;
    char* m_saved_end = nullptr;
};

}  // namespace morva
