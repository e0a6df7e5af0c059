// prefab edge dialogs: "Prefab Edge Properties", the full dialog of a placed prefab and the small one of the new-item template
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

namespace morva {

class prefab_item_u;
struct prefab_def_t;

constexpr int PREFAB_EDGE_TEMPLATE = 101;
constexpr int PREFAB_EDGE_SMALL_TEMPLATE = 103;
extern const plat::dialog_template_t prefab_edge_template;
extern const plat::dialog_template_t prefab_edge_small_template;

// Whether a prefab may take another definition in place: both have descriptors with the
// same number of nodes and every node lies within 0.01 m of the other's.
bool prefab_definitions_compatible(const prefab_def_t* a, const prefab_def_t* b);

// The full dialog: definition (only a compatible one, written at once), look, rotation,
// flags and distance on OK; the current node's terrain, vegetation and the four traffic
// lights written at once.
class prefab_edge_dialog_t : public editor_dialog_t {
public:
    explicit prefab_edge_dialog_t(prefab_item_u* prefab) : m_prefab(prefab) {}

    int get_template_id() override { return PREFAB_EDGE_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_select_end(int id) override;
    void on_text_change(int id) override;

    uint32_t current_node = 0;

private:
    void fill_looks();
    void show_node();

    prefab_item_u* m_prefab;
};

// The small dialog: definition, origin and rotation, all on OK.
class prefab_edge_small_dialog_t : public editor_dialog_t {
public:
    explicit prefab_edge_small_dialog_t(prefab_item_u* prefab) : m_prefab(prefab) {}

    int get_template_id() override { return PREFAB_EDGE_SMALL_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_select_end(int id) override;

private:
    // The origin and look lists of the definition, the values selected.
    void fill_for(uint32_t definition);

    prefab_item_u* m_prefab;
};

}  // namespace morva
