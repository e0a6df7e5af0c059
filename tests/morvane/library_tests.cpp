// library table tests: modules found in the test program itself fill the 31 slots
#include <string>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/dl/dl_lib.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// Fills the library table from entry points compiled into this test program, so no separate module
// files are needed. The entry points share one counting object, whose register count tells whether
// a request got as far as the module. The test is one long sequence: the table is filled, a
// request is refused, a slot is freed and taken again, so later checks depend on the state left by
// earlier ones.
struct counting_ops_t : dl_ops_t {
    bool dl_register(void*, void*) override
    {
        ++registered;
        return true;
    }
    bool dl_execute(void*, void*, unsigned, void*) override
    {
        ++executed;
        return true;
    }
    unsigned registered = 0;
    unsigned executed = 0;
};
counting_ops_t counting_ops;

}  // namespace

// The entry points "tlib0_get_dl_ops" ... "tlib32_get_dl_ops" live in this program.
#define TLIB_ENTRY(n) \
    extern "C" __attribute__((visibility("default"))) dl_ops_t* tlib##n##_get_dl_ops() { return &counting_ops; }
// C linkage keeps the plain names and default visibility exports them, so that a lookup by string
// can find them.
TLIB_ENTRY(0) TLIB_ENTRY(1) TLIB_ENTRY(2) TLIB_ENTRY(3) TLIB_ENTRY(4) TLIB_ENTRY(5) TLIB_ENTRY(6) TLIB_ENTRY(7)
TLIB_ENTRY(8) TLIB_ENTRY(9) TLIB_ENTRY(10) TLIB_ENTRY(11) TLIB_ENTRY(12) TLIB_ENTRY(13) TLIB_ENTRY(14)
TLIB_ENTRY(15) TLIB_ENTRY(16) TLIB_ENTRY(17) TLIB_ENTRY(18) TLIB_ENTRY(19) TLIB_ENTRY(20) TLIB_ENTRY(21)
TLIB_ENTRY(22) TLIB_ENTRY(23) TLIB_ENTRY(24) TLIB_ENTRY(25) TLIB_ENTRY(26) TLIB_ENTRY(27) TLIB_ENTRY(28)
TLIB_ENTRY(29) TLIB_ENTRY(30) TLIB_ENTRY(31) TLIB_ENTRY(32)

namespace {

using library_test_t = host_test_t;

TEST_F(library_test_t, table_of_31_refuses_the_32nd_before_loading_and_reuses_freed_slots)
{
    // The counter is global, so earlier registrations in the same run would otherwise be added in.
    counting_ops.registered = 0;
    dl_lib_t* first = nullptr;
    for (int i = 0; i < 31; ++i) {
        dl_lib_t* lib = dll_register(("tlib" + std::to_string(i)).c_str());
        ASSERT_NE(lib, nullptr) << i;
        if (i == 0)
            first = lib;
    }
    // A repeated name returns the existing entry and takes no new slot; the count stays at 31.
    EXPECT_EQ(dll_register("tlib3"), dll_register("tlib3"));
    EXPECT_EQ(counting_ops.registered, 31u);

    EXPECT_EQ(dll_register("tlib31"), nullptr);
    EXPECT_TRUE(m_messages.has("[sys] Too many libraries in the system - can not add 'tlib31'"));
    // Still 31, so the refusal came before the module's dl_register was called.
    EXPECT_EQ(counting_ops.registered, 31u);

    // Every module here shares the program's handle: the first slot goes.
    EXPECT_TRUE(dll_ready_to_unload(dll_handle(first)));
    dll_unload_queued();
    // The same address as before shows that the freed slot was taken again.
    EXPECT_EQ(dll_register("tlib31"), first);

    EXPECT_EQ(dll_register_and_execute("tlib31", 0, nullptr), nullptr);
    EXPECT_TRUE(m_messages.has("already registered - 'tlib31'"));

    EXPECT_FALSE(dll_ready_to_unload(reinterpret_cast<void*>(0x10)));
    EXPECT_TRUE(m_messages.has("[sys] There is no library with supplied handle."));
    EXPECT_EQ(dll_handle(nullptr), dl_lib_t::get_main_handle());
    EXPECT_EQ(dll_register("no_such_library"), nullptr);
}

}  // namespace
