// game process: the game's one process, which starts its world, runs every frame of it and shuts it down
#pragma once
#include <cstdint>

#include "game/management/controller_unit.h"
#include "game/management/unit_loading.h"
#include "game/render/game_render_resources.h"
#include "game/screens/game_console.h"
#include "game/screens/menu_music.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/app/common_proc.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cmd/cmd_queue.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/window.h"

namespace plat {
struct sys_lock_t;
}

namespace morva {

class fs_device_t;
namespace ui {
class msgbox_hdl_u;
}

constexpr const char* GAME_VERSION = "1.02";
constexpr const char* GAME_REVISION = "19323";
// A localisation file larger than this is not the game's own: the game stops.
constexpr uint64_t GAME_DATA_CHECK_LIMIT = 1024 * 1024;
// The first mod archive's priority; each further one gets one more.
constexpr int GAME_MOD_PRIORITY = 100;
// The lock file in the home folder that one running game holds: a second copy started on
// the same home folder would take the first's foreground (a full-screen game then lets its
// window and graphics go) and write the same configuration and saves.
constexpr const char* HOME_LOCK_NAME = "game.lock";

// Which world the controller shows.
enum controller_mode_t : uint32_t {
    CONTROLLER_MODE_NONE = 0,  // no world yet
    CONTROLLER_MODE_MENU = 1,
    CONTROLLER_MODE_EDITOR = 3,
    CONTROLLER_MODE_GAME = 4,
    CONTROLLER_MODE_PREVIEW = 5,
};

// The game process "game" (priority -100). Its start-up mounts the data, loads the texts,
// sets up the window, the video mode, input, interface and sound, and queues the first
// world command; each frame it drives the current controller, draws the world and the
// interface, and runs the game's command queue; its shutdown writes the configuration and
// takes everything down again. One game process exists at a time.
class game_proc_t : public common_proc_t {
public:
    game_proc_t();
    ~game_proc_t() override;

    // The game process, or null while there is none.
    static game_proc_t* get();

    // The start-up, once, right after the process was added. A stop on the way (no
    // graphics, game data not the game's own, the game already running on the same home
    // folder) tells every process to terminate and ends the start-up there; the program
    // then ends through the game shutdown.
    void init();
    // One frame.
    void handler() override;
    // The game shutdown in the first termination state.
    void system() override;

    // The video mode's graphics operations: the mode with the game's render resources,
    // render path, effects, view and gamma; a freeze and a thaw take them down and up again.
    bool init_gfx2(const gfx_mode_t& wanted, bool kind_flag) override;
    void shutdown_gfx2() override;
    bool thaw_gfx2(const gfx_mode_t& wanted) override;
    void freeze_gfx2() override;

    // With show: the loading window (inserted when it is missing) starts at step 0 of the
    // steps, is shown and drawn once. Without: it is hidden and let go.
    void show_loading_screen(bool show, uint32_t steps);
    // One step of the progress bar and one frame of the interface alone, while the
    // graphics are active and the loading window exists.
    void advance_loading_screen();
    // Asks for the message box with the texts, button set and default answer, which its
    // handler takes at once (its title and text are logged); the next frame shows it with
    // the mouse pointer named by the callback id (-1: the pointer stays). False, unchanged,
    // without a live message box window, while it is visible or while a request waits.
    bool show_message_box(const string& title, const string& text, uint32_t mode, uint32_t extra,
                          int32_t callback_id);
    // 1 while a request waits, otherwise the state of the message box's handler.
    uint32_t is_message_box_open() const;
    // The handler of the live message box window, or null.
    ui::msgbox_hdl_u* message_box_handler() const;
    // A waiting message box request shows: its pointer is handed to the handler. The
    // frame's first step after the music; public for the box's own tests.
    void show_pending_message_box();
    // The menu music: started once; fading out over three seconds when a world starts.
    void start_music(const char* file_name);
    void fade_out_music();
    // Reads the units of "/unit/hookup" and "/unit/tree" once, while there are none.
    void load_world_units();

    // The reflection texture objects stand for the cubes (off false) or their own files.
    void set_reflections(bool off);
    // set_reflections by "g_reflection".
    void apply_reflection_setting();
    // Only the water reflection stands for its cube (on) or its own file.
    void set_environment_map(bool on);
    // The view of the whole drawing surface with the default depth range and field of view.
    void get_default_view(viewport_t* out);
    void set_view_fov(float degrees) { view.fov = degrees; }

    // The frame delta times the time scale: what every simulation of the game advances by.
    double get_frame_time() const { return last_delta * time_scale; }
    // The frame delta alone: for the waits the player sits through whatever the time scale.
    double get_real_frame_time() const { return last_delta; }
    bool has_mods() const { return mods_found != 0; }
    const string& get_map_file_name() const { return map_file_name; }

    // The stop when no graphics can be had: the message box with the translated
    // "@@sys_no_graphics@@" (logged instead without a display), the same text as an
    // error, and every process told to terminate.
    void stop_without_graphics();
    // The data check: false, after "Game data corrupted !" and telling every process to
    // terminate, when the current language's localisation file is larger than the limit.
    bool check_game_data();
    // The collision group ("col_group" of "/def/material/<name>.def") of every substance of
    // "/material/material.db" that has a material, set as the substance's data, which the
    // collision builders read; release lets go of them. The start-up loads them, before
    // any world.
    void load_substance_groups();
    void release_substance_groups();

    // The command handlers (queue 1).
    int32_t cmd_quit(const cmd_fn_param_t& param);
    int32_t cmd_map(const cmd_fn_param_t& param);
    int32_t cmd_preview(const cmd_fn_param_t& param);
    int32_t cmd_exit(const cmd_fn_param_t& param);
    int32_t cmd_edit(const cmd_fn_param_t& param);
    int32_t cmd_pause(const cmd_fn_param_t& param);
    int32_t cmd_screenshot(const cmd_fn_param_t& param);
    int32_t cmd_save(const cmd_fn_param_t& param);
    int32_t cmd_g_mode(const cmd_fn_param_t& param);
    int32_t cmd_g_path(const cmd_fn_param_t& param);
    int32_t cmd_g_ui_recache(const cmd_fn_param_t& param);
    int32_t cmd_cheat(const cmd_fn_param_t& param);
    int32_t cmd_profiler(const cmd_fn_param_t& param);
    int32_t cmd_warp(const cmd_fn_param_t& param);

    // The map file of a map name: a name starting with '/' is a path given the extension
    // ".mbd", an empty name gives the empty text, any other is "/map/<name>.mbd". False,
    // with the empty text, for a name that is not one plain file name.
    static bool map_file_name_of(mstring_t* out, const string& map_name);
    // The first command of the start-up, from the command line: "map" with the word after
    // "-map", else "edit" with the word after "-edit" (or alone), else "exit". The word is
    // quoted so that it stays one word.
    static bool first_command(mstring_t* out);
    // A colour word of "map": an unsigned 32-bit number (base from its prefix) with its
    // top byte set, so that six hexadecimal digits give an opaque colour.
    static uint32_t map_colour_word(const char* word);

    cmd_queue_t command_queue;
    float aspect = 1.0f;
    gfx_path_t render_path = 0;
    int32_t* substance_groups = nullptr;  // the "col_group" of each substance with a material
    viewport_t view;
    owner_ptr_t<ui::window_u> profiler_window;
    owner_ptr_t<ui::window_u> message_box_window;
    owner_ptr_t<ui::window_u> loading_window;
    uint32_t loading_total = 1;
    uint32_t loading_step = 0;
    uint32_t controller_mode = CONTROLLER_MODE_NONE;
    string_dyn_t<> map_file_name;
    string_fixed_t<256> title;  // the translated game name, also the home folder's name
    owner_ptr_t<controller_u> controller;
    uint32_t mods_found = 0;
    array_dyn_t<fs_device_t*> mod_mounts;
    // The player's map folder mounted writable at "/map" by the editor's first start;
    // kept until the program ends.
    fs_device_t* editor_map_mount = nullptr;
    uint32_t visibility_suspend = 0;
    uint32_t render_suspend = 0;
    uint32_t physics_suspend = 0;
    uint32_t update_suspend = 0;
    uint8_t paused = 0;
    uint8_t preview_request = 0;
    string_dyn_t<> preview_folder;
    float time_scale = 1.0f;
    game_console_t console;
    game_render_resources_t render_resources;
    menu_music_t music;
    uint8_t message_box_pending = 0;
    int32_t message_box_callback = -1;
    unit_owner_array_t world_units;
    // The lock on the home folder's HOME_LOCK_NAME, held from the start-up until the game
    // shutdown has written the configuration; second_copy is set when another program held
    // it, so that this one ends without a window and writes nothing of the player's.
    plat::sys_lock_t* home_lock = nullptr;
    bool second_copy = false;

private:
    // Start-up pieces.
    void start_home();
    // Takes the home folder's lock; false, reported and second_copy set, when another
    // program holds it. Without a home folder, or when the lock cannot be made, the game
    // goes on without it (warned).
    bool lock_home();
    void mount_mods();
    void queue_first_command();
    // Frame pieces.
    void make_preview();
    void draw_frame();
    void report_frame_statistics();
    // Shutdown pieces.
    void game_shutdown();
    void unmount_mods();
    void unmount_editor_maps();

    // World commands: whether a controller class of that type name is registered
    // (reported when not), and making one the game process's controller.
    bool controller_class_known(const char* type_name);
    // Whether a map name gives a map file (reported when not).
    bool map_name_usable(const string& map_name);
    bool create_controller(const char* type_name);
    // The world start of "map" through the game controller: a restore of word 1's save
    // folder with fewer than 8 words, else a single delivery. False when abandoned.
    bool start_world(const cmd_fn_param_t& param);
    // After an abandoned start: the message box naming what could not be loaded (a save's
    // own name, its folder, or a map) asked for, and back to the menu.
    void abandon_world_start(const string& name);

    bool m_substances_held = false;
    uint32_t m_substance_slots = 0;  // slots of substance_groups
};

}  // namespace morva
