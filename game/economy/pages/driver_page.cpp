// driver page: the player and the hired drivers with their money, truck, route and driving log, firing and choosing for a contract
#include "game/economy/pages/driver_page.h"

#include <cmath>
#include <cstring>

#include "game/commands/game_cvars.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/company_page.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "host_api/host_api_binder.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Shows the player and the hired drivers with their figures, vehicles, route and driving log. A
// list selection leads to show_driver, which records the shown item in m_shown, fills the views
// and sets log_day before draw_log; the day buttons change log_day and draw again. draw_log gets
// its markup from driving_log_texts, which works from its arguments without touching the page. The
// slide buttons merely set target_layout, and handler moves the views there over its following
// calls. When another page asked for a driver, choose writes the selection into that page's
// context record and closes this page.
MV_UNIT_DEFINE(driver_hdl_u)

namespace {

// The four log buttons 210 to 213 must stay consecutive, because handle passes their distance from
// the first one to navigate_log.
enum : uint32_t {
    VIEW_DRIVERS = 100,
    VIEW_TRUCK_PICTURE = 110,
    VIEW_TRUCK_NAME = 120,
    VIEW_TRAILER_PICTURE = 130,
    VIEW_TRAILER_NAME = 140,
    VIEW_COMPANY = 150,
    BUTTON_SLIDE_LEFT = 202,
    BUTTON_SLIDE_RIGHT = 203,
    VIEW_LOG_PANEL = 205,
    VIEW_LOG_HEADER = 207,
    VIEW_LOG_TOTALS = 208,
    VIEW_LOG_GRID = 209,
    BUTTON_LOG_FIRST = 210,
    BUTTON_LOG_LAST = 213,
    VIEW_INCOME = 300,
    VIEW_EXPENCES = 305,
    VIEW_SALARY = 310,
    BUTTON_FIRE = 320,
    VIEW_STARS = 325,
    VIEW_QUALITY_FRAME = 326,
    VIEW_AGE_PICTURE = 327,
    VIEW_ID = 400,
    VIEW_AGE = 405,
    VIEW_HEIGHT = 410,
    VIEW_WEIGHT = 415,
    VIEW_ORIGIN = 420,
    BUTTON_CHOOSE = 600,
    VIEW_MAP = 1100,
    VIEW_NO_ROUTE = 1160,
};

// x and width per layout; a width of -1 stays as it is. The page lies right of the
// notebook's menu (232..984): the list and details above, the log below across the page,
// the map at the right; the four day buttons side by side under the log.
struct slide_place_t {
    float x[DRIVER_LAYOUTS];
    float width[DRIVER_LAYOUTS];
};
// Entry i belongs to view DRIVER_FIRST_ANIMATED + i, so the order is tied to the view ids. The log
// entries keep their right edge in each layout: 232 + 752, 616 + 368 and 879 + 105 are 984.
const slide_place_t SLIDE_PLACES[DRIVER_ANIMATED_VIEWS] = {
    {{232, 232, 232}, {0, 263, 263}},       {{232, 495, 758}, {-1, -1, -1}},   {{320, 583, 846}, {-1, -1, -1}},
    {{338, 601, 864}, {-1, -1, -1}},        {{232, 232, 232}, {124, 387, 650}}, {{232, 616, 879}, {752, 368, 105}},
    {{732, 732, 732}, {252, 252, 0}},       {{232, 616, 879}, {752, 368, 105}}, {{232, 616, 879}, {752, 368, 105}},
    {{232, 616, 879}, {752, 368, 105}},     {{242, 505, 768}, {-1, -1, -1}},   {{276, 539, 802}, {-1, -1, -1}},
    {{310, 573, 836}, {-1, -1, -1}},        {{344, 607, 870}, {-1, -1, -1}},
};

// The hour labels over the grid, each centred on its hour's line: 0 to 23, or for the
// 12-hour clock midnight, 1 to 11, noon, 1 to 11. Midnight, the longest, ends at its line
// instead, in the room left of the grid.
const char* const MIDNIGHT_LABEL = "<font @@__fnt_norm@@ scale xscale=0.75 yscale=0.75>@@ui_mid_night@@</font>";
const char* const NOON_LABEL = "<font @@__fnt_norm@@ scale xscale=0.75 yscale=0.75>@@ui_noon@@</font>";
// Half the room a centred label is given: two hours, so that only its neighbours' halves
// are shared.
constexpr uint32_t LABEL_HALF_ROOM = 24;
// How far past its line the midnight label may reach.
constexpr uint32_t MIDNIGHT_OVERHANG = 6;

// The number of rows in the grid and of entries in the hours sums; an event's state is its row.
constexpr uint32_t LOG_STATES = 4;
// 24 hours of this width take 576, so the grid runs from 120 to 696.
constexpr uint32_t HOUR_WIDTH = 24;
constexpr uint32_t GRID_LEFT = 120;
// State s is drawn at 16 + 30 * s, which gives 16, 46, 76 and 106. The totals use the same formula
// to line up with the rows.
constexpr uint32_t ROW_HEIGHT = 30;
constexpr uint32_t ROW_TOP = 16;
constexpr uint32_t LINE_WIDTH = 4;
// The right edge of the totals column and the left of its heading, past the grid's end.
constexpr uint32_t TOTALS_RIGHT = 745;
constexpr uint32_t TOTALS_HEADING = GRID_LEFT + 24 * HOUR_WIDTH + 10;
// The bottom edge of the log panel's area once the panels are placed.
constexpr float LOG_PANEL_AREA_BOTTOM = 989.0f;

// The translation of the key with "$NAME$" as the company's name, shown as written.
void company_message(mstring_t* out, const char* key, const company_u* company)
{
    string_dyn_t<> name;
    // The name goes into markup, so it is escaped before it replaces the placeholder.
    zml_escape(&name, string(notebook_base_hdl_u::company_display_name(company)));
    translate_with(out, key, "$NAME$", name.c_str());
}

}  // namespace

// A quality of 0.5 gives 1 + trunc(2.5) = 3 stars. A quality of 1.0 would give 6 and is held at 5.
int32_t quality_stars(float quality)
{
    const double stars = 1.0 + std::trunc(5.0 * double(quality));
    // The limits are applied while the value is still a double, because converting one outside the
    // integer's range is undefined.
    return stars < 1.0 ? 1 : stars > 5.0 ? 5 : int32_t(stars);
}

// Builds the hour headings, the line through the day and the column of totals. A null day gives
// the heading of day 1, an empty grid and totals of zero.
void driving_log_texts(const driving_log_u* day, uint32_t current_hour, bool clock_24, mstring_t* header,
                       mstring_t* grid, mstring_t* totals)
{
    string_dyn_t<> piece;
    // Days are stored from 0 and shown from 1. The font and nowrap tags opened here are closed by
    // the last piece of the header.
    header->printf("<nowrap><font @@__fnt_norm@@><color value=FF727272><offset vshift=2> Day : %u<ret>",
                   day ? day->day + 1 : 1u);
    for (uint32_t h = 0; h < 24; ++h) {
        string_fixed_t<16> number;
        // On the 12-hour clock 15 becomes 3. Hours 0 and 12 are kept from turning into 0 by the
        // modulo, and their words replace the number there anyway.
        number.printf("%u", clock_24 || h == 0 || h == 12 ? h : h % 12);
        const char* label = clock_24 ? number.c_str() : h == 0 ? MIDNIGHT_LABEL : h == 12 ? NOON_LABEL : number.c_str();
        // Hour 6 has its line at 120 + 6 * 24 = 264, and its label is centred between 240 and 288.
        const uint32_t line = GRID_LEFT + h * HOUR_WIDTH;
        if (!clock_24 && h == 0)
            piece.printf("<offset vshift=2><align hstyle=right right=%u>%s</align><ret>", line + MIDNIGHT_OVERHANG, label);
        else
            piece.printf("<offset hshift=%u vshift=2><align hstyle=center right=%u>%s</align><ret>", line - LABEL_HALF_ROOM,
                         line + LABEL_HALF_ROOM, label);
        header->append(piece);
    }
    piece.printf("<offset hshift=%u vshift=2>@@ui_total_hours@@</font></nowrap>", TOTALS_HEADING);
    header->append(piece);

    grid->printf("<offset hshift=%u><img src=/material/ui/notebook/log_grid.mat>", GRID_LEFT);
    // With the first picture this makes 24, one for each hour. Each is pulled back by 8 over the
    // one before, and the resulting step has to match HOUR_WIDTH or the events drift off the
    // lines.
    for (int i = 0; i < 23; ++i)
        grid->append(string("<offset hshift=-8><img src=/material/ui/notebook/log_grid.mat>"));
    // The renderer's <ret> takes the pen back to the text's start, so the event line's offsets
    // count from the grid's origin; without it the day's first stretch would start where
    // the last grid picture ends.
    grid->append(string("<color value=FFFF0000><ret>"));

    // The events, with an open day closed at the current hour for drawing only.
    struct event_t {
        uint32_t start_hour, state;
    };
    // Hours past the day's grid (from a damaged save) end at its last hour: every hour is
    // one picture of the line.
    array_dyn_t<event_t> events;
    // The test of day in the loop condition covers the null day, and null items are left out.
    for (unsigned i = 0; day && i < day->events.count(); ++i)
        if (const driving_log_item_u* item = day->events.get(i)) {
            events.resize(events.count() + 1);
            events.last().start_hour = item->start_hour < LOG_DAY_HOURS ? item->start_hour : LOG_DAY_HOURS;
            events.last().state = item->state;
        }
    // An unfinished day gets a closing event in the local copy, so the log itself is not altered.
    // If the last event began at 9 and it is now 14, the last stretch is 5 hours long.
    if (events.count() && events.last().start_hour != LOG_DAY_HOURS) {
        // The state is read before the resize, after which last() is the new entry.
        const uint32_t state = events.last().state;
        events.resize(events.count() + 1);
        events.last().start_hour = current_hour < LOG_DAY_HOURS ? current_hour : LOG_DAY_HOURS;
        events.last().state = state;
    }
    double hours[LOG_STATES] = {0, 0, 0, 0};
    // Each event is paired with its successor, so the last one serves as an end alone. Written as
    // i + 1, the test also holds for an empty array, where count - 1 would wrap.
    for (unsigned i = 0; i + 1 < events.count(); ++i) {
        const event_t& e = events[i];
        // A successor that starts earlier, such as a current hour before the last event, gives 0
        // instead of a wrapped unsigned number.
        const uint32_t span = events[i + 1].start_hour > e.start_hour ? events[i + 1].start_hour - e.start_hour : 0;
        // The test keeps a state beyond the four rows from writing past the array; its hours are
        // missing from the totals.
        if (e.state < LOG_STATES)
            hours[e.state] += span;
        // A stretch starting at hour 9 in state 2 begins at x 336 and y 76.
        const uint32_t x = e.start_hour * HOUR_WIDTH + GRID_LEFT;
        const uint32_t y = e.state * ROW_HEIGHT + ROW_TOP;
        // An upright line joins the previous state's row to this one. From state 3 to 1 it starts
        // at y 46 and is 2 * 30 + 4 = 64 high; the added line width makes it cover the lower
        // stroke too. The first event has no predecessor and gets none.
        if (i > 0) {
            const uint32_t before = events[i - 1].state;
            const uint32_t low = before < e.state ? before : e.state;
            const uint32_t change = before < e.state ? e.state - before : before - e.state;
            piece.printf("<offset hshift=%u vshift=%u><img src=/material/ui/white.mat width=%u height=%u><ret>", x - 1,
                         low * ROW_HEIGHT + ROW_TOP, LINE_WIDTH, change * ROW_HEIGHT + LINE_WIDTH);
            grid->append(piece);
        }
        piece.printf("<offset hshift=%u vshift=%u>", x, y);
        grid->append(piece);
        for (uint32_t h = 0; h < span; ++h) {
            piece.printf("<img src=/material/ui/white.mat height=%u width=%u>", LINE_WIDTH, HOUR_WIDTH);
            grid->append(piece);
        }
        grid->append(string("<ret>"));
    }

    totals->copy(string("<font @@__fnt_norm@@><color value=FF727272>"));
    double sum = 0.0;
    for (uint32_t s = 0; s < LOG_STATES; ++s) {
        piece.printf("<ret><offset vshift=%u><align hstyle=right right=%u>%.02f</align>", ROW_TOP + ROW_HEIGHT * s,
                     TOTALS_RIGHT, hours[s]);
        totals->append(piece);
        sum += hours[s];
    }
    // The sum is of the hours counted above, so a day still running adds up to less than 24.
    piece.printf("</font><ret><align hstyle=right right=%u>%.02f</align></font></nowrap>", TOTALS_RIGHT, sum);
    totals->append(piece);
}

driver_hdl_u::driver_hdl_u(unit_system_t* system) : map_page_hdl_u(system, VIEW_MAP, true) {}

void driver_hdl_u::on_wcreate()
{
    map_page_hdl_u::on_wcreate();
    for (uint32_t id = 200; id <= 203; ++id)
        show_view(id, false);
    // Equal values mean the page is at rest, so handler leaves the views alone and the slide
    // buttons are accepted.
    layout = target_layout = 0;
    place_views(1.0f);
}

void driver_hdl_u::handler()
{
    map_page_hdl_u::handler();
    // Outside a slide nothing is placed, and slide_time stays at 0 for the next one.
    if (target_layout == layout)
        return;
    // Without the host's timer function the step is 0 and the slide stands still.
    slide_time += sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
    const float p = slide_time * DRIVER_SLIDE_RATE;
    if (p < 1.0f) {
        place_views(p);
        return;
    }
    // p may have passed 1, so the end is placed with exactly 1. Setting layout to the target then
    // ends the slide.
    place_views(1.0f);
    layout = target_layout;
    slide_time = 0.0f;
}

// Places the animated views for progress p from layout to target_layout, where 1 is the end
// position. Callers keep p from going above 1.
void driver_hdl_u::place_views(float p)
{
    // The curve starts and ends gently. For p = 0.25, s is 0.15625, so a view going from x 232 to
    // 495 stands at 273.
    const double s = 3.0 * p * p - 2.0 * p * p * p;
    // A layout outside the table falls back to 0, which keeps the indexing below within
    // SLIDE_PLACES.
    const uint32_t from = layout < DRIVER_LAYOUTS ? layout : 0;
    const uint32_t to = target_layout < DRIVER_LAYOUTS ? target_layout : 0;
    for (uint32_t i = 0; i < DRIVER_ANIMATED_VIEWS; ++i) {
        view_u* view = page_view(DRIVER_FIRST_ANIMATED + i);
        if (!view)
            continue;
        const slide_place_t& place = SLIDE_PLACES[i];
        ui_rect_t r = view->get_coords();
        float width = r.right - r.left;
        // A negative target width leaves the view's present width in place, so it is just moved.
        if (place.width[to] >= 0.0f) {
            const double w = std::trunc((1.0 - s) * place.width[from] + s * place.width[to]);
            // A view whose target width is 0 collapses at the first step instead of shrinking
            // along the way.
            width = place.width[to] == 0.0f ? 0.0f : w < 0.0 ? 0.0f : float(w);
        }
        r.left = float(std::trunc((1.0 - s) * place.x[from] + s * place.x[to]));
        // The right edge follows from the truncated left one, so rounding does not change the
        // width.
        r.right = r.left + width;
        view->set_coords(r, true);
    }
    if (view_u* log_panel = page_view(VIEW_LOG_PANEL)) {
        // If the panel has no area of its own yet, its coordinates serve as one; in both cases
        // just the bottom edge is replaced.
        ui_rect_t r = log_panel->has_area_set() ? log_panel->get_area() : log_panel->get_coords();
        r.bottom = LOG_PANEL_AREA_BOTTOM;
        log_panel->set_area(r, true);
    }
}

void driver_hdl_u::on_wshow()
{
    map_page_hdl_u::on_wshow();
    if (!get_economy())
        return;
    // m_shown may be left from an earlier showing. With the flag cleared shown_log returns null,
    // and draw_log puts up an empty day until the list's selection fills the page.
    m_has_shown = false;
    draw_log();
    fill_driver_list();
    // Choosing makes sense when another page opened this one, which the caller's name tells.
    if (notebook_hdl_u* notebook = get_notebook_handler())
        show_view(BUTTON_CHOOSE, *notebook->caller_page_name() != '\0');
}

bool driver_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (map_page_hdl_u::handle(view, code, param))
        return true;
    if (!get_economy())
        return false;
    const uint32_t id = view ? view->id : 0;
    if (code == act_item_selected && id == VIEW_DRIVERS && param) {
        // The value is the item's data, either PLAYER_ITEM or an index into the player's drivers,
        // and not the position in the list.
        show_driver(uint32_t(static_cast<const list_item_param_t*>(param)->value));
        return true;
    }
    if (code == act_activated && view) {
        // A press during a slide is taken but has no effect. place_views needs origin and target
        // to stay fixed until the end, or the views would jump.
        const bool at_rest = target_layout == layout;
        if (id == BUTTON_SLIDE_LEFT) {
            if (at_rest && layout > 0)
                target_layout = layout - 1;
        } else if (id == BUTTON_SLIDE_RIGHT) {
            if (at_rest && layout < DRIVER_LAYOUTS - 1)
                target_layout = layout + 1;
        } else if (id >= BUTTON_LOG_FIRST && id <= BUTTON_LOG_LAST) {
            navigate_log(id - BUTTON_LOG_FIRST);
        } else if (id == BUTTON_FIRE) {
            fire();
        } else if (id == BUTTON_CHOOSE) {
            choose();
        } else {
            return false;
        }
        return true;
    }
    if (code == act_key_down)
        list_arrow_keys(VIEW_DRIVERS, param);
    return false;
}

void driver_hdl_u::fill_driver_list()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_DRIVERS);
    if (!player || !list)
        return;
    list->clear();
    list_item_t item;
    item.fields = LIST_ZML | LIST_DATA;
    zml_escape(&item.zml, player->name);
    // This marker sets the player apart from the drivers, whose items carry their index.
    item.data = PLAYER_ITEM;
    list->add_item(item, unsigned(-1));
    for (unsigned i = 0; i < player->drivers.count(); ++i) {
        const driver_u* driver = player->drivers.get(i);
        if (!driver)
            continue;
        string_dyn_t<> name;
        zml_escape(&name, driver->name);
        // The zeros are a fixed prefix and not padding: id 7 appears as #007 and id 12 as #0012.
        item.zml.printf("%s<align hstyle=right right=-5>#00%d</align>", name.c_str(), int32_t(driver->id));
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    // The list is not sorted, so item 0 is the player.
    list->select(0, true);
}

// Null has two meanings here: with *player true the player is selected, with false there is no
// usable selection. Callers must look at both.
driver_u* driver_hdl_u::selected_driver(bool* player)
{
    *player = false;
    list_u* list = page_list(VIEW_DRIVERS);
    economy_u* economy = get_economy();
    if (!list || list->selected < 0 || unsigned(list->selected) >= list->count() || !economy || !economy->player)
        return nullptr;
    const uint32_t data = list->item_data[unsigned(list->selected)];
    *player = data == PLAYER_ITEM;
    const owner_array_t<driver_u>& drivers = economy->player->drivers;
    return !*player && data < drivers.count() ? drivers.get(data) : nullptr;
}

// Returns the live log of the item last shown, found anew through m_shown on each call. It is null
// before anything is shown or when the index no longer fits.
const owner_array_t<driving_log_u>* driver_hdl_u::shown_log()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    if (!player || !m_has_shown)
        return nullptr;
    if (m_shown == PLAYER_ITEM)
        return &player->driving_log;
    const driver_u* driver = m_shown < player->drivers.count() ? player->drivers.get(m_shown) : nullptr;
    return driver ? &driver->driving_log : nullptr;
}

void driver_hdl_u::show_vehicles(const vehicle_u* truck, const vehicle_u* trailer)
{
    const vehicle_u* vehicles[2] = {truck, trailer};
    const uint32_t pictures[2] = {VIEW_TRUCK_PICTURE, VIEW_TRAILER_PICTURE};
    const uint32_t names[2] = {VIEW_TRUCK_NAME, VIEW_TRAILER_NAME};
    for (int v = 0; v < 2; ++v) {
        string_dyn_t<> text;
        if (vehicles[v]) {
            vehicle_picture_text(&text, vehicles[v], v == 1);
            set_view_text(pictures[v], text.c_str());
            zml_escape(&text, string(vehicle_definition_name(vehicles[v])));
            set_view_text(names[v], text.c_str());
        } else {
            // The name view stays visible and says that there is none, while the picture is hidden
            // below.
            set_view_text(names[v], "@@ui_na@@");
        }
        show_view(pictures[v], vehicles[v] != nullptr);
    }
}

void driver_hdl_u::show_driver(uint32_t data)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    if (!player)
        return;
    const bool is_player = data == PLAYER_ITEM;
    driver_u* driver = !is_player && data < player->drivers.count() ? player->drivers.get(data) : nullptr;
    // An index that does not fit leaves the page as it was, m_shown included.
    if (!is_player && !driver)
        return;
    // Both fields must be set before draw_log is called, because it finds the log through them.
    m_shown = data;
    m_has_shown = true;
    map_pins_u* map = pins.get();
    // A driver's truck, trailer and company are taken from the contract, so without one these
    // views show that there are none.
    const contract_u* contract = driver ? economy->find_contract_by_driver(driver) : nullptr;
    if (map) {
        map->set_origin_text("");
        map->set_destination_text("");
    }
    // A route needs a contract and both cities; otherwise the map shows the parked state and the
    // "no route" view appears.
    const bool route = contract && driver->source_city && driver->target_city;
    show_view(VIEW_NO_ROUTE, !route);
    if (map && route)
        map->show_route(driver->source_city, driver->target_city, driver_route_fraction(*driver));
    else if (map)
        map->set_parked_text("");

    if (is_player) {
        for (uint32_t id : {VIEW_ID, VIEW_AGE, VIEW_HEIGHT, VIEW_WEIGHT, VIEW_ORIGIN, VIEW_INCOME, VIEW_EXPENCES,
                            VIEW_SALARY, VIEW_COMPANY})
            set_view_text(id, "@@ui_na@@");
        for (uint32_t id : {BUTTON_FIRE, VIEW_STARS, VIEW_QUALITY_FRAME, VIEW_AGE_PICTURE})
            show_view(id, false);
        // The player's truck comes from the assignment and not from a contract, and no trailer is
        // shown.
        show_vehicles(player->assigned_truck.get(), nullptr);
        // Each newly shown person starts at the current day of their own log. log_day has to be
        // set before the drawing, which reads it.
        log_day = player->current_log_idx;
        draw_log();
        return;
    }
    string_dyn_t<> text;
    money_text(&text, driver->total_income);
    set_view_text(VIEW_INCOME, text.c_str());
    money_text(&text, driver->total_expences);
    set_view_text(VIEW_EXPENCES, text.c_str());
    money_text(&text, driver->salary);
    set_view_text(VIEW_SALARY, text.c_str());
    text.printf("00%u", driver->id);
    set_view_text(VIEW_ID, text.c_str());
    text.printf("%u", driver->age);
    set_view_text(VIEW_AGE, text.c_str());
    const uint32_t personal[3] = {VIEW_HEIGHT, VIEW_WEIGHT, VIEW_ORIGIN};
    const string_dyn_t<>* values[3] = {&driver->height, &driver->weight, &driver->origin};
    for (int i = 0; i < 3; ++i) {
        zml_escape(&text, *values[i]);
        set_view_text(personal[i], text.c_str());
    }
    show_vehicles(contract ? contract->truck.get() : nullptr, contract ? contract->trailer.get() : nullptr);
    // This removes the previous driver's company, as the text below is written only if one is
    // found.
    set_view_text(VIEW_COMPANY, " ");
    if (const company_u* company = find_company_by_contract(contract)) {
        zml_escape(&text, string(notebook_base_hdl_u::company_display_name(company)));
        set_view_text(VIEW_COMPANY, text.c_str());
    }
    log_day = driver->current_log_idx;
    draw_log();
    text.printf("%d", quality_stars(driver->quality));
    set_view_text(VIEW_STARS, text.c_str());
    text.printf("%u", driver_age_band(driver->age));
    set_view_text(VIEW_AGE_PICTURE, text.c_str());
    // Showing the player hides these four views, so they are brought back for a driver.
    for (uint32_t id : {VIEW_STARS, VIEW_AGE_PICTURE, VIEW_QUALITY_FRAME, BUTTON_FIRE})
        show_view(id, true);
}

// Moves to the first day (0), one back (1), one forward (2) or the last (3). At either end the day
// stays and is simply drawn again.
void driver_hdl_u::navigate_log(uint32_t how)
{
    const owner_array_t<driving_log_u>* log = shown_log();
    // An absent log counts as empty. The steps below test count before using count - 1, which
    // would wrap at 0.
    const uint32_t count = log ? log->count() : 0;
    if (how == 0)
        log_day = 0;
    else if (how == 1 && log_day > 0 && log_day != 0xFFFFFFFFu)
        --log_day;
    else if (how == 2 && count && log_day < count - 1)
        ++log_day;
    else if (how == 3)
        log_day = count ? count - 1 : 0;
    draw_log();
}

void driver_hdl_u::draw_log()
{
    const owner_array_t<driving_log_u>* log = shown_log();
    // A log_day past the log gives a null day, which is drawn as an empty grid.
    const driving_log_u* day = log && log_day < log->count() ? log->get(log_day) : nullptr;
    economy_u* economy = get_economy();
    string_dyn_t<> header, grid, totals;
    // The setting is compared as text, so anything other than "0" selects the 24-hour clock.
    driving_log_texts(day, economy ? economy->hour() : 0, strcmp(game_vars::g_clock_24.get_text(), "0") != 0,
                      &header, &grid, &totals);
    set_view_text(VIEW_LOG_HEADER, header.c_str());
    set_view_text(VIEW_LOG_GRID, grid.c_str());
    set_view_text(VIEW_LOG_TOTALS, totals.c_str());
}

void driver_hdl_u::fire()
{
    economy_u* economy = get_economy();
    bool player = false;
    driver_u* driver = selected_driver(&player);
    if (!economy || !driver || !economy->player)
        return;
    // A driver still bound to a company is not fired, since the contract would go on referring to
    // them. The warning names the company.
    if (const company_u* company = economy->find_company_by_driver(driver)) {
        string_dyn_t<> text;
        company_message(&text, "@@ui_err_driver_fire@@", company);
        notebook_base_hdl_u::show_warning(text.c_str());
        return;
    }
    economy->player->fire_driver(driver);
    // m_shown is an index into the list that has just changed, so it is invalidated before the log
    // is drawn. Refilling the list then selects the player.
    m_has_shown = false;
    draw_log();
    fill_driver_list();
}

void driver_hdl_u::choose()
{
    economy_u* economy = get_economy();
    if (!economy)
        return;
    bool player = false;
    driver_u* driver = selected_driver(&player);
    if (!driver && !player)
        return;
    // The text doubles as the result: if it is still empty at the end, nothing stands against
    // closing the page.
    string_dyn_t<> text;
    notebook_hdl_u* notebook = get_notebook_handler();
    if (player) {
        text.copy(string("@@ui_you_cannot_be_assigned@@"));
    } else if (notebook && notebook->has_context() && notebook->top_context().kind == CONTEXT_DRIVER) {
        // This is a reference, so the driver is written into the stack's own record, where the
        // company page finds it.
        page_context_t& record = notebook->top_context();
        record.second.set(driver);
        // A driver who already has a company is taken out of the record again. The page stays open
        // after the warning, and the record waits for another choice.
        if (const company_u* company = economy->find_company_by_driver(driver)) {
            company_message(&text, "@@ui_err_driver_assigned@@", company);
            record.second.clear();
        }
    }
    // Closing leads back to the calling page, where the company page's on_wshow applies the record
    // and pops it.
    if (text.length())
        notebook_base_hdl_u::show_warning(text.c_str());
    else if (notebook)
        notebook->close_page();
}

}  // namespace ui
}  // namespace morva
