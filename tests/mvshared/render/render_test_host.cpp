// the test host's render record allocation, standing in for the host's graphics pools
#include "tests/mvshared/render/render_test_host.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/r_proto.h"

using namespace morva;

render_test_host_t render_test_host;

namespace {
r_buffer_t default_buffer = {nullptr, nullptr, nullptr, 0, nullptr, 0, R_BUFFER_KIND_MASK, 0};
}

r_buffer_t* render_test_default_buffer()
{
    return &default_buffer;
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

r_buffer_t* gfx_alloc_buffer(uint32_t size, uint32_t flags)
{
    r_buffer_t* b = static_cast<r_buffer_t*>(calloc(1, sizeof(r_buffer_t)));
    b->size = size;
    b->flags = flags;
    ++render_test_host.buffers_alive;
    return b;
}

void gfx_free_buffer(r_buffer_t* buffer)
{
    if (!buffer)
        return;
    if (buffer == &default_buffer) {
        ++render_test_host.default_buffer_frees;
        return;
    }
    --render_test_host.buffers_alive;
    free(buffer);
}

r_buffer_t* gfx_get_default_buffer()
{
    return &default_buffer;
}

r_packet_t* gfx_alloc_packet()
{
    ++render_test_host.packets_alive;
    return new (malloc(sizeof(r_packet_t))) r_packet_t();
}

void gfx_free_packet(r_packet_t* packet)
{
    packet->free();
    --render_test_host.packets_alive;
    free(packet);
}

r_proto_t* gfx_alloc_proto()
{
    r_proto_t* p = static_cast<r_proto_t*>(calloc(1, sizeof(r_proto_t)));
    p->ref_count = 1;
    ++render_test_host.protos_alive;
    return p;
}

void gfx_free_proto(r_proto_t* proto)
{
    proto->free();
    --render_test_host.protos_alive;
    free(proto);
}
