// widget plumbing shared by the game's widgets: action codes, laying text out over a view, layer caching, moving laid-out text and template sizes
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {

class r_context_t;

namespace ui {

// Actions the widgets report to their window's handler.
constexpr action_type_t act_activated = action_type_t(2);  // button clicked, slider value
constexpr action_type_t act_drag_ended = action_type_t(6);  // slider thumb let go

// Notification bits the widgets react to.
constexpr unsigned NOTE_MOUSE_LOST = 4;
constexpr unsigned NOTE_CAPTURE_ENDED = 8;
constexpr unsigned NOTE_RECACHE = 0x80000000u;  // cached renderings are lost

// The look of a common widget without a template: a faint box with the value centred.
extern const char* const WIDGET_PLACEHOLDER_LOOK;
// The material of the placeholder looks.
extern const char* const WIDGET_DEFAULT_MATERIAL;

// Lays text out over the view's coords for the screen of the render context (the
// interface's own for none) and moves the result into buffer, replacing its contents (or
// after them with append). False, buffer unchanged, without a render context.
bool widget_render(view_u* view, const char* text, zml_buffer_t* buffer, r_context_t* rc = nullptr,
                   bool append = false);
// The screen size in pixels of the render context (the interface's own for none); false
// without one.
bool widget_screen_size(int* width, int* height, r_context_t* rc = nullptr);
// A distance in reference units rounded to the nearest whole number of screen pixels
// (reference / screen units each); unchanged when either size is not positive.
float widget_snap_to_pixels(float d, int reference, int screen);
// Hands buffer, moved by (dx, dy), to the compiled text of the view's layer in its window.
void widget_precache(view_u* view, zml_buffer_t* buffer, float dx, float dy);
// Marks the view's layer of its window for compiling again.
void widget_dirty(view_u* view);
// Keeps drawn equal to visible, marking the view's layer for compiling again when it
// changes: a view drawn from its window's compiled layer appears or goes.
void widget_track_drawn(view_u* view, bool visible, bool* drawn);
// Moves the view's coords by (dx, dy), and its set area when what asks for the area too
// (bit 1), together with its laid-out buffers, so that nothing is laid out again; then the
// view hears the change of its coords (and area).
void widget_move_laid_out(view_u* view, zml_buffer_t* buffers, unsigned count, float dx, float dy, int what);

// out becomes format with its first "%s" replaced by value and every "%%" by "%"; other
// percent signs stay as they are, so a format read from a window file never asks for an
// argument that is not there.
void widget_format(mstring_t* out, const string& format, const string& value);

// Whether a template size (width or height) is given.
inline bool template_size_given(float size) { return size < UNBOUNDED; }
// Sets the view's free-width and free-height flags from what the template leaves unset;
// true when the template gives a width or a height.
bool widget_template_flags(view_u* view, const common_template_u* templ);
// Applies the template's given sizes to the view's coords, from its left and bottom edges.
void widget_template_size(view_u* view, const common_template_u* templ);

}  // namespace ui
}  // namespace morva
