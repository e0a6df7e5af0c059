// companies and cargo: the career's companies with their contracts, and the company and cargo definitions
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class company_u;
class driver_u;
class economy_u;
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

// A cargo's fragility, and that of the job carrying it: 0 to 1. The trailer's wear from an
// impact is (1 + fragility) times the impact's speed, times 0.0001.
inline constexpr unit_attr_t<UA_REAL> CARGO_FRAGILITY_DOMAIN = {0.0f, 1.0f};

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

    // Reports, over the economy's companies, when no company definition accepts the cargo
    // and when none produces it: "[cargo_permanent_u] Cargo %s is not absorbed by some
    // valid company!" and "... is not produced by some valid company!". Nothing changes.
    void validate(const economy_u& economy) const;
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
class company_u : public unit_t {
    MV_UNIT_CLASS_CORE(company_u, unit_t)
public:
    // Lets go of the depot links, then the attributes.
    void destroy() override;
    // The base step, then the depot links rebuilt: for each city token the unit
    // "kdop_link.<company token>.<city token>" (a null entry, reported, when missing).
    bool _call_post_load() override;

    // The contracts the company allows: trunc(rating / rating_per_contract + 0.5).
    uint32_t rating_level() const;
    // rating + delta, kept within 0 to 1.
    void add_rating(float delta);
    bool accepts_cargo(const cargo_permanent_u* cargo) const;
    bool produces_cargo(const cargo_permanent_u* cargo) const;
    // A new empty contract appended while fewer than rating_level run; whether it was.
    bool add_contract();
    // Removes the contract; false when it is not the company's.
    bool remove_contract(contract_u* contract);
    // Puts the trailer for a job with the cargo behind the player's truck at the spot:
    // the player's own trailer takes the cargo's loaded look, or a company trailer (and
    // rear trailer) of a random entry of the cargo is lent. False, nothing dropped or
    // charged, for no cargo, no player, no own trailer to load, or a company trailer
    // asked for a cargo no trailer can carry.
    bool start_job(economy_u& economy, cargo_permanent_u* cargo, const placement_t& spot, bool company_trailer);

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

    // Not saved: the map link units of the depots, one per city token (null when missing).
    ref_array_t<> depot_links;
};

// The collectors over the economy's companies: each appends counted links, in company order.
// Every company producing a cargo the company accepts (each once).
void collect_suppliers(const economy_u& economy, ref_array_t<company_u>* list, const company_u* company);
// Every company accepting a cargo the company produces (each once).
void collect_customers(const economy_u& economy, ref_array_t<company_u>* list, const company_u* company);
// When the source produces the cargo, every company accepting it.
void collect_receivers(const economy_u& economy, ref_array_t<company_u>* list, const cargo_permanent_u* cargo,
                       const company_u* source);
// Each cargo the source produces that the target accepts, in the source's order.
void collect_cargos_to(ref_array_t<cargo_permanent_u>* list, const company_u* source, const company_u* target);
// Each cargo the receiver accepts that the supplier produces, in the receiver's order.
void collect_cargos_from(ref_array_t<cargo_permanent_u>* list, const company_u* receiver, const company_u* supplier);
// Uniform random picks; null over empty lists.
company_u* random_company(const economy_u& economy);
cargo_permanent_u* random_cargo_from(const company_u* receiver, const company_u* supplier);
// A random customer of the company and a random cargo between them; false (both null)
// when the company has no customer.
bool random_customer_and_cargo(const economy_u& economy, const company_u* company, company_u** customer,
                               cargo_permanent_u** cargo);

}  // namespace morva
