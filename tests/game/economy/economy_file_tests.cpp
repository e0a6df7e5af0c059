// career file tests: the classes' registration, a round trip of every class byte for byte, links after reading, safe replacing and refused files
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/economy/driver.h"
#include "game/economy/economy_file.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/economy/economy_fixture.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

// Checks that a career can be written to a file and read back without losing anything, and that a
// bad file or a failed write does no harm. SetUp loads the permanent definitions and adds the
// parking links that the sample career refers to, so these must be in place before a career is
// read. The tests then load the sample or a changed copy of it, or save a small economy made in
// code, and compare units, file text and messages. Files are written to a scratch folder, which
// the tests reach both through the mounted file system and through native paths.
std::string fixture_text(const char* name)
{
    return sample_file("MORVA_ECONOMY_DATA", name);
}

// Adds the definitions and links to the base fixture. They outlive the careers a test loads, since
// the base TearDown releases the economy first and the held units later.
class economy_file_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        // The file is written to the scratch folder and opened through the union file system, the
        // same way a career is read.
        write_file("def/definitions.vkt", fixture_text("definitions.vkt"));
        auto_ptr_t<file_t> file(fs_open(string("/def/definitions.vkt"), FS_REALM_UFS));
        ASSERT_TRUE(file);
        unit_load_t loader(*file, *usystem);
        ASSERT_TRUE(loader.load()) << messages.all();
        // The loaded units are taken from the loader and kept in m_held. Otherwise they would go
        // with the loader at the end of SetUp, and the careers' links would have no target.
        for (owner_ptr_t<>& root : loader.get_roots()) {
            m_held.emplace_back(new owner_ptr_t<>);
            m_held.back()->set(root.release());
        }
        // The second number is the node count of the parking item behind the link. The six nodes
        // at riverton are what the capacity of five in a later test comes from.
        add_link("kdop_link.hq.testville", 4);
        add_link("kdop_link.parking.riverton", 6);
    }
    // The native text of a union path below the scratch folder.
    std::string native_text(const std::string& path) const { return native_file(m_dir + path); }
    bool native_exists(const std::string& path) const { return std::filesystem::exists(m_dir + path); }
};

// A folder device whose renames fail, as on a device that refuses them.
class no_rename_device_t : public dir_device_t {
public:
    using dir_device_t::dir_device_t;
    // Refuses just the last step of a save. The temporary file can still be written and removed,
    // so the test reaches the point where the old file must be kept.
    bool rename(const string&, const string&) override { return false; }
};

// The type names of the 27 career classes in their order of registration.
const char* const CAREER_CLASSES[] = {
    "economy", "company", "contract", "game_log", "company_permanent", "cargo_permanent", "cargo_trailer_param",
    "driver", "driving_log", "driving_log_item", "player", "player_job", "bank", "bank_loan", "vehicle_garage",
    "vehicle_parking", "vehicle_pound", "vehicle", "vehicle_accessory", "vehicle_complex_accessory",
    "vehicle_engine_accessory", "vehicle_brakes_accessory", "vehicle_transmission_accessory",
    "vehicle_wheel_accessory", "vehicle_hood_accessory", "vehicle_addon_accessory", "pacejka_data",
};

}  // namespace

TEST_F(economy_file_test_t, the_27_career_classes_register_in_their_order_and_leave_again)
{
    // The fixture has registered the classes already, so they are taken out first. Otherwise the
    // count and the order below could not be seen.
    bindery_t unregister(BINDERY_UNREGISTER);
    register_economy_units(unregister);
    for (const char* name : CAREER_CLASSES)
        EXPECT_EQ(bank->get_descriptor(string(name)), nullptr) << name;
    // Counts the classes of the other groups, which stay registered. The career classes must
    // follow from this index on.
    const unsigned before = bank->get_class_count();
    bindery_t again(BINDERY_REGISTER);
    // Also leaves the classes registered for TearDown, which unregisters them itself.
    EXPECT_TRUE(register_economy_units(again));
    ASSERT_EQ(bank->get_class_count(), before + 27);
    for (unsigned i = 0; i < 27; ++i)
        EXPECT_STREQ(bank->get_class_name(before + i).c_str(), CAREER_CLASSES[i]) << i;
    unsigned count = 0;
    // The table must hold the same descriptors in the same order as the registration, since both
    // are compared with CAREER_CLASSES.
    const unit_descriptor_t* const* classes = economy_unit_classes(&count);
    ASSERT_EQ(count, 27u);
    for (unsigned i = 0; i < count; ++i)
        EXPECT_EQ(bank->get_descriptor(string(CAREER_CLASSES[i])), classes[i]) << CAREER_CLASSES[i];
}

TEST_F(economy_file_test_t, a_career_of_every_class_reads_without_a_world_and_writes_back_byte_for_byte_twice)
{
    const std::string fixture = fixture_text("career.vkt");
    const std::string definitions = fixture_text("definitions.vkt");
    // Every class is in the file or among the definitions it links to.
    for (const char* name : CAREER_CLASSES) {
        // The line break before and the " : " after the name make this match a declaration of
        // exactly that class: "vehicle" isn't found in a line that declares a "vehicle_garage".
        const std::string declared = std::string("\n") + name + " : ";
        EXPECT_TRUE(fixture.find(declared) != std::string::npos || definitions.find(declared) != std::string::npos)
            << name;
    }
    write_file("save/1/game.vkt", fixture);
    std::string path = "/save/1/game.vkt";
    // The second round reads what the first one wrote, so a file made by the game must load as
    // well as the sample does.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        owner_ptr_t<economy_u> e(load_economy_file(string(path.c_str())));
        ASSERT_TRUE(e) << messages.all();
        // Reading must work before a world is given, so nothing in the load may depend on one.
        EXPECT_EQ(e->get_world(), nullptr);
        EXPECT_EQ(e->game_time, 50000u);
        ASSERT_TRUE(e->player);
        // The link must lead to the very unit that the player's list holds, not to a copy with the
        // same values.
        EXPECT_EQ(e->player->assigned_truck.get(), e->player->trucks.get(0));
        EXPECT_EQ(e->base_hq_pound.get(), e->vehicle_pounds.get(0));
        // The hired driver keeps his log of the day.
        ASSERT_GE(e->player->drivers.count(), 1u);
        const driver_u* hired = e->player->drivers.get(0);
        ASSERT_EQ(hired->driving_log.count(), 1u);
        EXPECT_EQ(hired->driving_log.get(0)->events.count(), 3u);
        EXPECT_EQ(hired->current_log_idx, 0u);
        const std::string out = "/save/1/again" + std::to_string(round) + ".vkt";
        ASSERT_TRUE(save_economy_file(e.get(), string(out.c_str()))) << messages.all();
        // The text is compared as a whole, so order, number format and line ends have to match
        // too.
        EXPECT_EQ(native_text(out), fixture);
        e.clear();
        // Clearing the owner alone isn't relied on to destroy the units. The cleaning makes sure
        // they are gone before the next round reads units of the same names.
        unit_system_t::clean_garbage();
        path = out;
    }
    EXPECT_FALSE(messages.has("[vehcile_parking_u]")) << messages.all();
}

TEST_F(economy_file_test_t, a_career_read_back_writes_to_its_own_event_log_and_plays_its_own_coin)
{
    write_file("save/1/game.vkt", fixture_text("career.vkt"));
    owner_ptr_t<economy_u> e(load_economy_file(string("/save/1/game.vkt")));
    ASSERT_TRUE(e) << messages.all();
    game_log_u* log = e->game_log.get();
    // Two messages come from the file, so the next one written has index 2.
    ASSERT_EQ(log->messages.count(), 2u);
    // The bank's ways to its economy and log aren't set by this test; they must be there after
    // loading.
    EXPECT_EQ(e->bank->get_economy(), e.get());
    EXPECT_EQ(e->bank->get_log(), log);
    // The balance in the sample is 123,456, so taking 456 leaves 123,000, the sum that the log
    // line below shows.
    EXPECT_EQ(e->bank->withdraw(456), 456u);
    EXPECT_EQ(e->bank->money_account, 123000u);
    ASSERT_EQ(log->messages.count(), 3u);
    EXPECT_STREQ(log->messages[2].c_str(),
                 "<color value=ffff2020>@@ui_bank@@ @@ui_bank_withdraw@@ $456. @@ui_bank_current_balance@@ $123,000");
    EXPECT_EQ(log->event_time[2], 50000u) << "at the career's own time";
    EXPECT_EQ(log->unread_msg_count, 3u);
    ASSERT_NE(e->bank->get_coin(), nullptr);
    // The stored weather waits for the world the owner gives.
    e->set_world(world.get());
    EXPECT_EQ(weather().change_status, 1u);
    EXPECT_EQ(weather().strength, 0.75f);
    // Storages found their places: the lot of six nodes has five.
    vehicle_parking_u* lot = static_cast<vehicle_parking_u*>(e->vehicle_pounds.get(1));
    EXPECT_EQ(lot->capacity, 5u);
    EXPECT_NE(lot->get_link(), nullptr);
}

TEST_F(economy_file_test_t, a_save_clears_the_new_game_flag_and_captures_the_world)
{
    economy_u* e = make_economy();
    // Set by hand, so that the false in the file can come from the save alone.
    e->new_game = true;
    // Changed in the world and not in the economy. The value reaches the file just because saving
    // first copies the world's state into the economy.
    world->actor->camera_mode = 5;
    ASSERT_TRUE(save_economy_file(e, string("/out/game.vkt"))) << messages.all();
    EXPECT_FALSE(e->new_game);
    const std::string text = native_text("/out/game.vkt");
    // The leading space and the CRLF pin the whole line, so a longer field name or value can't
    // match by chance.
    EXPECT_NE(text.find(" new_game: false\r\n"), std::string::npos);
    EXPECT_NE(text.find(" stored_camera_mode: 5\r\n"), std::string::npos);
    // Without an economy the save returns false and names the path in its message instead of
    // failing on the null pointer.
    EXPECT_FALSE(save_economy_file(nullptr, string("/out/none.vkt")));
    EXPECT_TRUE(messages.has("[economy] There is no economy to write to the file '/out/none.vkt'."));
}

TEST_F(economy_file_test_t, replacing_writes_beside_the_old_file_and_a_failure_keeps_it)
{
    economy_u* e = make_economy();
    e->game_time = 777;
    // This isn't a readable career, so loading the file below works only if the new text has fully
    // replaced it.
    write_file("save/2/game.vkt", "old career");
    ASSERT_TRUE(save_economy_file(e, string("/save/2/game.vkt"))) << messages.all();
    // The folder holds a single entry, the career itself, which shows that the temporary file was
    // renamed and not copied.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir + "/save/2"), {}), 1) << "no temporary file";
    owner_ptr_t<economy_u> back(load_economy_file(string("/save/2/game.vkt")));
    ASSERT_TRUE(back) << messages.all();
    EXPECT_EQ(back->game_time, 777u);
    back.clear();

    // Links planted at the old temporary name and at the file itself are never written
    // through: the file they point to keeps its bytes, the career file is a file again.
    write_file("elsewhere.txt", "not a career");
    std::filesystem::create_directories(m_dir + "/save/3");
    // The temporary name is the path with ".tmp" added. A test that plants something there depends
    // on that rule.
    std::filesystem::create_symlink(m_dir + "/elsewhere.txt", m_dir + "/save/3/game.vkt.tmp");
    std::filesystem::create_symlink(m_dir + "/elsewhere.txt", m_dir + "/save/3/game.vkt");
    ASSERT_TRUE(save_economy_file(e, string("/save/3/game.vkt"))) << messages.all();
    EXPECT_EQ(native_text("/elsewhere.txt"), "not a career");
    // Checked on the path itself: reading the text through a link would look the same.
    EXPECT_FALSE(std::filesystem::is_symlink(m_dir + "/save/3/game.vkt"));
    EXPECT_NE(native_text("/save/3/game.vkt").find("game_time: 777"), std::string::npos);

    // A device that refuses the rename, on a folder of its own (the scratch folder's device
    // would rename the same file): the written temporary goes again.
    const std::string refusing = m_dir + "-refusing";
    // Lies beside the scratch folder and not in it, so it needs its own removal at the end.
    std::filesystem::create_directories(refusing);
    std::ofstream(refusing + "/game.vkt", std::ios::binary) << "old career";
    no_rename_device_t device(string(refusing.c_str()), false);
    ASSERT_TRUE(ufs_mount_device(&device, "/refusing", 200));
    EXPECT_FALSE(save_economy_file(e, string("/refusing/game.vkt")));
    EXPECT_TRUE(messages.has("[economy] Unable to replace the economy file '/refusing/game.vkt'; it is left as it was."))
        << messages.all();
    EXPECT_EQ(native_file(refusing + "/game.vkt"), "old career");
    // The one file left is the old career.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(refusing), {}), 1) << "the temporary file went";
    // The device is a local object, so it must be unmounted before the test returns and destroys
    // it.
    ufs_unmount_device(&device);
    std::filesystem::remove_all(refusing);
}

TEST_F(economy_file_test_t, driving_log_hours_past_the_day_start_at_its_last_hour_said_once)
{
    // A hired driver's event at hour 2^31 and the player's at hour 25.
    std::string text = fixture_text("career.vkt");
    // Each pair changes the first place where it is found. The "\r" at the end makes the number
    // match as a whole, so 6 isn't taken for the start of 60.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{" start_hour: 6\r", " start_hour: 2147483648\r"},
                                   {" start_hour: 9\r", " start_hour: 25\r"}}) {
        const size_t at = text.find(from);
        // Stops the test if the sample no longer has this hour, since replacing at npos would
        // throw.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    write_file("save/7/game.vkt", text);
    owner_ptr_t<economy_u> e(load_economy_file(string("/save/7/game.vkt")));
    ASSERT_TRUE(e) << messages.all();
    // Both events go into one message with their count, instead of a line for each.
    EXPECT_EQ(messages.count_of("[economy] The economy file '/save/7/game.vkt' has 2 driving log events past hour 24; "
                                "they start at hour 24."),
              1u)
        << messages.all();
    const driving_log_u* player_day = e->player->driving_log.get(0);
    ASSERT_NE(player_day, nullptr);
    // Hour 25 becomes 24, the value that also closes a day in the log.
    EXPECT_EQ(player_day->events.get(1)->start_hour, 24u);
    const driver_u* driver = e->player->drivers.get(0);
    ASSERT_NE(driver, nullptr);
    const driving_log_u* driver_day = driver->driving_log.get(0);
    ASSERT_NE(driver_day, nullptr);
    EXPECT_EQ(driver_day->events.get(0)->start_hour, 0u);
    // 2^31 must be compared as an unsigned number; as a signed 32-bit one it would be negative and
    // pass as less than 24.
    EXPECT_EQ(driver_day->events.get(1)->start_hour, 24u);
    // The events keep their places even though the hours now run 0, 24, 14: a wrong hour is
    // limited, and nothing is sorted or dropped.
    EXPECT_EQ(driver_day->events.get(2)->start_hour, 14u) << "hours within the day stay";
}

TEST_F(economy_file_test_t, a_file_of_another_root_class_or_cut_short_is_refused_with_its_name)
{
    // A well-formed file whose root is a bank, so it is the class of the root that gets it refused
    // and not its syntax.
    write_file("save/4/game.vkt", "VktNunit\n{\nbank : _nameless.0001 {\n money_account: 5\n}\n}\n");
    EXPECT_FALSE(load_economy_file(string("/save/4/game.vkt")));
    EXPECT_TRUE(messages.has("has type 'bank', but the code expected 'economy' type.")) << messages.all();
    EXPECT_TRUE(messages.has("[economy] Unable to read the economy file '/save/4/game.vkt'."));

    std::string cut = fixture_text("career.vkt");
    // Cuts the file off right before the player, so the units above it are whole but the file has
    // no end. The sample must contain this text, or resize would get npos and throw.
    cut.resize(cut.find("player : "));
    write_file("save/5/game.vkt", cut);
    EXPECT_FALSE(load_economy_file(string("/save/5/game.vkt")));
    EXPECT_TRUE(messages.has("[unit] File '/save/5/game.vkt', line ")) << messages.all();
    EXPECT_TRUE(messages.has("[economy] Unable to read the economy file '/save/5/game.vkt'."));

    // Nothing was written to this path, so this is the case of a file that doesn't exist.
    EXPECT_FALSE(load_economy_file(string("/save/6/game.vkt")));
    EXPECT_TRUE(messages.has("[economy] Unable to read the economy file '/save/6/game.vkt'."));
}
