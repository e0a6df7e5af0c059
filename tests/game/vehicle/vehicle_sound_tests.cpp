// vehicle sound tests: host sounds made from sound definitions on the real host without a device, and the generated sound files
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/management/unit_loading.h"
#include "game/vehicle/sound_data.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "tests/game/vehicle/vehicle_fixture.h"
#include "tests/test_paths.h"
#include "tests/tool_run.h"
#include "tools/soundgen/sound_source.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// Checks the way from a sound definition to a host sound, and the sound files the generator makes.
// The first tests build definitions in code or from written unit files, call create_sound or
// create_sounds, and read the result from the host's linked list of units. The later ones decode
// the sounds of the generator's list from the mounted archive and run the generator program on
// good and bad lists. Definitions made by make_sound are owned by the fixture and released before
// the base fixture is torn down.
class vehicle_sound_test_t : public vehicle_fixture_t {
protected:
    // The pointer returned is to the unit and not to the vector's element, so it stays good when
    // later calls make m_sounds grow.
    sound_data_u* make_sound(const char* name, bool looped, bool is_2d, bool stream)
    {
        m_sounds.emplace_back();
        m_sounds.back().set(usystem->create_unit(sound_data_u::unit_descriptor));
        sound_data_u* data = m_sounds.back().get();
        data->name = name;
        data->looped = looped;
        data->is_2d = is_2d;
        data->stream = stream;
        return data;
    }
    // The file names of the host's sound units, in creation order.
    static std::vector<std::string> host_sound_files()
    {
        std::vector<std::string> files;
        // The list belongs to the host and covers the sounds of every definition, so an empty
        // result means that no sound unit is left at all.
        for (sound_u* unit = snd_state().units_first; unit; unit = unit->list_next)
            files.push_back(unit->file_name.c_str());
        return files;
    }
    void TearDown() override
    {
        // Left to the destructor, the definitions would go only after the base TearDown had run;
        // they are released here while the unit system is still up.
        m_sounds.clear();
        vehicle_fixture_t::TearDown();
    }

    std::vector<owner_ptr_t<sound_data_u>> m_sounds;
};

TEST_F(vehicle_sound_test_t, a_sound_takes_its_flags_tag_and_distances)
{
    // The expected values add up from three bits: 1 when the sound is not 2d, 2 when it is looped,
    // 4 when it is streamed. Looped and placed gives 2 + 1 = 3; looped, 2d and streamed gives 2 +
    // 4 = 6.
    const struct {
        bool looped, is_2d, stream;
        uint32_t flags;
    } cases[] = {
        {true, false, false, 3},  // looped, placed in space
        {false, true, true, 4},   // a streamed one-shot not placed
        {false, false, false, 1},
        {true, true, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        sound_data_u* data = make_sound("/sound/a.ogg", c.looped, c.is_2d, c.stream);
        data->create_sound();
        sound_u* sound = data->get_sound();
        ASSERT_NE(sound, nullptr);
        // The mask keeps the three definition bits apart from the others, such as
        // SOUND_SEND_ATTRIBUTES, which is checked on its own below.
        EXPECT_EQ(sound->flags & 0x7u, c.flags);
        EXPECT_NE(sound->flags & SOUND_SEND_ATTRIBUTES, 0u) << "the device takes the new distances";
        EXPECT_EQ(sound->tag, 10);
        EXPECT_STREQ(sound->file_name.c_str(), "/sound/a.ogg");
        EXPECT_FLOAT_EQ(sound->attributes.min_distance, 20.0f);
        EXPECT_FLOAT_EQ(sound->attributes.max_distance, 40.0f);
    }
}

TEST_F(vehicle_sound_test_t, an_empty_name_makes_no_sound_and_a_new_sound_replaces_the_old)
{
    sound_data_u* silent = make_sound("", true, false, false);
    silent->create_sound();
    EXPECT_EQ(silent->get_sound(), nullptr);
    EXPECT_TRUE(host_sound_files().empty());

    sound_data_u* data = make_sound("/sound/a.ogg", false, false, false);
    data->create_sound();
    // This reference keeps the first unit's memory after the sound is destroyed. Without it
    // is_alive could not be asked, and a new sound at the same address could pass for the old one.
    ref_ptr_t<sound_u> first(data->get_sound());
    ASSERT_NE(first.raw(), nullptr);
    data->create_sound();
    EXPECT_FALSE(first.raw()->is_alive()) << "the first sound is destroyed";
    ASSERT_NE(data->get_sound(), nullptr);
    EXPECT_NE(data->get_sound(), first.raw());
    // One entry and not two: the replaced sound has also left the host's list, although a
    // reference to it is still held.
    EXPECT_EQ(host_sound_files(), std::vector<std::string>{"/sound/a.ogg"});

    // An empty name later keeps the sound made before.
    sound_u* kept = data->get_sound();
    data->name = "";
    data->create_sound();
    EXPECT_EQ(data->get_sound(), kept);
    first.clear();
}

TEST_F(vehicle_sound_test_t, a_group_makes_its_sounds_in_order_and_never_the_gear_change)
{
    // Every member, each with its own file; the arrays with two entries.
    const char* const singles[] = {"start", "stop", "idle", "tick", "low_freq", "high_freq", "motor_brake", "horn",
                                   "change_gear", "door_open", "door_close", "door_horn", "exit_request", "money",
                                   "minus_bonus", "plus_bonus", "passenger_happy", "passenger_unhappy", "next_stop",
                                   "current_stop", "blinker"};
    const char* const lists[] = {"air_brake", "crash_metal", "crash_soft", "crash_scratch", "passenger_scream"};
    std::string group = "sound_group_data : sound.all {\n", sounds;
    // One counter numbers the members of both loops, so no two share a unit name: the 21 singles
    // take .s0 to .s20, and the five arrays with two entries each take .s21 to .s30.
    unsigned n = 0;
    for (const char* member : singles) {
        group += std::string(" ") + member + ": .s" + std::to_string(n) + "\n";
        sounds += "sound_data : .s" + std::to_string(n++) + " {\n name: \"" + member + "\"\n}\n";
    }
    for (const char* member : lists) {
        // An array member is written as its length first and then one line for each index.
        group += std::string(" ") + member + ": 2\n";
        for (int i = 0; i < 2; ++i) {
            group += std::string(" ") + member + "[" + std::to_string(i) + "]: .s" + std::to_string(n) + "\n";
            // The array entries are of class sound_engine_data while the singles are sound_data,
            // so the group is loaded with members of both classes.
            sounds += "sound_engine_data : .s" + std::to_string(n++) + " {\n name: \"" + member + std::to_string(i) +
                      "\"\n}\n";
        }
    }
    // The group is closed before the sounds are appended, so its members name units that come
    // later in the same file.
    write_units("group", group + "}\n" + sounds);
    unit_owner_array_t groups;
    ASSERT_TRUE(load_filtered_unit_array(groups, "/group.vkt", &sound_group_data_u::unit_descriptor))
        << messages.all();
    ASSERT_EQ(groups.count(), 1u);
    auto* all = static_cast<sound_group_data_u*>(groups[0].get());
    all->create_sounds();
    // This is the order of creation, which differs from the order in the file: the air brake and
    // crash arrays come before the doors. It has 30 names for 31 members, as change_gear is left
    // out.
    const std::vector<std::string> expected = {
        "start", "stop", "idle", "tick", "low_freq", "high_freq", "motor_brake", "horn",
        "air_brake0", "air_brake1", "crash_metal0", "crash_metal1", "crash_soft0", "crash_soft1",
        "crash_scratch0", "crash_scratch1", "door_open", "door_close", "door_horn", "exit_request",
        "passenger_scream0", "passenger_scream1", "money", "minus_bonus", "plus_bonus", "passenger_happy",
        "passenger_unhappy", "next_stop", "current_stop", "blinker"};
    EXPECT_EQ(host_sound_files(), expected);
    // The member itself was loaded, so the missing sound is the doing of create_sounds and not of
    // a missing definition.
    EXPECT_EQ(all->change_gear->get_sound(), nullptr);
    // Releasing the group destroys the host sounds it made.
    groups.clear();
    EXPECT_TRUE(host_sound_files().empty());
}

TEST_F(vehicle_sound_test_t, the_sample_groups_name_sounds_that_are_there)
{
    unit_owner_array_t groups;
    ASSERT_TRUE(load_unit_directory(groups, &sound_group_data_u::unit_descriptor, "/def/vehicle/sound"));
    ASSERT_EQ(groups.count(), 2u) << messages.all();
    for (unsigned g = 0; g < groups.count(); ++g)
        static_cast<sound_group_data_u*>(groups[g].get())->create_sounds();
    // Five engine loops, start, stop, horn, two air brakes, two crashes and a scrape each.
    const std::vector<std::string> files = host_sound_files();
    // Five loops, start, stop, horn, two brakes, two crashes and one scrape are 13, and two groups
    // make 26.
    EXPECT_EQ(files.size(), 26u);
    for (const std::string& file : files) {
        // Opening through the mounted file system shows that a name leads to a real file; making
        // the host sound alone does not show that here.
        auto_ptr_t<file_t> opened(fs_open(string(file.c_str()), FS_REALM_UFS));
        EXPECT_TRUE(opened) << file;
    }
    auto* outside = static_cast<sound_group_data_u*>(unit_system_t::find_unit("sound.truck_ext"));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(outside->idle->get_sound(), nullptr);
    EXPECT_EQ(outside->idle->get_sound()->flags & 0x7u, 3u) << "engine loops are placed in space";
    EXPECT_EQ(outside->crash_metal.count(), 2u);
    EXPECT_EQ(outside->air_brake.count(), 2u);
    EXPECT_EQ(outside->crash_scratch.count(), 1u);
}

// A memory source for the Ogg Vorbis reader.
struct memory_source_t {
    const std::vector<uint8_t>* data;
    size_t position;
};

// Follows the contract of fread, which the Vorbis reader expects: it copies at most what is left,
// moves the position on, and returns whole items, not bytes. With 300 bytes left, a request for
// 4096 items of size 1 returns 300, and the next one returns 0, which the reader takes as the end.
size_t memory_read(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<memory_source_t*>(source);
    const size_t left = m->data->size() - m->position;
    const size_t n = size * count < left ? size * count : left;
    memcpy(out, m->data->data() + m->position, n);
    m->position += n;
    // An item size of 0 would otherwise divide by zero.
    return size ? n / size : 0;
}

TEST_F(vehicle_sound_test_t, every_listed_sound_is_in_the_archive_and_decodes_to_its_length)
{
    datagen::gen_source_t list("soundgen", test_path("MORVA_SOUND_LIST"));
    std::vector<soundgen::sound_t> sounds;
    ASSERT_TRUE(soundgen::read_sounds(list, sounds));
    ASSERT_GE(sounds.size(), 18u);
    for (const soundgen::sound_t& sound : sounds) {
        SCOPED_TRACE(sound.path);
        auto_ptr_t<file_t> file(fs_open(string(sound.path.c_str()), FS_REALM_UFS));
        ASSERT_TRUE(file);
        std::vector<uint8_t> bytes(file->size());
        ASSERT_TRUE(file->read(bytes.data(), uint32_t(bytes.size())));
        memory_source_t source{&bytes, 0};
        OggVorbis_File vorbis;
        // Without a seek callback the stream counts as unseekable, so its length cannot be asked
        // for and is found by decoding it all. No close callback is needed, as bytes frees itself.
        ASSERT_EQ(ov_open_callbacks(&source, &vorbis, nullptr, 0, {memory_read, nullptr, nullptr, nullptr}), 0);
        EXPECT_EQ(ov_info(&vorbis, -1)->channels, 1);
        EXPECT_EQ(ov_info(&vorbis, -1)->rate, long(soundgen::SAMPLE_RATE));
        char chunk[4096];
        int stream = 0;
        long got;
        uint64_t frames = 0;
        // The arguments ask for little-endian, 16-bit, signed samples. With one channel a frame is
        // 2 bytes, so 4096 bytes read are 2048 frames.
        while ((got = ov_read(&vorbis, chunk, sizeof chunk, 0, 2, 1, &stream)) > 0)
            frames += uint64_t(got) / 2;
        // ov_read gives 0 at the end and a negative value for an error, and both leave the loop;
        // only this check tells them apart.
        EXPECT_EQ(got, 0) << "decoded to its end";
        EXPECT_EQ(frames, soundgen::frame_count(sound));
        ov_clear(&vorbis);
    }
}

// The error output goes to a file beside the folder and not into it, so the test can still ask
// whether the folder is empty.
tool_run_t run_soundgen(const std::string& list, const std::string& folder)
{
    return run_tool("SOUNDGEN_PROGRAM", list, folder, folder + ".err");
}

TEST_F(vehicle_sound_test_t, soundgen_refuses_a_bad_list_with_one_located_message_and_writes_nothing)
{
    const std::string good = "sound /sound/a.ogg wave sine pitch 440 length 0.1\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {good + "sound /sound/../b.ogg wave sine pitch 440 length 0.1\n", ":2: path '/sound/../b.ogg' is not"},
        {good + "sound /sound/b.ogg wave hum pitch 440 length 0.1\n", ":2: unknown wave 'hum'"},
        {good + "sound /sound/b.ogg wave sine pitch 440\n", ":2: the sound /sound/b.ogg needs a wave"},
        {good + "sound /sound/b.ogg wave sine pitch 20000 length 1\n", ":2: pitch 20000 is outside"},
        {good + "sound /sound/b.ogg wave saw pitch 40 sweep 60 length 1 loop\n", ":2: the looped sound"},
        {good + "sound /sound/b.ogg wave sine pitch 40 length 0.2 envelope 0.1 0.1 1 0.1\n", ":2: the envelope"},
        {good + good, ":2: the sound /sound/a.ogg is listed twice"},
        {good + "4 4\n", ":2: '4' is not a key"},
    };
    const std::string scratch = m_dir + "/soundgen";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::create_directories(scratch + "/out");
        // The temporary stream is closed at the end of this statement, so the program finds the
        // whole text on disk; opening it again in the next round replaces the old text.
        std::ofstream(scratch + "/list.soundgen") << c.text;
        const tool_run_t run = run_soundgen(scratch + "/list.soundgen", scratch + "/out");
        EXPECT_EQ(run.code, 1);
        // A result of 0 from rfind with position 0 means that the output begins with this prefix.
        EXPECT_EQ(run.errors.rfind("soundgen: " + scratch + "/list.soundgen:", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // The first line was valid on its own, so an empty folder shows that nothing is written
        // before the whole list has been accepted.
        EXPECT_TRUE(fs::is_empty(scratch + "/out"));
    }
    // The good line alone succeeds in the same folder, which shows that the refusals above came
    // from the second lines.
    std::ofstream(scratch + "/list.soundgen") << good;
    EXPECT_EQ(run_soundgen(scratch + "/list.soundgen", scratch + "/out").code, 0);
    EXPECT_TRUE(fs::is_regular_file(scratch + "/out/sound/a.ogg"));
}

}  // namespace
