// company page: the map's companies, their cargos and cities, and the contract table where drivers, trucks and trailers are bound
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/collections/arrays/arrays_dyn.h"

namespace morva {

class company_u;
class contract_u;
class economy_u;
class vehicle_u;

namespace ui {

// Kinds of the page context records the company page pushes for a choice.
constexpr uint32_t CONTEXT_TRUCK = 2;
constexpr uint32_t CONTEXT_TRAILER = 3;
constexpr uint32_t CONTEXT_DRIVER = 4;
// No contract slot selected.
constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

// The record's position: bits 0-15 the selected slot, 16-31 the first row, 32-63 the
// company index (kept whole: the record is never saved).
uint64_t pack_company_position(uint32_t slot, uint32_t first_row, uint32_t company);
// The picture text of a truck ("truck|<preview>") or a trailer ("trailer|<preview>_<look>"),
// and the definition's name; empty without a definition.
void vehicle_picture_text(mstring_t* out, const vehicle_u* vehicle, bool trailer);
const char* vehicle_definition_name(const vehicle_u* vehicle);

// The company page "/ui/notebook/company.vkt": company list 100, its out and in cargos (110,
// 120), the contract table of four rows (200-340 + row) with its scroll buttons (130, 140),
// the counters (400, 405, 410), the map 1000 with a label per city (1100 + j) and the
// label under the pointer (1010).
class company_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(company_hdl_u, notebook_base_hdl_u)
public:
    explicit company_hdl_u(unit_system_t* system);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;

    void fill_company_list();
    // The cargo lists, the contract table, the counters and the city labels of company i.
    void show_company(uint32_t index);
    void draw_table();
    void scroll(bool up);
    // Pushes the record of the kind and opens the page that chooses.
    void choose(uint32_t kind);
    // Releases the member (0 driver, 1 truck, 2 trailer) of slot k.
    void remove_member(uint32_t slot, uint32_t member);
    void add_contract();
    void cancel_contract(uint32_t slot);
    // Applies a record the choosing page filled, then shows its company and slot again.
    void apply_context(const page_context_t& record);

    uint32_t company_index = 0;
    uint32_t selected_slot = NO_SLOT;
    uint32_t first_row = 0;
    uint32_t label_count = 0;

private:
    // The economy's company at company_index, or null.
    company_u* selected_company() const;
    // Contract k of the selected company; the error message "Wrong contract index passed
    // to remove_item !" and null when there is none.
    contract_u* contract_at(uint32_t slot);
    // The slot the row's scroll position gives, or none when the row lies past the table.
    int32_t row_under(float x, float y);
    void fill_cargo_lists(uint32_t index);
    void show_counters();
    void place_city_labels();

    // The text of each city label, by label index.
    array_dyn_t<string_dyn_t<>> m_label_texts;
};

}  // namespace ui
}  // namespace morva
