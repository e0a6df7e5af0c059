// truck shop: what the dealer, used trucks and upgrade pages share (the world's trucks and templates, paints, paying for a truck)
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"
#include "mvcore/strings/token.h"
#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"
#include "mvcore/units/unit_system.h"

namespace morva {

class driveable_vehicle_data_u;
class model_desc_u;
class ui_color_picker_u;
class ui_vehicle_u;
class vehicle_accessory_u;
class vehicle_u;

namespace ui {

// The truck's four exchangeable part kinds in their page order, with the ids of their
// part list and description view on the dealer and upgrade pages.
struct part_kind_t {
    const unit_descriptor_t* type;
    uint32_t list_id;
    uint32_t description_id;
};
constexpr unsigned PART_KINDS = 4;
const part_kind_t* part_kinds();
// The part kind whose list has the id; null for any other id.
const part_kind_t* kind_of_list(uint32_t id);

class list_u;

// Ticks a bought truck stays away before it can be used: one game day.
constexpr uint32_t NEW_TRUCK_BUSY_TICKS = 43200;
// Seconds between two moves of a list by a held arrow key.
constexpr float ARROW_REPEAT_SECONDS = 0.1f;
// Key codes of the arrows.
constexpr int KEY_UP = 200;
constexpr int KEY_DOWN = 208;

// The page's view of the id when it is of the class (or derived), else null.
template <class T>
T* page_view_as(notebook_base_hdl_u* page, uint32_t id)
{
    view_u* view = page->page_view(id);
    return view && unit_system_t::inherits_from(view->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(view)
                                                                                             : nullptr;
}

// The world's truck definitions and their number; null past the end or for another class.
uint32_t world_truck_count();
driveable_vehicle_data_u* world_truck(uint32_t index);
// The model of a definition, when it is a live model.
model_desc_u* definition_model(const unit_base_t* definition);
// The accessory templates of the running world (none without a world).
void world_accessory_templates(ref_array_t<vehicle_accessory_u>* out);
// The first template of the class (or derived) that suits the vehicle's definition and has
// the name; type 3 add-ons left out. Null when none does.
vehicle_accessory_u* find_suitable_template(const vehicle_u* vehicle, const unit_descriptor_t& type, const char* name);

// The paint list from the model's looks: item 0 the colour on white, item i the model's
// swatch "ui_paint<i - 1>.mat"; text the look's name, data the index; the item of the look
// selected with notification (item 0 for a look the model lacks). None without a model.
void fill_paint_list(list_u* paints, model_desc_u* model, uint32_t colour, token_t selected_look = 0);
// Scrolls the paint list one item forward or back (not before the first).
void scroll_paint_list(list_u* paints, bool forward);
// The paint chosen: the preview takes the look (and for paint 0 the picker's colour, which
// becomes the vehicle's colour too); the vehicle's look becomes the look's token.
void choose_paint(ui_vehicle_u* preview, vehicle_u* vehicle, ui_color_picker_u* picker, uint32_t index,
                  const char* look);
// The per-frame step of a page with a picker: a colour the player changed since the last
// frame becomes paint item 0's swatch, the preview's paint and the vehicle's colour.
void follow_picker(ui_color_picker_u* picker, list_u* paints, ui_vehicle_u* preview, vehicle_u* vehicle);

// The preview shows the vehicle (none: empty) and the view of the id takes its name.
void preview_vehicle(notebook_base_hdl_u* page, uint32_t preview_id, uint32_t name_id, vehicle_u* vehicle);
// The list inside the page's drop list of the part kind, emptied; null when the page has none.
list_u* cleared_part_list(notebook_base_hdl_u* page, unsigned kind);

// The key step of the dealer and used trucks pages: Up or Down moves the list's selection at
// most once per ARROW_REPEAT_SECONDS. False for other actions.
bool arrow_moves_list(notebook_base_hdl_u* page, int key, uint32_t list_id);

// Buys the truck for the price: refused with a warning box, nothing changed, without a
// headquarters garage with room or without the money. The truck is handed to the player,
// stored at the headquarters and kept busy for a day only when the bank took the whole
// price; then the page gives it up (truck empty) and true comes back.
bool buy_truck(owner_ptr_t<vehicle_u>* truck, uint32_t price);
// The same for a truck or a trailer (handed to the player's trucks or trailers).
bool buy_vehicle(owner_ptr_t<vehicle_u>* vehicle, uint32_t price, bool trailer);

}  // namespace ui
}  // namespace morva
