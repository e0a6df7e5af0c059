// scheduler tests: priority order, ids, termination states with holds, the "init" process
#include <algorithm>
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvshared/process/vprocess.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// Shared by all probes, so its order is the order in which the scheduler called them. SetUp clears
// it for each test.
std::vector<std::string> visits;

// Records each handler and system call with the state it saw.
class probe_proc_t : public vprocess_t {
public:
    probe_proc_t(const char* name, int32_t priority) : vprocess_t(priority) { set_name(name); }
    void handler() override { visits.push_back(std::string(name) + ":handler"); }
    // The state is appended as a digit, so "a:system0" is a visit in state 0 and "parent:system2"
    // one while terminating.
    void system() override { visits.push_back(std::string(name) + ":system" + std::to_string(state)); }
};

class scheduler_test_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        visits.clear();
    }
    // Reduces the record to the names whose handler ran, in order: "b:handler" becomes "b", and
    // entries of system calls are left out.
    std::vector<std::string> handlers()
    {
        std::vector<std::string> out;
        for (const std::string& v : visits)
            if (v.find(":handler") != std::string::npos)
                out.push_back(v.substr(0, v.find(':')));
        return out;
    }
};

TEST_F(scheduler_test_t, equal_priorities_run_in_the_order_added_after_lower_ones)
{
    vprocess_t* a = process_add(new probe_proc_t("a", 0), nullptr);
    vprocess_t* b = process_add(new probe_proc_t("b", -5), nullptr);
    vprocess_t* c = process_add(new probe_proc_t("c", 0), nullptr);
    EXPECT_EQ(b->pid, a->pid + 1);
    EXPECT_EQ(c->pid, b->pid + 1);
    host_frame();
    // The lower number runs first, so "b" with -5 overtakes "a", which was added earlier. "a" and
    // "c" share priority 0 and keep the order in which they were added.
    EXPECT_EQ(handlers(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(process_get("c"), c);
    EXPECT_EQ(process_pid_get(static_cast<int32_t>(b->pid)), b);
    EXPECT_EQ(process_get("missing"), nullptr);
}

TEST_F(scheduler_test_t, sleeping_processes_get_only_system)
{
    vprocess_t* a = process_add(new probe_proc_t("a", 0), nullptr);
    process_sleep(a);
    host_frame();
    EXPECT_TRUE(handlers().empty());
    // The exact list also shows that system still runs during sleep. The "init" process is not a
    // probe and leaves no entry.
    EXPECT_EQ(visits, (std::vector<std::string>{"a:system0"}));
    process_wakeup(a);
    host_frame();
    EXPECT_EQ(handlers(), (std::vector<std::string>{"a"}));
}

TEST_F(scheduler_test_t, held_process_stays_terminating_until_released)
{
    vprocess_t* parent = process_add(new probe_proc_t("parent", 0), nullptr);
    vprocess_t* child = process_add(new probe_proc_t("child", 0), parent);
    child->lock();
    // Locking the child puts the hold on its parent, which then cannot finish terminating.
    EXPECT_EQ(parent->hold_count, 1);
    parent->shutdown(false);
    // Five frames are more than the three in which processes without holds are gone, so it is the
    // hold that keeps the parent.
    for (int i = 0; i < 5; ++i)
        host_frame();
    EXPECT_EQ(parent->state, VPROCESS_TERMINATING);
    visits.clear();
    host_frame();
    // In one frame a running process gets its handler and then system, while a terminating one
    // gets only system.
    EXPECT_EQ(visits, (std::vector<std::string>{"parent:system2", "child:handler", "child:system0"}));

    child->unlock();
    visits.clear();
    host_frame();  // 2 -> 3
    host_frame();  // system in state 3, then destroyed
    // The first frame after the unlock still visits the parent in state 2 and moves it on
    // afterwards, so state 3 shows up one frame later.
    EXPECT_EQ(visits[0], "parent:system2");
    EXPECT_NE(std::find(visits.begin(), visits.end(), "parent:system3"), visits.end());
    EXPECT_EQ(process_get("parent"), nullptr);
    // The child outlives its parent; only the hold tied them together.
    EXPECT_EQ(process_get("child"), child);
}

TEST_F(scheduler_test_t, terminate_all_ends_the_loop_after_three_frames)
{
    process_add(new probe_proc_t("a", 0), nullptr);
    process_terminate_all();
    // The loop ends only when no process is left, so this covers "init" as well as the probe.
    EXPECT_EQ(run_until_empty(), 3u);
    EXPECT_TRUE(m_messages.has("[cor] vprocess [", message_t::VERBOSE));
}

TEST_F(scheduler_test_t, a_lower_priority_process_added_from_a_handler_starts_next_frame)
{
    struct spawner_t : probe_proc_t {
        spawner_t() : probe_proc_t("spawner", 0) {}
        void handler() override
        {
            probe_proc_t::handler();
            // The flag limits the test to one added process; without it each later frame would add
            // another "early".
            if (!spawned)
                process_add(new probe_proc_t("early", -10), nullptr);
            spawned = true;
        }
        bool spawned = false;
    };
    process_add(new spawner_t, nullptr);
    host_frame();
    // "early" belongs before the spawner, a place this frame has already passed, and the scheduler
    // does not go back for it.
    EXPECT_EQ(handlers(), (std::vector<std::string>{"spawner"}));
    visits.clear();
    host_frame();
    EXPECT_EQ(handlers(), (std::vector<std::string>{"early", "spawner"}));
}

TEST_F(scheduler_test_t, init_is_created_asleep_and_sys_pause_wakes_it)
{
    vprocess_t* init = process_get("init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->sleeping, 1u);
    sys_pause(true);
    // "init" is awake only while the system is paused; ending the pause puts it back to sleep.
    EXPECT_EQ(init->sleeping, 0u);
    sys_pause(false);
    EXPECT_EQ(init->sleeping, 1u);
}

}  // namespace
