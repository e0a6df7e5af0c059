// patch tests: the CRC, the installation lookup and its settings files, and patching a fake installation with its failures rolled back
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "patch/patch_core.h"
#include "patch/patch_window.h"
#include "platform/dialog/dialog_script.h"
#include "tests/patch/patch_fixture.h"

using namespace morva;

namespace {

// Tests the patcher from its smallest parts up to a whole run of its window: the CRC, the lookup
// of the installation, patch_install called directly, and patch_run driven by a scripted dialog.
// The install tests compare contents, modes and folder listings on disk with what was there
// before. Checks on files that could block or deliver bytes without end run in a forked child,
// which hands back its answer as exit status and its messages through a file.
uint16_t crc_of(const std::string& bytes)
{
    return patch_crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Stores the latest count instead of adding up, so after a run the variable tells how far staging
// came.
void count_progress(void* user, int staged)
{
    *static_cast<int*>(user) = staged;
}

TEST(patch_crc16, check_value_of_the_xmodem_crc)
{
    // The check input is the nine ASCII digits alone; crc_of passes size(), so no terminating zero
    // is counted.
    EXPECT_EQ(crc_of("123456789"), 0x31C3);
    EXPECT_EQ(crc_of(""), 0);
}

TEST_F(patch_fixture, the_installation_folder_is_cut_at_its_last_separator_and_must_exist)
{
    mkdir(install.c_str(), 0755);
    // A target is cut after its last slash: root + "/run/morva" and root + "/run/" both give root
    // + "/run/". "run" has no slash to cut at, and the "/missing/" folder does not exist.
    const struct {
        std::string target;
        bool found;
    } rows[] = {
        {root + "/run/", true}, {root + "/run/morva", true}, {"run", false},
        {root + "/missing/morva", false}, {"", false},
    };
    for (const auto& row : rows) {
        // The marker shows that a refused target leaves the caller's string untouched.
        std::string folder = "kept";
        EXPECT_EQ(patch_installation_folder(row.target, &folder), row.found) << row.target;
        EXPECT_EQ(folder, row.found ? install : "kept") << row.target;
    }
}

TEST_F(patch_fixture, the_system_settings_come_first_and_without_target_path_end_the_lookup)
{
    mkdir(install.c_str(), 0755);
    // Names a file in the folder, so the lookup has to cut "morva" off to arrive at install.
    write_user_settings(install + "morva");
    std::string folder;
    ASSERT_TRUE(patch_find_installation(&folder)) << "the user's file alone";
    EXPECT_EQ(folder, install);

    const std::string other = root + "/other/";
    mkdir(other.c_str(), 0755);
    // Neither the relative entry nor sys-empty supplies a settings file, so the search must get
    // past both and stop at sys-a, ahead of sys-b.
    setenv("XDG_CONFIG_DIRS", ("relative:" + root + "/sys-empty:" + root + "/sys-a:" + root + "/sys-b").c_str(), 1);
    // Points to a folder that is not expected to exist, so taking sys-b by mistake would not yield
    // the right answer.
    write_file(root + "/sys-b/Pubmark/Queslan.ini", "TargetPath=/nowhere/\n");
    // The line ends in CRLF, and the folder found must still come out without the carriage return.
    write_file(root + "/sys-a/Pubmark/Queslan.ini", "TargetPath=" + other + "\r\n");
    ASSERT_TRUE(patch_find_installation(&folder)) << "the first system entry that holds the file";
    EXPECT_EQ(folder, other);

    // The user's file still names a good installation here, so a false answer proves that the
    // lookup did not fall back to it.
    write_file(root + "/sys-a/Pubmark/Queslan.ini", "Other=" + other + "\n");
    EXPECT_FALSE(patch_find_installation(&folder)) << "a system file without TargetPath ends the lookup";
}

TEST_F(patch_fixture, a_fake_installation_gets_every_file_with_its_mode_and_the_configuration_kept)
{
    make_installation();
    unlink((install + "patch.qvz").c_str());  // new files get modes of their own
    // With morva and patch.qvz gone there are no old modes to copy: the program must get 0755 and
    // the data file 0644, while morvane keeps its 0750.
    unlink((install + "morva").c_str());
    write_file(config + "config.cfg", "current");
    write_file(config + "config.cfg.old", "older");
    int progress = 0;
    ASSERT_TRUE(patch_install(install, config, files.data(), files.size(), count_progress, &progress));
    // The last count reported must be the full number of files.
    EXPECT_EQ(progress, PATCH_FILE_COUNT);
    for (int i = 0; i < PATCH_FILE_COUNT; ++i)
        EXPECT_EQ(read_file(install + patch_targets[i]), contents[i]) << patch_targets[i];
    EXPECT_EQ(mode_of(install + "morvane"), 0750u) << "the old file's bits";
    EXPECT_EQ(mode_of(install + "lib/game.so"), 0640u);
    EXPECT_EQ(mode_of(install + "morva"), 0755u);
    EXPECT_EQ(mode_of(install + "patch.qvz"), 0644u);
    // The configuration in use has become the backup and replaced "older".
    EXPECT_EQ(read_file(config + "config.cfg.old"), "current");
    // mode_of gives 0 for a missing path, so this checks that config.cfg is no longer there.
    EXPECT_EQ(mode_of(config + "config.cfg"), 0u) << "renamed";
    // Comparing the whole listing with the target table also catches a journal or lock file left
    // in the installation.
    std::vector<std::string> expected(patch_targets, patch_targets + PATCH_FILE_COUNT);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(install_entries(), expected) << "no temporary file is left";
}

TEST_F(patch_fixture, without_a_configuration_file_patching_goes_on)
{
    make_installation();
    // Neither the configuration folder nor a progress callback exists here; both must be optional.
    ASSERT_TRUE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr));
    // Index 7 has to stay the place of libmvcore.so in patch_targets, since contents follows that
    // order.
    EXPECT_EQ(read_file(install + "libmvcore.so"), contents[7]);
}

TEST_F(patch_fixture, a_target_that_is_a_folder_fails_while_staging_and_leaves_everything_as_it_was)
{
    make_installation();
    unlink((install + "libmvshared.so").c_str());
    // A folder under a target's name cannot be replaced like a file, which makes the update fail
    // without needing special permissions.
    mkdir((install + "libmvshared.so").c_str(), 0755);
    write_file(config + "config.cfg", "current");
    write_file(config + "config.cfg.old", "older");
    const std::vector<std::string> before = install_entries();
    int progress = 0;
    EXPECT_FALSE(patch_install(install, config, files.data(), files.size(), count_progress, &progress));
    // A count below the total shows that the failure came before every file was staged.
    EXPECT_LT(progress, PATCH_FILE_COUNT);
    EXPECT_EQ(install_entries(), before) << "nothing staged is left";
    for (int i = 0; i < PATCH_FILE_COUNT; ++i) {
        const std::string name = patch_targets[i];
        // The folder put in this place has no old content to compare; the listing above already
        // covers its name.
        if (name != "libmvshared.so") {
            EXPECT_EQ(read_file(install + name), name == "morvane" ? host_bytes : "old " + name) << name;
        }
    }
    EXPECT_EQ(read_file(config + "config.cfg"), "current");
    EXPECT_EQ(read_file(config + "config.cfg.old"), "older");
}

// The window's logic on a script: the host check comes before anything is staged.
TEST_F(patch_fixture, a_host_one_byte_off_is_refused_before_anything_is_staged)
{
    make_installation();
    write_user_settings(install);
    const std::vector<std::string> before = install_entries();
    std::string off = host_bytes;
    // Turns the 'e' of "fake" into 'd'. The installed host stays as it is and the accepted CRC is
    // made from the altered copy, which gives the same mismatch.
    off[3] ^= 1;
    const uint16_t expected[] = {crc_of(off), crc_of("another build")};
    patch_setup_t setup;
    setup.files = files.data();
    setup.expected = expected;
    setup.expected_count = 2;
    setup.game_name = "Morva";
    plat::dialog_script_t script;
    // 1200 is the Patch ! button; the click is what starts the check and the install.
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    plat::dialog_set_script(&script);
    EXPECT_EQ(patch_run(setup), patch_outcome_t::wrong_build);
    EXPECT_EQ(install_entries(), before);
    EXPECT_EQ(read_file(install + "lib/game.so"), "old lib/game.so");

    // The same installation is now accepted, so the refusal before it has left it fit for
    // patching.
    const uint16_t right[] = {crc_of(host_bytes)};
    setup.expected = right;
    setup.expected_count = 1;
    // The script gets a new click for the second run.
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    EXPECT_EQ(patch_run(setup), patch_outcome_t::done);
    EXPECT_EQ(read_file(install + "lib/game.so"), contents[1]);

    // Without the user's file no settings name the installation, and the third run ends without
    // needing a click.
    unlink((root + "/xdg-user/Pubmark/Queslan.ini").c_str());
    EXPECT_EQ(patch_run(setup), patch_outcome_t::not_found);
    // The script is a local object, so the dialog code must let go of it before the test returns.
    plat::dialog_set_script(nullptr);
    // The calls of all three runs pile up in one script, two for each run: the modal window, then
    // the message. The texts are compared letter for letter.
    const std::vector<std::string> told = {"modal 100", "ask Queslan patch failed.\nIncorrect game executables.",
                                           "modal 100", "ask Queslan was successfuly upgraded to version 1.02.",
                                           "modal 100", "ask Corrupted instalation. Reinstall application from original CD."};
    EXPECT_EQ(script.calls, told);
}

// The window's logic on a script: a write that fails while staging ends the run as failed
// (505) with its message, and the installation stays as it was.
TEST_F(patch_fixture, a_failed_patch_ends_as_failed_with_its_message_and_changes_nothing)
{
    make_installation();
    write_user_settings(install);
    unlink((install + "libmvshared.so").c_str());
    // The host is the right one, so the run gets past the build check and fails only at this
    // folder, while staging.
    mkdir((install + "libmvshared.so").c_str(), 0755);
    const std::vector<std::string> before = install_entries();
    const uint16_t right[] = {crc_of(host_bytes)};
    patch_setup_t setup;
    setup.files = files.data();
    setup.expected = right;
    setup.expected_count = 1;
    setup.game_name = "Morva";
    plat::dialog_script_t script;
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    plat::dialog_set_script(&script);
    const patch_outcome_t outcome = patch_run(setup);
    plat::dialog_set_script(nullptr);
    EXPECT_EQ(outcome, patch_outcome_t::failed);
    // The number itself is pinned, so renumbering the enum would show up here.
    EXPECT_EQ(int(outcome), 505);
    // Only the first line is told; the wrong build message has a second one about the executables.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 100", "ask Queslan patch failed."}));
    EXPECT_EQ(install_entries(), before) << "nothing staged is left";
    EXPECT_EQ(read_file(install + "lib/game.so"), "old lib/game.so");
    EXPECT_EQ(read_file(install + "morvane"), host_bytes);
}

}  // namespace

namespace {

// A check in a child process whose standard error goes to a file: its answer, and what it
// said. A child that hangs (a FIFO read) or reads on without end is ended by an alarm well
// past any check, early enough that a runaway read cannot take the machine's memory, and
// counts as neither answer.
struct lookup_run_t {
    // Stays -1 when the child was ended by a signal or could not redirect its output, so a hang
    // fails a test that expects 0.
    int found = -1;
    std::string said;
};

// The child's memory is its own copy, so whatever the check changes there is lost to the caller.
// Exit status 1 means true, 0 false and 3 that standard error could not be redirected.
lookup_run_t check_in_child(const std::string& said_file, const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child == 0) {
        // The default action of SIGALRM ends the process after two seconds, even inside a blocked
        // open or read.
        alarm(2);
        // Done in the child only, so the test program's own standard error is unaffected.
        if (!freopen(said_file.c_str(), "w", stderr))
            _exit(3);
        const bool found = check();
        // _exit does not flush stdio buffers, so messages still held there would be missing from
        // the file.
        std::fflush(stderr);
        // _exit also skips the exit handlers and buffered output inherited from the test program,
        // which would otherwise run or appear twice.
        _exit(found ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    lookup_run_t run;
    // Statuses 0 and 1 are answers; the limit keeps 3 from passing as one.
    if (WIFEXITED(status) && WEXITSTATUS(status) < 2)
        run.found = WEXITSTATUS(status);
    // Read after waitpid, when the child can write no more. A file that cannot be opened leaves
    // said empty.
    if (FILE* file = std::fopen(said_file.c_str(), "rb")) {
        char block[4096];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            run.said.append(block, got);
        std::fclose(file);
    }
    return run;
}

lookup_run_t lookup_in_child(const std::string& said_file)
{
    // The folder found stays in the child; callers learn only whether there was one.
    return check_in_child(said_file, [] {
        std::string folder;
        return patch_find_installation(&folder);
    });
}

}  // namespace

TEST_F(patch_fixture, a_settings_file_that_is_no_regular_file_or_has_an_over_long_line_is_refused)
{
    mkdir(install.c_str(), 0755);
    // Must be the path that write_user_settings writes, as each case replaces that file.
    const std::string user_file = root + "/xdg-user/Pubmark/Queslan.ini";
    const std::string said = root + "/said.txt";
    // The cases are functions because each can be set up only once the name is free. An ASSERT in
    // such a function leaves just the function, not the test.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(user_file.c_str(), 0644), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", user_file.c_str()), 0); },
         "is not a regular file"},
        {"a folder", [&] { ASSERT_EQ(mkdir(user_file.c_str(), 0755), 0); }, "is not a regular file"},
        {"a line of 4097 bytes before the key",
         [&] { write_file(user_file, std::string(4097, 'x') + "\nTargetPath=" + install + "\n"); },
         "has a line longer than 4096 bytes"},
        {"a line of a megabyte without an end", [&] { write_file(user_file, std::string(1 << 20, 'x')); },
         "has a line longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called for the folders it makes on the way: mkfifo, symlink and mkdir need their parent
        // folder to exist. The file itself is removed again at once.
        write_user_settings(install);
        unlink(user_file.c_str());
        // unlink does not remove a folder and rmdir does not remove a file, so the pair clears the
        // name whatever is there.
        rmdir(user_file.c_str());
        c.make();
        const lookup_run_t run = lookup_in_child(said);
        EXPECT_EQ(run.found, 0) << "refused, not hanging";
        // The message must give the full path and the reason, so a refusal on other grounds does
        // not pass.
        EXPECT_NE(run.said.find("patch: the settings file " + user_file + " " + c.message), std::string::npos)
            << run.said;
        // Cleared before the next round, whose write_user_settings would block on a FIFO left here
        // or write through the link.
        unlink(user_file.c_str());
        rmdir(user_file.c_str());
    }
    // A line of exactly 4096 bytes is fine, and so is a link to a regular file.
    write_file(root + "/real.ini", "Other=" + std::string(4090, 'y') + "\nTargetPath=" + install + "\n");
    ASSERT_EQ(symlink((root + "/real.ini").c_str(), user_file.c_str()), 0);
    // The 6 bytes of "Other=" and 4090 of 'y' make 4096 without the newline, one below the refused
    // 4097. The answer 1 also means that the key after that line was read through the link.
    EXPECT_EQ(lookup_in_child(said).found, 1);
}

TEST_F(patch_fixture, a_host_program_that_is_no_regular_file_or_past_any_real_size_is_refused_at_once)
{
    const std::string host = install + "morvane";
    const std::string said = root + "/said.txt";
    // The CRC fits the genuine host, so the CRC of an intact host_bytes file cannot be the reason
    // for a refusal.
    const uint16_t expected[] = {crc_of(host_bytes)};
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(host.c_str(), 0755), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", host.c_str()), 0); }, "is not a regular file"},
        {"a file past the bound",
         [&] {
             write_file(host, host_bytes);
             // The file begins with the right host bytes and is extended with zeros to one byte
             // above the bound.
             ASSERT_EQ(truncate(host.c_str(), off_t(PATCH_HOST_MAX) + 1), 0);  // sparse: no space taken
         },
         "is larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_installation();
        // Frees the name that make_installation has just filled, as mkfifo and symlink fail on an
        // existing one.
        unlink(host.c_str());
        c.make();
        const lookup_run_t run = check_in_child(said, [&] { return patch_check_host(install, expected, 1); });
        EXPECT_EQ(run.found, 0) << "refused, not hanging or reading on";
        // Checking the reason as well tells this refusal from a plain CRC mismatch, which would
        // also answer false.
        EXPECT_NE(run.said.find("patch: " + host + " " + c.message), std::string::npos) << run.said;
        // Removes the link and not its target; a FIFO left here would block the next
        // make_installation as it writes morvane.
        unlink(host.c_str());
    }
    // A link to the real host is followed.
    write_file(root + "/morvane", host_bytes);
    ASSERT_EQ(symlink((root + "/morvane").c_str(), host.c_str()), 0);
    // Runs in the test process itself, since a small regular file can neither block nor go on
    // without end.
    EXPECT_TRUE(patch_check_host(install, expected, 1));
}
