// platform windows: the video system, the slot table, creating and destroying windows
#include "platform/window/window_internal.h"
#include "platform/window/window_mouse.h"

#include <cstdio>
#include <cstring>

namespace plat {
namespace {

// Keeps the table of the program's windows and the life of SDL's video system, all in the one
// record state. window_system_init comes first: it starts video, sets ready and makes a hidden
// default window. window_create and window_attach then take a slot and hand out a pointer into the
// slots array, and window_destroy gives the slot back. The public functions that take a window
// check it with valid, and do nothing or give a neutral answer when it fails.
struct window_state_t {
    bool ready = false;
    // Stays set through window_system_shutdown, so a later init goes straight to creating the
    // default window.
    bool video_started = false;
    window_t slots[window_slots];
    // Bit n is set while slots[n] is taken: slots 0 and 2 in use give 5. The mask has 32 bits, so
    // window_slots must not exceed 32.
    uint32_t mask = 0;
    window_t* default_window = nullptr;
    // Text of the latest failure. Success does not clear it, so it means something only right
    // after a call that failed.
    char failure[256] = {};
};

window_state_t state;

void copy_title(window_t* window, const char* title) {
    std::snprintf(window->title, sizeof window->title, "%s", title ? title : "");
}

// Gives the lowest slot whose bit is clear: with slots 0, 1 and 3 taken (mask 11) it gives 2. -1
// when the table is full. The slot is not reserved until take_slot.
int free_slot() {
    for (int slot = 0; slot < window_slots; ++slot)
        if (!(state.mask & (1u << slot))) return slot;
    return -1;
}

// Resets the record before use, so no title, flag or user pointer of an earlier window in the slot
// carries over.
window_t* take_slot(int slot) {
    window_t* window = &state.slots[slot];
    *window = window_t{};
    window->slot = slot;
    state.mask |= 1u << slot;
    return window;
}

void free_window_slot(window_t* window) {
    // The bit goes first: resetting the record sets its slot to -1, which is no valid shift count.
    state.mask &= ~(1u << window->slot);
    *window = window_t{};
}

// OpenGL-capable windows pick their visual from these attributes at creation.
void set_gl_attributes() {
    // The attributes belong to SDL as a whole, not to one window. The reset also drops the alpha
    // size of 0 that an earlier retry in window_create may have left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

window_result_t report(window_result_t* out, window_result_t result) {
    if (out) *out = result;
    return result;
}

// The address check rejects a copy of a record. A destroyed window's record has slot -1 and no
// native window, so an old pointer to it fails here until the slot is taken again. The pointer is
// read, so it must be null or point to a real record.
bool valid(const window_t* window) {
    return window && window->slot >= 0 && window->native && window == &state.slots[window->slot];
}

}  // namespace

namespace window_internal {

// Goes from the SDL id to the SDL window and from there to its record. nullptr when SDL no longer
// knows the id, or when the window was neither created nor attached through this table.
window_t* by_native_id(uint32_t window_id) {
    SDL_Window* native = SDL_GetWindowFromID(window_id);
    return native ? window_from_native(native) : nullptr;
}

void set_failure(const char* text) {
    // Copies the text, because the buffer behind SDL_GetError changes with later SDL errors. Text
    // beyond 255 bytes is cut.
    std::snprintf(state.failure, sizeof state.failure, "%s", text ? text : "");
}

}  // namespace window_internal

const char* window_result_text(window_result_t result) {
    switch (result) {
    case window_result_t::ok: return "WINDOW_OK";
    case window_result_t::no_video: return "WINDOW_E_NOVIDEO";
    case window_result_t::not_initialised: return "WINDOW_E_NOTINITIALISED";
    case window_result_t::too_many_windows: return "WINDOW_E_TOOMANYWINDOWS";
    case window_result_t::create_failed: return "WINDOW_E_CREATEFAILED";
    case window_result_t::invalid_param: return "WINDOW_E_INVALIDPARAM";
    }
    return "WINDOW_E_UNKNOWN";
}

const char* window_failure_detail() {
    return state.failure;
}

window_result_t window_system_init(const char* title) {
    // A repeated call changes nothing, and its title is ignored.
    if (state.ready) return window_result_t::ok;
    // The video system starts once and runs until the process ends: stopping and starting it
    // again leaves the display queries and the OpenGL library in a broken state.
    if (!state.video_started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            window_internal::set_failure(SDL_GetError());
            return window_result_t::no_video;
        }
        // Set only after success, so that a failed start can be tried again by the next call.
        state.video_started = true;
    }
    // Closing the last window is a close request for the program to answer, and the
    // screen saver stays off while the program runs.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_DisableScreenSaver();
    // Must come before window_create, which refuses while ready is false. The failure branch below
    // takes it back.
    state.ready = true;
    window_desc_t desc;
    desc.title = (title && *title) ? title : "";
    // The smallest size window_create accepts; it refuses 0.
    desc.width = 1;
    desc.height = 1;
    desc.hidden = true;
    window_result_t result = window_result_t::ok;
    state.default_window = window_create(desc, &result);
    if (!state.default_window) {
        state.ready = false;
        return result;
    }
    SDL_MinimizeWindow(state.default_window->native);
    SDL_HideWindow(state.default_window->native);
    return window_result_t::ok;
}

void window_system_shutdown() {
    if (!state.ready) return;
    for (int slot = 0; slot < window_slots; ++slot) {
        window_t* window = &state.slots[slot];
        // The default window is left out here and destroyed after the others.
        if ((state.mask & (1u << slot)) && window != state.default_window) window_destroy(window);
    }
    // This may be null when the program has already destroyed the default window; window_destroy
    // ignores null.
    window_destroy(state.default_window);
    state.default_window = nullptr;
    state.mask = 0;
    // Relative mode is a setting of SDL's mouse, not of a window, so destroying the windows is not
    // relied on to end it.
    if (mouse_is_relative()) mouse_set_relative(false);
    // Events left for windows that are gone are dropped.
    SDL_PumpEvents();
    // The pump before this brings events still waiting in the system into the queue, so that they
    // go too. The range covers every event type, including events queued by other code.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    state.ready = false;
}

bool window_system_ready() {
    return state.ready;
}

window_t* window_default() {
    return state.default_window;
}

window_t* window_create(const window_desc_t& desc, window_result_t* result) {
    // The comma runs report for its effect on the caller's result and then yields nullptr as the
    // value returned.
    if (!state.ready) return report(result, window_result_t::not_initialised), nullptr;
    if (desc.width <= 0 || desc.height <= 0) return report(result, window_result_t::invalid_param), nullptr;
    int slot = free_slot();
    if (slot < 0) {
        window_internal::set_failure("every window slot is taken");
        return report(result, window_result_t::too_many_windows), nullptr;
    }
    uint32_t flags = 0;
    if (desc.opengl) {
        set_gl_attributes();
        flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (desc.minimised) flags |= SDL_WINDOW_MINIMIZED;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // The marker window_pos_centred is turned into SDL's own here, for each axis by itself. A
    // full-screen window starts at 0, 0 whatever position was asked for.
    int x = desc.fullscreen ? 0 : (desc.x == window_pos_centred ? int(SDL_WINDOWPOS_CENTERED) : desc.x);
    int y = desc.fullscreen ? 0 : (desc.y == window_pos_centred ? int(SDL_WINDOWPOS_CENTERED) : desc.y);
    SDL_Window* native = SDL_CreateWindow(desc.title ? desc.title : "", x, y, desc.width, desc.height, flags);
    if (!native && desc.opengl) {
        // A display without an alpha channel in its visuals still renders: retry without it.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        native = SDL_CreateWindow(desc.title ? desc.title : "", x, y, desc.width, desc.height, flags);
    }
    if (!native) {
        window_internal::set_failure(SDL_GetError());
        return report(result, window_result_t::create_failed), nullptr;
    }
    // The slot is taken only once the SDL window exists, so a failed creation leaves the table as
    // it was.
    window_t* window = take_slot(slot);
    window->native = native;
    window->opengl = desc.opengl;
    window->fullscreen = desc.fullscreen;
    copy_title(window, desc.title);
    // SDL has one cursor switch for all windows; window_destroy turns it on again for a
    // full-screen window.
    if (desc.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    report(result, window_result_t::ok);
    return window;
}

window_t* window_attach(void* native, window_result_t* result) {
    if (!state.ready) return report(result, window_result_t::not_initialised), nullptr;
    // A native window that already has a record is refused, so window_from_native has at most one
    // match.
    if (!native || window_from_native(native)) return report(result, window_result_t::invalid_param), nullptr;
    int slot = free_slot();
    if (slot < 0) {
        window_internal::set_failure("every window slot is taken");
        return report(result, window_result_t::too_many_windows), nullptr;
    }
    window_t* window = take_slot(slot);
    window->native = static_cast<SDL_Window*>(native);
    // Makes window_destroy leave the SDL window alive: it stays with whoever created it, and only
    // the record goes.
    window->attached = true;
    window->opengl = (SDL_GetWindowFlags(window->native) & SDL_WINDOW_OPENGL) != 0;
    // SDL's desktop full-screen flag contains this bit, so both kinds of full screen count.
    window->fullscreen = (SDL_GetWindowFlags(window->native) & SDL_WINDOW_FULLSCREEN) != 0;
    copy_title(window, SDL_GetWindowTitle(window->native));
    report(result, window_result_t::ok);
    return window;
}

void window_destroy(window_t* window) {
    if (!valid(window)) return;
    // Must run while the record and the SDL window still exist, since window_capture_mouse works
    // on both.
    if (window->captured) window_capture_mouse(window, false);
    if (window->fullscreen) SDL_ShowCursor(SDL_ENABLE);
    if (!window->attached) SDL_DestroyWindow(window->native);
    if (window == state.default_window) state.default_window = nullptr;
    free_window_slot(window);
}

uint32_t window_slot_mask() {
    return state.mask;
}

int window_slot(const window_t* window) {
    return valid(window) ? window->slot : -1;
}

window_t* window_in_slot(int slot) {
    // The range is checked before the shift, which is only defined for slots within the mask.
    if (slot < 0 || slot >= window_slots || !(state.mask & (1u << slot))) return nullptr;
    return &state.slots[slot];
}

void* window_native(const window_t* window) {
    return valid(window) ? window->native : nullptr;
}

window_t* window_from_native(const void* native) {
    if (!native) return nullptr;
    // Compares addresses and never reads through native, so a handle of a window that is gone can
    // be asked about.
    for (int slot = 0; slot < window_slots; ++slot)
        if ((state.mask & (1u << slot)) && state.slots[slot].native == native) return &state.slots[slot];
    return nullptr;
}

bool window_is_attached(const window_t* window) {
    return valid(window) && window->attached;
}

bool window_is_opengl(const window_t* window) {
    return valid(window) && window->opengl;
}

void window_set_user(window_t* window, void* user) {
    if (valid(window)) window->user = user;
}

void* window_user(const window_t* window) {
    return valid(window) ? window->user : nullptr;
}

void window_show(window_t* window) {
    if (valid(window)) SDL_ShowWindow(window->native);
}

void window_hide(window_t* window) {
    if (valid(window)) SDL_HideWindow(window->native);
}

void window_minimise(window_t* window) {
    if (valid(window)) SDL_MinimizeWindow(window->native);
}

void window_maximise(window_t* window) {
    if (valid(window)) SDL_MaximizeWindow(window->native);
}

void window_restore(window_t* window) {
    if (valid(window)) SDL_RestoreWindow(window->native);
}

void window_activate(window_t* window) {
    if (!valid(window)) return;
    // SDL does not raise a hidden window, so showing comes first.
    SDL_ShowWindow(window->native);
    SDL_RaiseWindow(window->native);
    SDL_SetWindowInputFocus(window->native);
}

bool window_is_minimised(const window_t* window) {
    return valid(window) && (SDL_GetWindowFlags(window->native) & SDL_WINDOW_MINIMIZED);
}

bool window_is_visible(const window_t* window) {
    return valid(window) && (SDL_GetWindowFlags(window->native) & SDL_WINDOW_SHOWN);
}

void window_set_title(window_t* window, const char* title) {
    if (!valid(window)) return;
    copy_title(window, title);
    // Passes the record's copy, cut to 255 bytes, so that SDL and window_title agree after this
    // call.
    SDL_SetWindowTitle(window->native, window->title);
}

// The pointer leads into the record: the next window_set_title changes the text, and destroying
// the window empties it.
const char* window_title(const window_t* window) {
    return valid(window) ? window->title : "";
}

void window_set_size(window_t* window, int width, int height) {
    if (!valid(window) || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window->native, width, height);
    if (window->fullscreen) {
        SDL_SetWindowPosition(window->native, 0, 0);
    } else {
        SDL_SetWindowPosition(window->native, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        // Setting the size of a window that is not full-screen also centres it and makes it
        // visible if it was hidden.
        SDL_ShowWindow(window->native);
    }
}

bool window_get_size(const window_t* window, int* width, int* height) {
    if (!valid(window)) return false;
    int w = 0, h = 0;
    window_internal::real_size(window->native, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

void window_move_to(window_t* window, int x, int y) {
    if (valid(window)) SDL_SetWindowPosition(window->native, x, y);
}

bool window_get_position(const window_t* window, int* x, int* y) {
    if (!valid(window)) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->native, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
    return true;
}

// Answers from the flag kept in the record, which window_create and window_attach fill, not from
// SDL's current state.
bool window_is_fullscreen(const window_t* window) {
    return valid(window) && window->fullscreen;
}

}  // namespace plat
