// trailer dealer page: a new trailer chosen from the shop's models and skins, previewed with its cargos and price, and bought
#pragma once
#include <cstdint>
#include <vector>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_u;

namespace ui {

// The trailer dealer page "/ui/notebook/trailer_dealer.vkt": the preview 100 with the model's
// name 101, the shop's models 110 (item data: index in the trailer storage), the cargos 115,
// the price 120, the skins 250 and the buy button 300.
class trailer_dealer_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(trailer_dealer_hdl_u, notebook_base_hdl_u)
public:
    explicit trailer_dealer_hdl_u(unit_system_t* system);
    ~trailer_dealer_hdl_u() override;
    // Lets go of the configured trailer, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

    // The model of the trailer storage's index (-1: none) with its first skin.
    void choose_model(int32_t index);
    // The look of the model's index becomes the trailer's, named by the skin.
    void choose_skin(uint32_t look_index, const char* skin);
    void buy();

    owner_ptr_t<vehicle_u> vehicle;
    uint32_t price = 0;

private:
    void new_vehicle();
    // Shop definitions without a skin, reported once each.
    std::vector<const unit_base_t*> m_reported;
};

}  // namespace ui
}  // namespace morva
