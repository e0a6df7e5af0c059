// graphics test support: the real host started in the test program with its "mm" process on a small pool
#pragma once
#include "tests/morvane/host_test_support.h"

namespace morva {
class mm_manager_t;
}

// A host test with the memory manager running and the render driver base library bound to
// the host. TearDown ends every process, the render process and "mm" included.
class gfx_host_test_t : public host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    morva::mm_manager_t& manager();
};
