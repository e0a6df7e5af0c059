// log view widget: the host's message history shown as coloured lines stacked upward from the view's bottom edge
#pragma once
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {
namespace ui {

// The newest message at the bottom, older ones above it up to the top edge, warnings in
// yellow and errors in red. `offset` scrolls back: that many of the newest messages are
// skipped, and a red "**** more ****" line stands at the bottom instead. The lines are
// composed again every 0.05 s while the view shows; it takes no input.
class logview_u : public view_u {
    MV_UNIT_CLASS(logview_u, view_u)
public:
    explicit logview_u(unit_system_t* system);

    // Composes the lines again when the refresh is due (always while not yet drawn).
    void handler() override;
    void zml_precache() override;
    bool editable_attribute(const unit_attribute_t* attr) override;

    // Lays the history out into the composed buffer now; offset is clamped to the history.
    void compose();

    zml_buffer_t composed;
    zml_buffer_t line;
    float refresh_timer = 0.0f;
    bool drawn = false;
    // Attribute: the newest messages skipped.
    int32_t offset = 0;
};

}  // namespace ui
}  // namespace morva
