// traffic definitions: the car colour table, the slot plan of AI car definitions and colours, the fuzzy sets and the truck and trailer choices
#include <cstdio>

#include "game/management/base_ctrl.h"
#include "game/models/model_desc.h"
#include "game/models/model_resource.h"
#include "game/module/definition_item.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/def/def_obj.h"

namespace morva {

namespace {

constexpr const char* COLOUR_FILE = "/def/car_colors.def";
constexpr const char* COLOUR_BLOCK = "colors";
constexpr uint32_t COLOUR_KEYS = 39;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// One part in 255, which brings a colour byte to the range 0 to 1.
constexpr float BYTE_SCALE = 0.003921569f;
constexpr const char* DRIVER_MODEL = "/vehicle/driver/man1.zmd";
constexpr const char* VEHICLE_FOLDERS[2] = {"/vehicle/ai", "/vehicle/driveable"};
// The world's storages that traffic draws from.
constexpr unsigned TRAILER_TRAFFIC_STORAGE = 2;
constexpr unsigned AI_CAR_STORAGE = 3;
constexpr unsigned AI_TRUCK_STORAGE = 4;
// An AI car definition that shares the slots the limited ones leave.
constexpr uint32_t UNLIMITED = 0xFFFFFFFFu;
// A plan entry without a definition.
constexpr uint32_t NO_DEFINITION = 0xFFFFFFFFu;
constexpr uint32_t SWAPS_PER_SLOT = 100;
// Close to the largest float; it marks a side of a fuzzy set that has no end.
constexpr float OPEN = 3.37e38f;

vehicle_storage_u* storage_of(unsigned which)
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->vehicle_storages[which].get() : nullptr;
}

// The lowest byte is the first component and the highest the last: 0xFF0000FF gives about (1, 0,
// 0, 1).
vec4 colour_of(uint32_t value)
{
    return vec4(float(value & 0xFF) * BYTE_SCALE, float((value >> 8) & 0xFF) * BYTE_SCALE,
                float((value >> 16) & 0xFF) * BYTE_SCALE, float(value >> 24) * BYTE_SCALE);
}

}  // namespace

// Fills the colours, the ids and the plan, then the choices. The order matters: the plan indexes
// the colour table, and the free stack can be filtered only after the shuffle has decided which id
// gets which entry.
void traffic_u::load_definitions()
{
    colours.clear();
    // A missing file is no fault: the table stays empty and nothing is reported.
    c_item_t* file = fs_file_exists(string(COLOUR_FILE), FS_REALM_UFS) ? definition_take(COLOUR_FILE, 0) : nullptr;
    const def_pool_t* pool = definition_pool(file);
    if (const def_obj_t* block = pool ? pool->find(COLOUR_BLOCK) : nullptr) {
        // A missing key still takes its place as white, so the index in the table stays the number
        // in the key.
        for (uint32_t k = 0; k < COLOUR_KEYS; ++k) {
            char key[16];
            snprintf(key, sizeof key, "color%u", k);
            colours.append(colour_of(block->find(key) ? block->get_unsigned(key) : WHITE));
        }
    }
    for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i) {
        // The id is the index of the record and also of its plan entry.
        vehicles[i].id = i;
        free_ids[i] = i;
    }
    free_count = TRAFFIC_SLOTS;
    driver_model = obtain_model_desc(string(DRIVER_MODEL));

    bool folders = true;
    // The first folder that is missing or unreadable is reported once and ends the checks. The
    // plan then stays empty, and so does the free stack below.
    for (const char* folder : VEHICLE_FOLDERS)
        if (folders && (!fs_directory_exists(string(folder), FS_REALM_UFS) ||
                        !fs_read_dir(string(folder), false, FS_REALM_UFS).get())) {
            error("can't init model storage");
            folders = false;
        }
    plan.clear();
    if (folders && build_plan())
        shuffle_plan();
    // Slots without a plan never spawn: they leave the free stack, which keeps its order.
    uint32_t kept = 0;
    // The filter works in place, which is possible because kept never runs ahead of i.
    for (uint32_t i = 0; i < free_count; ++i)
        if (planned_definition(free_ids[i]))
            free_ids[kept++] = free_ids[i];
    // Zero kept is not reported here, since a bad folder and a storage without cars have messages
    // of their own.
    if (kept < free_count && kept > 0)
        error("[Traffic] Only %u of %u vehicle slots have an AI car definition.", kept, TRAFFIC_SLOTS);
    free_count = kept;

    set_fuzzy_sets();
    for (uint32_t place = 0; place < 3; ++place) {
        vehicle_storage_u* trailers = storage_of(TRAILER_TRAFFIC_STORAGE);
        const uint32_t n = trailers ? trailers->count() : 0;
        // The draws are independent, so the same trailer can fill several places. An empty storage
        // leaves null, and rand_u() is not asked for a number below zero entries.
        trailer_choices[place] = n ? static_cast<trailer_vehicle_data_u*>(trailers->get(random.rand_u(n))) : nullptr;
    }
    for (uint32_t place = 0; place < 3; ++place) {
        vehicle_storage_u* trucks = storage_of(AI_TRUCK_STORAGE);
        const uint32_t n = trucks ? trucks->count() : 0;
        truck_choices[place] = n ? static_cast<traffic_vehicle_data_u*>(trucks->get(random.rand_u(n))) : nullptr;
    }
    definition_drop(file);
}

// Fills the slots in three passes: limited cars by their allowed count, then an equal share for
// each unlimited car, then the remainder one by one. With 100 slots left and 3 unlimited cars each
// gets 33, and the first of them gets the last slot.
bool traffic_u::build_plan()
{
    vehicle_storage_u* cars = storage_of(AI_CAR_STORAGE);
    const uint32_t n = cars ? cars->count() : 0;
    const uint32_t c = colours.count();
    if (!plan.resize(TRAFFIC_SLOTS))
        return false;
    uint32_t used = 0;
    uint32_t unlimited = 0;
    // The lambda does not check the end of the plan; each pass has to keep used below
    // TRAFFIC_SLOTS.
    auto entry = [&](uint32_t d, uint32_t first, uint32_t count) {
        traffic_plan_entry_t& e = plan[used++];
        e.definition = d;
        // Colour indices wrap round the table; without a table the entry has none.
        for (uint32_t k = 0; c > 0 && k < count; ++k)
            e.colours.append((first + k) % c);
    };
    for (uint32_t d = 0; d < n; ++d) {
        const auto* car = static_cast<const traffic_vehicle_data_u*>(cars->get(d));
        if (!car)
            continue;
        if (car->allowed_count == UNLIMITED) {
            ++unlimited;
            continue;
        }
        // The table is split evenly among the copies of a car: 39 colours and a count of 4 give 9
        // each, starting at 0, 9, 18 and 27. A count of zero makes no entries and must not reach
        // the division.
        const uint32_t per = car->allowed_count ? c / car->allowed_count : 0;
        for (uint32_t e = 0; e < car->allowed_count && used < TRAFFIC_SLOTS; ++e)
            entry(d, e * per, per);
    }
    const uint32_t share = unlimited ? (TRAFFIC_SLOTS - used) / unlimited : 0;
    // With 39 colours and a share of 10 each entry gets 3. With a share of 50 the quotient is 0,
    // so the width is raised to 1 and the entries wrap round the table.
    const uint32_t width = share && c / share > 0 ? c / share : 1;
    for (uint32_t d = 0; d < n && share; ++d) {
        const auto* car = static_cast<const traffic_vehicle_data_u*>(cars->get(d));
        if (car && car->allowed_count == UNLIMITED)
            for (uint32_t k = 0; k < share; ++k)
                entry(d, k * width, width);
    }
    // Fewer slots than unlimited cars can be left here, so one round is enough. If the share was
    // zero, only the first cars in the storage get a slot.
    for (uint32_t d = 0; d < n && used < TRAFFIC_SLOTS && unlimited; ++d) {
        const auto* car = static_cast<const traffic_vehicle_data_u*>(cars->get(d));
        if (car && car->allowed_count == UNLIMITED)
            entry(d, c ? c - 1 : 0, 1);
    }
    if (used == 0)
        message("[Traffic] No AI car definitions: no AI traffic in this game.");
    return true;
}

// The plan is built car by car, so equal definitions stand next to each other; the shuffle spreads
// them over the ids.
void traffic_u::shuffle_plan()
{
    // The swaps permute places; the entries are moved once at the end.
    uint32_t order[TRAFFIC_SLOTS];
    for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
        order[i] = i;
    const uint32_t size = plan.count();
    for (uint32_t s = 0; s < SWAPS_PER_SLOT * size; ++s) {
        const uint32_t a = random.rand_u(size);
        const uint32_t b = random.rand_u(size);
        // Drawing the same place twice changes nothing. An empty plan skips the loop, so rand_u()
        // is not called with zero.
        const uint32_t held = order[a];
        order[a] = order[b];
        order[b] = held;
    }
    array_dyn_t<traffic_plan_entry_t> shuffled;
    // If the copy cannot be made, the plan stays valid in its unshuffled order.
    if (!shuffled.resize(size))
        return;
    for (uint32_t i = 0; i < size; ++i)
        shuffled[i] = plan[order[i]];
    plan = shuffled;
}

void traffic_u::set_fuzzy_sets()
{
    // Sets over the ratio that follow() computes, where 1 is exactly the safe distance. Each row
    // holds the corners a, b, c, d in rising order, as fuzzy_membership() expects.
    const traffic_fuzzy_set_t distance[5] = {{-OPEN, -OPEN, 0.5f, 1.0f},
                                             {0.5f, 1.0f, 1.0f, 2.5f},
                                             {1.5f, 2.5f, 2.5f, 3.0f},
                                             {2.5f, 3.0f, 3.0f, 4.0f},
                                             {3.0f, 5.0f, OPEN, OPEN}};
    // Sets over the change of that ratio since the last call; negative means that the gap is
    // closing.
    const traffic_fuzzy_set_t change[5] = {{-OPEN, -1.0f, -1.0f, -0.5f},
                                           {-1.0f, -0.5f, -0.5f, 0.0f},
                                           {-0.5f, 0.0f, 0.0f, 0.5f},
                                           {0.0f, 0.5f, 0.5f, 1.0f},
                                           {0.5f, 1.0f, OPEN, OPEN}};
    // Changes of speed per unit of time, since follow() multiplies the result by the frame time;
    // negative ones brake.
    const float output[5] = {-250.0f, -130.0f, 0.0f, 130.0f, 250.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        distance_sets[i] = distance[i];
        change_sets[i] = change[i];
        outputs[i] = output[i];
    }
}

// Null means that the slot has no car: the id is outside the plan, the entry has no definition, or
// there is no storage.
traffic_vehicle_data_u* traffic_u::planned_definition(uint32_t id) const
{
    if (id >= plan.count() || plan[id].definition == NO_DEFINITION)
        return nullptr;
    vehicle_storage_u* cars = storage_of(AI_CAR_STORAGE);
    return cars ? static_cast<traffic_vehicle_data_u*>(cars->get(plan[id].definition)) : nullptr;
}

// Draws anew on each call, so one id can get different colours from its entry's list. Without a
// list, or with an index past the table, the result is white.
vec4 traffic_u::vehicle_colour(uint32_t id)
{
    if (id >= plan.count() || plan[id].colours.is_empty())
        return colour_of(WHITE);
    const array_dyn_t<uint32_t>& allowed = plan[id].colours;
    const uint32_t index = allowed[random.rand_u(allowed.count())];
    return index < colours.count() ? colours[index] : colour_of(WHITE);
}

// Replaces one of the three places at random and leaves the other two. With an empty storage the
// old choice remains.
void traffic_u::refresh_trailer_choice()
{
    const uint32_t place = random.rand_u(3);
    vehicle_storage_u* trailers = storage_of(TRAILER_TRAFFIC_STORAGE);
    const uint32_t n = trailers ? trailers->count() : 0;
    if (n)
        trailer_choices[place] = static_cast<trailer_vehicle_data_u*>(trailers->get(random.rand_u(n)));
}

// Works like refresh_trailer_choice(), but on the AI trucks.
void traffic_u::refresh_truck_choice()
{
    const uint32_t place = random.rand_u(3);
    vehicle_storage_u* trucks = storage_of(AI_TRUCK_STORAGE);
    const uint32_t n = trucks ? trucks->count() : 0;
    if (n)
        truck_choices[place] = static_cast<traffic_vehicle_data_u*>(trucks->get(random.rand_u(n)));
}

}  // namespace morva
