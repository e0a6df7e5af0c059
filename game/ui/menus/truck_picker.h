// truck picker and showroom: strips of truck and paint slots scrolled and clicked to choose a truck and its paint, and the showroom page around the preview
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"
#include "mvcore/strings/string.h"

namespace morva {

class model_desc_u;

// The look queries of a model: its number of looks, and the name of look i (false, out
// untouched, out of range or without a model).
uint32_t look_count(model_desc_u* model);
bool look_name(mstring_t* out, model_desc_u* model, uint32_t look);

namespace ui {

// The zml of a paint swatch: paint 0 is the colour on white, paint i >= 1 the model
// folder's "ui_paint<i - 1>.mat" (empty without a folder).
void paint_swatch(mstring_t* out, uint32_t paint, const string& model_folder, uint32_t colour);

// The picker: three truck slots and four paint slots, each strip with previous and next
// buttons, scrolled by the buttons and the wheel and chosen by a click. Slot k of a strip is
// the text view first id + k x step; the view with the next id is its selection frame. The
// trucks are the world's truck definitions, the paints the looks of the selected truck's
// model.
class truck_list_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(truck_list_hdl_u, base_menu_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;

    void refresh_trucks();
    void refresh_paints();
    void scroll_trucks(bool to_end);
    void scroll_paints(bool to_end);
    // Selects the truck of the slot holding the point (edges count) and paint 0; false when
    // no slot of a listed truck holds it or the picker is disabled.
    bool click_truck_slot(float x, float y);
    bool click_paint_slot(float x, float y);

    // The world's truck list and the paints of its trucks; names and folders stay with the
    // definitions and models.
    virtual uint32_t truck_count();
    virtual string truck_name(uint32_t truck);
    virtual uint32_t paint_count(uint32_t truck);
    virtual string paint_folder(uint32_t truck);

    uint32_t selected_truck = 0;
    uint32_t first_truck = 0;
    uint32_t selected_paint = 0;
    uint32_t first_paint = 0;
    uint32_t previous_truck_id = uint32_t(-1);
    uint32_t next_truck_id = uint32_t(-1);
    uint32_t previous_paint_id = uint32_t(-1);
    uint32_t next_paint_id = uint32_t(-1);
    uint32_t truck_slot_id = uint32_t(-1);
    uint32_t truck_slot_step = uint32_t(-1);
    uint32_t paint_slot_id = uint32_t(-1);
    uint32_t paint_slot_step = uint32_t(-1);
    bool picker_enabled = true;

protected:
    // The window file named in reports of missing views.
    virtual const char* window_file() const { return nullptr; }
    view_u* find_view(uint32_t id) { return m_views.find(this, id, window_file()); }
    // The slot under the point among count slots from first id by step, or -1.
    int slot_at(uint32_t first_id, uint32_t step, unsigned count, float x, float y);
    // The strip's rectangle from the first slot to the bottom of the last one holds the point.
    bool strip_holds(uint32_t first_id, uint32_t step, unsigned count, float x, float y);
};

// The showroom page: the picker beside the turntable preview 300, with the truck's name in
// view 400, an automatic turn check button 210, background buttons 810, 820, 830 writing
// view 800, and Back 200 (or Escape) to the main menu.
class showroom_hdl_u : public truck_list_hdl_u {
    MV_UNIT_CLASS(showroom_hdl_u, truck_list_hdl_u)
public:
    explicit showroom_hdl_u(unit_system_t* system);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

protected:
    const char* window_file() const override { return "/ui/showroom.vkt"; }

private:
    void show_selected_truck();
    void apply_selected_paint();
    void back_to_main();
};

}  // namespace ui
}  // namespace morva
