// companies and cargo: the career's companies with their contracts, and the company and cargo definitions
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class driver_u;
class vehicle_u;

// What a cargo may travel on: a trailer definition (and a rear one for a double), the look
// and variant of a company trailer carrying it and those given to the player's own
// trailer of that definition ("void": keep the trailer's own).
class cargo_trailer_param_u : public unit_t {
    MV_UNIT_CLASS(cargo_trailer_param_u, unit_t)
public:
    ref_ptr_t<> trailer;         // a trailer_vehicle_data_u
    ref_ptr_t<> double_trailer;  // the rear trailer's definition; null for a single trailer
    token_t company_look = 0;
    token_t company_variant = 0;
    token_t player_look = 0;
    token_t player_variant = 0;
};

// A cargo definition ("cargo.permanent." and its token), read from the cargo storage file
// by the resource server; never saved with the career.
class cargo_permanent_u : public unit_t {
    MV_UNIT_CLASS(cargo_permanent_u, unit_t)
public:
    string_dyn_t<> name;  // display name
    owner_array_t<cargo_trailer_param_u> trailer_params;
    float fragility = 0.0f;   // 0 to 1
    float price_coef = 0.0f;  // price per unit of route length
    bool can_overweight = false;
};

// A company definition: its display name and the cargos it produces and accepts; read
// from the company storage file by the resource server, never saved with the career.
class company_permanent_u : public unit_t {
    MV_UNIT_CLASS(company_permanent_u, unit_t)
public:
    string_dyn_t<> name;
    ref_array_t<cargo_permanent_u> out_cargo;  // produced
    ref_array_t<cargo_permanent_u> in_cargo;   // accepted
};

// A long-term contract binding one of the player's drivers, trucks and trailers to a company.
class contract_u : public unit_t {
    MV_UNIT_CLASS(contract_u, unit_t)
public:
    ref_ptr_t<driver_u> driver;
    ref_ptr_t<vehicle_u> truck;
    ref_ptr_t<vehicle_u> trailer;
};

// A company of the map in the career ("company.volatile." and its token): its depots, its
// rating, the contracts of the player's drivers and the trailer lent for the current job.
// Its rules (rating, contracts, jobs, depot links) come with the trade rules.
class company_u : public unit_t {
    MV_UNIT_CLASS(company_u, unit_t)
public:
    // The company's turn in the economy's rotation: nothing happens.
    void tick(uint32_t ticks);

    array_dyn_t<token_t> city_names;  // cities with a depot
    ref_ptr_t<company_permanent_u> permanent_data;
    float rating_per_contract = 1.0f;
    float rating = 0.0f;  // 0 to 1
    owner_array_t<contract_u> contracts;
    owner_ptr_t<vehicle_u> trailer;         // lent for the current job
    owner_ptr_t<vehicle_u> trailer_double;  // its rear trailer
    uint32_t cargos_delivered = 0;
};

}  // namespace morva
