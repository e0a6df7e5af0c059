// patch update tests: an update stopped or failing at every one of its renames ends all new or all old on the next start, with the configuration and its older backup kept, owners kept as root, and the window locked while it installs
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "patch/patch_core.h"
#include "patch/patch_window.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_script.h"
#include "tests/patch/patch_fixture.h"

using namespace morva;

namespace {

int g_renames = 0;
int g_fail_at = 0;
int g_stop_at = 0;
bool g_fail = false;
bool g_stop_after = false;

// Counts the update's renames; the one at g_fail_at fails, and at g_stop_at the process
// ends there (as a kill would end it), just after it when g_stop_after is set, or the rename
// fails.
int counting_rename(const char* from, const char* to)
{
    ++g_renames;
    if (g_renames == g_fail_at || (g_renames == g_stop_at && g_fail)) {
        errno = EIO;
        return -1;
    }
    if (g_renames == g_stop_at && !g_stop_after)
        _exit(0);
    const int result = std::rename(from, to);
    if (g_renames == g_stop_at)
        _exit(0);
    return result;
}

class patch_update_t : public patch_fixture {
protected:
    void TearDown() override
    {
        patch_set_rename(nullptr);
        patch_fixture::TearDown();
    }
    // A fresh installation with a configuration and an older backup of it.
    void fresh()
    {
        remove_tree(install);
        remove_tree(config);
        make_installation();
        write_file(config + "config.cfg", "current");
        write_file(config + "config.cfg.old", "older");
    }
    static void remove_tree(const std::string& folder)
    {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat info;
            if (lstat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                remove_tree(folder + name + "/");
            else
                unlink((folder + name).c_str());
        }
        closedir(dir);
        rmdir(folder.c_str());
    }
    std::string old_content(int i) const
    {
        const std::string name = patch_targets[i];
        return name == "morvane" ? host_bytes : "old " + name;
    }
    // "new", "old" or "mixed" over the thirteen files.
    std::string state() const
    {
        int fresh = 0, old = 0;
        for (int i = 0; i < PATCH_FILE_COUNT; ++i) {
            const std::string now = read_file(install + patch_targets[i]);
            fresh += now == contents[i];
            old += now == old_content(i);
        }
        return fresh == PATCH_FILE_COUNT ? "new" : old == PATCH_FILE_COUNT ? "old" : "mixed";
    }
    // Every name in the installation, its lib folder and the configuration folder that an
    // update leaves only while it runs.
    std::vector<std::string> strays() const
    {
        std::vector<std::string> found;
        for (const std::string& folder : {install, install + "lib/", config}) {
            DIR* dir = opendir(folder.c_str());
            if (!dir)
                continue;
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.find(".patch-") != std::string::npos || name.find("patch.journal") != std::string::npos ||
                    name == "patch.lock")
                    found.push_back(folder + name);
            }
            closedir(dir);
        }
        return found;
    }
    uint16_t host_crc() const
    {
        return patch_crc16(reinterpret_cast<const uint8_t*>(host_bytes.data()), host_bytes.size());
    }
    // The update in a child process, its rename fail_at failing and at rename stop_at ended
    // (or that rename failing too when fail is set); the child's status: 0 when it was
    // ended, 1 when it ran to its end past stop_at, 2 when it ended before reaching it.
    // When after is set, the process ends just after rename stop_at instead.
    int install_disturbed(int fail_at, int stop_at, bool fail, bool after = false)
    {
        const pid_t child = fork();
        if (child == 0) {
            g_renames = 0;
            g_fail_at = fail_at;
            g_stop_at = stop_at;
            g_fail = fail;
            g_stop_after = after;
            patch_set_rename(counting_rename);
            patch_install(install, config, files.data(), files.size(), nullptr, nullptr);
            _exit(g_renames >= stop_at ? 1 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The update in a child process, ended at rename k; the child's status.
    int install_stopped_at(int k) { return install_disturbed(0, k, false); }
    // The next start's look for the interrupted update in a child process, ended at its
    // rename stop_at; the child's status: 0 when it was ended, 1 when it ran to its end.
    int resume_stopped_at(int stop_at, const uint16_t* expected)
    {
        const pid_t child = fork();
        if (child == 0) {
            g_renames = 0;
            g_fail_at = 0;
            g_stop_at = stop_at;
            g_fail = false;
            g_stop_after = false;
            patch_set_rename(counting_rename);
            patch_resume(install, config, files.data(), files.size(), expected, 1);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The window's setup for this installation, its host the expected build.
    patch_setup_t window_setup(const uint16_t* expected) const
    {
        patch_setup_t setup;
        setup.files = files.data();
        setup.expected = expected;
        setup.expected_count = 1;
        setup.game_name = "Morva";
        return setup;
    }
    // The number of renames of a whole update.
    int renames_of_an_update()
    {
        fresh();
        g_renames = 0;
        g_stop_at = 0;
        patch_set_rename(counting_rename);
        EXPECT_TRUE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr));
        patch_set_rename(nullptr);
        return g_renames;
    }
    // The number of renames of an update whose rename fail_at fails, its undoing included.
    int renames_of_an_undone_update(int fail_at)
    {
        fresh();
        g_renames = 0;
        g_stop_at = 0;
        g_fail_at = fail_at;
        patch_set_rename(counting_rename);
        EXPECT_FALSE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr));
        patch_set_rename(nullptr);
        g_fail_at = 0;
        return g_renames;
    }
    // A game run as the game makes one: it starts from the configuration file when there is
    // one (else from its defaults) and at its end writes its configuration, with what the
    // player changed meanwhile (the words of `change`), under a temporary name renamed over
    // the file. What it wrote.
    std::string run_the_game(const std::string& change = "played")
    {
        const std::string file = config + "config.cfg";
        const std::string played = (patch_exists(file) ? read_file(file) : std::string("defaults")) + " " + change;
        write_file(file + ".tmp", played);
        EXPECT_EQ(std::rename((file + ".tmp").c_str(), file.c_str()), 0);
        return played;
    }
    // The configuration as the update leaves it: "current" kept as the backup when the files
    // are new, both as they were when they are old.
    void expect_configuration_of(const std::string& how)
    {
        if (how == "new") {
            EXPECT_FALSE(patch_exists(config + "config.cfg"));
            EXPECT_EQ(read_file(config + "config.cfg.old"), "current");
        } else {
            EXPECT_EQ(read_file(config + "config.cfg"), "current");
            EXPECT_EQ(read_file(config + "config.cfg.old"), "older");
        }
    }
    static bool patch_exists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
};

TEST_F(patch_update_t, stopped_at_any_rename_the_next_start_ends_it_all_new_or_all_old)
{
    const int count = renames_of_an_update();
    // The journal, two per file, the older backup set aside and the configuration kept.
    ASSERT_EQ(count, 3 + 2 * PATCH_FILE_COUNT);
    const uint16_t expected[] = {host_crc()};
    for (int k = 1; k <= count; ++k) {
        SCOPED_TRACE("stopped at rename " + std::to_string(k));
        fresh();
        ASSERT_EQ(install_stopped_at(k), 0);
        const patch_resume_t resumed = patch_resume(install, config, files.data(), files.size(), expected, 1);
        // Before the journal is in place there is nothing to finish.
        EXPECT_EQ(resumed, k == 1 ? patch_resume_t::none : patch_resume_t::completed);
        const std::string now = state();
        EXPECT_EQ(now, k == 1 ? "old" : "new");
        EXPECT_EQ(strays(), std::vector<std::string>{});
        expect_configuration_of(now);
    }
}

TEST_F(patch_update_t, failing_at_any_rename_it_undoes_itself_and_keeps_the_older_configuration_backup)
{
    const int count = renames_of_an_update();
    for (int k = 1; k <= count; ++k) {
        SCOPED_TRACE("failing at rename " + std::to_string(k));
        fresh();
        g_renames = 0;
        g_stop_at = k;
        g_fail = true;
        patch_set_rename(counting_rename);
        EXPECT_FALSE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr));
        patch_set_rename(nullptr);
        EXPECT_EQ(state(), "old");
        EXPECT_EQ(strays(), std::vector<std::string>{});
        expect_configuration_of("old");
    }
}

// A rename fails, and the undoing that follows is ended (or fails) at the next rename or the
// one after it: the next start ends the update all new or all old, never mixed, and says
// which. The renames of an update: 1 the journal, then for the i-th file 2i its old one set
// aside and 2i + 1 its new one put in, then the older backup set aside and last the
// configuration kept. Failing here: the second file's old one, the eighth file's new one and
// the last rename (its undoing puts the older backup back).
TEST_F(patch_update_t, an_undoing_that_is_interrupted_is_ended_by_the_next_start_all_new_or_all_old)
{
    const int count = renames_of_an_update();
    write_user_settings(install);
    const uint16_t expected[] = {host_crc()};
    const patch_setup_t setup = window_setup(expected);
    for (int failing : {4, 17, count})
        for (int after : {1, 2})
            for (bool killed : {true, false}) {
                SCOPED_TRACE("rename " + std::to_string(failing) + " fails, then rename " +
                             std::to_string(failing + after) + (killed ? " is killed" : " fails"));
                fresh();
                EXPECT_EQ(install_disturbed(failing, failing + after, !killed), killed ? 0 : 1);
                plat::dialog_script_t script;
                plat::dialog_set_script(&script);
                const patch_outcome_t outcome = patch_run(setup);
                plat::dialog_set_script(nullptr);
                const std::string now = state();
                EXPECT_NE(now, "mixed");
                expect_configuration_of(now);
                EXPECT_EQ(strays(), std::vector<std::string>{});
                const char* told = now == "new" ? "ask Queslan was successfuly upgraded to version 1.02."
                                                : "ask Queslan patch failed.";
                EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 100", told}));
                EXPECT_EQ(outcome, now == "new" ? patch_outcome_t::done : patch_outcome_t::failed);
            }
}

// After an update was stopped the game is run before the installer starts again: the game
// writes its configuration at its end, from the one it found at its start. Neither the
// configuration the player had before the update nor the one the game wrote is lost, and
// an older backup goes only with an update that is finished.
class patch_game_between_t : public patch_update_t {
protected:
    // The player's configuration "current" and the game's file "played" are both there, the
    // player's either as a file or carried on in the game's, which started from it.
    void expect_no_configuration_lost(const std::string& played)
    {
        const std::string now = read_file(config + "config.cfg");
        const std::string backup = read_file(config + "config.cfg.old");
        EXPECT_TRUE(now == played || backup == played) << "the game's configuration";
        EXPECT_TRUE(now == "current" || backup == "current" || played.rfind("current", 0) == 0)
            << "the player's configuration from before the update";
    }
    // Where each ends up: a finished update keeps the game's file as the backup when the
    // game started from the player's configuration, else the game's stays in use beside the
    // player's backup; an undone one leaves the game's in use and the older backup back.
    void expect_configuration_after_a_game_run(const std::string& how, const std::string& played)
    {
        expect_no_configuration_lost(played);
        if (how == "new" && played == "current played") {
            EXPECT_FALSE(patch_exists(config + "config.cfg"));
            EXPECT_EQ(read_file(config + "config.cfg.old"), played);
        } else if (how == "new") {
            EXPECT_EQ(read_file(config + "config.cfg"), played);
            EXPECT_EQ(read_file(config + "config.cfg.old"), "current");
        } else {
            EXPECT_EQ(read_file(config + "config.cfg"), played);
            EXPECT_EQ(read_file(config + "config.cfg.old"), "older");
        }
    }
};

TEST_F(patch_game_between_t, a_game_run_after_an_update_stopped_at_any_rename_loses_no_configuration)
{
    const int count = renames_of_an_update();
    const uint16_t expected[] = {host_crc()};
    // Stopped at each rename, and just after the last one (before the journal is removed).
    for (int k = 1; k <= count + 1; ++k) {
        const bool after_last = k > count;
        SCOPED_TRACE(after_last ? std::string("stopped just after the last rename")
                                : "stopped at rename " + std::to_string(k));
        fresh();
        ASSERT_EQ(install_disturbed(0, after_last ? count : k, false, after_last), 0);
        const std::string played = run_the_game();
        EXPECT_EQ(played, after_last ? "defaults played" : "current played")
            << "the configuration stays in place until the update's last rename";
        const patch_resume_t resumed = patch_resume(install, config, files.data(), files.size(), expected, 1);
        EXPECT_EQ(resumed, k == 1 ? patch_resume_t::none : patch_resume_t::completed);
        const std::string now = state();
        EXPECT_EQ(now, k == 1 ? "old" : "new");
        EXPECT_EQ(strays(), std::vector<std::string>{});
        expect_configuration_after_a_game_run(now, played);
    }
}

// A rename fails and the undoing is stopped at each of its renames; the renames of an update
// are 1 the journal, for the i-th file 2i its old one set aside and 2i + 1 its new one put
// in, then the older backup set aside and the configuration kept. Failing here: the second
// file's old one, and the configuration (whose undoing has every step of an undoing).
TEST_F(patch_game_between_t, a_game_run_after_an_undoing_stopped_at_any_rename_loses_no_configuration)
{
    const int count = renames_of_an_update();
    const uint16_t expected[] = {host_crc()};
    for (int failing : {4, count}) {
        const int total = renames_of_an_undone_update(failing);
        for (int k = failing + 1; k <= total; ++k) {
            SCOPED_TRACE("rename " + std::to_string(failing) + " fails, stopped at rename " + std::to_string(k));
            fresh();
            ASSERT_EQ(install_disturbed(failing, k, false), 0);
            const std::string played = run_the_game();
            EXPECT_EQ(played, "current played") << "the configuration is in place while the update is undone";
            const patch_resume_t resumed = patch_resume(install, config, files.data(), files.size(), expected, 1);
            const std::string now = state();
            // Stopped as it records the undoing, the update is still going forward.
            EXPECT_EQ(now, k == failing + 1 ? "new" : "old");
            EXPECT_EQ(resumed, now == "new" ? patch_resume_t::completed : patch_resume_t::rolled_back);
            EXPECT_EQ(strays(), std::vector<std::string>{});
            expect_configuration_after_a_game_run(now, played);
        }
    }
}

// The update is stopped once the configuration has been kept (the older backup waiting under
// its own name), a game may run meanwhile and write its configuration, started from its
// defaults, and a carried file is gone before the next start, which must then undo the
// update: the configuration in use before the update is in use again, the older backup is
// back, and the one the game wrote is kept beside them as "config.cfg.during-update".
TEST_F(patch_game_between_t, an_undoing_after_the_configuration_was_kept_puts_the_players_back_in_use)
{
    const int count = renames_of_an_update();
    const uint16_t expected[] = {host_crc()};
    const struct {
        const char* what;
        bool older;  // a "config.cfg.old" before the update
        bool game;   // a game run between the stop and the next start
    } cases[] = {
        {"no game run", true, false},
        {"a game run", true, true},
        {"a game run, no older backup", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (!c.older) {
            ASSERT_EQ(unlink((config + "config.cfg.old").c_str()), 0);
        }
        const int last = c.older ? count : count - 1;
        ASSERT_EQ(install_disturbed(0, last, false, true), 0);
        ASSERT_FALSE(patch_exists(config + "config.cfg")) << "the configuration was kept";
        const std::string played = c.game ? run_the_game() : "";
        ASSERT_EQ(unlink((install + "lib/loaders.so").c_str()), 0);
        EXPECT_EQ(patch_resume(install, config, files.data(), files.size(), expected, 1),
                  patch_resume_t::rolled_back);
        EXPECT_EQ(state(), "old");
        EXPECT_EQ(strays(), std::vector<std::string>{});
        EXPECT_EQ(read_file(config + "config.cfg"), "current");
        EXPECT_EQ(patch_exists(config + "config.cfg.old"), c.older);
        if (c.older) {
            EXPECT_EQ(read_file(config + "config.cfg.old"), "older");
        }
        EXPECT_EQ(patch_exists(config + "config.cfg.during-update"), c.game);
        if (c.game) {
            EXPECT_EQ(read_file(config + "config.cfg.during-update"), played);
        }
    }
}

// As above, with a game run: the start that undoes the update is itself stopped at each of its
// renames (the journal turned back, the game's configuration moved beside, the player's and
// the older backup back, the files), the game runs again, and the start after it ends the
// undoing: the player's configuration is in use (carried on in the game's file when the
// game ran after it was back), the older backup is back, and each file the game wrote is
// there or carried on in the one it wrote next.
TEST_F(patch_game_between_t, an_undoing_after_the_configuration_was_kept_stopped_at_any_rename_loses_no_configuration)
{
    const int count = renames_of_an_update();
    const uint16_t expected[] = {host_crc()};
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE("the undoing stopped at rename " + std::to_string(k));
        fresh();
        ASSERT_EQ(install_disturbed(0, count, false, true), 0);
        // The two runs change different things, so that neither's file can pass for the other's.
        const std::string first = run_the_game("played first");
        ASSERT_EQ(unlink((install + "lib/loaders.so").c_str()), 0);
        if (resume_stopped_at(k, expected) != 0)
            break;  // past the undoing's last rename
        const std::string second = run_the_game("played second");
        EXPECT_EQ(patch_resume(install, config, files.data(), files.size(), expected, 1),
                  patch_resume_t::rolled_back);
        EXPECT_EQ(state(), "old");
        EXPECT_EQ(strays(), std::vector<std::string>{});
        const std::string now = read_file(config + "config.cfg");
        EXPECT_TRUE(now == "current" || now == "current played second") << now;
        EXPECT_EQ(read_file(config + "config.cfg.old"), "older");
        std::vector<std::string> beside;
        for (const std::string name : {"config.cfg.during-update", "config.cfg.during-update.2"})
            if (patch_exists(config + name))
                beside.push_back(read_file(config + name));
        const auto kept = [&](const std::string& written) {
            return now == written || std::find(beside.begin(), beside.end(), written) != beside.end();
        };
        EXPECT_TRUE(kept(first) || second.rfind(first, 0) == 0) << "the first game run's configuration";
        EXPECT_TRUE(kept(second)) << "the second game run's configuration";
    }
    // The undoing's renames: the journal, the three of the configuration, one for each file.
    EXPECT_EQ(k - 1, 1 + 3 + PATCH_FILE_COUNT) << "each was stopped at once";
}

// The update was ended in its last step just after its journal was removed: the old files
// set aside and the older configuration backup are still there. The next start sweeps them
// and says the installation is up to date instead of offering the update again; one file
// that differs (a byte of the same size) makes it an installation of another build.
TEST_F(patch_update_t, a_start_on_an_installation_that_holds_the_new_files_says_it_is_up_to_date)
{
    const int count = renames_of_an_update();
    write_user_settings(install);
    const uint16_t expected[] = {host_crc()};
    fresh();
    ASSERT_EQ(install_disturbed(0, count, false, true), 0);
    ASSERT_EQ(unlink((install + "patch.journal").c_str()), 0);
    ASSERT_EQ(state(), "new");
    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    EXPECT_EQ(patch_run(window_setup(expected)), patch_outcome_t::up_to_date);
    EXPECT_EQ(state(), "new");
    EXPECT_EQ(strays(), std::vector<std::string>{});
    expect_configuration_of("new");

    std::string other = contents[12];
    other[0] ^= 1;
    write_file(install + patch_targets[12], other);
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    EXPECT_EQ(patch_run(window_setup(expected)), patch_outcome_t::wrong_build);
    plat::dialog_set_script(nullptr);
    const std::vector<std::string> told = {"modal 100", "ask Queslan is already up to date (version 1.02).",
                                           "modal 100", "ask Queslan patch failed.\nIncorrect game executables."};
    EXPECT_EQ(script.calls, told);
}

// The window on a second run: the host program is already the new one, accepted only to
// finish the journaled update; a patched installation without a journal is up to date.
TEST_F(patch_update_t, the_window_finishes_an_interrupted_update_when_it_opens)
{
    const int count = renames_of_an_update();
    fresh();
    write_user_settings(install);
    ASSERT_EQ(install_stopped_at(count - 2), 0);  // the render driver and the image loaders still old
    ASSERT_EQ(state(), "mixed");
    const uint16_t expected[] = {host_crc()};
    patch_setup_t setup;
    setup.files = files.data();
    setup.expected = expected;
    setup.expected_count = 1;
    setup.game_name = "Morva";
    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    EXPECT_EQ(patch_run(setup), patch_outcome_t::done);
    EXPECT_EQ(state(), "new");
    EXPECT_EQ(strays(), std::vector<std::string>{});
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    EXPECT_EQ(patch_run(setup), patch_outcome_t::up_to_date);
    plat::dialog_set_script(nullptr);
    const std::vector<std::string> told = {"modal 100", "ask Queslan was successfuly upgraded to version 1.02.", "modal 100",
                                           "ask Queslan is already up to date (version 1.02)."};
    EXPECT_EQ(script.calls, told);
}

TEST_F(patch_update_t, a_journal_it_cannot_trust_leaves_the_installation_as_it_is)
{
    const uint16_t expected[] = {host_crc()};
    const struct {
        const char* what;
        std::string journal;
    } cases[] = {
        {"a file it does not carry", "morva patch journal 1\nconfig=" + config +
                                         "\nolder=\nbackup=0\ndirection=install\nfile=abcdef 1 ../../outside\nend\n"},
        {"another configuration folder",
         "morva patch journal 1\nconfig=/elsewhere/\nolder=\nbackup=1\ndirection=install\nend\n"},
        {"no direction", "morva patch journal 1\nconfig=" + config + "\nolder=\nbackup=0\nend\n"},
        {"a cut journal", "morva patch journal 1\nconfig=" + config + "\nolder=\nbackup=0\nfile=abc"},
        {"no journal", "some other file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        write_file(install + "patch.journal", c.journal);
        write_file(install + "morvane.patch-abcdef", "staged");
        EXPECT_EQ(patch_resume(install, config, files.data(), files.size(), expected, 1), patch_resume_t::failed);
        EXPECT_EQ(state(), "old");
        EXPECT_EQ(read_file(install + "morvane.patch-abcdef"), "staged") << "nothing is touched";
        EXPECT_FALSE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr))
            << "no other update starts";
        expect_configuration_of("old");
    }
    // A host program of another build does not finish a journaled update either.
    fresh();
    const int count = renames_of_an_update();
    fresh();
    ASSERT_EQ(install_stopped_at(count / 2), 0);
    const uint16_t other[] = {uint16_t(host_crc() ^ 1)};
    for (size_t i = 0; i < files.size(); ++i)
        if (std::string(files[i].target) == "morvane")
            files[i].size -= 1;  // not the carried build either
    EXPECT_EQ(patch_resume(install, config, files.data(), files.size(), other, 1), patch_resume_t::failed);
    EXPECT_EQ(state(), "mixed");
}

TEST_F(patch_update_t, as_root_the_patched_files_keep_their_owner_and_new_ones_take_their_folders)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the files another owner";
    fresh();
    unlink((install + "lib/loaders.so").c_str());
    const uid_t user = 4321;
    const gid_t group = 4322;
    ASSERT_EQ(chown(install.c_str(), user, group), 0);
    ASSERT_EQ(chown((install + "lib").c_str(), user, group), 0);
    for (int i = 0; i < PATCH_FILE_COUNT; ++i)
        chown((install + patch_targets[i]).c_str(), user, group);
    ASSERT_TRUE(patch_install(install, config, files.data(), files.size(), nullptr, nullptr));
    for (int i = 0; i < PATCH_FILE_COUNT; ++i) {
        struct stat info;
        ASSERT_EQ(stat((install + patch_targets[i]).c_str(), &info), 0) << patch_targets[i];
        EXPECT_EQ(info.st_uid, user) << patch_targets[i];
        EXPECT_EQ(info.st_gid, group) << patch_targets[i];
    }
    EXPECT_EQ(read_file(install + "lib/loaders.so"), contents[12]);
}

struct locked_t {
    int calls = 0;
    int inactive = 0;
};

// At each step of the install: both buttons are inactive, and a second click on Patch !,
// a click on Exit or the close box change nothing.
void on_progress_shown(void* user, plat::dialog_t& dialog)
{
    locked_t* seen = static_cast<locked_t*>(user);
    ++seen->calls;
    seen->inactive += !dialog.model.find(1200)->enabled && !dialog.model.find(1201)->enabled;
    for (int id : {1200, 1201, plat::DIALOG_ID_CANCEL})
        dialog.handler->on_command(dialog, id, plat::DIALOG_NOTIFY_CLICK);
}

TEST_F(patch_update_t, while_it_installs_the_buttons_are_inactive_and_clicks_start_nothing)
{
    fresh();
    write_user_settings(install);
    const uint16_t expected[] = {host_crc()};
    patch_setup_t setup;
    setup.files = files.data();
    setup.expected = expected;
    setup.expected_count = 1;
    setup.game_name = "Morva";
    locked_t seen;
    setup.progress_shown = on_progress_shown;
    setup.progress_user = &seen;
    plat::dialog_script_t script;
    script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
    plat::dialog_set_script(&script);
    EXPECT_EQ(patch_run(setup), patch_outcome_t::done);
    plat::dialog_set_script(nullptr);
    EXPECT_EQ(seen.calls, PATCH_FILE_COUNT) << "one install, not one inside another";
    EXPECT_EQ(seen.inactive, PATCH_FILE_COUNT);
    EXPECT_EQ(state(), "new");
}

// The first installer pauses once every file is staged, before its journal: the second is
// started then.
struct paused_t {
    int calls = 0;
    int staged_fd = -1;  // told when the first has staged every file
    int go_fd = -1;      // read before it goes on
};

void pause_when_staged(void* user, plat::dialog_t&)
{
    paused_t* paused = static_cast<paused_t*>(user);
    if (++paused->calls != PATCH_FILE_COUNT)
        return;
    char byte = 's';
    if (write(paused->staged_fd, &byte, 1) != 1 || read(paused->go_fd, &byte, 1) != 1)
        _exit(3);
}

TEST_F(patch_update_t, a_second_installer_started_while_one_installs_refuses_and_changes_nothing)
{
    fresh();
    write_user_settings(install);
    const uint16_t expected[] = {host_crc()};
    int staged[2], go[2];
    ASSERT_EQ(pipe(staged), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = fork();
    if (first == 0) {
        paused_t paused;
        paused.staged_fd = staged[1];
        paused.go_fd = go[0];
        patch_setup_t setup = window_setup(expected);
        setup.progress_shown = pause_when_staged;
        setup.progress_user = &paused;
        plat::dialog_script_t script;
        script.steps = {{plat::dialog_step_kind_t::click, 1200, "", 0}};
        plat::dialog_set_script(&script);
        _exit(patch_run(setup) == patch_outcome_t::done ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(staged[0], &byte, 1), 1) << "the first installer staged its files";
    const std::vector<std::string> staged_by_first = strays();
    EXPECT_EQ(staged_by_first.size(), size_t(PATCH_FILE_COUNT) + 1) << "its staged files and its lock";

    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    const patch_outcome_t second = patch_run(window_setup(expected));
    plat::dialog_set_script(nullptr);
    EXPECT_EQ(second, patch_outcome_t::running);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 100", "ask Queslan patch is already running."}));
    EXPECT_EQ(strays(), staged_by_first) << "the first installer's files are left to it";
    EXPECT_EQ(state(), "old");

    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first installer succeeded";
    EXPECT_EQ(state(), "new");
    expect_configuration_of("new");
    EXPECT_EQ(strays(), std::vector<std::string>{});
    for (int fd : {staged[0], staged[1], go[0], go[1]})
        close(fd);
}

}  // namespace
