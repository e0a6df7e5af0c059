// platform windows: the hidden default window and up to eight window slots, created, shown and sized
#pragma once
#include <cstdint>

namespace plat {

// One operating-system window. The native handle (window_native) is the windowing
// library's own window object.
struct window_t;

// Outcome of the window calls; window_result_text names it for messages.
enum class window_result_t {
    ok,
    no_video,          // the video system could not be started (no display)
    not_initialised,   // window_system_init has not run
    too_many_windows,  // every slot is taken
    create_failed,     // the system refused to create the window
    invalid_param,     // a size of 0 or less, a null window ...
};

// The number of window slots, the default window's included.
constexpr int window_slots = 8;
// Position value that centres a windowed window on the screen.
constexpr int window_pos_centred = -0x7FFFFFFF;

const char* window_result_text(window_result_t result);
// The windowing system's own explanation of the last failure (may be empty).
const char* window_failure_detail();

// Starts the video system and creates the hidden default window with the title
// (OpenGL-capable, so that contexts and display queries work before the main window exists).
// Calling it again while started does nothing and succeeds.
window_result_t window_system_init(const char* title);
// Destroys every window still open (attached ones are only forgotten), the default window
// last. The video system itself keeps running until the process ends.
void window_system_shutdown();
bool window_system_ready();

// The hidden default window (null before window_system_init).
window_t* window_default();

struct window_desc_t {
    const char* title = "";
    int width = 640;              // client area in pixels
    int height = 480;
    int x = window_pos_centred;   // client position; ignored for full screen (placed at 0, 0)
    int y = window_pos_centred;
    bool fullscreen = false;      // covers the screen at the display mode closest to the size
    bool opengl = true;           // may render: compatibility profile, RGBA8, depth 24, stencil 8, double buffer
    bool hidden = false;          // created without being shown
    bool minimised = false;       // shown minimised, without activation
    bool resizable = false;
};

// Takes the lowest free slot and creates the window there. On failure the slot stays free,
// the result says why and null comes back: a ninth window is refused with too_many_windows.
window_t* window_create(const window_desc_t& desc, window_result_t* result = nullptr);
// Wraps a native window created elsewhere in a free slot; it is never destroyed by us.
window_t* window_attach(void* native, window_result_t* result = nullptr);
// Destroys the window (an attached one is only forgotten) and frees its slot. A held mouse
// capture is released and the cursor shown again first. Null does nothing.
void window_destroy(window_t* window);

// Occupied slots: a bit per slot, slot 0 in bit 0.
uint32_t window_slot_mask();
int window_slot(const window_t* window);
window_t* window_in_slot(int slot);

void* window_native(const window_t* window);
// The window that wraps a native window, or null.
window_t* window_from_native(const void* native);
bool window_is_attached(const window_t* window);
bool window_is_opengl(const window_t* window);

// A value the caller keeps with the window (its own record); null at creation.
void window_set_user(window_t* window, void* user);
void* window_user(const window_t* window);

void window_show(window_t* window);
void window_hide(window_t* window);
void window_minimise(window_t* window);
void window_maximise(window_t* window);
void window_restore(window_t* window);
// Raises the window, gives it the input focus and makes it the active window. Whether the
// system grants the focus is up to the window manager; the focus event reports it.
void window_activate(window_t* window);
bool window_is_minimised(const window_t* window);
bool window_is_visible(const window_t* window);

void window_set_title(window_t* window, const char* title);
const char* window_title(const window_t* window);
// Sets the client size; a full-screen window is placed at (0, 0), a windowed one centred.
void window_set_size(window_t* window, int width, int height);
bool window_get_size(const window_t* window, int* width, int* height);
void window_move_to(window_t* window, int x, int y);
bool window_get_position(const window_t* window, int* x, int* y);
bool window_is_fullscreen(const window_t* window);

}  // namespace plat
