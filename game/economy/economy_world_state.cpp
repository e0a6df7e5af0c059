// economy world state: the running world's state kept across a save, and the links restored after loading
#include "game/economy/economy.h"

namespace morva {

namespace {

// The weather's share within 0 and 1, what the save takes back; NaN, which no rule of the
// world should give, as 0.
float weather_share(float value)
{
    return !(value > 0.0f) ? 0.0f : (value < SAVED_WEATHER_MAX ? value : SAVED_WEATHER_MAX);
}

}  // namespace

economy_weather_t economy_u::stored_weather() const
{
    economy_weather_t weather;
    weather.change_status = stored_weather_change_status;
    weather.current = stored_current_weather;
    weather.rain = stored_rain_intensity;
    weather.snow = stored_snow_intensity;
    weather.strength = bad_weather_intensity;
    return weather;
}

void economy_u::capture_world_state()
{
    new_game = false;
    if (!m_world)
        return;
    economy_actor_state_t actor;
    if (m_world->get_actor_state(&actor)) {
        stored_camera_mode = actor.camera_mode;
        stored_wiper_state = actor.wipers;
        stored_light_lbeam = actor.low_beam;
        stored_light_state = actor.lights;
    }
    economy_hud_state_t hud;
    if (m_world->get_hud_state(&hud)) {
        stored_mirror_state = hud.mirrors;
        stored_map_state = hud.map_state;
    }
    economy_weather_t weather;
    if (m_world->get_weather(&weather)) {
        stored_weather_change_status = weather.change_status;
        stored_current_weather = weather.current;
        // Blends of the weather's shares may round a step past 1: the save keeps them within
        // what it reads back. (The police meters keep themselves within 0 and full.)
        stored_rain_intensity = weather_share(weather.rain);
        stored_snow_intensity = weather_share(weather.snow);
        bad_weather_intensity = weather_share(weather.strength);
    }
    economy_police_state_t police;
    if (m_world->get_police_state(&police)) {
        const unsigned count = police.meter_count < ECONOMY_POLICE_METERS ? police.meter_count : ECONOMY_POLICE_METERS;
        police_offences_meter.clear();
        for (unsigned i = 0; i < count; ++i)
            police_offences_meter.append(police.meters[i]);
        police_offence_meter = police.general_meter;
        police_chase = police.has_car && police.chasing;
        police_vehicle_placement = police.has_car ? police.car_placement : IDENTITY_PLACEMENT;
    }
}

void economy_u::apply_world_state()
{
    if (m_world) {
        economy_actor_state_t actor;
        actor.camera_mode = stored_camera_mode;
        actor.wipers = stored_wiper_state;
        actor.low_beam = stored_light_lbeam;
        actor.lights = stored_light_state;
        m_world->apply_actor_state(actor);

        economy_hud_state_t hud;
        hud.mirrors = stored_mirror_state;
        hud.map_state = stored_map_state;
        hud.money_visible = difficulty_level != 0;
        m_world->apply_hud_state(hud);
        // The world comes after loading, so the balance the bank had for the display then
        // reaches it only now.
        if (const bank_u* money = bank.get())
            m_world->show_money(money->money_account);
        // A job in progress shows on the cargo panel again.
        if (const player_u* held = player.get(); held && held->current_job && m_world->has_truck_actor())
            held->current_job->show_cargo_panel(*m_world);

        economy_police_state_t police;
        const unsigned count = police_offences_meter.count();
        police.meter_count = count < ECONOMY_POLICE_METERS ? count : ECONOMY_POLICE_METERS;
        for (unsigned i = 0; i < police.meter_count; ++i)
            police.meters[i] = police_offences_meter[i];
        police.general_meter = police_offence_meter;
        police.has_car = police_chase;
        police.chasing = police_chase;
        police.car_placement = police_vehicle_placement;
        if (m_world->apply_police_state(police))
            police_offences_meter.clear();
        if (player_u* owner = player.get())
            owner->apply_saved_checks();
    }
    world_state_pending = false;
}

void economy_u::restore_links()
{
    game_log_u* log = game_log.get();
    if (log)
        log->set_economy(this);
    if (bank_u* money = bank.get())
        money->set_owner(this, log);
    if (player_u* owner = player.get())
        owner->set_economy(this);
    if (m_world)
        m_world->set_weather(stored_weather());
    else
        m_weather_pending = true;
}

}  // namespace morva
