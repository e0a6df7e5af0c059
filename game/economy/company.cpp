// companies and cargo: the attribute tables, the company's rating, contracts, depot links and job start, cargo validation
#include "game/economy/company.h"

#include <cmath>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/economy/economy_units.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Ties companies to cargos and to the player's jobs. The attribute tables describe the units'
// fields, and after loading a company finds its depot links again by name from its definition and
// city tokens. Whether a company makes or takes a cargo is decided from its definition's two
// lists, and the collectors and random picks build on that test. The rating limits how many
// contracts may be appended. start_job settles the player's trailer links first and then has the
// world place what they point to, so that order must hold.
const unit_attr_t<UA_REF> trailer_definition_domain = {{&trailer_vehicle_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> trailer_param_domain = {{&cargo_trailer_param_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> cargo_domain = {{&cargo_permanent_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> driver_domain = {{&driver_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> vehicle_link_domain = {{&vehicle_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> company_definition_domain = {{&company_permanent_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> contract_domain = {{&contract_u::unit_descriptor, 0}};
// The same descriptor as vehicle_link_domain, but for owned units: a lent trailer belongs to its
// company, while a contract merely refers to its truck and trailer.
const unit_attr_t<UA_OWNED> vehicle_domain = {{&vehicle_u::unit_descriptor, 0}};
// The company's rating, 0 to 1, and the rating each contract with it needs: a company
// allows rating / rating_per_contract contracts (none for 0).
const unit_attr_t<UA_REAL> rating_domain = {0.0f, 1.0f};

// Compares pointers, not names, so a cargo matches when the list refers to that very unit. A null
// cargo would match a null entry, which is why the callers rule out null first.
bool list_holds(const ref_array_t<cargo_permanent_u>& list, const cargo_permanent_u* cargo)
{
    for (unsigned i = 0; i < list.count(); ++i)
        if (list.get(i) == cargo)
            return true;
    return false;
}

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
               MV_ATTR(fragility, UA_REAL, &CARGO_FRAGILITY_DOMAIN),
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
               MV_ATTR(rating_per_contract, UA_REAL, &rating_domain),
               MV_ATTR(rating, UA_REAL, &rating_domain),
               MV_ATTR(contracts, UA_OWNED_ARRAY, &contract_domain),
               MV_ATTR(trailer, UA_OWNED, &vehicle_domain),
               MV_ATTR(trailer_double, UA_OWNED, &vehicle_domain),
               MV_ATTR(cargos_delivered, UA_UINT, nullptr))

void company_u::tick(uint32_t ticks)
{
    (void)ticks;
}

void company_u::destroy()
{
    // depot_links has no entry in the attribute table, so destroying the attributes would not
    // reach it and it has to be cleared by hand.
    depot_links.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool company_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    // The loop below appends, so without this clear a second run would leave each depot in the
    // list twice.
    depot_links.clear();
    const company_permanent_u* definition = permanent_data.get();
    string_dyn_t<> company_token;
    if (definition)
        token_to_string(&company_token, definition->get_name_suffix());
    // City i gets entry i. If memory runs out the loop stops early and loading still succeeds, so
    // depot_links can be shorter than city_names and its own count must be checked before
    // indexing.
    for (unsigned i = 0; i < city_names.count(); ++i) {
        string_dyn_t<> city, name;
        token_to_string(&city, city_names[i]);
        name.printf("kdop_link.%s.%s", company_token.c_str(), city.c_str());
        kdop_link_u* link = economy_unit_as<kdop_link_u>(unit_system_t::find_unit(name));
        if (!link)
            report_missing_link("company_u", name);
        // One entry per city, a missing link kept as null so the places stay paired.
        if (!depot_links.resize(depot_links.count() + 1)) {
            error("[company_u] No memory for the depot links of %s", company_token.c_str());
            break;
        }
        depot_links.last().set(link);
    }
    return true;
}

uint32_t company_u::rating_level() const
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values, before the division.
    if (!(rating_per_contract > 0.0f))
        return 0;
    // Adding 0.5 before truncating rounds to the nearest whole contract: a rating of 0.625 at 0.25
    // per contract gives 2.5 + 0.5 = 3 contracts, while 0.1 gives 0.4 + 0.5 = 0.9, so none.
    const double level = std::trunc(double(rating) / double(rating_per_contract) + 0.5);
    if (!(level > 0.0))
        return 0;
    // A tiny rating_per_contract can push the quotient past 32 bits, and converting such a double
    // to uint32_t is undefined, so it is capped first.
    return level >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(level);
}

// Whatever goes over either end is lost, not remembered: 0.9 + 0.25 is stored as 1, and a later
// -0.25 leads to 0.75, not back to 0.9.
void company_u::add_rating(float delta)
{
    float value = rating + delta;
    if (value < 0.0f)
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    rating = value;
}

// Answers from the shared definition, not from the company's own state; a null cargo or a company
// without a definition accepts nothing.
bool company_u::accepts_cargo(const cargo_permanent_u* cargo) const
{
    const company_permanent_u* definition = permanent_data.get();
    return cargo && definition && list_holds(definition->in_cargo, cargo);
}

bool company_u::produces_cargo(const cargo_permanent_u* cargo) const
{
    const company_permanent_u* definition = permanent_data.get();
    return cargo && definition && list_holds(definition->out_cargo, cargo);
}

bool company_u::add_contract()
{
    // The limit is worked out anew from the current rating on each call. If the rating has dropped
    // below what is running, new contracts are refused but the existing ones stay.
    if (contracts.count() >= rating_level())
        return false;
    return append_owned(contracts, get_system()->create_unit(contract_u::unit_descriptor));
}

bool company_u::remove_contract(contract_u* contract)
{
    if (!contract)
        return false;
    for (unsigned i = 0; i < contracts.count(); ++i) {
        if (contracts[i].raw() != contract)
            continue;
        // The slot is emptied before it is taken out of the array. Returning right after matters
        // too, since the removal changes the count the loop runs on.
        contracts[i].clear();
        contracts.remove(i);
        return true;
    }
    return false;
}

// --- the job's trailer -------------------------------------------------------

bool company_u::start_job(economy_u& economy, cargo_permanent_u* cargo, const placement_t& spot, bool company_trailer)
{
    player_u* player = economy.player.get();
    if (!cargo || !player)
        return false;
    // The token of "void" marks a look or variant that a cargo entry leaves alone; it is compared
    // with the player fields below.
    token_t void_token = 0;
    string_to_token(&void_token, string("void"));

    if (!company_trailer) {
        vehicle_u* own = player->assigned_trailer.get();
        // A trailer lent by a company does not count as the player's own. The refusal comes before
        // the drop, so the present links stay as they were.
        if (!own || own->company_owned)
            return false;
        // The silent drop takes the trailer off the truck's links; the job goes on with
        // the same trailer, so it is linked again afterwards.
        player->drop_trailer(true);
        player->assigned_trailer.set(own);
        // The unloaded variant and look are kept aside before the cargo's entry overwrites them;
        // after the loop the originals would be gone.
        own->empty_variant = own->variant;
        own->empty_look = own->look;
        own->trailer_wear = 0.0f;
        const unit_base_t* definition = own->permanent_vehicle_data.get();
        for (unsigned i = 0; i < cargo->trailer_params.count(); ++i) {
            const cargo_trailer_param_u* entry = cargo->trailer_params.get(i);
            // Looks for the entry written for this very trailer definition, and the first match
            // ends the search. When none matches, the job still goes ahead with the trailer's
            // present look and variant.
            if (!entry || !definition || entry->trailer.get() != definition)
                continue;
            if (entry->player_variant != void_token)
                own->variant = entry->player_variant;
            if (entry->player_look != void_token)
                own->look = entry->player_look;
            break;
        }
    } else {
        // No job nobody can carry: refused before anything is dropped or charged.
        const unsigned entries = cargo->trailer_params.count();
        // An empty list has no index to draw, so it is refused before the random pick.
        if (entries == 0)
            return false;
        const cargo_trailer_param_u* entry = cargo->trailer_params.get(v_rand_u(entries));
        if (!entry || !entry->trailer.get())
            return false;
        player->drop_trailer(false);
        unit_system_t* system = get_system();
        // The rear trailer is optional: for a single-trailer entry, or when the unit cannot be
        // created, the job carries on with the front one alone.
        if (entry->double_trailer.get()) {
            vehicle_u* rear = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
            if (rear) {
                rear->variant = entry->company_variant;
                rear->look = entry->company_look;
                rear->permanent_vehicle_data.set(entry->double_trailer.get());
                // This flag is what the own-trailer branch tests, so a lent trailer cannot be
                // taken for the player's own on a later job.
                rear->company_owned = true;
                trailer_double.set(rear);
                player->assigned_double_trailer.set(rear);
            }
        }
        vehicle_u* front = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
        if (!front) {
            error("[company_u] Unable to create the trailer for the job");
            return false;
        }
        front->variant = entry->company_variant;
        front->look = entry->company_look;
        front->permanent_vehicle_data.set(entry->trailer.get());
        front->company_owned = true;
        // The company's owning pointer holds the new unit, and the player is then pointed at the
        // same one.
        trailer.set(front);
        player->assigned_trailer.set(front);
    }
    // Placement reads the player's links set above, so both kinds of job end here. Without a world
    // the job still counts as started, but no trailer is placed.
    if (economy_world_t* world = economy.get_world())
        world->create_trailer_at_spot(player->assigned_trailer.get(), player->assigned_double_trailer.get(), spot);
    return true;
}

// --- cargo -------------------------------------------------------------------

void cargo_permanent_u::validate(const economy_u& economy) const
{
    // Each flag stays true once some company has set it, and the two are reported separately, so
    // one cargo can give both errors. Only companies in the economy count: a definition that no
    // company uses does not help.
    bool absorbed = false;
    bool produced = false;
    for (unsigned i = 0; i < economy.companies.count(); ++i) {
        const company_u* company = economy.companies.get(i);
        absorbed = absorbed || (company && company->accepts_cargo(this));
        produced = produced || (company && company->produces_cargo(this));
    }
    if (!absorbed)
        error("[cargo_permanent_u] Cargo %s is not absorbed by some valid company!", name.c_str());
    if (!produced)
        error("[cargo_permanent_u] Cargo %s is not produced by some valid company!", name.c_str());
}

// --- collectors --------------------------------------------------------------

namespace {

// Whether any cargo of the first list is in the second.
bool lists_share(const ref_array_t<cargo_permanent_u>& a, const ref_array_t<cargo_permanent_u>& b)
{
    // Null entries are skipped here, since list_holds would otherwise pair a null in one list with
    // a null in the other.
    for (unsigned i = 0; i < a.count(); ++i)
        if (const cargo_permanent_u* cargo = a.get(i); cargo && list_holds(b, cargo))
            return true;
    return false;
}

}  // namespace

// Appends to the list without emptying it first. The company itself is not left out: if it
// produces something it also accepts, it appears among its own suppliers.
void collect_suppliers(const economy_u& economy, ref_array_t<company_u>* list, const company_u* company)
{
    const company_permanent_u* wanted = company ? company->permanent_data.get() : nullptr;
    if (!wanted)
        return;
    for (unsigned i = 0; i < economy.companies.count(); ++i) {
        company_u* other = economy.companies.get(i);
        const company_permanent_u* definition = other ? other->permanent_data.get() : nullptr;
        if (definition && lists_share(definition->out_cargo, wanted->in_cargo))
            append_link(*list, other);
    }
}

// The mirror of collect_suppliers, with the lists swapped: here the given company's out_cargo is
// held against each other company's in_cargo.
void collect_customers(const economy_u& economy, ref_array_t<company_u>* list, const company_u* company)
{
    const company_permanent_u* offered = company ? company->permanent_data.get() : nullptr;
    if (!offered)
        return;
    for (unsigned i = 0; i < economy.companies.count(); ++i) {
        company_u* other = economy.companies.get(i);
        const company_permanent_u* definition = other ? other->permanent_data.get() : nullptr;
        if (definition && lists_share(offered->out_cargo, definition->in_cargo))
            append_link(*list, other);
    }
}

void collect_receivers(const economy_u& economy, ref_array_t<company_u>* list, const cargo_permanent_u* cargo,
                       const company_u* source)
{
    // This also covers a null cargo, as produces_cargo answers false for it, so the loop runs with
    // a real cargo.
    if (!source || !source->produces_cargo(cargo))
        return;
    for (unsigned i = 0; i < economy.companies.count(); ++i) {
        company_u* other = economy.companies.get(i);
        if (other && other->accepts_cargo(cargo))
            append_link(*list, other);
    }
}

// Walks the source's out_cargo and asks the target about each entry, so the source's list sets the
// order; a null company on either side adds nothing.
void collect_cargos_to(ref_array_t<cargo_permanent_u>* list, const company_u* source, const company_u* target)
{
    const company_permanent_u* definition = source ? source->permanent_data.get() : nullptr;
    if (!definition || !target)
        return;
    for (unsigned i = 0; i < definition->out_cargo.count(); ++i)
        if (cargo_permanent_u* cargo = definition->out_cargo.get(i); cargo && target->accepts_cargo(cargo))
            append_link(*list, cargo);
}

// Finds the same shared cargos as collect_cargos_to, but walks the receiver's in_cargo, so the
// order can differ.
void collect_cargos_from(ref_array_t<cargo_permanent_u>* list, const company_u* receiver, const company_u* supplier)
{
    const company_permanent_u* definition = receiver ? receiver->permanent_data.get() : nullptr;
    if (!definition || !supplier)
        return;
    for (unsigned i = 0; i < definition->in_cargo.count(); ++i)
        if (cargo_permanent_u* cargo = definition->in_cargo.get(i); cargo && supplier->produces_cargo(cargo))
            append_link(*list, cargo);
}

company_u* random_company(const economy_u& economy)
{
    // The count is tested first so that no draw is made from an empty range. The result can also
    // be null when the drawn entry is, so callers must check it.
    const unsigned count = economy.companies.count();
    return count ? economy.companies.get(v_rand_u(count)) : nullptr;
}

cargo_permanent_u* random_cargo_from(const company_u* receiver, const company_u* supplier)
{
    ref_array_t<cargo_permanent_u> cargos;
    collect_cargos_from(&cargos, receiver, supplier);
    return cargos.count() ? cargos.get(v_rand_u(cargos.count())) : nullptr;
}

bool random_customer_and_cargo(const economy_u& economy, const company_u* company, company_u** customer,
                               cargo_permanent_u** cargo)
{
    *customer = nullptr;
    *cargo = nullptr;
    // The draw has two stages, customer first and then cargo, so cargos are not equally likely.
    // With one customer sharing 1 cargo and another sharing 4, the first's cargo comes up half the
    // time and each of the others one time in eight.
    ref_array_t<company_u> customers;
    collect_customers(economy, &customers, company);
    if (customers.count() == 0)
        return false;
    *customer = customers.get(v_rand_u(customers.count()));
    *cargo = random_cargo_from(*customer, company);
    return *customer != nullptr;
}

}  // namespace morva
