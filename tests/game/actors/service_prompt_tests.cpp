// service prompt tests: the hints of the service kinds, the notebook pages they open and the gas station's pump and bill
#include <cmath>

#include "game/actors/game_hud.h"
#include "game/economy/bank.h"
#include "game/vehicle/vehicle.h"
#include "morvane/sound_unit.h"
#include "tests/game/actors/hud_fixture.h"

using namespace morva;

namespace {

// Shortens a station visit to arrive, pump and release, and reads the results straight from the
// truck's vehicle and the economy's bank. Departure has no helper: tests call end_refuelling()
// themselves, because that call settles the bill.
class service_prompt_test_t : public hud_fixture_t {
protected:
    vehicle_u* owned() const { return truck()->vehicle.get(); }
    // Returns a reference, so arrive() can set the account through it and the tests can read it
    // back afterwards.
    uint32_t& money() const { return economy()->bank->money_account; }
    // Arrival at a station of the price with the tank at fuel and the account at cash.
    void arrive(float price, float fuel, uint32_t cash)
    {
        // Tank and account are set before the prompt opens, so the whole visit runs on these
        // values.
        owned()->fuel = fuel;
        money() = cash;
        hud()->show_gas_station_prompt(price);
    }
    // The pump key held for n frames of dt seconds.
    void pump(unsigned n, float dt = 0.3f)
    {
        // The key is still down when this returns, so a second pump() without release() continues
        // the same press and its step timing. At the default 0.3 s each frame makes one step, so
        // pump(12) means twelve steps.
        hold(HUD_IMPULSE_ACTIVATE, true);
        hud_frames(n, dt);
    }
    void release()
    {
        hold(HUD_IMPULSE_ACTIVATE, false);
        // The HUD needs a frame with the key up to notice the release; this is what ends the press
        // and resets its step count.
        hud_frames(1, 0.02f);
    }
};

// The four slots are the price, gallons, bill and last line, all passed as ready-made strings so
// that a test fixes the exact digits shown, such as "10" for a price of 10.0.
const char* const PUMP_TEXT =
    "<offset hshift=10>@@ui_gas_station@@<align hstyle=right right=-10>@@ui_price@@: $%s</align>"
    "<br offset=10><offset hshift=10>@@ui_gallons@@ : %s<align hstyle=right right=-10>$%s</align>"
    "<br offset=10><align hstyle=center>%s</align>";

// The last argument is the activate key's name, or the request to stop the engine while pumping is
// refused.
std::string pump_text(const char* price, const char* gallons, const char* bill, const char* last)
{
    char text[512];
    snprintf(text, sizeof text, PUMP_TEXT, price, gallons, bill, last);
    return text;
}

}  // namespace

TEST_F(service_prompt_test_t, a_hint_names_the_activate_key_and_only_kinds_1_to_6_and_9_are_stored)
{
    hud()->show_service_hint(SERVICE_COMPANY);
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT), "<align hstyle=center>@@ui_job_offer@@<br offset=30>enter</align>");
    EXPECT_TRUE(shown(HUD_SERVICE_PANEL));
    EXPECT_EQ(hud()->get_service_kind(), 2u);
    // Kind 0 is ignored like the unknown ones: it does not clear the stored kind, which
    // hide_service_hint() does below.
    for (uint32_t other : {7u, 8u, 0u, 10u}) {
        hud()->show_service_hint(other);
        EXPECT_EQ(hud()->get_service_kind(), 2u) << other;
    }
    hud()->show_service_hint(SERVICE_DEALER);
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT),
              "<align hstyle=center>@@ui_enter_dealer@@</align><br offset=30><align hstyle=center>enter</align>");
    hud()->hide_service_hint();
    EXPECT_EQ(hud()->get_service_kind(), 0u);
    EXPECT_FALSE(shown(HUD_SERVICE_PANEL));
    // The event log's kind is stored without a hint.
    hud()->show_service_hint(SERVICE_EVENT_LOG);
    EXPECT_EQ(hud()->get_service_kind(), 9u);
    EXPECT_FALSE(shown(HUD_SERVICE_PANEL));
}

TEST_F(service_prompt_test_t, activate_opens_the_notebook_on_the_page_of_the_stored_kind)
{
    // The page opened with the display's title, or the page's own for none.
    const struct {
        uint32_t kind;
        const char* page;
    } cases[] = {{1, "service|@@ui_truck_service@@"},
                 {2, "job_offer|@@ui_job_offer@@"},
                 {3, "parking_lot|@@ui_parking_lot@@"},
                 {4, "advance_time|@@ui_hotel@@"},
                 {5, "parking_lot|@@ui_garage_uc@@"},
                 {6, "used_trucks|@@ui_used_truck@@"},
                 {9, "event_log|@@ui_event_log@@"}};
    for (const auto& c : cases) {
        hud()->show_service_hint(c.kind);
        press(HUD_IMPULSE_ACTIVATE);
        hud_frames(1, 0.02f);
        EXPECT_TRUE(notebook_shown()) << c.kind;
        EXPECT_EQ(notebook_pages(), std::vector<std::string>({c.page})) << c.kind;
        // Each round expects exactly one page in the list, so the notebook and the hint are put
        // away before the next kind.
        close_notebook();
        hud()->hide_service_hint();
    }
    // Without the notebook each page is reported once by name.
    ctrl()->answer = false;
    // Kind 2 comes twice to show that a repeated refusal adds no second message, while kind 4
    // still gets its own.
    for (uint32_t kind : {2u, 2u, 4u}) {
        hud()->show_service_hint(kind);
        press(HUD_IMPULSE_ACTIVATE);
        hud_frames(1, 0.02f);
    }
    EXPECT_EQ(messages.count_of("its page \"job_offer\" stays closed"), 1u) << messages.all();
    EXPECT_EQ(messages.count_of("its page \"advance_time\" stays closed"), 1u) << messages.all();
    EXPECT_EQ(messages.count_of("the notebook stays closed"), 1u) << messages.all();
    EXPECT_FALSE(notebook_shown());
}

TEST_F(service_prompt_test_t, a_press_at_a_gas_station_opens_nothing_at_the_next_company)
{
    arrive(2.0f, 0.99f, 1000);
    press(HUD_IMPULSE_ACTIVATE);
    hud_frames(1, 0.02f);
    hud()->end_refuelling();
    hud()->show_service_hint(SERVICE_COMPANY);
    // Three frames give a press left over from the pump the chance to open the job page, which it
    // must not do.
    hud_frames(3, 0.02f);
    EXPECT_FALSE(notebook_shown());
}

TEST_F(service_prompt_test_t, arrival_shows_the_price_and_rings)
{
    const unsigned bells = sounds_named("/sound/ui/gas_station_bell.ogg");
    arrive(2.79f, 0.5f, 1000);
    EXPECT_TRUE(hud()->at_gas_station());
    EXPECT_TRUE(shown(HUD_SERVICE_PANEL));
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT), pump_text("2.79", "0.00", "0", "enter"));
    EXPECT_EQ(sounds_named("/sound/ui/gas_station_bell.ogg"), bells + 1);
}

TEST_F(service_prompt_test_t, the_pump_steps_in_the_first_frame_of_a_press_then_every_300_ms)
{
    arrive(10.0f, 0.1f, 100000);
    pump(1, 0.01f);
    EXPECT_EQ(hud()->pump_steps(), 1u);
    ASSERT_NE(hud()->pump_sound(), nullptr);
    EXPECT_TRUE(hud()->pump_sound()->is_playing());
    // These 0.2 s are short of the interval; the next 0.15 s bring the time since the first step
    // to about 0.35 s, past 300 ms, for the second step.
    pump(20, 0.01f);
    EXPECT_EQ(hud()->pump_steps(), 1u);
    pump(15, 0.01f);
    EXPECT_EQ(hud()->pump_steps(), 2u);
}

TEST_F(service_prompt_test_t, twelve_steps_cost_255_and_fill_by_the_price)
{
    arrive(10.0f, 0.1f, 100000);
    pump(12);
    // Steps 1 to 5 cost $1 each, 6 to 10 cost $10 and 11 to 12 cost $100: 5 + 50 + 200 = 255. At
    // $10 a gallon that is 25.5 gallons, which raise the tank by 0.255, so a full tank holds 100.
    EXPECT_EQ(hud()->bill(), 255);
    EXPECT_NEAR(owned()->fuel, 0.355f, 1e-5);
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT), pump_text("10", "25.50", "255", "enter"));
    // The bill is paid only at departure, once.
    EXPECT_EQ(money(), 100000u);
    hud()->end_refuelling();
    EXPECT_EQ(money(), 100000u - 255u);
    EXPECT_FALSE(hud()->at_gas_station());
    EXPECT_FALSE(shown(HUD_SERVICE_PANEL));
    hud()->end_refuelling();
    EXPECT_EQ(money(), 100000u - 255u);
}

TEST_F(service_prompt_test_t, the_pump_stops_short_of_the_account_and_the_full_tank)
{
    const unsigned stops = sounds_named("/sound/ui/gas_stop.ogg");
    arrive(1.0f, 0.1f, 3);
    pump(5);
    // With $3 in the account the third dollar is refused: the bill must stay below the account,
    // not merely within it.
    EXPECT_EQ(hud()->bill(), 2);
    EXPECT_EQ(sounds_named("/sound/ui/gas_stop.ogg"), stops + 1);
    release();
    hud()->end_refuelling();
    EXPECT_EQ(money(), 1u);

    // A tank at 0.99 takes nothing; the halt sounds once.
    arrive(1.0f, 0.99f, 1000);
    pump(4);
    EXPECT_EQ(hud()->bill(), 0);
    EXPECT_FLOAT_EQ(owned()->fuel, 0.99f);
    EXPECT_EQ(sounds_named("/sound/ui/gas_stop.ogg"), stops + 2);
    release();
    hud()->end_refuelling();
    EXPECT_EQ(money(), 1000u);

    // The last step fills the tank and charges what it took, to the nearest dollar.
    arrive(0.5f, 0.985f, 1000);
    pump(1);
    // One dollar at 0.50 buys 2 gallons, or 0.02 of the tank, but there is room for 0.015. The 1.5
    // gallons taken cost $0.75, which is billed as $1.
    EXPECT_NEAR(owned()->fuel, 1.0f, 1e-6);
    EXPECT_EQ(hud()->bill(), 1);
}

TEST_F(service_prompt_test_t, a_running_engine_takes_no_fuel_and_a_new_press_starts_small_again)
{
    arrive(10.0f, 0.1f, 100000);
    run_engine();
    pump(3);
    EXPECT_EQ(hud()->bill(), 0);
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT), pump_text("10", "0.00", "0", "@@ui_stop_engine@@"));
    release();
    // The engine is still running here; letting go of the key is enough to bring the key's name
    // back.
    EXPECT_EQ(text_of(HUD_SERVICE_TEXT), pump_text("10", "0.00", "0", "enter"));

    actor->engine_running = false;
    const unsigned starts = sounds_named("/sound/ui/gas_start.ogg");
    pump(7);
    // Seven steps of one press: five at $1, then two at $10.
    EXPECT_EQ(hud()->bill(), 5 + 2 * 10);
    release();
    EXPECT_EQ(hud()->pump_steps(), 0u);
    EXPECT_FALSE(hud()->pump_sound()->is_playing());
    pump(2);
    // The bill carries on from 25 within the same visit, but the step size starts over, so two
    // steps add $2 rather than $20.
    EXPECT_EQ(hud()->bill(), 25 + 2);
    // A start on each press and one on the release between them.
    EXPECT_EQ(sounds_named("/sound/ui/gas_start.ogg"), starts + 3);
}

TEST_F(service_prompt_test_t, without_fuel_taken_or_a_game_controller_the_bank_is_untouched)
{
    arrive(2.0f, 0.5f, 500);
    hud()->end_refuelling();
    EXPECT_EQ(money(), 500u);

    arrive(2.0f, 0.1f, 500);
    pump(2);
    EXPECT_EQ(hud()->bill(), 2);
    release();
    // Creating a plain base controller makes it the current one, as the assertion below confirms.
    // Pumping then adds nothing to the bill, and departure clears the $2 already on it without
    // charging the account.
    owner_ptr_t<base_ctrl_u> plain;
    plain.set(usystem->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_EQ(base_ctrl_current(), plain.get());
    pump(3);
    EXPECT_EQ(hud()->bill(), 2);
    hud()->end_refuelling();
    EXPECT_EQ(money(), 500u);
    EXPECT_EQ(hud()->bill(), 0);
}
