// OpenGL driver tests on the recording table: the calls written as text and the fixture's context
#include "tests/ogldrv/ogl_table_fixture.h"

#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_twin.h"

namespace ogl_table {

// Turns the twin's recorded calls into lines of text a test can compare. record() appends to the
// same list the twin fills, so scripted calls keep their place in the order; calls() writes that
// list out and empties it, and call() builds an expected line in the same form.
void record(const std::string& name, std::vector<uint64_t> args)
{
    ogl_twin_call_t call{name, {}};
    for (uint64_t arg : args)
        call.args.push_back({arg, double(arg)});
    ogl_twin_calls.push_back(call);
}

std::string call(const std::string& name, std::vector<uint64_t> args)
{
    std::string text = name;
    for (uint64_t arg : args)
        text += " " + std::to_string(arg);
    return text;
}

trace_t calls()
{
    trace_t out;
    for (const ogl_twin_call_t& c : ogl_twin_calls) {
        std::string text = c.name;
        // Only the integer word is written; the double stored beside it does not show in a trace.
        for (const ogl_twin_arg_t& arg : c.args)
            text += " " + std::to_string(arg.word);
        out.push_back(text);
    }
    ogl_twin_calls.clear();
    return out;
}

void test_t::TearDown()
{
    delete context;
    context = nullptr;
    if (ogl_host_rendering_device == &device)
        ogl_host_rendering_device = nullptr;
    ogl_driver_test_t::TearDown();
}

void test_t::open_context()
{
    context = new bare_context_t(&device);
    context->reset_state();
    // Drops the calls made by the context's own start-up, so a trace begins with what the test
    // does.
    ogl_twin_calls.clear();
}

}  // namespace ogl_table
