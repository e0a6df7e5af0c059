// fuzzing target: marked-up text laid out and measured with the sample data's default font
#include "fuzz/fuzz_target.h"

#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "morvane/gfx_frontend.h"
#include "mvshared/ui/ui_types.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_buffer.h"

using namespace morva;

namespace {

// Each input is laid out and then measured by a text system that LLVMFuzzerInitialize sets up once
// and stop_text() takes down at exit.
void stop_text()
{
    zml_shutdown();
    gfx_ui_packets_release();
    gfx_cache_destroy();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_host_start();
    fuzz_host_register_resources();
    fuzz_host_mount_samples();
    gfx_cache_create();
    zml_init();
    fuzz_host_stop_at_exit();
    // Exit handlers run in reverse order, so registering this one last stops the text before
    // anything registered earlier runs.
    atexit(stop_text);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz_text(data, size);
    zml_set_bounds(1024, 768, ui_rect_t{100, 150, 700, 500}, false);
    zml_render(text.c_str());
    zml_shared_buffer()->reset();
    ui_rect_t bounds{0, 0, 300, 200};
    zml_get_bounds(text.c_str(), &bounds);
    zml_reset();
    return 0;
}
