// operating-system windows: the slot records, the hidden default window and the window operations
#include <cstdio>
#include <cstring>

#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/oswindow_host.h"
#include "morvane/oswindow_state.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"

using namespace morva;

namespace {

const char* const DEFAULT_TITLE = "Morvane";

plat::window_t* platform_of(const oswindow_t* window)
{
    return window ? static_cast<plat::window_t*>(window->platform) : nullptr;
}

// The record of a platform window that just took a slot.
oswindow_t* take_record(plat::window_t* platform, int32_t type)
{
    oswindow_state_t& state = oswindow_state();
    // The platform's slot number is also the index into records and the bit in mask, so the three
    // must stay in step. free_record and occupied work the slot back out from the record's
    // address.
    int slot = plat::window_slot(platform);
    oswindow_t* record = &state.records[slot];
    // Clears what an earlier window in this slot left behind, such as its capture count or
    // attached flag.
    memset(record, 0, sizeof(*record));
    record->platform = platform;
    record->native = plat::window_native(platform);
    record->type = type;
    state.mask |= 1u << slot;
    // This link lets oswindow_on_event get from a platform event to the record; events of a window
    // without it are ignored.
    plat::window_set_user(platform, record);
    // The newest window of a main type takes over as the main window, even if another one is still
    // open.
    if (oswindow_is_main_type(type))
        state.main = record;
    return record;
}

void free_record(oswindow_t* record)
{
    oswindow_state_t& state = oswindow_state();
    int slot = static_cast<int>(record - state.records);
    state.mask &= ~(1u << slot);
    // The shared pointers are cleared with the record, so that calls which fall back to the main
    // window find null and not an emptied slot.
    if (state.main == record)
        state.main = nullptr;
    if (state.default_window == record)
        state.default_window = nullptr;
    memset(record, 0, sizeof(*record));
}

bool occupied(const oswindow_t* record)
{
    oswindow_state_t& state = oswindow_state();
    // The record at index 3 is occupied when bit 3 of mask, value 8, is set. The range test comes
    // before the shift, so the shift count stays within the table.
    int slot = static_cast<int>(record - state.records);
    return slot >= 0 && slot < OSWINDOW_SLOTS && (state.mask & (1u << slot));
}

// Null means the main window.
oswindow_t* resolve(oswindow_t* window)
{
    return window ? window : oswindow_state().main;
}

}  // namespace

namespace morva {

oswindow_state_t& oswindow_state()
{
    // Built on the first call, so the state is ready whichever window function runs first.
    static oswindow_state_t state;
    return state;
}

oswindow_t* oswindow_main()
{
    return oswindow_state().main;
}

}  // namespace morva

bool oswindow_init(string const& title, const char*, int32_t)
{
    oswindow_state_t& state = oswindow_state();
    // A repeated call succeeds without touching the existing default window or its title.
    if (state.default_window)
        return true;
    const char* text = title.c_str()[0] ? title.c_str() : DEFAULT_TITLE;
    plat::window_result_t result = plat::window_system_init(text);
    if (result == plat::window_result_t::no_video) {
        error("[sys] Window class registration failed.");
        return false;
    }
    if (result != plat::window_result_t::ok || !plat::window_default()) {
        error("[sys] Window creation failed.");
        return false;
    }
    plat::window_set_event_callback(oswindow_on_event, nullptr);
    oswindow_t* record = take_record(plat::window_default(), OSWINDOW_DEFAULT);
    snprintf(record->title, sizeof(record->title), "%s", text);
    state.default_window = record;
    // Set directly, so the application counts as active before the first activation event arrives.
    state.application_active = true;
    state.monitor_active = true;
    return true;
}

void oswindow_shutdown()
{
    oswindow_state_t& state = oswindow_state();
    if (!state.default_window)
        return;
    // The other windows go first, while the platform layer is still running. The default window is
    // passed over here: its record is freed only after the platform system has shut down, and the
    // event callback is removed before that.
    for (oswindow_t& record : state.records) {
        if (!occupied(&record) || &record == state.default_window)
            continue;
        if (record.attached)
            oswindow_detach(&record);
        else
            oswindow_destroy(&record);
    }
    plat::window_set_event_callback(nullptr, nullptr);
    plat::window_system_shutdown();
    free_record(state.default_window);
    state.mask = 0;
}

oswindow_t* oswindow_create(int32_t type, string const& title, int32_t, int32_t width, int32_t height,
                            bool fullscreen)
{
    oswindow_state_t& state = oswindow_state();
    if (!state.default_window) {
        error("[sys] Window creation failed.");
        return nullptr;
    }
    // The mask is full only when each slot bit is set: with 8 slots that is 0xFF, while 0x7F still
    // has room. The default window holds one of the slots too.
    if ((plat::window_slot_mask() & ((1u << OSWINDOW_SLOTS) - 1)) == (1u << OSWINDOW_SLOTS) - 1) {
        error("[sys] Can not create more windows - already 8 windows exist.");
        return nullptr;
    }
    // An empty title takes over the default window's title.
    const char* text = title.c_str()[0] ? title.c_str() : state.default_window->title;
    plat::window_desc_t desc;
    desc.title = text;
    desc.width = width;
    desc.height = height;
    desc.fullscreen = fullscreen;
    // The window starts hidden and appears through a later call such as oswindow_show or
    // oswindow_set_properties.
    desc.hidden = true;
    plat::window_result_t result = plat::window_result_t::ok;
    plat::window_t* platform = plat::window_create(desc, &result);
    if (!platform) {
        if (result == plat::window_result_t::too_many_windows)
            error("[sys] Can not create more windows - already 8 windows exist.");
        else
            error("[sys] Window creation failed. (%s)", plat::window_failure_detail());
        return nullptr;
    }
    oswindow_t* record = take_record(platform, type);
    snprintf(record->title, sizeof(record->title), "%s", text);
    // These are the requested sizes; a resized event later replaces them with the size the
    // platform reports.
    record->width = width;
    record->height = height;
    record->fullscreen = fullscreen ? 1 : 0;
    return record;
}

void oswindow_destroy(oswindow_t* window)
{
    window = resolve(window);
    if (!window || !occupied(window))
        return;
    // Nested captures are cut down to one, so a single release takes the last-release path: a
    // count of 3 becomes 1, then 0. This has to come before the platform window is destroyed,
    // because the release still uses it to warp the cursor and let the mouse go.
    if (window->capture_count > 0) {
        window->capture_count = 1;
        oswindow_release(window);
    }
    plat::window_destroy(platform_of(window));
    free_record(window);
}

oswindow_t* oswindow_attach(int32_t type, void* native_handle)
{
    plat::window_result_t result = plat::window_result_t::ok;
    plat::window_t* platform = plat::window_attach(native_handle, &result);
    if (!platform) {
        // Only a full table is reported here; after other failures the caller just gets null.
        if (result == plat::window_result_t::too_many_windows)
            error("[sys] Can not create more windows - already 8 windows exist.");
        return nullptr;
    }
    oswindow_t* record = take_record(platform, type);
    snprintf(record->title, sizeof(record->title), "<attached_window>");
    record->attached = 1;
    // The window already exists, so its size and full-screen state are read from the platform and
    // not taken from the caller as in oswindow_create.
    plat::window_get_size(platform, &record->width, &record->height);
    record->fullscreen = plat::window_is_fullscreen(platform) ? 1 : 0;
    return record;
}

void oswindow_detach(oswindow_t* window)
{
    window = resolve(window);
    if (!window || !occupied(window))
        return;
    plat::window_destroy(platform_of(window));
    free_record(window);
}

oswindow_t* oswindow_get_window(int32_t type)
{
    oswindow_state_t& state = oswindow_state();
    for (oswindow_t& record : state.records) {
        if (!occupied(&record))
            continue;
        // Main types stand for each other: asking for one of them also finds a window of another.
        // Other types must match exactly, and the lowest matching slot wins.
        if (record.type == type || (oswindow_is_main_type(type) && oswindow_is_main_type(record.type)))
            return &record;
    }
    return nullptr;
}

void oswindow_show(oswindow_t* window)
{
    window = resolve(window);
    if (!window)
        return;
    // A window of the minimised type is never shown at its normal size here; showing it means
    // minimising it.
    if (window->type == OSWINDOW_MINIMISED)
        plat::window_minimise(platform_of(window));
    else
        plat::window_show(platform_of(window));
}

void oswindow_hide(oswindow_t* window)
{
    window = resolve(window);
    if (!window)
        return;
    if (window->type == OSWINDOW_MINIMISED)
        plat::window_minimise(platform_of(window));
    plat::window_hide(platform_of(window));
}

void oswindow_set_properties(oswindow_t* window, int32_t width, int32_t height)
{
    window = resolve(window);
    if (!window || width <= 0 || height <= 0)
        return;
    // The record changes at once, so oswindow_get_properties gives the new size without waiting
    // for the resized event. A width or height of zero or less leaves everything as it was.
    window->width = width;
    window->height = height;
    plat::window_set_size(platform_of(window), width, height);
    if (!window->fullscreen)
        plat::window_show(platform_of(window));
}

void oswindow_get_properties(oswindow_t* window, int32_t* width, int32_t* height)
{
    window = resolve(window);
    // Without a window the outputs are left untouched, so a caller should give them values
    // beforehand. Either pointer may be null.
    if (!window)
        return;
    if (width)
        *width = window->width;
    if (height)
        *height = window->height;
}

void oswindow_move_to(oswindow_t* window, int32_t x, int32_t y)
{
    window = resolve(window);
    if (window)
        plat::window_move_to(platform_of(window), x, y);
}

void oswindow_set_title(oswindow_t* window, string const& title)
{
    window = resolve(window);
    if (!window)
        return;
    // A long title is cut to the record's buffer, and the platform is given that cut copy, so both
    // hold the same text.
    snprintf(window->title, sizeof(window->title), "%s", title.c_str());
    plat::window_set_title(platform_of(window), window->title);
}

void oswindow_activate_main_window()
{
    oswindow_state_t& state = oswindow_state();
    oswindow_t* main = state.main;
    if (!main)
        return;
    plat::window_t* platform = platform_of(main);
    // Only this type is brought back from the minimised state and shown; other main types are just
    // activated.
    if (main->type == OSWINDOW_MAIN) {
        if (plat::window_is_minimised(platform))
            plat::window_maximise(platform);
        plat::window_show(platform);
    }
    plat::window_activate(platform);
    if (state.default_window)
        plat::window_hide(platform_of(state.default_window));
    // Pumps right away, so that events already waiting, such as the activation just asked for, are
    // handled before the caller goes on.
    oswindow_process_message_queue();
}

void oswindow_process_message_queue()
{
    plat::window_pump();
}

bool oswindow_is_application_active()
{
    return oswindow_state().application_active;
}

bool oswindow_is_monitor_active()
{
    return oswindow_state().monitor_active;
}

void oswindow_hold_reactions(bool hold)
{
    // While this is set, on_activation returns early: input, the default window and the active
    // flag do not follow focus changes.
    oswindow_state().hold_reactions = hold;
}
