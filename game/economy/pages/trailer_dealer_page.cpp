// trailer dealer page: the shop's trailer models with their skins and cargos, priced and bought into the headquarters
#include "game/economy/pages/trailer_dealer_page.h"

#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/truck_shop.h"
#include "game/models/model_desc.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Sells new trailers out of the world's trailer storage. Showing the page fills the model list,
// and a chosen model gets a fresh unit in vehicle, which the preview, the skin choice, the price
// and the purchase then share. List choices come in through handle(), where a model item carries
// its storage index and a skin item its look index and name. A purchase works on that unit and
// leaves a blank one behind.
MV_UNIT_DEFINE(trailer_dealer_hdl_u)

namespace {

enum : uint32_t {
    VIEW_PREVIEW = 100,
    VIEW_MODEL_NAME = 101,
    VIEW_MODELS = 110,
    VIEW_CARGOS = 115,
    VIEW_PRICE = 120,
    VIEW_SKINS = 250,
    BUTTON_BUY = 300,
};

}  // namespace

trailer_dealer_hdl_u::trailer_dealer_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system) {}

trailer_dealer_hdl_u::~trailer_dealer_hdl_u()
{
    vehicle.clear();
}

void trailer_dealer_hdl_u::destroy()
{
    // The configured trailer goes first, then this class's attributes, and the base last, since
    // the base must outlive what is built on it.
    vehicle.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void trailer_dealer_hdl_u::new_vehicle()
{
    // The page's own unit system comes first, the default one second. With neither, vehicle is set
    // to null, which choose_model() and buy() both check.
    unit_system_t* system = get_system() ? get_system() : unit_system_t::get_default();
    vehicle.set(system ? system->create_unit(vehicle_u::unit_descriptor) : nullptr);
}

void trailer_dealer_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    new_vehicle();
}

void trailer_dealer_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    list_u* models = page_list(VIEW_MODELS);
    if (!models)
        return;
    models->clear();
    const uint32_t count = world_trailer_count();
    for (uint32_t i = 0; i < count; ++i) {
        const trailer_vehicle_data_u* definition = world_trailer(i);
        if (!definition || !definition->shop)
            continue;
        // A trailer is bought in one of its skins; a definition without any cannot be.
        if (definition->skins.count() == 0) {
            // The page can be shown many times, so the definitions already reported are kept in a
            // member and compared by address. A local list would repeat the error on each showing.
            bool reported = false;
            for (const unit_base_t* known : m_reported)
                reported = reported || known == definition;
            if (!reported) {
                m_reported.push_back(definition);
                error("[trailer dealer] The trailer \"%s\" has no skin and is not offered.", definition->name.c_str());
            }
            continue;
        }
        list_item_t item;
        item.fields = LIST_ZML | LIST_DATA;
        zml_escape(&item.zml, string(definition->name.c_str()));
        // The storage index, not the list row: skipped definitions make the two differ. If storage
        // entry 0 is not for the shop, row 0 carries 1, and choose_model() needs that 1.
        item.data = i;
        models->add_item(item, unsigned(-1));
    }
    if (models->count() > 0)
        models->select(0, true);
}

void trailer_dealer_hdl_u::on_whide()
{
    notebook_base_hdl_u::on_whide();
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
}

void trailer_dealer_hdl_u::choose_model(int32_t index)
{
    list_u* skins = page_list(VIEW_SKINS);
    list_u* cargos = page_list(VIEW_CARGOS);
    if (skins)
        skins->clear();
    if (cargos)
        cargos->clear();
    // Zeroed before the early returns, so a model that cannot be shown does not keep the price of
    // the one before.
    price = 0;
    trailer_vehicle_data_u* definition = index >= 0 ? world_trailer(uint32_t(index)) : nullptr;
    if (!definition || definition->skins.count() == 0) {
        set_view_text(VIEW_PRICE, "$0");
        preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
        return;
    }
    // Each model starts from a new unit, so the look chosen for the previous model does not carry
    // over.
    new_vehicle();
    vehicle_u* trailer = vehicle.get();
    if (!trailer)
        return;
    // Variant, look and definition are set before the preview and get_value() below use the
    // trailer. The first skin is the default, so a trailer with a single skin needs no choice.
    trailer->variant = definition->empty_variant;
    trailer->look = definition->skins[0];
    trailer->permanent_vehicle_data.set(definition);
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, trailer);

    model_desc_u* model = definition_model(definition);
    if (skins && model && definition->skins.count() > 1) {
        for (unsigned i = 0; i < definition->skins.count(); ++i) {
            string_dyn_t<> skin;
            token_to_string(&skin, definition->skins[i]);
            // A skin whose look the model lacks gets a negative index and is left out of the list.
            const int look = model->find_look(definition->skins[i]);
            if (look < 0)
                continue;
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            // The picture lies beside the model: folder /vehicle/box and skin red give
            // /vehicle/box/ui_red.mat.
            item.zml.printf("<img src=%s/ui_%s.mat>", model->get_folder().c_str(), skin.c_str());
            item.text.copy(skin);
            item.data = uint32_t(look);
            skins->add_item(item, unsigned(-1));
        }
        if (skins->count() > 0)
            skins->select(0, true);
    }
    price = trailer->get_value();
    string_fixed_t<32> text;
    money_text(&text, price);
    set_view_text(VIEW_PRICE, text.c_str());
    fill_cargo_names(cargos, definition);
}

void trailer_dealer_hdl_u::choose_skin(uint32_t look_index, const char* skin)
{
    // The preview takes the look by index, the trailer by name token, so both arguments must
    // describe the same skin. The price is not touched here.
    if (ui_vehicle_u* preview = page_view_as<ui_vehicle_u>(this, VIEW_PREVIEW))
        preview->apply_trailer_look(look_index);
    if (vehicle_u* trailer = vehicle.get())
        string_to_token(&trailer->look, string(skin ? skin : ""));
}

void trailer_dealer_hdl_u::buy()
{
    // A blank unit has no definition, so after a purchase another press ends here until a model is
    // chosen again.
    if (!get_economy() || !get_notebook_handler() || !vehicle.get() || !vehicle->permanent_vehicle_data.get())
        return;
    if (buy_vehicle(&vehicle, price, true))
        new_vehicle();
}

bool trailer_dealer_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The key code is in the low 16 bits: 0x00010026 gives 0x0026. The base still sees the key,
    // but the result is true whatever it answers.
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_MODELS))
        return notebook_base_hdl_u::handle(view, code, param) || true;
    if (!view)
        return notebook_base_hdl_u::handle(view, code, param);
    if (code == act_activated && view->id == BUTTON_BUY) {
        buy();
        return true;
    }
    // The cast alone proves nothing about the parameter; item may be read only after the code is
    // known to be act_item_selected.
    const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
    if (code == act_item_selected && item) {
        if (view->id == VIEW_MODELS) {
            choose_model(int32_t(item->value));
            return true;
        }
        if (view->id == VIEW_SKINS) {
            choose_skin(uint32_t(item->value), item->text);
            return true;
        }
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
