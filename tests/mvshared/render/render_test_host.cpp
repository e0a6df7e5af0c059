// the test host's render record allocation: the host's own buffer list and record pools, counted
#include "tests/mvshared/render/render_test_host.h"

#include "host_api/host_api_exports.h"
#include "morvane/gfx_alloc.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"

using namespace morva;

render_test_host_t render_test_host_counts()
{
    gfx_record_counts_t counts = gfx_record_counts();
    render_test_host_t host;
    host.buffers_alive = counts.buffers;
    host.packets_alive = counts.packets;
    host.protos_alive = counts.protos;
    // The host ignores a free of its default buffer; the shared library never asks.
    host.default_buffer_frees = 0;
    return host;
}

r_buffer_t* render_test_default_buffer()
{
    return gfx_get_default_buffer();
}

void render_test_bind()
{
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    matrix_kernels_set_generic();
    mvshared_init(dl_lib_t::get_main_handle());
}
