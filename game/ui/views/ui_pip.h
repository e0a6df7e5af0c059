// mirror view: the world seen from one of the truck's mirror cameras, drawn into the view's rectangle
#pragma once
#include "mvshared/ui/view.h"

namespace morva {

using ui_view_t = ui::view_u;

// A rear-view mirror: a picture in the picture, drawn over the main view from the left or
// the right mirror camera of the game controller's actor, on a projection of its own
// (near 1, far 200, 70 degrees, front faces wound the other way round). The outer
// projection is restored after each mirror.
class ui_pip_u : public ui_view_t {
    MV_UNIT_CLASS_CORE(ui_pip_u, ui_view_t)
public:
    void draw(r_queue_t* queue) override;

    // Attribute: the left mirror camera, else the right one.
    bool left_mirror = false;
};

}  // namespace morva
