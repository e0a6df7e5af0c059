// replacement dialog: "Material / Distance replacement", the materials, view distance and road flags of the whole selection
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"
#include "mvcore/collections/arrays/arrays_dyn.h"

namespace morva {

constexpr int REPLACEMENT_TEMPLATE = 122;
// The rows of materials the dialog shows; materials past them are kept as they are.
constexpr unsigned REPLACEMENT_ROWS = 12;
extern const plat::dialog_template_t replacement_template;

// Lists the materials the selected roads and prefabs use, one row each (the file name and
// a choice among the materials of the same kind), and on "Replace" puts the chosen
// materials in their place and sets or clears the road flags whose radio pair has a
// choice. The four distance buttons set the view-distance class of every selected item.
// Each of these ends the dialog with 1; Cancel changes nothing.
//
// An entry holds a material index in its low 24 bits; the high byte 0xFF marks a road
// material, 0 a terrain material.
class replacement_dialog_t : public editor_dialog_t {
public:
    int get_template_id() override { return REPLACEMENT_TEMPLATE; }
    void on_init() override;
    void on_selection_change(int id) override;
    void on_button(int id) override;

    // The selection's materials as collected, and the replacements chosen for them.
    array_dyn_t<uint32_t> current;
    array_dyn_t<uint32_t> replacement;
};

}  // namespace morva
