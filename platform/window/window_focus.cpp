// platform windows: the input focus lent to a dialog of this process while it waits, and given back when it ends
#include "platform/window/window_focus.h"
#include "platform/window/window_internal.h"

#include <string>

namespace plat {
namespace {

int holds = 0;
// The window that had the input focus when the outermost hold began (0: none of ours).
uint32_t focused_id = 0;
// The minimise hint as it was before the hold.
bool hint_was_set = false;
std::string hint_before;

void keep_full_screen_on_focus_loss() {
    const char* value = SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
    hint_was_set = value != nullptr;
    hint_before = value ? value : "";
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_OVERRIDE);
}

void restore_minimise_hint() {
    if (hint_was_set)
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, hint_before.c_str(), SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
}

// Marks a queued focus loss of a window of ours as one that stayed inside the process.
int mark_focus_loss(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
        SDL_GetWindowFromID(event->window.windowID))
        event->window.data1 = window_internal::focus_within_application;
    return 1;
}

}  // namespace

void window_focus_hold() {
    if (holds++ > 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Window* focused = SDL_GetKeyboardFocus();
    focused_id = focused ? SDL_GetWindowID(focused) : 0;
    keep_full_screen_on_focus_loss();
}

void window_focus_release(bool focus_kept) {
    if (holds <= 0 || --holds > 0) return;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // The focus changes of the wait are read while full-screen windows are still kept.
    SDL_PumpEvents();
    SDL_Window* focused = SDL_GetKeyboardFocus();
    SDL_Window* before = focused_id ? SDL_GetWindowFromID(focused_id) : nullptr;
    if (focus_kept || focused) {
        SDL_FilterEvents(mark_focus_loss, nullptr);
        if (before && focused != before) {
            SDL_RaiseWindow(before);
            SDL_SetWindowInputFocus(before);
        }
    }
    restore_minimise_hint();
    focused_id = 0;
}

int window_focus_holds() {
    return holds;
}

}  // namespace plat
