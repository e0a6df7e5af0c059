// environment: the game clock turned into sun light, fog, sky and street lamps, the weather with its rain and snow, and the no-weather area in view
#pragma once
#include <cstdint>

#include "game/scene/sun_profile.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class bindery_t;
class c_item_t;
class kdop_item_u;
class kivqpp_paint_u;
struct material_t;
class model_object_u;
class model_template_u;
class pp_scene_light_u;
class rain_u;
class snow_u;
struct cmd_fn_param_t;

constexpr unsigned HOURS_PER_DAY = 24;
constexpr uint32_t DAY_MINUTES = 1440;

// Weather change states: idle, a change to the other variant is due, a change runs.
enum weather_change_t : uint32_t {
    WEATHER_IDLE = 0,
    WEATHER_REQUESTED = 1,
    WEATHER_RUNNING = 2,
};

// Precipitation zones of the road under the player's truck: undetermined (no player
// actor, no map item under the truck, or an item that is no road), none, snow, rain.
enum precipitation_zone_t : int32_t {
    ZONE_UNKNOWN = -1,
    ZONE_DRY = 0,
    ZONE_SNOW = 1,
    ZONE_RAIN = 2,
};

// The 10-second cross-fade between rain and snow when the truck crosses zones.
enum zone_fade_t : uint32_t {
    FADE_NONE = 0,
    FADE_RAIN_TO_SNOW = 1,
    FADE_SNOW_TO_RAIN = 2,
};

// The sun light and fog the clock step writes into the scene: four colours of the light
// and the fog colour with its density.
struct environment_light_t {
    vec3 ambient{0.0f, 0.0f, 0.0f};
    vec3 diffuse{0.0f, 0.0f, 0.0f};
    vec3 specular{0.0f, 0.0f, 0.0f};
    vec3 env{0.0f, 0.0f, 0.0f};
    vec3 fog_color{0.0f, 0.0f, 0.0f};
    float fog_density = 0.0f;

    // (1 - t) a + t b, value by value.
    static environment_light_t blend(const environment_light_t& a, const environment_light_t& b, float t);
    // The values of a profile's variant.
    static environment_light_t of(const sun_profile_u& profile, unsigned variant);
};

// The precipitation zone of a road: none on roads with terrain material 21 or 3 on either
// side; snow on road materials 7 and 8 or terrain material 8 on either side; else rain.
int32_t precipitation_zone_of_road(uint32_t road_material, uint32_t right_terrain, uint32_t left_terrain);

// The environment of one game world. It keeps the sun profiles (the light, fog and sky of
// every hour in both weather variants) and the lamp hours, turns every clock change into
// the sun's direction and colours, the scene's fog, the sky's textures and the street
// lamps of the world, runs the weather (a variant, the precipitation zone under the
// player's truck, rain and snow with their sounds and lightning) and draws the sky, the
// sun, its glow and the weather. The game controller creates it by its descriptor when a
// world starts, feeds it the clock and calls update_weather every frame. While any
// environment lives the console command "g_set_weather" sets the variant of the current
// world's environment.
class environment_u : public unit_t {
    MV_UNIT_CLASS_CORE(environment_u, unit_t)
public:
    // Rain and snow, the random generator from the calendar time, the skybox, the
    // profiles, the flares and "g_set_weather"; the weather timer starts.
    explicit environment_u(unit_system_t* system);
    ~environment_u() override;
    // Releases everything it holds (release), then the unit.
    void destroy() override;

    // --- the clock and the light ---
    // Stores the time (minutes, taken modulo a day, and the minute's fraction) and
    // recomputes the light.
    void set_time_of_day(uint32_t minutes, float minute_fraction);
    // The sun's arc, the light and fog between the hour and the next, the sky's textures
    // and blend, the weather change and the street lamps.
    void update_time_of_day();
    uint32_t get_time_of_day() const { return time_of_day; }
    // On: the light and fog again; off: the fog's colour and density become 0.
    void set_fog_enabled(bool on);
    // Reads the player's "/map/def/sun_data.vkt" when there is one, else
    // "/def/sun_data.vkt", into the profiles and the hour table. Profiles whose
    // colour or fog arrays hold fewer than both variants are refused; an hour without a
    // profile is reported and lit by the nearest earlier hour's. A player's copy that
    // cannot be read or keeps no usable profile is reported and the installation's file
    // read instead. False when no file can be read.
    bool load_sun_data();
    // The profiles of the file, those that could only be read out of their arrays left
    // out (each reported); false when the file cannot be read.
    bool read_sun_profiles(const char* path);
    // Writes the profiles to "/map/def/sun_data.vkt", the player's map folder that the
    // editor mounts writable, through a temporary file renamed over the old one. False
    // (reported) when the folder is not mounted, "/map/def" is a link or the file cannot
    // be written.
    bool save_sun_data();
    // Mounts the native folder read-write above everything, writes the profiles to
    // "/def/sun_data.vkt" there (through a temporary file) and unmounts it. False
    // (reported) when the folder cannot be mounted or the file written.
    bool save_sun_data_to(const string& native_folder);
    // The profile an hour uses (null when none covers it and no earlier hour has one).
    sun_profile_u* profile_of_hour(unsigned hour) const;

    // --- the editor's colours: 0x00BBGGRR, each channel round(value x 255) ---
    // The profile index counts profiles in file order; an index or variant outside the
    // profiles gives 0 and changes nothing.
    uint32_t get_profile_ambient(uint32_t profile, uint32_t variant) const;
    uint32_t get_profile_diffuse(uint32_t profile, uint32_t variant) const;
    uint32_t get_profile_specular(uint32_t profile, uint32_t variant) const;
    uint32_t get_profile_fog_color(uint32_t profile, uint32_t variant) const;
    void set_profile_ambient(uint32_t profile, uint32_t variant, uint32_t colour);
    void set_profile_diffuse(uint32_t profile, uint32_t variant, uint32_t colour);
    void set_profile_specular(uint32_t profile, uint32_t variant, uint32_t colour);
    void set_profile_fog_color(uint32_t profile, uint32_t variant, uint32_t colour);

    // --- drawing, after the scene camera is applied ---
    // The sky light is 1.5 times brighter while the lightning flashes; then the skybox.
    void draw_skybox();
    // The sun flare at the sun's point in view axes, scaled by its visibility, through
    // the world's flare drawer.
    void draw_sun();
    // The sun glow the same way, scaled by alpha x visibility, white with alpha
    // round(alpha x 255).
    void draw_sun_glow(float alpha);
    // Shows or hides the skybox's clouds (hidden but while the reflection cube renders).
    void set_clouds_visible(bool visible);

    // --- weather ---
    // Mode, variant, rain, snow and strength; while a change runs, mode 1 and the rain
    // and snow saved when it began, so that a restored game starts the change over.
    void get_weather_state(uint32_t* mode, uint32_t* variant, float* rain, float* snow, float* strength) const;
    // Restores a saved state: a variant other than 0 or 1 and a mode above 2 are reported
    // and leave theirs as they were, a running mode restarts as requested, the three
    // intensities are held to 0..1; the precipitation is passed on.
    void set_weather_state(uint32_t mode, uint32_t variant, float rain, float snow, float strength);
    // Stores the variant and, in a snow or rain zone, lets it snow or rain at full
    // strength at once. Only 0 and 1 are taken: another number is reported and changes
    // nothing (false).
    bool set_weather(uint32_t variant);
    // One game frame of weather: rain (thunder) and snow, the zone, the change timer and
    // the rain and snow cross-fade between zones.
    void update_weather();
    // Rain, then snow, with the render pass's two flags (both false for the main view).
    void draw_weather(bool mirrored, bool reflection);
    // The view is inside the cabin (the rain's inside sound) or not.
    void set_inside(bool inside);
    float get_rain_intensity() const;
    float get_snow_intensity() const;
    // Sets the rain and snow intensities (and, for rain, its sounds and thunder).
    void set_rain_intensity(float intensity);
    void set_snow_intensity(float intensity);
    // Rain (positive) or snow (negative), 0 below 0.01, to the player actor's cabin glass.
    void notify_precipitation();
    // The zone of the road under the current world's player truck.
    int32_t find_precipitation_zone() const;

    // --- no-weather areas ---
    // The area is added to the world (it becomes current when there is none, when it is
    // the current one or when it lies nearer the view than the current one) or removed
    // (it stops being current).
    void track_no_weather_item(kdop_item_u* item, bool removed);
    kdop_item_u* get_no_weather_item() const;
    // Forgets the current area (the world empties its map).
    void clear_no_weather_item();
    // Whether the current area holds the point (its rectangle on x and z, edges inside).
    bool no_weather_contains(const vec3& point) const;

    // --- what the world reads ---
    const vec3& get_sun_position() const { return sun_position; }
    // The direction the sunlight shines along.
    vec3 get_sun_direction() const;
    float get_sun_visibility() const { return sun_visibility; }
    model_object_u* get_skybox() const;
    // The material of the skybox's sky piece, or null.
    material_t* sky_material() const;
    rain_u* get_rain() const;
    snow_u* get_snow() const;

    // The handler of "g_set_weather": the first argument, in any C base, as the variant of
    // the current world's environment; nothing without one. Always done.
    static int32_t cmd_set_weather(const cmd_fn_param_t& param);

    // Fields in the order the environment keeps them.
    ref_ptr_t<kdop_item_u> no_weather_item;
    float precipitation_strength = 0.0f;
    bool lightning_flash = false;
    owner_ptr_t<model_object_u> skybox;
    owner_ptr_t<rain_u> rain;
    owner_ptr_t<snow_u> snow;
    owner_ptr_t<env_profile_u> env_profile;
    owner_array_t<sun_profile_u> profiles;
    ref_ptr_t<sun_profile_u> hour_table[HOURS_PER_DAY];
    uint32_t clouds_part = 0xFFFFFFFFu;
    uint32_t sky_piece = 0xFFFFFFFFu;
    owner_ptr_t<kivqpp_paint_u> sky_paint;
    owner_ptr_t<pp_scene_light_u> sky_light;
    owner_ptr_t<model_template_u> sun_flare;
    owner_ptr_t<model_template_u> sun_glow_flare;
    vec3 sun_position{0.0f, 0.0f, 0.0f};
    float sun_visibility = 1.0f;
    uint32_t time_of_day = 0;
    float minute_fraction = 0.0f;
    uint32_t weather_variant = 0;
    int32_t precipitation_zone = ZONE_UNKNOWN;
    float weather_timer = 0.0f;
    uint32_t weather_change = WEATHER_IDLE;
    float weather_change_start = 0.0f;
    environment_light_t saved_light;
    float saved_rain = 0.0f;
    float saved_snow = 0.0f;
    int32_t saved_zone = ZONE_UNKNOWN;
    uint32_t zone_fade = FADE_NONE;
    float zone_fade_timer = 0.0f;
    float zone_fade_rain = 0.0f;
    float zone_fade_snow = 0.0f;
    // The weather timer's random values; seeded with the calendar time (tests seed it).
    random_mt_t random;

private:
    // Releases what the environment holds, in its release order; once.
    void release();
    // The skybox object with its own packets, its clouds part hidden.
    void setup_skybox();
    // The environment profile, the sun data, the flare templates, the sky light's colours
    // and the tunnel lights' ambient colours.
    void load_data();
    // The sky texture step and, when the sky does not change this hour, the weather
    // change; P and N the profiles of the hour and the next, t the hour fraction.
    void update_sky(const sun_profile_u& current, const sun_profile_u& next, unsigned next_hour, float t,
                    environment_light_t* light);
    void update_weather_change(const sun_profile_u& current, const sun_profile_u& next, float t,
                               environment_light_t* light);
    // The step of the rain and snow cross-fade; dt the frame time.
    void update_zone_fade(float dt);
    // Writes the light into the scene's sun light and fog packets.
    void apply_light(const environment_light_t& light);
    // The light the scene shows now.
    environment_light_t current_light() const;
    // The controller's lamps from the hour.
    void update_lamps(unsigned hour);
    // The sky material's texture slot takes the texture object (null empties it).
    void set_sky_texture(unsigned slot, unit_base_t* texture);
    void set_sky_blend(float alpha);
    // The flare template at the sun's point through the flare drawer.
    void draw_sun_flare(model_template_u* flare, float scale, uint32_t colour);
    // A profile by file order and a variant, or null.
    sun_profile_u* editor_profile(uint32_t profile, uint32_t variant) const;

    bool m_released = false;
    // The material item of the sky piece, counted and its data in use while the
    // environment lives, so that the textures it sets stay.
    c_item_t* m_sky_material = nullptr;
    // The hour whose missing next sky texture was last reported (reported once an hour).
    int32_t m_sky_reported_hour = -1;
    // The live environments, oldest first: "g_set_weather" is registered while there is one.
    bool m_live = false;
    environment_u* m_live_prev = nullptr;
    environment_u* m_live_next = nullptr;
};

// Registers (or unregisters) the environment, profile, rain and snow classes, in that
// order. Always true.
bool register_environment_units(bindery_t& bindery);

}  // namespace morva
