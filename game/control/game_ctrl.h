// game controller: the world of a running career, its start countdown, its frame and the services it offers the career
#pragma once
#include <cstdint>

#include "game/control/notebook_access.h"
#include "game/economy/economy_world.h"
#include "game/management/base_ctrl.h"
#include "game/traffic/traffic_host.h"
#include "mvcore/math/placement.h"
#include "mvshared/ui/window.h"

namespace morva {

class base_camera;
class bindery_t;
class cargo_permanent_u;
class company_u;
class environment_u;
class pp_scene_light_u;
class pp_truck_light_u;
class economy_u;
class game_ctrl_u;
class police_ctrl_u;
class kdop_link_u;
class r_context_t;
class radio_u;
class save_container_u;
class service_display_t;
class traffic_u;

// The notebook of one game controller as the heads-up display reaches it: the controller's
// notebook window shown or hidden, and a page of its handler opened.
class game_notebook_access_t : public notebook_access_t {
public:
    explicit game_notebook_access_t(game_ctrl_u* owner) : m_owner(owner) {}
    void show_notebook(bool visible) override;
    void open_page(const char* name, const char* title) override;

private:
    game_ctrl_u* m_owner;
};

// The start countdown after a world was started, in seconds.
constexpr float START_COUNTDOWN = 3.0f;
// The segment pool of a game.
constexpr unsigned GAME_SEGMENT_POOL = 1022;
// The default lane-curve divisor of AI traffic.
constexpr float LANE_CURVE_DIVISOR = 4.5f;
// The refresh periods of the water and the generic reflection cube, in seconds.
constexpr float WATER_CUBE_PERIOD = 2.0f;
constexpr float GENERIC_CUBE_PERIOD = 5.0f;
// How far beyond the box of its items and nodes a position still counts as on the map, in
// metres.
constexpr float MAP_MARGIN = 100.0f;

// The controller of a running career: the world container filled with the career's
// units (the player's truck actor, the economy and the radio; AI traffic and the police
// join at marked places), driven every frame, drawn from the active camera, with the
// reflection cubes kept fresh. It is the economy's running world and the host of its
// traffic. The "map" and
// "preview" commands create it and start a world into it; the menu controller derives
// from it. Nothing of it is written to unit files.
class game_ctrl_u : public base_ctrl_u, public economy_world_t, public traffic_host_t {
    MV_UNIT_CLASS_CORE(game_ctrl_u, base_ctrl_u)
public:
    // A preview of an edited map: the career that drives on it finds its places only where
    // the map has them.
    bool previewing = false;
    bool career_places_optional() const override { return previewing; }
    // The pool reserved (1022 segments) and the item budget set.
    explicit game_ctrl_u(unit_system_t* system);
    // Releases the windows, the actor and the economy, then the world container.
    ~game_ctrl_u() override;
    // Releases the world's units (release_world), then the world container.
    void destroy() override;

    // Key codes dropped, the menu music fading, sound tag 11, the world container's start,
    // the bug-report and notebook windows; the start countdown begins.
    void start() override;
    // The frame's game step: the world container's update, the start countdown, then,
    // with a live environment, the actor, the items near the truck, the economy, the sun
    // glow and the physics step.
    void update() override;
    // The actor's heads-up hook once the countdown is over.
    void pre_update() override;
    // The main view from the active camera; without one "No active camera present" and
    // nothing drawn.
    void render() override;
    // The reflection cubes, while reflections are on.
    void pre_render() override;
    void segment_destroyed(segment_t* segment) override;
    game_actor_u* get_actor() const override;
    game_actor_u* get_player_actor() const override;
    // The truck's placement while an actor with a truck exists; the world container's
    // answer otherwise.
    const vec3* get_view_position() const override;
    quat_t get_view_orientation() const override;

    // --- world starts ---
    // A career from a save folder: the container's map (or the override) and economy,
    // the start at the headquarters of the city; without a city at the garage the career
    // names, else the map's first garage, else the map's start position. A saved truck
    // placement that is no place on the map starts the truck there too (reported). False
    // when the start was abandoned (container, economy or the named city's headquarters
    // link missing): the caller goes back to the menu. A missing or unreadable map is not
    // abandoned: true, with the controller left without a world. A save whose economy file
    // was refused, or that had to be changed to load, asks for the message box that names
    // the save and says what was wrong (start_report).
    bool restore_game(const string& map_override, const string& folder, const string& hq_city,
                      const string& player_name);
    // A single delivery on a template save: the truck of the definition in the colour and
    // look, at placement 0 of the source city's company item, the company trailer with the
    // cargo on a spot 2 or later of that item, and the job to the target city's company;
    // the career becomes a single delivery (difficulty 0). False when it was abandoned (a
    // truck, cargo or city that matches nothing, or a source with fewer than three spots).
    bool new_single_delivery_game(const string& folder, token_t truck, uint32_t colour, token_t look,
                                  token_t source_city, token_t target_city, token_t cargo);
    // Opens the map in the union file system and loads it; false (reported) when it is
    // missing or cannot be read.
    bool load_map_file(const string& path);
    // The live link "kdop_link.hq." + city, or null.
    kdop_link_u* find_hq_link(const string& city) const;
    // Where a career starts when no city is named: the link of the career's headquarters
    // garage when the map has its place, else the map's first garage in item order; null
    // when the map has no garage.
    kdop_link_u* default_hq_link() const;
    // Whether the position lies on the map: inside the box around its items and nodes,
    // widened by MAP_MARGIN on every side. An empty map holds no position.
    bool position_on_map(const vec3& position) const;
    // The truck definition of the world's truck storage whose name ends in the token, or
    // null ("Unable to find vehicle %s .").
    unit_base_t* find_truck_data(token_t name) const;
    // The cargo definition whose name ends in the token, or null ("Unable to find any cargo
    // with the name %s .").
    cargo_permanent_u* find_cargo(token_t name) const;
    // The first live company of the economy with a depot in the city: the position of the
    // city in its list, the company in out. -1 ("Unable to find any company in the city
    // %s .") without one.
    int32_t find_company_in_city(token_t city, company_u** out) const;
    // Every company and parking item of the map has its counterpart in the economy: a
    // company's link among some company's depots, a parking's among the storages' map
    // links. Each one without is reported; nothing stops.
    void check_map_against_economy();
    // The economy of the file replaces the controller's and is given this world; false
    // ("Unable to create economy unit!") without one.
    bool load_economy(const string& path);
    // Every view volume becomes the box around the truck, and the places in it are
    // collected once, so that the first frame finds the world around the truck.
    void prime_visibility(const vec3& truck);

    // --- services ---
    // The active camera's placement, or the origin without one.
    placement_t get_camera_placement() const override;
    // The notebook window shown or hidden.
    void show_notebook(bool visible);
    // The bank's game-over step: the notebook-forced flag set, the notebook shown on its
    // event log page.
    void force_notebook_page();
    // The notebook as the heads-up display reaches it; null while the game has no
    // notebook window (the display then logs what it asked for).
    virtual notebook_access_t* notebook_access();
    // The services panel the map items talk to: the player actor's, null while the actor
    // keeps none (the items then skip their display calls).
    virtual service_display_t* get_service_display() const;
    // A rear-view mirror from the actor's first or second mirror camera, in mirror mode:
    // the sky, the mirror's visibility, the actor, the sprites and the instances with
    // their winding flipped. Nothing without that camera.
    void render_mirror_view(r_context_t* context, bool first);
    owner_ptr_ret_t<game_actor_u> create_actor();
    // The active camera when it holds a live camera, else null.
    base_camera* live_camera() const;
    owner_ptr_ret_t<save_container_u> create_save_container();
    owner_ptr_ret_t<radio_u> create_radio();
    // Writes the career as save folder "/home/save/<number>" (-1: the first free number)
    // under the name, and asks the game process for its preview; false, reported, when the
    // save was not written whole (the old save of that number then stays loadable).
    bool save_game(const string& name, int32_t number);
    // One step of the game process's loading screen, counted.
    void advance_loading();

    // --- the running world as the economy sees it ---
    bool is_career_ended() const override { return career_ended; }
    void end_career() override;
    void set_time_of_day(uint32_t minutes, float minute_fraction) override;
    bool get_weather(economy_weather_t* out) const override;
    void set_weather(const economy_weather_t& weather) override;
    void deactivate_traffic() override;
    bool get_actor_state(economy_actor_state_t* out) const override;
    void apply_actor_state(const economy_actor_state_t& state) override;
    bool get_hud_state(economy_hud_state_t* out) const override;
    void apply_hud_state(const economy_hud_state_t& state) override;
    void show_money(uint32_t balance) override;
    bool get_police_state(economy_police_state_t* out) const override;
    bool apply_police_state(const economy_police_state_t& state) override;
    bool has_truck_actor() const override;
    bool get_truck_placement(placement_t* out) const override;
    // The trailer operations go to the actor's trailer.
    bool is_trailer_attached() const override;
    bool get_trailer_center(bool rear, placement_t* out) const override;
    bool get_trailer_placement(bool rear, placement_t* out) const override;
    unsigned get_rig_boxes(economy_rig_box_t* out, unsigned capacity) const override;
    unsigned get_traffic_boxes(const vec3& near, float reach, economy_rig_box_t* out, unsigned capacity) const override;
    void remove_trailer() override;
    void create_trailer(vehicle_u* trailer, vehicle_u* rear, const placement_t& at) override;
    void create_trailer_at_spot(vehicle_u* trailer, vehicle_u* rear, const placement_t& spot) override;
    // The actor's heads-up display: the cargo panel, the police bar, the trailer prompt.
    void show_cargo_info(bool show, const char* cargo, const char* company, const char* city, const char* price,
                         bool overweight) override;
    void show_police_bar(float fraction) override;
    void clear_trailer_hint() override;
    // The node of the map's city item of that city.
    bool get_city_position(token_t city, vec3* out) const override;
    // The registered scales and customs points with their check states.
    void collect_check_points(array_dyn_t<uint32_t>* indices, array_dyn_t<bool>* states) const override;
    void set_check_state(uint32_t item_index, bool state) override;
    unsigned city_count() const override;
    unit_t* city_at(unsigned index) const override;
    unit_t* driver_names() const override;
    bool show_message_box(const char* title, const char* text, uint32_t mode) override;
    uint32_t message_box_state() const override;
    void execute_command(const char* line) override;
    physics_scene_t* world_physics_scene() const override { return physics_scene; }
    // Traffic's random road for the police: its look, its record's flags and the points of
    // its first lane on each side at the middle; false without traffic or roads.
    bool random_road_item(economy_road_pick_t* out) const override;
    // Whether the road network joins the pick to the road or prefab under the player's
    // truck (off them, the one at the node nearest the truck); false without a truck.
    bool road_joins_truck(const economy_road_pick_t& pick) const override;
    // Whether no dynamic body of the physics scene lies within 15 m of the spot.
    bool spot_clear_of_moving_bodies(const vec3& spot) const override;
    // Traffic's colour table.
    unsigned traffic_colour_count() const override;
    bool traffic_colour(unsigned index, float out[4]) const override;

    // The lane the placement lies in on the road item (0 off a road or within the centre
    // offset; negative on the left of the road's direction, shifted for one-way roads).
    // Keeps the curve's tangent nearest to it in reference_direction; driving against the
    // lane inside the road's lanes adds dt to the police's wrong-way offence and sets the
    // actor's wrong-way flag.
    float lane_position(kdop_item_u* item, const placement_t& placement, float dt) override;
    // Whether a vehicle at the placement on the road item drives against the road's lanes,
    // on the far side of its centre line (the lane check without its offence).
    bool drives_against_lanes(kdop_item_u* item, const placement_t& at) const override;
    // What traffic reads of the player: the actor's live truck and its indicators; a touch
    // of an AI vehicle goes to the police, when the game has them.
    physics_vehicle_4wheel_u* get_player_truck() const override;
    bool get_player_indicators(bool* left, bool* right) const override;
    void add_traffic_offence(uint32_t offence, float amount) override;
    float get_lane_curve_divisor() const override { return lane_curve_divisor; }

    // --- AI traffic's hooks of the map items ---
    // The lanes per direction of the road's look; 0 without a look.
    uint32_t get_road_lane_count(const road_item_u* road) const;
    // Roads built or dropped join or leave traffic's queues, unless closed to traffic.
    traffic_u* get_traffic() const override;
    void add_traffic_item(kdop_item_u* item) override;
    void remove_traffic_item(kdop_item_u* item) override;
    // Prefabs join or leave traffic's curve queues.
    void add_traffic_source(unit_base_t* source) override;
    bool remove_traffic_source(unit_base_t* source) override;

    // Reads the police controller of "/unit/police/police.vkt" and links it with the
    // economy; "Unable to load the police unit file" and no police when it cannot be read.
    void load_police();
    // The police car and the economy's unload marker drawn.
    void draw_police_and_career();

    // What the lane check reads at a placement on a road: the lane (as lane_position
    // returns it), whether that is against the road's lanes, whether the placement lies
    // within the centre offset, and the curve's tangent nearest to it.
    struct lane_reading_t {
        float lane = 0.0f;
        bool against = false;
        bool on_centre = false;
        vec3 tangent{0.0f, 0.0f, -1.0f};
    };
    // False when the item is not a road with both its nodes.
    bool read_lane(kdop_item_u* item, const placement_t& q, lane_reading_t* out) const;

    float lane_curve_divisor = LANE_CURVE_DIVISOR;
    owner_ptr_t<economy_u> economy;
    owner_ptr_t<police_ctrl_u> police;
    // AI traffic of the running game (never saved).
    owner_ptr_t<traffic_u> traffic;
    vec3 reference_direction{0.0f, 0.0f, -1.0f};
    bool notebook_forced = false;
    bool starting = false;
    float start_countdown = START_COUNTDOWN;
    owner_ptr_t<game_actor_u> actor;
    owner_ptr_t<radio_u> radio;
    owner_ptr_t<ui::window_u> bugreport_window;
    owner_ptr_t<ui::window_u> notebook_window;
    game_notebook_access_t notebook_link{this};
    bool reflections_on = false;
    float sun_glow = 1.0f;
    float world_cube_timer = 0.0f;
    float sky_cube_timer = 0.0f;
    // The game-over flag of the career.
    bool career_ended = false;
    // The vehicle cube's face set of the next pass (false: 3, 0, 1; true: 2, 5, 4).
    bool vehicle_face_toggle = false;
    // What the frames did, for the statistics: loading-screen steps asked for, full
    // renders of the water and the generic cube, and the vehicle cube faces drawn last.
    uint32_t loading_advances = 0;
    uint32_t water_cube_renders = 0;
    uint32_t generic_cube_renders = 0;
    int32_t vehicle_faces[3] = {-1, -1, -1};

    // Where the last world start put the truck.
    placement_t start_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    // The name the player gave the save the last world start read, for the player's
    // messages; empty until a save record was read, or when it has none.
    string_dyn_t<> save_name;
    // What the last world start found wrong in its save, a line for each as it was logged:
    // why the save was refused, or each change that let it load. Empty when nothing was.
    string_dyn_t<> start_report;

    // The menu's part (the menu controller uses them): its windows and the logo sequence.
    owner_ptr_t<ui::window_u> main_menu_window;
    owner_ptr_t<ui::window_u> splash_window;
    float logo_timer = 0.0f;
    uint32_t logo_state = 3;
    uint32_t logo_index = 0;

protected:
    // The windows, the segment pool, the actor and the economy, in release order.
    void release_world();
    // The steps shared by both world starts up to the map check; false when abandoned.
    bool start_world_common(const string& folder, const string* map_override, owner_ptr_t<save_container_u>* container,
                            bool* without_world);
    // The actor takes the player's assigned truck, trailer and second trailer, at the start
    // placement for a new career, else at the player's saved truck placement.
    void setup_player_actor(const placement_t& start);
    // A saved career's placements (the truck's, its trailers', a chasing police car's, the
    // job's unload point) that lie off the map or turn by no rotation (stored_rotation.h)
    // are refused, each reported with the save's folder and what is wrong (start_problem):
    // the truck takes the start placement, the trailers are hitched behind it, the chase is
    // called off, the unload point is taken from the map, and a job whose target company has
    // no unload point on the map is called off. The orientations kept are made unit
    // rotations. True when the truck's was refused. A new career keeps its placements: it
    // starts at the start.
    bool refuse_broken_placements(const string& folder, const placement_t& start);
    // Logs the formatted line as an error and adds it to start_report.
    void start_problem(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Asks for the message box that names the save (the name its player gave it, else its
    // folder) and shows start_report: refused, the save could not be loaded ("ui_save_refused"),
    // else it was changed to load ("ui_save_repaired"). False when no box could be asked for.
    bool show_start_report(const string& folder, bool refused);
    // The steps after the start placement: reflections, police, visibility, the truck of a
    // new career or of a refused placement on the ground, the truck held where it stands
    // until the player drives, a new career's player name, the last step.
    void finish_world_start(const placement_t& start, const string* player_name, bool truck_to_ground = false);
    // The sun glow: the segments along the line of sight to the sun made sure of, then a
    // ray towards the sun fades the glow out when something hides it and in otherwise.
    void update_sun_glow(float dt);
    // Where the reflection cubes are seen from: the truck's focus point, the origin
    // without an actor.
    vec3 cube_centre() const;
    // The six faces of the water (or the generic) cube with the sky alone: the skybox
    // and the sun.
    void render_sky_cube(bool water);
    // Three faces of the vehicle cube, the two sets by turns, with the world around the
    // truck: the sky brightened, the sun dimmed, the static geometry within 80 m, the
    // places' extras, the traffic and the camera-facing items nearby.
    void render_vehicle_cube();
    // Whether the countdown's display step changed.
    int32_t m_countdown_step = int32_t(START_COUNTDOWN * 5.0f);
};

// The lights of a vehicle-cube pass: the sun without ambient and specular colour and at
// 0.8 of its diffuse colour, and no specular colour on the first two point lights; put
// back as they were afterwards. Only lights that exist are touched.
class cube_pass_lights_t {
public:
    void dim(pp_scene_light_u* sun, pp_truck_light_u* const* points, unsigned count);
    void restore();

private:
    pp_scene_light_u* m_sun = nullptr;
    vec4 m_sun_saved[3] = {};
    pp_truck_light_u* m_points[2] = {nullptr, nullptr};
    vec4 m_point_saved[2] = {};
};

// The sun glow after dt seconds: falling while the sun is hidden, rising otherwise, by 4
// per second within [0, 1].
float game_sun_glow_step(float glow, float dt, bool hidden);

// Registers (bindery phase 0) or unregisters (phase 1) the controller classes and the
// save container.
bool register_controller_units(bindery_t& bindery);

}  // namespace morva
