// interface manager process: the one manager's window lists, focus, capture, pointers, event ring and deferred operations
#pragma once
#include "mvshared/process/vprocess.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

typedef array_dyn_t<ref_ptr_t<window_u>> window_list_t;

// A window operation asked for while events were being dispatched.
struct deferred_t {
    enum kind_t { SHOW = 0, REORDER = 1, HIDE = 2, REMOVE = 3 };
    int kind = SHOW;
    ref_ptr_t<window_u> window;
    unsigned show_flags = 0;
    bool bottom = false;
};

// The manager: the process "__ui::process". The constructor makes it the one manager and
// registers the "ui" command; the destructor releases everything it holds.
class manager_t : public vprocess_t {
public:
    manager_t();
    ~manager_t() override;
    void system() override;

    static manager_t* get();

    // Releases the lists, the pointers, the command windows and the splash window.
    void release_all();
    // Runs the deferred operations in order and empties the queue.
    void run_deferred();
    // Places a window that is in no list into the visible list by the ordering rule.
    void place_visible(window_u* window, bool bottom);
    // Queues an event; past the ring's capacity the event is dropped and counted.
    bool queue_event(const event_t& event);
    void dispatch_events();
    void dispatch(event_t* event);
    void update();
    void draw();
    void read_input();
    void dump();

    window_list_t visible_windows, hidden_windows, self_managed_windows;
    ref_ptr_t<window_u> splash_window, focused_window, captured_window;
    owner_ptr_t<window_u> pointers[POINTER_SLOTS];
    unsigned pointer_high = 0;
    int pointer_current = -1;
    owner_array_t<window_u> command_windows;
    rect_t viewport{0.0f, 1024.0f, 768.0f, 0.0f};
    float mouse_x = -1.0f, mouse_y = -1.0f;
    bool pad_state[4] = {false, false, false, false};
    event_t events[EVENT_RING_SIZE];
    unsigned event_read = 0, event_write = 0, event_count = 0;
    unsigned events_dropped = 0;
    r_context_t* current_context = nullptr;
    array_dyn_t<deferred_t> deferred;
    bool dispatching = false;
};

// Position of a window in a list, -1 when absent.
int list_find(const window_list_t& list, const window_u* window);
bool list_insert(window_list_t& list, unsigned index, window_u* window);
bool list_remove(window_list_t& list, const window_u* window);
// Centres the shown pointer window on (x, y).
void pointer_follow(float x, float y);

}  // namespace ui
}  // namespace morva
