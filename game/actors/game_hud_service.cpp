// heads-up display services: the service hints, the notebook page of a service point, and the gas station's pump and bill
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/control/notebook_access.h"
#include "game/economy/bank.h"
#include "game/economy/economy.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"

namespace morva {

namespace {

constexpr int32_t HUD_SOUND_TAG = 10;

// One row per service kind, with the kind as the index, so the order of the rows matters. A hint
// is used as a printf format with the key names as its single argument and must hold exactly one
// %s.
struct service_entry_t {
    const char* hint;   // with %s for the key names; null: nothing shown
    const char* page;   // notebook page; null: none
    const char* title;  // empty: the page's own
};

// Kinds 0 to 9.
const service_entry_t SERVICES[] = {
    {nullptr, nullptr, ""},
    {"<align hstyle=center>@@ui_service@@<br offset=30>%s</align>", "service", ""},
    {"<align hstyle=center>@@ui_job_offer@@<br offset=30>%s</align>", "job_offer", ""},
    {"<align hstyle=center>@@ui_parking@@<br offset=30>%s</align>", "parking_lot", ""},
    {"<align hstyle=center>@@ui_enter_hotel@@<br offset=30>%s</align>", "advance_time", "@@ui_hotel@@"},
    {"<align hstyle=center>@@ui_enter_garage@@<br offset=30>%s</align>", "parking_lot", "@@ui_garage_uc@@"},
    {"<align hstyle=center>@@ui_enter_dealer@@</align><br offset=30><align hstyle=center>%s</align>",
     "used_trucks", ""},
    {nullptr, nullptr, ""},
    {nullptr, nullptr, ""},
    {nullptr, "event_log", ""},
};
// Taken from the table itself, so the range checks follow when a row is added.
constexpr uint32_t SERVICE_KINDS = sizeof SERVICES / sizeof SERVICES[0];

// A one-shot sound of the interface, started at once.
void play_oneshot(const char* path)
{
    sound_u* sound = _snd_create_oneshot ? _snd_create_oneshot(string(path), 0, HUD_SOUND_TAG) : nullptr;
    // The host holds a one-shot until it has played; this hold only covers starting it.
    if (sound && sound->add_ref()) {
        sound->play();
        sound->release_ref();
    }
}

}  // namespace

// Puts the hint for a service kind, with the bound key names filled in, into the service panel and
// remembers the kind for open_service_window.
void game_hud_t::show_service_hint(uint32_t kind)
{
    // The event log has a page but no hint, so the kind is stored and the panel is left as it was.
    if (kind == SERVICE_EVENT_LOG) {
        m_service_kind = kind;
        return;
    }
    // The range is tested before the table is read. Kinds 7 and 8 have no hint and end here too,
    // leaving the stored kind untouched.
    if (kind == SERVICE_NONE || kind >= SERVICE_KINDS || !SERVICES[kind].hint)
        return;
    // Once as the hint comes up: scripted runs wait for this line before they press the key.
    if (m_service_kind != kind)
        verbose("[hud] Service hint shown: %s", SERVICES[kind].page);
    string_dyn_t<> keys;
    get_impulse_keys(HUD_IMPULSE_ACTIVATE, &keys);
    string_dyn_t<> text;
    text.printf(SERVICES[kind].hint, keys.c_str());
    write_text(view(HUD_SERVICE_TEXT), text.c_str());
    set_view_visible(HUD_SERVICE_PANEL, true);
    // Stored last, because the log test above compares the new kind with the one shown before.
    m_service_kind = kind;
}

void game_hud_t::hide_service_hint()
{
    m_service_kind = SERVICE_NONE;
    set_view_visible(HUD_SERVICE_PANEL, false);
}

// Uses the same panel and text view as the service hints but leaves the stored kind alone. Hiding
// the panel keeps the old text in it.
void game_hud_t::show_service_prompt(const char* text, bool show)
{
    set_view_visible(HUD_SERVICE_PANEL, show);
    if (show)
        write_text(view(HUD_SERVICE_TEXT), text ? text : "");
}

unit_base_t* game_hud_t::get_prompt_owner() const
{
    return m_prompt_owner.get();
}

void game_hud_t::set_prompt_owner(unit_base_t* item)
{
    m_prompt_owner.set(item);
}

// Opens the notebook and, unless no_page is set, turns it to the page of the stored service kind.
// A call with open false does nothing; it does not close the notebook.
void game_hud_t::open_service_window(bool open, bool no_page)
{
    game_ctrl_u* ctrl = running_game_ctrl();
    if (!ctrl || !open)
        return;
    notebook_access_t* notebook = ctrl->notebook_access();
    if (notebook)
        notebook->show_notebook(true);
    else
        log_missing_notebook(nullptr);
    // Kinds without a page, such as 0, 7 and 8, leave the notebook open without choosing a page.
    if (no_page || m_service_kind >= SERVICE_KINDS || !SERVICES[m_service_kind].page)
        return;
    const service_entry_t& entry = SERVICES[m_service_kind];
    if (notebook)
        notebook->open_page(entry.page, entry.title);
    else
        log_missing_notebook(entry.page);
}

// Rebuilds the pump text from the price and the running bill. Gallons are derived, not stored: a
// bill of 10 at a price of 2.5 shows 4.00. The last line carries the key names or a request to
// stop the engine.
void game_hud_t::write_pump_display(const char* last_line)
{
    // A price of 0 shows 0 gallons instead of dividing by zero.
    const float gallons = m_fuel_price != 0.0f ? float(m_bill) / m_fuel_price : 0.0f;
    string_dyn_t<> text;
    text.printf("<offset hshift=10>@@ui_gas_station@@<align hstyle=right right=-10>@@ui_price@@: $%g</align>"
                "<br offset=10><offset hshift=10>@@ui_gallons@@ : %.2f<align hstyle=right right=-10>$%d</align>"
                "<br offset=10><align hstyle=center>%s</align>",
                double(m_fuel_price), double(gallons), int(m_bill), last_line);
    show_service_prompt(text.c_str(), true);
}

void game_hud_t::show_gas_station_prompt(float price)
{
    // Must be set before write_pump_display, which reads the price from the member.
    m_fuel_price = price;
    string_dyn_t<> keys;
    get_impulse_keys(HUD_IMPULSE_ACTIVATE, &keys);
    write_pump_display(keys.c_str());
    play_oneshot("/sound/ui/gas_station_bell.ogg");
    m_at_gas_station = true;
}

// Moves refuelling on by one update. While the activate key is held and the engine is off, fuel is
// added in timed steps that grow larger; the cost gathers in m_bill and end_refuelling charges it.
void game_hud_t::update_refuelling(float dt)
{
    game_ctrl_u* ctrl = running_game_ctrl();
    economy_u* economy = ctrl ? ctrl->economy.get() : nullptr;
    if (!economy)
        return;
    game_actor_u* owner = m_owner.get();
    const bool engine_running = owner && owner->engine_running;
    string_dyn_t<> keys;
    get_impulse_keys(HUD_IMPULSE_ACTIVATE, &keys);
    sound_u* pump = m_pump_sound.get();

    if (actor::impulse_value(HUD_IMPULSE_ACTIVATE) == 0.0f) {
        if (engine_running)
            write_pump_display(keys.c_str());
        // A nonzero step count means fuel was being pumped, so the closing sound plays once on
        // release and not on each idle update.
        if (m_pump_steps != 0) {
            if (pump && pump->is_playing())
                pump->stop();
            play_oneshot("/sound/ui/gas_start.ogg");
        }
        // Clearing both makes the next press begin again with one-dollar steps and take its first
        // step at once.
        m_pump_steps = 0;
        m_pump_timer = 0.0f;
        return;
    }

    if (engine_running) {
        write_pump_display("@@ui_stop_engine@@");
        return;
    }
    // Still 0 until the first step is counted below, so the pump sound starts once per press.
    if (m_pump_steps == 0) {
        play_oneshot("/sound/ui/gas_start.ogg");
        if (pump)
            pump->play();
    }
    m_pump_timer -= dt;
    if (m_pump_timer > 0.0f)
        return;
    // Added rather than assigned, so time overshot in one update shortens the wait for the next
    // step. At most one step is taken per call.
    m_pump_timer += HUD_PUMP_PERIOD;
    ++m_pump_steps;

    const bank_u* bank = economy->bank.get();
    physics_vehicle_4wheel_u* truck = owner ? owner->live_truck() : nullptr;
    vehicle_u* vehicle = truck ? truck->vehicle.get() : nullptr;
    // What is left of the account once the bill is paid, in 64 bits.
    const int64_t available = int64_t(bank ? bank->money_account : 0) - int64_t(m_bill);
    // A tank at 99 percent counts as full, which avoids a string of tiny last steps.
    bool halt = !vehicle || vehicle->fuel >= 0.99f;
    if (!halt) {
        // Steps 1 to 5 buy 1 dollar each, steps 6 to 10 buy 10, and later ones 100, so ten full
        // steps come to 55 dollars.
        int64_t amount = m_pump_steps <= 5 ? 1 : (m_pump_steps <= 10 ? 10 : 100);
        // The step must leave something in the account: with exactly 1 dollar available, a 1
        // dollar step is refused.
        if (available <= amount) {
            halt = true;
        } else {
            // Dollars over price gives gallons, and over the tank size gives the share of the
            // tank, the unit of vehicle->fuel. Ten dollars at 2.5 are 4 gallons.
            float add = float(amount) / m_fuel_price * (1.0f / HUD_TANK_GALLONS);
            // The last step is cut to what still fits, and its cost is worked out again from the
            // cut amount, rounded to whole dollars.
            if (vehicle->fuel + add > 1.0f) {
                add = 1.0f - vehicle->fuel;
                amount = int64_t(std::lround(double(add) * double(m_fuel_price) * double(HUD_TANK_GALLONS)));
            }
            vehicle->fuel += add;
            m_bill += int32_t(amount);
            write_pump_display(keys.c_str());
            return;
        }
    }
    // Reached when the tank is full, the money is short or there is no vehicle. The playing test
    // keeps the stop sound from repeating while the key stays down.
    if (pump && pump->is_playing()) {
        pump->stop();
        play_oneshot("/sound/ui/gas_stop.ogg");
    }
}

// Withdraws the gathered bill in one sum and resets the pump for the next visit.
void game_hud_t::end_refuelling()
{
    economy_u* economy = get_economy();
    if (economy && m_bill != 0) {
        if (bank_u* bank = economy->bank.get())
            bank->withdraw(uint32_t(m_bill));
    }
    m_at_gas_station = false;
    // A nonzero price keeps the divisions by m_fuel_price finite until a station sets its own.
    m_fuel_price = 1.0f;
    m_pump_steps = 0;
    m_bill = 0;
    m_pump_timer = 0.0f;
    set_view_visible(HUD_SERVICE_PANEL, false);
}

}  // namespace morva
