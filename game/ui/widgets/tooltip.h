// tooltip widget: a text view that shifts its rendering back inside the reference screen
#pragma once
#include "game/ui/widgets/text.h"

namespace morva {
namespace ui {

// A text that never leaves the screen: a rendering past an edge of the reference area is
// shifted back until it touches that edge, by whole screen pixels.
class tooltip_u : public text_u {
    MV_UNIT_CLASS(tooltip_u, text_u)
public:
    explicit tooltip_u(unit_system_t* system) : text_u(system) {}

    void zml_precache() override;

    // The shift applied to the rendering now, in reference units.
    float shift_x = 0.0f;
    float shift_y = 0.0f;

protected:
    bool render(r_context_t* rc) override;
};

}  // namespace ui
}  // namespace morva
