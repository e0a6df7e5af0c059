// test support: the sample map's display world with its signs, traffic lights and flares: the world-object classes, the sign and light definitions, the board and hookup units, the light timers, and frames that draw the items' signs, lights and flares
#pragma once
#include <vector>

#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/unit_loading.h"
#include "game/management/world_object_units.h"
#include "game/models/model_hookup.h"
#include "game/models/model_object.h"
#include "game/models/model_template.h"
#include "game/scene/particle_set.h"
#include "game/scene/tree_leaf.h"
#include "tests/game/segments/map_display_fixture.h"

namespace morva_display {

// The map display world with the world-object classes (signs, overlays, traffic lights,
// flares) and the hookup files' profile classes registered and their factories set, the sign and traffic-light definitions, the
// city and road units the sign boards name, the hookup units the models' locators name
// and the world's two light timers, all there before the map loads.
class world_objects_display_test_t : public map_display_test_t {
protected:
    explicit world_objects_display_test_t(const char* title) : map_display_test_t(title) {}

    bool update_test_units(bindery_t& bindery) override
    {
        // The model templates and the profile classes the hookup files name, as the game's
        // registration has them.
        bool handled = bindery.update_unit(model_template_u::unit_descriptor, nullptr);
        for (const unit_descriptor_t* type : {&particle_gen::unit_descriptor, &particle_set_u::unit_descriptor,
                                              &tree_leaf_base_u::unit_descriptor})
            handled = bindery.update_unit(*type, nullptr) && handled;
        return register_world_object_units(bindery) && handled;
    }
    void load_more_definitions() override
    {
        resource_server_u& server = *world->resource_server.get();
        server.load_signs();
        server.load_tr_lights();
        ASSERT_TRUE(load_unit_directory(units, &city_data_u::unit_descriptor, string("/def/city")));
        ASSERT_TRUE(load_unit_directory(units, &road_data_u::unit_descriptor, string("/def/road")));
        ASSERT_TRUE(load_unit_directory(units, nullptr, string("/unit/hookup"))) << m_messages.all();
        ASSERT_FALSE(m_messages.has("[unit]")) << m_messages.all();
        world->make_light_timers();
    }
    void drop_world() override
    {
        if (world)
            world->active_camera.clear();
        map_display_test_t::drop_world();
        units.clear();
    }

    // One frame from the camera with the lamps on or off: every segment, then the signs
    // and lights of the items (the world's camera being set), their light pools and flares.
    std::vector<uint8_t> draw_world_objects(const placement_t& camera, bool lamps)
    {
        world->lamps_on = lamps ? 1 : 0;
        if (!world->active_camera.get())
            world->active_camera.set(world->items.get(0));
        begin_camera_frame(camera);
        for (segment_t* segment : world->segment_pool)
            segment->draw(true);
        for (unsigned i = 0; i < world->items.count(); ++i)
            if (kdop_item_u* item = world->items.get(i))
                if (item->get_segment()) {
                    item->update();
                    item->draw_extras();
                }
        world->flush_instance_batches(false);
        return end_camera_frame();
    }

    // A camera at the point looking horizontally along the direction.
    static placement_t looking(const vec3& point, const vec3& d)
    {
        quat_t q;
        q.set(ypr_t(std::atan2(-d.x, -d.z) * 180.0f / PI, 0.0f, 0.0f));
        return placement_t(point, q);
    }

    unit_owner_array_t units;
};

}  // namespace morva_display
