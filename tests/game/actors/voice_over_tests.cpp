// voice-over tests: the radio chatter on a window with the menu and subtitle views, driven by the host's impulses, with a definition of one line per table naming it
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor_vo.h"
#include "game/commands/game_cvars.h"
#include "game/management/base_ctrl.h"
#include "game/management/voice_overs.h"
#include "game/management/world_object_units.h"
#include "game/scene/environment.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/inp_host.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dl/dl.h"
#include "tests/game/ui/widgets/widget_fixture.h"
#include "tests/test_paths.h"

using namespace morva;
using widget_test::at;

namespace {

// Every table holds one line naming it: "table <n>" in "t<n>.ogg", 2 s long.
std::string definition_text()
{
    // A table's place in this list is its number, and the tests know a line by that number alone.
    // The order of the entries therefore has to follow the count.
    std::string text = "VktNunit\n{\nvoice_overs : .vo {\n voice_tables: 13\n";
    for (int i = 0; i < 13; ++i)
        text += " voice_tables[" + std::to_string(i) + "]: .t" + std::to_string(i) + "\n";
    text += "}\n";
    // For n = 4 this writes table .t4 with the single line .l4, whose text is "table 4" and whose
    // sound is t4.ogg. A test can so tell the table from the subtitle as well as from the sound
    // file.
    for (int i = 0; i < 13; ++i) {
        const std::string n = std::to_string(i);
        text += "voice_table : .t" + n + " {\n table: 1\n table[0]: .l" + n + "\n}\n";
        text += "voice_data : .l" + n + " {\n text: \"table " + n + "\"\n snd: \"t" + n + ".ogg\"\n len: 2\n}\n";
    }
    return text + "}\n";
}

// The path is relative to the test's own folder; the messages show the same file with a leading
// '/'.
const char* const DEFINITION = "script/en/voice/definition.vkt";

std::string host_file(const std::string& path)
{
    // A file that can't be opened gives an empty text and no error, so the caller notices only
    // when the definition fails to load.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
// A line of 2 s counts as playing for 2.5 s; the reaction follows 1.2 s later.
constexpr float LINE_SECONDS = 2.5f;
// Both are counted from the line's start, so an answer is due 2.5 + 1.2 = 3.7 s after the question
// began.
constexpr float REACTION_SECONDS = 1.2f;

// One line heard: the voice folder ("male1" ...), the table, and when.
struct heard_t {
    std::string voice;
    int table;
    // Seconds on the fixture's clock, which start() sets back to 0.
    float time;
};

// A test presses an impulse and runs frames; update() takes the press and may start a sound unit,
// and collect() then finds the new unit in the sound host's list and notes it in heard. Nothing is
// listened to: a line counts as heard once its unit exists.
class voice_over_test_t : public widget_test::widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // The input host has to be there before press() can look up an impulse, and the sound host
        // before sound_count() can walk its units. TearDown takes them down in the opposite order,
        // after the classes are unregistered.
        inp_setup();
        snd_common_init(plat::dl_program());
        snd_setup();
        bindery_t bindery(BINDERY_REGISTER);
        register_game_cvars(bindery);
        register_world_object_units(bindery);
        register_environment_units(bindery);
        game_vars::g_subtitles.set("1");
        unit_system_t* system = unit_system_t::get_default();
        world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        // The weather questions are answered by the rain and snow of this environment, which the
        // tests set directly.
        world->environment.set(system->create_unit(environment_u::unit_descriptor));
        ASSERT_TRUE(world->environment);
        write_file(DEFINITION, definition_text());
        ASSERT_TRUE(open({{"panel", "ui::text", "", " text: panel\n" + at(VO_VIEW_MENU_PANEL, 0, 300, 300, 100)},
                          {"menu", "ui::text", "", " text: menu\n" + at(VO_VIEW_MENU_TEXT, 0, 300, 280, 120)},
                          {"sub", "ui::text", "", " text: sub\n" + at(VO_VIEW_SUBTITLE, 300, 900, 100, 50)}}))
            << messages.all();
    }
    void TearDown() override
    {
        // The voice-over unit goes first, then the world, and the garbage is emptied while their
        // classes are still registered.
        vo.clear();
        world.clear();
        unit_system_t::clean_garbage();
        // The variable outlives the test, and some tests change it, so its default is put back for
        // whatever runs next.
        game_vars::g_subtitles.set_default();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_environment_units(bindery);
        register_world_object_units(bindery);
        register_game_cvars(bindery);
        snd_teardown();
        inp_teardown();
        widget_test_t::TearDown();
    }

    // A new voice-over unit on the window, its generator seeded.
    game_actor_vo_u* start(unsigned seed)
    {
        vo.set(unit_system_t::get_default()->create_unit(game_actor_vo_u::unit_descriptor));
        if (!vo)
            return nullptr;
        // The seed is set before setup so that anything setup draws can be repeated too, such as a
        // first waiting time.
        vo->voice_random.seed(seed);
        vo->setup(window.get());
        // Sound units left from an earlier start() in the same test are skipped from here on. The
        // list heard is not emptied, so a test that starts several times clears it itself.
        m_heard_from = sound_count();
        m_clock = 0.0f;
        return vo.get();
    }
    static unsigned sound_count()
    {
        unsigned n = 0;
        for (const sound_u* s = snd_state().units_first; s; s = s->list_next)
            ++n;
        return n;
    }
    // Frames of dt until the seconds have passed; the lines started meanwhile are heard.
    void run(float seconds, float dt = 0.05f)
    {
        // The small margin absorbs the rounding of the summed steps: run(0.05f) makes exactly one
        // frame, as the second pass would need 0.05 to be below 0.0499.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            // The clock moves before the update, so a line is stamped with the end of the frame
            // that started it.
            m_clock += dt;
            vo->update(dt);
            collect();
        }
    }
    void collect()
    {
        unsigned i = 0;
        for (const sound_u* s = snd_state().units_first; s; s = s->list_next, ++i) {
            // Skipping by count relies on new units joining the list at its end and on the old
            // ones staying in it.
            if (i < m_heard_from)
                continue;
            // "/sound/voice/<voice>/t<n>.ogg"
            const std::string path = s->file_name.c_str();
            // For "/sound/voice/male1/t12.ogg" the last two slashes enclose "male1". The number
            // begins two characters after the last slash, past the 't', and std::stoi stops at the
            // dot, giving 12.
            const size_t slash = path.rfind('/');
            const size_t folder = path.rfind('/', slash - 1);
            heard.push_back({path.substr(folder + 1, slash - folder - 1), std::stoi(path.substr(slash + 2)), m_clock});
        }
        m_heard_from = i;
    }
    // A press of the impulse, taken in the next frame.
    static void press(int32_t impulse) { _inp_get_impulse_code(impulse)->activated = 1; }
    void choose(int32_t entry)
    {
        // Entries count from 1 as the menu shows them, so entry 1 is the first impulse and entry 4
        // the one three after it.
        press(IMPULSE_VO_ENTRY_FIRST + entry - 1);
        run(0.05f);
    }
    // A view that does not exist counts as not shown.
    bool shown(uint32_t id) { return view(id) && view(id)->is_visible(); }
    std::string text_of(uint32_t id) { return get<ui::text_u>(id)->text.c_str(); }
    // Frames until another driver's spontaneous question of the kind opens (the event
    // timer cut short each time); false when none came.
    bool await_question(int32_t asked)
    {
        // The timer is cut to 0.01 s so that the next frame of 0.05 s runs it out. The event's
        // kind is random, hence up to 20 tries, and each waits 2.5 s for the line to end, as a
        // line still playing would put the next event off.
        for (int i = 0; i < 20 && vo->pending_reaction != asked; ++i) {
            vo->event_time = 0.01f;
            run(0.05f);
            run(LINE_SECONDS);
        }
        return vo->pending_reaction == asked;
    }

    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<game_actor_vo_u> vo;
    std::vector<heard_t> heard;
    unsigned m_heard_from = 0;
    float m_clock = 0.0f;
};

}  // namespace

TEST_F(voice_over_test_t, set_up_hides_the_menu_and_subtitle_and_voice_twice_says_nothing)
{
    ASSERT_NE(start(1), nullptr);
    EXPECT_FALSE(shown(VO_VIEW_MENU_PANEL));
    EXPECT_FALSE(shown(VO_VIEW_SUBTITLE));
    EXPECT_TRUE(vo->voice_definition) << messages.all();
    press(IMPULSE_VOICE);
    run(0.05f);
    EXPECT_TRUE(shown(VO_VIEW_MENU_PANEL));
    EXPECT_EQ(vo->menu_state, 1);
    EXPECT_EQ(text_of(VO_VIEW_MENU_TEXT),
              "1. @@vom_weather_ask@@<br>2. @@vom_weather_answ@@<br>3. @@vom_traffic_ask@@<br>4. @@vom_traffic_answ@@<br>"
              "5. @@vom_generic_reply@@<br>6. @@vom_generic_comment@@");
    press(IMPULSE_VOICE);
    run(0.05f);
    EXPECT_FALSE(shown(VO_VIEW_MENU_PANEL));
    EXPECT_EQ(vo->menu_state, 0);
    // Five seconds are longer than a line with its reaction (3.7 s) and far shorter than the 80 s
    // before the first event, so anything the two presses had set off would be heard by now.
    run(5.0f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(vo->voice_flags, 0u);
}

TEST_F(voice_over_test_t, spontaneous_events_come_80_to_360_seconds_apart)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        heard.clear();
        ASSERT_NE(start(seed), nullptr);
        // With at most 360 s between events, 1200 s hold at least three of them (3 x 360 = 1080).
        // The longer frame of 0.25 s keeps the run short.
        run(1200.0f, 0.25f);
        // Without an answer from the player only the events speak: one line each.
        ASSERT_GE(heard.size(), 3u);
        EXPECT_GE(heard[0].time, 80.0f);
        // An event speaks in the frame in which its timer runs out, so it may come up to one frame
        // of 0.25 s late. The 0.3 s below allow for the same, with some rounding.
        EXPECT_LE(heard[0].time, 360.25f);
        for (size_t i = 1; i < heard.size(); ++i) {
            EXPECT_GE(heard[i].time - heard[i - 1].time, 80.0f - 0.3f) << i;
            EXPECT_LE(heard[i].time - heard[i - 1].time, 360.0f + 0.3f) << i;
        }
        for (const heard_t& h : heard)
            EXPECT_TRUE(h.table == 12 || h.table == 7 || h.table == 1) << h.table;
    }
}

TEST_F(voice_over_test_t, a_line_playing_when_the_timer_runs_out_puts_the_next_event_80_seconds_on_even_without_subtitles)
{
    game_vars::g_subtitles.set("0");
    ASSERT_NE(start(5), nullptr);
    press(IMPULSE_VOICE);
    run(0.05f);
    choose(5);  // the player's generic reply: a line of 2.5 s, no reaction asked
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].table, 2);
    EXPECT_EQ(heard[0].voice, "male1");
    EXPECT_FALSE(shown(VO_VIEW_SUBTITLE)) << "no subtitle without g_subtitles";
    EXPECT_FALSE(shown(VO_VIEW_MENU_PANEL)) << "the line closes the menu";
    // The line began about 0.05 s ago and lasts 2.5 s, so a timer of 1 s runs out in the middle of
    // it. The event is then not spoken but put off by 80 s.
    vo->event_time = 1.0f;
    run(1.0f);
    EXPECT_GT(vo->event_time, 79.0f) << "the line still counts as playing";
    EXPECT_LE(vo->event_time, 80.0f);
    // This stops about half a second short of the new 80 s; the next second passes them.
    run(79.5f);
    EXPECT_EQ(heard.size(), 1u);
    run(1.0f);
    EXPECT_EQ(heard.size(), 2u) << "the event comes 80 s on";
}

TEST_F(voice_over_test_t, asking_about_the_weather_gets_an_answer_fitting_the_weather_after_the_pause)
{
    struct weather_t {
        const char* name;
        float rain, snow;
        // Each weather has two fitting answers, one of which is picked at random. Tables 9 and 10
        // each serve two weathers, so a single answer does not always tell the weather.
        int first, second;
    } const weathers[] = {
        {"snow", 0.0f, 0.8f, 10, 11},
        {"rain", 0.6f, 0.0f, 9, 8},
        {"dry", 0.0f, 0.0f, 10, 9},
    };
    for (const weather_t& w : weathers) {
        SCOPED_TRACE(w.name);
        // Both values are set in every round, so that the snow of the first case does not last
        // into the rain.
        world->environment->set_rain_intensity(w.rain);
        world->environment->set_snow_intensity(w.snow);
        unsigned answered = 0;
        std::vector<bool> seen(13, false);
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(seed);
            heard.clear();
            ASSERT_NE(start(seed), nullptr);
            press(IMPULSE_VOICE);
            run(0.05f);
            choose(1);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].voice, "male1") << "the player asks";
            EXPECT_EQ(heard[0].table, 12);
            EXPECT_TRUE(shown(VO_VIEW_SUBTITLE));
            EXPECT_EQ(text_of(VO_VIEW_SUBTITLE), "table 12");
            const float asked = heard[0].time;
            // This makes 3.6 s since the question, just short of the 3.7 s; the 0.2 s further on
            // bring it to 3.8.
            run(LINE_SECONDS + REACTION_SECONDS - 0.1f);
            EXPECT_EQ(heard.size(), 1u) << "no answer before the pause is over";
            run(0.2f);
            EXPECT_EQ(vo->pending_reaction, 0);
            if (heard.size() < 2)
                continue;  // the other side stays silent now and then
            ++answered;
            // The allowance is two frames of 0.05 s and a little rounding.
            EXPECT_NEAR(heard[1].time - asked, LINE_SECONDS + REACTION_SECONDS, 0.11f);
            EXPECT_TRUE(heard[1].table == w.first || heard[1].table == w.second) << heard[1].table;
            seen[heard[1].table] = true;
        }
        // Silence is a random outcome too, so only half of the 12 seeds have to bring an answer.
        EXPECT_GE(answered, 6u);
        EXPECT_TRUE(seen[w.first] && seen[w.second]) << "both answers come up";
    }
}

TEST_F(voice_over_test_t, another_drivers_weather_question_answered_from_the_traffic_menu_brings_the_unfit_reply)
{
    unsigned replied = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        heard.clear();
        ASSERT_NE(start(seed), nullptr);
        ASSERT_TRUE(await_question(VO_ASKED_WEATHER));
        // A copy and not a reference, because heard grows afterwards and may move its elements.
        const heard_t question = heard.back();
        EXPECT_EQ(question.table, 12);
        press(IMPULSE_VOICE);
        run(0.05f);
        choose(4);
        EXPECT_EQ(text_of(VO_VIEW_MENU_TEXT), "1. @@vom_traffic_light@@<br>2. @@vom_traffic_medium@@<br>"
                                              "3. @@vom_traffic_heavy@@<br>4. @@vom_traffic_cops@@<br>");
        // The count is taken after the submenu has opened, so the one line more must come from the
        // entry chosen next.
        const size_t before = heard.size();
        choose(1);
        ASSERT_EQ(heard.size(), before + 1);
        EXPECT_EQ(heard.back().table, 4) << "light traffic";
        // A traffic answer does not fit the weather question still pending, so the reaction turns
        // from the question asked into the unfit reply.
        EXPECT_EQ(vo->pending_reaction, VO_REPLY_UNFIT);
        run(LINE_SECONDS + REACTION_SECONDS + 0.1f);
        EXPECT_EQ(vo->pending_reaction, 0);
        if (heard.size() == before + 1)
            continue;
        ++replied;
        EXPECT_EQ(heard.back().table, 0);
        EXPECT_EQ(heard.back().voice, question.voice) << "the driver who asked replies";
    }
    EXPECT_GE(replied, 4u);
}

TEST_F(voice_over_test_t, without_a_definition_the_menu_still_opens_and_closes_and_nothing_is_said)
{
    struct case_t {
        const char* name;
        const char* file;  // the definition's text; null for none
        const char* language;
        const char* reported;
    } const cases[] = {
        {"missing", nullptr, "en", "load_unit_tree() - Failed to open file (/script/en/voice/definition.vkt)"},
        {"another class", "VktNunit\n{\nvoice_table : .t {\n table: 0\n}\n}\n", "en",
         "load_unit_tree() - Failed to load unit tree from file (/script/en/voice/definition.vkt)"},
        {"a path for a language", nullptr, "../en", "No voice-overs for the language '../en'"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(DEFINITION, c.file ? c.file : "");
        // Writing first makes sure there is a file to remove, so the case starts without a
        // definition whatever the case before left behind.
        if (!c.file)
            std::remove((m_dir + "/" + DEFINITION).c_str());
        heard.clear();
        ASSERT_NE(start(7), nullptr);
        // start() already loads a definition in its setup, so its messages are dropped to leave
        // only those of the direct call below.
        messages.entries.clear();
        vo->load_definition(c.language);
        EXPECT_FALSE(vo->voice_definition);
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
        press(IMPULSE_VOICE);
        run(0.05f);
        EXPECT_TRUE(shown(VO_VIEW_MENU_PANEL));
        choose(2);
        EXPECT_EQ(vo->menu_state, 2);
        EXPECT_EQ(text_of(VO_VIEW_MENU_TEXT), "1. @@vom_weather_nice@@<br>2. @@vom_weather_rain_l@@<br>"
                                              "3. @@vom_weather_rain_h@@<br>4. @@vom_weather_snow@@<br>");
        choose(1);
        // One press hides the panel, so the menu was still open after the entry was chosen: with
        // no line to say, nothing had closed it.
        press(IMPULSE_VOICE);
        run(0.05f);
        EXPECT_FALSE(shown(VO_VIEW_MENU_PANEL));
        // A spontaneous event is forced as well, since it must stay as silent as the menu.
        vo->event_time = 0.01f;
        run(5.0f);
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(vo->voice_flags & VO_LINE_PLAYING, 0u) << "nothing counts as playing";
    }
}

TEST_F(voice_over_test_t, the_sample_definition_has_a_line_for_every_table_in_every_voice)
{
    // The sample definition replaces the generated one under the same path, so it is loaded by the
    // usual setup.
    write_file(DEFINITION, host_file(std::string(test_path("MORVA_DATA_DIR")) + "/script/en/voice/definition.vkt"));
    ASSERT_NE(start(3), nullptr);
    voice_overs_u* definition = vo->voice_definition.get();
    ASSERT_NE(definition, nullptr) << messages.all();
    // Fatal, because the loop below reads all 13 tables by index.
    ASSERT_EQ(definition->voice_tables.count(), 13u);
    const std::string sounds = std::string(test_path("MORVA_GEN_DIR")) + "/sound/voice/";
    for (unsigned t = 0; t < 13; ++t) {
        const voice_table_u* table = definition->voice_tables.get(t);
        ASSERT_TRUE(table && !table->table.is_empty()) << t;
        for (unsigned k = 0; k < table->table.count(); ++k) {
            const voice_data_u* line = table->table.get(k);
            EXPECT_FALSE(line->text.is_empty()) << t;
            // A line names its sound without a voice and the folder is added for the speaker, so
            // each sound has to exist in all four folders.
            for (const char* voice : {"male1", "male2", "female1", "female2"})
                EXPECT_TRUE(std::filesystem::exists(sounds + voice + "/" + line->snd.c_str()))
                    << voice << "/" << line->snd.c_str();
        }
    }
}
