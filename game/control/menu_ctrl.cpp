// menu controller: the logo sequence of the first start, the menu's loads, the main menu window and the grey clear
#include "game/control/menu_ctrl.h"

#include <cstdio>
#include <cstring>

#include "game/game_proc.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

MV_UNIT_DEFINE(menu_ctrl_u)

const char* const menu_logos[MENU_LOGO_COUNT] = {"esrb_everyone", "pubmark", "qvz", "kiv"};
bool menu_ctrl_u::first_run = true;

namespace {

// The logo timings: the state changes at 0.6 s of fading in (full opacity at 0.5 s),
// holds 2 s and fades out over 0.5 s.
constexpr float LOGO_FADE_IN_END = 0.6f;
constexpr float LOGO_HOLD = 2.0f;
constexpr float LOGO_FADE_OUT = 0.5f;
// Holding Escape ends a hold at once.
constexpr float LOGO_SKIP = 1000.0f;
constexpr int MENU_POINTER = 2;

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The text attribute "value" of the unit's class chain, or null.
mstring_t* value_attribute(unit_base_t* unit)
{
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent)
        for (const unit_attribute_t* a = d->attributes; a && a->type != UA_END; ++a)
            if (a->type == UA_TEXT && a->name && std::strcmp(a->name, "value") == 0)
                return reinterpret_cast<mstring_t*>(reinterpret_cast<uint8_t*>(unit) + a->offset);
    return nullptr;
}

bool escape_held()
{
    const inp_trigger_t* trigger = _inp_get_trigger_name ? _inp_get_trigger_name("esc") : nullptr;
    return trigger && trigger->value != 0.0f;
}

}  // namespace

menu_ctrl_u::~menu_ctrl_u()
{
    splash_window.clear();
    main_menu_window.clear();
}

void menu_ctrl_u::destroy()
{
    main_menu_window.clear();
    splash_window.clear();
    while (!segment_pool.is_empty())
        free_segment(segment_pool.last());
    delete preview_segment;
    preview_segment = nullptr;
    _destroy_attributes(unit_descriptor);
    game_ctrl_u::destroy();
}

void menu_ctrl_u::start()
{
    game_proc_t* process = game_proc_t::get();
    if (!first_run) {
        if (process)
            process->start_music(MENU_MUSIC);
        for (uint32_t step = 0; step < 4; ++step) {
            load_step(step);
            advance_loading();
        }
        open_main_menu();
        logo_state = LOGO_DONE;
        return;
    }
    splash_window.set(ui::winsert(string("menu"), string("main"), 0, string("/ui/splash.vkt")));
    if (ui::window_u* splash = splash_window.get())
        ui::wshow(splash, 0);
    logo_state = LOGO_FADING_IN;
    logo_timer = 0.0f;
    logo_index = 0;
    first_run = false;
}

void menu_ctrl_u::update()
{
    if (logo_state >= LOGO_DONE)
        return;
    const game_proc_t* process = game_proc_t::get();
    logo_timer += process ? float(process->get_frame_time()) : 0.0f;
    ui::window_u* splash = splash_window.get();
    switch (logo_state) {
    case LOGO_FADING_IN:
        if (logo_timer < LOGO_FADE_IN_END) {
            set_logo(splash, menu_logos[logo_index], clamp01(2.0f * logo_timer));
        } else {
            logo_timer = 0.0f;
            logo_state = LOGO_HOLDING;
            // Scripted runs wait for this line to see a logo at full opacity.
            verbose("[menu] Logo shown: %s", menu_logos[logo_index]);
            load_step(logo_index);
        }
        break;
    case LOGO_HOLDING:
        if (escape_held()) {
            logo_timer += LOGO_SKIP;
            if (inp_reset_keycode_queue)
                inp_reset_keycode_queue();
        }
        if (logo_timer >= LOGO_HOLD) {
            logo_timer = logo_index == MENU_LOGO_COUNT - 1 ? LOGO_FADE_OUT : 0.0f;
            logo_state = LOGO_FADING_OUT;
        }
        break;
    case LOGO_FADING_OUT:
        if (logo_timer < LOGO_FADE_OUT) {
            set_logo(splash, menu_logos[logo_index], clamp01(1.0f - 2.0f * logo_timer));
            break;
        }
        ++logo_index;
        logo_timer = 0.0f;
        logo_state = LOGO_FADING_IN;
        if (logo_index == 1)
            if (game_proc_t* running = game_proc_t::get())
                running->start_music(MENU_MUSIC);
        if (logo_index < MENU_LOGO_COUNT) {
            set_logo(splash, menu_logos[logo_index], 0.0f);
        } else {
            open_main_menu();
            logo_state = LOGO_DONE;
        }
        break;
    default:
        break;
    }
}

void menu_ctrl_u::render()
{
    game_proc_t* process = game_proc_t::get();
    r_context_t* context = process ? process->context : nullptr;
    if (!context)
        return;
    context->clear_color(vec4(0.18f, 0.18f, 0.18f, 1.0f));
    context->clear(true, true, true);
}

void menu_ctrl_u::open_main_menu()
{
    main_menu_window.set(ui::winsert(string("menu"), string("main"), 0, string("/ui/main_menu.vkt")));
    if (ui::window_u* menu = main_menu_window.get())
        ui::wshow(menu, 0);
    ui::pshow(MENU_POINTER);
}

void menu_ctrl_u::load_step(uint32_t step)
{
    if (step == 0) {
        base_ctrl_u::start();
        load_definitions();
        load_vehicle_storages();
    } else if (step == 2) {
        load_resource_server(false);
    }
}

void menu_ctrl_u::set_logo(ui::window_u* splash, const char* key, float opacity)
{
    static bool reported = false;
    ui::view_u* child = splash ? splash->get(SPLASH_LOGO_ID, true) : nullptr;
    mstring_t* value = child ? value_attribute(child) : nullptr;
    if (!value) {
        if (!reported)
            warning("[menu] The splash window has no logo view (id %u with a text value): the logos are not shown.",
                    SPLASH_LOGO_ID);
        reported = true;
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s|%x", key, unsigned(opacity * 255.0f));
    value->copy(string(text));
    child->changed(4);
}

}  // namespace morva
