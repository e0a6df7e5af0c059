// game controller saved placements: the places a restored save puts the truck, its trailers, a chasing police car and the job's unload point, checked before the world and its physics take them
#include "game/control/game_ctrl.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/player.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/management/stored_rotation.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// A saved placement under a metre from the origin is none: the trailers then follow the
// truck.
bool placement_saved(const placement_t& at)
{
    return !(at.position.length_squared() < 1.0f);
}

// The unload point of the job's target company in the job's target city, from the map: the
// company item's placement 1, facing its node's direction.
bool unload_point_on_map(const player_job_u& job, placement_t* out)
{
    const company_u* company = job.target_company.get();
    if (!company || !company->is_alive())
        return false;
    for (unsigned i = 0; i < company->depot_links.count(); ++i) {
        unit_base_t* unit = company->depot_links.get(i);
        const kdop_link_u* link = unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(),
                                                                                           &kdop_link_u::unit_descriptor)
                                      ? static_cast<const kdop_link_u*>(unit)
                                      : nullptr;
        const company_item_u* depot = link ? as_company_item(link->item.get()) : nullptr;
        const city_data_u* city = depot ? find_city_by_token(depot->city_token) : nullptr;
        vec3 position, direction;
        if (!city || !(city->city_name == job.target_city) || !depot->get_placement(1, &position, &direction))
            continue;
        out->position = position;
        out->orientation.set_cartes(direction);
        return true;
    }
    return false;
}

}  // namespace

bool game_ctrl_u::refuse_broken_placements(const string& folder, const placement_t& start)
{
    economy_u* career = economy.get();
    player_u* player = career ? career->player.get() : nullptr;
    if (!player || career->new_game)
        return false;
    // A placement is taken when it lies on the map and turns by a rotation, which is made a
    // unit one, as the game's rotations in float need it; anything else is reported, saying
    // which of the two is wrong.
    auto take = [this, &folder](placement_t& at, const char* what, const char* instead) {
        const bool on_map = position_on_map(at.position);
        const bool turned = is_stored_rotation(at.orientation);
        if (on_map && turned) {
            at.orientation = unit_rotation(at.orientation);
            return true;
        }
        const vec3& p = at.position;
        const quat_t& q = at.orientation;
        string_dyn_t<> place, turn;
        place.printf("(%g, %g, %g)%s", double(p.x), double(p.y), double(p.z), on_map ? "" : ", which is off the map");
        if (!turned)
            turn.printf("%sturned by (%g; %g, %g, %g), which is no rotation", on_map ? " " : ", ", double(q.w),
                        double(q.x), double(q.y), double(q.z));
        start_problem("The save %s places the %s at %s%s; %s.", folder.c_str(), what, place.c_str(), turn.c_str(),
                      instead);
        return false;
    };
    // A hitched trailer goes to the garage with the truck: left at its saved place, far from
    // the truck, the hitch would let go of it at the first frame ("The trailer is lost!").
    const bool hitched = player->assigned_trailer.get() && player->assigned_trailer_connected;
    const bool truck_refused =
        !take(player->truck_placement, "truck",
              hitched ? "the truck starts at its garage, its trailer hitched behind it" : "the truck starts at its garage");
    if (truck_refused) {
        player->truck_placement = start;
        if (hitched) {
            player->trailer_placement = IDENTITY_PLACEMENT;
            player->trailer_double_placement = IDENTITY_PLACEMENT;
        }
    }
    if (player->assigned_trailer.get()) {
        const bool saved = placement_saved(player->trailer_placement);
        if (saved && !take(player->trailer_placement, "trailer", "the trailer is hitched behind the truck")) {
            player->trailer_placement = IDENTITY_PLACEMENT;
            player->assigned_trailer_connected = true;
        }
        // The second trailer of a double stands behind the first when it has no place of
        // its own.
        if (player->assigned_double_trailer.get() && placement_saved(player->trailer_double_placement) &&
            !take(player->trailer_double_placement, "second trailer", "it is hitched behind the first"))
            player->trailer_double_placement = IDENTITY_PLACEMENT;
    }
    // A chasing police car is spawned where it was.
    if (career->police_chase &&
        !take(career->police_vehicle_placement, "chasing police car", "the chase is called off")) {
        career->police_chase = false;
        career->police_vehicle_placement = IDENTITY_PLACEMENT;
    }
    // The unload marker stands at the job's unload point, and the trailer is delivered there;
    // a job whose unload point the map does not hold either cannot be delivered.
    if (player_job_u* job = player->current_job.get())
        if (!take(job->target_placement, "job's unload point", "the unload point is taken from the map")) {
            job->target_placement = IDENTITY_PLACEMENT;
            if (!unload_point_on_map(*job, &job->target_placement)) {
                start_problem("The save %s has a job for %s in %s, whose target company has no unload point on the "
                              "map; the job is called off.",
                              folder.c_str(), job->cargo.c_str(), job->target_city.c_str());
                player->call_off_job();
            }
        }
    return truck_refused;
}

}  // namespace morva
