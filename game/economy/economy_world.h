// economy world: what the career reads from and pushes into the running world, answered by the economy's owner
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"

namespace morva {

class kdop_item_u;
class physics_scene_t;
class unit_t;
class vehicle_u;

// The switches of the player's truck actor that a save keeps.
struct economy_actor_state_t {
    uint32_t camera_mode = 2;
    bool wipers = false;    // wipers running
    bool low_beam = false;  // beam switch of the headlights
    bool lights = false;    // light switch
};

// What the heads-up display shows that a save keeps.
struct economy_hud_state_t {
    bool mirrors = false;
    uint32_t map_state = 0;  // the navigation map's state as the display keeps it
    bool money_visible = true;  // only when applying: the money text shown (not in a single delivery)
};

// The environment's weather, as saved with the career.
struct economy_weather_t {
    uint32_t change_status = 0;  // weather mode
    uint32_t current = 0;        // weather value
    float rain = 0.0f;
    float snow = 0.0f;
    float strength = 0.0f;       // precipitation strength
};

// The number of the police controller's offence meters.
constexpr unsigned ECONOMY_POLICE_METERS = 8;

// The police controller's meters and its car, as saved with the career.
struct economy_police_state_t {
    unsigned meter_count = 0;  // 0 while the controller has made no meters
    float meters[ECONOMY_POLICE_METERS] = {};
    float general_meter = 0.0f;
    bool has_car = false;      // a police car is out (capture only)
    bool chasing = false;      // the car chases the player: its state is 2
    placement_t car_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
};

// A map item that traffic picked at random, for placing a police car.
struct economy_road_pick_t {
    kdop_item_u* item = nullptr;  // the item itself, for the world's further questions about it
    bool is_road = false;
    uint32_t look = 0;          // the road's look
    uint32_t record_flags = 0;  // flags of the road-type record; bit 0 set: not two-way
    placement_t lanes[2] = {{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)},
                            {vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)}};  // left, right
};

// A box of the player's rig: one body shape of the truck or of a trailer, the placement of
// its centre in the world and its half sizes along its own axes.
struct economy_rig_box_t {
    placement_t centre{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    vec3 half_size{0.0f, 0.0f, 0.0f};
};

// The most boxes a rig is asked for: its truck and two trailers, each of a few shapes.
constexpr unsigned ECONOMY_RIG_BOXES = 16;
// The most boxes of the AI traffic asked for around a point: room for every vehicle and
// trailer within a patrol car's reach even in a queue on every lane, so that the one ahead
// of it is never left out for want of room (they come in no order of distance).
constexpr unsigned ECONOMY_TRAFFIC_BOXES = 128;

// The running world as the economy sees it: the game controller holding the career, with
// its environment, traffic, player actor, heads-up display and police. The economy's
// owner gives it to the economy; every part the world does not have (yet) answers absent:
// the getters false, leaving the output alone, and the setters without effect.
class economy_world_t {
public:
    virtual ~economy_world_t() = default;

    // The career-ended (game-over) flag of the controller.
    virtual bool is_career_ended() const = 0;
    // The game-over step: sets the flag and opens the notebook on its event log page.
    virtual void end_career() = 0;

    // The environment's clock: minutes since the career began and the fraction of the
    // current minute.
    virtual void set_time_of_day(uint32_t minutes, float minute_fraction) = 0;
    virtual bool get_weather(economy_weather_t* out) const = 0;
    virtual void set_weather(const economy_weather_t& weather) = 0;

    // Removes every active AI vehicle, so that the roads are filled again after a jump.
    virtual void deactivate_traffic() = 0;

    virtual bool get_actor_state(economy_actor_state_t* out) const = 0;
    // Camera mode, wipers (their animation started when on), beam and lights, then the
    // actor's light state applied to the lamps.
    virtual void apply_actor_state(const economy_actor_state_t& state) = 0;
    virtual bool get_hud_state(economy_hud_state_t* out) const = 0;
    virtual void apply_hud_state(const economy_hud_state_t& state) = 0;
    // Shows the balance on the heads-up display while the truck actor exists.
    virtual void show_money(uint32_t balance) = 0;

    virtual bool get_police_state(economy_police_state_t* out) const = 0;
    // Meters copied in (the controller makes its meters when it has none), the general
    // meter, and a car spawned at the placement in the chasing state when `chasing` is
    // set. False, nothing done, without a police controller.
    virtual bool apply_police_state(const economy_police_state_t& state) = 0;

    // The parts below answer absent until the controller gives them: the player's truck
    // actor and its trailer, the map's cities and check points, the message box, the
    // command line and traffic's road items.

    // Whether the player's truck actor exists, and the truck's placement.
    virtual bool has_truck_actor() const { return false; }
    virtual bool get_truck_placement(placement_t* out) const
    {
        (void)out;
        return false;
    }
    // Whether the actor's trailer is hitched; false without a trailer.
    virtual bool is_trailer_attached() const { return false; }
    // The centre placement of the actor's trailer (rear: of its rear trailer); false
    // without that trailer.
    virtual bool get_trailer_center(bool rear, placement_t* out) const
    {
        (void)rear;
        (void)out;
        return false;
    }
    // The placements of the actor's trailer and rear trailer (false each without one).
    virtual bool get_trailer_placement(bool rear, placement_t* out) const
    {
        (void)rear;
        (void)out;
        return false;
    }
    // The boxes of the body shapes of the actor's truck and of its trailers (hitched or
    // not), at most `capacity` of them; the number written, 0 without a truck. Every
    // vehicle of the rig is among them: where their shapes are more than the room, a
    // vehicle's shapes share one box around them all.
    virtual unsigned get_rig_boxes(economy_rig_box_t* out, unsigned capacity) const
    {
        (void)out;
        (void)capacity;
        return 0;
    }
    // The boxes of the AI traffic's vehicles and their trailers whose middles lie within
    // `reach` metres of `near`, at most `capacity` of them; the number written, 0 without
    // traffic.
    virtual unsigned get_traffic_boxes(const vec3& near, float reach, economy_rig_box_t* out, unsigned capacity) const
    {
        (void)near;
        (void)reach;
        (void)out;
        (void)capacity;
        return 0;
    }
    // Destroys the actor's trailer actor (and its rear trailer's).
    virtual void remove_trailer() {}
    // The heads-up cargo panel shown with the job's texts (cargo, target company, target
    // city, reward text, over weight), or hidden; nothing without a display.
    virtual void show_cargo_info(bool show, const char* cargo, const char* company, const char* city,
                                 const char* price, bool overweight)
    {
        (void)show, (void)cargo, (void)company, (void)city, (void)price, (void)overweight;
    }
    // The heads-up police bar at the fraction (0 to 1); nothing without a display.
    virtual void show_police_bar(float fraction) { (void)fraction; }
    // After a delivery: the heads-up trailer prompt hidden and the navigation map redrawn;
    // nothing without a display.
    virtual void clear_trailer_hint() {}
    // Creates the actor's trailer actor for the trailer (and the rear one, or null) at the
    // placement, or at the spot shifted back by half the trailer's length.
    virtual void create_trailer(vehicle_u* trailer, vehicle_u* rear, const placement_t& at)
    {
        (void)trailer;
        (void)rear;
        (void)at;
    }
    virtual void create_trailer_at_spot(vehicle_u* trailer, vehicle_u* rear, const placement_t& spot)
    {
        (void)trailer;
        (void)rear;
        (void)spot;
    }

    // The position of the city's map item, in metres.
    virtual bool get_city_position(token_t city, vec3* out) const
    {
        (void)city;
        (void)out;
        return false;
    }
    // The city data units the controller loaded ("city." and the token), in its order.
    virtual unsigned city_count() const { return 0; }
    virtual unit_t* city_at(unsigned index) const
    {
        (void)index;
        return nullptr;
    }
    // The driver names the controller loaded (driver_data_u), or null.
    virtual unit_t* driver_names() const { return nullptr; }

    // The active check points (custom checks and scales stations) by item index, with their
    // check states, appended; and a saved state given back to the item of that index when
    // it still is such a check point.
    virtual void collect_check_points(array_dyn_t<uint32_t>* indices, array_dyn_t<bool>* states) const
    {
        (void)indices;
        (void)states;
    }
    virtual void set_check_state(uint32_t item_index, bool state)
    {
        (void)item_index;
        (void)state;
    }

    // The game process's message box: false when it refuses (another one is visible or
    // waits); its state (odd while open or asked for).
    virtual bool show_message_box(const char* title, const char* text, uint32_t mode)
    {
        (void)title;
        (void)text;
        (void)mode;
        return false;
    }
    virtual uint32_t message_box_state() const { return 0; }
    // A command line executed at once (queue -1).
    virtual void execute_command(const char* line) { (void)line; }

    // A random map item of traffic, as the police sees it: whether it is a road, its look,
    // the flags of its road-type record and the points at parameter 0.5 on its left and
    // right lanes. False without traffic or without an item. Cheap: the police ask the
    // costlier questions below only about a pick that passed their own tests.
    virtual bool random_road_item(economy_road_pick_t* out) const
    {
        (void)out;
        return false;
    }
    // Whether roads and prefabs join the picked item to the one under the player's truck
    // (off them, to the one at the node nearest the truck). False without a truck.
    virtual bool road_joins_truck(const economy_road_pick_t& pick) const
    {
        (void)pick;
        return false;
    }
    // Whether no moving body (a traffic car, the truck) is near enough to the spot that a
    // car set down there would land on it.
    virtual bool spot_clear_of_moving_bodies(const vec3& spot) const
    {
        (void)spot;
        return true;
    }
    // Whether a vehicle at the placement on the item (the one under its wheels) drives on the
    // far side of its road's centre line, against the road's lanes.
    virtual bool drives_against_lanes(kdop_item_u* item, const placement_t& at) const
    {
        (void)item;
        (void)at;
        return false;
    }
    // The game's physics scene, where the police car drives.
    virtual physics_scene_t* world_physics_scene() const { return nullptr; }
    // Traffic's colour table: the number of entries and one as red, green, blue, alpha.
    virtual unsigned traffic_colour_count() const { return 0; }
    virtual bool traffic_colour(unsigned index, float out[4]) const
    {
        (void)index;
        (void)out;
        return false;
    }
};

}  // namespace morva
