// OpenGL driver tests on the recording table: a context with nothing native, the recorded calls written as text, and a fixture with a device and such a context
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "tests/ogldrv/ogl_driver_fixture.h"

namespace ogl_table {

// The calls of a test, each written as its entry point's name and its integer arguments.
using trace_t = std::vector<std::string>;

// A context with nothing native: what the window and off-screen contexts add is not needed.
class bare_context_t : public morva::ogldrv_context_t {
public:
    using morva::ogldrv_context_t::ogldrv_context_t;
    void get_size(int32_t* width, int32_t* height) override { *width = *height = 0; }
    morva::c_item_t* get_target_texture() override { return nullptr; }
    void shutdown() override {}
    void begin_update(morva::c_item_t*, uint32_t) override {}
    void end_update(morva::c_item_t*, uint32_t) override {}
};

// Records a call of a scripted entry point as the twin records its own; the arguments are
// whole numbers.
void record(const std::string& name, std::vector<uint64_t> args = {});
// A call written as calls() writes it.
std::string call(const std::string& name, std::vector<uint64_t> args = {});
// The calls recorded since the last look; the record starts again.
trace_t calls();

// A device and a bare context over it; the tear-down deletes the context and takes the
// device back from the host when a test made it the host's rendering device.
struct test_t : ogl_driver_test_t {
    void TearDown() override;
    // Makes the context over the device, in its reset state, and starts the record again.
    void open_context();

    morva::ogldrv_device_t device{system};
    bare_context_t* context = nullptr;
};

}  // namespace ogl_table
