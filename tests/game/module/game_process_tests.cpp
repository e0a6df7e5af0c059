// game process tests on a display: the start-up on test data with the OpenGL driver, mods, substances, frames and the shutdown
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/game_proc.h"
#include "game/module/game_dl_ops.h"
#include "game/scene/scene.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/substance/substance_db.h"
#include "mvcore/timers/timers.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/module/game_display_test.h"
#include "tools/qvz/zip_writer.h"

using namespace morva;

namespace {

// The host's wall clock while a test needs a frame's time: every reading 20 ms after the one
// before, from the clock's reading when it is set, so every frame counts time however fast
// or slow the machine draws it. The system's clock is back when it goes.
uint64_t stepped_usec = 0;
// The clock moves on with the read itself, not with the frame, so two reads inside one frame also
// lie 20 ms apart: set at 1000000, it answers 1020000, then 1040000.
uint64_t read_stepped_usec()
{
    return stepped_usec += 20000;
}

// Works for the scope it stands in, so an assertion that leaves a test early still gives the clock
// back. Copies are deleted because the first one destroyed would drop the stepped source while the
// other still counted on it.
struct stepped_clock_t {
    stepped_clock_t()
    {
        // Has to come before tmr_set_sources: the start value is read from the clock that ran
        // until now, so time goes on from there instead of from whatever an earlier use left in
        // stepped_usec.
        stepped_usec = tmr_read();
        tmr_set_sources(read_stepped_usec, nullptr);
    }
    ~stepped_clock_t() { tmr_set_sources(nullptr, nullptr); }
    stepped_clock_t(const stepped_clock_t&) = delete;
    stepped_clock_t& operator=(const stepped_clock_t&) = delete;
};

// The centre pixel of the last frame captured.
uint8_t centre[3] = {};
// Handed to gfx_screen_capture as its callback. It copies the three bytes out, so the tests never
// hold on to the image itself.
void capture_centre(const hbmp_t* image)
{
    const uint8_t* pixels = static_cast<const uint8_t*>(image->data);
    // Counts on rows packed without padding, three bytes a pixel. At 640x480 this is (240 * 640 +
    // 320) * 3 = 461760. The cast comes first so that the whole product is computed as size_t.
    const size_t at = (size_t(image->height / 2) * image->width + image->width / 2) * 3;
    for (int i = 0; i < 3; ++i)
        centre[i] = pixels[at + i];
}

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<qvz::zip_record_t> records;
    for (const auto& [name, data] : files) {
        qvz::zip_record_t record;
        record.name = name;
        record.data = data;
        records.push_back(record);
    }
    std::string bytes, reason;
    // A failed build is reported with its reason but does not stop the test, so a later mount
    // failure may only be the result of this one.
    EXPECT_TRUE(qvz::build_zip(records, &bytes, &reason)) << reason;
    return bytes;
}

// The game's host on a display; the command line can be set as the program's words.
class game_process_test_t : public game_display_test_t {
protected:
    // The base class tears down while the test's own words are still set; only then is the line
    // cut back to the bare program name, so that a "-map" or "-edit" does not reach the next test.
    void TearDown() override
    {
        game_display_test_t::TearDown();
        command_line({});
    }

    // The program's words after its name.
    void command_line(std::vector<const char*> words)
    {
        // Stands where argv[0] would, so the given words begin at index 1: {"-map", "town"} is
        // passed on as three words. Only pointers are stored, so the texts must outlive their use;
        // the callers give literals.
        m_words = {"morvane"};
        m_words.insert(m_words.end(), words.begin(), words.end());
        cdl_init(int(m_words.size()), m_words.data());
    }

    std::string read_union(const char* path) const
    {
        // Opens through the mounted file systems, not by a native path, so the text comes from
        // whichever mount wins for that name. A file that does not open gives "<missing>", which
        // fails a comparison readably.
        auto_ptr_t<file_t> file(fs_open(string(path), FS_REALM_UFS));
        if (!file)
            return "<missing>";
        std::string text(size_t(file->size()), '\0');
        file->read(text.data(), uint32_t(text.size()));
        return text;
    }

    // A member rather than a local, so the pointer array given to cdl_init stays in place after
    // command_line returns.
    std::vector<const char*> m_words;
};

TEST_F(game_process_test_t, the_start_up_names_the_game_makes_the_home_folders_and_the_shutdown_writes_the_config)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr) << m_messages.all();
    EXPECT_TRUE(m_messages.has("Morva init ver.1.02\t(rev. 19323)", message_t::MESSAGE)) << m_messages.all();
    EXPECT_STREQ(proc->title.c_str(), "Morva");
    for (const char* folder : {"screenshot", "save", "mod", "music"})
        EXPECT_TRUE(exists(home(folder))) << folder;
    ASSERT_NE(oswindow_get_window(OSWINDOW_MAIN), nullptr);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN)->width, 640);
    EXPECT_FLOAT_EQ(proc->aspect, 640.0f / 480.0f);
    EXPECT_TRUE(gfx_is_active());
    // Without command words the start-up queues "exit". It is checked before any frame is run, as
    // a frame takes the command off the queue.
    EXPECT_EQ(proc->command_queue.peek(), string("exit"));
    EXPECT_FALSE(proc->has_mods());
    EXPECT_TRUE(scene_is_set_up());
    EXPECT_NE(scene_sun_light(), nullptr);

    // The order matters: the scene's end and the config file can only be checked once the
    // processes have been told to end and the host has run until they are gone.
    process_terminate_all();
    run_until_empty();
    EXPECT_FALSE(scene_is_set_up());
    const std::string config = read_native(home("config.cfg"));
    EXPECT_NE(config.find("uset r_mode \"640x480x32x0\""), std::string::npos) << config;
    EXPECT_NE(config.find("uset g_lang \"en\""), std::string::npos) << config;
    EXPECT_EQ(config.find("p_profile_draws"), std::string::npos) << config;
}

TEST_F(game_process_test_t, mods_are_mounted_by_name_from_priority_100_and_log_what_they_override)
{
    put_file("data.txt", "base");
    // Made in this order; the folder lists them in no fixed order.
    put_file("Morva/mod/b.qvz", zip_of({{"x.txt", "from b"}}));
    // Both archives hold x.txt, but only this one holds data.txt, which the base data has too.
    // That gives one override of the base by a mod and one of a mod by a mod.
    put_file("Morva/mod/a.qvz", zip_of({{"x.txt", "from a"}, {"data.txt", "from a"}}));
    put_file("Morva/mod/notes.txt", "not an archive");
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    EXPECT_TRUE(proc->has_mods());
    ASSERT_EQ(proc->mod_mounts.count(), 2u);

    std::vector<std::string> tried;
    // Keeps the paths in the order of the log, which is the order of mounting. The cut falls after
    // the first ": ", leaving the bare path to compare.
    for (const auto& entry : m_messages.entries)
        if (entry.text.find("Trying to mount MOD archive: ") != std::string::npos)
            tried.push_back(entry.text.substr(entry.text.find(": ") + 2));
    ASSERT_EQ(tried.size(), 2u) << m_messages.all();
    EXPECT_EQ(tried[0], home("mod/a.qvz"));
    EXPECT_EQ(tried[1], home("mod/b.qvz"));
    EXPECT_TRUE(m_messages.has("MOD (" + home("mod/a.qvz") + ") overrides '/data.txt'", message_t::MESSAGE));
    EXPECT_TRUE(m_messages.has("MOD (" + home("mod/b.qvz") + ") overrides '/x.txt'", message_t::MESSAGE));
    // The later mount wins: b comes after a, so its x.txt hides a's, while data.txt is still a's
    // because b has none.
    EXPECT_EQ(read_union("/x.txt"), "from b");
    EXPECT_EQ(read_union("/data.txt"), "from a");
}

TEST_F(game_process_test_t, a_localisation_file_over_one_mebibyte_stops_the_game)
{
    // 2 + 1048576 + 1 = 1048579 bytes, three over the limit. The text is one long comment line, so
    // its size is all that can stop the game.
    put_file("script/en/local.def", "# " + std::string(1024 * 1024, 'x') + "\n");
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    EXPECT_TRUE(m_messages.has("Game data corrupted !")) << m_messages.all();
    EXPECT_NE(proc->state, uint32_t(VPROCESS_RUNNING));
    ASSERT_NE(process_get("mm"), nullptr);
    EXPECT_NE(process_get("mm")->state, uint32_t(VPROCESS_RUNNING));
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), nullptr) << "the start-up ends at the check";
    // Even the default "exit" is absent, so the start-up stopped before it chose a first command.
    EXPECT_TRUE(proc->command_queue.is_empty());
}

TEST_F(game_process_test_t, without_a_documents_folder_the_start_up_goes_on_without_mods)
{
    // Both variables must be changed before start_game, since the start-up looks for the documents
    // folder.
    setenv("HOME", "not-absolute", 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    EXPECT_TRUE(m_messages.has("There is no documents folder")) << m_messages.all();
    EXPECT_FALSE(proc->has_mods());
    EXPECT_EQ(proc->command_queue.peek(), string("exit"));
    EXPECT_FALSE(exists(home("screenshot")));
}

TEST_F(game_process_test_t, the_first_command_comes_from_the_command_line_with_its_word_quoted)
{
    command_line({"-map", "a b", "-log"});
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    // "-log" adds no second command and is not taken as part of the map's name.
    EXPECT_EQ(proc->command_queue.count(), 1u);
    EXPECT_EQ(proc->command_queue.peek(), string("map \"a b\""));

    // A word that starts with a dash is never taken as a name: in {"-map", "-edit"} the "-map" is
    // left without one and passed over, and "-edit" gives the command. "-edit" may stand alone,
    // "-map" may not. A "$" in a name gets a backslash inside the quotes.
    const struct {
        std::vector<const char*> words;
        const char* line;
    } cases[] = {
        {{"-map", "town"}, "map \"town\""},
        {{"-map"}, "exit"},
        {{"-map", "-edit"}, "edit"},
        {{"-edit", "my$map"}, "edit \"my\\$map\""},
        {{}, "exit"},
    };
    // first_command is static and works from the current command line, so each row needs new words
    // but no new start of the game.
    for (const auto& row : cases) {
        command_line(row.words);
        string_dyn_t<> line;
        game_proc_t::first_command(&line);
        EXPECT_STREQ(line.c_str(), row.line);
    }
}

TEST_F(game_process_test_t, substances_with_a_material_definition_get_their_collision_group)
{
    put_file("material/material.db", "0: asphalt\n1: grass\n2: metal\n");
    put_file("def/material/asphalt.def", "def material { col_group:5 }");
    // The file exists and has a col_group, but its definition is not named "material", so metal
    // ends without data just as grass does, which has no file.
    put_file("def/material/metal.def", "def other { col_group:3 }");
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    const int32_t* asphalt = static_cast<const int32_t*>(substance_get_data(substance_name2idx(string("asphalt"))));
    ASSERT_NE(asphalt, nullptr);
    EXPECT_EQ(*asphalt, 5);
    // The substance points into the process's own array, not at a copy. Asphalt has index 0, so
    // its address is that of the array's start.
    EXPECT_EQ(asphalt, proc->substance_groups);
    EXPECT_EQ(substance_get_data(substance_name2idx(string("grass"))), nullptr);
    EXPECT_EQ(substance_get_data(substance_name2idx(string("metal"))), nullptr);
}

TEST_F(game_process_test_t, suspend_counts_hold_the_controllers_update_and_render_and_the_world_shows_grey)
{
    // The editor on an empty map: its update counts its camera's repeat timer down by the
    // frame time, and its render clears to black before it draws the world.
    command_line({"-edit"});
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    host_frame();  // the first command, "edit", opens the editor
    ASSERT_TRUE(unit_is_a(proc->controller.get(), "edit_ctrl")) << m_messages.all();
    auto* editor = static_cast<edit_ctrl_u*>(proc->controller.get());
    edit_camera_u* camera = editor->camera();
    ASSERT_NE(camera, nullptr);
    // Far enough above zero that a few 20 ms frames cannot run it out, so any change in it shows
    // that an update took place.
    camera->repeat_timer = 1000.0f;

    const stepped_clock_t clock;
    // Asked for before the frame it is to catch, and asked for again below for the later frame.
    gfx_screen_capture(capture_centre);
    host_frame();
    EXPECT_LT(camera->repeat_timer, 1000.0f);
    EXPECT_NEAR(centre[0], 0, 8) << "the editor's world, not the idle grey";

    // Each hold is tried and released by itself, so the effects of the two counts are not mixed.
    proc->update_suspend = 1;
    float timer = camera->repeat_timer;
    host_frame();
    EXPECT_EQ(camera->repeat_timer, timer);
    proc->update_suspend = 0;

    proc->render_suspend = 1;
    timer = camera->repeat_timer;
    gfx_screen_capture(capture_centre);
    host_frame();
    EXPECT_LT(camera->repeat_timer, timer) << "updates go on while rendering is held";
    // The earlier capture left a value near 0 in the first channel, so 46 there also proves that
    // the callback ran again.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(centre[i], 46, 1) << i;
    proc->render_suspend = 0;
}

TEST_F(game_process_test_t, alt_and_f4_queue_quit_and_g_fps_writes_a_line_a_frame)
{
    game_proc_t* proc = start_game();
    ASSERT_NE(proc, nullptr);
    // Uses up the first command, "exit"; left in the queue, it would break the check for an empty
    // queue and hide "quit" from the peek.
    host_frame();
    ASSERT_TRUE(game_vars::g_fps.set("1"));
    const size_t before = m_messages.count_of("fps\t/ tc:");
    for (int i = 0; i < 3; ++i)
        host_frame();
    EXPECT_EQ(m_messages.count_of("fps\t/ tc:"), before + 3);
    // The variable is global, so it is put back for the tests that follow.
    game_vars::g_fps.set("0");

    inp_trigger_t* alt = _inp_get_trigger_code(56);
    inp_trigger_t* f4 = _inp_get_trigger_code(62);
    ASSERT_NE(alt, nullptr);
    ASSERT_NE(f4, nullptr);
    // The key states are set directly, with no device event. Alt alone must queue nothing; it
    // stays down while F4 joins it, and only the pair gives "quit".
    alt->down = 1;
    host_frame();
    EXPECT_TRUE(proc->command_queue.is_empty());
    f4->down = 1;
    host_frame();
    EXPECT_EQ(proc->command_queue.peek(), string("quit"));
    // Both keys are let go, as the triggers belong to the input host and not to this test.
    alt->down = 0;
    f4->down = 0;
}

}  // namespace
