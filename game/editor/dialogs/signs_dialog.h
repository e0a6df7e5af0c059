// signs dialog: "Signs Properties", the signs of one road, each change applied at once
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

namespace morva {

class road_item_u;
class sign_item_u;

constexpr int SIGNS_TEMPLATE = 104;
extern const plat::dialog_template_t signs_template;

// Lists a road's signs, adds and removes signs and edits the selected sign's definition,
// place, flags and its three boards. Every change is written at once; "Close" keeps
// them all. The opener's user value, when not 0, is a sign of the road to select.
class signs_dialog_t : public editor_dialog_t {
public:
    explicit signs_dialog_t(road_item_u* road) : m_road(road) {}

    int get_template_id() override { return SIGNS_TEMPLATE; }
    void on_init() override;
    void on_selection_change(int id) override;
    void on_select_end(int id) override;
    void on_text_change(int id) override;
    void on_button(int id) override;
    void on_radio(int id) override;
    void on_check(int id) override;

    int32_t current_sign = -1;
    int32_t current_board = -1;

private:
    void fill_lists();
    void enable_sign_controls(bool enabled);
    void select_sign(int32_t index);
    void show_sign();
    void show_board(int32_t board);
    // The current sign, null when none.
    sign_item_u* sign() const;

    road_item_u* m_road;
};

}  // namespace morva
