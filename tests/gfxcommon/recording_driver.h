// test render driver: a driver, device and context that record every call the engine makes on them
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_context_base.h"
#include "drivers/gfxcommon/r_device.h"
#include "drivers/gfxcommon/r_drawable.h"
#include "drivers/gfxcommon/r_driver.h"
#include "host_api/c_item.h"
#include "mvshared/render/r_buffer.h"

namespace morva_test {

using namespace morva;

// One shared call log: "name(args)" per call, in order.
struct call_log_t {
    // A device and its contexts can append to the same log, so the vector gives the order of calls
    // across objects and not just within one.
    std::vector<std::string> calls;
    // The attribute lets the compiler check arguments against the format. The implicit this counts
    // as argument 1, which makes the format argument 2 and the values start at 3.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf cuts an entry to 255 characters plus the terminating zero, so a very long item
        // name is shortened rather than overrunning the buffer.
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        calls.push_back(text);
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. "enable(1" therefore also counts "enable(12)"; include the closing bracket to match
    // one value. An empty prefix counts every entry.
    size_t count_of(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
};

// A context that draws nothing. Blend, alpha, depth, polygon and enable calls are logged with
// their arguments, as are the hardware load and free calls; many others are empty or return a
// fixed answer, so their absence from the log does not show that they were not called. Entries
// carry no context name, so contexts sharing a log cannot be told apart by it.
class recording_context_t : public r_context_base_t {
public:
    recording_context_t(r_device_t* device, call_log_t* log) : r_context_base_t(device), log(log) {}

    void init_state() override { log->add("init_state"); }
    void blend_func(uint32_t s, uint32_t d) override { log->add("blend_func(%u,%u)", s, d); }
    // The colour itself is not logged, so a test can see that it was set but not to what.
    void blend_color(const vec_t<float, 4>&) override { log->add("blend_color"); }
    void alpha_func(uint32_t f, float r) override { log->add("alpha_func(%u,%g)", f, r); }
    void polygon_mode(uint32_t m) override { log->add("polygon_mode(%u)", m); }
    void cull_mode(uint32_t f) override { log->add("cull_mode(%u)", f); }
    void front_face(uint32_t w) override { log->add("front_face(%u)", w); }
    bool color_mask(bool r, bool g, bool b, bool a) override
    {
        // The bools are promoted to int when passed as variable arguments, so they print as 0 or 1
        // with %d.
        log->add("color_mask(%d,%d,%d,%d)", r, g, b, a);
        return true;
    }
    void depth_func(uint32_t f) override { log->add("depth_func(%u)", f); }
    void depth_mask(bool w) override { log->add("depth_mask(%d)", w); }
    // Reports success without logging, unlike the depth calls around it.
    bool depth_range(float, float) override { return true; }
    bool polygon_offset(float f, float u) override
    {
        log->add("polygon_offset(%g,%g)", f, u);
        return true;
    }
    void enable(uint32_t c) override { log->add("enable(%u)", c); }
    void disable(uint32_t c) override { log->add("disable(%u)", c); }
    void fog(const r_fog_t*) override {}
    void set_light(uint32_t, const r_light_t*) override {}
    bool set_material(const r_material_t*) override { return true; }
    void color_material(uint32_t) override {}
    void separate_specular(bool) override {}
    void local_viewer(bool) override {}
    bool get_attribute(uint32_t code, void* out) override
    {
        // Only this attribute is answered, and out must then point to a bool. For other codes out
        // is left untouched and the false result tells the caller so.
        if (code != R_ATTRIBUTE_CONSTANT_BLEND)
            return false;
        *static_cast<bool*>(out) = constant_blend;
        return true;
    }
    void clear_color(const vec_t<float, 4>&) override {}
    void clear_depth(float) override {}
    void clear(bool, bool, bool) override {}
    void texgen_mode(uint32_t, uint32_t, uint32_t) override {}
    void texgen_plane(uint32_t, uint32_t, uint32_t, const vec_t<float, 4>&) override {}
    void set_texture_matrix(uint32_t, const mat_sq_t<float, 4>&) override {}
    void prepare_state() override {}
    void commit_state() override {}
    void texture_object(uint32_t, c_item_t*) override {}
    int32_t sampler_texture(c_item_t*, c_item_t*, int32_t) override { return 0; }
    void vertex_shader(c_item_t*) override {}
    void fragment_shader(c_item_t*) override {}
    c_item_t* link_program(c_item_t*, c_item_t*) override { return nullptr; }
    void use_program(c_item_t*) override {}
    int32_t get_uniform_address(c_item_t*, const char*) override { return -1; }
    void set_uniform(c_item_t*, uint32_t, int32_t, const void*) override {}
    void vertex_stream(const r_vertex_streams_t*) override {}
    void index_stream(const r_index_stream_t*) override {}
    void draw(uint32_t) override {}
    void flush() override {}
    void viewport(const viewport_t*) override {}
    void set_matrix(uint32_t, const mat_sq_t<float, 4>&) override {}
    void identity_matrix(uint32_t) override {}
    void get_size(int32_t* w, int32_t* h) override
    {
        *w = width;
        *h = height;
    }
    void begin_scene(gfx_path_t) override {}
    void end_scene() override {}
    void copy_to_texture(c_item_t*) override {}
    c_item_t* get_target_texture() override { return nullptr; }
    void reset_state() override {}
    void shutdown() override {}
    bool texture_load(c_item_t*) override { return true; }
    void texture_upload(c_item_t*) override {}
    void texture_update(c_item_t*) override {}
    // The name is read during the call, so the item must still be alive; the log keeps a copy of
    // the text.
    void texture_free(c_item_t* item) override { log->add("texture_free(%s)", item->get_name()); }
    bool hw_load(c_item_t* item) override
    {
        log->add("hw_load(%s)", item->get_name());
        return true;
    }
    bool hw_free(c_item_t* item) override
    {
        log->add("hw_free(%s)", item->get_name());
        return true;
    }
    void begin_update(c_item_t*, uint32_t) override {}
    void end_update(c_item_t*, uint32_t) override {}

    // Borrowed, not owned: the log must outlive the context.
    call_log_t* log;
    // Public so that a test can set it to false and take the path for a device without constant
    // blending.
    bool constant_blend = true;
    // The size reported by get_size. At 4 x 2 the device's get_image writes 4 * 2 * 3 = 24 bytes.
    int32_t width = 4;
    int32_t height = 2;
};

// Adds only empty update calls to the base drawable, whose constructors it inherits; unlike the
// context and device it logs nothing.
class recording_drawable_t : public r_drawable_t {
public:
    using r_drawable_t::r_drawable_t;
    void begin_update(uint32_t) override {}
    void end_update(uint32_t) override {}
};

// A device with one built-in context, which fbuffer_create hands out whatever the window and
// format. Its log entries start with the device name and a dot, so several devices can share one
// log and still be told apart.
class recording_device_t : public r_device_t {
public:
    // The name is kept as a pointer, so the string must outlive the device; a literal does. The
    // context receives this while the device is still being built, after its r_device_t base is
    // complete.
    recording_device_t(const char* device_name, call_log_t* log)
        : m_name(device_name), log(log), context(this, log)
    {
        name = m_name;
    }

    const char* device_name() override { return m_name; }
    void lock() override {}
    void unlock() override {}
    uint32_t mode_count() override { return 0; }
    bool mode_get(uint32_t, r_display_mode_t*) override { return false; }
    bool mode_init(int32_t, uint32_t, bool) override { return true; }
    void mode_shutdown() override { log->add("%s.mode_shutdown", m_name); }
    bool swap_buffers(r_context_t*) override
    {
        log->add("%s.swap_buffers", m_name);
        return true;
    }
    // The rectangle is ignored and the whole image is written, so pixels must have room for width
    // * height * 3 bytes.
    bool get_image(const rect_t*, void* pixels) override
    {
        log->add("%s.get_image", m_name);
        int32_t w = 0, h = 0;
        context.get_size(&w, &h);
        // Each byte holds its own index modulo 256, so a misplaced row or channel shows up: at 4 x
        // 2 the second row starts with 12.
        for (int32_t i = 0; i < w * h * 3; ++i)
            static_cast<uint8_t*>(pixels)[i] = uint8_t(i);
        return true;
    }
    // No storage is created; just the size is logged, so creation and destruction can be matched
    // by number.
    bool buffer_create(r_buffer_t* buffer) override
    {
        log->add("%s.buffer_create(%u)", m_name, buffer->size);
        return true;
    }
    void buffer_destroy(r_buffer_t* buffer) override { log->add("%s.buffer_destroy(%u)", m_name, buffer->size); }
    void begin_frame() override { log->add("%s.begin_frame", m_name); }
    void end_frame() override { log->add("%s.end_frame", m_name); }
    void set_gamma(float) override {}
    // Offers no format, so a caller that needs one fails at this step; fbuffer_create can still be
    // called directly.
    bool pixelformat_choose(const r_pixelformat_request_t*, int32_t*) override { return false; }
    r_context_t* fbuffer_create(oswindow_t*, int32_t) override { return &context; }
    // Only logs: the context is a member and stays valid until the device itself is destroyed.
    void fbuffer_destroy(r_context_t*) override { log->add("%s.fbuffer_destroy", m_name); }
    r_drawable_t* drawable_create(bool, c_item_t* texture) override
    {
        // Allocated here and released by drawable_destroy, so each drawable needs that call. It is
        // tied to the built-in context, and the bool argument has no effect.
        return new recording_drawable_t(&context, texture);
    }
    void drawable_destroy(r_drawable_t* drawable) override { delete drawable; }

    const char* m_name;
    call_log_t* log;
    recording_context_t context;
};

class recording_driver_t : public r_driver_t {
public:
    const char* display_name() override { return "Recording"; }
    // Registers nothing; a test adds devices itself and can read how often enumeration was asked
    // for.
    void enumerate_devices() override { ++enumerations; }
    int enumerations = 0;
};

}  // namespace morva_test
