// application process tests: a render driver and devices with scripted display modes, mode and pixel-format answers
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "drivers/gfxcommon/r_driver.h"

namespace app_test {

using namespace morva;

// A device that logs "<name>.<call>" for the calls the video set-up makes and answers from
// its script. It makes no context: the set-up stops at the main window without a display.
class fake_device_t : public r_device_t {
public:
    fake_device_t(const char* device_name, std::vector<std::string>* log) : m_name(device_name), m_log(log)
    {
        name = m_name.c_str();
    }

    bool init() override
    {
        add("init");
        return init_result;
    }
    void shutdown() override { add("shutdown"); }
    const char* device_name() override { return m_name.c_str(); }
    void lock() override {}
    void unlock() override {}
    uint32_t mode_count() override { return uint32_t(modes.size()); }
    bool mode_get(uint32_t index, r_display_mode_t* mode) override
    {
        if (index >= modes.size())
            return false;
        *mode = modes[index];
        return true;
    }
    bool mode_init(int32_t index, uint32_t refresh, bool fullscreen) override
    {
        char text[64];
        snprintf(text, sizeof text, "mode_init(%d,%u,%d)", index, refresh, fullscreen ? 1 : 0);
        add(text);
        const size_t call = mode_init_calls++;
        return call < mode_init_results.size() ? mode_init_results[call] : true;
    }
    void mode_shutdown() override { add("mode_shutdown"); }
    bool get_image(const rect_t*, void*) override { return false; }
    bool buffer_create(r_buffer_t*) override { return true; }
    void buffer_destroy(r_buffer_t*) override {}
    void begin_frame() override {}
    void end_frame() override {}
    void set_gamma(float) override {}
    bool pixelformat_choose(const r_pixelformat_request_t* request, int32_t* format) override
    {
        requests.push_back(*request);
        if (requests.size() <= refused_formats)
            return false;
        *format = 7;
        return true;
    }
    r_context_t* fbuffer_create(oswindow_t*, int32_t) override
    {
        add("fbuffer_create");
        return nullptr;
    }
    void fbuffer_destroy(r_context_t*) override {}
    r_drawable_t* drawable_create(bool, c_item_t*) override { return nullptr; }
    void drawable_destroy(r_drawable_t*) override {}

    std::vector<r_display_mode_t> modes;
    bool init_result = true;
    std::vector<bool> mode_init_results;  // answers of the first calls; later ones succeed
    size_t mode_init_calls = 0;
    size_t refused_formats = 0;           // the first requests refused
    std::vector<r_pixelformat_request_t> requests;

private:
    void add(const char* call) { m_log->push_back(m_name + "." + call); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

class fake_driver_t : public r_driver_t {
public:
    explicit fake_driver_t(const char* name) { short_name = name; }
    const char* display_name() override { return short_name; }
    void enumerate_devices() override {}
};

}  // namespace app_test
