// player truck actor: the player's truck with its engine, fuel, lights, driver, controls, force feedback and truck sounds
#pragma once
#include <cstdint>
#include <memory>

#include "game/vehicle/vehicle_links.h"
#include "host_api/inp_records.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "game/scene/projected_texture.h"

namespace morva {

class bindery_t;
class r_context_t;
class debug_camera_u;
class game_hud_t;
class kdop_item_u;
class mirror_camera_u;
class model_object_u;
class physics_vehicle_4wheel_u;
class trailer_actor_u;
class sound_data_u;
class sound_group_data_u;
class service_display_t;
class sound_u;
class vehicle_u;
class visual_interior_u;

// Control modes of the actor.
enum actor_control_mode_t : int32_t {
    ACTOR_CONTROL_KEYBOARD = 0,
    ACTOR_CONTROL_MOUSE = 1,
    ACTOR_CONTROL_JOYSTICK = 2,
};

// The impulses the actor reads (the numbers the key bindings use).
enum actor_impulse_t : int32_t {
    IMPULSE_TELEPORT = 91,
    IMPULSE_FORWARD = 100,
    IMPULSE_BACKWARD = 101,
    IMPULSE_LEFT = 102,
    IMPULSE_RIGHT = 103,
    IMPULSE_MLEFT = 110,
    IMPULSE_MRIGHT = 111,
    IMPULSE_MLOOKUP = 112,
    IMPULSE_MLOOKDOWN = 113,
    IMPULSE_PARKING_BRAKE = 125,
    IMPULSE_CAMERA1 = 130,
    IMPULSE_CAMERA2 = 131,
    IMPULSE_CAMERA3 = 132,
    IMPULSE_CAMERA4 = 133,
    IMPULSE_CAMERA5 = 134,
    IMPULSE_CAMERA_DEBUG = 141,
    IMPULSE_CAM_CYCLE = 142,
    IMPULSE_MOTOR_BRAKE = 126,
    IMPULSE_GEAR_UP = 150,
    IMPULSE_GEAR_DOWN = 151,
    IMPULSE_LIGHT = 152,
    IMPULSE_LEFT_BLINKER = 153,
    IMPULSE_RIGHT_BLINKER = 154,
    IMPULSE_ATTACH = 155,
    IMPULSE_CRUISE = 157,
    IMPULSE_START_ENGINE = 158,
    IMPULSE_HORN = 163,
    IMPULSE_HAZARD = 164,
    IMPULSE_WIPERS = 166,
};

// Bits of the truck's light word that the actor drives.
constexpr uint32_t TRUCK_LIGHT_HEAD = 0x1;
constexpr uint32_t TRUCK_LIGHT_BRAKE = 0x2;
constexpr uint32_t TRUCK_LIGHT_LEFT = 0x4;
constexpr uint32_t TRUCK_LIGHT_RIGHT = 0x8;
constexpr uint32_t TRUCK_LIGHT_REVERSE = 0x10;
// Bits of the truck's particle word: exhaust smoke, dust, rain spray, wheel smoke, gravel.
constexpr uint32_t TRUCK_PARTICLE_SMOKE = 0x1;
constexpr uint32_t TRUCK_PARTICLE_GRAVEL = 0x2;
constexpr uint32_t TRUCK_PARTICLE_DUST = 0x4;
constexpr uint32_t TRUCK_PARTICLE_SPRAY = 0x8;
constexpr uint32_t TRUCK_PARTICLE_SLIP = 0x10;
// Seconds an engine start takes before the engine counts as running.
constexpr float ENGINE_START_TIME = 1.25f;
// The channel flags the actor's animations start without (new, fade in, fade out at the
// target): they play from frame 0 at once and run on.
constexpr uint32_t ACTOR_ANIM_CLEARED = 0x23;
// The trigger of the first joystick; joystick n is this + n.
constexpr int32_t ACTOR_JOYSTICK_TRIGGER = 323;

// The player's truck while a career game runs: it owns the physics truck and the driver
// figure, reads the player's controls every frame and turns them into the truck's
// inputs, runs the automatic transmission, the cruise control, the lights, indicators
// and the fuel, drives the joystick's force feedback and the truck's sounds. The game
// controller creates it by type name, sets it up once and updates it every frame. It has
// no file attributes. From its set-up, and then while the current world answers it as its
// player actor, it is the vehicles' player actor (their ignition, air release and impacts
// reach it).
class game_actor_u : public unit_t {
    MV_UNIT_CLASS_CORE(game_actor_u, unit_t)
public:
    // The light records, the initial switches and the joystick set-up (init_joystick).
    explicit game_actor_u(unit_system_t* system);
    ~game_actor_u() override;
    // Everything the actor holds goes (release_all), then the unit.
    void destroy() override;
    // The base post-load, then reapply_switches.
    bool _call_post_load() override;

    // --- life cycle ---
    // The start of a game: the truck of the owned vehicle at the placement, the trailers
    // the player owns, the lamps, the cabin sounds. Without a vehicle it is reported and
    // the actor stays without a truck: every later step skips.
    void setup(vehicle_u* vehicle, vehicle_u* trailer, vehicle_u* second_trailer, const placement_t& placement);
    // A new physics truck of the owned vehicle at the placement, with its sounds, driver
    // and wipers; the engine stops and the ignition goes off. Nothing (reported) when the
    // vehicle has no usable definition or the truck cannot be set up.
    void set_vehicle(vehicle_u* vehicle, const placement_t& placement);
    // Replaces the truck in place by one of the owned vehicle.
    void change_vehicle(vehicle_u* vehicle);
    // Lets go of the truck, the driver, the sound set and the cabin sounds, and stops
    // being the vehicles' player actor.
    void release_all();

    // --- every frame ---
    // One frame of the game frame time, in the steps of the actor's update. Nothing but
    // the player actor check without a truck.
    void update();
    // The truck's and the driver's models placed and queued; unless forced, nothing in the
    // interior views (camera modes 2 and 3).
    void update_visuals(bool force);
    // The truck's body model follows the physics (after the physics step).
    void update_vehicle_model();
    // The game controller's per-frame hook; it has no effect.
    void update_hud_hook() {}
    // The heads-up display the actor keeps from its construction until release_all.
    game_hud_t* get_hud() const { return hud.get(); }
    // The services panel of the heads-up display the map items talk to; null once the
    // display is gone (the items then skip their display calls).
    service_display_t* get_service_display() const;
    // Rain (positive) or snow (negative) for the cabin glass.
    void set_rain_intensity(float intensity);
    // The headlight switches to the scene's truck light (and the lamps).
    void apply_light_state();
    // The wiper switch to the exterior wipers and the cabin's wiper loop.
    void update_wipers();
    // The cabin's wiper sweep between the interior's rest and maximum angles, reflected at
    // both (with the sweep sounds in camera mode 2); both drop actors follow the angle.
    void step_wipers(float dt);
    // Camera mode 2: the cabin's gauges from the truck's instruments and the clock, the
    // windshield drops fed and stepped, then the wiper sweep while it runs.
    void update_dashboard(float dt);
    // Camera mode 2: the cabin's warning lamps (lamp test while the engine starts).
    void update_dashboard_lamps();
    // A lamp (button) of the cabin interior; nothing without one.
    void set_interior_lamp(unsigned lamp, bool on);
    // A map item goes: the projectors forget it.
    void on_item_removed(kdop_item_u* item);
    // The switches after a saved game was read: lamps, truck light, wipers off.
    void reapply_switches();

    // --- truck queries ---
    placement_t get_vehicle_placement() const;
    quat_t get_vehicle_orientation() const;
    // The truck's position plus its size centre turned by its orientation, 1.5 m up.
    void get_focus_point(vec3* out) const;
    void get_velocity(vec3* out) const;
    void get_wheel_position(vec3* out, unsigned wheel) const;
    kdop_item_u* get_current_item() const;
    // The truck when it is live, else null.
    physics_vehicle_4wheel_u* live_truck() const;
    // The placements of the trailers in the world: the held trailer's body, then the
    // second trailer's of a double combination; how many there are (0 to 2).
    unsigned get_trailer_placements(placement_t out[2]) const;

    // --- engine ---
    // Starts (with the sequence of 1.25 s) or stops the engine; nothing while a start is
    // in progress.
    void switch_engine(bool start);
    // The only way the truck gets throttle: with the ignition off it turns the ignition on
    // and starts the engine; without fuel the value becomes 0; while the engine does not
    // run the truck gets none.
    void set_throttle(float value);

    // --- steps of the frame ---
    void update_lights(float dt);
    void update_particle_flags();
    void update_fuel(float dt);
    void update_engine_brake();
    void update_scene_light(float dt);
    void copy_truck_light();
    // The truck on a city node after one without the city flag: the heads-up display
    // greets for 10 s with the nearest live city's name. Above 50 mph in a city, or 85
    // outside, police offence 3 grows by dt.
    void check_city_and_speed(float dt);
    // The truck driving from a road into a crossing with lights against the light of its
    // approach: police offence 5 grows by 100. Once per entry into the crossing.
    void check_red_light();

    // --- views ---
    // Selects a view mode: 0 the free camera at the truck (developer), 1 behind, 2 the
    // interior (60 degrees, truck sounds and rain from inside), 3 bumper, 4 top, 5 TV;
    // the camera targets the truck, becomes the world's active camera and is reset, and the
    // mode taken is logged (verbose). A mode outside 0..5 is reported and changes nothing.
    void set_camera_mode(int32_t mode);
    // The camera keys of a frame: the cycle key alone, else the free camera (with
    // "g_developer" "1") and the five view keys, the last one pressed winning.
    void handle_camera_keys();
    // The mirror cameras target the truck and sit at its front wheels (set_vehicle).
    void place_mirror_cameras();
    // The world's active camera turned by the mouse-look impulses (heading and pitch
    // wrapped into 0..2 pi) and flown by the movement impulses at "g_flyspeed" metres a
    // second along its own axes. Every frame while the actor exists.
    void update_free_camera();

    // --- projected decals ---
    // New shadow, low and high beam projectors with their materials, boxes and scales,
    // then fit_projectors.
    void create_projectors();
    // The boxes and offsets that depend on the truck's size.
    void fit_projectors();
    // For the projector at the position (its box turned by the truck's orientation): the
    // receivers offered and aged, the screen rectangle its box covers in the view (false
    // when none: the box lies behind the near plane) and the texture matrix that maps the
    // ground's x and z to u and v.
    bool prepare_projection(rect_t* rect, mat4* texture, const viewport_t& view, projected_texture* projector,
                            const vec3& position);
    // The trailer's shadow, then the truck's (none in the views from the cab and bumper,
    // modes 2 and 3, nor without the projection materials).
    void render_shadow_projection(r_context_t* context);
    // The low or high beam with the lights on, in every mode (not without the projection
    // materials).
    void render_headlight_projection(r_context_t* context);
    // Camera mode 2 with a live truck: depth and stencil cleared, then the cabin, the hood
    // and the windshield drops drawn over the world.
    void update_interior_view(r_context_t* context);

    // --- controls ---
    // Reads the control settings and (re)creates the force effects.
    void init_joystick();
    // One frame of input: camera keys, keys or joystick, switch keys, then apply_controls.
    void read_controls();
    void read_joystick();
    void handle_driving_keys();
    // Inputs of this frame to the truck: throttle, brake, automatic clutch, steering.
    void apply_controls(float dt);
    // The parking brake on or off: the truck's brake, the display's and the cabin's lamps.
    void apply_parking_brake(bool on);
    void update_automatic_transmission();
    void update_direction_latch();
    // The gear whose engine speed at the present wheel speed lies strictly nearest to
    // 2750 rpm, starting from the present gear.
    int32_t find_best_gear() const;
    void update_cruise_control();
    // Force feedback of one frame: the surface rumble and the spring every two seconds.
    void update_force_feedback(float dt);
    void create_force_effects();
    void destroy_force_effects();

    // --- truck sounds ---
    // Smoothed engine speed (× 0.63) and throttle; each call advances the smoothing by
    // the game frame time.
    float get_sound_rpm();
    float get_sound_throttle();
    // Host sounds of both sets of the truck's definition; then, with a live truck, the
    // outside set.
    void init_sound_sets();
    // 0 the inside set, 1 the outside set, any other the current one; the previous set's
    // sounds stop first, the engine loops start.
    void select_sound_set(uint32_t which);
    void start_engine_loops(sound_group_data_u* set);
    void place_sound(sound_u* sound, const vec3& position);
    void place_engine_sounds(sound_group_data_u* set);
    void update_truck_sounds();
    void set_motor_brake_sound(bool on);
    void stop_truck_sounds(sound_group_data_u* set);
    void play_random_sound(const owner_array_t<sound_data_u>& list, const vec3& position);
    void play_air_brake_sound();
    // A contact at the world point: crash sound, scrape, collision effect.
    void on_crash(const vec3& point);

    // --- driver ---
    void create_driver_model();
    void update_driver_model();

    // --- trailer coupling and recovery ---
    // A new player trailer (a double one with a second trailer) replaces the held one,
    // set up in the world's scene and placed there; its placements are stored. Nothing
    // without a trailer.
    void create_trailer(vehicle_u* trailer, vehicle_u* second_trailer, const placement_t& placement);
    // The same, standing behind the spot: its centre half its (double: whole) length
    // behind the spot's position, with the spot's orientation.
    void create_trailer_at_spot(vehicle_u* trailer, vehicle_u* second_trailer, const placement_t& spot);
    // At a game's start: the trailer at the player's saved placement (an origin placement
    // leaves the default one), hitched when it was saved connected.
    void restore_trailer(vehicle_u* trailer, vehicle_u* second_trailer);
    // Lets go of the trailer (and its second trailer).
    void remove_trailer();
    // The truck's hook in the world: its position plus the definition's truck hook turned
    // by its orientation; false without a live truck.
    bool get_hook_position(vec3* out) const;
    // Hitches a live trailer to the truck at the hook; with the check only when the hooks
    // are near.
    void attach_trailer(bool check_distance);
    // Sets the truck down in front of the standing trailer, facing the way it faces with its
    // hook on the trailer's, and hitches it: the rig drives off forward. False (nothing
    // moved) without a live truck and a set-up trailer.
    bool hitch_truck_in_front_of_trailer();
    void detach_trailer();
    // The trailer's placement (and the second trailer's, with an assigned double) become
    // the safe ones.
    void store_trailer_placement();
    // While the truck stands upright on road or ground with every wheel down, its
    // placement (and the trailer's) become the safe ones.
    void record_safe_placement();
    // The paid recovery: the fee logged and withdrawn, the trailers at their safe
    // placements at rest, the truck where rescue_placement finds room, repaired, refuelled
    // to at least 0.6 and held there (set_down_held).
    void call_emergency_service(uint32_t fee);
    // Where the rescue sets the truck down: its safe placement when it stood safely and
    // that place is free of every other body (its unhitched trailer too); else the nearest
    // place in a lane of the roads around it (around the truck itself when it never stood
    // safely) with room for the whole rig (rig_spot_free), facing the lane's way nearer its
    // own heading. ground tells whether the place is a road's and the truck still has to
    // be put down onto the ground there. The safe placement when no road offers room.
    placement_t rescue_placement(bool* ground) const;
    // Whether the truck set at the placement, and a hitched trailer where it stands, keep
    // clear of every other body of the physics world (by a small margin): not the truck's
    // own wheels, nor the hitched trailer's bodies.
    bool truck_spot_free(const placement_t& spot) const;
    // Whether the whole rig has room with the truck at the road spot: the truck there and a
    // hitched trailer (with the second trailer it pulls) in line behind it, as hitching
    // leaves them, clear of every other body as truck_spot_free says, with ground under
    // their outline at the spot's level (no drop, nothing standing there) and no wall
    // across it.
    bool rig_spot_free(const placement_t& spot) const;
    // The trailer while it is live and hitched, else null.
    const trailer_actor_u* hitched_trailer() const;
    // The truck stands where it is: at rest, no throttle, neutral gear, the parking brake
    // on and the hold of the truck until the player drives (then the rescue's brake goes).
    void set_down_held();
    // The developer's teleport: truck and trailer to the free camera at rest (camera mode
    // 0 only).
    void move_vehicle_to_camera();
    // The trailer watch of a frame: light word, update, the hitch test.
    void update_trailer(float dt);
    // Whether the trailer is live and hitched.
    bool is_trailer_attached() const;

    // The headlight parameters of low and high beam.
    r_light_t low_beam_light;
    r_light_t high_beam_light;
    // The heads-up display, made with the actor, and the cabin's visual interior, made
    // anew with every truck.
    std::unique_ptr<game_hud_t> hud;
    owner_ptr_t<visual_interior_u> interior;
    owner_ptr_t<physics_vehicle_4wheel_u> truck;
    owner_ptr_t<trailer_actor_u> trailer;
    float wiper_angle = 0.0f;
    float wiper_direction = 1.0f;
    bool wipers_on = false;
    // Driving against the lanes of a road, as AI traffic's lane positions found last.
    bool wrong_way = false;
    bool lights_on = false;
    bool low_beam = true;
    // The developer's free camera and the two rear-view mirror views; they live as long
    // as the actor.
    owner_ptr_t<debug_camera_u> free_camera;
    owner_ptr_t<mirror_camera_u> left_mirror_camera;
    owner_ptr_t<mirror_camera_u> right_mirror_camera;
    bool engine_running = false;
    bool engine_starting = false;
    bool ignition_on = false;
    bool parking_brake_on = false;
    bool left_indicator = false;
    bool right_indicator = false;
    int32_t camera_mode = 1;
    bool hold_truck = false;
    int32_t exterior_wiper_channel = -1;
    owner_ptr_t<model_object_u> driver_model;
    int32_t driver_channel = -1;
    float steering_command = 0.0f;
    float auto_clutch = 0.0f;
    bool engine_brake_on = false;
    bool cruise_on = false;
    float cruise_speed = 0.0f;
    bool reverse_armed = false;
    float indicator_timer = 0.0f;
    // Truck sound state.
    float smoothed_rpm = 0.0f;
    float smoothed_throttle = 0.0f;
    ref_ptr_t<sound_group_data_u> sound_set;
    float scrape_time = 0.3f;
    uint32_t scrape_choice = 0;
    vec3 contact_point{0.0f, 0.0f, 0.0f};
    float start_fade = -1.0f;
    float stop_fade = -1.0f;
    float sound_volume = 0.5f;
    placement_t safe_truck_placement;
    placement_t safe_trailer_placement;
    placement_t safe_second_trailer_placement;
    // Whether the present truck ever stood safely (record_safe_placement took its place).
    bool stood_safely = false;
    // The parking brake the rescue set, let go when the player drives off.
    bool rescue_brake = false;
    // Control state.
    int32_t control_mode = ACTOR_CONTROL_KEYBOARD;
    int32_t joystick = -1;
    inp_trigger_t* joystick_state = nullptr;
    bool force_feedback_on = false;
    int32_t brake_axis = -1;
    int32_t throttle_axis = -1;
    int32_t steer_axis = -1;
    float brake_offset = 0.0f;
    float throttle_offset = 0.0f;
    float brake_scale = 0.0f;
    float throttle_scale = 0.0f;
    float steering_exponent = 0.0f;
    float steering_rate = 1.0f;
    float throttle_input = 0.0f;
    float brake_input = 0.0f;
    float steer_input = 0.0f;
    int32_t friction_effect = -1;
    int32_t spring_effect = -1;
    int32_t triangle_effect = -1;
    int32_t square_effect = -1;
    effect_str_t spring_parameters{};
    float spring_timer = 0.0f;
    bool in_city = true;
    // The truck's shadow and its low and high headlight beams laid on the ground; made
    // anew with every truck.
    owner_ptr_t<projected_texture> shadow_projector;
    owner_ptr_t<projected_texture> low_beam_projector;
    owner_ptr_t<projected_texture> high_beam_projector;
    // Whether the three projectors' materials are in the game's files: a projection
    // without its material would lay the missing-material pattern over the world, so the
    // truck's shadow and beams are drawn only when all three are there (the trailer's
    // shadow has a projector of its own).
    bool projection_materials_found = false;
    bool start_target = false;
    float cruise_timer = 0.0f;
    float start_time_left = 0.0f;
    float brake_ramp = 0.0f;
    ref_ptr_t<kdop_item_u> previous_item;
    owner_ptr_t<sound_u> wiper_sound_right_to_left;
    owner_ptr_t<sound_u> wiper_sound_left_to_right;
    owner_ptr_t<sound_u> indicator_click_sound;

private:
    // What the vehicles ask of the player actor, passed on to this one.
    class player_link_t : public vehicle_player_link_t {
    public:
        explicit player_link_t(game_actor_u* actor) : m_actor(actor) {}
        bool is_ignition_on() const override { return m_actor->ignition_on; }
        void play_air_release() override { m_actor->play_air_brake_sound(); }
        void receive_impact(physics_shape_t*, const vec3& position) override { m_actor->on_crash(position); }
        parameter_packet_u* cabin_camera_packet() const override;

    private:
        game_actor_u* m_actor;
    };

    // A new visual interior from the vehicle definition's interior data, set up with its
    // drops, and the wiper angle at its rest angle; none without interior data.
    void make_interior(vehicle_u* vehicle);
    // Creates a cabin sound (flags 0, tag 10) in the slot, replacing a held one.
    static void create_cabin_sound(owner_ptr_t<sound_u>& slot, const char* path);
    // Whether throttle was given in this frame's apply_controls.
    bool m_throttle_given = false;
    player_link_t m_link{this};
};

// A sound's volume (the changed flag set); nothing for null.
void set_sound_volume(sound_u* sound, float volume);
// Starts the sound unless it plays; nothing for null.
void start_sound(sound_u* sound);

// Whether a time of day (game minutes, taken modulo a day) is daytime: 06:00 to 19:00,
// both included.
bool actor_is_daytime(uint32_t minutes);

// Registers (or unregisters) the actor classes with the bindery. Always true.
bool register_actor_units(bindery_t& bindery);

}  // namespace morva
