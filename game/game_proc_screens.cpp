// game process screens: the loading screen, the message box, the menu music, the preview image and the world units
#include "game/game_proc.h"
#include "game/scene/scene.h"

#include "game/screens/preview_image.h"
#include "game/ui/views/msgbox.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr unsigned LOADING_WINDOW_FLAGS = ui::WF_TOPMOST;
// The public view of the loading window that is the progress bar, and its full width in
// reference units.
constexpr unsigned LOADING_BAR_ID = 110;
constexpr float LOADING_BAR_WIDTH = 150.0f;
// The preview is made with a 4:3 view.
constexpr float PREVIEW_ASPECT = 4.0f / 3.0f;

}  // namespace

void game_proc_t::show_loading_screen(bool show, uint32_t steps)
{
    ui::window_u* window = loading_window.get();
    if (!window) {
        loading_window.set(ui::winsert(string("splash"), string("loading"), LOADING_WINDOW_FLAGS,
                                       string("/ui/loading.vkt")));
        window = loading_window.get();
    }
    if (!show) {
        if (window)
            ui::whide(window);
        loading_window.clear();
        return;
    }
    loading_total = steps;
    loading_step = 0;
    if (!window)
        return;
    ui::wshow(window, 0);
    advance_loading_screen();
}

void game_proc_t::advance_loading_screen()
{
    ui::window_u* window = loading_window.get();
    if (!gfx_is_active() || !window || !context || !device)
        return;
    if (ui::view_u* bar = window->get(LOADING_BAR_ID, true)) {
        float fraction = loading_total ? float(loading_step) / float(loading_total) : 1.0f;
        fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
        ui_rect_t coords = bar->get_coords();
        coords.right = coords.left + fraction * LOADING_BAR_WIDTH;
        bar->set_coords(coords, true);
    }
    ++loading_step;
    // A frame of the interface alone: the world is not drawn while it loads.
    gfx_begin_frame(device);
    context->begin_scene(render_path);
    gfx_cache_push();
    context->identity_matrix(0);
    context->clear(false, true, true);
    ui::process(context);
    gfx_cache_pop();
    context->end_scene();
    gfx_end_frame(device);
    gfx_try_capture(context);
    gfx_swapbuffers(context);
}

ui::msgbox_hdl_u* game_proc_t::message_box_handler() const
{
    ui::window_u* window = message_box_window.get();
    ui::handler_u* handler = window && window->is_alive() ? window->get_handler() : nullptr;
    if (!handler || !unit_system_t::inherits_from(handler->get_descriptor(), &ui::msgbox_hdl_u::unit_descriptor))
        return nullptr;
    return static_cast<ui::msgbox_hdl_u*>(handler);
}

bool game_proc_t::show_message_box(const string& title, const string& text, uint32_t mode, uint32_t extra,
                                   int32_t callback_id)
{
    ui::window_u* window = message_box_window.get();
    // A request that waits for its frame is not replaced: its caller reads this box's answer.
    if (!window || !window->is_alive() || window->is_visible() || message_box_pending)
        return false;
    if (ui::msgbox_hdl_u* handler = message_box_handler())
        handler->setup(title, text, mode, extra);
    // What the box says goes into the log too, where a report of the game's run shows it:
    // as the player reads it, its tags translated.
    char shown_title[256];
    char shown_text[2048];
    message("Message box '%s': %s", lcl_translate(title.c_str(), shown_title, sizeof(shown_title)),
            lcl_translate(text.c_str(), shown_text, sizeof(shown_text)));
    message_box_pending = 1;
    message_box_callback = callback_id;
    return true;
}

uint32_t game_proc_t::is_message_box_open() const
{
    if (message_box_pending)
        return 1;
    const ui::msgbox_hdl_u* handler = message_box_handler();
    return handler ? handler->state : 0;
}

void game_proc_t::show_pending_message_box()
{
    ui::window_u* window = message_box_window.get();
    if (!message_box_pending || !window)
        return;
    // The callback id is the mouse pointer the box shows while it is open.
    if (ui::msgbox_hdl_u* handler = message_box_handler())
        handler->pointer = message_box_callback;
    ui::wshow(window, 0);
    message_box_pending = 0;
}

void game_proc_t::start_music(const char* file_name)
{
    music.start(file_name);
}

void game_proc_t::fade_out_music()
{
    music.fade_out();
}

void game_proc_t::load_world_units()
{
    if (!world_units.is_empty())
        return;
    load_unit_directory(world_units, nullptr, string("/unit/hookup"));
    load_unit_directory(world_units, nullptr, string("/unit/tree"));
}

void game_proc_t::make_preview()
{
    const viewport_t kept = view;
    view.rect = {0.0f, float(PREVIEW_SIDE), float(PREVIEW_SIDE), 0.0f};
    view.aspect = PREVIEW_ASPECT;
    scene_set_projection(&view, context);
    gfx_view_push(&view);
    if (controller_u* world = controller.get())
        world->render();
    gfx_view_pop();
    void* pixels = mem_sys_alloc(PREVIEW_BYTES);
    if (!pixels) {
        error("Out of memory for the preview image.");
    } else {
        const rect_t area = {0.0f, float(PREVIEW_SIDE), float(PREVIEW_SIDE), 0.0f};
        if (gfx_get_image(device, &area, pixels))
            write_preview_files(preview_folder, pixels);
        else
            error("The preview image cannot be read from the device.");
        mem_sys_free(pixels);
    }
    view = kept;
    scene_set_projection(&view, context);
    context->clear(false, true, true);
}

}  // namespace morva
