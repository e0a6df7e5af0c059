// mirror view: its viewport on the view's screen rectangle and the game controller's mirror picture drawn there
#include "game/ui/views/ui_pip.h"

#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/scene/scene.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr float NEAR_PLANE = 1.0f;
constexpr float FAR_PLANE = 200.0f;
constexpr float FIELD_OF_VIEW = 70.0f;

}  // namespace

MV_UNIT_DEFINE(ui_pip_u, MV_ATTR(left_mirror, UA_BOOL, nullptr))

void ui_pip_u::draw(r_queue_t* queue)
{
    (void)queue;
    r_context_t* rc = ui::context();
    game_ctrl_u* game = running_game_ctrl();
    if (!rc || !game || !is_visible())
        return;
    int32_t width = 0, height = 0;
    rc->get_size(&width, &height);
    viewport_t view;
    if (const viewport_t* current = gfx_view_get())
        view = *current;
    uiref2view(&view.rect, get_coords(), width, height);
    view.orthographic = 0;
    view.near_plane = NEAR_PLANE;
    view.far_plane = FAR_PLANE;
    view.fov = FIELD_OF_VIEW;
    view.aspect = 0.0f;
    view.mirrored = 1;
    view.use_scissor = 1;
    view.scissor = view.rect;

    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&view);
    scene_set_projection(&view, rc);
    // The main picture's depth under the rectangle (the scissor holds the clear to it)
    // would hide the mirror's farther world behind the main view's nearer one.
    rc->clear(false, true, false);
    game->render_mirror_view(rc, left_mirror);
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    if (const viewport_t* outer = gfx_view_get())
        scene_set_projection(outer, rc);
}

}  // namespace morva
