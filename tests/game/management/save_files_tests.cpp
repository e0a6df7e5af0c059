// save folder tests: the first free number, the save word, writing both files safely and keeping the old save on every failure; saves, preview files and screenshots never written through links
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/economy/economy_file.h"
#include "game/management/driver_data.h"
#include "game/management/save_files.h"
#include "game/management/world_object_units.h"
#include "game/screens/preview_image.h"
#include "game/screens/screenshot.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/economy/economy_fixture.h"
#include "tests/game/management/failing_device.h"
#include "tests/sample_files.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

using save_test::failing_device_t;

// Drives the save, preview, screenshot and delete functions through union paths such as
// /home/save/2, then checks the real files beneath m_dir with std::filesystem, so a test sees what
// reached the disk and not only what a call returned. SetUp gives the economy and the container
// known values, save() writes the pair, and the text helpers read the results back. The link tests
// keep their targets in a folder beside m_dir, which native() does not reach, and compare its
// names and bytes afterwards.
class save_files_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        container = make<driver_data_u>();
        container->name.resize(1);
        container->name[0].copy(string("the container"));
        // Later tests look for this number: as game_time in game.vkt and, through the save record,
        // as time in info.vkt.
        make_economy(false)->game_time = 4321;
    }
    // Joins by plain concatenation, so union_path must start with a slash; write_file is given its
    // paths without one.
    std::string native(const std::string& union_path) const { return m_dir + union_path; }
    std::string text(const std::string& union_path) const { return native_file(native(union_path)); }
    // The text with the writer's line ends as plain new lines.
    std::string lines(const std::string& union_path) const
    {
        std::string t = text(union_path);
        // Dropping the carriage returns lets a search for a whole line ending in "\n" match
        // whichever line ends the writer used.
        t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        return t;
    }
    // Follows links, so a link whose target is missing counts as not existing; the link tests ask
    // is_symlink instead.
    bool exists(const std::string& union_path) const { return std::filesystem::exists(native(union_path)); }
    std::vector<std::string> names_in(const std::string& union_path) const { return names_in_native(native(union_path)); }
    // The names in a native folder, sorted.
    static std::vector<std::string> names_in_native(const std::string& folder)
    {
        std::vector<std::string> out;
        // Lists one level only, links and folders included. A missing folder makes the iterator
        // throw, so it cannot pass for an empty one.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            out.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting is what lets the tests compare against a fixed
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The fixture keeps both objects, so a test can change them and save again into the same
    // folder.
    bool save(const char* folder) { return write_save_files(string(folder), economy.get(), container); }

    driver_data_u* container = nullptr;
};

}  // namespace

// Slot numbers start at 1 and the lowest gap wins: with folders 1, 2 and 4 the answer is 3, and
// once 3 is a folder too it is 5.
TEST_F(save_files_test_t, the_first_free_number_fills_the_gap_and_the_folder_is_named_by_it)
{
    EXPECT_EQ(find_free_save_slot(string(SAVE_FOLDER_PREFIX), string::EMPTY), 1u);
    for (const char* folder : {"home/save/1/x", "home/save/2/x", "home/save/4/x"})
        write_file(folder, "");
    // Only a folder takes a number, so a plain file named 3 leaves slot 3 free.
    write_file("home/save/3", "a file is no save folder");
    EXPECT_EQ(find_free_save_slot(string(SAVE_FOLDER_PREFIX), string::EMPTY), 3u);
    // The file has to go first, because create_directories cannot make a folder where a regular
    // file stands.
    std::filesystem::remove(native("/home/save/3"));
    std::filesystem::create_directories(native("/home/save/3"));
    EXPECT_EQ(find_free_save_slot(string(SAVE_FOLDER_PREFIX), string::EMPTY), 5u);

    string_dyn_t<> folder;
    ASSERT_TRUE(save_folder_path(folder, 3));
    EXPECT_STREQ(folder.c_str(), "/home/save/3");
    string_dyn_t<> game;
    ASSERT_TRUE(save_game_file_path(game, folder));
    EXPECT_STREQ(game.c_str(), "/home/save/3/game.vkt");
}

TEST_F(save_files_test_t, the_save_word_is_a_slot_number_or_nothing)
{
    struct case_t {
        const char* word;
        bool accepted;
        int32_t number;
    };
    // No word and "-1" both give -1. Prefixes choose the base as in C: 0x10 is 16 and 010 is 8.
    // Zero, other negatives, trailing characters, an empty word and a number too large for 32 bits
    // are refused.
    const case_t cases[] = {
        {nullptr, true, -1}, {"-1", true, -1},    {"3", true, 3},     {"0x10", true, 16}, {"010", true, 8},
        {"0", false, 0},     {"-2", false, 0},    {"abc", false, 0},  {"3x", false, 0},   {"../1", false, 0},
        {"", false, 0},      {"99999999999", false, 0},
    };
    for (const case_t& c : cases) {
        // No row expects 77, so finding it afterwards shows that a refused word left the output
        // untouched.
        int32_t number = 77;
        // Streaming a null char pointer is undefined, hence the substitute text for the row
        // without a word.
        EXPECT_EQ(parse_save_number(c.word, &number), c.accepted) << (c.word ? c.word : "(none)");
        EXPECT_EQ(number, c.accepted ? c.number : 77) << (c.word ? c.word : "(none)");
    }
    EXPECT_TRUE(messages.has("The save number 'abc' is not a save slot")) << messages.all();
}

TEST_F(save_files_test_t, a_save_writes_both_files_and_a_later_one_replaces_them_keeping_other_files)
{
    ASSERT_TRUE(save("/home/save/2")) << messages.all();
    EXPECT_TRUE(messages.has("Creating save-game file (/home/save/2/game.vkt) ...", message_t::MESSAGE)) << messages.all();
    EXPECT_EQ(names_in("/home/save/2"), (std::vector<std::string>{"game.vkt", "info.vkt"}));
    // Loading the file back shows that it parses as an economy, which its presence alone would
    // not.
    owner_ptr_t<economy_u> back(load_economy_file(string("/home/save/2/game.vkt")));
    ASSERT_TRUE(back) << messages.all();
    EXPECT_EQ(back->game_time, 4321u);
    back.clear();
    EXPECT_NE(text("/home/save/2/info.vkt").find("\"the container\""), std::string::npos);

    // Stands for a file the save does not write itself; it must outlive the replacement of the
    // other two.
    write_file("home/save/2/preview.tga", "picture");
    // Both values change before the second save, so text left from the first one cannot satisfy
    // the checks below.
    economy->game_time = 5000;
    container->name[0].copy(string("second save"));
    ASSERT_TRUE(save("/home/save/2")) << messages.all();
    EXPECT_EQ(names_in("/home/save/2"), (std::vector<std::string>{"game.vkt", "info.vkt", "preview.tga"}));
    EXPECT_NE(text("/home/save/2/game.vkt").find("game_time: 5000"), std::string::npos);
    EXPECT_NE(text("/home/save/2/info.vkt").find("\"second save\""), std::string::npos);
    EXPECT_EQ(text("/home/save/2/preview.tga"), "picture");
}

TEST_F(save_files_test_t, without_an_economy_or_a_folder_nothing_is_written)
{
    // The missing economy is noticed before the folder is made, which is why /home/save/1 must not
    // exist afterwards.
    EXPECT_FALSE(write_save_files(string("/home/save/1"), nullptr, container));
    EXPECT_TRUE(messages.has("There is no economy to save in /home/save/1. The game was not saved!")) << messages.all();
    EXPECT_FALSE(exists("/home/save/1"));

    // A regular file holds the folder's name, so creating the directory fails, and the file must
    // keep its text.
    write_file("home/save/6", "a file where the folder would be");
    EXPECT_FALSE(save("/home/save/6"));
    EXPECT_TRUE(messages.has("Unable to create directory /home/save/6. The game was not saved!")) << messages.all();
    EXPECT_EQ(text("/home/save/6"), "a file where the folder would be");
}

// Each failure before game.vkt is renamed leaves the old save byte for byte and no
// temporary file; a failure at info.vkt's rename keeps the new game.vkt with the old
// info.vkt, which names it.
TEST_F(save_files_test_t, a_failing_device_never_costs_the_old_save)
{
    const std::string root = m_dir + "-device";
    std::filesystem::create_directories(root + "/2");
    failing_device_t device(string(root.c_str()), false);
    // With this device over /home/save, the union path /home/save/2/game.vkt is the native file
    // root + "/2/game.vkt"; the checks below therefore use root and not native().
    ASSERT_TRUE(ufs_mount_device(&device, "/home/save", 200));
    std::ofstream(root + "/2/game.vkt", std::ios::binary) << "old game";
    std::ofstream(root + "/2/info.vkt", std::ios::binary) << "old info";

    struct case_t {
        // Names the temporary file whose writing fails; empty when the row fails a rename instead.
        const char* fail_writes_of;
        const char* fail_rename_to;
        const char* reported;
        bool new_game_kept;
    };
    // The rows pin the order of the save. A failed write of info.vkt.tmp leaves the old game.vkt,
    // so both temporaries are written before the first rename; a failed rename to info.vkt leaves
    // the new game.vkt, so game.vkt is renamed first. Swapping these steps breaks the second or
    // fourth row.
    const case_t cases[] = {
        {"game.vkt.tmp", "", "Unable to create the save file (/home/save/2/game.vkt) ...", false},
        {"info.vkt.tmp", "", "Unable to create the container save file (/home/save/2/info.vkt) ...", false},
        {"", "/game.vkt", "Unable to create the save file (/home/save/2/game.vkt) ...", false},
        {"", "/info.vkt", "Unable to create the container save file (/home/save/2/info.vkt) ...", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.fail_writes_of) + c.fail_rename_to);
        // Rows one and three expect the same message, as do two and four, so a message left from
        // an earlier row could hide a missing one.
        messages.entries.clear();
        device.fail_writes_of = c.fail_writes_of;
        device.fail_rename_to = c.fail_rename_to;
        EXPECT_FALSE(save("/home/save/2"));
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
        // Exactly two names also means that neither .tmp file was left behind.
        EXPECT_EQ(names_in_native(root + "/2"), (std::vector<std::string>{"game.vkt", "info.vkt"}));
        EXPECT_EQ(native_file(root + "/2/info.vkt"), "old info");
        if (c.new_game_kept)
            EXPECT_NE(native_file(root + "/2/game.vkt").find("game_time: 4321"), std::string::npos);
        else
            EXPECT_EQ(native_file(root + "/2/game.vkt"), "old game");
        // Gives every row the same starting state, whether or not the last one replaced game.vkt.
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the next save.
        std::ofstream(root + "/2/game.vkt", std::ios::binary) << "old game";
    }

    // A folder this save made goes again with its temporary files.
    device.fail_writes_of = "info.vkt.tmp";
    // The last row left a rename failure set; clearing it makes the failed write the only cause
    // here.
    device.fail_rename_to.clear();
    EXPECT_FALSE(save("/home/save/3"));
    // Slot 3 did not exist before the call, so it is removed, while slot 2, which was there
    // already, stayed through all the rows.
    EXPECT_FALSE(std::filesystem::exists(root + "/3"));

    // The mount was given the address of a local device, so it ends before that device goes out of
    // scope.
    ufs_unmount_device(&device);
    std::filesystem::remove_all(root);
}

// A save folder copied from elsewhere may hold links where the preview files go: each is
// replaced by the preview's own file, and the file it pointed to keeps its bytes.
TEST_F(save_files_test_t, links_at_the_preview_files_are_replaced_and_their_targets_untouched)
{
    const std::string outside = m_dir + "-outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(native("/home/save/4"));
    const char* const names[] = {"preview.tobj", "preview.tga", "preview.mat"};
    for (const char* name : names) {
        // Each target has its own text, so a write through any one link would show up in the
        // comparison below.
        std::ofstream(outside + "/" + name, std::ios::binary) << "the player's " << name;
        std::filesystem::create_symlink(outside + "/" + name, native(std::string("/home/save/4/") + name));
    }
    // The writer gets a pointer without a length, so the buffer must hold the full PREVIEW_BYTES.
    std::vector<uint8_t> pixels(PREVIEW_BYTES, 0x40);
    EXPECT_TRUE(write_preview_files(string("/home/save/4"), pixels.data())) << messages.all();
    for (const char* name : names) {
        const std::string written = native(std::string("/home/save/4/") + name);
        // Both checks are needed: is_symlink looks at the entry itself, while is_regular_file
        // follows links and would also accept a link to a regular file.
        EXPECT_FALSE(std::filesystem::is_symlink(written)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(written)) << name;
        EXPECT_EQ(native_file(outside + "/" + name), std::string("the player's ") + name);
    }
    // An uncompressed TGA is an 18-byte header followed by the pixels, so the size shows that the
    // whole picture was written.
    EXPECT_EQ(native_file(native("/home/save/4/preview.tga")).size(), 18u + PREVIEW_BYTES);
    EXPECT_EQ(names_in("/home/save/4"), (std::vector<std::string>{"preview.mat", "preview.tga", "preview.tobj"}));
    std::filesystem::remove_all(outside);
}

// A link standing at the next screenshot's name, to a file or to nowhere, is replaced by the
// screenshot; neither a file it points to nor the place a dangling one names is written.
TEST_F(save_files_test_t, links_at_a_screenshot_name_are_replaced_and_their_targets_untouched)
{
    const std::string outside = m_dir + "-outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(native("/home/screenshot"));
    std::ofstream(outside + "/photo", std::ios::binary) << "the player's photo";
    std::filesystem::create_symlink(outside + "/photo", native("/home/screenshot/kivr_00000.png"));
    // The target is never created, so this link dangles and its number counts as free, unlike
    // number 00000, whose link leads to a file.
    std::filesystem::create_symlink(outside + "/nothing", native("/home/screenshot/kivr_00001.png"));
    // Four by four pixels at three bytes each, 48 bytes; the image below only points at them, so
    // the vector must outlive it.
    std::vector<uint8_t> pixels(4 * 4 * 3, 0x80);
    hbmp_t image = {4, 4, 0, 1, hbmp_rgb, pixels.data()};
    screenshot_writer_t writer;
    // The first name holds a file (through its link), so it is skipped; the dangling one is free.
    ASSERT_TRUE(writer.write(&image)) << messages.all();
    EXPECT_TRUE(messages.has("Screenshot written: '/home/screenshot/kivr_00001.png'.", message_t::MESSAGE))
        << messages.all();
    EXPECT_FALSE(std::filesystem::is_symlink(native("/home/screenshot/kivr_00001.png")));
    // A PNG file begins with a non-ASCII byte followed by the letters PNG, so the comparison
    // starts at index 1.
    EXPECT_EQ(native_file(native("/home/screenshot/kivr_00001.png")).substr(1, 3), "PNG");
    // Opening the dangling link for writing would have created this file.
    EXPECT_FALSE(std::filesystem::exists(outside + "/nothing"));
    EXPECT_EQ(native_file(outside + "/photo"), "the player's photo");
    EXPECT_TRUE(std::filesystem::is_symlink(native("/home/screenshot/kivr_00000.png")));
    std::filesystem::remove_all(outside);
}

// A save slot or the save folder that is a link points at a folder the player keeps
// elsewhere: the save is refused before anything is written, the preview of a slot that
// became a link since is not written either, and the folder pointed to keeps its files.
TEST_F(save_files_test_t, a_save_into_a_linked_slot_or_save_folder_is_refused_and_writes_nothing)
{
    const std::string outside = m_dir + "-outside";
    struct case_t {
        const char* link;
        const char* slot;
        const char* reported;
    };
    // The first row links the slot itself, the second its parent. In the second, /home/save/2 is
    // not a link, so checking the slot alone would let the save through.
    const case_t cases[] = {
        {"/home/save/2", "/home/save/2", "The folder '/home/save/2' is a link: the game was not saved!"},
        {"/home/save", "/home/save/2", "The folder '/home/save' is a link: the game was not saved!"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove_all(outside);
        // remove_all deletes a link without following it, so clearing the previous row's tree does
        // not reach into the outside folder.
        std::filesystem::remove_all(native("/home/save"));
        std::filesystem::create_directories(outside);
        // The link's parent must exist and the link's own name must be free, so only the folders
        // above it are made.
        std::filesystem::create_directories(std::filesystem::path(native(c.link)).parent_path());
        std::ofstream(outside + "/game.vkt", std::ios::binary) << "the player's game.vkt";
        std::ofstream(outside + "/preview.tga", std::ios::binary) << "the player's picture";
        std::filesystem::create_directory_symlink(outside, native(c.link));
        messages.entries.clear();
        EXPECT_FALSE(save(c.slot));
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
        std::vector<uint8_t> pixels(PREVIEW_BYTES, 0x40);
        // Called directly after the refused save, which shows that the preview writer makes its
        // own check and does not rely on the save having stopped.
        EXPECT_FALSE(write_preview_files(string(c.slot), pixels.data()));
        // In the second row this also proves that no folder named 2 was created through the link.
        EXPECT_EQ(names_in_native(outside), (std::vector<std::string>{"game.vkt", "preview.tga"}));
        EXPECT_EQ(native_file(outside + "/game.vkt"), "the player's game.vkt");
        EXPECT_EQ(native_file(outside + "/preview.tga"), "the player's picture");
    }
    std::filesystem::remove_all(outside);
}

// Deleting a save: a slot or save folder that is a link is refused and the two files of the
// folder it points to remain; in a real slot the save's own files and the slot go, while a
// link in it and the file it points to stay.
TEST_F(save_files_test_t, deleting_a_linked_slot_or_save_folder_is_refused_and_removes_nothing)
{
    const std::string outside = m_dir + "-outside";
    struct case_t {
        const char* link;
        const char* slot;
    };
    // In the second row /home/save/3 resolves to outside + "/3", a real folder with files in it,
    // so only a check of the parent keeps them from being deleted.
    const case_t cases[] = {{"/home/save/2", "/home/save/2"}, {"/home/save", "/home/save/3"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove_all(outside);
        std::filesystem::remove_all(native("/home/save"));
        std::filesystem::create_directories(outside + "/3");
        std::filesystem::create_directories(std::filesystem::path(native(c.link)).parent_path());
        // Both folders get the same files, so whichever one the row's slot resolves to has
        // something to lose.
        for (const std::string& folder : {outside, outside + "/3"}) {
            std::ofstream(folder + "/game.vkt", std::ios::binary) << "the player's game.vkt";
            std::ofstream(folder + "/notes.txt", std::ios::binary) << "the player's notes";
        }
        std::filesystem::create_directory_symlink(outside, native(c.link));
        messages.entries.clear();
        EXPECT_FALSE(remove_save_folder(string(c.slot), "[ui]"));
        // The message names the slot asked for and then the link that stopped it: the same path
        // twice in the first row, /home/save/3 and /home/save in the second.
        const std::string reported = std::string("[ui] Refusing to delete '") + c.slot + "': '" + c.link +
                                     "' is a link, and nothing is removed through it.";
        EXPECT_TRUE(messages.has(reported)) << messages.all();
        EXPECT_EQ(names_in_native(outside), (std::vector<std::string>{"3", "game.vkt", "notes.txt"}));
        EXPECT_EQ(names_in_native(outside + "/3"), (std::vector<std::string>{"game.vkt", "notes.txt"}));
        EXPECT_EQ(native_file(outside + "/notes.txt"), "the player's notes");
    }
    // The last row left /home/save as a link. This removes the link alone, so real folders can be
    // built there, and outside keeps the notes.txt that the next link points to.
    std::filesystem::remove_all(native("/home/save"));
    std::filesystem::create_directories(native("/home/save/4"));
    std::ofstream(native("/home/save/4/game.vkt"), std::ios::binary) << "the save";
    std::ofstream(native("/home/save/4/preview.tga"), std::ios::binary) << "its picture";
    std::filesystem::create_symlink(outside + "/notes.txt", native("/home/save/4/notes.txt"));
    // Success is reported even though the remaining link keeps the folder from being empty, and so
    // from being removed.
    EXPECT_TRUE(remove_save_folder(string("/home/save/4"), "[ui]"));
    EXPECT_EQ(names_in("/home/save/4"), std::vector<std::string>{"notes.txt"}) << "the link stays";
    EXPECT_EQ(native_file(outside + "/notes.txt"), "the player's notes");
    std::filesystem::remove_all(outside);
}

// A screenshot folder that is a link: no screenshot is written, and the folder it points to
// stays as it was.
TEST_F(save_files_test_t, a_screenshot_into_a_linked_screenshot_folder_is_refused)
{
    const std::string outside = m_dir + "-outside";
    std::filesystem::create_directories(outside);
    // Only /home is made, which leaves the name screenshot free for the link.
    std::filesystem::create_directories(native("/home"));
    std::ofstream(outside + "/photo", std::ios::binary) << "the player's photo";
    std::filesystem::create_directory_symlink(outside, native("/home/screenshot"));
    std::vector<uint8_t> pixels(4 * 4 * 3, 0x80);
    hbmp_t image = {4, 4, 0, 1, hbmp_rgb, pixels.data()};
    screenshot_writer_t writer;
    EXPECT_FALSE(writer.write(&image));
    EXPECT_TRUE(messages.has("The screenshot folder '/home/screenshot' is a link: the screenshot is not written."))
        << messages.all();
    EXPECT_EQ(names_in_native(outside), std::vector<std::string>{"photo"});
    EXPECT_EQ(native_file(outside + "/photo"), "the player's photo");
    std::filesystem::remove_all(outside);
}

// The shipped driver names read as the world container reads them, checked against the
// file's own lines.
TEST_F(save_files_test_t, the_shipped_driver_names_load_in_file_order)
{
    const std::string data = test_path("MORVA_DATA_DIR");
    dir_device_t shipped(string(data.c_str()), true);
    // Mounted at the root, so the union path /def/economy/driver/driver.vkt is the same file that
    // is read natively further down.
    ASSERT_TRUE(ufs_mount_device(&shipped, "/", 50));
    {
        // The unit types are registered before the load and unregistered at the end of the test;
        // the block ends the bindery's life before the load starts.
        bindery_t bindery(BINDERY_REGISTER);
        register_world_object_units(bindery);
    }
    owner_ptr_t<driver_data_u> names;
    names.set(load_unit_tree(string("/def/economy/driver/driver.vkt"), &driver_data_u::unit_descriptor).take());
    ASSERT_TRUE(names) << messages.all();

    std::vector<std::string> expected;
    std::istringstream lines(native_file(data + "/def/economy/driver/driver.vkt"));
    for (std::string line; std::getline(lines, line);) {
        // For a line such as ` name[0]: "Ann"`, open is 8, the text starts at 11 and the last
        // quote is at 14, so 14 - 8 - 3 gives the three characters of Ann. Taking the last quote
        // keeps quotes inside a name.
        const size_t open = line.find(": \"");
        if (line.find(" name[") == 0 && open != std::string::npos)
            expected.push_back(line.substr(open + 3, line.rfind('"') - open - 3));
    }
    // Without this, a change in the file's layout that matched no line could leave two empty lists
    // that compare equal.
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> loaded;
    for (const string_dyn_t<>& name : names->name)
        loaded.emplace_back(name.c_str());
    EXPECT_EQ(loaded, expected);
    for (const std::string& name : loaded)
        EXPECT_FALSE(name.empty());

    // The loaded units are released and the garbage cleaned while their types are still
    // registered; unregistering comes after.
    names.clear();
    unit_system_t::clean_garbage();
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_world_object_units(bindery);
    }
    ufs_unmount_device(&shipped);
}

namespace {

// The container of a save as the game controller makes it, until its class is joined here.
class test_save_container_u : public unit_t {
    MV_UNIT_CLASS(test_save_container_u, unit_t)
public:
    string_dyn_t<> name;
    string_dyn_t<> map_path;
    string_dyn_t<> economy_path;
    // Holds the career's game time; for an economy with difficulty level 0 the saved file shows
    // nil here.
    uint32_t time = 0;
    // Seconds on the std::time clock, which is why the slot test can bracket the value between two
    // calls of it.
    int64_t file_time = 0;
};

// The save code calls this with the record it filled in. The context must be the unit system, as
// the cast from void* is unchecked; the tests pass usystem for it.
owner_ptr_ret_t<unit_base_t> make_test_container(const save_record_t& record, void* context)
{
    auto* made = static_cast<test_save_container_u*>(
        static_cast<unit_system_t*>(context)->create_unit(test_save_container_u::unit_descriptor));
    // When no unit could be created the copying is skipped and an empty owner goes back, the same
    // result make_nothing gives.
    if (made) {
        made->name.copy(record.name);
        made->map_path.copy(record.map_path);
        made->economy_path.copy(record.economy_path);
        made->time = record.time;
        made->file_time = record.file_time;
    }
    return owner_ptr_ret_t<unit_base_t>(made);
}

// A maker that fails: with no container to write, the save has to be refused and its folder must
// not remain.
owner_ptr_ret_t<unit_base_t> make_nothing(const save_record_t&, void*)
{
    return owner_ptr_ret_t<unit_base_t>();
}

}  // namespace

// These attribute names are the keys found in info.vkt, so renaming one here breaks the text
// searches in the slot tests. Each attribute kind has to fit its member's type, such as UA_INT64
// for the int64_t file_time.
MV_UNIT_DEFINE(test_save_container_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(map_path, UA_TEXT, nullptr),
               MV_ATTR(economy_path, UA_TEXT, nullptr),
               MV_ATTR(time, UA_UINT, nullptr),
               MV_ATTR(file_time, UA_INT64, nullptr))

TEST_F(save_files_test_t, a_save_in_the_first_free_slot_records_its_map_career_time_and_clock)
{
    // Takes slots 1, 2 and 4, so the first free one is 3; the contents show later that none of
    // them was written.
    for (const char* folder : {"home/save/1/info.vkt", "home/save/2/info.vkt", "home/save/4/info.vkt"})
        write_file(folder, "kept");
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_TRUE(save_game_in_slot(string("Evening run"), SAVE_FIRST_FREE, economy.get(), string("/map/sample.mbd"),
                                  make_test_container, usystem))
        << messages.all();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    for (const char* kept : {"/home/save/1/info.vkt", "/home/save/2/info.vkt", "/home/save/4/info.vkt"})
        EXPECT_EQ(text(kept), "kept");

    const std::string info = lines("/home/save/3/info.vkt");
    // The leading space and the added line end make each match a whole line: " time: 4321" finds
    // neither file_time nor a longer number such as 43210. The economy path must carry the slot
    // that was picked, 3.
    for (const char* line : {" name: \"Evening run\"", " map_path: \"/map/sample.mbd\"",
                             " economy_path: \"/home/save/3/game.vkt\"", " time: 4321"})
        EXPECT_NE(info.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << info;
    const size_t at = info.find(" file_time: ");
    ASSERT_NE(at, std::string::npos) << info;
    // The key with its leading space, colon and trailing space is 12 characters long, so the
    // number starts at at + 12; strtoll stops at the line end.
    const int64_t written = std::strtoll(info.c_str() + at + 12, nullptr, 10);
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
    owner_ptr_t<economy_u> back(load_economy_file(string("/home/save/3/game.vkt")));
    ASSERT_TRUE(back) << messages.all();
    EXPECT_EQ(back->game_time, 4321u);
}

TEST_F(save_files_test_t, a_single_delivery_has_no_time_and_refused_saves_write_nothing)
{
    // Level 0 is what makes this economy a single delivery, whose time is written as nil although
    // its game_time is still 4321.
    economy->difficulty_level = 0;
    // A given number is used as it is: slot 7 is written although 1 to 6 are free.
    ASSERT_TRUE(save_game_in_slot(string::EMPTY, 7, economy.get(), string("/map/sample.mbd"), make_test_container,
                                  usystem))
        << messages.all();
    const std::string info = lines("/home/save/7/info.vkt");
    EXPECT_NE(info.find(" time: nil\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" name: \"\"\n"), std::string::npos) << info;

    struct case_t {
        int32_t number;
        bool with_economy;
        save_container_maker_t maker;
        const char* reported;
    };
    // Only slot 7 exists, so the first row's free slot is 1 and its message names that folder. The
    // last row has an economy and a valid number, which leaves the empty container as its only
    // reason to fail.
    const case_t cases[] = {
        {SAVE_FIRST_FREE, false, make_test_container, "There is no economy to save in /home/save/1. The game was not saved!"},
        {0, true, make_test_container, "The save number 0 is not a save slot. The game was not saved!"},
        {-5, true, make_test_container, "The save number -5 is not a save slot. The game was not saved!"},
        {8, true, make_nothing, "Unable to create the container save file (/home/save/8/info.vkt) ..."},
    };
    for (const case_t& c : cases) {
        EXPECT_FALSE(save_game_in_slot(string::EMPTY, c.number, c.with_economy ? economy.get() : nullptr,
                                       string("/map/sample.mbd"), c.maker, usystem))
            << c.reported;
        // Messages are not cleared between rows; the four texts differ, so one row's message
        // cannot stand in for another's.
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
    }
    // Neither slot 1 nor slot 8 remains, so a refused save leaves no empty folder to take up a
    // number.
    EXPECT_EQ(names_in("/home/save"), (std::vector<std::string>{"7"}));
}
