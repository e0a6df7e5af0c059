// game texts and key bindings: money, clock and time texts, the impulse table, the built-in binding sets and the player's file
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/screens/game_texts.h"
#include "game/screens/key_bindings.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/inp_host.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_obj.h"
#include "tests/game/management/failing_device.h"
#include "tests/game/module/game_host_test.h"

using namespace morva;

namespace {

// Works for each formatter that takes a prefix and one number, here format_money and
// format_time_of_day. A false result is recorded as a failure but the text is still returned, so
// the caller's comparison also shows what was written.
std::string text_of(bool (*format)(mstring_t*, const char*, uint32_t), const char* prefix, uint32_t value)
{
    string_dyn_t<> out;
    EXPECT_TRUE(format(&out, prefix, value));
    return out.c_str();
}

// format_clock takes a further flag for short day names, so it does not fit text_of. The fixed
// prefix "at " makes each expected text check that the prefix is kept in front.
std::string clock_of(uint32_t minutes, bool short_names)
{
    string_dyn_t<> out;
    EXPECT_TRUE(format_clock(&out, "at ", minutes, short_names));
    return out.c_str();
}

class game_text_test_t : public game_host_test_t {
protected:
    void SetUp() override
    {
        game_host_test_t::SetUp();
        inp_setup();
        // The host gets the impulse names before a binding set is read, since the sets refer to
        // impulses by name.
        inp_init_input(game_impulse_table());
        bindery_t bindery(BINDERY_REGISTER);
        register_game_bindings(bindery);
        // Drops what the setup itself logged, so a test that expects an empty list sees just the
        // messages of its own calls.
        m_messages.entries.clear();
    }
    void TearDown() override
    {
        // Releasing writes the stored player's set to /home/controls.def, so it comes first, while
        // the registration, the input host and the base fixture are still up. The rest undoes
        // SetUp in reverse order.
        bindings_release();
        {
            // The same function that registered the bindings takes them back, told apart by the
            // bindery's mode. The inner block ends the bindery before the input host goes down.
            bindery_t bindery(BINDERY_UNREGISTER);
            register_game_bindings(bindery);
        }
        inp_teardown();
        game_host_test_t::TearDown();
    }

    // Looks the key up afresh on each call, so it shows the binding as it is now. An unknown key
    // fails the test and yields a zeroed trigger, which lets the callers read its fields without a
    // null check of their own.
    static const inp_trigger_t& trigger(const char* key)
    {
        const inp_trigger_t* found = _inp_get_trigger_name(key);
        EXPECT_NE(found, nullptr) << key;
        static const inp_trigger_t none = {};
        return found ? *found : none;
    }
    // A key with no command has a null text, which std::string must not be built from. It becomes
    // "", so tests can compare an unbound key with "".
    static std::string command_of(const char* key)
    {
        const char* text = trigger(key).command_text();
        return text ? text : "";
    }
    static std::string impulse_of(const char* key)
    {
        const inp_impulse_t* impulse = trigger(key).impulse;
        return impulse ? impulse->name : "";
    }
    // Reads the bytes straight from the disk folder, past the game's file system, so a device
    // mounted over /home can not change what the test sees. A missing file reads as "".
    std::string native(const std::string& name) const
    {
        std::ifstream in(m_folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(game_text_test_t, money_is_written_in_groups_of_three_digits)
{
    // The rows sit on both sides of each new comma. 1005 checks that a lower group keeps its
    // zeros: 1 and 5 must give "1,005", not "1,5". The last row is the largest uint32_t.
    const struct {
        uint32_t amount;
        const char* text;
    } cases[] = {{0, "$0"},           {7, "$7"},         {999, "$999"},
                 {1000, "$1,000"},    {1005, "$1,005"},  {1234567, "$1,234,567"},
                 {100000000, "$100,000,000"}, {4294967295u, "$4,294,967,295"}};
    for (const auto& row : cases)
        EXPECT_EQ(text_of(format_money, "$", row.amount), row.text) << row.amount;
    // Called directly, since text_of always starts with an empty string. A formatter that appended
    // would give "old12".
    string_dyn_t<> out;
    out.copy(string("old"));
    format_money(&out, "", 12);
    EXPECT_STREQ(out.c_str(), "12") << "the output is emptied first";
}

TEST_F(game_text_test_t, the_clock_names_the_day_and_the_time_on_the_twelve_or_the_twenty_four_hour_clock)
{
    // Set explicitly, so the texts do not depend on the variable's default. Day and half-day names
    // stay in the output as @@key@@ tokens.
    ASSERT_TRUE(game_vars::g_clock_24.set("0"));
    EXPECT_EQ(clock_of(0, false), "at @@ui_monday@@ 12:00 @@ui_am@@");
    // 780 is 13 * 60, so hour 13 shows as 01 in the afternoon half.
    EXPECT_EQ(clock_of(780, false), "at @@ui_monday@@ 01:00 @@ui_pm@@");
    // 719 and 720 are the two sides of noon: 11:59 is still am, and hour 12 is written as 12 pm,
    // not 00.
    EXPECT_EQ(clock_of(719, false), "at @@ui_monday@@ 11:59 @@ui_am@@");
    EXPECT_EQ(clock_of(720, false), "at @@ui_monday@@ 12:00 @@ui_pm@@");
    // 10080 is 7 * 1440, so the day number wraps from 7 back to 0, Monday.
    EXPECT_EQ(clock_of(10080, false), "at @@ui_monday@@ 12:00 @@ui_am@@") << "a week later";
    // Day 2 with 30 minutes left over: the short name is used, and hour 0 shows as 12.
    EXPECT_EQ(clock_of(2 * 1440 + 30, true), "at @@ui_wed@@ 12:30 @@ui_am@@");
    EXPECT_EQ(clock_of(6 * 1440 + 23 * 60 + 59, false), "at @@ui_sunday@@ 11:59 @@ui_pm@@");

    ASSERT_TRUE(game_vars::g_clock_24.set("1"));
    // On the 24-hour clock the hour is written as it is and the half-day token is left out.
    EXPECT_EQ(clock_of(780, false), "at @@ui_monday@@ 13:00");
    EXPECT_EQ(clock_of(1440 + 5, true), "at @@ui_tue@@ 00:05");
}

TEST_F(game_text_test_t, the_time_of_day_counts_whole_hours_past_midnight)
{
    // 1500 / 60 is 25 with nothing left over. Unlike format_clock, this text does not wrap at
    // midnight or name a day.
    EXPECT_EQ(text_of(format_time_of_day, "", 1500), "25:00");
    EXPECT_EQ(text_of(format_time_of_day, "t ", 61), "t 01:01");
    EXPECT_EQ(text_of(format_time_of_day, "", 0), "00:00");
}

TEST_F(game_text_test_t, the_impulse_table_has_the_86_names_in_order)
{
    const inp_impulse_name_t* table = game_impulse_table();
    unsigned count = 0;
    // The table ends at the entry with a null name. Counting up to it checks the terminator and
    // the constant together, and the indices used below, up to 85, rely on that count.
    while (table[count].name)
        ++count;
    ASSERT_EQ(count, GAME_IMPULSE_COUNT);
    // The editor's names start at 1 but the index at 0: entry 0 is edit_1 with code 50, entry 30
    // is edit_31 with code 80.
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(table[i].code, 50 + i);
        EXPECT_EQ(std::string(table[i].name), "edit_" + std::to_string(i + 1));
    }
    // Past the editor's block a code no longer follows from the index: entry 33 has 141 while
    // entry 34 has 100. The samples therefore pin index, code and name together.
    const struct {
        unsigned index;
        int32_t code;
        const char* name;
    } named[] = {{30, 80, "edit_31"},      {31, 90, "bugreport"},    {33, 141, "camera_debug"},
                 {34, 100, "forward"},     {51, 107, "cancel"},      {60, 138, "camera9"},
                 {81, 164, "4wayflasher"}, {85, 168, "lookright"}};
    for (const auto& entry : named) {
        EXPECT_EQ(table[entry.index].code, entry.code) << entry.name;
        EXPECT_STREQ(table[entry.index].name, entry.name);
    }
    // The host names its impulses from the table.
    ASSERT_NE(_inp_get_impulse_code(164), nullptr);
    EXPECT_STREQ(_inp_get_impulse_code(164)->name, "4wayflasher");
}

TEST_F(game_text_test_t, the_built_in_sets_read_silently_and_name_only_known_keys_and_impulses)
{
    bindings_create();
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();
    for (binding_set_t set : {BINDINGS_GAME, BINDINGS_EDITOR, BINDINGS_EDITOR_CAMERA}) {
        def_pool_t* pool = binding_set(set);
        ASSERT_NE(pool, nullptr);
        def_obj_t* commands = pool->find("commands");
        def_obj_t* impulses = pool->find("impulses");
        // Each block keeps its entries in a pool of its own; the loops below go through both
        // pools, so they must exist.
        ASSERT_TRUE(commands && impulses && commands->get_pool() && impulses->get_pool()) << set;
        for (def_obj_t* block : {commands, impulses}) {
            for (unsigned i = 0; i < block->get_pool()->get_count(); ++i) {
                const def_obj_t* entry = block->get_pool()->get_object(i);
                // The entry's own name is the key. A command is free text, so beyond the key just
                // the impulse names can be looked up.
                EXPECT_NE(_inp_get_trigger_name(entry->get_name()), nullptr) << entry->get_name();
                if (block == impulses) {
                    EXPECT_NE(_inp_get_impulse_name(entry->get_value("impulse")), nullptr)
                        << entry->get_value("impulse");
                }
            }
        }
    }
    // The counts catch an entry lost or added by mistake; a deliberate change to a built-in set
    // has to change them too.
    EXPECT_EQ(binding_set(BINDINGS_GAME)->find("impulses")->get_pool()->get_count(), 47u);
    EXPECT_EQ(binding_set(BINDINGS_EDITOR)->find("impulses")->get_pool()->get_count(), 45u);
    EXPECT_EQ(binding_set(BINDINGS_EDITOR_CAMERA)->find("impulses")->get_pool()->get_count(), 13u);
    // Without a file the player's set is still there, but empty, so it can be told from a set that
    // was never created.
    ASSERT_NE(binding_set(BINDINGS_USER), nullptr);
    EXPECT_EQ(binding_set(BINDINGS_USER)->get_count(), 0u) << "no player's file";
}

TEST_F(game_text_test_t, the_game_set_binds_commands_and_impulses_with_their_ids)
{
    bindings_create();
    ASSERT_TRUE(bindings_apply_game()) << m_messages.all();
    EXPECT_EQ(command_of("f10"), "screenshot");
    // The parameter carries the binding's id. It tells two keys of one impulse apart: uarrow and w
    // both give forward, with 1 and 2.
    EXPECT_EQ(trigger("f10").parameter, 1);
    EXPECT_EQ(command_of("grave"), "ui t console:system_02");
    EXPECT_EQ(trigger("grave").privileged, 1);
    EXPECT_EQ(impulse_of("w"), "forward");
    EXPECT_EQ(trigger("w").parameter, 2);
    EXPECT_EQ(impulse_of("uarrow"), "forward");
    EXPECT_EQ(trigger("uarrow").parameter, 1);
    EXPECT_EQ(impulse_of("mouseup"), "mlookdown");
    EXPECT_EQ(impulse_of("f"), "4wayflasher");
    EXPECT_EQ(impulse_of("key7"), "cam_cycle");
    EXPECT_EQ(impulse_of("f11"), "bugreport");
    EXPECT_EQ(trigger("f11").parameter, 0);
}

TEST_F(game_text_test_t, the_editor_set_puts_its_31_impulses_on_its_keys_in_order)
{
    bindings_create();
    // Goes straight to the host, since bindings_apply_game applies the game set and not the
    // editor's.
    ASSERT_TRUE(_inp_restore_bindings(binding_set(BINDINGS_EDITOR), nullptr, nullptr));
    // The position gives the impulse: keys[0], "e", is edit_1 and keys[5], "c", is edit_6.
    const char* keys[31] = {"e",    "m",    "d",    "p",    "n",        "c",       "f",  "esc",
                            "space", "s",   "f1",   "h",    "numminus", "numplus", "r",  "i",
                            "b",    "key1", "key2", "key3", "key4",     "key5",    "key6", "key7",
                            "key8", "a",    "f7",   "key9", "key0",     "g",       "f3"};
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(impulse_of(keys[i]), "edit_" + std::to_string(i + 1)) << keys[i];
    EXPECT_EQ(impulse_of("f5"), "nav_map");
    EXPECT_EQ(impulse_of("pgdn"), "down");
    EXPECT_EQ(command_of("f10"), "") << "the editor has no screenshot key";

    // A restore replaces the bindings instead of adding to them: "e", which was edit_1 a moment
    // ago, is unbound afterwards.
    ASSERT_TRUE(_inp_restore_bindings(binding_set(BINDINGS_EDITOR_CAMERA), nullptr, nullptr));
    EXPECT_EQ(impulse_of("c"), "edit_6");
    EXPECT_EQ(impulse_of("e"), "");
}

TEST_F(game_text_test_t, the_players_file_goes_over_the_game_set)
{
    // The file has to be in place before bindings_create, which reads it.
    put_file("home/controls.def", "def commands {\n def f10 { command:\"echo mine\" }\n}\n"
                                  "def impulses {\n def w { impulse:\"backward\" }\n}\n");
    bindings_create();
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();
    ASSERT_TRUE(bindings_apply_game());
    EXPECT_EQ(command_of("f10"), "echo mine");
    EXPECT_EQ(impulse_of("w"), "backward");
    // "s" is not in the player's file and keeps its game binding, so the file is laid over key by
    // key.
    EXPECT_EQ(impulse_of("s"), "backward");
}

TEST_F(game_text_test_t, an_unreadable_players_file_is_reported_the_game_set_alone_applies_and_the_file_stays)
{
    // Breaks off with both blocks still open, after a complete command for f10. That command must
    // not slip through, which is why f10 is checked below.
    const std::string broken = "def commands { def f10 { command:\"echo mine\" ";
    put_file("home/controls.def", broken);
    bindings_create();
    EXPECT_TRUE(m_messages.has("[inp] Can not read game bindings '/home/controls.def'", message_t::ERROR))
        << m_messages.all();
    ASSERT_TRUE(bindings_apply_game());
    EXPECT_EQ(command_of("f10"), "screenshot");
    // The release is the step that could write the player's set back, so the file is compared
    // after it.
    bindings_release();
    EXPECT_EQ(native("home/controls.def"), broken) << "the player's file is not replaced by an empty set";
}

TEST_F(game_text_test_t, saving_writes_the_hosts_bindings_and_a_failed_write_keeps_the_old_file)
{
    bindings_create();
    ASSERT_TRUE(bindings_apply_game());
    // Bound in the host alone, not in a set, so finding it in the file shows that saving takes the
    // host's current bindings.
    _inp_bind_command(_inp_get_trigger_name("f12"), "echo saved", false, 0);
    ASSERT_TRUE(save_bindings()) << m_messages.all();
    const std::string saved = native("home/controls.def");
    EXPECT_NE(saved.find("echo saved"), std::string::npos) << saved;
    EXPECT_NE(saved.find("screenshot"), std::string::npos) << saved;

    // The file is written beside itself first; a disk that fails that write keeps the old file.
    {
        save_test::failing_device_t device(string((m_folder + "/home").c_str()), false);
        device.fail_writes_of = "controls.def.tmp";
        ASSERT_TRUE(ufs_mount_device(&device, "/home", 1000));
        // Changes the binding after the good save; otherwise a write that went through would leave
        // the same bytes and go unnoticed.
        _inp_bind_command(_inp_get_trigger_name("f12"), "echo lost", false, 0);
        m_messages.entries.clear();
        EXPECT_FALSE(save_bindings());
        // The file system was given the address of a local object, so it is unmounted before the
        // block ends.
        ufs_unmount_device(&device);
    }
    EXPECT_TRUE(m_messages.has("[inp] Cannot save '/home/controls.def'", message_t::ERROR)) << m_messages.all();
    EXPECT_EQ(native("home/controls.def"), saved);
    for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/home"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // Read back at the next start, the saved bindings apply again.
    bindings_release();
    // Clears the key in the host, so the command found below can only have come from the file.
    _inp_bind_command(_inp_get_trigger_name("f12"), nullptr, false, 0);
    bindings_create();
    ASSERT_TRUE(bindings_apply_game());
    EXPECT_EQ(command_of("f12"), "echo lost") << "the shutdown writes the set stored last";
}

}  // namespace
