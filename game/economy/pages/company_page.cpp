// company page: the map's companies, their cargos and cities, and the contract table where drivers, trucks and trailers are bound
#include "game/economy/pages/company_page.h"

#include <algorithm>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/economy_units.h"
#include "game/management/item/item_data.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Runs the notebook page that binds drivers, trucks and trailers to a company's contracts.
// Selecting a list item sets company_index through fill_cargo_lists; the table, counters and city
// labels are then drawn from that index, first_row and selected_slot. Both of those count contract
// slots rather than table rows, so a row's slot is first_row plus its row number. A choice is made
// on another page: choose pushes a context record holding this page's position, and on_wshow later
// applies the filled record and pops it. Changes go straight into the economy's contracts, and
// draw_table has to run after them.
MV_UNIT_DEFINE(company_hdl_u)

namespace {

// The ids from 200 to 340 are bases of blocks of ten to which the table row is added, so 283 is
// the truck choice of row 3. handle depends on this spacing and on the order of the button blocks.
enum : uint32_t {
    VIEW_COMPANIES = 100,
    VIEW_OUT_CARGO = 110,
    VIEW_IN_CARGO = 120,
    BUTTON_UP = 130,
    BUTTON_DOWN = 140,
    VIEW_ROW = 200,
    VIEW_DRIVER_PICTURE = 210,
    VIEW_TRUCK_PICTURE = 220,
    VIEW_TRAILER_PICTURE = 230,
    VIEW_DRIVER_NAME = 240,
    VIEW_TRUCK_NAME = 250,
    VIEW_TRAILER_NAME = 260,
    BUTTON_CHOOSE_DRIVER = 270,
    BUTTON_CHOOSE_TRUCK = 280,
    BUTTON_CHOOSE_TRAILER = 290,
    BUTTON_REMOVE_DRIVER = 300,
    BUTTON_REMOVE_TRUCK = 310,
    BUTTON_REMOVE_TRAILER = 320,
    BUTTON_ADD = 330,
    BUTTON_CANCEL = 340,
    VIEW_DELIVERED = 400,
    VIEW_CONTRACTS = 405,
    VIEW_CAPACITY = 410,
    VIEW_MAP = 1000,
    VIEW_LABEL_TEXT = 1010,
    VIEW_CITY_LABEL = 1100,
};

constexpr uint32_t ROWS = 4;
constexpr int32_t LABEL_LAYER = 5;
constexpr float LABEL_SIZE = 16.0f;
// NO_SLOT masked with this becomes 0xFFFF, which apply_context then finds to lie past the
// contracts.
constexpr uint32_t SLOT_BITS = 0xFFFFu;
const char* const WRONG_SLOT = "Wrong contract index passed to remove_item !";

// The contract slots the table scrolls over: max(contract count, capacity), in 64 bits so
// that fewer than four slots leave the down button inactive.
int64_t slot_count(const company_u* company)
{
    // Contracts beyond the capacity stay reachable: 5 contracts with a capacity of 3 give 5 slots,
    // 2 contracts with a capacity of 6 give 6.
    return std::max<int64_t>(company->contracts.count(), company->rating_level());
}

// "!" when a contract lacks a driver or a truck or has a worn-out truck, "$" while more
// contracts are allowed, "@" for a company without capacity that was delivered to.
char company_marker(const company_u* company)
{
    const uint32_t capacity = company->rating_level();
    // This return comes before the contracts are looked at, so a company without capacity gets no
    // "!" even if a contract of its own is incomplete.
    if (capacity == 0)
        return company->cargos_delivered ? '@' : ' ';
    // A missing trailer does not raise the marker. Because the loop runs before the capacity test,
    // "!" wins over "$" when both would apply.
    for (unsigned i = 0; i < company->contracts.count(); ++i) {
        const contract_u* contract = company->contracts.get(i);
        const vehicle_u* truck = contract ? contract->truck.get() : nullptr;
        if (contract && (!contract->driver.get() || !truck || !truck->is_usable()))
            return '!';
    }
    return company->contracts.count() < capacity ? '$' : ' ';
}

// The trailer's definition carries none of the company's cargos: warned, never refused.
void test_trailer(const company_u* company, const vehicle_u* trailer)
{
    const trailer_vehicle_data_u* definition =
        trailer ? economy_unit_as<trailer_vehicle_data_u>(trailer->permanent_vehicle_data.get()) : nullptr;
    const company_permanent_u* cargos = company ? company->permanent_data.get() : nullptr;
    // Without both definitions there is nothing to compare, and no warning is shown.
    if (!definition || !cargos)
        return;
    // One match in either cargo list ends the function. A trailer whose definition lists no
    // suitable cargos therefore ends at the warning.
    for (unsigned s = 0; s < definition->suitable_cargos.count(); ++s) {
        for (const ref_array_t<cargo_permanent_u>* list : {&cargos->in_cargo, &cargos->out_cargo})
            for (unsigned i = 0; i < list->count(); ++i)
                if (const cargo_permanent_u* cargo = list->get(i))
                    if (cargo->get_name_suffix() == definition->suitable_cargos[s])
                        return;
    }
    notebook_base_hdl_u::show_warning("@@ui_unable_use_trailer@@");
}

}  // namespace

// Slot 2, first row 1 and company 5 pack to 0x0000000500010002. apply_context takes the value
// apart with the same shifts, so the two must change together.
uint64_t pack_company_position(uint32_t slot, uint32_t first_row, uint32_t company)
{
    // The fields are widened before they are shifted, because shifting a 32-bit value by 32 is
    // undefined.
    return uint64_t(slot & SLOT_BITS) | (uint64_t(first_row & SLOT_BITS) << 16) | (uint64_t(company) << 32);
}

// The look is part of a trailer's text but not of a truck's, so two trucks with the same preview
// get the same text.
void vehicle_picture_text(mstring_t* out, const vehicle_u* vehicle, bool trailer)
{
    const base_vehicle_data_u* definition =
        vehicle ? economy_unit_as<base_vehicle_data_u>(vehicle->permanent_vehicle_data.get()) : nullptr;
    if (!definition) {
        out->copy(string(""));
        return;
    }
    if (!trailer) {
        out->printf("truck|%s", definition->preview.c_str());
        return;
    }
    string_dyn_t<> look;
    token_to_string(&look, vehicle->look);
    out->printf("trailer|%s_%s", definition->preview.c_str(), look.c_str());
}

// The pointer leads into the definition's own name, so it must not be kept beyond the definition.
// The callers here escape it into their own text at once.
const char* vehicle_definition_name(const vehicle_u* vehicle)
{
    const base_vehicle_data_u* definition =
        vehicle ? economy_unit_as<base_vehicle_data_u>(vehicle->permanent_vehicle_data.get()) : nullptr;
    return definition ? definition->name.c_str() : "";
}

company_hdl_u::company_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system) {}

// The company is looked up anew on each call instead of being kept as a pointer, so an index past
// the list gives null. Callers must test for that.
company_u* company_hdl_u::selected_company() const
{
    economy_u* economy = get_economy();
    return economy && company_index < economy->companies.count() ? economy->companies.get(company_index) : nullptr;
}

void company_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    if (!get_economy())
        return;
    // The list has to be filled before a record is applied, since apply_context searches it for
    // the record's company.
    fill_company_list();
    notebook_hdl_u* notebook = get_notebook_handler();
    if (!notebook || !notebook->has_context())
        return;
    // This is a copy, so apply_context does not work on the stack's own entry.
    const page_context_t record = notebook->top_context();
    // Records of other kinds stay on the stack. One of these three is popped even if apply_context
    // finds no contract for it, so it is not applied again at the next showing.
    if (record.kind == CONTEXT_TRUCK || record.kind == CONTEXT_TRAILER || record.kind == CONTEXT_DRIVER) {
        apply_context(record);
        notebook->pop_context();
    }
}

bool company_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (notebook_base_hdl_u::handle(view, code, param))
        return true;
    if (!get_economy())
        return false;
    // An action without a view gets id 0, which matches none of the page's ids.
    const uint32_t id = view ? view->id : 0;
    if (code == act_activated && view) {
        // The last digit is the row. The scroll buttons 130 and 140 would give row 0 as well, so
        // they are tested by their whole id first.
        const uint32_t row = id % 10;
        const uint32_t slot = first_row + row;
        // After the range test the blocks are tried from the highest down, so each needs a lower
        // bound alone. Id 312 is row 2 and (312 - 300) / 10 = 1, the truck of slot first_row + 2.
        // Last digits 4 to 9 and ids outside 270 to 343 are left unhandled. The choose buttons
        // pass no slot: choose uses selected_slot, which a mouse press on a row sets.
        if (id == BUTTON_UP || id == BUTTON_DOWN)
            scroll(id == BUTTON_UP);
        else if (row >= ROWS || id < BUTTON_CHOOSE_DRIVER || id >= BUTTON_CANCEL + ROWS)
            return false;
        else if (id >= BUTTON_CANCEL)
            cancel_contract(slot);
        else if (id >= BUTTON_ADD)
            add_contract();
        else if (id >= BUTTON_REMOVE_DRIVER)
            remove_member(slot, (id - BUTTON_REMOVE_DRIVER) / 10);
        else
            choose(id >= BUTTON_CHOOSE_TRAILER ? CONTEXT_TRAILER
                   : id >= BUTTON_CHOOSE_TRUCK ? CONTEXT_TRUCK
                                                : CONTEXT_DRIVER);
        return true;
    }
    if (code == act_item_selected && id == VIEW_COMPANIES && param) {
        // The old slot and scroll position belong to the previous company and must be reset before
        // show_company, because draw_table reads both.
        first_row = 0;
        selected_slot = NO_SLOT;
        show_company(uint32_t(static_cast<const list_item_param_t*>(param)->value));
        return false;
    }
    if (code == act_mouse_down && param) {
        const int32_t slot = row_under(param->x, param->y);
        // A row without a contract can be selected too, as row_under does not compare with the
        // contract count. The redraw moves the row highlight and the remove and cancel buttons.
        if (slot >= 0 && uint32_t(slot) != selected_slot) {
            selected_slot = uint32_t(slot);
            draw_table();
        }
        return false;
    }
    if ((code == act_wheel_up || code == act_wheel_down) && param) {
        view_u* top = page_view(VIEW_ROW);
        view_u* bottom = page_view(VIEW_ROW + ROWS - 1);
        if (!top || !bottom)
            return false;
        // The wheel scrolls while the pointer is over the table, whose rectangle runs from the top
        // of the first row to the bottom of the last.
        const ui_rect_t rows{top->coords_l, top->coords_r, top->coords_t, bottom->coords_b};
        if (!rect_contains_point(rows, param->x, param->y))
            return false;
        scroll(code == act_wheel_up);
        return true;
    }
    // The city labels have the highest ids of the page, so one lower bound is enough here. Id 1103
    // belongs to m_label_texts[3].
    if ((code == act_mouse_enter || code == act_mouse_leave) && id >= VIEW_CITY_LABEL) {
        const uint32_t label = id - VIEW_CITY_LABEL;
        // The count test keeps an id past the labels from indexing the texts. Leaving a label
        // clears the text view.
        const bool enter = code == act_mouse_enter && label < m_label_texts.count();
        set_view_text(VIEW_LABEL_TEXT, enter ? m_label_texts[label].c_str() : "");
        return false;
    }
    // The arrow keys move the company list, yet the action is still reported as unhandled.
    if (code == act_key_down)
        list_arrow_keys(VIEW_COMPANIES, param);
    return false;
}

int32_t company_hdl_u::row_under(float x, float y)
{
    for (uint32_t r = 0; r < ROWS; ++r) {
        view_u* row = page_view(VIEW_ROW + r);
        // The result includes the scroll position: with first_row 2, the second row gives slot 3.
        if (row && rect_contains_point(row->get_coords(), x, y))
            return int32_t(first_row + r);
    }
    return -1;
}

void company_hdl_u::fill_company_list()
{
    economy_u* economy = get_economy();
    list_u* list = page_list(VIEW_COMPANIES);
    if (!economy || !list)
        return;
    list->clear();
    for (unsigned i = 0; i < economy->companies.count(); ++i) {
        const company_u* company = economy->companies.get(i);
        // Skipped entries make list positions differ from company indices, which is why each item
        // carries its index as data.
        if (!company)
            continue;
        string_dyn_t<> name;
        // The item text is markup, so characters of the name that have a meaning there must be
        // escaped.
        zml_escape(&name, string(notebook_base_hdl_u::company_display_name(company)));
        const char marker = company_marker(company);
        list_item_t item;
        item.fields = LIST_ZML | LIST_DATA;
        if (company->contracts.count() > 0)
            item.zml.printf("%s (%u)<align hstyle=right right=-10>%c</align>", name.c_str(),
                            company->contracts.count(), marker);
        else
            item.zml.printf("%s<align hstyle=right right=-10>%c</align>", name.c_str(), marker);
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    // Sorting moves the items, so the current company is searched for afterwards and by its data,
    // not by position.
    list->sort_items(nullptr);
    list_find_t key;
    key.field = LIST_DATA;
    key.value = company_index;
    const int32_t found = list->find_item(key, 0);
    if (found >= 0)
        list->select(unsigned(found), true);
    // Refilling always returns the table to its top with nothing selected. A position that should
    // survive has to be set again afterwards, as apply_context does.
    first_row = 0;
    selected_slot = NO_SLOT;
}

void company_hdl_u::fill_cargo_lists(uint32_t index)
{
    economy_u* economy = get_economy();
    if (!economy || index >= economy->companies.count())
        return;
    const company_u* company = economy->companies.get(index);
    const company_permanent_u* definition = company ? company->permanent_data.get() : nullptr;
    list_u* lists[2] = {page_list(VIEW_IN_CARGO), page_list(VIEW_OUT_CARGO)};
    for (int side = 0; side < 2; ++side) {
        list_u* list = lists[side];
        if (!list)
            continue;
        list->clear();
        // Side 0 is the incoming cargo, matching the order of lists. Without a definition the
        // pointer is null and the loop does not run, which leaves the lists empty.
        const ref_array_t<cargo_permanent_u>* cargos =
            definition ? (side == 0 ? &definition->in_cargo : &definition->out_cargo) : nullptr;
        for (unsigned i = 0; cargos && i < cargos->count(); ++i) {
            const cargo_permanent_u* cargo = cargos->get(i);
            if (!cargo)
                continue;
            list_item_t item;
            item.fields = LIST_ZML;
            zml_escape(&item.zml, cargo->name);
            list->add_item(item, unsigned(-1));
        }
        list->sort_items(nullptr);
    }
    // From here on selected_company returns the new company. This is where a selection takes
    // effect, although the method looks like a mere filling of lists.
    company_index = index;
}

void company_hdl_u::show_company(uint32_t index)
{
    economy_u* economy = get_economy();
    if (!economy || index >= economy->companies.count())
        return;
    // This call must come first: it sets company_index, and the two calls after it draw whatever
    // company that index gives.
    fill_cargo_lists(index);
    draw_table();
    place_city_labels();
}

void company_hdl_u::show_counters()
{
    const company_u* company = selected_company();
    if (!company)
        return;
    // The buffer is reused for the three numbers; a 32-bit value has at most ten digits and fits.
    string_fixed_t<32> text;
    text.printf("%u", company->cargos_delivered);
    set_view_text(VIEW_DELIVERED, text.c_str());
    text.printf("%u", company->contracts.count());
    set_view_text(VIEW_CONTRACTS, text.c_str());
    text.printf("%u", company->rating_level());
    set_view_text(VIEW_CAPACITY, text.c_str());
}

// Rebuilds the four rows, the scroll buttons and the counters from the current state, so callers
// change contracts, first_row or selected_slot first and call this last.
void company_hdl_u::draw_table()
{
    const company_u* company = selected_company();
    if (!company)
        return;
    const uint32_t count = company->contracts.count();
    const uint32_t capacity = company->rating_level();
    for (uint32_t r = 0; r < ROWS; ++r) {
        // With first_row 2, 5 contracts and a capacity of 6, the rows are slots 2 to 5: three show
        // contracts and slot 5 offers the add button.
        const uint32_t k = first_row + r;
        const contract_u* contract = k < count ? company->contracts.get(k) : nullptr;
        const bool selected = k == selected_slot;
        const driver_u* driver = contract ? contract->driver.get() : nullptr;
        const vehicle_u* truck = contract ? contract->truck.get() : nullptr;
        const vehicle_u* trailer = contract ? contract->trailer.get() : nullptr;
        show_view(VIEW_ROW + r, selected);

        string_dyn_t<> text;
        // Texts are written just for a member that exists. Otherwise the views are hidden below,
        // so an old text in them is not seen.
        if (driver) {
            text.printf("%u", driver_age_band(driver->age));
            set_view_text(VIEW_DRIVER_PICTURE + r, text.c_str());
            zml_escape(&text, driver->name);
            set_view_text(VIEW_DRIVER_NAME + r, text.c_str());
        }
        show_view(VIEW_DRIVER_PICTURE + r, driver != nullptr);
        show_view(VIEW_DRIVER_NAME + r, driver != nullptr);
        const vehicle_u* vehicles[2] = {truck, trailer};
        for (int v = 0; v < 2; ++v) {
            const uint32_t picture = (v == 0 ? VIEW_TRUCK_PICTURE : VIEW_TRAILER_PICTURE) + r;
            const uint32_t name = (v == 0 ? VIEW_TRUCK_NAME : VIEW_TRAILER_NAME) + r;
            if (vehicles[v]) {
                vehicle_picture_text(&text, vehicles[v], v == 1);
                set_view_text(picture, text.c_str());
                zml_escape(&text, string(vehicle_definition_name(vehicles[v])));
                set_view_text(name, text.c_str());
            }
            show_view(picture, vehicles[v] != nullptr);
            show_view(name, vehicles[v] != nullptr);
        }
        // A contract offers a choice for each missing member in any row, while the remove buttons
        // need the row to be selected.
        show_view(BUTTON_CHOOSE_DRIVER + r, contract && !driver);
        show_view(BUTTON_CHOOSE_TRUCK + r, contract && !truck);
        show_view(BUTTON_CHOOSE_TRAILER + r, contract && !trailer);
        show_view(BUTTON_REMOVE_DRIVER + r, selected && driver);
        show_view(BUTTON_REMOVE_TRUCK + r, selected && truck);
        show_view(BUTTON_REMOVE_TRAILER + r, selected && trailer);
        show_view(BUTTON_ADD + r, k < capacity && !contract);
        // Cancelling is offered once the contract is empty, so its vehicles have to be put away
        // through remove_member first.
        show_view(BUTTON_CANCEL + r, selected && contract && !driver && !truck && !trailer);
    }
    activate_view(BUTTON_UP, first_row > 0);
    // With 6 slots the last first_row is 2, which shows slots 2 to 5. scroll repeats this limit,
    // and the two must agree.
    activate_view(BUTTON_DOWN, int64_t(first_row) < slot_count(company) - int64_t(ROWS));
    show_counters();
}

// The mouse wheel comes here without passing a button, so the limits are tested again. At either
// end nothing moves and nothing is redrawn.
void company_hdl_u::scroll(bool up)
{
    const company_u* company = selected_company();
    if (!company)
        return;
    if (up && first_row > 0)
        --first_row;
    else if (!up && int64_t(first_row) < slot_count(company) - int64_t(ROWS))
        ++first_row;
    else
        return;
    draw_table();
}

void company_hdl_u::choose(uint32_t kind)
{
    notebook_hdl_u* notebook = get_notebook_handler();
    if (!notebook)
        return;
    page_context_t record;
    record.kind = kind;
    // The position travels in the record because fill_company_list resets the table when this page
    // is shown again.
    record.position = pack_company_position(selected_slot, first_row, company_index);
    // The record must be on the stack before the page opens: the driver page, for one, writes its
    // choice into the top record.
    notebook->push_context(record);
    if (kind == CONTEXT_DRIVER)
        notebook->open_page("driver", "@@ui_driver_sel@@");
    else if (kind == CONTEXT_TRUCK)
        notebook->open_page("truck", "@@ui_truck_sel@@");
    else
        notebook->open_page("trailer", "@@ui_trailer_sel@@");
}

contract_u* company_hdl_u::contract_at(uint32_t slot)
{
    company_u* company = selected_company();
    if (!company || slot >= company->contracts.count()) {
        error("%s", WRONG_SLOT);
        return nullptr;
    }
    // The entry itself may be null, so callers test the result even for a valid slot.
    return company->contracts.get(slot);
}

void company_hdl_u::remove_member(uint32_t slot, uint32_t member)
{
    economy_u* economy = get_economy();
    contract_u* contract = contract_at(slot);
    if (!economy || !contract)
        return;
    // A driver needs no parking place, so dropping the link is enough.
    if (member == 0) {
        contract->driver.clear();
    } else {
        // The reference makes the clear below act on the contract's own field. Member 1 is the
        // truck; other values mean the trailer.
        ref_ptr_t<vehicle_u>& link = member == 1 ? contract->truck : contract->trailer;
        if (vehicle_u* vehicle = link.get()) {
            // The vehicle goes to the headquarters; with no room there it stays in the
            // contract rather than standing nowhere.
            vehicle_pound_u* hq = economy->base_hq_pound.get();
            // A vehicle already in the headquarters is not stored a second time. The link is
            // cleared after one of the two tests has succeeded, so a failed store leaves the
            // contract unchanged.
            if (hq && (economy->find_storage_by_vehicle(vehicle) == hq || hq->store_vehicle(vehicle)))
                link.clear();
            else
                notebook_base_hdl_u::show_warning("@@ui_garage_full@@");
        }
    }
    draw_table();
}

void company_hdl_u::add_contract()
{
    company_u* company = selected_company();
    if (!company)
        return;
    company->add_contract();
    // The last contract becomes the selected one, so 3 contracts select slot 2. With none the
    // selection stays, and the test keeps 0 - 1 from wrapping.
    if (company->contracts.count())
        selected_slot = company->contracts.count() - 1;
    draw_table();
}

void company_hdl_u::cancel_contract(uint32_t slot)
{
    company_u* company = selected_company();
    contract_u* contract = contract_at(slot);
    if (!company || !contract)
        return;
    // selected_slot keeps its number, so the redraw marks whatever now occupies that slot, or an
    // empty row.
    company->remove_contract(contract);
    draw_table();
}

void company_hdl_u::apply_context(const page_context_t& record)
{
    economy_u* economy = get_economy();
    if (!economy)
        return;
    const uint32_t slot = uint32_t(record.position & SLOT_BITS);
    const uint32_t row = uint32_t((record.position >> 16) & SLOT_BITS);
    const uint32_t index = uint32_t(record.position >> 32);
    // Index and slot are checked against the present lists, since the economy may have changed
    // while the other page was open.
    company_u* company = index < economy->companies.count() ? economy->companies.get(index) : nullptr;
    contract_u* contract = company && slot < company->contracts.count() ? company->contracts.get(slot) : nullptr;
    if (!contract) {
        // No slot was selected, or its contract went meanwhile: the choice is dropped.
        error("%s", WRONG_SLOT);
    } else if (record.kind == CONTEXT_TRUCK) {
        // Vehicles travel in the record's first link and drivers in its second, which is where the
        // driver page puts its choice.
        contract->truck.set(economy_unit_as<vehicle_u>(record.first.get()));
    } else if (record.kind == CONTEXT_TRAILER) {
        vehicle_u* trailer = economy_unit_as<vehicle_u>(record.first.get());
        test_trailer(company, trailer);
        contract->trailer.set(trailer);
    } else if (record.kind == CONTEXT_DRIVER) {
        contract->driver.set(economy_unit_as<driver_u>(record.second.get()));
    }
    if (list_u* list = page_list(VIEW_COMPANIES)) {
        list_find_t key;
        key.field = LIST_DATA;
        key.value = index;
        const int32_t found = list->find_item(key, 0);
        if (found >= 0)
            list->select(unsigned(found), true);
    }
    // These are set after the list selection because handling act_item_selected resets both; set
    // earlier, they would be lost.
    first_row = row;
    selected_slot = contract ? slot : NO_SLOT;
    draw_table();
}

void company_hdl_u::place_city_labels()
{
    window_u* window = window_link.get();
    const company_u* company = selected_company();
    if (!window || !company)
        return;
    // The old labels are found by id, so label_count must still hold the previous company's count
    // here. A city without data got no view, hence the null test.
    for (uint32_t j = 0; j < label_count; ++j)
        if (view_u* label = window->get(VIEW_CITY_LABEL + j, false))
            window->kill_view(label);
    label_count = company->city_names.count();
    m_label_texts.resize(label_count);
    view_u* map = page_view(VIEW_MAP);
    if (!map)
        return;
    unit_system_t* system = get_system();
    for (uint32_t j = 0; j < label_count; ++j) {
        const city_data_u* city = find_city_by_token(company->city_names[j]);
        string_dyn_t<> plain;
        plain.printf("%s - %s", notebook_base_hdl_u::company_display_name(company), city ? city->city_name.c_str() : "");
        // The text is stored even when the city is unknown, so that index j keeps matching id 1100
        // + j for the labels after it.
        zml_escape(&m_label_texts[j], plain);
        if (!city)
            continue;
        owner_ptr_t<view_u> made;
        made.set(system->create_unit(text_u::unit_descriptor));
        text_u* label = static_cast<text_u*>(made.get());
        if (!label)
            continue;
        label->id = VIEW_CITY_LABEL + j;
        label->layer = LABEL_LAYER;
        // The label starts as a 16 by 16 square in the map's lower left corner. The offsets passed
        // to move_to are computed from this same rectangle, so the two uses must stay equal.
        const ui_rect_t area{map->coords_l, map->coords_l + LABEL_SIZE, map->coords_b + LABEL_SIZE, map->coords_b};
        label->set_coords(area, false);
        // Under the map when it can hold views, else beside it in the window.
        window->_insert_view(made, map->is_group() ? map : nullptr);
        label->setup();
        label->move_to(map_label_offset_x(*city, map->get_coords(), area),
                       map_label_offset_y(*city, map->get_coords(), area));
        label->set_zml(string("<img src=/material/ui/map/city_green.mat>"), true);
        label->show(true);
    }
}

}  // namespace ui
}  // namespace morva
