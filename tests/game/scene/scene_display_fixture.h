// test support: the display host with the scene set up, the map item and segment classes registered, a plain sun and a view, for drawing worlds of the sample data
#pragma once
#include <gtest/gtest.h>

#include "game/management/item/items.h"
#include "game/management/resource_server.h"
#include "game/scene/scene.h"
#include "game/segments/segment.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/management/sample_map.h"
#include "tests/game/scene/gl_display_fixture.h"

// The display host with the material database, the scene, the map item and segment
// classes (and whatever further classes the test names), a sun straight above with an
// ambient of 0.3 and a diffuse of 0.7, and a 60-degree view from 0.5 m to 1000 m. At the
// end the test lets its world go first, then the scene and the classes go.
class scene_display_test_t : public gl_display_test_t {
protected:
    explicit scene_display_test_t(const char* title) : gl_display_test_t(title) {}

    // The test's own classes, registered after the map's and unregistered before them.
    virtual bool update_test_units(morva::bindery_t&) { return true; }
    // What the test holds of the world, let go before the scene ends.
    virtual void drop_world() {}

    void SetUp() override
    {
        using namespace morva;
        gl_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        set_substance_file(string("/material/material.db"));
        substance_db_request();
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_map_item_units(bindery));
        ASSERT_TRUE(register_segment_units(bindery));
        ASSERT_TRUE(update_test_units(bindery));
        scene_sun_light()->ambient = vec4(0.3f, 0.3f, 0.3f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->set_direction(vec3(0.0f, -1.0f, 0.0f));
        view.near_plane = 0.5f;
        view.far_plane = 1000.0f;
        view.fov = 60.0f;
    }

    void drop_drawn() override
    {
        using namespace morva;
        drop_world();
        unit_system_t::clean_garbage();
        scene_teardown();
        bindery_t bindery(BINDERY_UNREGISTER);
        update_test_units(bindery);
        register_segment_units(bindery);
        register_map_item_units(bindery);
        unit_system_t::clean_garbage();
        substance_db_release();
    }
};
