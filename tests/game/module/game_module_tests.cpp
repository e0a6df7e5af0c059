// game module tests: registration order, the guard and "mm", unregistration, the execute codes, the translator and the language cvars
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/commands/game_cvars.h"
#include "game/module/game_dl_ops.h"
#include "game/module/game_guard.h"
#include "game/scene/water_noise_texture.h"
#include "game/module/game_localisation.h"
#include "game/models/model_desc.h"
#include "game/models/model_resource.h"
#include "game/render/debug_lines.h"
#include "game/scene/dry_effect.h"
#include "game/scene/dynamic_texture.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/module/game_host_test.h"
#include "tests/mvshared/render/recording_context.h"
#include "tools/modelc/model_writer.h"

using namespace morva;

namespace {

// Registration order: the profile units' cvar, the 31 game cvars, then the console's two.
const std::vector<std::string> CVAR_ORDER = {
    "p_profile_draws",
    "r_driver", "r_device", "r_mode", "r_fullscreen", "r_path", "r_gamma", "g_fps", "g_texture_usage_stats",
    "g_colbox", "g_lang", "g_flyspeed", "g_atrans", "g_points", "g_show_map", "g_mph", "g_reflection", "g_quality",
    "g_clock_24", "g_subtitles", "g_joy_axis_steer", "g_joy_axis_steer_dz", "g_joy_axis_steer_sens",
    "g_joy_axis_combine", "g_joy_axis_ff", "g_joy_axis_throttle", "g_joy_axis_throttle_dz", "g_joy_ff_gain",
    "g_joy_axis_brake", "g_joy_axis_brake_dz", "g_steering_func_param", "g_developer",
    "g_console", "g_minicon"};
// The expected registration order, and also the filter of registered_commands: a command that is
// not listed here is skipped there and does not fail the comparison.
const std::vector<std::string> COMMAND_ORDER = {
    "quit", "map", "preview", "exit", "edit", "pause", "screenshot", "save", "g_mode", "g_path", "g_ui_recache",
    "cheat", "profiler", "warp"};

bool listed(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

// The registries list the newest first.
std::vector<std::string> registered_cvars()
{
    // Inserting at the front turns the newest-first list back into registration order: C, B, A
    // becomes A, B, C. Cvars outside CVAR_ORDER, such as fx_flat_factor, are passed over.
    std::vector<std::string> names;
    for (cvar_t* cvar = cvar_get_list(); cvar; cvar = cvar->next)
        if (listed(CVAR_ORDER, cvar->name))
            names.insert(names.begin(), cvar->name);
    return names;
}

std::vector<std::string> registered_commands()
{
    // Reversed and filtered in the same way as the cvars, so the result can be compared directly
    // with COMMAND_ORDER.
    std::vector<std::string> names;
    for (cmd_t* cmd = cmd_get_list(); cmd; cmd = cmd->next)
        if (listed(COMMAND_ORDER, cmd->name))
            names.insert(names.begin(), cmd->name);
    return names;
}

// A render context whose size a test chooses, handed out by the font size callback.
struct sized_context_t : recording_context_t {
    // The context is one static object shared by the tests, so a changed height lasts until it is
    // set back.
    int32_t height = 768;
    void get_size(int32_t* w, int32_t* h) override
    {
        *w = 1024;
        *h = height;
    }
};
sized_context_t sized_context;
r_context_t* sized_context_for(int32_t index)
{
    // Any index but 1 gets null, so a caller that asks for another one finds no context.
    return index == 1 ? &sized_context : nullptr;
}

int32_t other_quit(const cmd_fn_param_t&)
{
    return CMD_DONE;
}

// A procedural texture that keeps the times it was renewed for.
struct timed_texture_t : dynamic_texture_t {
    std::vector<float> times;
    void update(float time) override { times.push_back(time); }
};

// The model loaders the host's manager lists.
std::vector<std::string> model_loaders(mm_manager_t& manager)
{
    // Kept in the manager's order and with repeats, so a loader registered twice or in another
    // order fails the comparison with the expected list.
    std::vector<std::string> found;
    for (unsigned i = 0; i < manager.loader_count(); ++i) {
        const std::string extension = manager.loader_at(i)->get_extension();
        if (extension == ".zmd" || extension == ".zmg" || extension == ".zma")
            found.push_back(extension);
    }
    return found;
}

bool has_loader(mm_manager_t& manager, const std::string& extension)
{
    for (unsigned i = 0; i < manager.loader_count(); ++i)
        if (manager.loader_at(i)->get_extension() == extension)
            return true;
    return false;
}

class game_module_test_t : public game_host_test_t {
protected:
    void SetUp() override
    {
        game_host_test_t::SetUp();
        // A default unit system of the test's, so that the names of units can be looked up
        // after the game library has let go of its own use.
        common_create_usystem();
    }
    void TearDown() override
    {
        // The base goes first because it unregisters the game library, which must still find the
        // default unit system that SetUp made after the base.
        game_host_test_t::TearDown();
        common_destroy_usystem();
    }
};

// One registration is checked from several sides: the guard process, the unit classes, both
// registries in order, and the translator.
TEST_F(game_module_test_t, registration_adds_the_guard_the_template_manager_and_the_bindings_in_order)
{
    register_game();
    game_guard_proc_t* guard = game_guard_proc_t::get();
    ASSERT_NE(guard, nullptr);
    EXPECT_STREQ(guard->name, "__dl_guard");
    EXPECT_EQ(guard->priority, 1000);
    // Looking the guard up by its pid shows that it is in the host's process table, not merely
    // reachable through the library's own pointer.
    EXPECT_EQ(process_pid_get(int32_t(guard->pid)), guard);
    EXPECT_NE(unit_system_t::find_unit(string("ui.template.manager")), nullptr);
    for (const char* widget : {"ui::text", "ui::portal", "ui::slider_common"})
        EXPECT_NE(unit_system_t::get_default()->get_bank().get_descriptor(string(widget)), nullptr) << widget;
    EXPECT_EQ(registered_cvars(), CVAR_ORDER);
    EXPECT_EQ(registered_commands(), COMMAND_ORDER);
    for (const std::string& name : COMMAND_ORDER)
        EXPECT_EQ(cmd_get(string(name.c_str()))->queue_id, 1u) << name;
    EXPECT_EQ(cvar_get("p_profile_draws")->stored, 0);
    EXPECT_STREQ(cvar_get("r_mode")->get_text(), "1024x768x32x0");
    // No language file exists here, so the key without its marks comes back. The engine's default
    // translator would give an empty text, so this also shows that the library's translator is
    // installed.
    EXPECT_STREQ(lcl_translate("@@missing_key@@"), "missing_key");
}

// The host's records are registered before the library, which brings the same two names. Comparing
// addresses, not values, proves that a lookup still finds the host's record, both while the
// library is registered and after it has gone.
TEST_F(game_module_test_t, a_name_the_host_already_has_keeps_its_record_before_and_after_the_library)
{
    cvar_t own_fps = {"g_fps", "7", CVAR_INT, nullptr, 1, 0};
    _cvar_register_variable(&own_fps, false);
    cmd_t own_quit("quit", other_quit);
    _cmd_register_command(&own_quit, CMD_IMMEDIATE);

    register_game();
    EXPECT_EQ(cvar_get("g_fps"), &own_fps);
    EXPECT_EQ(cmd_get(string("quit")), &own_quit);
    EXPECT_EQ(cmd_get(string("quit"))->queue_id, CMD_IMMEDIATE);

    unregister_game();
    EXPECT_EQ(cvar_get("g_fps"), &own_fps);
    EXPECT_EQ(own_fps.master, nullptr) << "the record must not forward into a library that is gone";
    EXPECT_STREQ(own_fps.get_text(), "7");
    EXPECT_EQ(cmd_get(string("quit")), &own_quit);
    // Both records are locals of this test, so they must leave the registries before the function
    // returns, or the lists would keep pointers into a dead stack frame.
    cmd_unregister_command(&own_quit);
    cvar_unregister_variable(&own_fps);
}

// Both processes are told to end at once, then frames are run one at a time. Before each frame in
// which the guard still exists, "mm" must not have finished, because the guard still has resources
// to give back to it.
TEST_F(game_module_test_t, mm_cannot_pass_its_last_state_before_the_guards_last_state)
{
    register_game();
    mm_proc_t* mm = mm_process();
    ASSERT_NE(mm, nullptr);
    process_terminate_all();
    unsigned frames = 0;
    // The limit of 50 keeps a stuck guard from hanging the test; the check after the loop then
    // reports it.
    while (game_guard_proc_t::get() && frames < 50) {
        EXPECT_NE(mm->state, uint32_t(VPROCESS_FINISHED)) << "frame " << frames;
        host_frame();
        ++frames;
    }
    EXPECT_EQ(game_guard_proc_t::get(), nullptr);
    // At least three frames show that the ending is spread over several frames and that the check
    // inside the loop really ran.
    EXPECT_GE(frames, 3u);
    ASSERT_EQ(mm_process(), mm);
    // The guard's hold on "mm" must be given back by now, or "mm" could not finish either.
    EXPECT_EQ(mm->hold_count, 0);
    EXPECT_FALSE(m_messages.has("does not exist")) << m_messages.all();
    unregister_game();
}

// The same name lists that checked the registration are used here, so a name added to either list
// is checked for removal too.
TEST_F(game_module_test_t, unregistration_removes_every_cvar_command_and_the_template_manager)
{
    register_game();
    unregister_game();
    for (const std::string& name : CVAR_ORDER)
        EXPECT_EQ(cvar_get(name.c_str()), nullptr) << name;
    for (const std::string& name : COMMAND_ORDER)
        EXPECT_EQ(cmd_get(string(name.c_str())), nullptr) << name;
    EXPECT_EQ(unit_system_t::find_unit(string("ui.template.manager")), nullptr);
    EXPECT_EQ(unit_system_t::get_default()->get_bank().get_descriptor(string("ui::text")), nullptr);
    // The translator went with the guard: keys translate to the engine's default again.
    lcl_api_request();
    // The empty text tells the two translators apart: with the library's translator in place, an
    // unknown key would come back as its own name, "ui_ok".
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "");
    lcl_api_release();
}

// The same key has a different text in each language, so the translation shows which file is
// loaded at each step.
TEST_F(game_module_test_t, code_1_loads_english_whatever_the_language_and_other_codes_are_refused)
{
    put_file("script/en/local.def", "def translate { ui_ok:\"OK\" }");
    put_file("script/de/local.def", "def translate { ui_ok:\"Gut\" }");
    register_game();
    // Setting the cvar loads the language at once; no frame or further call is needed before the
    // next line sees the German text.
    ASSERT_TRUE(game_vars::g_lang.set("de"));
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "Gut");

    void* host = dll_handle(nullptr);
    // The last argument carries the font size callback as a plain pointer, hence the cast.
    EXPECT_TRUE(game_dl_ops().dl_execute(host, nullptr, 1, reinterpret_cast<void*>(&sized_context_for)));
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "OK");
    // Code 1 replaces the loaded texts but leaves the cvar alone, so from here on g_lang says "de"
    // while the English texts are in use.
    EXPECT_STREQ(game_vars::g_lang.get_text(), "de");
    // Called on the module object itself: through the host a refused execute unloads the
    // library while its guard still runs.
    EXPECT_FALSE(game_dl_ops().dl_execute(host, nullptr, 7, nullptr));
    EXPECT_FALSE(game_dl_ops().dl_execute(host, nullptr, 2, nullptr));
}

// The library's functions are called directly, without register_game, so neither a guard nor a
// game process exists and the font size comes from the source chosen here.
TEST_F(game_module_test_t, the_translator_chooses_font_keys_by_height_and_falls_back_to_the_key)
{
    put_file("script/en/local.def",
             "def translate {\n"
             "  __fnt_a_480:\"f480\" __fnt_a_600:\"f600\" __fnt_a_768:\"f768\" __fnt_a_1024:\"f1024\"\n"
             "  __other:\"under\" plain:\"text\" empty:\"\"\n"
             "}\n");
    ASSERT_TRUE(load_localisation("en")) << m_messages.all();
    // Without a game process or a callback the screen is 1024 x 768.
    EXPECT_STREQ(game_translate("__fnt_a"), "f768");

    set_font_size_source(FONT_SIZE_CALLBACK, sized_context_for);
    // The rows sit on both sides of the limits. The largest size not above the height is taken,
    // and 480 serves everything below 600: 599 gives f480, 600 and 767 give f600, 768 gives f768,
    // and 1200 stays at f1024.
    const struct {
        int32_t height;
        const char* expected;
    } heights[] = {{599, "f480"}, {600, "f600"}, {767, "f600"}, {768, "f768"}, {1024, "f1024"}, {1200, "f1024"}};
    for (const auto& row : heights) {
        sized_context.height = row.height;
        EXPECT_STREQ(game_translate("__fnt_a"), row.expected) << row.height;
        // The prefix in capitals must find the same font key.
        EXPECT_STREQ(game_translate("__FNT_a"), row.expected) << row.height;
    }
    // The context outlives this test, so its height goes back to the default for later ones.
    sized_context.height = 768;
    // Two leading underscores alone do not make a font key: this one has no "fnt" after them and
    // is looked up as it stands, without a size added.
    EXPECT_STREQ(game_translate("__other"), "under");
    EXPECT_STREQ(game_translate("plain"), "text");
    // An entry with an empty text counts as missing, so the key is returned, just as for "absent"
    // below.
    EXPECT_STREQ(game_translate("empty"), "empty");
    EXPECT_STREQ(game_translate("absent"), "absent");
    // 5 + 295 characters make 300, the same length as the plain key below. EXPECT_EQ on char
    // pointers compares addresses, so these two checks demand the caller's own pointer back, not
    // an equal copy.
    const std::string long_key = "__fnt" + std::string(295, 'x');
    EXPECT_EQ(game_translate(long_key.c_str()), long_key.c_str());
    const std::string long_plain(300, 'p');
    EXPECT_EQ(game_translate(long_plain.c_str()), long_plain.c_str());

    // A failed load does not keep the previous language: the English pool is gone, and "plain",
    // which gave "text" above, now gives itself.
    EXPECT_FALSE(load_localisation("fr"));
    EXPECT_EQ(localisation_pool(), nullptr);
    EXPECT_STREQ(game_translate("plain"), "plain");
}

TEST_F(game_module_test_t, g_mph_sets_the_speed_unit_and_g_lang_takes_only_plain_names)
{
    put_file("script/en/local.def", "def translate { ui_ok:\"OK\" }");
    register_game();
    // The factor turns kilometres into miles or leaves them: 100 km/h is shown as 100 with "0" and
    // as about 62.1 with "1".
    ASSERT_TRUE(game_vars::g_mph.set("0"));
    EXPECT_EQ(speed_unit_factor, 1.0f);
    ASSERT_TRUE(game_vars::g_mph.set("1"));
    EXPECT_EQ(speed_unit_factor, 0.6213712f);
    EXPECT_EQ(cvar_get_int("g_mph"), 1);
    // An unknown name reads as 0, the same as a cvar set to "0", so a 0 from this call does not
    // prove that the cvar exists.
    EXPECT_EQ(cvar_get_int("no_such_cvar"), 0);

    ASSERT_TRUE(game_vars::g_lang.set("en"));
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "OK");
    // A plain name without a file is accepted: the set succeeds, the old texts go, and keys
    // translate to themselves.
    ASSERT_TRUE(game_vars::g_lang.set("xx"));
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "ui_ok");
    // The name becomes a folder in script/<name>/local.def, so "../en" would lead out of the
    // script folder. The refused set changes nothing: the cvar still says "xx" and no texts are
    // loaded.
    EXPECT_FALSE(game_vars::g_lang.set("../en"));
    EXPECT_TRUE(m_messages.has("Refusing the language '../en'")) << m_messages.all();
    EXPECT_STREQ(game_vars::g_lang.get_text(), "xx");
    EXPECT_STREQ(lcl_translate("@@ui_ok@@"), "ui_ok");

    // Registered again without a configuration, the cvar holds its default "1" and the
    // speeds shown count in miles, as the display's "mph" says.
    ASSERT_TRUE(game_vars::g_mph.set("0"));
    unregister_game();
    register_game();
    EXPECT_EQ(cvar_get_int("g_mph"), 1);
    // The factor was 1.0 when the library was unregistered, so this value must come from the new
    // registration applying the default, not from an earlier set.
    EXPECT_EQ(speed_unit_factor, 0.6213712f);
}

// The first half lists what the guard has set up, the middle watches it run for three frames, and
// the end checks that the same things are gone after unregistration.
TEST_F(game_module_test_t, the_guard_sets_up_models_effects_and_debug_lines_runs_the_textures_and_gives_all_back)
{
    register_game();
    game_guard_proc_t* guard = game_guard_proc_t::get();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(model_loaders(manager()), (std::vector<std::string>{".zmd", ".zmg", ".zma"}));
    EXPECT_TRUE(has_loader(manager(), ".btr"));
    // Comparing the descriptor's address shows that the name leads to the library's own class, not
    // to another one registered as "dry".
    EXPECT_EQ(get_engine_ubank()->get_descriptor(string("dry")), &dry_u::unit_descriptor);
    EXPECT_NE(unit_system_t::get_default()->find_unit_type(string("model_template")), nullptr);
    EXPECT_NE(cvar_get("fx_flat_factor"), nullptr);
    EXPECT_EQ(shaderlib_queue_count(), SHADERLIB_QUEUES);
    // The shader library must lock through the game's own functions, so that its locks count as
    // holds on the library.
    EXPECT_EQ(shaderlib_lock_callback(), &game_lock);
    EXPECT_EQ(shaderlib_unlock_callback(), &game_unlock);
    EXPECT_NE(debug_lines_get(), nullptr);
    // The water surface's normal map is the library's first renewed texture.
    ASSERT_EQ(shaderlib_dynamic_texture_count(), 1u);
    ASSERT_NE(guard->water_texture, nullptr);
    EXPECT_EQ(shaderlib_dynamic_texture(0), guard->water_texture);
    EXPECT_STREQ(guard->water_texture->texture_item()->get_name(), "/procedural/water_noise.tobj");

    // The running guard renews the procedural textures by its clock.
    timed_texture_t texture;
    ASSERT_TRUE(shaderlib_add_dynamic_texture(&texture));
    // The host's clock counts whole milliseconds.
    for (int frame = 0; frame < 3; ++frame) {
        // Without the pause two frames could fall into the same millisecond and get equal times,
        // and the strict comparisons below would fail now and then.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host_frame();
    }
    ASSERT_EQ(texture.times.size(), 3u);
    EXPECT_LT(texture.times[0], texture.times[1]);
    EXPECT_LT(texture.times[1], texture.times[2]);
    // The guard keeps its time in its own type and hands it on as a float, so the same narrowing
    // is needed for an exact match.
    EXPECT_EQ(texture.times[2], float(guard->accumulated_time));
    // The texture is a local of this test, so it is taken out before the guard ends; the count of
    // 0 below then speaks for the guard's own texture.
    shaderlib_remove_dynamic_texture(&texture);

    unregister_game();
    EXPECT_EQ(shaderlib_dynamic_texture_count(), 0u);
    EXPECT_TRUE(model_loaders(manager()).empty());
    EXPECT_FALSE(has_loader(manager(), ".btr"));
    EXPECT_EQ(cvar_get("fx_flat_factor"), nullptr);
    EXPECT_EQ(shaderlib_queue_count(), 0u);
    EXPECT_EQ(debug_lines_get(), nullptr);
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[shaderlib]")) << m_messages.all();
}

// A bound model holds the guard, and the manager's cache keeps the model bound after its last user
// has gone. The guard must therefore free the model while it ends, or it would wait for a hold
// that nobody gives back.
TEST_F(game_module_test_t, a_model_left_in_the_cache_holds_the_guard_until_the_ending_guard_frees_it)
{
    // A one-box model written by the model compiler's writer.
    modelc::model_t model;
    // One slot needs one material in each look, which the single path in the next line provides.
    model.slots = 1;
    model.looks.push_back({"default", {"/material/box.mat"}, {}});
    model.variants.push_back({"default", {}});
    modelc::part_t body;
    body.name = "body";
    modelc::piece_t piece;
    modelc::add_box(&piece, {1, 1, 1}, false, {}, {1, 1});
    body.pieces.push_back(piece);
    model.parts.push_back(body);
    std::string descriptor, geometry, reason;
    ASSERT_TRUE(modelc::write_descriptor(model, &descriptor, &reason)) << reason;
    ASSERT_TRUE(modelc::write_geometry(model, &geometry, &reason)) << reason;
    put_file("model/box.zmd", descriptor);
    put_file("model/box.zmg", geometry);

    register_game();
    game_guard_proc_t* guard = game_guard_proc_t::get();
    ASSERT_NE(guard, nullptr);
    // Taken before the model is loaded, so the checks below measure the model's hold apart from
    // those the guard already has.
    const int32_t holds = guard->hold_count;
    {
        // The tie lives only in this block; at the closing brace its reference is dropped, but the
        // cached descriptor stays.
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string("/model/box.zmd"));
        ASSERT_TRUE(desc) << m_messages.all();
        EXPECT_GT(guard->hold_count, holds);
    }
    // Nobody references the descriptor, but the manager keeps it, bound and holding.
    EXPECT_GT(guard->hold_count, holds);
    // The library alone is let go while "mm" runs on: the guard frees the model itself.
    guard->shutdown(false);
    for (int frame = 0; frame < 20 && game_guard_proc_t::get(); ++frame)
        host_frame();
    EXPECT_EQ(game_guard_proc_t::get(), nullptr);
    // The cache entry itself must be gone, not just the hold.
    EXPECT_EQ(manager().find(string("/model/box.zmd")), nullptr);
    // With "mm" still running, the model cannot have been freed by the manager's own ending, which
    // leaves the guard.
    EXPECT_EQ(mm_process()->state, uint32_t(VPROCESS_RUNNING));
    unregister_game();
}

}  // namespace
