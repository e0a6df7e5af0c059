// player's saved world state: placements and check points kept across a save, the unload marker, the economy link
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/management/item/registrable_item.h"
#include "game/vehicle/vehicle.h"

namespace morva {

namespace {

const char* const UNLOAD_MODEL = "/model/point/unload.zmd";
const char* const UNLOAD_ANIMATION = "/model/point/unload.zma";
// The unload marker's light in the engine's packed colour (red in the low byte): red.
constexpr uint32_t UNLOAD_COLOUR = 0xFF0000FFu;

}  // namespace

void player_u::destroy()
{
    // The economy link, the marker and its light are members outside the saved attributes, so they
    // are let go by name before the attributes and the base.
    m_economy.clear();
    m_marker.clear();
    m_marker_light.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool player_u::_call_pre_save()
{
    // Runs first, so that the base step and the save after it find the current placements and
    // check states.
    store_state();
    return unit_t::_call_pre_save();
}

bool player_u::_call_post_load()
{
    // If the base step fails, nothing is restored and the failure is passed on.
    if (!unit_t::_call_post_load())
        return false;
    restore_state();
    return true;
}

void player_u::set_economy(economy_u* economy)
{
    m_economy.set(economy);
    // A driver that came with a save is kept. With a null economy only the link changes.
    if (economy && !prepared_driver.get())
        prepared_driver.set(economy->create_random_driver());
}

economy_u* player_u::get_economy() const
{
    return m_economy.get();
}

void player_u::store_state()
{
    const economy_u* economy = m_economy.get();
    economy_world_t* world = economy ? economy->get_world() : nullptr;
    // Without a world the fields keep what they held, so saving before the world exists does not
    // wipe the loaded placements.
    if (!world)
        return;
    world->get_truck_placement(&truck_placement);
    // Without a trailer in the world, its placement and the hitched flag keep their earlier
    // values.
    if (world->get_trailer_placement(false, &trailer_placement)) {
        assigned_trailer_connected = world->is_trailer_attached();
        if (assigned_double_trailer.get())
            world->get_trailer_placement(true, &trailer_double_placement);
    }
    // Emptied first, so that entries from an earlier save do not remain. The two arrays run in
    // parallel: a state belongs to the index at the same position.
    active_checks_idx.clear();
    active_checks_state.clear();
    world->collect_check_points(&active_checks_idx, &active_checks_state);
}

void player_u::restore_state()
{
    // The flag is set before the call. If the world is there, the states are applied at once; if
    // not, the flag stays set and a later apply_saved_checks does it.
    m_checks_pending = true;
    apply_saved_checks();
    economy_u* economy = m_economy.get();
    if (!prepared_driver.get() && economy)
        prepared_driver.set(economy->create_random_driver());
}

void player_u::apply_saved_checks()
{
    const economy_u* economy = m_economy.get();
    economy_world_t* world = economy ? economy->get_world() : nullptr;
    // The world comes after loading: the marker and the saved states wait for it.
    if (!m_checks_pending || !world)
        return;
    // Cleared first, so that later calls return early and the marker is made once per load.
    m_checks_pending = false;
    make_unload_marker();
    // Only complete pairs are applied: with 5 indices and 4 states, the fifth index is dropped and
    // no array is read past its end.
    const unsigned checks = active_checks_idx.count() < active_checks_state.count() ? active_checks_idx.count()
                                                                                     : active_checks_state.count();
    for (unsigned i = 0; i < checks; ++i)
        world->set_check_state(active_checks_idx[i], active_checks_state[i]);
    // Once handed over, the states belong to the world; store_state collects them afresh for the
    // next save.
    active_checks_idx.clear();
    active_checks_state.clear();
}

// --- the unload marker -------------------------------------------------------

void player_u::make_unload_marker()
{
    // Fills both the marker and its light, which this player then owns and releases in destroy.
    create_marker_object(&m_marker, &m_marker_light, string(UNLOAD_MODEL), string(UNLOAD_ANIMATION), UNLOAD_COLOUR);
}

model_object_u* player_u::get_unload_marker() const
{
    return m_marker.get();
}

void player_u::move_unload_marker(const placement_t& placement)
{
    // Before apply_saved_checks has made the marker there is nothing to move. check_delivery calls
    // this again on its next turn, so the position is caught up later.
    if (model_object_u* marker = m_marker.get()) {
        marker->get_placement_node()->set_absolute(placement);
        // The model is updated after its node has moved, so that it follows the new placement.
        marker->update();
    }
}

void player_u::animate_unload_marker(float seconds)
{
    model_object_u* marker = m_marker.get();
    // Without a job the animation stands still and goes on from there with the next one.
    if (marker && current_job.get())
        marker->advance_animations(seconds);
}

void player_u::draw_unload_marker()
{
    model_object_u* marker = m_marker.get();
    // The job is tested here too, as the marker outlives the job and would otherwise still be
    // drawn at the last unload point.
    if (marker && current_job.get() && marker->is_visible())
        marker->draw();
}

}  // namespace morva
