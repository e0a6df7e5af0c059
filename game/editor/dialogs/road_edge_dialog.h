// road edge dialog: "Road Edge Properties", every value of a road and of the road template
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

namespace morva {

class road_item_u;

constexpr int ROAD_EDGE_TEMPLATE = 100;
extern const plat::dialog_template_t road_edge_template;

// Edits a road: its look and materials, both sides, the two-bit choices and flags. On a
// template whose copy mask is active (a partial template) every control starts empty and
// the fields filled in become the copy mask. "Reset Stamps" empties the road's stamps at
// once; everything else is written by OK, "Use as defaults" and "Edit Signs".
class road_edge_dialog_t : public editor_dialog_t {
public:
    explicit road_edge_dialog_t(road_item_u* road) : m_road(road) {}

    int get_template_id() override { return ROAD_EDGE_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_select_end(int id) override;
    void on_button(int id) override;
    void on_radio(int id) override;

private:
    // Enables and disables the control groups for the checked road kind and relabels the
    // right-hand size group.
    void apply_road_kind();
    // "Center shader" enabled only for a look with a centre part.
    void apply_centre_rule();
    void fill_lists();
    void show_values();

    road_item_u* m_road;
};

}  // namespace morva
