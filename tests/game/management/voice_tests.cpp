// voice-over tests: lines read from a unit file, the voice folders, one-shot sounds, the seeded choice and refused tables
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/management/voice_overs.h"
#include "game/management/world_object_units.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

// Table 0: one line without a length; table 1: four lines; table 2: no line.
const char* const VOICE_FILE =
    "VktNunit\n{\n"
    "voice_overs : .vo {\n voice_tables: 3\n voice_tables[0]: .t0\n voice_tables[1]: .t1\n voice_tables[2]: .t2\n}\n"
    "voice_table : .t0 {\n table: 1\n table[0]: .x\n}\n"
    "voice_data : .x {\n text: \"Anyone out there?\"\n snd: \"x.ogg\"\n}\n"
    "voice_table : .t1 {\n table: 4\n table[0]: .a\n table[1]: .b\n table[2]: .c\n table[3]: .d\n}\n"
    "voice_data : .a {\n text: \"a\"\n snd: \"a.ogg\"\n len: 1\n}\n"
    "voice_data : .b {\n text: \"b\"\n snd: \"b.ogg\"\n len: 2\n}\n"
    "voice_data : .c {\n text: \"c\"\n snd: \"c.ogg\"\n len: 3\n}\n"
    "voice_data : .d {\n text: \"d\"\n snd: \"d.ogg\"\n len: 4\n}\n"
    "voice_table : .t2 {\n table: 0\n}\n"
    "}\n";

// Each test gets the voice file written afresh and may load several independent sets from it. They
// are owned here until TearDown.
class voice_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        bindery_t bindery(BINDERY_REGISTER);
        register_world_object_units(bindery);
        write_file("script/en/voice/definition.vkt", VOICE_FILE);
    }
    void TearDown() override
    {
        // The sets are let go while their classes are still registered. The same register function
        // then takes the classes out again, told to do so by the mode of the bindery.
        voices.clear();
        unit_system_t::clean_garbage();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_world_object_units(bindery);
        economy_fixture_t::TearDown();
    }
    // Each call reads the file anew, so the sets share no state of their choices. The returned
    // pointer stays good until TearDown, as the vector keeps the owner.
    voice_overs_u* load()
    {
        voices.emplace_back(new owner_ptr_t<voice_overs_u>);
        voices.back()->set(load_unit_tree(string("/script/en/voice/definition.vkt"), &voice_overs_u::unit_descriptor).take());
        EXPECT_TRUE(*voices.back()) << messages.all();
        return voices.back()->get();
    }
    // The sounds the host holds, oldest first.
    static std::vector<const sound_u*> sounds()
    {
        std::vector<const sound_u*> out;
        // The list runs from the oldest sound to the newest, so back() of the result is the one
        // the latest play started.
        for (const sound_u* s = snd_state().units_first; s; s = s->list_next)
            out.push_back(s);
        return out;
    }

    std::vector<std::unique_ptr<owner_ptr_t<voice_overs_u>>> voices;
};

}  // namespace

TEST_F(voice_test_t, a_line_plays_once_from_the_folder_of_its_voice_with_its_text_and_length)
{
    voice_overs_u* v = load();
    ASSERT_TRUE(v);
    struct case_t {
        unsigned voice;
        const char* file;
    };
    // Voices 0 and 2 use the male folder of their own number. From 3 on the female folders follow,
    // numbered two lower: 3 gives female1 and 4 gives female2.
    const case_t cases[] = {
        {0, "/sound/voice/male0/x.ogg"},
        {2, "/sound/voice/male2/x.ogg"},
        {3, "/sound/voice/female1/x.ogg"},
        {4, "/sound/voice/female2/x.ogg"},
    };
    for (const case_t& c : cases) {
        // Starts at a value no line can have, so the 2 s must have been written by play.
        float length = -1;
        const string& text = v->play(&length, 0, c.voice);
        EXPECT_STREQ(text.c_str(), "Anyone out there?");
        EXPECT_EQ(length, 2.0f) << "a line without len lasts 2 s";
        ASSERT_FALSE(sounds().empty());
        const sound_u* sound = sounds().back();
        EXPECT_STREQ(sound->file_name.c_str(), c.file);
        EXPECT_EQ(sound->tag, VOICE_SOUND_TAG);
        // SOUND_MUSIC is in the mask but not in the expected value, so the check also demands that
        // it is clear.
        EXPECT_EQ(sound->flags & (SOUND_RELEASED | SOUND_REQUESTED | SOUND_SEND_ATTRIBUTES | SOUND_MUSIC),
                  SOUND_RELEASED | SOUND_REQUESTED | SOUND_SEND_ATTRIBUTES)
            << "a one-shot effect, started";
        EXPECT_TRUE(sound->released_listed) << "held by the host until it has played";
    }
    // The length is optional: a null pointer is accepted and the text still comes back.
    EXPECT_STREQ(v->play(nullptr, 0, 1).c_str(), "Anyone out there?");
}

TEST_F(voice_test_t, two_new_sets_make_the_same_choices_and_the_length_is_the_chosen_lines)
{
    voice_overs_u* first = load();
    voice_overs_u* second = load();
    ASSERT_TRUE(first && second);
    std::vector<std::string> picked;
    for (int i = 0; i < 40; ++i) {
        float length = 0;
        const std::string a = first->play(&length, 1, 1).c_str();
        // Both sets must be asked equally often, since each play moves its own sequence on.
        // Leaving out the length makes no difference to the choice.
        EXPECT_EQ(second->play(nullptr, 1, 1).c_str(), a);
        // Lines a to d have lengths 1 to 4 in the file, so the letter tells the length: 'c' - 'a'
        // + 1 = 3.
        EXPECT_EQ(length, float(a[0] - 'a' + 1)) << a;
        picked.push_back(a);
    }
    // The choice is spread over the table, not stuck on one line.
    for (const char* line : {"a", "b", "c", "d"})
        EXPECT_NE(std::find(picked.begin(), picked.end(), line), picked.end()) << line;

    // A clone starts its own sequence from the seed.
    owner_ptr_t<voice_overs_u> copy;
    // The original has made 40 choices by now. The copy does not carry on from there but agrees
    // with a freshly loaded set.
    copy.set(first->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->voice_tables.count(), 3u);
    voice_overs_u* fresh = load();
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(copy->play(nullptr, 1, 1).c_str(), fresh->play(nullptr, 1, 1).c_str());
}

TEST_F(voice_test_t, a_table_past_the_tables_or_without_lines_says_nothing)
{
    voice_overs_u* v = load();
    ASSERT_TRUE(v);
    const size_t before = sounds().size();
    struct case_t {
        unsigned table;
        const char* reported;
    };
    // Index 3 is the first past the end, and the largest unsigned value must be refused as well
    // and reported unsigned. Table 2 exists but is empty, so there is nothing to choose from and
    // it has a message of its own.
    const case_t cases[] = {
        {3, "There is no voice-over table 3 (3 tables)"},
        {0xFFFFFFFFu, "There is no voice-over table 4294967295"},
        {2, "The voice-over table 2 holds no line"},
    };
    for (const case_t& c : cases) {
        // Starts at 5 to show that a refused call sets the length to 0 instead of leaving it
        // alone.
        float length = 5;
        EXPECT_STREQ(v->play(&length, c.table, 1).c_str(), "");
        EXPECT_EQ(length, 0.0f);
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
    }
    // None of the three refused calls may have left a sound with the host.
    EXPECT_EQ(sounds().size(), before);
}
