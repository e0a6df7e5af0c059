// frame widgets: a resizable frame composed from corner, edge and inside materials, and its templated variant
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {
namespace ui {

// A frame around the view's rectangle: the four quarters of the corner material in the
// corners, the halves of the vertical and horizontal line materials along the edges and
// the inside material within, all tinted by one colour, with an optional marked-up text
// over them. The frame is composed as marked-up text once per change and reaches the
// screen through its window's compiled layer; it takes no input.
class frame_u : public view_u {
    MV_UNIT_CLASS(frame_u, view_u)
public:
    // A piece cut from a material: absent when its path is empty or its material cannot
    // be had; sizes in the material's texels.
    struct piece_t {
        bool present = false;
        uint32_t width = 0, height = 0;
    };

    explicit frame_u(unit_system_t* system);

    zml_buffer_t buffer;
    piece_t corner_piece, vline_piece, hline_piece, inside_piece;
    // The buffer must be composed again.
    bool dirty = true;
    // The frame was visible at its last handler call.
    bool drawn = false;

    uint32_t color = 0xFFFFFFFFu;
    string_dyn_t<> corner, inside, vline, hline, text;
    bool inside_tile = false;
    bool inside_inset = true;
    bool tile = true;

    // Measures the four pieces from their materials.
    void measure_pieces();
    // Composes the frame into the buffer for the current screen; false without a render
    // context.
    bool compose();

    void setup() override;
    void zml_precache() override;
    void handler() override;
    void offset(float dx, float dy, int what) override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;
};

// The materials, colour and text format shared by frames.
class frame_template_u : public common_template_u {
    MV_UNIT_CLASS(frame_template_u, common_template_u)
public:
    uint32_t color = 0xFFFFFFFFu;
    string_dyn_t<> corner, inside;
    bool inside_tile = false;
    bool inside_inset = true;
    string_dyn_t<> vline, hline;
    bool tile = true;
    string_dyn_t<> text_zml;
};

// A frame whose materials and colour come from its template and whose text is made from
// its value; without a template it is drawn with the default material around the value.
class frame_common_u : public frame_u {
    MV_UNIT_CLASS(frame_common_u, frame_u)
public:
    string_dyn_t<> value;
    ref_ptr_t<frame_template_u> look_template;

    void setup() override;
    void changed(unsigned what) override;

protected:
    void apply_template();
};

}  // namespace ui
}  // namespace morva
