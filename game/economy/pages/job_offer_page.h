// job offer page: the cargos of the depot the truck stands at, their receivers with rewards, and taking a job
#pragma once
#include <cstdint>

#include "game/economy/pages/map_page.h"
#include "game/economy/pages/page_places.h"
#include "mvcore/collections/arrays/arrays_dyn.h"

namespace morva {

class cargo_permanent_u;
class company_u;
class economy_u;

namespace ui {

// The chance an offer of a cargo that may be overweight is one: a draw at or above this.
constexpr float OVERWEIGHT_DRAW = 0.8f;
// The reward factors: a company trailer, the player's own, and an overweight load's extra.
constexpr float REWARD_COMPANY_TRAILER = 1.5f;
constexpr float REWARD_OWN_TRAILER = 1.0f;
constexpr float REWARD_OVERWEIGHT = 0.25f;

// The reward of an offer: trunc(job reward × factor), the factor by the trailer and the load.
uint32_t offer_reward(uint32_t job_reward, bool company_trailer, bool overweight);
// The generator's seed of the pages' offers within the hour of the game clock (the job
// offers and the used trucks).
uint32_t offer_seed(uint32_t hour);

// The job offer page "/ui/notebook/job_offer.vkt": cargo list 100, destination list 110,
// accept button 150, the overweight sign 1051 and the small map with its pins.
class job_offer_hdl_u : public map_page_hdl_u {
    MV_UNIT_CLASS(job_offer_hdl_u, map_page_hdl_u)
public:
    explicit job_offer_hdl_u(unit_system_t* system);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;

    void fill_cargo_list();
    // The receivers of cargo index c of the depot's company; -1 only clears.
    void fill_destination_list(int32_t cargo);
    void accept();

    uint8_t company_trailer = 0;
    // Beside each item of the destination list: whether that offer is overweight.
    array_dyn_t<uint8_t> overweight;

private:
    // The depot's place and its live company; false without either.
    bool current_company(company_place_t* place, company_u** company);
};

}  // namespace ui
}  // namespace morva
