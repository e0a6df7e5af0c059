// test plug-in, interface part: a render context on the main window, the interface manager drawn every frame, a text panel and screenshots
#include "tests/morvane/testmod_ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_binder.h"
#include "host_api/oswindow.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_lines.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/zml/zml.h"
#include "tests/morvane/testmod_panel.h"

using namespace morva;

namespace {

r_device_t* device = nullptr;
r_context_t* context = nullptr;
gfx_path_t path = 0;
owner_ptr_t<ui::template_manager_u> templates;
char shot_path[256];
bool classes_registered = false;

// The game's per-frame drawing: a cleared frame with the interface over it; a screenshot
// asked for is taken before the buffers are swapped.
class render_proc_t : public vprocess_t {
public:
    render_proc_t() : vprocess_t(10) { set_name("testmod render"); }

    void handler() override
    {
        if (!context)
            return;
        context->make_current();
        context->begin_scene(path);
        context->clear_color(vec_t<float, 4>(0.1f, 0.1f, 0.2f, 1.0f));
        context->clear(true, true, false);
        ui::process(context);
        context->end_scene();
        if (shot_path[0]) {
            save_shot();
            shot_path[0] = 0;
        }
        gfx_swapbuffers(context);
    }

    void system() override
    {
        if (state == VPROCESS_TERMINATE_REQUESTED)
            release();
    }

private:
    void save_shot()
    {
        int32_t width = 0, height = 0;
        context->get_size(&width, &height);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
        rect_t rect{0.0f, float(width), float(height), 0.0f};
        if (!gfx_get_image(device, &rect, pixels.data())) {
            error("screenshot: cannot read the frame");
            return;
        }
        hbmp_t image{uint16_t(width), uint16_t(height), 1, 1, hbmp_rgb, pixels.data()};
        auto_ptr_t<file_t> file(fs_create(string(shot_path), FS_REALM_SYSTEM));
        if (!file || !png_save(file.get(), &image)) {
            error("screenshot: cannot write '%s'", shot_path);
            return;
        }
        message("screenshot %dx%d saved", width, height);
    }

    void release()
    {
        templates.clear();
        r_effect_shutdown();
        zml_shutdown();
        if (context)
            gfx_fbuffer_destroy(context);
        context = nullptr;
        if (device) {
            gfx_set_rendering_device(nullptr);
            gfx_device_shutdown(device);
        }
        device = nullptr;
    }
};

// The interface classes go to the default unit system, made as the game's application
// process makes it; the game library's effect classes are registered with its shader
// library.
void register_classes()
{
    if (classes_registered)
        return;
    common_create_usystem();
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("no default unit system");
        return;
    }
    unit_bank_t& bank = system->get_bank();
    ui::common_template_u::register_class(bank);
    testmod_panel_u::register_class(bank);
    classes_registered = true;
}

// "t_base": the shipped base archive, mounted as the game mounts it.
std_mount_t* mounts = nullptr;

int32_t cmd_base(const cmd_fn_param_t&)
{
    if (!mounts)
        mounts = new std_mount_t;
    if (!mounts->mount_directories(STD_MOUNT_BASE)) {
        error("t_base: the base archive is not mounted");
        return CMD_FAILED;
    }
    return CMD_DONE;
}

// "t_gfx": the OpenGL device, a render context on the main window and the effects.
int32_t cmd_gfx(const cmd_fn_param_t&)
{
    oswindow_t* window = oswindow_get_window(OSWINDOW_MAIN);
    r_driver_t* driver = gfx_driver_enum(string("ogldrv"));
    if (!window || !driver) {
        error("t_gfx: no main window or no OpenGL driver");
        return CMD_FAILED;
    }
    gfx_init_devices();
    device = gfx_device_get(driver, 0);
    if (!device || !gfx_device_init(device)) {
        error("t_gfx: no device");
        device = nullptr;
        return CMD_FAILED;
    }
    gfx_set_rendering_device(device);
    r_pixelformat_request_t request{};
    request.color_bits = 32;
    request.depth_bits = 24;
    request.draw_to_window = true;
    request.double_buffer = true;
    int32_t format = 0;
    if (!gfx_pixelformat_choose(device, &request, &format) || !(context = gfx_fbuffer_create(device, window, format))) {
        error("t_gfx: no render context");
        return CMD_FAILED;
    }
    // The interface effect has techniques for GL1X, ARB and ARB2.
    path = gfx_available_path(device, 0);
    for (gfx_path_t wanted : {1, 3, 5}) {
        if (gfx_is_path_available(device, wanted)) {
            path = wanted;
            break;
        }
    }
    register_classes();
    r_effect_init(context, path);
    zml_init();
    process_add(new render_proc_t, nullptr);
    message("render context on path %d", int(path));
    return CMD_DONE;
}

// "t_ui": the template manager unit and the interface manager, as the game makes them.
int32_t cmd_ui(const cmd_fn_param_t&)
{
    register_classes();
    unit_system_t* system = unit_system_t::get_default();
    if (!system)
        return CMD_FAILED;
    templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    if (!templates || !templates->set_name(ui::template_manager_u::manager_name))
        error("t_ui: no template manager unit");
    return ui::init() ? CMD_DONE : CMD_FAILED;
}

// "t_shot [PATH]": the next frame is saved as a PNG file at the native path, by default
// the one the cvar t_shot names.
int32_t cmd_shot(const cmd_fn_param_t& param)
{
    cvar_t* var = cvar_get("t_shot");
    const char* target = param.args.count() >= 2 ? param.args[1].c_str() : var ? var->get_text() : "";
    if (!*target || !context) {
        error("t_shot: no path or no render context");
        return CMD_FAILED;
    }
    snprintf(shot_path, sizeof shot_path, "%s", target);
    return CMD_DONE;
}

cmd_t base_command("t_base", cmd_base);
cmd_t gfx_command("t_gfx", cmd_gfx);
cmd_t ui_command("t_ui", cmd_ui);
cmd_t panel_command("t_panel", testmod_panel_command);
cmd_t shot_command("t_shot", cmd_shot);
cmd_t* const commands[] = {&base_command, &gfx_command, &ui_command, &panel_command, &shot_command};

}  // namespace

namespace testmod {

void ui_register()
{
    for (cmd_t* command : commands)
        _cmd_register_command(command, CMD_IMMEDIATE);
    // The game library's shader library, as the game module and its guard start it: the
    // queues, then the effect folder "/effect/generic" with the dry effect of the interface.
    shaderlib_alloc_queues();
    if (!shaderlib_init())
        error("the shader library did not start");
}

void ui_unregister()
{
    for (cmd_t* command : commands)
        cmd_unregister_command(command);
    // The classes of this module leave the banks with it.
    unit_system_t* system = unit_system_t::get_default();
    if (classes_registered && system) {
        system->get_bank().unregister_class(testmod_panel_u::unit_descriptor);
        common_destroy_usystem();
    }
    shaderlib_free_queues();
    classes_registered = false;
    delete mounts;
    mounts = nullptr;
}

}  // namespace testmod
