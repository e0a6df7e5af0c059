// input driver device: keyboard, mouse, up to ten joysticks and their force-feedback effects
#pragma once
#include <cstdint>

#include "drivers/inpcommon/inp_device.h"

namespace plat {
struct input_device_t;
struct haptic_t;
}  // namespace plat

namespace morva {

class vprocess_t;

constexpr int32_t DIDRV_JOYSTICKS = 10;
constexpr int32_t DIDRV_AXES = 7;
constexpr unsigned DIDRV_KEYBOARD_BUFFER = 20;
constexpr unsigned DIDRV_MOUSE_BUFFER = 128;
constexpr unsigned DIDRV_JOY_BUFFER = 512;
// A remembered dead zone of 1.0 means none.
constexpr float DIDRV_NO_DEAD_ZONE = 1.0f;

struct didrv_axis_t {
    int32_t kind;          // X, Y, Z, rotation X, Y, Z, slider
    uint32_t offset;       // in the joystick's state
    uint8_t present;
    char name[128];
    float remembered;      // dead zone applied again at every initialisation
    uint8_t actuator;      // drives force feedback
};

struct didrv_effect_t {
    int32_t handle;        // the playing effect, -1 when none
    uint8_t type;          // 0: free
    effect_str_t description;
};

struct didrv_joystick_t {
    plat::input_device_t* device;
    plat::haptic_t* haptic;
    char name[128];
    int32_t buttons;
    int32_t axis_count;
    int32_t force_axis_count;
    didrv_axis_t axes[DIDRV_AXES];
    uint8_t force_feedback;
    uint8_t force_caps;
    didrv_effect_t effects[INP_EFFECTS_MAX];
};

// The driver's state: one device per process.
struct didrv_shared_t {
    bool system = false;   // the input system is up
    plat::input_device_t* mouse = nullptr;
    plat::input_device_t* keyboard = nullptr;
    bool lshift = false, rshift = false, lctrl = false, rctrl = false, lalt = false, ralt = false;
    int32_t joystick_count = 0;
    didrv_joystick_t joysticks[DIDRV_JOYSTICKS];
};

didrv_shared_t& didrv_shared();

class didrv_device_t : public inp_device_t {
public:
    // module: the driver library; guard: its guard process, held while the device runs.
    didrv_device_t(void* module, vprocess_t* guard);
    ~didrv_device_t() override;

    bool detect() override;
    bool init() override;
    void shutdown() override;
    void suspend() override;
    void revive() override;
    void set_active(bool active) override;
    void process_input() override;

    int32_t create_force(int32_t joystick, uint8_t effect_type) override;
    bool change_force(int32_t joystick, int32_t effect, effect_str_t* description) override;
    bool destroy_force(int32_t joystick, int32_t effect) override;
    bool stop_force(int32_t joystick, int32_t effect) override;
    bool start_force(int32_t joystick, int32_t effect, int32_t iterations, bool solo) override;

    bool joy_get_name(int32_t joystick, char* buffer, int32_t size) override;
    bool joy_get_axis_name(int32_t joystick, int32_t axis, char* buffer, int32_t size) override;
    int32_t joy_get_count() override;
    bool joy_set_dead_zone(int32_t joystick, float zone, int32_t axis, bool remember) override;
    float joy_get_dead_zone(int32_t joystick, int32_t axis) override;
    uint8_t get_force_caps(int32_t joystick) override;

    uint32_t modifiers() const { return m_modifiers; }
    bool is_active() const { return m_active; }

private:
    void create_mouse(void* window);
    void create_keyboard(void* window);
    void create_joysticks();
    void read_keyboard();
    void read_mouse();
    void read_joystick(int32_t index);
    // Creates an effect of the type into the record (which must be free of a live effect).
    bool create_effect_at(int32_t joystick, int32_t effect, uint8_t type);

    void* m_module;
    vprocess_t* m_guard;
    bool m_holding = false;
    float m_motion_x = 0;
    float m_motion_y = 0;
    uint32_t m_modifiers = 0;
    bool m_active = false;
    bool m_keyboard_acquired = false;
    bool m_mouse_acquired = false;
};

}  // namespace morva
