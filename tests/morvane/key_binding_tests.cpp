// key bindings: the binding commands, storing into and restoring from definition pools at three levels
#include <memory>
#include <string>

#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "mvcore/strings/string.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/def/def_obj.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// The table is passed without a count, so its end must be marked inside it. Only the null name can
// do that, as code 0 belongs to "steer".
const inp_impulse_name_t IMPULSES[] = {{0, "steer"}, {1, "brake"}, {2, "horn"}, {0, nullptr}};

// Adds the input system with the three test impulses to the running host, and helpers that turn
// the state of a trigger into text for comparison.
class key_binding_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        inp_setup();
        // The device is chosen between inp_setup and inp_init_input, so that initialisation
        // already sees "os".
        cvar_get("i_device")->set("os");
        inp_init_input(IMPULSES);
    }
    void TearDown() override
    {
        // The base class ends processes as well, but only after inp_teardown would have run. They
        // are run out here while the input system is still up.
        process_terminate_all();
        run_until_empty();
        inp_teardown();
        host_test_t::TearDown();
    }
    void run(const std::string& line) { _cmd_execute(string(line.c_str()), CMD_IMMEDIATE); }
    // A parse error is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The caller gets the pool in either case.
    std::unique_ptr<def_pool_t> pool(const std::string& text)
    {
        auto made = std::make_unique<def_pool_t>();
        EXPECT_TRUE(made->read_from(text.data(), unsigned(text.size()), "")) << m_messages.all();
        return made;
    }
    inp_trigger_t* trigger(const char* name) { return _inp_get_trigger_name(name); }
    std::string command_of(const char* name)
    {
        // A null text means that no command is bound. It needs its own word because a std::string
        // cannot be built from null, and an empty text would look like an empty command.
        const char* text = trigger(name)->command_text();
        return text ? text : "<none>";
    }
    std::string impulse_of(const char* name)
    {
        inp_impulse_t* impulse = trigger(name)->impulse;
        return impulse ? impulse->name : "<none>";
    }
    // Writes all bindings out as one text, so that two states can be compared with a single string
    // comparison.
    std::string stored()
    {
        def_pool_t out;
        EXPECT_TRUE(inp_store_bindings(&out));
        string_dyn_t<> text;
        EXPECT_TRUE(out.write_to(&text, nullptr, -1));
        return text.c_str();
    }
};

TEST_F(key_binding_t, storing_gives_the_two_objects_and_a_restore_of_it_changes_nothing)
{
    def_pool_t empty;
    ASSERT_TRUE(inp_store_bindings(&empty));
    ASSERT_EQ(empty.get_count(), 2u);
    ASSERT_NE(empty.find("commands"), nullptr);
    ASSERT_NE(empty.find("impulses"), nullptr);
    // Both objects are stored even with nothing bound. A restore depends on that, since it refuses
    // a system pool that lacks one of them.
    EXPECT_EQ(empty.find("commands")->get_pool()->get_count(), 0u);
    EXPECT_EQ(empty.find("impulses")->get_pool()->get_count(), 0u);

    // The quotes keep the semicolon inside the bound command instead of ending the bind_cmd line
    // there, and the final 1 makes the binding privileged.
    run("bind_cmd f1 \"echo one; echo two\" 1");
    run("bind_cmd q quit");
    run("bind_imp a steer");
    // bind_imp takes only a trigger and an impulse, so the parameter 7 has to be given through the
    // direct call. It is stored as "id".
    _inp_bind_impulse(trigger("mouseleft"), _inp_get_impulse_name("brake"), 7);
    std::string before = stored();
    def_pool_t user;
    ASSERT_TRUE(inp_store_bindings(&user));
    EXPECT_TRUE(user.find("commands.f1")->get_bool("privileged"));
    EXPECT_EQ(user.find("impulses.mouseleft")->get_int("id"), 7);
    // The flag is written only for privileged bindings; here its absence stands for false.
    EXPECT_EQ(user.find("commands.q")->find("privileged"), nullptr);

    // System and user level hold the same bindings, so overriding one with the other must give
    // back the same state.
    def_pool_t system;
    ASSERT_TRUE(inp_store_bindings(&system));
    EXPECT_TRUE(_inp_restore_bindings(&system, &user, nullptr)) << m_messages.all();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(command_of("f1"), "echo one; echo two");
    EXPECT_TRUE(trigger("f1")->privileged);
}

TEST_F(key_binding_t, levels_override_trigger_by_trigger_and_unnamed_triggers_are_unbound)
{
    // The trigger x appears in none of the pools below, so both of its bindings must be gone after
    // the restore.
    run("bind_cmd x \"echo stale\"");
    run("bind_imp x horn");
    auto system = pool("def commands { def q { command:\"quit\" } def w { command:\"echo w\" } }\n"
                       "def impulses { def a { impulse:steer } def d { impulse:steer } }");
    auto user = pool("def commands { def q { command:\"echo user\" } }\n"
                     "def impulses { def d { impulse:brake id:3 } }");
    auto modal = pool("def commands { def w { command:\"echo modal\" privileged:true } }\ndef impulses { }");
    // Later arguments win for each trigger. The command of q goes from "quit" to "echo user", w
    // takes the modal command, and d changes from steer to brake with parameter 3. Nothing
    // overrides a, so it keeps steer: the empty modal impulses object does not unbind what lower
    // levels set.
    ASSERT_TRUE(_inp_restore_bindings(system.get(), user.get(), modal.get())) << m_messages.all();
    EXPECT_EQ(command_of("q"), "echo user");
    EXPECT_EQ(command_of("w"), "echo modal");
    EXPECT_TRUE(trigger("w")->privileged);
    EXPECT_EQ(impulse_of("a"), "steer");
    EXPECT_EQ(impulse_of("d"), "brake");
    EXPECT_EQ(trigger("d")->parameter, 3);
    EXPECT_EQ(command_of("x"), "<none>");
    EXPECT_EQ(impulse_of("x"), "<none>");
}

TEST_F(key_binding_t, a_pool_with_an_unknown_name_is_ignored_whole)
{
    auto system = pool("def commands { def q { command:\"quit\" } }\ndef impulses { def a { impulse:steer } }");
    // Each user pool starts with a valid override of q and has one unknown name after it. Applying
    // entries as they are read would leave "echo user" behind and fail the checks.
    struct {
        const char* user;
        const char* warning;
    } cases[] = {
        {"def commands { def q { command:\"echo user\" } def nosuch { command:\"x\" } }\ndef impulses { }",
         "[inp] Unknown trigger name 'nosuch'"},
        {"def commands { def q { command:\"echo user\" } }\ndef impulses { def a { impulse:nothing } }",
         "[inp] Unknown impulse name 'nothing'"},
    };
    for (const auto& c : cases) {
        // Clearing the captured messages makes sure that the warning found belongs to this case.
        m_messages.entries.clear();
        auto user = pool(c.user);
        // The result is still true, because dropping the user level leaves a usable system level
        // to restore.
        EXPECT_TRUE(_inp_restore_bindings(system.get(), user.get(), nullptr));
        EXPECT_TRUE(m_messages.has(c.warning, message_t::WARNING)) << m_messages.all();
        EXPECT_EQ(command_of("q"), "quit") << c.warning;
        EXPECT_EQ(impulse_of("a"), "steer") << c.warning;
    }

    // A malformed system pool changes nothing at all.
    run("bind_cmd q \"echo kept\"");
    // Without a valid system level there is nothing to fall back on, so the restore returns false.
    // The binding made just before must survive, which shows that the pool is checked before
    // anything is unbound.
    auto broken = pool("def commands { def nosuch { command:\"x\" } }\ndef impulses { }");
    EXPECT_FALSE(_inp_restore_bindings(broken.get(), nullptr, nullptr));
    EXPECT_TRUE(m_messages.has("[inp] Malformed system trigger bindings compiled in the application!"));
    EXPECT_EQ(command_of("q"), "echo kept");
    // An object may be empty but not absent: this pool has no "impulses" and is refused like the
    // malformed one.
    auto half = pool("def commands { }");
    EXPECT_FALSE(_inp_restore_bindings(half.get(), nullptr, nullptr));
    EXPECT_EQ(command_of("q"), "echo kept");
}

TEST_F(key_binding_t, the_binding_commands_and_their_messages)
{
    struct {
        const char* line;
        const char* error;
    } errors[] = {
        {"bind_cmd f1", "bind_cmd: Bad args. Usage: bind_cmd trigger_name command [privileged]"},
        {"bind_cmd nosuch quit", "bind_cmd: Unknown trigger 'nosuch'"},
        {"unbind_cmd", "unbind_cmd: Bad args. Usage: unbind_cmd trigger_name"},
        {"unbind_cmd nosuch", "unbind_cmd: Unknown trigger 'nosuch'"},
        {"bind_imp a", "bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name"},
        {"bind_imp nosuch steer", "bind_imp: Unknown trigger 'nosuch'"},
        {"bind_imp a nothing", "bind_imp: Unknown impulse 'nothing'"},
        {"unbind_imp", "unbind_imp: Bad args. Usage: unbind_imp trigger_name"},
        {"unbind_imp nosuch", "unbind_imp: Unknown trigger 'nosuch'"},
        {"imp_alias 3", "imp_alias: Bad args. Usage: imp_alias number name"},
        {"imp_alias 255 toolong", "imp_alias: Unknown impulse"},
        {"imp_alias -1 negative", "imp_alias: Unknown impulse"},
    };
    // Taken before the failing lines, so that one comparison after the loop proves that none of
    // them changed a binding.
    std::string before = stored();
    for (const auto& c : errors) {
        m_messages.entries.clear();
        run(c.line);
        EXPECT_TRUE(m_messages.has(c.error)) << c.line << "\n" << m_messages.all();
    }
    EXPECT_EQ(stored(), before);
    // Code 254 exists and has no name yet, while 255 and -1 were refused above.
    EXPECT_STREQ(_inp_get_impulse_code(254)->name, "");

    // Trigger names ignore case here: binding F1 is seen under f1. The searches below show the
    // same for command texts and impulse names.
    run("bind_cmd F1 \"echo a b\" 1");
    EXPECT_EQ(command_of("f1"), "echo a b");
    EXPECT_TRUE(trigger("f1")->privileged);
    EXPECT_EQ(_inp_search_trigger_command("ECHO A B", nullptr), trigger("f1"));
    run("bind_imp A Steer");
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(0), nullptr), trigger("a"));
    run("unbind_cmd f1");
    EXPECT_EQ(command_of("f1"), "<none>");
    // Unbinding also clears the privileged flag, so it cannot linger on the trigger without its
    // command.
    EXPECT_FALSE(trigger("f1")->privileged);
    run("unbind_imp a");
    EXPECT_EQ(impulse_of("a"), "<none>");

    m_messages.entries.clear();
    run("imp_alias 2 klaxon_with_a_long_name");
    // The warning does not stop the renaming. It quotes the full name, while the impulse keeps
    // only the first 15 characters, "klaxon_with_a_l".
    EXPECT_TRUE(m_messages.has("imp_alias: Detected an attempt to rename impulse 'horn' to 'klaxon_with_a_long_name'",
                               message_t::WARNING));
    EXPECT_STREQ(_inp_get_impulse_code(2)->name, "klaxon_with_a_l");
}

TEST_F(key_binding_t, a_key_held_during_a_restore_does_not_feed_its_new_impulse)
{
    // This test sends real input events, so it also starts the devices and makes the input active.
    inp_init_devices();
    inp_set_active(true);
    run("bind_imp a steer");
    inp_event_t press = {};
    press.word[0].i = INP_EV_KEY_DOWN;
    // The event names the key by its trigger code, taken from the trigger itself so that the test
    // does not depend on a number.
    press.word[2].i = trigger("a")->code;
    inp_event(&press);
    host_frame();
    // Asserted because the rest has meaning only if the key really counts as held before the
    // restore.
    ASSERT_EQ(inp_impulse_value(0), 1.0f);

    // The restore moves the held key from steer (code 0) to brake (code 1).
    auto system = pool("def commands { }\ndef impulses { def a { impulse:brake } }");
    ASSERT_TRUE(_inp_restore_bindings(system.get(), nullptr, nullptr));
    host_frame();
    // Steer must fall to 0 because the key no longer feeds it. Brake must stay at 0 as well, since
    // the press happened under the old binding.
    EXPECT_EQ(inp_impulse_value(0), 0.0f);
    EXPECT_EQ(inp_impulse_value(1), 0.0f);
    EXPECT_FALSE(inp_impulse_is_activated(1));

    // The copy keeps the key's code, so only the kind of event changes.
    inp_event_t release = press;
    release.word[0].i = INP_EV_KEY_UP;
    inp_event(&release);
    // Release and new press get a frame each, so the key is seen as up before it goes down again.
    // Only this fresh press drives brake to 1.
    host_frame();
    inp_event(&press);
    host_frame();
    EXPECT_EQ(inp_impulse_value(1), 1.0f);
}

}  // namespace
