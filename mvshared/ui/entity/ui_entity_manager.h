// entity interface manager: the one process "__ui_proc" that keeps windows and pointers made from entity files
#pragma once
#include <cstdint>

#include "mvcore/math/shapes.h"
#include "mvshared/entity/entity_proc.h"
#include "mvshared/ui/ui_types.h"

namespace morva {

class r_context_t;
class r_queue_t;
class ui_window_t;
struct cmd_fn_param_t;

using ui_ctrl_callback_t = int (*)(const ui::event_t* event);

// Window flags (stored in each window) and show flags.
enum : uint32_t {
    UI_WF_MODAL = 0x01,
    UI_WF_HIDE_POINTER = 0x02,
    UI_WF_KEEP_IMPULSES = 0x04,
    UI_WF_TOPMOST = 0x08,
    UI_WF_BOTTOMMOST = 0x10,
    UI_WF_NO_FOCUS = 0x20,
    UI_WF_EVENT_FILTER = 0x40,
    UI_WF_SELF_MANAGED = 0x80,
    UI_WF_ALT_LOAD = 0x100,
    UI_SHOW_BOTTOM = 0x10000000,
    UI_SHOW_CENTRE = 0x20000000,
};

constexpr unsigned UI_POINTERS = 16;
constexpr unsigned UI_EVENT_RING = 256;
// Window operations asked for while events are dispatched wait in a queue of this size.
constexpr unsigned UI_DEFERRED_MAX = 64;
// Search values keep at most this many characters.
constexpr unsigned UI_QUERY_VALUE_MAX = 1023;

enum ui_event_type_t : int { UI_EVENTS_NONE = 0, UI_EVENTS_MOUSE = 1, UI_EVENTS_CHAR = 2, UI_EVENTS_KEY = 3 };

// The manager's process: windows are entity blocks it runs; ui_process drives them.
class ui_entity_proc_t : public entity_proc_t {
public:
    ui_entity_proc_t();
    ~ui_entity_proc_t() override;
    void system() override;

    struct deferred_t {
        int kind;  // 0 show, 1 order, 2 hide, 3 remove
        c_item_t* window;
        uint32_t flags;
        bool top;
    };

    vptrlist_t visible, hidden, self_managed;
    c_item_t* focused = nullptr;
    c_item_t* captured = nullptr;
    c_item_t* pointers[UI_POINTERS] = {};
    unsigned pointer_high = 0;
    int pointer_shown = -1;
    c_item_t* splash = nullptr;
    float mouse_x = -1.0f, mouse_y = -1.0f;
    float last_mouse_x = -1.0f, last_mouse_y = -1.0f;
    uint8_t modifiers[4] = {};
    ui::event_t* events = nullptr;
    unsigned event_read = 0, event_write = 0;
    int blocked[4] = {};
    deferred_t deferred[UI_DEFERRED_MAX] = {};
    unsigned deferred_count = 0;
    bool busy = false;
    r_context_t* context = nullptr;
    rect_t viewport = {0, 1024, 768, 0};
    // The frame's own queue, rendered and flushed once the windows have drawn.
    r_queue_t* queue = nullptr;

    void release_all();

protected:
    // Windows run their handlers through ui_process, in window order; the scheduled step
    // only sends the changed output pins of every awake entity along their wires, as an
    // entity process does after the handlers (and then destroys queued blocks).
    void run_entity(entity_t* entity) override;
};

// The manager process, or null before ui_init.
ui_entity_proc_t* ui_entity_proc();

// Creates the manager process, registers the console command "ui" (unless the name is
// taken, which is reported) and adds the process to the host.
bool ui_init();
// The "ui" console command and its window list ("!ls").
int32_t ui_command(const cmd_fn_param_t& param);
void ui_entity_dump();
// False (reported) when another "ui" command is registered; unregistering leaves another
// owner's command alone.
bool ui_entity_register_command();
void ui_entity_unregister_command();
void ui_set_ctrlcallback(ui_ctrl_callback_t fn);
ui_ctrl_callback_t ui_get_ctrlcallback();
void ui_get_reference_mode(int* width, int* height);

// A window from the client block of a script: hidden (or shown and self-managed with
// flag 0x80); with handler set the block's second top-level entity becomes its handler.
c_item_t* ui_winsert(const char* window_class, const char* name, uint32_t flags, const char* script, bool handler);
void ui_wremove(c_item_t* window);
void ui_whide(c_item_t* window);
void ui_wshow(c_item_t* window, uint32_t flags);
void ui_worder(c_item_t* window, bool top);
void ui_wfocus(c_item_t* window);
c_item_t* ui_wfocused();
bool ui_wcapture(c_item_t* window);
c_item_t* ui_wget(const char* window_class, const char* name, bool visible_only);
// A query of parts "key=value" joined by '?': v visible, a active, n name, c class (equal,
// ignoring case), N name and C class prefixes. The first match not among excluded.
c_item_t* ui_wsearch(const char* query, c_item_t* const* excluded, unsigned count);
bool ui_wvisible(c_item_t* window);

c_item_t* ui_pinsert(unsigned index, const char* script);
bool ui_premove(unsigned index);
void ui_pshow(int index);
int ui_pindex();
c_item_t* ui_pget(unsigned index);
unsigned ui_phigh();

// Shared by windows and pointers: a script's client block cloned and initialised in the
// manager (null, reported, on failure); the window heading a block (null, reported, and
// the block queued for destruction, when it has none); queuing a window's block for
// destruction.
c_item_t* ui_entity_load_block(const char* script, uint32_t flags);
c_item_t* ui_entity_block_window(c_item_t* block, const char* script, const char* what);
void ui_entity_destroy_window(c_item_t* item, const char* what);

// Ends the dispatch state and runs the window operations queued meanwhile.
void ui_entity_run_deferred();

void ui_set_splash(c_item_t* window);
void ui_recache();
void ui_set_viewport_rect(const rect_t& rect);
r_context_t* ui_context();
void set_ui_context(r_context_t* context);
void ui_process(r_context_t* context);

c_item_t* ui_spawn_ci(const char* class_name);
bool ui_init_ci(c_item_t* item);
void ui_kill_ci(c_item_t* item);

void ui_block_events(int type);
void ui_unblock_events(int type);
void ui_wadvance3d(r_context_t* context, c_item_t* window);
void ui_wdraw3d();

}  // namespace morva
