// cvar tests: shadows, links and forwarding, read-only records, uset, and the configuration file
#include <cstring>
#include <filesystem>
#include <string>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// Serves as a validator: it looks only at the text and ignores the cvar, so one function fits any
// record. A sign counts as a refusal ("-5" fails at '-'), while an empty text passes because the
// loop never runs.
bool only_digits(cvar_t*, const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

using cvar_test_t = host_test_t;

TEST_F(cvar_test_t, uset_before_registration_makes_a_shadow_that_the_real_cvar_takes_over)
{
    // No cvar of this name is registered yet, so uset has to create a record to hold the value.
    EXPECT_TRUE(_cmd_execute("uset t_level 42", CMD_IMMEDIATE));
    cvar_t* shadow = cvar_get("t_level");
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->shadow);
    EXPECT_STREQ(shadow->get_text(), "42");

    // The last two fields matter in these tests: the first of them decides whether the
    // configuration file stores the cvar, the second makes it read only.
    cvar_t level = {"t_level", "1", CVAR_INT, only_digits, 1, 0};
    _cvar_register_variable(&level, false);
    EXPECT_EQ(cvar_get("t_level"), &level);
    // The shadow's "42" went through only_digits and replaced the default "1".
    EXPECT_EQ(level.get_int(), 42);
    EXPECT_FALSE(level.shadow);
    // The registry holds the address of this local record, so it must be taken out before the test
    // returns.
    cvar_unregister_variable(&level);
}

TEST_F(cvar_test_t, a_shadow_value_refused_by_validation_leaves_the_default)
{
    EXPECT_TRUE(_cmd_execute("uset t_level abc", CMD_IMMEDIATE));
    cvar_t level = {"t_level", "1", CVAR_INT, only_digits, 1, 0};
    _cvar_register_variable(&level, false);
    EXPECT_EQ(cvar_get("t_level"), &level);
    // "abc" fails only_digits at its first character, so the default stays, yet the record still
    // replaces the shadow in the registry.
    EXPECT_STREQ(level.get_text(), "1");
    // The command returns true even though the value is refused: its result does not tell whether
    // the cvar changed.
    EXPECT_TRUE(_cmd_execute("uset t_level x9", CMD_IMMEDIATE));
    EXPECT_STREQ(level.get_text(), "1");
    EXPECT_TRUE(_cmd_execute("uset t_level 9", CMD_IMMEDIATE));
    EXPECT_STREQ(level.get_text(), "9");
    EXPECT_TRUE(level.modified);
    cvar_unregister_variable(&level);
}

TEST_F(cvar_test_t, a_read_only_cvar_leaves_the_shadow_registered_and_refuses_uset)
{
    EXPECT_TRUE(_cmd_execute("uset t_fixed 5", CMD_IMMEDIATE));
    cvar_t fixed = {"t_fixed", "7", CVAR_INT, nullptr, 1, 1};
    _cvar_register_variable(&fixed, false);
    cvar_t* found = cvar_get("t_fixed");
    // The shadow keeps the name, and the zero registry_hash below shows that the read-only record
    // was not entered at all.
    ASSERT_NE(found, &fixed);
    EXPECT_STREQ(found->get_text(), "5");
    EXPECT_EQ(fixed.registry_hash, 0);

    // Once the shadow is gone the same record can be registered. Its value is then its own default
    // "7", not the "5" the shadow held.
    cvar_delete_shadows();
    _cvar_register_variable(&fixed, false);
    EXPECT_TRUE(_cmd_execute("uset t_fixed 8", CMD_IMMEDIATE));
    EXPECT_TRUE(m_messages.has("[cvar] t_fixed is read only"));
    EXPECT_STREQ(fixed.get_text(), "7");
    EXPECT_TRUE(_cmd_execute("uset t_fixed", CMD_IMMEDIATE));
    EXPECT_TRUE(m_messages.has("uset : wrong param count"));
    cvar_unregister_variable(&fixed);
}

TEST_F(cvar_test_t, a_second_record_of_a_name_is_linked_and_set_through_the_first)
{
    cvar_t first = {"t_shared", "a", CVAR_TEXT, nullptr, 1, 0};
    cvar_t second = {"t_shared", "b", CVAR_TEXT, nullptr, 1, 0};
    _cvar_register_variable(&first, false);
    _cvar_register_variable(&second, false);
    EXPECT_EQ(cvar_get("t_shared"), &first);
    // The first record keeps the name in the registry and forwards to the later one, so a lookup
    // by name reaches the second only through the first.
    EXPECT_EQ(first.master, &second);
    EXPECT_TRUE(first.set("c"));
    EXPECT_STREQ(first.value, "c");
    EXPECT_STREQ(second.value, "c");

    // set_default takes the default of the last record of the chain.
    EXPECT_TRUE(first.set_default());
    // The first record's own default is "a"; "b" shows that the default came from its master.
    EXPECT_STREQ(first.value, "b");
    EXPECT_STREQ(second.value, "b");

    // A refusal by the master leaves both unchanged.
    second.validate = only_digits;
    // The first record has no validator, so the refusal can only come from the second. The
    // validator is set this late because "c" and "b" above would not have passed it.
    EXPECT_FALSE(first.set("zz"));
    EXPECT_STREQ(first.value, "b");

    _cvar_register_variable(&first, false);
    EXPECT_TRUE(m_messages.has("for the second time", message_t::WARNING));
    cvar_unregister_variable(&first);
    // Unregistering the first record also cuts the link, so the second keeps no pointer back to
    // it.
    EXPECT_EQ(second.forwarded_from, nullptr);
    cvar_unregister_variable(&first);
    EXPECT_TRUE(m_messages.has("unregister an unregistered cvar 't_shared'", message_t::WARNING));
}

TEST_F(cvar_test_t, forwarding_to_a_read_only_master_fails_naming_the_forwarder_and_loops_are_refused)
{
    cvar_t master = {"t_master", "m", CVAR_TEXT, nullptr, 1, 1};
    cvar_t user = {"t_user", "u", CVAR_TEXT, nullptr, 1, 0};
    // Linking needs no registration: neither record is in the registry here.
    cvar_link(&user, &master);
    EXPECT_FALSE(user.set("x"));
    EXPECT_TRUE(m_messages.has("[cvar] t_user is read only"));
    // The user began with "u"; reading "m" shows that linking gave it the master's value and that
    // the refused set left it alone.
    EXPECT_STREQ(user.get_text(), "m");
    // The user already forwards to the master, so this link would close a circle that forwarding
    // could never leave.
    cvar_link(&master, &user);
    EXPECT_TRUE(m_messages.has("loop"));
    EXPECT_EQ(master.master, nullptr);
    cvar_unlink(&user);
    EXPECT_EQ(master.forwarded_from, nullptr);
}

TEST_F(cvar_test_t, a_name_whose_bytes_sum_to_zero_is_found)
{
    cvar_t odd = {"", "v", CVAR_TEXT, nullptr, 1, 0};
    // The bytes are 65 and -65, which add up to 0. The hash must still be nonzero, since a
    // registry_hash of 0 goes with an unregistered record in the read-only test.
    odd.name[0] = 'A';
    odd.name[1] = static_cast<char>(-65);
    odd.name[2] = 0;
    _cvar_register_variable(&odd, false);
    EXPECT_EQ(odd.registry_hash, 13385);
    EXPECT_EQ(cvar_get(odd.name), &odd);
    cvar_unregister_variable(&odd);
}

TEST_F(cvar_test_t, config_file_stores_values_that_read_back_unchanged)
{
    // Quotes, backslashes, a dollar sign and a hash could each change the meaning of a command
    // line if written unescaped.
    const char* tricky = "a \"quoted\" \\path\\ $HOME #not a comment";
    cvar_t text = {"t_text", "", CVAR_TEXT, nullptr, 1, 0};
    cvar_t number = {"t_number", "3", CVAR_INT, nullptr, 1, 0};
    cvar_t hidden = {"t_hidden", "h", CVAR_TEXT, nullptr, 0, 0};
    _cvar_register_variable(&text, false);
    _cvar_register_variable(&number, false);
    _cvar_register_variable(&hidden, false);
    ASSERT_TRUE(text.set(tricky));
    cvar_create_shadow("t_shadowed", "s");
    // An earlier file is put in place so that the test also covers replacing it.
    write_file("config.cfg", "old contents\n");

    ASSERT_TRUE(process_store_cfg("/config.cfg"));
    std::string stored = read_file("config.cfg");
    // A reverse search from position 0 can match only at the very start, so this checks the file's
    // prefix.
    EXPECT_EQ(stored.rfind("# morvane variable config data\r\n\r\n", 0), 0u);
    // Newest first, only stored real cvars; the temporary file is gone.
    EXPECT_LT(stored.find("uset t_number \"3\"\r\n"), stored.find("uset t_text "));
    EXPECT_EQ(stored.find("t_hidden"), std::string::npos);
    EXPECT_EQ(stored.find("t_shadowed"), std::string::npos);
    // read_file returns an empty text for a file it cannot open, which is how the missing
    // temporary file shows.
    EXPECT_TRUE(read_file("config.cfg.tmp").empty());

    // The value is changed first, so the comparison after exec can succeed only if the file
    // brought it back.
    ASSERT_TRUE(text.set("changed"));
    EXPECT_TRUE(_cmd_execute("exec /config.cfg", CMD_IMMEDIATE));
    EXPECT_STREQ(text.get_text(), tricky);

    cvar_unregister_variable(&text);
    cvar_unregister_variable(&number);
    cvar_unregister_variable(&hidden);
}

TEST_F(cvar_test_t, config_file_that_cannot_be_created_is_a_failure)
{
    // The temporary name does not fit a union path.
    std::string path = "/" + std::string(250, 'c');
    // The path has 251 characters, and a ".tmp" ending as in the test above makes it 255. The
    // folder must stay empty, without even a partial file.
    EXPECT_FALSE(process_store_cfg(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}

}  // namespace
