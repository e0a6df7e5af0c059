// radio tests: the track list from the two music folders, the step to the next track, swallowed starts and stopping
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "drivers/dsdrv/dsdrv_device.h"
#include "game/management/radio.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/economy/economy_fixture.h"
#include "tests/sndcommon/ogg_encode.h"

using namespace morva;

namespace {

class radio_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        radio = make<radio_u>();
        ASSERT_TRUE(radio);
    }
    std::vector<std::string> tracks() const
    {
        std::vector<std::string> out;
        for (const string_dyn_t<>& track : radio->tracks)
            out.emplace_back(track.c_str());
        return out;
    }
    // The music files of a native folder in the order the system lists them, as union
    // paths below the union folder.
    std::vector<std::string> listed(const std::string& folder, const std::vector<std::string>& wanted) const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir + folder)) {
            const std::string name = entry.path().filename().string();
            for (const std::string& w : wanted)
                if (w == name)
                    out.push_back(folder + "/" + name);
        }
        return out;
    }
    // The host clears the request when a track has played out.
    void play_out() { radio->stream.get()->flags &= ~SOUND_REQUESTED; }
    // Whether the host still lists a sound unit (the world's environment has sounds of its own).
    static bool host_lists(const sound_u* wanted)
    {
        for (const sound_u* unit = snd_state().units_first; unit; unit = unit->list_next)
            if (unit == wanted)
                return true;
        return false;
    }
    std::string playing_file() const
    {
        const sound_u* sound = radio->stream.get();
        return sound ? sound->file_name.c_str() : "";
    }

    radio_u* radio = nullptr;
};

}  // namespace

TEST_F(radio_test_t, the_list_holds_the_players_music_then_the_games_depth_first_and_only_ogg_files)
{
    write_file("home/music/a.ogg", "a");
    write_file("home/music/b.OGG", "b");
    write_file("home/music/notes.txt", "n");
    write_file("sound/music/c.ogg", "c");
    write_file("sound/music/d.mp3", "d");
    write_file("sound/music/more/e.ogg", "e");
    radio->add_track(string("/left/over.ogg"));

    radio->scan_music();

    std::vector<std::string> expected = listed("/home/music", {"a.ogg", "b.OGG"});
    // The game's folder: c.ogg and, where the listing meets the subfolder, its e.ogg.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/sound/music")) {
        const std::string name = entry.path().filename().string();
        if (name == "c.ogg")
            expected.push_back("/sound/music/c.ogg");
        else if (name == "more")
            expected.push_back("/sound/music/more/e.ogg");
    }
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(tracks(), expected);

    // Missing folders add nothing and say nothing.
    std::filesystem::remove_all(m_dir + "/home");
    std::filesystem::remove_all(m_dir + "/sound");
    radio->scan_music();
    EXPECT_TRUE(radio->tracks.is_empty());
    EXPECT_FALSE(messages.has("music")) << messages.all();
}

TEST_F(radio_test_t, a_folder_linking_to_its_parent_ends_the_scan)
{
    write_file("home/music/a.ogg", "a");
    ASSERT_EQ(symlink("..", (m_dir + "/home/music/back").c_str()), 0);

    radio->scan_music();

    // Each way round the loop finds a.ogg again, but only to the scan's depth.
    ASSERT_FALSE(radio->tracks.is_empty());
    EXPECT_LE(radio->tracks.count(), RADIO_SCAN_DEPTH);
    for (const std::string& track : tracks())
        EXPECT_EQ(track.substr(track.size() - 6), "/a.ogg");
}

TEST_F(radio_test_t, an_ended_track_is_followed_by_the_next_one_and_the_last_or_an_unlisted_one_by_the_first)
{
    for (const char* path : {"/m/one.ogg", "/m/two.ogg", "/m/three.ogg"})
        ASSERT_TRUE(radio->add_track(string(path)));

    struct step_t {
        const char* started;
        const char* next;
    };
    const step_t steps[] = {
        {"/m/one.ogg", "/m/two.ogg"},
        {"/m/three.ogg", "/m/one.ogg"},
        {"/m/gone.ogg", "/m/one.ogg"},
        {"/m/ONE.ogg", "/m/one.ogg"},  // compared exactly
    };
    for (const step_t& step : steps) {
        radio->play_track(string(step.started));
        ASSERT_TRUE(radio->is_playing()) << step.started;
        EXPECT_EQ(playing_file(), step.started);
        EXPECT_TRUE(radio->stream.get()->flags & SOUND_SEND_ATTRIBUTES);
        EXPECT_TRUE(radio->stream.get()->flags & SOUND_MUSIC);
        EXPECT_EQ(radio->stream.get()->tag, -1);

        radio->update();  // still playing: nothing changes
        EXPECT_EQ(playing_file(), step.started);

        play_out();
        EXPECT_FALSE(radio->is_playing());
        radio->update();
        EXPECT_EQ(std::string(radio->current.c_str()), step.next) << step.started;
        EXPECT_EQ(playing_file(), step.next);
        EXPECT_TRUE(radio->is_playing());
    }
}

TEST_F(radio_test_t, a_suppressed_start_is_swallowed_once_also_when_a_track_ends)
{
    radio->add_track(string("/m/one.ogg"));
    radio->add_track(string("/m/two.ogg"));

    radio->suppress_next_play();
    radio->play_track(string("/m/one.ogg"));
    EXPECT_FALSE(radio->suppress_next);
    EXPECT_FALSE(radio->stream.get());
    EXPECT_TRUE(radio->current.is_empty());

    radio->play_track(string("/m/one.ogg"));
    EXPECT_EQ(playing_file(), "/m/one.ogg");

    // The end of a track goes through the same start.
    radio->suppress_next_play();
    play_out();
    radio->update();
    EXPECT_EQ(std::string(radio->current.c_str()), "/m/one.ogg");
    EXPECT_FALSE(radio->is_playing());
    radio->update();
    EXPECT_EQ(playing_file(), "/m/two.ogg");
}

TEST_F(radio_test_t, stopping_forgets_the_track_and_an_empty_list_follows_with_nothing)
{
    string_dyn_t<> name;
    EXPECT_FALSE(radio->get_track_name(name));

    radio->play_track(string("/home/music/Road Song.ogg"));
    ASSERT_TRUE(radio->get_track_name(name));
    EXPECT_STREQ(name.c_str(), "Road Song.ogg");

    radio->suppress_next_play();
    radio->stop();
    EXPECT_FALSE(radio->get_track_name(name));
    EXPECT_FALSE(radio->stream.get());
    EXPECT_FALSE(radio->suppress_next);
    radio->update();  // stopped: stays silent
    EXPECT_FALSE(radio->stream.get());

    // Without a list an ended track is not followed.
    radio->play_track(string("/m/one.ogg"));
    play_out();
    radio->update();
    EXPECT_EQ(playing_file(), "/m/one.ogg");
    EXPECT_FALSE(radio->is_playing());
}

TEST_F(radio_test_t, a_clone_is_an_empty_radio_and_releasing_the_radio_releases_its_track)
{
    owner_ptr_t<radio_u> own;
    own.set(usystem->create_unit(radio_u::unit_descriptor));
    own->add_track(string("/m/one.ogg"));
    own->play_track(string("/m/one.ogg"));
    ASSERT_TRUE(own->stream.get());
    const sound_u* track = own->stream.get();
    ASSERT_TRUE(host_lists(track));

    owner_ptr_t<radio_u> copy;
    copy.set(own->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->tracks.is_empty());
    EXPECT_FALSE(copy->stream.get());

    own.clear();
    copy.clear();
    unit_system_t::clean_garbage();
    unit_system_t::clean_garbage();
    EXPECT_FALSE(host_lists(track));
}

namespace {

void bind_sound_driver_cvars(bindery_phase_t phase)
{
    bindery_t bindery(phase);
    bindery.update_cvar(dsdrv_reverse_stereo);
    bindery.update_cvar(dsdrv_mix_rate);
    bindery.update_cvar(dsdrv_mix_depth);
    bindery.update_cvar(dsdrv_mix_channels);
}

// The radio on the sound driver's device, which plays through SDL (its dummy output in
// the tests' environment) in real time.
class radio_playing_test_t : public radio_test_t {
protected:
    void SetUp() override
    {
        radio_test_t::SetUp();
        bind_sound_driver_cvars(BINDERY_REGISTER);
        m_sound_device = new dsdrv_device_t(nullptr);
        hw_device_insert(m_sound_device);
        s_device.set("dsdrv");
        ASSERT_TRUE(snd_init_devices()) << messages.all();
    }
    void TearDown() override
    {
        radio->stop();
        unit_system_t::clean_garbage();
        snd_shutdown_devices();
        hw_device_remove(m_sound_device);
        delete m_sound_device;
        bind_sound_driver_cvars(BINDERY_UNREGISTER);
        radio_test_t::TearDown();
    }

    dsdrv_device_t* m_sound_device = nullptr;
};

}  // namespace

TEST_F(radio_playing_test_t, a_short_track_plays_out_on_the_sound_driver_and_the_next_one_is_requested)
{
    const std::vector<uint8_t> track = ogg_tone(1, 22050, 22050 * 3 / 10, 440.0f);
    for (const char* name : {"home/music/first.ogg", "home/music/second.ogg"})
        write_file(name, std::string(track.begin(), track.end()));
    radio->scan_music();
    ASSERT_EQ(radio->tracks.count(), 2u);
    const std::string first = radio->tracks[0].c_str();
    const std::string second = radio->tracks[1].c_str();

    radio->play_track(radio->tracks[0]);
    sound_u* sound = radio->stream.get();
    ASSERT_TRUE(sound);
    // Frames of about 10 ms until the host has heard the track out; the mixer plays it in
    // real time, later on a busy machine, so a minute at most.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool opened = false;
    while (radio->is_playing() && std::chrono::steady_clock::now() < until) {
        snd_update_state();
        hw_device_frame();
        opened = opened || sound->channel;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(opened) << "the track was heard";
    ASSERT_FALSE(radio->is_playing()) << "the track plays out" << messages.all();
    EXPECT_EQ(playing_file(), first);

    radio->update();
    EXPECT_EQ(playing_file(), second);
    EXPECT_TRUE(radio->is_playing());
    EXPECT_NE(radio->stream.get(), sound);
}
