// the test host's render record allocation: counts of what the shared library asked the host to create and free
#pragma once

namespace morva {
class r_buffer_t;
}

struct render_test_host_t {
    int buffers_alive = 0;
    int packets_alive = 0;
    int protos_alive = 0;
    int default_buffer_frees = 0;  // frees of the default buffer that reached the host: none may
};
// The host's counts at the moment of the call.
render_test_host_t render_test_host_counts();
#define render_test_host (render_test_host_counts())

// The host's default buffer.
morva::r_buffer_t* render_test_default_buffer();
// Binds the shared library to this test program and sets up the math kernels, once.
void render_test_bind();
