// test support: a running world for the economy that answers from its fields and records what it is told
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/economy/economy_world.h"

// At the origin, not turned.
inline const morva::placement_t WORLD_ORIGIN{morva::vec3(0.0f, 0.0f, 0.0f), morva::quat_t(1.0f, 0.0f, 0.0f, 0.0f)};

// Stands in for the game controller's side of the economy where the controller answers
// absent until trailers, cities and traffic come. Each part (actor, heads-up display,
// weather, police) can be absent.
class recording_world_t : public morva::economy_world_t {
public:
    bool is_career_ended() const override { return career_ended; }
    void end_career() override
    {
        // Stays set until a test clears it, while the counter beside it reveals a career ended
        // twice.
        career_ended = true;
        ++end_calls;
        calls.push_back("end_career");
    }
    void set_time_of_day(uint32_t minutes, float fraction) override
    {
        clock_minutes = minutes;
        clock_fraction = fraction;
        // Clock updates are counted here and left out of calls, so they do not disturb checks on
        // the order of the other calls.
        ++clock_calls;
    }
    bool get_weather(morva::economy_weather_t* out) const override
    {
        // An absent part returns false and leaves the caller's struct untouched; the actor,
        // heads-up display and police getters follow the same rule.
        if (has_weather)
            *out = weather;
        return has_weather;
    }
    void set_weather(const morva::economy_weather_t& value) override
    {
        // Stored even while has_weather is false, unlike the actor and heads-up display states, so
        // the value appears once the flag is turned on.
        weather = value;
        calls.push_back("set_weather");
    }
    void deactivate_traffic() override
    {
        ++traffic_resets;
        calls.push_back("deactivate_traffic");
    }
    bool get_actor_state(morva::economy_actor_state_t* out) const override
    {
        if (has_actor)
            *out = actor;
        return has_actor;
    }
    void apply_actor_state(const morva::economy_actor_state_t& state) override
    {
        // Without an actor the state is dropped but the call is still recorded, so a test can tell
        // that the economy tried.
        if (has_actor)
            actor = state;
        calls.push_back("apply_actor_state");
    }
    bool get_hud_state(morva::economy_hud_state_t* out) const override
    {
        if (has_hud)
            *out = hud;
        return has_hud;
    }
    void apply_hud_state(const morva::economy_hud_state_t& state) override
    {
        if (has_hud)
            hud = state;
        calls.push_back("apply_hud_state");
    }
    // Keeps every balance in order, apart from calls, so repeated displays of the same sum can be
    // counted.
    void show_money(uint32_t balance) override { money_shown.push_back(balance); }
    bool get_police_state(morva::economy_police_state_t* out) const override
    {
        if (has_police)
            *out = police;
        return has_police;
    }
    bool apply_police_state(const morva::economy_police_state_t& state) override
    {
        // Recorded before the check, so a refused state leaves a trace too.
        calls.push_back("apply_police_state");
        if (!has_police)
            return false;
        police = state;
        return true;
    }

    // The player's truck actor and its trailer.
    bool has_truck_actor() const override { return has_actor; }
    bool get_truck_placement(morva::placement_t* out) const override
    {
        // Depends on the same flag as the actor state, but truck is a field of its own: applying
        // an actor state does not move it.
        if (has_actor)
            *out = truck;
        return has_actor;
    }
    // Both flags are needed because remove_trailer leaves trailer_hitched as it was. With it still
    // true, a trailer created later counts as attached at once.
    bool is_trailer_attached() const override { return has_trailer && trailer_hitched; }
    bool get_trailer_center(bool rear, morva::placement_t* out) const override
    {
        // A rear trailer is reported just when a front one exists as well, whatever has_rear says.
        if (!has_trailer || (rear && !has_rear))
            return false;
        *out = rear ? rear_center : trailer_center;
        return true;
    }
    bool get_trailer_placement(bool rear, morva::placement_t* out) const override
    {
        // Answers with the same stored values as get_trailer_center, so in this world a trailer's
        // centre and its placement coincide.
        if (!has_trailer || (rear && !has_rear))
            return false;
        *out = rear ? rear_center : trailer_center;
        return true;
    }
    void remove_trailer() override
    {
        has_trailer = has_rear = false;
        calls.push_back("remove_trailer");
    }
    void create_trailer(morva::vehicle_u* front, morva::vehicle_u* rear, const morva::placement_t& at) override
    {
        // A null front means no trailer, even if a rear is passed. The rear pointer is not kept,
        // and rear_center keeps its earlier value, so a test that needs a rear position sets it
        // itself.
        has_trailer = front != nullptr;
        has_rear = rear != nullptr;
        trailer_center = at;
        created_trailer = front;
        calls.push_back("create_trailer");
    }
    void create_trailer_at_spot(morva::vehicle_u* front, morva::vehicle_u* rear, const morva::placement_t& spot) override
    {
        has_trailer = front != nullptr;
        has_rear = rear != nullptr;
        // The spot is stored unchanged as the centre; apart from the recorded name this does the
        // same as create_trailer, and that name shows which way the economy chose.
        trailer_center = spot;
        created_trailer = front;
        calls.push_back("create_trailer_at_spot");
    }

    // The heads-up cargo panel: "show_cargo_info <cargo>|<company>|<city>|<price>|<overweight>" or "hide_cargo_info".
    void show_cargo_info(bool show, const char* cargo, const char* company, const char* city, const char* price,
                         bool overweight) override
    {
        // The texts are read just for a show, where each must be a real string; a hide ignores
        // them.
        calls.push_back(show ? std::string("show_cargo_info ") + cargo + "|" + company + "|" + city + "|" + price + "|" +
                                   (overweight ? "1" : "0")
                             : std::string("hide_cargo_info"));
    }

    // Cities, driver names and check points.
    bool get_city_position(morva::token_t city, morva::vec3* out) const override
    {
        // Looks the city up without adding it; an unknown one returns false and leaves out alone.
        auto found = city_positions.find(city);
        if (found == city_positions.end())
            return false;
        *out = found->second;
        return true;
    }
    unsigned city_count() const override { return unsigned(cities.size()); }
    morva::unit_t* city_at(unsigned index) const override { return index < cities.size() ? cities[index] : nullptr; }
    morva::unit_t* driver_names() const override { return names; }
    void collect_check_points(morva::array_dyn_t<uint32_t>* indices, morva::array_dyn_t<bool>* states) const override
    {
        // The map is walked by rising index and both arrays grow together, so entry i of one
        // belongs to entry i of the other when they start at equal length. Checks 7 on and 3 off
        // give 3, 7 and false, true.
        for (auto& check : checks) {
            indices->append(check.first);
            states->append(check.second);
        }
    }
    // Adds an index not seen before and overwrites a known one.
    void set_check_state(uint32_t index, bool state) override { checks[index] = state; }

    // The message box: refused while `box_busy`; its state odd while open.
    bool show_message_box(const char* title, const char* text, uint32_t mode) override
    {
        (void)mode;
        // A refused box leaves no title or text behind, so the lists hold accepted boxes alone.
        if (box_busy)
            return false;
        box_titles.push_back(title);
        box_texts.push_back(text);
        // Nothing here closes the box again: the test sets an even state for that. An open box
        // does not refuse the next one either, as box_busy alone decides.
        box_state = 1;
        return true;
    }
    uint32_t message_box_state() const override { return box_state; }
    void execute_command(const char* line) override { commands.push_back(line); }

    bool random_road_item(morva::economy_road_pick_t* out) const override
    {
        if (!has_road)
            return false;
        *out = road;
        return true;
    }
    morva::physics_scene_t* world_physics_scene() const override { return scene; }
    unsigned traffic_colour_count() const override { return unsigned(colours.size()); }
    bool traffic_colour(unsigned index, float out[4]) const override
    {
        if (index >= colours.size())
            return false;
        // Each entry of colours must hold at least four floats, since just the outer index is
        // checked.
        for (unsigned i = 0; i < 4; ++i)
            out[i] = colours[index][i];
        return true;
    }

    morva::placement_t truck = WORLD_ORIGIN;
    bool has_trailer = false;
    bool has_rear = false;
    bool trailer_hitched = false;
    morva::placement_t trailer_center = WORLD_ORIGIN;
    morva::placement_t rear_center = WORLD_ORIGIN;
    // The last front passed in, not owned, and kept after remove_trailer.
    morva::vehicle_u* created_trailer = nullptr;
    std::map<morva::token_t, morva::vec3> city_positions;
    std::vector<morva::unit_t*> cities;
    morva::unit_t* names = nullptr;
    std::map<uint32_t, bool> checks;
    bool box_busy = false;
    uint32_t box_state = 0;
    std::vector<std::string> box_titles;
    std::vector<std::string> box_texts;
    std::vector<std::string> commands;
    bool has_road = false;
    morva::economy_road_pick_t road;
    morva::physics_scene_t* scene = nullptr;
    std::vector<std::vector<float>> colours;

    bool career_ended = false;
    unsigned end_calls = 0;
    uint32_t clock_minutes = 0;
    // Starts below zero so that a clock never set differs from one set to fraction 0.
    float clock_fraction = -1.0f;
    unsigned clock_calls = 0;
    unsigned traffic_resets = 0;
    bool has_weather = true;
    morva::economy_weather_t weather;
    bool has_actor = true;
    morva::economy_actor_state_t actor;
    bool has_hud = true;
    morva::economy_hud_state_t hud;
    std::vector<uint32_t> money_shown;
    bool has_police = true;
    morva::economy_police_state_t police;
    // One log shared by several methods, which lets a test check their order across parts. Money,
    // clock, check states, message boxes and commands are kept in their own fields instead.
    std::vector<std::string> calls;
};
