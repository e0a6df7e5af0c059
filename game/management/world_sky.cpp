// sky-first frame: the view cleared, the camera applied, and the sky box and sun drawn before the world goes over them
#include "game/management/base_ctrl.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "mvshared/render/r_context.h"

namespace morva {

void base_ctrl_u::render_sky_first(r_context_t* context, const placement_t& view)
{
    if (context) {
        context->clear_color(vec4(0.0f, 0.0f, 0.0f, 1.0f));
        context->clear(true, true, true);
    }
    scene_apply_camera(view, context, false, false, false);
    if (environment_u* env = environment.get()) {
        env->draw_skybox();
        env->draw_sun();
    }
    // The sky is flushed on its own, so that the world is drawn over it.
    flush_instance_batches(false);
    if (context)
        shaderlib_queue_render_and_flush(context);
}

}  // namespace morva
