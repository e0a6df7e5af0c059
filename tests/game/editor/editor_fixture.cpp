// test support: the map editor's controller in the game host with the game's bindings, its two cameras made without a start, impulses held by hand
#include "tests/game/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/units/unit_system.h"

using namespace morva;

// Gives tests an edit controller whose cameras are made by hand, and ways to hold impulses, step
// the camera and append nodes. Impulses are reached through a binding, so a value set by hold()
// would outlast the test; TearDown zeroes codes 0 to 255 before the base fixture goes, and skips
// them when the binding is null.
void editor_fixture_t::TearDown()
{
    // Every impulse goes back to rest for the next test.
    for (int32_t code = 0; code < 256; ++code)
        if (inp_impulse_t* impulse = _inp_get_impulse_code ? _inp_get_impulse_code(code) : nullptr) {
            impulse->value = 0.0f;
            impulse->activated = 0;
        }
    control_fixture_t::TearDown();
}

edit_ctrl_u* editor_fixture_t::make_editor()
{
    edit_ctrl_u* editor = make<edit_ctrl_u>();
    if (!editor)
        return nullptr;
    unit_system_t* system = unit_system_t::get_default();
    editor->top_camera.set(owner_ptr_ret_t<top_camera_u>(
        static_cast<top_camera_u*>(system->create_unit(top_camera_u::unit_descriptor))));
    editor->free_camera.set(owner_ptr_ret_t<free_camera_u>(
        static_cast<free_camera_u*>(system->create_unit(free_camera_u::unit_descriptor))));
    // A camera that could not be made gives null here, before the resets below use both.
    if (!editor->top_camera || !editor->free_camera)
        return nullptr;
    editor->top_camera->reset_view();
    editor->free_camera->reset_view();
    editor->switch_camera(SWITCH_TOP);
    return editor;
}

void editor_fixture_t::hold(int32_t impulse, bool down)
{
    inp_impulse_t* found = _inp_get_impulse_code ? _inp_get_impulse_code(impulse) : nullptr;
    ASSERT_NE(found, nullptr) << "impulse " << impulse;
    found->value = down ? 1.0f : 0.0f;
}

void editor_fixture_t::camera_frames(edit_ctrl_u* editor, unsigned n, double dt)
{
    proc->last_delta = dt;
    for (unsigned i = 0; i < n; ++i)
        if (edit_camera_u* camera = editor->camera())
            camera->frame();
}

node_item_u* editor_fixture_t::add_node(base_ctrl_u* world, const vec3& at)
{
    owner_ptr_t<node_item_u> made;
    made.set(create_node_item());
    node_item_u* node = made.get();
    // The list grows only once the node exists; if growing fails, the local owner still holds the
    // node.
    if (!node || !world->nodes.resize(world->nodes.count() + 1))
        return nullptr;
    node->position = at;
    // Ownership moves to the list here, so the returned pointer lasts only while the list keeps
    // the node.
    world->nodes.last().set(made.release());
    return node;
}
