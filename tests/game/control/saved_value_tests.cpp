// saved value tests: the README's start saved, one real of its career made no finite number or past what the game takes, refused naming the save and the attribute; mended, it loads, drives and saves values it would take again
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_exports.h"
#include "tests/game/control/saved_start_fixture.h"

using namespace morva;

namespace {

class saved_value_test_t : public saved_start_fixture_t {
protected:
    void hold(int32_t impulse, bool down) { _inp_get_impulse_code(impulse)->value = down ? 1.0f : 0.0f; }
    // The throttle held for seconds of frames from the standing start: the engine starts
    // and the truck drives off. How far it went; negative when there is no truck.
    float drive(unsigned seconds)
    {
        physics_vehicle_4wheel_u* truck = game->actor ? game->actor->live_truck() : nullptr;
        if (!truck)
            return -1.0f;
        const vec3 start = truck->get_placement().position;
        hold(IMPULSE_FORWARD, true);
        frames(seconds * 60);
        hold(IMPULSE_FORWARD, false);
        truck = game->actor->live_truck();
        return truck ? (truck->get_placement().position - start).length() : -1.0f;
    }
};

// The reals of the save that reach the physics, the clock of the economy or the display:
// the unit's type, the attribute (its first line in the unit) and the ends of its domain.
const struct {
    const char* type;
    const char* attribute;
    const char* low;
    const char* high;
} SAVED_REALS[] = {
    {"vehicle_engine_accessory", "torque", "0", "20000"},
    {"vehicle_engine_accessory", "wear", "0", "1"},
    {"vehicle_brakes_accessory", "torque", "0", "130000"},
    {"vehicle_brakes_accessory", "balance", "0", "1"},
    {"vehicle_transmission_accessory", "differential_ratio", "0.5", "20"},
    {"vehicle_transmission_accessory", "ratios[1]", "-20", "20"},
    {"vehicle_transmission_accessory", "rpm_limit", "500", "10000"},
    {"vehicle_transmission_accessory", "performance", "0", "1"},
    {"vehicle_wheel_accessory", "wear", "0", "1"},
    {"vehicle", "fuel", "0", "1"},
    {"vehicle", "trailer_wear", "0", "1"},
    {"driver", "quality", "0", "1"},
    {"economy", "stored_rain_intensity", "0", "1"},
};

// The reals of a unit text written as bits that are no finite number, each on a line.
std::string non_finite_reals(const std::string& text)
{
    std::string found;
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const uint32_t bits = uint32_t(std::strtoul(text.substr(at + 1, 8).c_str(), nullptr, 16));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            found += text.substr(at, 9) + "\n";
    }
    return found;
}

}  // namespace

// Each real of the list as NaN (both spellings), infinite or the largest float: the save is
// refused, naming the save's file and the attribute, and the world is not started (one
// taken all the same is driven and saved, as a player would). The
// same save with the value as the game wrote it loads, its truck drives off with the
// throttle held, and the save written then loads again.
TEST_F(saved_value_test_t, reals_no_finite_number_or_out_of_their_domain_refuse_the_save_naming_the_attribute)
{
    const std::string saved = saved_start();
    ASSERT_FALSE(saved.empty()) << messages.all();
    for (const auto& real : SAVED_REALS) {
        for (const char* value : {"&7fc00000", "&ffc00000", "&7f800000", "3.4e38"}) {
            SCOPED_TRACE(std::string(real.type) + " " + real.attribute + " " + value);
            const std::string economy = with_unit_value(saved, real.type, real.attribute, value);
            ASSERT_FALSE(economy.empty()) << saved;
            messages.entries.clear();
            if (restore(economy)) {
                ADD_FAILURE() << "taken" << messages.all();
                // Taken all the same: driven and saved, as a player would.
                drive(3);
                ASSERT_TRUE(game->save_game(string("taken"), 9)) << messages.all();
                EXPECT_EQ(non_finite_reals(slot_text()), "") << "written back";
            }
            EXPECT_TRUE(messages.has("[unit] File '/home/save/9/game.vkt', line ")) << messages.all();
            const std::string name = std::string(real.attribute).substr(0, std::string(real.attribute).find('['));
            EXPECT_TRUE(messages.has("of the attribute '" + name + "' of unit ")) << messages.all();
            game.clear();
            unit_system_t::clean_garbage();
        }
    }
    // Mended: the value the game wrote.
    messages.entries.clear();
    ASSERT_TRUE(restore(saved)) << messages.all();
    EXPECT_GT(drive(8), 5.0f) << messages.all();
    ASSERT_TRUE(game->save_game(string("driven"), 9)) << messages.all();
    const std::string driven = slot_text();
    game.clear();
    unit_system_t::clean_garbage();
    EXPECT_TRUE(restore(driven)) << driven << messages.all();
}

// A refused save is named in the game's box, with the file, line and attribute that were
// wrong.
TEST_F(saved_value_test_t, a_refused_save_is_named_in_a_box_with_what_was_wrong)
{
    const std::string saved = saved_start();
    ASSERT_FALSE(saved.empty()) << messages.all();
    open_message_box();
    messages.entries.clear();
    EXPECT_FALSE(restore(with_unit_value(saved, "vehicle_brakes_accessory", "balance", "&7fc00000")));
    const std::string said = logged("The save /home/save/9 is refused: File '/home/save/9/game.vkt', line ");
    EXPECT_NE(said.find(": The requested value 'nan' of the attribute 'balance' of unit '"), std::string::npos) << said;
    EXPECT_NE(said.find("(of type 'vehicle_brakes_accessory') is not a finite number."), std::string::npos) << said;
    EXPECT_EQ(box_title(), "Error");
    EXPECT_EQ(box_text(), "The game \"" + shown("start") + "\" could not be loaded:<br>" + shown(said));
}

// A run that dies of an abort (as the physics engine's failed checks end the program) writes
// the messages it logged first: the test's output says what the game did before it died.
TEST_F(saved_value_test_t, a_run_that_aborts_writes_the_messages_logged_before_it)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    error("[phys] The last message before the abort.");
    EXPECT_DEATH(std::abort(), "the messages logged before the process died.*The last message before the abort\\.");
}

// Each real of the list at the ends of its domain: the save loads, the truck drives with the
// throttle held and brakes, its place stays a number, and the save it writes loads again.
TEST_F(saved_value_test_t, reals_at_the_ends_of_their_domain_load_and_drive)
{
    const std::string saved = saved_start();
    ASSERT_FALSE(saved.empty()) << messages.all();
    for (const auto& real : SAVED_REALS) {
        for (const char* value : {real.low, real.high}) {
            SCOPED_TRACE(std::string(real.type) + " " + real.attribute + " " + value);
            messages.entries.clear();
            ASSERT_TRUE(restore(with_unit_value(saved, real.type, real.attribute, value))) << messages.all();
            EXPECT_GE(drive(4), 0.0f);
            hold(IMPULSE_BACKWARD, true);
            frames(120);
            hold(IMPULSE_BACKWARD, false);
            physics_vehicle_4wheel_u* truck = game->actor->live_truck();
            ASSERT_NE(truck, nullptr);
            const vec3 at = truck->get_placement().position;
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
            ASSERT_TRUE(game->save_game(string("driven"), 9)) << messages.all();
            const std::string driven = slot_text();
            game.clear();
            unit_system_t::clean_garbage();
            EXPECT_TRUE(restore(driven)) << messages.all();
            game.clear();
            unit_system_t::clean_garbage();
        }
    }
}
