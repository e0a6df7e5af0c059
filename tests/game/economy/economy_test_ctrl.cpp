// test support: the game controller as the career's running world, with the parts a test without a game process or physics keeps itself
#include "tests/game/economy/economy_test_ctrl.h"

namespace morva {

// Answers the economy's questions about the running world from plain fields that a test sets
// beforehand, and records the economy's orders in counters, strings and the same fields. The
// questions about the road pick, the display, the police and the truck's placement write their
// result only while the matching flag is set and return that flag, so an absent part leaves the
// caller's value untouched. Making or removing a trailer changes the flags that later trailer
// questions read, so orders and answers agree within a test.
MV_UNIT_DEFINE(economy_test_ctrl_u)

bool economy_test_ctrl_u::random_road_item(economy_road_pick_t* out) const
{
    if (has_road)
        *out = road;
    return has_road;
}

bool economy_test_ctrl_u::get_hud_state(economy_hud_state_t* out) const
{
    if (has_hud)
        *out = hud;
    return has_hud;
}

void economy_test_ctrl_u::apply_hud_state(const economy_hud_state_t& state)
{
    // Counted even without a display, so a test can tell an ignored state from a call not made.
    ++hud_applied;
    if (has_hud)
        hud = state;
}

void economy_test_ctrl_u::show_cargo_info(bool show, const char* cargo, const char* company, const char* city,
                                          const char* price, bool overweight)
{
    // The texts are read only when showing; hiding leaves the pointers alone.
    calls.push_back(show ? std::string("show_cargo_info ") + cargo + "|" + company + "|" + city + "|" + price + "|" +
                               (overweight ? "1" : "0")
                         : std::string("hide_cargo_info"));
}

bool economy_test_ctrl_u::get_police_state(economy_police_state_t* out) const
{
    if (has_police)
        *out = police_state;
    return has_police;
}

bool economy_test_ctrl_u::apply_police_state(const economy_police_state_t& state)
{
    ++police_applied;
    if (!has_police)
        return false;
    police_state = state;
    return true;
}

bool economy_test_ctrl_u::get_truck_placement(placement_t* out) const
{
    if (has_truck)
        *out = truck;
    return has_truck;
}

bool economy_test_ctrl_u::get_trailer_center(bool rear, placement_t* out) const
{
    // The rear trailer needs the front one: has_rear alone still answers false.
    if (!has_trailer || (rear && !has_rear))
        return false;
    *out = rear ? rear_center : trailer_center;
    return true;
}

bool economy_test_ctrl_u::get_trailer_placement(bool rear, placement_t* out) const
{
    return get_trailer_center(rear, out);
}

unsigned economy_test_ctrl_u::get_rig_boxes(economy_rig_box_t* out, unsigned capacity) const
{
    // The sample box below writes out[0] without looking at the capacity, so zero must leave here.
    if (!has_truck || capacity == 0)
        return 0;
    if (rig.empty()) {
        // The sample box truck's collision box: 2.5 m wide, 2.8 m high and 6.8 m long, its
        // middle 2.5 m above the truck's reference point.
        out[0].centre = placement_t(truck.position + truck.orientation.rotate(vec3(0.0f, 2.5f, 0.0f)),
                                    truck.orientation);
        out[0].half_size = vec3(1.25f, 1.4f, 3.4f);
        return 1;
    }
    unsigned count = 0;
    for (; count < rig.size() && count < capacity; ++count)
        out[count] = rig[count];
    return count;
}

unsigned economy_test_ctrl_u::get_traffic_boxes(const vec3& near, float reach, economy_rig_box_t* out,
                                                unsigned capacity) const
{
    unsigned count = 0;
    // Measured to the box's middle, not its nearest side; a box exactly at the reach counts.
    for (const economy_rig_box_t& box : traffic_boxes)
        if (count < capacity && (box.centre.position - near).length() <= reach)
            out[count++] = box;
    return count;
}

void economy_test_ctrl_u::remove_trailer()
{
    // trailer_hitched keeps its value, yet is_trailer_attached turns false because it asks
    // has_trailer too.
    has_trailer = has_rear = false;
    calls.push_back("remove_trailer");
}

void economy_test_ctrl_u::create_trailer(vehicle_u* trailer, vehicle_u* rear, const placement_t& at)
{
    has_trailer = trailer != nullptr;
    has_rear = rear != nullptr;
    // Only the front placement is kept; rear_center stays as the test set it.
    trailer_center = at;
    created_trailer = trailer;
    calls.push_back("create_trailer");
}

void economy_test_ctrl_u::create_trailer_at_spot(vehicle_u* trailer, vehicle_u* rear, const placement_t& spot)
{
    has_trailer = trailer != nullptr;
    has_rear = rear != nullptr;
    trailer_center = spot;
    created_trailer = trailer;
    calls.push_back("create_trailer_at_spot");
}

bool economy_test_ctrl_u::show_message_box(const char* title, const char* text, uint32_t mode)
{
    (void)mode;
    // A refused box leaves no title, text or state behind.
    if (box_busy)
        return false;
    box_titles.push_back(title);
    box_texts.push_back(text);
    box_state = 1;
    return true;
}

}  // namespace morva
