// game screens on a display: loading screen, message box, screenshots, preview files, music, render path and render resources
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/management/resource_server.h"
#include "game/screens/preview_image.h"
#include "game/screens/screenshot.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "morvane/sound_unit.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/image/tga.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/module/game_display_test.h"
#include "tests/gfxcommon/recording_driver.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

// Frames handed to the capture callback.
unsigned captured_frames = 0;
// Ignores the picture and only counts. The count outlives a test, so a test sets it to 0 before
// use, and the loading bar test hands this function over again before each frame it expects.
void count_capture(const hbmp_t*)
{
    ++captured_frames;
}

// The game started on test data with the OpenGL driver and the image loaders, in a
// 640 x 480 window; the loading window is the sample data's own.
class game_screen_test_t : public game_display_test_t {
protected:
    void SetUp() override
    {
        game_display_test_t::SetUp();
        // An ASSERT that fails in the base SetUp returns only from there, so without this check
        // the rest would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(dll_register(string("../run/lib/loaders")), nullptr) << m_messages.all();
        // These files are put in place before any test calls start_game, so the game finds them as
        // it starts.
        put_file("ui/loading.vkt", sample_file("MORVA_DATA_DIR", "ui/loading.vkt"));
        // The message box borrows the sample test window under the name the game asks for.
        put_file("ui/dialog/msgbox.vkt", sample_file("MORVA_DATA_DIR", "ui/test.vkt"));
        // Texture objects without a file of their own (the reflections) show this one.
        for (const char* name : {"notfound.tobj", "notfound.tga"})
            put_file(std::string("system/notfound/") + name,
                     sample_file("MORVA_GEN_DIR", std::string("system/notfound/") + name));
        // The screenshot counter belongs to the program and not to one game, so numbers used by an
        // earlier test would carry over.
        game_screenshots().counter = 0;
    }

    // Measures the bar by its view's rectangle. -1 means that the window or the bar is missing,
    // which keeps it apart from an empty bar of width 0.
    static float bar_width(game_proc_t* proc)
    {
        ui::window_u* window = proc->loading_window.get();
        ui::view_u* bar = window ? window->get(110, true) : nullptr;
        if (!bar)
            return -1.0f;
        const ui_rect_t coords = bar->get_coords();
        return coords.right - coords.left;
    }
    // Compares addresses only and never reads the window, so it can be asked about one that was
    // already released, as the loading bar test does.
    static bool visible(ui::window_u* window)
    {
        for (unsigned i = 0; i < ui::visible_count(); ++i)
            if (ui::visible_at(i) == window)
                return true;
        return false;
    }
};

TEST_F(game_screen_test_t, the_loading_bar_grows_by_the_steps_with_one_frame_each_and_stays_full)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    // One ordinary frame first, so that what is captured afterwards belongs to the loading screen
    // alone.
    host_frame();
    captured_frames = 0;
    gfx_screen_capture(count_capture);
    proc->show_loading_screen(true, 4);
    ui::window_u* window = proc->loading_window.get();
    ASSERT_NE(window, nullptr) << m_messages.all();
    EXPECT_TRUE(visible(window));
    EXPECT_EQ(captured_frames, 1u) << "showing draws one frame";
    EXPECT_FLOAT_EQ(bar_width(proc), 0.0f);
    // The full bar is 150 wide, so each of the 4 steps adds 37.5. Two more advances than steps
    // show that it stops at 150.
    const float widths[] = {37.5f, 75.0f, 112.5f, 150.0f, 150.0f, 150.0f};
    for (float width : widths) {
        // Registered before the call, because the frame is drawn inside advance_loading_screen.
        gfx_screen_capture(count_capture);
        proc->advance_loading_screen();
        EXPECT_FLOAT_EQ(bar_width(proc), width);
    }
    EXPECT_EQ(captured_frames, 7u) << "each advance is a frame of its own";
    // Showing counts as the first step and the six advances follow. The step itself runs on past
    // the total of 4; only the bar is held.
    EXPECT_EQ(proc->loading_step, 7u);

    proc->show_loading_screen(false, 0);
    EXPECT_EQ(proc->loading_window.get(), nullptr);
    EXPECT_FALSE(visible(window));
    host_frame();
    // A second showing must start from an empty bar and take the new total, with nothing kept from
    // the 7 steps before.
    proc->show_loading_screen(true, 2);
    ASSERT_NE(proc->loading_window.get(), nullptr) << "showing again inserts the window";
    EXPECT_TRUE(visible(proc->loading_window.get()));
    EXPECT_FLOAT_EQ(bar_width(proc), 0.0f);
    EXPECT_EQ(proc->loading_total, 2u);
}

TEST_F(game_screen_test_t, a_full_load_of_the_world_definitions_makes_eighteen_loading_steps_with_every_file_missing)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    host_frame();
    proc->show_loading_screen(true, 40);
    ASSERT_NE(proc->loading_window.get(), nullptr) << m_messages.all();
    // Showing the window has moved the step already, so only the difference belongs to the load.
    const uint32_t before = proc->loading_step;
    owner_ptr_t<resource_server_u> server;
    // A server made for this test, so that its load can be run and counted by itself.
    server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(server);
    server->load();
    // A file that cannot be read still makes its step; otherwise the bar would stop short whenever
    // data is missing.
    EXPECT_EQ(proc->loading_step - before, 18u);
    EXPECT_TRUE(m_messages.has("[game] Failed to read the road definition file '/def/world/road.def'."))
        << m_messages.all();
    EXPECT_TRUE(m_messages.has("[game] Failed to read the mover definition file '/def/world/mover.def'."));
    // The server is given up and collected here, while the game it was loaded in still runs.
    server.clear();
    unit_system_t::clean_garbage();
}

TEST_F(game_screen_test_t, a_message_box_request_shows_on_the_next_frame_and_a_second_one_is_refused)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    host_frame();
    ui::window_u* box = proc->message_box_window.get();
    ASSERT_NE(box, nullptr) << m_messages.all();
    EXPECT_EQ(proc->is_message_box_open(), 0u);

    // The log holds what the box shows: its tags translated.
    lcl_set_callback([](const char* tag) -> const char* {
        return std::strcmp(tag, "ui_title") == 0 ? "Title" : std::strcmp(tag, "ui_text") == 0 ? "text" : nullptr;
    });
    EXPECT_TRUE(proc->show_message_box(string("@@ui_title@@"), string("@@ui_text@@: $5"), 1, 0, 7));
    // Taken away at once, as the translator is global and the later texts hold no tags.
    lcl_set_callback(nullptr);
    // The box counts as open from the request on, although its window appears only with the next
    // frame. That is why a second request is turned down before anything can be seen.
    EXPECT_EQ(proc->is_message_box_open(), 1u);
    EXPECT_TRUE(m_messages.has("Message box 'Title': text: $5", message_t::MESSAGE)) << m_messages.all();
    EXPECT_EQ(proc->message_box_callback, 7);
    EXPECT_FALSE(proc->show_message_box(string("other"), string("text"), 2, 0, 8)) << "one request waits already";
    // A refused request must not replace the callback number of the one that waits.
    EXPECT_EQ(proc->message_box_callback, 7);
    EXPECT_FALSE(visible(box));

    host_frame();
    EXPECT_TRUE(visible(box));
    // The request is used up once the window shows. The refusal that follows therefore comes from
    // the visible box and not from a waiting request.
    EXPECT_EQ(proc->message_box_pending, 0);
    EXPECT_FALSE(proc->show_message_box(string("other"), string("text"), 2, 0, 8)) << "the box is visible";
    EXPECT_EQ(proc->message_box_callback, 7);

    // Hiding the box is enough to make room for the next request.
    ui::whide(box);
    EXPECT_TRUE(proc->show_message_box(string("again"), string("text"), 3, 0, 9));
    EXPECT_EQ(proc->message_box_callback, 9);

    // The request "again" still waits, so it is dropped by hand; the refusal below can then come
    // only from the missing window.
    proc->message_box_window.clear();
    proc->message_box_pending = 0;
    EXPECT_FALSE(proc->show_message_box(string("none"), string("text"), 1, 0, 1)) << "no window";
    // A frame must also pass without a message box window.
    host_frame();
}

TEST_F(game_screen_test_t, screenshots_take_the_next_free_number_and_never_go_back)
{
    // Numbers 0 to 2 are taken, so the search has to end at 3. The folder Morva here is what the
    // game sees as /home.
    put_file("Morva/screenshot/kivr_00000.png", "x");
    put_file("Morva/screenshot/kivr_00001.png", "x");
    put_file("Morva/screenshot/kivr_00002.png", "x");
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    _cmd_execute(string("screenshot"), CMD_IMMEDIATE);
    // The command only asks for a picture; the file is expected after two frames.
    host_frame();
    host_frame();
    EXPECT_TRUE(m_messages.has("Screenshot written: '/home/screenshot/kivr_00003.png'.", message_t::MESSAGE))
        << m_messages.all();
    const std::string shot = read_native(home("screenshot/kivr_00003.png"));
    // Must hold before the text is cut, since substr throws when it starts past the end. A PNG
    // file begins with one byte outside ASCII, so the letters are looked for from the second byte
    // on.
    ASSERT_GT(shot.size(), 8u);
    EXPECT_EQ(shot.substr(1, 3), "PNG");

    // Number 3 is free again, but the counter has passed it, so the next file must be 4.
    std::filesystem::remove(home("screenshot/kivr_00003.png"));
    _cmd_execute(string("screenshot"), CMD_IMMEDIATE);
    host_frame();
    host_frame();
    EXPECT_TRUE(exists(home("screenshot/kivr_00004.png"))) << m_messages.all();
    EXPECT_FALSE(exists(home("screenshot/kivr_00003.png")));
}

TEST_F(game_screen_test_t, past_the_last_number_no_screenshot_is_written)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    // At the limit of 100000 the number would need a sixth digit, so the request is refused with a
    // message and nothing is written.
    game_screenshots().counter = SCREENSHOT_LIMIT;
    _cmd_execute(string("screenshot"), CMD_IMMEDIATE);
    host_frame();
    host_frame();
    EXPECT_TRUE(m_messages.has("Refusing to create more screenshot images. (100000 limit exceeded)"))
        << m_messages.all();
    EXPECT_TRUE(std::filesystem::is_empty(home("screenshot")));

    // The last number is still given out when its file is free.
    game_screenshots().counter = SCREENSHOT_LIMIT - 1;
    _cmd_execute(string("screenshot"), CMD_IMMEDIATE);
    host_frame();
    host_frame();
    EXPECT_TRUE(exists(home("screenshot/kivr_99999.png"))) << m_messages.all();
}

TEST_F(game_screen_test_t, the_preview_writes_a_texture_object_its_image_and_a_material)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    host_frame();
    // The folder is made first and the request set by hand; the next frame writes the files and
    // sets the request back to 0.
    ASSERT_TRUE(fs_mkdir(string("/home/save/one"), FS_REALM_UFS));
    proc->preview_folder.copy(string("/home/save/one"));
    proc->preview_request = 1;
    host_frame();
    EXPECT_EQ(proc->preview_request, 0);

    const std::string tobj = read_native(home("save/one/preview.tobj"));
    const std::string map = "/home/save/one/preview.tga";
    // The file is 40 header bytes, 8 bytes for the length of the path and the path without a
    // closing zero. The path has 26 characters, which makes 74 bytes.
    ASSERT_EQ(tobj.size(), 40u + 8u + map.size());
    // Starts as zeros, so comparing all 40 bytes also proves that the ones not named below are
    // zero.
    std::string header(40, '\0');
    header[0] = 0x01, header[1] = 0x0A, header[2] = char(0xB1), header[3] = 0x70;
    header[24] = 2;
    header[26] = header[27] = header[28] = 3;
    header[30] = header[31] = header[32] = 2;
    header[33] = 1;
    EXPECT_EQ(tobj.substr(0, 40), header);
    // A length of 26 fits into the first of its 8 bytes, lowest byte first, and the other 7 must
    // stay zero.
    EXPECT_EQ(uint8_t(tobj[40]), map.size());
    EXPECT_EQ(tobj.substr(41, 7), std::string(7, '\0'));
    EXPECT_EQ(tobj.substr(48), map);

    const std::string tga = read_native(home("save/one/preview.tga"));
    EXPECT_EQ(tga_x_size(tga.data(), tga.size()), 128u);
    EXPECT_EQ(tga_y_size(tga.data(), tga.size()), 128u);
    // An 18-byte TGA header and the pixels, with nothing after them.
    EXPECT_EQ(tga.size(), 18u + PREVIEW_BYTES);
    // The material names its texture without a folder, so it is looked for beside the material,
    // while the texture object holds the full path of its image.
    EXPECT_EQ(read_native(home("save/one/preview.mat")), "material : \"ui\"\n{\n\ttexture : \"preview.tobj\"\n}\n");

    // The engine's texture-object loader reads the file with its image.
    c_item_ptr_t item;
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, string("/home/save/one/preview.tobj"), nullptr, 0));
    ASSERT_TRUE(item) << m_messages.all();
    // The record may be used only until item_drop_data below gives it back, so the checks on it
    // stand between the two calls.
    texobj_t* record = static_cast<texobj_t*>(item_use_data(item.get()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header.map_type, TOBJ_MAP_2D);
    ASSERT_NE(record->maps[0], nullptr);
    EXPECT_STREQ(record->maps[0]->get_name(), map.c_str());
    unsigned width = 0, height = 0;
    EXPECT_TRUE(record->get_size(&width, &height, nullptr));
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 128u);
    item_drop_data(item.get());
    // Any message that names the preview, from the writing or the loading, would mean that the
    // files are not in order.
    EXPECT_FALSE(m_messages.has("preview")) << m_messages.all();
}

TEST_F(game_screen_test_t, a_preview_folder_that_cannot_be_written_is_reported_and_the_game_goes_on)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    host_frame();
    // A file stands where the folder should be, in the home folder and in the test folder
    // below it at the union's root.
    put_file("Morva/save/blocked", "x");
    put_file("home/save/blocked", "x");
    proc->preview_folder.copy(string("/home/save/blocked"));
    proc->preview_request = 1;
    host_frame();
    // Each of the three files is tried and reported by itself; the first failure does not end the
    // others.
    for (const char* name : {"preview.tobj", "preview.tga", "preview.mat"})
        EXPECT_TRUE(m_messages.has(std::string("The preview file '/home/save/blocked/") + name + "' cannot be written."))
            << m_messages.all();
    // One more frame shows that the failed request left the game able to go on.
    host_frame();
    EXPECT_EQ(proc->state, uint32_t(VPROCESS_RUNNING));
}

TEST_F(game_screen_test_t, the_menu_music_starts_once_and_fades_out_over_three_seconds)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    proc->start_music("/music/menu.ogg");
    sound_u* music = proc->music.get();
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->file_name.c_str(), "/music/menu.ogg");
    EXPECT_EQ(music->flags & (SOUND_MUSIC | SOUND_PERSISTENT | SOUND_REQUESTED),
              SOUND_MUSIC | SOUND_PERSISTENT | SOUND_REQUESTED);
    EXPECT_EQ(music->tag, -1);
    // A second start keeps the sound that exists, even when another file is asked for.
    proc->start_music("/music/other.ogg");
    EXPECT_EQ(proc->music.get(), music) << "music that exists is kept";

    proc->fade_out_music();
    EXPECT_TRUE(proc->music.is_fading());
    // The fade is moved by hand with exact seconds: 1.5 of 3 leave a volume of 0.5.
    proc->music.advance(1.5);
    ASSERT_EQ(proc->music.get(), music);
    EXPECT_FLOAT_EQ(music->attributes.volume, 0.5f);
    // The new volume is only stored in the attributes; this flag marks them to be sent on.
    EXPECT_NE(music->flags & SOUND_SEND_ATTRIBUTES, 0u);
    // Now at three seconds the sound is released, so music must not be read after this call.
    proc->music.advance(1.5);
    EXPECT_EQ(proc->music.get(), nullptr) << "released at three seconds";
    EXPECT_FALSE(proc->music.is_fading());
    EXPECT_EQ(proc->music.fade_time(), 0.0f);

    // Without music nothing fades; the frame moves no fade along.
    proc->fade_out_music();
    EXPECT_FALSE(proc->music.is_fading());
    host_frame();
}

TEST_F(game_screen_test_t, the_render_path_comes_from_r_path_and_what_the_device_offers)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    // The rows below expect path 3, so the device has to offer it first.
    ASSERT_TRUE(gfx_is_path_available(proc->device, 3)) << "llvmpipe offers path 3";
    // Numbers that are not taken, a negative one and plain text all end at path 3 instead of an
    // error.
    for (const char* value : {"2", "4", "99", "-1", "abc"}) {
        ASSERT_TRUE(game_vars::r_path.set(value));
        EXPECT_EQ(select_render_path(proc->device), 3) << value;
    }
    ASSERT_TRUE(game_vars::r_path.set("1"));
    EXPECT_EQ(select_render_path(proc->device), 1);

    // A device with a list of paths written by the test, so that the choice can be checked for
    // sets the real driver does not offer.
    morva_test::call_log_t log;
    morva_test::recording_device_t device("recording", &log);
    device.path_count = 2;
    device.paths[0] = 1;
    device.paths[1] = 6;
    // With only 1 and 6 on offer, "6" and "0x6" are taken as they are, while "5" and "14" fall
    // back to 1 and not to the nearest path.
    const struct {
        const char* r_path;
        gfx_path_t path;
    } cases[] = {{"6", 6}, {"5", 1}, {"0x6", 6}, {"14", 1}};
    for (const auto& row : cases) {
        ASSERT_TRUE(game_vars::r_path.set(row.r_path));
        EXPECT_EQ(select_render_path(&device), row.path) << row.r_path;
    }
    // Now 1 and 3 are offered and "5" gives 3: the fallback prefers 3 and takes 1 where 3 is
    // missing.
    device.paths[1] = 3;
    ASSERT_TRUE(game_vars::r_path.set("5"));
    EXPECT_EQ(select_render_path(&device), 3);

    // "g_path" switches to the chosen path.
    _cmd_execute(string("g_path 7"), CMD_IMMEDIATE);
    host_frame();
    // 7 goes through the same choice, so path 3 is the one in use after the frame.
    EXPECT_EQ(proc->render_path, 3);
}

TEST_F(game_screen_test_t, the_glow_target_and_three_cubes_exist_and_g_reflection_aliases_the_reflections)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    game_render_resources_t& r = proc->render_resources;
    // Ends the test here if there is no texture, since its name is read next.
    ASSERT_TRUE(r.glow.texture) << m_messages.all();
    EXPECT_NE(r.glow.drawable, nullptr);
    EXPECT_STREQ(r.glow.texture->get_name(), "/procedural/glow.tobj");
    EXPECT_TRUE(r.glow.texture->has(CI_HW_KEEP));
    EXPECT_TRUE(r.glow_material);
    for (render_target_t* cube : {&r.vehicle_cube, &r.generic_cube, &r.water_cube}) {
        ASSERT_TRUE(cube->texture) << m_messages.all();
        EXPECT_NE(cube->drawable, nullptr);
    }
    EXPECT_STREQ(r.water_cube.texture->get_name(), "/procedural/water_env.tobj");
    ASSERT_TRUE(r.vehicle_reflection && r.generic_reflection && r.water_reflection);

    ASSERT_TRUE(game_vars::g_reflection.set("1"));
    // Setting the variable changes nothing by itself; this call points each reflection at the
    // texture of its cube.
    proc->apply_reflection_setting();
    EXPECT_EQ(r.vehicle_reflection->resolve_alias(), r.vehicle_cube.texture.get());
    EXPECT_EQ(r.generic_reflection->resolve_alias(), r.generic_cube.texture.get());
    EXPECT_EQ(r.water_reflection->resolve_alias(), r.water_cube.texture.get());

    ASSERT_TRUE(game_vars::g_reflection.set("0"));
    proc->apply_reflection_setting();
    for (c_item_ptr_t* reflection : {&r.vehicle_reflection, &r.generic_reflection, &r.water_reflection}) {
        // Without an alias an item resolves to itself, so the reflection shows its own file again.
        EXPECT_EQ((*reflection)->resolve_alias(), reflection->get());
        EXPECT_FALSE((*reflection)->has(CI_ALIAS));
    }

    // g_reflection is still 0 here. The environment map needs the water cube alone, so the other
    // two reflections must stay without an alias.
    proc->set_environment_map(true);
    EXPECT_EQ(r.water_reflection->resolve_alias(), r.water_cube.texture.get());
    EXPECT_FALSE(r.vehicle_reflection->has(CI_ALIAS));
    EXPECT_FALSE(r.generic_reflection->has(CI_ALIAS));
    proc->set_environment_map(false);
    EXPECT_FALSE(r.water_reflection->has(CI_ALIAS));
}

TEST_F(game_screen_test_t, the_editor_detaches_the_reflections_and_the_environment_map)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    game_render_resources_t& r = proc->render_resources;
    ASSERT_TRUE(r.vehicle_reflection && r.generic_reflection && r.water_reflection) << m_messages.all();
    ASSERT_TRUE(game_vars::g_reflection.set("1"));
    proc->apply_reflection_setting();
    // Makes sure there is an alias to lose; without it the checks at the end would pass even if
    // the editor did nothing.
    ASSERT_TRUE(r.water_reflection->has(CI_ALIAS));
    _cmd_execute(string("edit"), CMD_IMMEDIATE);
    // The switch to the editor may take some frames. The loop allows four and stops as soon as the
    // mode is reached, and the ASSERT after it reports when it was not.
    for (int i = 0; i < 4 && proc->controller_mode != CONTROLLER_MODE_EDITOR; ++i)
        host_frame();
    ASSERT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_EDITOR)) << m_messages.all();
    for (c_item_ptr_t* reflection : {&r.vehicle_reflection, &r.generic_reflection, &r.water_reflection})
        EXPECT_FALSE((*reflection)->has(CI_ALIAS));
    game_vars::g_reflection.set("0");
}

TEST_F(game_screen_test_t, a_device_without_cube_maps_gets_the_glow_alone_and_the_reflections_show_their_files)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    morva_test::call_log_t log;
    morva_test::recording_device_t device("recording", &log);
    bool cube_maps = true;
    ASSERT_FALSE(device.context.get_attribute(1, &cube_maps)) << "the recording context has no cube maps";

    // Separate from the game's own resources, which stay whole and lend a cube below. Declared
    // after the device, so it is destroyed before it.
    game_render_resources_t resources;
    resources.create_targets(&device, &device.context);
    EXPECT_TRUE(resources.glow.texture);
    EXPECT_NE(resources.glow.drawable, nullptr);
    // A missing cube leaves both its texture and its drawable empty, so nothing half made is left
    // behind.
    for (render_target_t* cube : {&resources.vehicle_cube, &resources.generic_cube, &resources.water_cube}) {
        EXPECT_FALSE(cube->texture);
        EXPECT_EQ(cube->drawable, nullptr);
    }
    resources.obtain_reflections();
    // This set has no cube of its own, so an alias to the game's cube is set by hand to give
    // set_reflections something to clear.
    resources.water_reflection->set_alias(proc->render_resources.water_cube.texture.get());
    resources.set_reflections(false);
    EXPECT_FALSE(resources.water_reflection->has(CI_ALIAS)) << "no cube: the alias is cleared";
    // The reflections go first, as they may refer to the textures of the targets.
    resources.release_reflections();
    resources.release_targets();
    EXPECT_FALSE(resources.glow.texture);
    EXPECT_EQ(resources.glow.drawable, nullptr);
}

TEST_F(game_screen_test_t, a_glow_drawable_that_fails_is_reported_and_the_mode_stays)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    oswindow_t* window = oswindow_get_window(OSWINDOW_MAIN);
    ASSERT_NE(window, nullptr);
    // A shared drawable must fit the window: 256 pixels do not fit into 200.
    oswindow_set_properties(window, 200, 200);
    // Makes the targets of the running game anew in the small window. Each is tried by itself: the
    // glow and the vehicle cube fail, yet the water cube is still made.
    proc->render_resources.create_targets(proc->device, proc->context);
    EXPECT_TRUE(m_messages.has("[game_proc] Glow drawable creation failed.")) << m_messages.all();
    EXPECT_TRUE(m_messages.has("[game_proc] Vehicle reflection cube creation failed."));
    EXPECT_FALSE(m_messages.has("[game_proc] Water reflection cube creation failed."));
    EXPECT_FALSE(proc->render_resources.glow.texture);
    // The material shows the glow texture, so it must not be there without it.
    EXPECT_FALSE(proc->render_resources.glow_material);
    EXPECT_TRUE(proc->render_resources.water_cube.texture);
    EXPECT_NE(proc->device, nullptr);
    // A failed target must not touch the display mode, which keeps its width of 640 although the
    // window is 200 wide now.
    EXPECT_EQ(proc->mode.width, 640u);
    EXPECT_TRUE(gfx_is_active());
    // The window gets the size of the mode again before the next frame is drawn.
    oswindow_set_properties(window, 640, 480);
    host_frame();
    EXPECT_EQ(proc->state, uint32_t(VPROCESS_RUNNING));
}

TEST_F(game_screen_test_t, the_default_view_covers_the_surface_and_a_freeze_and_thaw_bring_the_targets_back)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->view.rect.left, 0.0f);
    EXPECT_EQ(proc->view.rect.right, 640.0f);
    // The rectangle counts upwards from the lower edge, so top is 480 and bottom is 0.
    EXPECT_EQ(proc->view.rect.top, 480.0f);
    EXPECT_EQ(proc->view.rect.bottom, 0.0f);
    EXPECT_EQ(proc->view.near_plane, 1.0f);
    EXPECT_EQ(proc->view.far_plane, 1600.0f);
    EXPECT_EQ(proc->view.fov, 57.0f);
    EXPECT_EQ(proc->view.mirrored, 0);
    // Moved away from the default of 57, so that the check after the thaw can tell a view that was
    // set up again from one that was kept.
    proc->set_view_fov(60.0f);
    EXPECT_EQ(proc->view.fov, 60.0f);
    EXPECT_EQ(proc->render_path, 5) << "the default of r_path, which llvmpipe offers";

    proc->freeze_gfx2();
    // The resources object belongs to the process and stays through the freeze; only what it holds
    // is released, so this reference can be used after the thaw too.
    game_render_resources_t& r = proc->render_resources;
    EXPECT_FALSE(r.glow.texture);
    EXPECT_FALSE(r.water_cube.texture);
    EXPECT_FALSE(r.vehicle_reflection);
    EXPECT_EQ(proc->device, nullptr);

    // The process still knows its mode after the freeze, so the same one is asked for again.
    ASSERT_TRUE(proc->thaw_gfx2(proc->mode)) << m_messages.all();
    EXPECT_TRUE(r.glow.texture);
    EXPECT_NE(r.glow.drawable, nullptr);
    EXPECT_TRUE(r.vehicle_cube.texture);
    EXPECT_TRUE(r.water_cube.texture);
    ASSERT_TRUE(r.vehicle_reflection);
    // A new reflection item gets its alias during the thaw, without a call to
    // apply_reflection_setting from here.
    EXPECT_EQ(r.vehicle_reflection->resolve_alias(), r.vehicle_cube.texture.get()) << "g_reflection is 1";
    EXPECT_EQ(proc->view.fov, 57.0f);
    EXPECT_FLOAT_EQ(proc->aspect, 640.0f / 480.0f);
    host_frame();
    EXPECT_EQ(proc->state, uint32_t(VPROCESS_RUNNING));
}

}  // namespace
