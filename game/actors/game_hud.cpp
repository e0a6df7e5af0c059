// heads-up display: the windows, the view table, the toggles of a frame and the message and microsleep countdowns
#include "game/actors/game_hud.h"

#include <cstring>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_vo.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/control/notebook_access.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/ui/views/ui_map.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

// Drives the on-screen display of the player's truck through views looked up by numeric id in
// window files. The constructor makes the pump sound and the voice-over unit, then init inserts
// the windows, fills the view table and hands the display window to the voice-overs, so it has to
// run before anything can appear. After that, update runs once a frame: one key toggle, the pump,
// service key, gauges, map and chatter, then the message and microsleep countdowns. Setters go
// through view(), which yields null for an absent view, so a window file lacking some views still
// works. This table must keep the order of hud_entry_t: entry 14, the clock, is id 510.
const uint32_t HUD_TABLE_IDS[HUD_ENTRY_COUNT] = {1000, 1001, 1002, 1003, 1004, 1005, 200, 210, 220, 230, 240,
                                                 225,  235,  245,  510,  530,  310,  520, 711, 710, 211};

namespace {

constexpr const char* HUD_FILE = "/ui/ghud.vkt";
constexpr const char* MICROSLEEP_FILE = "/ui/microsleep.vkt";
constexpr const char* PAUSE_FILE = "/ui/pause_menu.vkt";
constexpr const char* RADIO_FILE = "/ui/radio.vkt";
constexpr unsigned RADIO_WINDOW_FLAGS = ui::WF_TOPMOST;
// The display's window keeps the impulses flowing while it is shown.
constexpr unsigned HUD_WINDOW_FLAGS = ui::WF_KEEP_IMPULSES;
constexpr unsigned MICROSLEEP_WINDOW_FLAGS = 12;
constexpr int32_t HUD_SOUND_TAG = 10;
// The looped flag of a host sound.
constexpr uint32_t HUD_SOUND_LOOPED = 2;

}  // namespace

game_ctrl_u* running_game_ctrl()
{
    base_ctrl_u* ctrl = base_ctrl_current();
    // The class test comes before the cast because the current controller can be of another class;
    // the static_cast below is valid only once inherits_from has confirmed it.
    if (!ctrl || !ctrl->is_alive() || !unit_system_t::inherits_from(ctrl->get_descriptor(), &game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(ctrl);
}

economy_u* get_economy()
{
    game_ctrl_u* ctrl = running_game_ctrl();
    // Null covers both cases, no game controller running and a controller without an economy, so
    // callers need one check.
    return ctrl ? ctrl->economy.get() : nullptr;
}

game_hud_t::game_hud_t()
{
    if (_snd_create) {
        // The looped flag keeps the pump sounding until it is stopped, which is why the destructor
        // stops it explicitly.
        sound_u* sound = _snd_create(string("/sound/ui/gas_flow.ogg"), HUD_SOUND_LOOPED, HUD_SOUND_TAG);
        // When the owner pointer does not take the sound, nothing owns it, so it is destroyed
        // here.
        if (sound && !m_pump_sound.set(sound))
            unit_base_t::destroy_unowned(sound);
    }
    // Without a default unit system there are no voice-overs; the pointer stays null and its users
    // test it.
    if (unit_system_t* units = unit_system_t::get_default())
        m_voice_overs.set(units->create_unit(game_actor_vo_u::unit_descriptor));
}

// Lets go in dependency order: the view references first, then the sound, the voice-overs that
// were given the window, and the windows last.
game_hud_t::~game_hud_t()
{
    for (ref_ptr_t<ui::view_u>& entry : m_views)
        entry.clear();
    if (sound_u* pump = m_pump_sound.get())
        pump->stop();
    m_pump_sound.clear();
    m_voice_overs.clear();
    m_prompt_owner.clear();
    m_owner.clear();
    m_window.clear();
    m_microsleep_window.clear();
    m_pause_window.clear();
    m_radio_window.clear();
}

sound_u* game_hud_t::pump_sound() const
{
    return m_pump_sound.get();
}

game_actor_vo_u* game_hud_t::voice_overs() const
{
    return m_voice_overs.get();
}

void game_hud_t::init(game_actor_u* owner)
{
    m_owner.set(owner);
    // The display window must be inserted before the table loop and the setters below, since they
    // all look up their views in it.
    m_window.set(ui::winsert(string("game"), string("hud"), HUD_WINDOW_FLAGS, string(HUD_FILE)));
    m_pause_window.set(ui::winsert(string("menu"), string("pause"), 0, string(PAUSE_FILE)));
    m_radio_window.set(ui::winsert(string("hud"), string("radio"), RADIO_WINDOW_FLAGS, string(RADIO_FILE)));
    m_microsleep_window.set(
        ui::winsert(string("micro"), string("sleep"), MICROSLEEP_WINDOW_FLAGS, string(MICROSLEEP_FILE)));

    // With no window each entry becomes null, so a second init leaves no reference to views of an
    // earlier window.
    for (uint32_t i = 0; i < HUD_ENTRY_COUNT; ++i)
        m_views[i].set(m_window ? m_window->get(HUD_TABLE_IDS[i], true) : nullptr);

    update_speed_units();
    // Mode 0 is the map switched off, the same value update cycles back to.
    set_map_visible(0);
    set_view_visible(HUD_CARGO_PANEL, false);
    set_view_visible(HUD_INFO_BACKGROUND, m_info_visible);
    show_message("", 0.0f);
    show_trailer_hint(true, false);
    set_view_visible(HUD_SERVICE_PANEL, false);
    set_view_visible(HUD_CLUSTER, true);
    set_view_visible(HUD_GEAR_BOX, false);
    if (ui::window_u* micro = m_microsleep_window.get())
        ui::whide(micro);
    // Done last, so the voice-overs bind to a window that is already in its start state.
    if (game_actor_vo_u* voice = m_voice_overs.get())
        voice->setup(m_window.get());
}

ui::view_u* game_hud_t::view(uint32_t id)
{
    ui::window_u* w = m_window.get();
    if (!w)
        return nullptr;
    ui::view_u* found = w->get(id, true);
    if (!found && id < 1024) {
        // One bit per id, 32 words of 32 bits: id 720 is bit 16 of word 22. The id < 1024 test
        // above keeps the index inside the array; a missing view with a larger id still gives
        // null, but without a report.
        uint32_t& word = m_missing_logged[id / 32];
        const uint32_t bit = 1u << (id % 32);
        if (!(word & bit)) {
            word |= bit;
            warning("[hud] The window file %s has no view %u; what it shows is left out.", HUD_FILE, id);
        }
    }
    return found;
}

void game_hud_t::write_text(ui::view_u* target, const char* text)
{
    if (!target || !target->is_alive())
        return;
    // The two text classes take their text through different calls, so the class decides the cast;
    // a view of neither class is left untouched.
    if (unit_system_t::inherits_from(target->get_descriptor(), &ui::text_common_u::unit_descriptor))
        static_cast<ui::text_common_u*>(target)->set_text(string(text));
    else if (unit_system_t::inherits_from(target->get_descriptor(), &ui::text_u::unit_descriptor))
        static_cast<ui::text_u*>(target)->set_zml(string(text), true);
}

void game_hud_t::set_view_visible(uint32_t id, bool on)
{
    if (ui::view_u* v = view(id))
        v->show(on);
}

bool game_hud_t::view_shown(uint32_t id)
{
    ui::view_u* v = view(id);
    return v && v->is_shown();
}

void game_hud_t::show(bool on)
{
    ui::window_u* w = m_window.get();
    if (!w)
        return;
    if (!on)
        ui::whide(w);
    else if (m_enabled)
        ui::wshow(w, 0);
}

void game_hud_t::set_enabled(bool on)
{
    // Stored before the call because show(true) does nothing while the display is disabled.
    m_enabled = on;
    show(on);
}

void game_hud_t::set_mirrors_visible(bool on)
{
    set_view_visible(HUD_MIRRORS, on);
    // The right mirror depends on the map mode and not on the argument: it is shown only while the
    // navigation map is off.
    set_view_visible(HUD_RIGHT_MIRROR, m_map_mode == 0);
}

bool game_hud_t::are_mirrors_visible() const
{
    ui::window_u* w = m_window.get();
    // Asks the window directly, since view() records missing ids and so cannot be called from a
    // const method.
    ui::view_u* v = w ? w->get(HUD_MIRRORS, true) : nullptr;
    return v && v->is_shown();
}

void game_hud_t::set_gauges_visible(bool visible, bool same)
{
    set_view_visible(HUD_CLUSTER, visible);
    // With same false exactly one of the two is asked to show: visible true gives the cluster,
    // visible false the gear box. With same true both follow visible.
    set_view_visible(HUD_GEAR_BOX, same ? visible : !visible);
}

void game_hud_t::set_money_visible(bool on)
{
    set_view_visible(HUD_MONEY, on);
}

void game_hud_t::set_info_visible(bool on)
{
    // Hidden, the strip takes its background with it (the editor's display shows neither);
    // shown, the background comes back where no cargo panel stands.
    m_info_visible = on;
    set_view_visible(HUD_INFO_STRIP, on);
    const ui::view_u* cargo = view(HUD_CARGO_PANEL);
    set_view_visible(HUD_INFO_BACKGROUND, on && !(cargo && cargo->is_shown()));
}

void game_hud_t::show_message(const char* text, float seconds)
{
    if (!text || !text[0]) {
        set_view_visible(HUD_MESSAGE_PANEL, false);
        return;
    }
    set_view_visible(HUD_MESSAGE_PANEL, true);
    write_text(view(HUD_MESSAGE_TEXT), text);
    // Replaces the time left from an earlier message. With 0 seconds the countdown in update never
    // starts, so the message stays until another call hides or replaces it.
    m_message_time = seconds;
}

// A lamp is a pair of views with neighbouring ids, the unlit picture at off_id and the lit one at
// off_id + 1; the low beam uses 140 and 141. Exactly one of them is asked to show.
void game_hud_t::set_lamp(uint32_t off_id, bool on)
{
    set_view_visible(off_id + 1, on);
    set_view_visible(off_id, !on);
}

void game_hud_t::set_beam_lamps(bool lights_on, bool low_beam)
{
    // With the lights off both conditions fail, so both lamps go dark whatever low_beam says.
    set_lamp(HUD_LAMP_LOW_BEAM, lights_on && low_beam);
    set_lamp(HUD_LAMP_HIGH_BEAM, lights_on && !low_beam);
}

void game_hud_t::set_motor_brake_lamp(bool on)
{
    set_lamp(HUD_LAMP_MOTOR_BRAKE, on);
}

void game_hud_t::set_parking_brake_lamp(bool on)
{
    set_lamp(HUD_LAMP_PARKING, on);
}

void game_hud_t::set_left_blinker_lamp(bool on)
{
    set_lamp(HUD_LAMP_LEFT, on);
}

void game_hud_t::set_right_blinker_lamp(bool on)
{
    set_lamp(HUD_LAMP_RIGHT, on);
}

void game_hud_t::set_gear_text(const char* text)
{
    write_text(view(HUD_GEAR_LABEL), text);
    write_text(view(HUD_GEAR_BOX_LABEL), text);
}

void game_hud_t::hand_over(uint32_t kind, const char* what)
{
    // The kind is used as a bit number, so it must stay below 32.
    const uint32_t bit = 1u << kind;
    if (m_hand_over_logged & bit)
        return;
    m_hand_over_logged |= bit;
    message("[hud] %s", what);
}

void game_hud_t::reload_voice_overs(const char* voice)
{
    // A null or empty name falls back to the current text of the language variable, so a caller
    // need not know the language.
    if (game_actor_vo_u* unit = m_voice_overs.get())
        unit->load_definition(voice && voice[0] ? voice : game_vars::g_lang.get_text());
}

void game_hud_t::update(float dt)
{
    // Only the first toggle pressed since the last frame acts; the others wait.
    if (actor::impulse_pressed(HUD_IMPULSE_SHOW_MIRRORS)) {
        // The new state comes from the view itself, not from a stored flag, so the key also works
        // correctly after other code has changed the mirrors.
        set_mirrors_visible(!are_mirrors_visible());
    } else if (actor::impulse_pressed(HUD_IMPULSE_SHOW_HUD)) {
        m_enabled = !m_enabled;
        show(m_enabled);
    } else if (actor::impulse_pressed(HUD_IMPULSE_NOTEBOOK)) {
        // Outside a running game the press has no effect and nothing is logged; the log is for a
        // game whose notebook is absent.
        if (game_ctrl_u* ctrl = running_game_ctrl()) {
            if (notebook_access_t* notebook = ctrl->notebook_access())
                notebook->show_notebook(true);
            else
                log_missing_notebook(nullptr);
        }
    } else if (actor::impulse_pressed(HUD_IMPULSE_CANCEL)) {
        // The pause menu lowers the counters again when it resumes, exits or loads, and
        // shows the display again when it resumes; the display is hidden meanwhile, so
        // neither its panels nor its prompts show over the menu and its pages.
        if (ui::window_u* pause = m_pause_window.get()) {
            // This hides the window without touching m_enabled, so a later show(true) brings the
            // display back only if the player had it switched on.
            show(false);
            ui::wshow(pause, 0);
            ui::pshow(2);
            ui::change_pause_counters(true);
        }
    } else if (actor::impulse_pressed(HUD_IMPULSE_NAV_MAP)) {
        // Steps off, near, far and back to off: from mode 2, (2 + 1) % 3 gives 0.
        set_map_visible((m_map_mode + 1) % 3);
    } else if (actor::impulse_pressed(HUD_IMPULSE_RADIO)) {
        // Not while a microsleep darkens the screen.
        ui::window_u* micro = m_microsleep_window.get();
        if (ui::window_u* radio = m_radio_window.get(); radio && !(micro && micro->is_visible()))
            ui::wshow(radio, 0);
    }

    if (m_at_gas_station)
        update_refuelling(dt);
    // The key is read every frame, so a press elsewhere does not wait for the next
    // service point; it acts only while a kind is stored.
    if (actor::impulse_pressed(HUD_IMPULSE_ACTIVATE) && m_service_kind != SERVICE_NONE)
        open_service_window(true, false);

    update_gauges(dt);
    // The map is rebuilt each frame while it is on, centred on the controller's view position, or
    // on the origin when the controller has none.
    if (m_map_mode != 0)
        if (ui::ui_map_u* map = navigation_map(); map && base_ctrl_current()) {
            const base_ctrl_u* world = base_ctrl_current();
            const vec3* position = world->get_view_position();
            map->build_geometry(position ? *position : vec3(0.0f, 0.0f, 0.0f), world->get_view_orientation(), false);
        }
    // The chatter's timers advance only in game mode, so they stand still under any other
    // controller mode.
    if (const game_proc_t* process = game_proc_t::get(); process && process->controller_mode == CONTROLLER_MODE_GAME)
        if (game_actor_vo_u* voice = m_voice_overs.get())
            voice->update(dt);

    if (m_message_time > 0.0f) {
        m_message_time -= dt;
        // Ends on the first frame that reaches or passes zero: 0.01 s left and a frame of 0.016 s
        // gives a negative rest, which is set to 0 so this block is not entered again. The panel
        // is hidden here because the empty text does not reset the time itself.
        if (m_message_time <= 0.0f) {
            m_message_time = 0.0f;
            show_message("", 0.0f);
        }
    }
    if (m_microsleep_time > 0.0f) {
        m_microsleep_time -= dt;
        if (m_microsleep_time <= 0.0f) {
            m_microsleep_time = 0.0f;
            if (ui::window_u* micro = m_microsleep_window.get())
                ui::whide(micro);
        }
    }
}

void game_hud_t::log_missing_notebook(const char* page)
{
    // Bit 0: the window; then one bit per page name of the service kinds.
    static const char* const pages[] = {"service", "job_offer", "parking_lot", "advance_time", "used_trucks",
                                        "event_log"};
    // Bit values: 1 for the window itself, then 2u << i for a known page, so "service" is 2 and
    // "event_log", at index 5, is 64. New names belong at the end of the list to keep the bits of
    // the others.
    uint32_t bit = 1;
    if (page) {
        bit = 0;
        for (unsigned i = 0; i < sizeof pages / sizeof pages[0]; ++i)
            if (!strcmp(pages[i], page))
                bit = 2u << i;
        // All unknown page names share the top bit, so only the first of them is logged.
        if (!bit)
            bit = 0x80000000u;
    }
    if (m_notebook_logged & bit)
        return;
    m_notebook_logged |= bit;
    if (page)
        message("[hud] The notebook window file did not load: its page \"%s\" stays closed.", page);
    else
        message("[hud] The notebook window file did not load: the notebook stays closed.");
}

}  // namespace morva
