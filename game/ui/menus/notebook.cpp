// notebook frame: the in-game notebook window with its sixteen pages, page stack, header and emergency call
#include "game/ui/menus/notebook.h"

#include <cstring>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/screens/game_texts.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

// Runs the frame window around the notebook's pages and pauses the game behind it. Creation makes
// a window for every table entry; a show holds the world and starts with no page open, and a page
// button or open_page then pushes an entry on page_stack and shows its window. Closing pops that
// entry and goes back to the page below or the start panel, or hides the frame. A page's index
// ties its table row, its window and its stack entry together, so all must keep one order. The
// shown flag stops a hide followed by a destruction from releasing the world twice.
MV_UNIT_DEFINE(notebook_hdl_u)

const notebook_page_t NOTEBOOK_PAGES[NOTEBOOK_PAGE_COUNT] = {
    {"company", "@@ui_company_man@@", 100},
    {"trailer_dealer", "@@ui_trailer_dealer@@", 101},
    {"driver", "@@ui_driver_man@@", 102},
    {"truck", "@@ui_truck_man@@", 103},
    {"trailer", "@@ui_trailer_man@@", 104},
    {"parking_man", "@@ui_parking_man@@", 105},
    {"truck_dealer", "@@ui_truck_dealer@@", 106},
    {"event_log", "@@ui_event_log@@", 107},
    {"bank", "@@ui_bank_uc@@", 109},
    {"world_map", "@@ui_world_map@@", 108},
    {"service", "@@ui_truck_service@@", NOTEBOOK_NO_BUTTON},
    {"job_offer", "@@ui_job_offer@@", NOTEBOOK_NO_BUTTON},
    {"parking_lot", "@@ui_parking_lot@@", NOTEBOOK_NO_BUTTON},
    {"used_trucks", "@@ui_used_truck@@", NOTEBOOK_NO_BUTTON},
    {"upgrade_truck", "@@ui_upgrade_truck@@", NOTEBOOK_NO_BUTTON},
    {"advance_time", "@@ui_advance_time@@", NOTEBOOK_ADVANCE_TIME_BUTTON},
};

namespace {

constexpr const char* FRAME_FILE = "/ui/notebook.vkt";
// Compared with the low 16 bits of the key parameter's value; the bits above are masked off first.
constexpr uint16_t KEY_ESCAPE = 1;
constexpr int POINTER_MAIN = 2;
// Confirmation ids: leave the notebook, and the emergency call.
constexpr uint32_t CONFIRM_CLOSE = 1;
// The id travels with the question and comes back in on_confirm_yes, which tells by it what was
// agreed to.
constexpr uint32_t CONFIRM_EMERGENCY = 2;
// The page buttons a single delivery leaves inactive (all but the world map's).
constexpr uint32_t CAREER_BUTTONS[] = {100, 101, 102, 103, 104, 105, 106, 107, 109};

// Tied to the order of NOTEBOOK_PAGES: 10 to 13 run from service to used trucks and 15 is advance
// time, while 14, the truck upgrade, stays out. A page inserted into the table shifts these
// numbers.
bool opened_from_world(uint32_t page)
{
    // Service, job offer, parking lot, used trucks and advance time: pages the heads-up
    // display opens straight from the world.
    return (page >= 10 && page <= 13) || page == 15;
}

}  // namespace

// The comparison is case-sensitive, and a null name gives -1 like an unknown one. The result also
// indexes page_windows.
int32_t notebook_page_index(const char* name)
{
    if (!name)
        return -1;
    for (uint32_t i = 0; i < NOTEBOOK_PAGE_COUNT; ++i)
        if (strcmp(NOTEBOOK_PAGES[i].name, name) == 0)
            return int32_t(i);
    return -1;
}

// Difficulty level 0 marks a single delivery. Without an economy the answer is false, the same as
// for a career.
bool notebook_hdl_u::single_delivery()
{
    economy_u* economy = get_economy();
    return economy && economy->difficulty_level == 0;
}

// The counters are raised and lowered by one, not set, so a suspension held elsewhere outlasts the
// notebook. Each true call therefore needs one matching false call.
void notebook_hdl_u::hold_world(bool hold)
{
    if (game_proc_t* proc = game_proc_t::get()) {
        for (uint32_t* count : {&proc->update_suspend, &proc->physics_suspend, &proc->visibility_suspend,
                                &proc->render_suspend}) {
            // The counters are unsigned: lowering one from 0 would wrap it to 4,294,967,295 and
            // leave the game suspended, so a counter at 0 is left alone.
            if (hold)
                ++*count;
            else if (*count > 0)
                --*count;
        }
    }
    // A function pointer that can be null; the counters above change even when no tag can be set.
    if (snd_set_current_tag)
        snd_set_current_tag(hold ? NOTEBOOK_SOUND_TAG : WORLD_SOUND_TAG);
}

void notebook_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    page_windows.clear();
    // On failure the array may not hold sixteen entries, which is why other methods compare a page
    // index with page_windows.count() before using it.
    if (!page_windows.resize(NOTEBOOK_PAGE_COUNT)) {
        error("[notebook] No room for the notebook's pages.");
        return;
    }
    for (uint32_t i = 0; i < NOTEBOOK_PAGE_COUNT; ++i) {
        string_fixed_t<64> file;
        file.printf("/ui/notebook/%s.vkt", NOTEBOOK_PAGES[i].name);
        // The class "notebook" and the page's name given here are what page_view later reads back
        // to rebuild the page's file path.
        page_windows[i].set(winsert(string("notebook"), string(NOTEBOOK_PAGES[i].name), 0, file));
    }
}

void notebook_hdl_u::on_wdestroy()
{
    // A notebook ended while it shows (the game left from a page) gives the world back
    // as a hide would, or the next game would start held.
    if (shown) {
        // Cleared together with the release, so a later on_whide finds nothing left to give back.
        shown = false;
        hold_world(false);
    }
    page_windows.clear();
    contexts.clear();
    page_stack.clear();
    notebook_base_hdl_u::on_wdestroy();
}

void notebook_hdl_u::on_wshow()
{
    game_proc_t* proc = game_proc_t::get();
    if (proc)
        proc->set_reflections(true);
    notebook_base_hdl_u::on_wshow();
    hold_world(true);
    // Set right after the hold, so that whichever of on_whide and on_wdestroy comes first knows
    // there is a hold to release.
    shown = true;
    if (game_actor_u* actor = get_player_actor())
        if (game_hud_t* hud = actor->get_hud())
            hud->show(false);
    pshow(POINTER_MAIN);
    update_header();
    update_event_log_button();

    show_view(NOTEBOOK_START_PANEL, true);
    contexts.clear();
    set_close_label("@@ui_close@@");
    // on_whide leaves the stack and the contexts as they were, so each show has to empty them
    // here. The title path and the page buttons are derived from the stack and must be refreshed
    // after it.
    page_stack.clear();
    refresh_title_path();
    mark_page_button();

    economy_u* economy = get_economy();
    if (economy) {
        // A single delivery leaves the career buttons inactive and hides the advance time button;
        // a career gets all of them back, since the same frame can serve either kind of game.
        const bool career = economy->difficulty_level != 0;
        for (uint32_t id : CAREER_BUTTONS)
            activate_view(id, career);
        show_view(NOTEBOOK_ADVANCE_TIME_BUTTON, career);
    }
}

void notebook_hdl_u::on_whide()
{
    if (game_proc_t* proc = game_proc_t::get())
        proc->apply_reflection_setting();
    notebook_base_hdl_u::on_whide();
    if (shown) {
        shown = false;
        hold_world(false);
    }
    if (game_actor_u* actor = get_player_actor()) {
        if (game_hud_t* hud = actor->get_hud()) {
            hud->show(true);
            hud->reset_navigation_map();
        }
    }
    view_u* first = page_view(NOTEBOOK_FIRST_PAGE_BUTTON);
    if (first && unit_system_t::inherits_from(first->get_descriptor(), &button_u::unit_descriptor)) {
        static_cast<button_u*>(first)->set_state(true);
        static_cast<button_u*>(first)->set_state(false);
    }
    // The pages are windows of their own, so each one that exists is hidden here, whether or not
    // it is on the stack.
    for (unsigned i = 0; i < page_windows.count(); ++i)
        if (window_u* page = page_windows[i].get())
            whide(page);
    pshow(-1);
}

// Money and clock are filled in separately: without a bank the money text keeps its last value
// while the clock is still updated.
void notebook_hdl_u::update_header()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    string_fixed_t<64> text;
    if (bank) {
        format_money(&text, "", bank->money_account);
        set_view_text(NOTEBOOK_MONEY, text.c_str());
    }
    if (economy) {
        format_clock(&text, "", economy->game_time, true);
        set_view_text(NOTEBOOK_CLOCK, text.c_str());
    }
}

// With three unread messages the label becomes "@@ui_view_event_log@@ (3)". Without a log the old
// label stays.
void notebook_hdl_u::update_event_log_button()
{
    economy_u* economy = get_economy();
    game_log_u* log = economy ? economy->game_log.get() : nullptr;
    if (!log)
        return;
    string_fixed_t<96> label;
    label.printf("@@ui_view_event_log@@ (%u)", log->unread_msg_count);
    view_u* view = page_view(NOTEBOOK_EVENT_LOG_BUTTON);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &button_common_u::unit_descriptor))
        static_cast<button_common_u*>(view)->set_label(label, string(""));
}

// The label is also state: close_page reads it back to decide whether a page leads back or out of
// the notebook. Pass the exact key, not translated text.
void notebook_hdl_u::set_close_label(const char* text)
{
    view_u* view = page_view(NOTEBOOK_CLOSE_BUTTON);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &button_common_u::unit_descriptor))
        static_cast<button_common_u*>(view)->set_label(string(text), string(""));
}

// Gives the label in the form it was set, so it can be compared with a key. A missing or
// differently typed view gives an empty string.
string notebook_hdl_u::close_label()
{
    view_u* view = page_view(NOTEBOOK_CLOSE_BUTTON);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &button_common_u::unit_descriptor))
        return static_cast<button_common_u*>(view)->value;
    return string("");
}

string notebook_hdl_u::title_text()
{
    view_u* view = page_view(NOTEBOOK_TITLE_PATH);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &text_common_u::unit_descriptor))
        return static_cast<text_common_u*>(view)->value;
    return string("");
}

void notebook_hdl_u::mark_page_button()
{
    // NOTEBOOK_PAGE_COUNT stands for "no page open" and leads to NOTEBOOK_NO_BUTTON below. With
    // the bank on top, index 8, the chosen button is 109; with the truck upgrade on top no id
    // matches and the buttons are cleared.
    const uint32_t top = page_stack.count() ? page_stack.last().page : NOTEBOOK_PAGE_COUNT;
    const uint32_t chosen = top < NOTEBOOK_PAGE_COUNT ? NOTEBOOK_PAGES[top].button : NOTEBOOK_NO_BUTTON;
    for (uint32_t i = 0; i < NOTEBOOK_PAGE_COUNT; ++i) {
        const uint32_t id = NOTEBOOK_PAGES[i].button;
        view_u* view = id != NOTEBOOK_NO_BUTTON ? page_view(id) : nullptr;
        if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &button_u::unit_descriptor))
            continue;
        button_u* button = static_cast<button_u*>(view);
        // Only radio buttons hold a chosen state; a page button of another type is left as it is.
        if (button->button_type == button_u::RADIO)
            button->set_state(id == chosen);
    }
}

// Joins the titles from the bottom of the stack to the top, such as "@@ui_truck_dealer@@ ->
// @@ui_upgrade_truck@@". An empty stack clears the text. Call it after every change to the stack.
void notebook_hdl_u::refresh_title_path()
{
    string_dyn_t<> path;
    for (unsigned i = 0; i < page_stack.count(); ++i) {
        if (i > 0)
            path.append(string(" -> "));
        path.append(page_stack[i].title);
    }
    set_view_text(NOTEBOOK_TITLE_PATH, path.c_str());
}

const char* notebook_hdl_u::caller_page_name() const
{
    // The count is unsigned, so the test for fewer than two must come before n - 2 is used as an
    // index.
    const unsigned n = page_stack.count();
    if (n < 2 || page_stack[n - 2].page >= NOTEBOOK_PAGE_COUNT)
        return "";
    return NOTEBOOK_PAGES[page_stack[n - 2].page].name;
}

// Contexts are a stack apart from page_stack: opening or closing a page does not touch them, so
// whoever pushes a record must see to its pop.
void notebook_hdl_u::push_context(const page_context_t& context)
{
    if (!contexts.append(context))
        error("[notebook] No room for another page context.");
}

// Does nothing on an empty stack, so an extra pop does no harm.
void notebook_hdl_u::pop_context()
{
    if (contexts.count() > 0)
        contexts.remove(contexts.count() - 1);
}

void notebook_hdl_u::open_page(const char* name, const char* title)
{
    const int32_t page = notebook_page_index(name);
    if (page < 0)
        return;
    // A null or empty title falls back to the table's; open_page_at itself keeps an empty title
    // empty.
    open_page_at(uint32_t(page), title && *title ? title : NOTEBOOK_PAGES[page].title);
}

void notebook_hdl_u::open_page_at(uint32_t page, const char* title)
{
    if (page >= NOTEBOOK_PAGE_COUNT)
        return;
    // Every opened page starts with the back label. A caller that wants closing the page to leave
    // the notebook must set "@@ui_close@@" after opening it.
    set_close_label("@@ui_back@@");
    show_view(NOTEBOOK_START_PANEL, false);
    page_stack_entry_t entry;
    entry.page = page;
    entry.title.copy(string(title ? title : ""));
    if (!page_stack.append(entry)) {
        error("[notebook] No room for another open page.");
        return;
    }
    // Both read the stack, so they follow the append.
    refresh_title_path();
    mark_page_button();
    if (page < page_windows.count())
        if (window_u* window = page_windows[page].get())
            wshow(window, 0);
    game_ctrl_u* game = get_game_ctrl();
    // The advance time page hides the button that would open it a second time; close_page shows it
    // again in a career.
    const bool advance_time_page = NOTEBOOK_PAGES[page].button == NOTEBOOK_ADVANCE_TIME_BUTTON;
    show_view(NOTEBOOK_ADVANCE_TIME_BUTTON, !advance_time_page && game && !game->career_ended && !single_delivery());
}

// Closes one level per call. Once the career has ended, the exit command is run first; without an
// economy nothing is closed.
void notebook_hdl_u::close_page()
{
    game_ctrl_u* game = get_game_ctrl();
    if (game && game->career_ended && _cmd_execute)
        _cmd_execute(string("exit"), CMD_IMMEDIATE);
    economy_u* economy = get_economy();
    if (!economy)
        return;
    update_event_log_button();
    if (page_stack.count() == 0) {
        whide(window_link.get());
        return;
    }
    // Taken before the entry is removed, because the test for pages opened from the world still
    // needs it.
    const uint32_t page = page_stack.last().page;
    if (page < page_windows.count())
        if (window_u* window = page_windows[page].get())
            whide(window);
    page_stack.remove(page_stack.count() - 1);
    refresh_title_path();
    mark_page_button();
    if (economy->difficulty_level != 0)
        show_view(NOTEBOOK_ADVANCE_TIME_BUTTON, true);
    // Both conditions count: a job offer opened straight from the world with the close label ends
    // the notebook, while the same page with the back label returns to what was below it.
    if (opened_from_world(page) && strcmp(close_label().c_str(), "@@ui_close@@") == 0) {
        whide(window_link.get());
        return;
    }
    if (page_stack.count() > 0) {
        const uint32_t top = page_stack.last().page;
        if (top < page_windows.count())
            if (window_u* window = page_windows[top].get())
                wshow(window, 0);
        return;
    }
    // The last page is gone, so the frame is back in the state on_wshow sets up, and the next
    // close hides it.
    show_view(NOTEBOOK_START_PANEL, true);
    set_close_label("@@ui_close@@");
}

bool notebook_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_activated && view) {
        if (view->id == NOTEBOOK_CLOSE_BUTTON) {
            close_page();
            return true;
        }
        if (view->id == NOTEBOOK_EMERGENCY_BUTTON) {
            economy_u* economy = get_economy();
            if (economy) {
                const uint32_t price = economy->emergency_call_price();
                // A failed check has already shown its own warning where there is a bank, so
                // nothing more is done here. Nothing is charged until the confirmation.
                if (check_money_or_warn(price)) {
                    string_fixed_t<64> money;
                    money_text(&money, price);
                    string_dyn_t<> text;
                    translate_with(&text, "@@ui_call_911_msg@@", "$PRICE$", money.c_str());
                    ask_confirmation(text, CONFIRM_EMERGENCY);
                }
            }
            return true;
        }
        for (uint32_t i = 0; i < NOTEBOOK_PAGE_COUNT; ++i)
            if (NOTEBOOK_PAGES[i].button == view->id) {
                open_page_at(i, NOTEBOOK_PAGES[i].title);
                return true;
            }
    }
    // take_escape stands last in the condition so that it is called only for a released escape
    // key.
    if (code == act_key_up && param && (param->value & 0xFFFF) == KEY_ESCAPE && take_escape()) {
        game_proc_t* proc = game_proc_t::get();
        // An open message box keeps the page open, so one key press does not close both.
        const uint32_t box = proc ? proc->is_message_box_open() : 0;
        if (!(box & MSGBOX_OPEN))
            close_page();
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

void notebook_hdl_u::on_confirm_yes(uint32_t id)
{
    if (id != CONFIRM_CLOSE && id != CONFIRM_EMERGENCY)
        return;
    // Both answers hide the notebook; the emergency call then goes on to the player's actor, with
    // the price asked from the economy anew.
    whide(window_link.get());
    if (id != CONFIRM_EMERGENCY)
        return;
    economy_u* economy = get_economy();
    game_actor_u* actor = get_player_actor();
    if (economy && actor)
        actor->call_emergency_service(economy->emergency_call_price());
}

}  // namespace ui
}  // namespace morva
