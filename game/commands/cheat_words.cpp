// cheat words: the developer's company list and teleport, rating, driver, cargo test and money, run on the career
#include "game/commands/cheat_words.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/actors/game_actor.h"
#include "game/commands/game_cvars.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/models/model_desc.h"
#include "game/vehicle/vehicle_data.h"
#include "game/economy/economy_units.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "game/scene/camera.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

namespace {

// Runs the words of the cheat command on a career that the caller has already found.
// run_cheat_words is the way in: it checks the developer setting and its arguments, then compares
// word 1 with the known words and hands the work to a helper. The command itself counts as word 0,
// so word 2 is a company index and word 3 a branch index, both numbered as the listings print
// them. The helpers return nothing, so a lookup that fails inside one still ends in CMD_DONE.
constexpr uint32_t CHEAT_MONEY = 500000;

// A whole number with the base from its prefix; false for anything else.
bool read_index(const string& word, unsigned* out)
{
    const char* text = word.c_str();
    char* end = nullptr;
    // strtoul sets errno on overflow but never clears it, so an old error left here would refuse a
    // good number.
    errno = 0;
    // Base 0 lets the prefix choose: "12" gives 12, "0x10" gives 16 and "010" gives 8.
    const unsigned long value = strtoul(text, &end, 0);
    // An empty word leaves end at text, and "12a" leaves end at the 'a'. The minus is refused by
    // hand because strtoul accepts it and wraps the value round. The last test matters where long
    // has 64 bits and the value would be cut by the cast.
    if (end == text || *end != 0 || errno != 0 || text[0] == '-' || value > 0xFFFFFFFFul)
        return false;
    *out = unsigned(value);
    return true;
}

const char* company_name(const company_u* company)
{
    // A null company and a missing definition both end as an empty text, so the result can go
    // straight to a %s. The text belongs to the definition and is not a copy.
    const company_permanent_u* definition = company ? company->permanent_data.get() : nullptr;
    return definition ? definition->name.c_str() : "";
}

void list_companies(const economy_u& economy)
{
    message("Game companies:");
    for (unsigned i = 0; i < economy.companies.count(); ++i)
        message("%u: %s", i, company_name(economy.companies.get(i)));
}

company_u* company_of(const economy_u& economy, const string& word, unsigned* index)
{
    // The index is written before the range is checked, so after a null answer it may hold a
    // number past the end. Callers test the pointer first.
    if (!read_index(word, index) || *index >= economy.companies.count())
        return nullptr;
    return economy.companies.get(*index);
}

// The map item of the company's depot in its branch list, while link and item live.
kdop_item_u* branch_item(const company_u& company, unsigned branch)
{
    // The caller has checked the branch against city_names only, and depot_links is a separate
    // list that may be shorter.
    if (branch >= company.depot_links.count())
        return nullptr;
    unit_base_t* unit = company.depot_links.get(branch);
    // The list hands out plain units, so the descriptor has to prove the class before the
    // static_cast below.
    if (!unit || !unit->is_alive() ||
        !unit_system_t::inherits_from(unit->get_descriptor(), &kdop_link_u::unit_descriptor))
        return nullptr;
    kdop_item_u* item = static_cast<kdop_link_u*>(unit)->item.get();
    return item && item->is_alive() ? item : nullptr;
}

// The free camera put at the position and the truck (with its trailer) moved to it.
void teleport_to(game_actor_u* actor, const vec3& position)
{
    if (!actor)
        return;
    actor->set_camera_mode(0);
    debug_camera_u* camera = actor->free_camera.get();
    // Camera mode 0 is already set at this point; without a free camera the truck stays where it
    // is.
    if (!camera)
        return;
    // The position goes in before the move, because move_vehicle_to_camera is given no place of
    // its own.
    camera->position = position;
    camera->reset();
    actor->move_vehicle_to_camera();
}

void cheat_company(const cmd_fn_param_t& param, economy_u& economy, game_actor_u* actor)
{
    // The word count picks the action: "cheat company" lists companies, "cheat company 4" lists
    // the branches of company 4, and "cheat company 4 1" goes to its branch 1. run_cheat_words
    // guarantees at least two words, so word 2 exists once the first case has returned.
    const unsigned words = param.args.count();
    if (words == 2) {
        list_companies(economy);
        return;
    }
    unsigned index = 0;
    company_u* company = company_of(economy, param.args[2], &index);
    if (!company) {
        error("Unknown company %s.", param.args[2].c_str());
        return;
    }
    if (words == 3) {
        message("Game branches for company %s [%u] :", company_name(company), index);
        for (unsigned i = 0; i < company->city_names.count(); ++i) {
            string_dyn_t<> city;
            token_to_string(&city, company->city_names[i]);
            message("%u: %s", i, city.c_str());
        }
        return;
    }
    unsigned branch = 0;
    if (!read_index(param.args[3], &branch) || branch >= company->city_names.count()) {
        error("Unknown branch %s of company %s.", param.args[3].c_str(), company_name(company));
        return;
    }
    string_dyn_t<> city;
    token_to_string(&city, company->city_names[branch]);
    // The branch's depot item on the map; a map without it leaves everything in place.
    const kdop_item_u* item = branch_item(*company, branch);
    vec3 position, direction;
    if (!item || !item->get_placement(0, &position, &direction)) {
        error("Unable to find branch %s of company %s on the map.", city.c_str(), company_name(company));
        return;
    }
    message("Teleporting to company %s, branch %s.", company_name(company), city.c_str());
    teleport_to(actor, position);
}

void cheat_rating(const cmd_fn_param_t& param, economy_u& economy)
{
    if (param.args.count() == 2) {
        list_companies(economy);
        return;
    }
    unsigned index = 0;
    if (company_u* company = company_of(economy, param.args[2], &index)) {
        company->rating = 1.0f;
        message("Company rating increased.");
    }
}

void cheat_driver(economy_u& economy)
{
    // The driver is created only after a player is found, so none is made without someone to hire
    // it.
    player_u* player = economy.player.get();
    if (player && player->hire_driver(economy.create_random_driver()))
        message("Driver was hired.");
}

// Looks the look and variant up in the model of the trailer definition.
void test_names(const unit_base_t* definition, token_t look, token_t variant, bool check_look, bool check_variant)
{
    // The const is cast away only to fit the conversion call; the definition is just read here. A
    // definition of another class, or one without a model, is passed over silently.
    const base_vehicle_data_u* data = economy_unit_as<base_vehicle_data_u>(const_cast<unit_base_t*>(definition));
    model_desc_u* model = data ? economy_unit_as<model_desc_u>(data->model) : nullptr;
    if (!model)
        return;
    const char* model_name = data->name.c_str();
    string_dyn_t<> text;
    // Variant and look are tested separately, so one entry can report both.
    if (check_variant && model->find_variant(variant) < 0) {
        token_to_string(&text, variant);
        error("Unable to find the %s variant in the %s model", text.c_str(), model_name);
    }
    if (check_look && model->find_look(look) < 0) {
        token_to_string(&text, look);
        error("Unable to find the %s look in the %s model", text.c_str(), model_name);
    }
}

void cheat_test_cargo(const owner_array_t<>* cargoes)
{
    // The truck models of the resource server are tested first here ("Testing the model:
    // %s", their variant and looks) once the server keeps its truck list.
    token_t void_token = 0;
    // A player look or variant named "void" is exempt from the lookup, each on its own: with a
    // "void" look and a real variant, only the variant is checked. The company's pair is checked
    // without this exemption.
    string_to_token(&void_token, string("void"));
    for (unsigned i = 0; cargoes && i < cargoes->count(); ++i) {
        const cargo_permanent_u* cargo = economy_unit_as<cargo_permanent_u>(cargoes->get(i));
        if (!cargo)
            continue;
        message("Testing the cargo: %s", cargo->name.c_str());
        for (unsigned j = 0; j < cargo->trailer_params.count(); ++j) {
            const cargo_trailer_param_u* entry = cargo->trailer_params.get(j);
            if (!entry)
                continue;
            test_names(entry->trailer.get(), entry->player_look, entry->player_variant,
                       entry->player_look != void_token, entry->player_variant != void_token);
            test_names(entry->trailer.get(), entry->company_look, entry->company_variant, true, true);
        }
    }
}

}  // namespace

int32_t run_cheat_words(const cmd_fn_param_t& param, economy_u* economy, const owner_array_t<>* cargoes,
                        game_actor_u* actor)
{
    // Only the first character counts, so "1" and "10" both pass. Otherwise the answer is
    // CMD_DONE, which the caller cannot tell from a cheat that ran.
    if (game_vars::g_developer.get_text()[0] != '1')
        return CMD_DONE;
    if (param.args.count() < 2 || !economy)
        return CMD_FAILED;
    const char* word = param.args[1].c_str();
    if (strcmp(word, "company") == 0)
        cheat_company(param, *economy, actor);
    if (strcmp(word, "driver") == 0)
        cheat_driver(*economy);
    if (strcmp(word, "rating") == 0)
        cheat_rating(param, *economy);
    if (strcmp(word, "test_cargo") == 0)
        cheat_test_cargo(cargoes);
    if (strcmp(word, "money") == 0) {
        // The message depends on the deposit being accepted; without a bank, or when deposit
        // returns false, nothing is printed.
        if (bank_u* bank = economy->bank.get(); bank && bank->deposit(CHEAT_MONEY))
            message("CHEAT - $ %u money added.", CHEAT_MONEY);
    }
    return CMD_DONE;
}

}  // namespace morva
