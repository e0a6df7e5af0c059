// interface command: the "ui" console command's parser and window-list dump, shared by both interface managers
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

class vprocess_t;
struct cmd_fn_param_t;

namespace ui {

// What the "ui" command asks of a manager, over its own window type W. Names and classes
// come as typed; an empty one matches any window.
template <class W>
class command_target_t {
public:
    virtual ~command_target_t() = default;
    // The process whose message functions report the command's messages.
    virtual vprocess_t* reporter() = 0;
    virtual W* find(const char* window_class, const char* name, bool visible_only) = 0;
    virtual bool is_shown(W* window) = 0;
    // Inserts a hidden window from the window file and keeps it; false when it fails.
    virtual bool insert(const char* window_class, const char* name, unsigned flags, const char* file) = 0;
    virtual void remove(W* window) = 0;
    virtual void show(W* window, unsigned flags) = 0;
    virtual void hide(W* window) = 0;
    virtual void move_to(W* window, float left, float bottom) = 0;
    // The window list ("!ls").
    virtual void dump() = 0;
};

// Runs one "ui" command line against the target; always reports completion.
template <class W>
int32_t run_command(const cmd_fn_param_t& param, command_target_t<W>& target);

// The lines of the window list: its heading, one window, and the closing totals.
void dump_heading(vprocess_t* out);
void dump_window(vprocess_t* out, const char* name, const char* window_class, bool active, bool visible,
                 uint32_t flags, const char* handler);
void dump_totals(vprocess_t* out, size_t visible, size_t hidden, size_t self_managed);

}  // namespace ui
}  // namespace morva
