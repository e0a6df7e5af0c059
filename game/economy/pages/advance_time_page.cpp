// advance time page: skipping game time by whole hours, at a hotel for a nightly rate with a driver met there
#include "game/economy/pages/advance_time_page.h"

#include <cstring>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/page_places.h"
#include "game/management/item/node_item.h"
#include "game/management/item/registrable_item.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_common.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(advance_time_hdl_u)

namespace {

enum : uint32_t {
    VIEW_HOURS = 100,
    VIEW_RATE = 110,
    VIEW_OFFER = 120,
    VIEW_OFFER_TEXT = 130,
    VIEW_OFFER_STARS = 135,
    BUTTON_ADVANCE = 200,
    BUTTON_HIRE = 210,
};

constexpr int32_t HOURS_MIN = 1;
constexpr int32_t HOURS_MAX = 24;
constexpr int32_t HOURS_START = 8;
constexpr uint32_t RATE_SEED = 4357;

}  // namespace

uint32_t hotel_rate_for(const float* node0_x)
{
    random_mt_t rng(RATE_SEED);
    if (node0_x) {
        // The truncated coordinate as a signed value, its bits taken as the seed: a
        // negative coordinate converted straight to unsigned would be undefined.
        const float x = *node0_x;
        const int32_t whole = x >= 2147483647.0f ? INT32_MAX : x <= -2147483648.0f ? INT32_MIN : int32_t(x);
        rng.seed(uint32_t(whole));
    }
    const uint32_t r = rng.rand_u(100);
    return ((r + 50) / 10) * 10 - 1;
}

void advance_time_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    view_u* view = page_view(VIEW_HOURS);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &slider_u::unit_descriptor)) {
        slider_u* slider = static_cast<slider_u*>(view);
        slider->min = HOURS_MIN;
        slider->max = HOURS_MAX;
        slider->set_value(HOURS_START, false);
    }
    label_advance_button(HOURS_START);
}

bool advance_time_hdl_u::hotel_mode()
{
    notebook_hdl_u* notebook = get_notebook_handler();
    return notebook && strcmp(notebook->title_text().c_str(), "@@ui_hotel@@") == 0;
}

void advance_time_hdl_u::on_wshow()
{
    economy_u* economy = get_economy();
    driver_u* offered = nullptr;
    if (hotel_mode()) {
        if (notebook_hdl_u* notebook = get_notebook_handler())
            notebook->set_close_label("@@ui_close@@");
        if (economy && economy->difficulty_level != 0 && economy->player)
            offered = economy->player->get_prepared_driver();
        const registrable_item_u* hotel = find_services_place();
        const node_item_u* node = hotel ? hotel->get_node(0) : nullptr;
        hotel_rate = hotel_rate_for(node ? &node->position.x : nullptr);
        string_fixed_t<64> money;
        money_text(&money, hotel_rate);
        string_dyn_t<> text;
        translate_with(&text, "@@ui_hotel_rate@@", "$PRICE$", money.c_str());
        set_view_text(VIEW_RATE, text.c_str());
        show_view(VIEW_RATE, true);
        hotel_hours = HOTEL_NOT_CHARGED;
    } else {
        show_view(VIEW_RATE, false);
    }

    show_view(VIEW_OFFER, offered != nullptr);
    if (offered) {
        string_fixed_t<64> salary;
        money_text(&salary, offered->salary);
        string_dyn_t<> with_name, text;
        translate_with(&with_name, "@@ui_driver_met_hire@@", "$DRIVER$", offered->name.c_str());
        with_name.replace(&text, string("$SALARY$"), salary);
        set_view_text(VIEW_OFFER_TEXT, text.c_str());
        int32_t stars = 1 + int32_t(5.0f * offered->quality);
        stars = stars < 1 ? 1 : stars > 5 ? 5 : stars;
        string_fixed_t<16> count;
        count.printf("%d", int(stars));
        set_view_text(VIEW_OFFER_STARS, count.c_str());
    }
    notebook_base_hdl_u::on_wshow();
}

bool advance_time_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_activated) {
        switch (view->id) {
        case VIEW_HOURS: label_advance_button(slider_hours()); return true;
        case BUTTON_ADVANCE: advance(); return true;
        case BUTTON_HIRE: hire(); return true;
        default: break;
        }
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

int32_t advance_time_hdl_u::slider_hours()
{
    view_u* view = page_view(VIEW_HOURS);
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &slider_u::unit_descriptor))
        return static_cast<slider_u*>(view)->get_value();
    return HOURS_START;
}

void advance_time_hdl_u::label_advance_button(int32_t hours)
{
    string_fixed_t<64> label;
    label.printf("@@ui_advance_hours@@: %d", int(hours));
    set_button_label(BUTTON_ADVANCE, label.c_str());
}

void advance_time_hdl_u::advance()
{
    economy_u* economy = get_economy();
    if (!economy)
        return;
    const int32_t hours = slider_hours();
    const uint32_t whole = hours > 0 ? uint32_t(hours) : 0;
    const bool hotel = hotel_mode();
    if (hotel) {
        bank_u* bank = economy->bank.get();
        if (hotel_hours == HOTEL_NOT_CHARGED) {
            if (bank)
                bank->withdraw(hotel_rate);
            hotel_hours = 0;
        }
        hotel_hours += whole;
        if (hotel_hours > HOTEL_NIGHT_HOURS) {
            hotel_hours -= HOTEL_NIGHT_HOURS;
            if (bank)
                bank->withdraw(hotel_rate);
        }
    }
    economy->advance_time(whole * MINUTES_PER_HOUR, hotel ? TIME_SLEEPING : TIME_RESTING);
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
}

void advance_time_hdl_u::hire()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    if (!player)
        return;
    owner_ptr_ret_t<driver_u> driver = player->take_prepared_driver();
    if (!driver.get() || !driver.get()->is_alive())
        return;
    show_view(VIEW_OFFER, false);
    player->hire_driver(static_cast<owner_ptr_ret_t<driver_u>&&>(driver));
}

}  // namespace ui
}  // namespace morva
