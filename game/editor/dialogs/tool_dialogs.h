// tool dialogs: Find (moving the view to an edge, node, city or road) and Select Stamp (the Brush tool's stamp and material)
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

namespace morva {

constexpr int SELECT_STAMP_TEMPLATE = 107;
constexpr int FIND_TEMPLATE = 108;
extern const plat::dialog_template_t select_stamp_template;
extern const plat::dialog_template_t find_template;

// "Find": the first of edge index, node index, city and road name that names a place
// moves the current camera over it; the selection stays as it is.
class find_dialog_t : public editor_dialog_t {
public:
    int get_template_id() override { return FIND_TEMPLATE; }
    void on_init() override;
    void store() override;
};

// "Select Stamp": a choice in either list is written into the caller's pair (stamp
// template index, stamp material index) at once; OK only closes.
class select_stamp_dialog_t : public editor_dialog_t {
public:
    explicit select_stamp_dialog_t(uint32_t* pair) : m_pair(pair) {}
    int get_template_id() override { return SELECT_STAMP_TEMPLATE; }
    void on_init() override;
    void on_selection_change(int id) override;

private:
    uint32_t* m_pair;
};

}  // namespace morva
