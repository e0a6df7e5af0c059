// companies and cargo: the attribute tables of the companies, contracts and the company and cargo definitions
#include "game/economy/company.h"

#include "game/economy/driver.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> trailer_definition_domain = {{&trailer_vehicle_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> trailer_param_domain = {{&cargo_trailer_param_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> cargo_domain = {{&cargo_permanent_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> driver_domain = {{&driver_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> vehicle_link_domain = {{&vehicle_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> company_definition_domain = {{&company_permanent_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> contract_domain = {{&contract_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> vehicle_domain = {{&vehicle_u::unit_descriptor, 0}};

}  // namespace

MV_UNIT_DEFINE(cargo_trailer_param_u,
               MV_ATTR(trailer, UA_REF, &trailer_definition_domain),
               MV_ATTR(double_trailer, UA_REF, &trailer_definition_domain),
               MV_ATTR(company_look, UA_TOKEN, nullptr),
               MV_ATTR(company_variant, UA_TOKEN, nullptr),
               MV_ATTR(player_look, UA_TOKEN, nullptr),
               MV_ATTR(player_variant, UA_TOKEN, nullptr))

MV_UNIT_DEFINE(cargo_permanent_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(trailer_params, UA_OWNED_ARRAY, &trailer_param_domain),
               MV_ATTR(fragility, UA_REAL, nullptr),
               MV_ATTR(price_coef, UA_REAL, nullptr),
               MV_ATTR(can_overweight, UA_BOOL, nullptr))

MV_UNIT_DEFINE(company_permanent_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(out_cargo, UA_REF_ARRAY, &cargo_domain),
               MV_ATTR(in_cargo, UA_REF_ARRAY, &cargo_domain))

MV_UNIT_DEFINE(contract_u,
               MV_ATTR(driver, UA_REF, &driver_domain),
               MV_ATTR(truck, UA_REF, &vehicle_link_domain),
               MV_ATTR(trailer, UA_REF, &vehicle_link_domain))

MV_UNIT_DEFINE(company_u,
               MV_ATTR(city_names, UA_TOKEN_ARRAY, nullptr),
               MV_ATTR(permanent_data, UA_REF, &company_definition_domain),
               MV_ATTR(rating_per_contract, UA_REAL, nullptr),
               MV_ATTR(rating, UA_REAL, nullptr),
               MV_ATTR(contracts, UA_OWNED_ARRAY, &contract_domain),
               MV_ATTR(trailer, UA_OWNED, &vehicle_domain),
               MV_ATTR(trailer_double, UA_OWNED, &vehicle_domain),
               MV_ATTR(cargos_delivered, UA_UINT, nullptr))

void company_u::tick(uint32_t ticks)
{
    (void)ticks;
}

}  // namespace morva
