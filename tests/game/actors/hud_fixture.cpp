// test support: the player's heads-up display on the sample truck of a game controller with the easy career, data/base's windows and the game's notebook
#include "tests/game/actors/hud_fixture.h"
#include "tests/game/vehicle/trailer_samples.h"

#include <cstring>

#include "game/economy/company.h"
#include "game/economy/economy_file.h"
#include "game/management/unit_loading.h"
#include "game/management/world_object_units.h"
#include "game/vehicle/vehicle_data.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_registration.h"
#include "host_api/host_api_exports.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/handler.h"

using namespace morva;

// Builds the game state that a display test needs, then gives the tests small helpers to drive the
// display and read it back. Set-up runs in dependency order: unit classes, interface manager and
// templates, translator, keys, vehicle, cargo and company definitions, the career's economy, then
// the actor and the notebook window. Tear-down releases the owners before it unregisters the unit
// classes registered through the bindery. The read-back helpers look views up by id in the
// display's window, or follow the controller's notebook window to its handler.
MV_UNIT_DEFINE(hud_test_ctrl_u)

namespace {

// Answers one tag with a template whose four $...$ fields let a test see which values were filled
// in. Every other tag gets null.
const char* translate(const char* tag)
{
    if (!strcmp(tag, "ui_cargo_info"))
        return "$CARGO$ for $COMPANY$ in $CITY$: $PRICE$";
    return nullptr;
}

}  // namespace

const unit_descriptor_t& hud_fixture_t::world_class() const
{
    // The world is made before this fixture's own set-up runs: its class comes in here.
    unit_system_t::get_default()->get_bank().register_class(hud_test_ctrl_u::unit_descriptor);
    return hud_test_ctrl_u::unit_descriptor;
}

void hud_fixture_t::SetUp()
{
    actor_fixture_t::SetUp();
    // A failed ASSERT in the base set-up returns only from that function, so without this check
    // the set-up would carry on with a half-made fixture.
    if (HasFatalFailure())
        return;
    unit_bank_t& classes = usystem->get_bank();
    for (const unit_descriptor_t* type :
         {&ui::view_u::unit_descriptor, &ui::group_u::unit_descriptor, &ui::window_u::unit_descriptor,
          &ui::handler_u::unit_descriptor, &ui::template_manager_u::unit_descriptor,
          &ui::common_template_u::unit_descriptor, &kdop_link_u::unit_descriptor, &city_data_u::unit_descriptor})
        classes.register_class(*type);
    {
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_ui_widget_units(bindery));
        ASSERT_TRUE(register_menu_units(bindery));
        register_economy_units(bindery);
        register_world_object_units(bindery);
    }
    ui_manager = std::make_unique<ui::manager_t>();
    // The template manager is itself a unit, so its class has to be in the bank before this call.
    templates.set(usystem->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
    lcl_api_request();
    lcl_set_callback(translate);

    bind("enter", HUD_IMPULSE_ACTIVATE);
    bind("t", HUD_IMPULSE_ATTACH);

    trailer_definition = morva_test::load_sample_trailer(usystem, &trailer_storage, messages.all());
    ASSERT_NE(trailer_definition, nullptr);
    // The vehicle definitions the career's files name, where the samples lack them.
    const struct {
        const char* name;
        const unit_descriptor_t* type;
    } named[] = {{"trailer.boxtrailer", &trailer_vehicle_data_u::unit_descriptor},
                 {"truck.boxtruck", &driveable_vehicle_data_u::unit_descriptor},
                 {"police.car", &driveable_vehicle_data_u::unit_descriptor}};
    // A name that already resolves is left alone, so a definition loaded from the samples is not
    // doubled. For the others an empty unit of the right class takes the name.
    for (const auto& n : named) {
        if (unit_system_t::find_unit(string(n.name)))
            continue;
        // The array grows by one and its last slot owns the new unit, which keeps the name
        // resolvable until tear-down clears the array.
        stand_ins.resize(stand_ins.count() + 1);
        stand_ins.last().set(usystem->create_unit(*n.type));
        ASSERT_TRUE(stand_ins.last() && static_cast<unit_t*>(stand_ins.last().get())->set_name(n.name));
    }
    // The cargo and company definitions the career names.
    ASSERT_TRUE(load_filtered_unit_array(definitions[0], string("/def/economy/cargo_storage.vkt"),
                                         &cargo_permanent_u::unit_descriptor))
        << messages.all();
    ASSERT_TRUE(load_filtered_unit_array(definitions[1], string("/def/economy/company_storage.vkt"),
                                         &company_permanent_u::unit_descriptor))
        << messages.all();
    // A local owner holds the economy until the load is checked; release() then hands it to the
    // controller, leaving one owner. The next line needs that hand-over done, because economy()
    // reads the controller's pointer.
    owner_ptr_t<economy_u> career;
    career.set(load_economy_file(string("/def/economy/initial_saves/easy/game.vkt")));
    ASSERT_TRUE(career) << messages.all();
    ctrl()->economy.set(career.release());
    economy()->set_world(ctrl());

    ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr)
        << messages.all();
    ASSERT_NE(hud(), nullptr);
    ASSERT_NE(hud()->window(), nullptr) << messages.all();
    // The notebook as the game inserts it when it starts.
    ctrl()->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
    // Fails both when the window did not load and when its handler is not a notebook handler,
    // since notebook() gives null for either.
    ASSERT_NE(notebook(), nullptr) << messages.all();
}

void hud_fixture_t::TearDown()
{
    // Tear-down also runs after a set-up that stopped early, so the world, economy and actor are
    // each tested before use; ctrl() is only a cast of the world pointer.
    if (world)
        ctrl()->notebook_window.clear();
    if (world && ctrl()->economy)
        ctrl()->economy.clear();
    // The trailer comes off while both the actor and the storage that owns the trailer's
    // definition still exist.
    if (actor)
        actor->remove_trailer();
    actor.clear();
    definitions[0].clear();
    definitions[1].clear();
    stand_ins.clear();
    trailer_storage.clear();
    templates.clear();
    ui_manager.reset();
    // Runs once the owners above are cleared and before the classes are unregistered below, so
    // that released units are collected while their classes are still registered.
    unit_system_t::clean_garbage();
    lcl_set_callback(nullptr);
    lcl_api_release();
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_ui_widget_units(bindery);
        register_menu_units(bindery);
        register_economy_units(bindery);
        register_world_object_units(bindery);
    }
    actor_fixture_t::TearDown();
}

ui::notebook_hdl_u* hud_fixture_t::notebook() const
{
    ui::window_u* w = ctrl()->notebook_window.get();
    ui::handler_u* h = w ? w->get_handler() : nullptr;
    // The descriptor is checked before the cast, so a window with some other handler yields null
    // and not a wrongly typed pointer.
    return h && unit_system_t::inherits_from(h->get_descriptor(), &ui::notebook_hdl_u::unit_descriptor)
               ? static_cast<ui::notebook_hdl_u*>(h)
               : nullptr;
}

bool hud_fixture_t::notebook_shown() const
{
    ui::window_u* w = ctrl()->notebook_window.get();
    return w && w->is_visible();
}

// Each entry joins the page's table name and its stack title: page "job_offer" titled "Jobs" reads
// "job_offer|Jobs". Without a notebook the list is empty, the same as with no page open.
std::vector<std::string> hud_fixture_t::notebook_pages() const
{
    std::vector<std::string> pages;
    if (ui::notebook_hdl_u* n = notebook())
        for (unsigned i = 0; i < n->page_stack.count(); ++i)
            pages.push_back(std::string(ui::NOTEBOOK_PAGES[n->page_stack[i].page].name) + "|" +
                            n->page_stack[i].title.c_str());
    return pages;
}

void hud_fixture_t::close_notebook() const
{
    if (ui::window_u* w = ctrl()->notebook_window.get())
        ui::whide(w);
}

bool hud_fixture_t::shown(unsigned id) const
{
    ui::window_u* w = hud()->window();
    ui::view_u* v = w ? w->get(id, true) : nullptr;
    return v && v->is_shown();
}

std::string hud_fixture_t::text_of(unsigned id) const
{
    ui::window_u* w = hud()->window();
    ui::view_u* v = w ? w->get(id, true) : nullptr;
    if (!v)
        return "<none>";
    if (unit_system_t::inherits_from(v->get_descriptor(), &ui::text_common_u::unit_descriptor))
        return static_cast<ui::text_common_u*>(v)->value.c_str();
    if (unit_system_t::inherits_from(v->get_descriptor(), &ui::text_u::unit_descriptor))
        return static_cast<ui::text_u*>(v)->text.c_str();
    return "<none>";
}

// Calls the display's update directly, with no step of the actor or the world in between: 20
// frames of 0.05 pass one second to the display alone.
void hud_fixture_t::hud_frames(unsigned n, float dt)
{
    for (unsigned i = 0; i < n; ++i)
        hud()->update(dt);
}

void hud_fixture_t::bind(const char* key, int32_t impulse)
{
    _inp_bind_impulse(_inp_get_trigger_name(key), _inp_get_impulse_code(impulse), 0);
}

// Walks the sound host's linked list and counts exact path matches, whatever state a sound is in.
// Two units on the same file count as 2.
unsigned hud_fixture_t::sounds_named(const char* path)
{
    unsigned n = 0;
    for (sound_u* s = snd_state().units_first; s; s = s->list_next)
        n += !strcmp(s->file_name.c_str(), path);
    return n;
}
