// notebook frame: the in-game notebook window with its sixteen pages, page stack, header and emergency call
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// The pages of the notebook in their fixed order.
constexpr uint32_t NOTEBOOK_PAGE_COUNT = 16;
// A page without a button in the frame.
constexpr uint32_t NOTEBOOK_NO_BUTTON = uint32_t(-1);

struct notebook_page_t {
    const char* name;
    const char* title;  // the default title
    uint32_t button;    // the frame's button opening it
};
extern const notebook_page_t NOTEBOOK_PAGES[NOTEBOOK_PAGE_COUNT];
// The index of the page of that exact name, or -1.
int32_t notebook_page_index(const char* name);

// The views of the frame window.
enum notebook_view_t : uint32_t {
    NOTEBOOK_START_PANEL = 10,
    NOTEBOOK_FIRST_PAGE_BUTTON = 100,
    NOTEBOOK_EVENT_LOG_BUTTON = 107,
    NOTEBOOK_CLOSE_BUTTON = 200,
    NOTEBOOK_ADVANCE_TIME_BUTTON = 210,
    NOTEBOOK_EMERGENCY_BUTTON = 300,
    NOTEBOOK_TITLE_PATH = 500,
    NOTEBOOK_MONEY = 1000,
    NOTEBOOK_CLOCK = 1010,
};

// Sound tags: only sounds of the interface play while the notebook shows.
constexpr int32_t NOTEBOOK_SOUND_TAG = 20;

// One open page: its index and the title it was opened with.
struct page_stack_entry_t {
    uint32_t page = 0;
    string_dyn_t<> title;
};

// The handler of the notebook frame "/ui/notebook.vkt". It makes the sixteen page windows,
// keeps the stack of open pages and the context records the pages hand each other, and
// stops the world while it shows: the game process's four suspend counters raised, only
// the interface's sounds, no reflections, the heads-up display hidden.
class notebook_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(notebook_hdl_u, notebook_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    void on_confirm_yes(uint32_t id) override;

    // Opens the page of that exact name with the title (its default title when empty);
    // an unknown name opens nothing.
    void open_page(const char* name, const char* title);
    void open_page_at(uint32_t page, const char* title);
    // Closes the top page, or the notebook when no page is open (see the source).
    void close_page();
    // Money and clock.
    void update_header();
    void update_event_log_button();
    void set_close_label(const char* text);
    string close_label();
    string title_text();
    // The name of the page under the top one; empty for fewer than two open pages.
    const char* caller_page_name() const;
    void push_context(const page_context_t& context);
    void pop_context();
    bool has_context() const { return contexts.count() > 0; }
    // The last record; has_context must hold.
    page_context_t& top_context() { return contexts.last(); }

    // The page windows in page order (null for a page whose file could not be read).
    array_dyn_t<owner_ptr_t<window_u>> page_windows;
    array_dyn_t<page_stack_entry_t> page_stack;
    array_dyn_t<page_context_t> contexts;
    // Between a show and its hide: what a destruction while shown must give back.
    bool shown = false;

private:
    void refresh_title_path();
    // The page buttons show the page on top of the stack as chosen: its button checked and
    // every other cleared; with no page open, or one without a button, all are clear.
    void mark_page_button();
    // The four suspend counters, the sound tag.
    void hold_world(bool hold);
    bool single_delivery();
};

}  // namespace ui
}  // namespace morva
