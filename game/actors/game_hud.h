// heads-up display: the player's gauges, lamps, odometer, bars, messages, prompts and tiredness effects over the game view
#pragma once
#include <cstdint>

#include "game/actors/service_display.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/window.h"

namespace morva {

class economy_u;
class game_actor_u;
class game_actor_vo_u;
class game_ctrl_u;
class sound_u;
class ui_gauge_u;
namespace ui {
class ui_map_u;
}

// The impulses the display reads.
enum hud_impulse_t : int32_t {
    HUD_IMPULSE_ACTIVATE = 106,
    HUD_IMPULSE_CANCEL = 107,
    HUD_IMPULSE_SHOW_MIRRORS = 145,
    HUD_IMPULSE_SHOW_HUD = 146,
    HUD_IMPULSE_NOTEBOOK = 147,
    HUD_IMPULSE_ATTACH = 155,
    HUD_IMPULSE_NAV_MAP = 160,
    HUD_IMPULSE_RADIO = 161,
};

// View ids of the display's window file.
enum hud_view_t : uint32_t {
    HUD_LAMP_LEFT = 100,
    HUD_LAMP_RIGHT = 110,
    HUD_LAMP_PARKING = 120,
    HUD_LAMP_MOTOR_BRAKE = 130,
    HUD_LAMP_LOW_BEAM = 140,
    HUD_LAMP_HIGH_BEAM = 150,
    HUD_SPEED_UNIT = 215,
    HUD_GEAR_LABEL = 250,
    HUD_GEAR_BOX = 260,
    HUD_GEAR_BOX_LABEL = 261,
    HUD_CARGO_PANEL = 300,
    HUD_CARGO_TEXT = 320,
    HUD_MIRRORS = 400,
    HUD_RIGHT_MIRROR = 401,
    HUD_CLUSTER = 410,
    HUD_MONEY = 500,
    HUD_INFO_STRIP = 550,
    HUD_INFO_BACKGROUND = 551,
    HUD_MAP_VIEW = 600,
    HUD_MAP_FRAME = 610,
    HUD_MESSAGE_PANEL = 700,
    HUD_MESSAGE_TEXT = 701,
    HUD_TRAILER_PANEL = 710,
    HUD_TRAILER_TEXT = 711,
    HUD_SERVICE_PANEL = 720,
    HUD_SERVICE_TEXT = 721,
};

// Entries of the view table: the views used every frame, fetched once.
enum hud_entry_t : uint32_t {
    HUD_ENTRY_DRUM0 = 0,  // 0-5: odometer drums 1000-1005
    HUD_ENTRY_TACHO = 6,
    HUD_ENTRY_SPEEDO = 7,
    HUD_ENTRY_AIR = 8,
    HUD_ENTRY_WATER = 9,
    HUD_ENTRY_FUEL = 10,
    HUD_ENTRY_AIR_WARNING = 11,
    HUD_ENTRY_WATER_WARNING = 12,
    HUD_ENTRY_FUEL_WARNING = 13,
    HUD_ENTRY_CLOCK = 14,
    HUD_ENTRY_TRUCK_WEAR = 15,
    HUD_ENTRY_TRAILER_WEAR = 16,
    HUD_ENTRY_POLICE = 17,
    HUD_ENTRY_TRAILER_TEXT = 18,
    HUD_ENTRY_TRAILER_PANEL = 19,
    HUD_ENTRY_CRUISE = 20,
    HUD_ENTRY_COUNT = 21,
};

// The ids of the view table, in entry order.
extern const uint32_t HUD_TABLE_IDS[HUD_ENTRY_COUNT];

// Service kinds of the services panel.
enum hud_service_kind_t : uint32_t {
    SERVICE_NONE = 0,
    SERVICE_STATION = 1,
    SERVICE_COMPANY = 2,
    SERVICE_PARKING = 3,
    SERVICE_HOTEL = 4,
    SERVICE_GARAGE = 5,
    SERVICE_DEALER = 6,
    SERVICE_EVENT_LOG = 9,
};

// Gallons the truck's tank holds: one gallon is 0.01 of the vehicle's fuel.
constexpr float HUD_TANK_GALLONS = 100.0f;
// Seconds between two steps of the pump.
constexpr float HUD_PUMP_PERIOD = 0.3f;

// The heads-up display of the player's truck: the gauge cluster with its lamps, gear label
// and odometer, the mirrors and the navigation map frame, money, clock, police and wear
// bars, the cargo panel, short messages, the trailer and service prompts with the pump,
// and the tiredness effects. A plain object: the player's actor makes one, initialises it
// with itself and updates it every frame; with no owner (the editor) it only toggles and
// counts down. Everything visible lives in the window "/ui/ghud.vkt", whose views it finds
// by id, and in "/ui/microsleep.vkt".
class game_hud_t : public service_display_t {
public:
    // The pump sound made (looped); the rest as a new display is.
    game_hud_t();
    // The view table, the sounds, the owner and the windows go.
    ~game_hud_t() override;
    game_hud_t(const game_hud_t&) = delete;
    game_hud_t& operator=(const game_hud_t&) = delete;

    // Keeps the owner (null: none), inserts the windows, fills the view table and sets the
    // views to their start state.
    void init(game_actor_u* owner);
    // false hides the window; true shows it only while enabled.
    void show(bool on);
    void set_enabled(bool on);
    bool is_enabled() const { return m_enabled; }
    void set_mirrors_visible(bool on);
    bool are_mirrors_visible() const;
    // The cluster (410) as asked; the gear box (260) the same with same, else the opposite.
    void set_gauges_visible(bool visible, bool same);
    void set_money_visible(bool on);
    void set_info_visible(bool on);
    // The cargo panel with the translated cargo text filled in, or hidden.
    void show_cargo_info(bool show, const char* cargo, const char* company, const char* city, const char* price,
                         bool overweight);
    // An empty text hides the message panel (the time stays); any other shows it for
    // seconds.
    void show_message(const char* text, float seconds);
    void show_trailer_hint(bool attach, bool show);
    void set_beam_lamps(bool lights_on, bool low_beam);
    void set_motor_brake_lamp(bool on);
    void set_parking_brake_lamp(bool on);
    void set_left_blinker_lamp(bool on);
    void set_right_blinker_lamp(bool on);
    void set_gear_text(const char* text);
    // The speed unit label from "g_mph" ("mph" unless it reads 0, then "km/h").
    void update_speed_units();
    // The same for a value of "g_mph" about to be set.
    void update_speed_units(int32_t mph);
    void set_money(uint32_t amount);
    void reset_navigation_map();
    // Mode 0 off, 1 near, 2 far; another mode is reported and taken as 0.
    void set_map_visible(uint32_t mode);
    uint32_t get_map_mode() const { return m_map_mode; }
    // The navigation map (view 600) when the window has one of the map view's class.
    ui::ui_map_u* navigation_map();
    // The bar of the entry drawn fraction (0..1) of width wide, left edge and height kept.
    void set_bar(uint32_t entry, float width, float fraction);
    void set_police_bar(float fraction);
    void snap_gauges();
    // The frame of dt seconds.
    void update(float dt);
    void update_gauges(float dt);
    // The voice-overs' definition of that language loaded again; an empty name takes
    // the language of "g_lang".
    void reload_voice_overs(const char* voice);
    // The cached gear label is forgotten (a new truck).
    void forget_gear() { m_shown_gear = -2; }
    // The names of the keys bound to an impulse.
    static void get_impulse_keys(int32_t impulse, mstring_t* out);

    // --- the services panel and the pump ---
    void show_service_hint(uint32_t kind) override;
    void hide_service_hint() override;
    uint32_t get_service_kind() const override { return m_service_kind; }
    void show_service_prompt(const char* text, bool show) override;
    void show_gas_station_prompt(float price) override;
    void end_refuelling() override;
    unit_base_t* get_prompt_owner() const override;
    void set_prompt_owner(unit_base_t* item) override;
    // The notebook shown and, unless no_page, the page of the stored kind opened; only
    // under a game controller and with open.
    void open_service_window(bool open, bool no_page);
    // One step of the pump while at a gas station.
    void update_refuelling(float dt);

    // What the tests and the owner read.
    ui::window_u* window() const { return m_window.get(); }
    ui::window_u* microsleep_window() const { return m_microsleep_window.get(); }
    ui::window_u* radio_window() const { return m_radio_window.get(); }
    ui::view_u* table_view(uint32_t entry) const { return entry < HUD_ENTRY_COUNT ? m_views[entry].get() : nullptr; }
    bool at_gas_station() const { return m_at_gas_station; }
    uint32_t pump_steps() const { return m_pump_steps; }
    int32_t bill() const { return m_bill; }
    float fuel_price() const { return m_fuel_price; }
    float message_time() const { return m_message_time; }
    float microsleep_time() const { return m_microsleep_time; }
    float microsleep_timer() const { return m_microsleep_timer; }
    float yawn_timer() const { return m_yawn_timer; }
    int32_t shown_gear() const { return m_shown_gear; }
    sound_u* pump_sound() const;
    game_actor_vo_u* voice_overs() const;

    // The view of the id in the window (public ones only); a view the file lacks is
    // reported once per id.
    ui::view_u* view(uint32_t id);

private:
    // The text of a text view replaced; nothing for another view or none.
    static void write_text(ui::view_u* view, const char* text);
    void set_view_visible(uint32_t id, bool on);
    bool view_shown(uint32_t id);
    void set_lamp(uint32_t off_id, bool on);
    // One odometer drum of digit and roll.
    void set_odometer_drum(uint32_t entry, uint32_t digit, float roll);
    void update_odometer(double distance);
    void update_tiredness(float dt, const economy_u* economy);
    // The gear label when the truck's gear differs from the one last shown.
    void update_gear_label();
    // The pump display with the last line.
    void write_pump_display(const char* last_line);
    // Logs once per hand-over kind what waits for a later class.
    void hand_over(uint32_t kind, const char* what);
    // The needle gauge of a view table entry; null when the entry holds none.
    ui_gauge_u* gauge(uint32_t entry) const;
    // The needles' readings from the owner's truck: at once (snapping) or smoothly.
    void set_needles(bool now);
    // The notebook's answer of the current game controller, or null (logged once per
    // kind: the window, then each page by name).
    void log_missing_notebook(const char* page);

    owner_ptr_t<ui::window_u> m_window;
    owner_ptr_t<ui::window_u> m_microsleep_window;
    owner_ptr_t<ui::window_u> m_pause_window;
    owner_ptr_t<ui::window_u> m_radio_window;
    owner_ptr_t<sound_u> m_pump_sound;
    // The radio chatter: made with the display, given the window by init and stepped in
    // the frame while a game is driven.
    owner_ptr_t<game_actor_vo_u> m_voice_overs;
    ref_ptr_t<game_actor_u> m_owner;
    ref_ptr_t<unit_base_t> m_prompt_owner;
    uint32_t m_shown_clock = 0;
    bool m_enabled = false;
    // The info strip and its background beside it: the editor hides both.
    bool m_info_visible = true;
    uint32_t m_map_mode = 0;
    bool m_at_gas_station = false;
    float m_fuel_price = 1.0f;
    uint32_t m_pump_steps = 0;
    int32_t m_bill = 0;
    float m_pump_timer = 0.0f;
    float m_message_time = 0.0f;
    float m_yawn_timer = 0.0f;
    float m_microsleep_timer = 15.0f;
    float m_microsleep_time = 0.0f;
    uint32_t m_service_kind = 0;
    int32_t m_shown_gear = -2;
    ref_ptr_t<ui::view_u> m_views[HUD_ENTRY_COUNT];
    // Ids (below 1024) of views reported missing, hand-over kinds and notebook asks
    // already logged.
    uint32_t m_missing_logged[32] = {};
    uint32_t m_hand_over_logged = 0;
    uint32_t m_notebook_logged = 0;
};

// The economy of the current controller when it is a live game controller, else null.
economy_u* get_economy();
// The current controller when it is a live game controller, else null.
game_ctrl_u* running_game_ctrl();

}  // namespace morva
