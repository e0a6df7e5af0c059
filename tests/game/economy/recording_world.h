// test support: a running world for the economy that answers from its fields and records what it is told
#pragma once
#include <string>
#include <vector>

#include "game/economy/economy_world.h"

// Stands in for the game controller's side of the economy until the controller holds the
// economy. Each part (actor, heads-up display, weather, police) can be absent.
class recording_world_t : public morva::economy_world_t {
public:
    bool is_career_ended() const override { return career_ended; }
    void end_career() override
    {
        career_ended = true;
        ++end_calls;
        calls.push_back("end_career");
    }
    void set_time_of_day(uint32_t minutes, float fraction) override
    {
        clock_minutes = minutes;
        clock_fraction = fraction;
        ++clock_calls;
    }
    bool get_weather(morva::economy_weather_t* out) const override
    {
        if (has_weather)
            *out = weather;
        return has_weather;
    }
    void set_weather(const morva::economy_weather_t& value) override
    {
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
    void show_money(uint32_t balance) override { money_shown.push_back(balance); }
    bool get_police_state(morva::economy_police_state_t* out) const override
    {
        if (has_police)
            *out = police;
        return has_police;
    }
    bool apply_police_state(const morva::economy_police_state_t& state) override
    {
        calls.push_back("apply_police_state");
        if (!has_police)
            return false;
        police = state;
        return true;
    }

    bool career_ended = false;
    unsigned end_calls = 0;
    uint32_t clock_minutes = 0;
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
    std::vector<std::string> calls;
};
