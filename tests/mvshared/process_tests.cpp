// processes: the clock and its clamp, names, holds along the parent chain, prefixed messages, guards
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/process/dlguard_proc.h"
#include "mvshared/process/vprocess.h"
#include "tests/mvshared/process_test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using morva::vprocess_t;

// Checks vprocess_t and the guard process by calling them directly and reading back their fields
// and the messages they send. A capturing handler is created ahead of the calls whose messages
// matter, and keeps each text with its type in order of arrival. Holds are counted per process and
// passed up the parent links, so those tests read the counts of the whole chain. The guard tests
// need the shared library initialised first, and look at the test host's global list of unload
// requests.
struct captured_t {
    std::string text;
    morva::message_t::type_t type;
};

// Copies each text into a std::string, so the lines can be checked after the sending call has
// returned.
class message_capture_t : public morva::message_handler_t {
public:
    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        lines.push_back({text.c_str(), type});
    }
    std::vector<captured_t> lines;
};

// Notes the state at the moment system() runs and changes nothing, so a test can tell whether
// shutdown called it and which state it saw.
class test_proc_t : public vprocess_t {
public:
    test_proc_t() : vprocess_t(0) {}
    void system() override { states_seen.push_back(state); }
    std::vector<uint32_t> states_seen;
};

TEST(vprocess, starts_clear_and_anonymous)
{
    vprocess_t p(-5);
    EXPECT_EQ(p.priority, -5);
    EXPECT_STREQ(p.name, "anonymous");
    EXPECT_EQ(p.accumulated_time, 0.0);
    EXPECT_EQ(p.last_delta, 0.0);
    EXPECT_EQ(p.hold_count, 0);
    EXPECT_EQ(p.parent, nullptr);
    EXPECT_EQ(p.sleeping, 0u);
    EXPECT_EQ(p.pid, 0u);
    EXPECT_EQ(p.state, 0u);
}

TEST(vprocess, update_clamps_above_half_a_second_with_one_warning)
{
    message_capture_t messages;
    vprocess_t p(0);
    p.set_name("render");
    // Exactly 0.5 is still accepted as it is; only a larger step is clamped.
    p.update(0.5);
    EXPECT_EQ(p.last_delta, 0.5);
    EXPECT_EQ(p.accumulated_time, 0.5);
    EXPECT_TRUE(messages.lines.empty());

    // The step counts as 0.5, not 0.6, so the total goes from 0.5 to 1.0 and one warning is sent.
    p.update(0.6);
    EXPECT_EQ(p.last_delta, 0.5);
    EXPECT_EQ(p.accumulated_time, 1.0);
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(messages.lines[0].text, "[render] Process-level time clamping in effect (render)");
    EXPECT_EQ(messages.lines[0].type, morva::message_t::WARNING);

    p.update(0.25);
    EXPECT_EQ(p.accumulated_time, 1.25);
    EXPECT_EQ(messages.lines.size(), 1u);
}

TEST(vprocess, long_names_are_cut_to_127_characters)
{
    vprocess_t p(0);
    const std::string name(200, 'n');
    p.set_name(name.c_str());
    EXPECT_EQ(std::string(p.name), name.substr(0, 127));
}

TEST(vprocess, holds_run_along_the_parent_chain)
{
    message_capture_t messages;
    vprocess_t top(0), child(0), grandchild(0);
    child.parent = &top;
    grandchild.parent = &child;

    grandchild.lock();
    EXPECT_EQ(grandchild.hold_count, 1);
    EXPECT_EQ(child.hold_count, 1);
    EXPECT_EQ(top.hold_count, 1);
    // A lock travels upwards only: child and top rise to 2, while the grandchild below stays at 1.
    child.lock();
    EXPECT_EQ(grandchild.hold_count, 1);
    EXPECT_EQ(child.hold_count, 2);
    EXPECT_EQ(top.hold_count, 2);

    grandchild.unlock();
    EXPECT_EQ(grandchild.hold_count, 0);
    EXPECT_EQ(child.hold_count, 1);
    EXPECT_EQ(top.hold_count, 1);
    EXPECT_TRUE(messages.lines.empty());

    // One unlock too many would make the grandchild's count negative: refused, nothing changes.
    grandchild.set_name("gc");
    grandchild.unlock();
    EXPECT_EQ(grandchild.hold_count, 0);
    EXPECT_EQ(child.hold_count, 1);
    EXPECT_EQ(top.hold_count, 1);
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(messages.lines[0].type, morva::message_t::ERROR);
    EXPECT_EQ(messages.lines[0].text.rfind("[gc] ", 0), 0u);

    // Likewise when an ancestor's count is used up while the process still holds.
    grandchild.lock();
    // After the grandchild's lock the counts are 1, 2 and 2 from the bottom up. Two unlocks bring
    // top to 0 while the others still hold.
    top.unlock();
    top.unlock();
    EXPECT_EQ(top.hold_count, 0);
    // Top would fall to -1, so the unlock is refused for the whole chain. The grandchild and child
    // keep their counts of 1 and 2, though their own counts would have allowed it.
    grandchild.unlock();
    EXPECT_EQ(grandchild.hold_count, 1);
    EXPECT_EQ(child.hold_count, 2);
    EXPECT_EQ(messages.lines.size(), 2u);
}

TEST(vprocess, messages_carry_the_process_name)
{
    message_capture_t messages;
    vprocess_t mm(0);
    mm.set_name("mm");
    mm.message("pool %d", 1);
    mm.warning("low on %s", "memory");
    mm.error("broken");
    mm.verbose("detail");
    ASSERT_EQ(messages.lines.size(), 4u);
    EXPECT_EQ(messages.lines[0].text, "[mm] pool 1");
    EXPECT_EQ(messages.lines[0].type, morva::message_t::MESSAGE);
    EXPECT_EQ(messages.lines[1].text, "[mm] low on memory");
    EXPECT_EQ(messages.lines[1].type, morva::message_t::WARNING);
    EXPECT_EQ(messages.lines[2].text, "[mm] broken");
    EXPECT_EQ(messages.lines[2].type, morva::message_t::ERROR);
    EXPECT_EQ(messages.lines[3].text, "[mm] detail");
    EXPECT_EQ(messages.lines[3].type, morva::message_t::VERBOSE);
}

TEST(vprocess, over_long_messages_are_cut_at_the_buffer)
{
    message_capture_t messages;
    vprocess_t p(0);
    p.set_name("mm");
    const std::string text(20000, 'x');
    p.message("%s", text.c_str());
    ASSERT_EQ(messages.lines.size(), 1u);
    // The limit covers the prefix as well: "[mm] " takes 5 characters, which leaves 10234 of the
    // 20000.
    EXPECT_EQ(messages.lines[0].text.size(), 10239u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(messages.lines[0].text.rfind("[mm] xxx", 0), 0u);
}

TEST(vprocess, shutdown_requests_termination)
{
    test_proc_t p;
    // Without the flag, shutdown only sets state 1 and leaves it at that; system() is not run.
    p.shutdown(false);
    EXPECT_EQ(p.state, 1u);
    EXPECT_TRUE(p.states_seen.empty());

    test_proc_t q;
    // With the flag, system() runs once within the call while the state is 1, and the state moves
    // on to 2 afterwards.
    q.shutdown(true);
    EXPECT_EQ(q.states_seen, std::vector<uint32_t>{1u});
    EXPECT_EQ(q.state, 2u);
}

class guard_fixture : public ::testing::Test {
protected:
    // Runs once for the whole suite, before its first test, whereas the request list is global and
    // has to be emptied before each test.
    static void SetUpTestSuite() { morva::mvshared_init(morva::dl_lib_t::get_main_handle()); }
    void SetUp() override { test_host_unload_requests.clear(); }
};

TEST_F(guard_fixture, guard_reports_the_module_only_when_finished)
{
    // Only the address matters: it serves as a module handle that the test can recognise in the
    // host's list.
    int module_marker = 0;
    morva::dlguard_proc_t guard(&module_marker);
    EXPECT_STREQ(guard.name, "__dl_guard");
    EXPECT_EQ(guard.priority, 1000);
    EXPECT_EQ(guard.get_module(), &module_marker);
    // The guard runs in each earlier state first, and none of these runs may ask the host for an
    // unload.
    for (uint32_t state : {0u, 1u, 2u}) {
        guard.state = state;
        guard.system();
    }
    EXPECT_TRUE(test_host_unload_requests.empty());
    guard.state = 3;
    // State 3 is the one that triggers the report, and the host receives exactly the handle given
    // to the constructor, once.
    guard.system();
    EXPECT_EQ(test_host_unload_requests, std::vector<void*>{&module_marker});
}

}  // namespace
