// marked-up text: the renderer's state shared by the tag reader and the layout
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvshared/ui/zml/zml.h"

namespace morva {

struct font_t;

// What the font tag saves and /font restores.
struct zml_font_state_t {
    float xscale, yscale;
    float spacing;
    float line_spacing;
    float vert_span;
    int type;
    char path[ZML_NAME_LENGTH];
};

// What the align tag saves and /align restores.
struct zml_align_state_t {
    int hflags;
    float block_left;
    float right_bound;
    int vflags;
    float block_top;
    float bottom_bound;
    ptrdiff_t vblock_start;  // offset into the shared buffer, -1 for none
};

// Horizontal and vertical alignment flags.
enum : int {
    ZML_H_LEFT = 0,
    ZML_H_CENTER = 1,
    ZML_H_RIGHT = 2,
    ZML_H_BOUND = 4,
    ZML_V_CENTER = 8,
    ZML_V_TOP = 16,
    ZML_V_BOTTOM = 32,
    ZML_V_BOUND = 0x40,
};

// The image an img tag describes, placed right after the tag.
struct zml_image_t {
    bool pending;
    uint32_t colour;
    int width, height;  // 0: not given
    float left, top, right, bottom;
    int xscale, yscale;  // 0 none, 1 stretch, 2 repeat
    bool p2p;
    char src[ZML_NAME_LENGTH];  // kept from one img to the next
};

struct zml_state_t {
    zml_buffer_t* buffer = nullptr;
    int ref_width = 1024, ref_height = 768;
    // Bounds and pixel mode.
    float sx = 1, sy = 1, isx = 1, isy = 1;
    ui_rect_t bounds = {0, 1024, 768, 0};
    bool p2p = false;
    bool localized = false;
    uint32_t colormod = 0xFFFFFFFFu;

    float pen_x = 0, pen_y = 0;
    float start_x = 0, start_y = 0;
    zml_font_state_t font = {};
    uint32_t colour = 0xFFFFFFFFu;
    zml_align_state_t align = {};
    bool wrap = true;
    bool verbatim = false;
    zml_font_state_t font_stack[ZML_STACK_DEPTH] = {};
    unsigned font_depth = 0;
    zml_align_state_t align_stack[ZML_STACK_DEPTH] = {};
    unsigned align_depth = 0;
    zml_image_t image = {};

    // Layout of the current call.
    int line_count = 0;
    bool in_word = false;
    int word_glyphs = 0;
    int prev_char = -1;
    ptrdiff_t call_start = 0;       // offset of the call's first item
    char call_resource[ZML_NAME_LENGTH] = {};  // resource of the call's previous item
    bool stopped = false;           // the buffer is full: the string ends
};

zml_state_t& zml_state();

float zml_snap_x(float x);
float zml_snap_y(float y);

// Layout steps (zml_layout.cpp).
void zml_place_glyph(unsigned char c);
void zml_place_image();
void zml_wrap_after_tag();
void zml_line_break(bool has_offset, float offset);
void zml_align_line();
// Aligns the line whose counted items end at position end (the buffer's end for null).
void zml_align_line_before(char* end);
void zml_align_block();
void zml_finish_call();
// Releases the fonts the output keeps (zml_output.cpp).
void zml_output_shutdown();
// The font of a path, loaded, or null.
font_t* zml_font(const char* path, uint32_t kind);

}  // namespace morva
