// parameter packets: defaults at their field offsets, cloning, the abstract model packet; proto materials
#include <gtest/gtest.h>

#include <cstring>

#include "mvcore/math/frustum.h"
#include "mvshared/render/material.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/mvshared/render/mm_test_host.h"

using namespace morva;

namespace {

using parameter_packet_test_t = mm_fixture_t;

// A model packet without a clone of its own.
class bare_model_u : public pp_model_u {
public:
    using pp_model_u::pp_model_u;
};

// The byte offset of a field inside its unit, as effects address it.
template <class U, class F>
size_t field_offset(const U* unit, const F* field)
{
    // Both pointers are viewed as char pointers so that the difference counts bytes and not
    // elements. The field must lie inside the unit.
    return size_t(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(unit));
}

template <class T>
T* make(unit_system_t* system)
{
    T* unit = static_cast<T*>(system->create_unit(T::unit_descriptor));
    // The caller receives a unit with a reference taken for it, which the tests give back through
    // release_owned.
    unit->add_ref();
    return unit;
}

TEST_F(parameter_packet_test_t, defaults_are_read_at_the_field_offsets)
{
    pp_fog_u* fog = make<pp_fog_u>(usystem);
    float values[4];
    // The values are read through the unit's address plus an offset, without naming the member, so
    // this fails if the defaults are not stored in the unit itself as four consecutive floats.
    memcpy(values, reinterpret_cast<const char*>(fog) + field_offset(fog, &fog->fog_data), sizeof values);
    EXPECT_FLOAT_EQ(values[0], 0.8f);
    EXPECT_FLOAT_EQ(values[1], 0.2f);
    EXPECT_FLOAT_EQ(values[2], 0.2f);
    EXPECT_FLOAT_EQ(values[3], 0.0f);

    pp_camera_u* camera = make<pp_camera_u>(usystem);
    mat4 projection;
    r_frustum_projection_matrix(&projection, rect_t{0, 4, 0, 3}, 0.1f, 500.0f, 60.0f, 0.0f);
    EXPECT_EQ(camera->projection, projection);
    EXPECT_EQ(camera->matrix, mat4(1.0f));
    EXPECT_EQ(camera->matrix_inv, mat4(1.0f));
    // Together with the next check this fixes the order projection, matrix, matrix_inv. Reordering
    // the fields fails here even though each value would still be right.
    EXPECT_LT(field_offset(camera, &camera->projection), field_offset(camera, &camera->matrix));
    EXPECT_LT(field_offset(camera, &camera->matrix), field_offset(camera, &camera->matrix_inv));
    fog->release_owned();
    camera->release_owned();
}

TEST_F(parameter_packet_test_t, clones_copy_matrices_and_owned_packets)
{
    pp_camera_u* camera = make<pp_camera_u>(usystem);
    // Each matrix is moved away from its default first, as a clone that only constructed a fresh
    // camera would otherwise pass.
    camera->matrix.m[3] = 5.0f;
    camera->matrix_inv.m[3] = -5.0f;
    camera->projection.m[0] = 2.0f;
    pp_camera_u* copy = static_cast<pp_camera_u*>(camera->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->matrix, camera->matrix);
    EXPECT_EQ(copy->matrix_inv, camera->matrix_inv);
    EXPECT_EQ(copy->projection, camera->projection);

    parameter_packet_holder_u* holder = make<parameter_packet_holder_u>(usystem);
    ASSERT_TRUE(holder->packets.resize(1));
    holder->packets[0].set(usystem->create_unit(pp_fog_u::unit_descriptor));
    parameter_packet_holder_u* held = static_cast<parameter_packet_holder_u*>(holder->clone());
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->packets.count(), 1u);
    // Different pointers with the same descriptor show that the clone owns a packet of its own and
    // does not share the original's.
    EXPECT_NE(held->packets.get(0), holder->packets.get(0));
    EXPECT_EQ(held->packets.get(0)->get_descriptor(), &pp_fog_u::unit_descriptor);
    for (unit_base_t* unit : {static_cast<unit_base_t*>(camera), static_cast<unit_base_t*>(copy),
                              static_cast<unit_base_t*>(holder), static_cast<unit_base_t*>(held)}) {
        // The originals already carry a reference from make. A clone that comes back with a count
        // of zero gets one here, so that release_owned has a reference to drop.
        if (unit->get_ref_count() == 0)
            unit->add_ref();
        unit->release_owned();
    }
}

TEST_F(parameter_packet_test_t, the_model_packet_is_made_only_through_derived_classes)
{
    // The class is known by its type name, but has nothing to create it with.
    ASSERT_EQ(usystem->find_unit_type(string("pp_model")), &pp_model_u::unit_descriptor);
    EXPECT_EQ(pp_model_u::unit_descriptor.create, nullptr);
    // The descriptor has no create function, so make cannot be used and the unit is built
    // directly.
    bare_model_u* model = new bare_model_u(usystem);
    // A model packet that keeps no placement draws its geometry where it lies.
    model->set_placement(placement_t(vec3(1, 2, 3), quat_t(0.0f, 1.0f, 0.0f, 0.0f)));
    ASSERT_NE(model->get_matrix(), nullptr);
    EXPECT_EQ(*model->get_matrix(), mat4(1.0f));
    // In this style the child process runs the test binary afresh up to the death statement, which
    // avoids forking a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            model->clone();
        },
        "Can not clone instance of abstract class pp_model_u\\.");
    // No reference was ever taken on the model, so it is destroyed through the unowned path and
    // not by a release.
    unit_base_t::destroy_unowned(model);
}

TEST_F(parameter_packet_test_t, a_proto_counts_its_material_item)
{
    c_item_ptr_t a, b;
    // Each pointer ends up holding one count, so the totals below start from 1, and giving the
    // item to the proto makes 2.
    a.attach(manager->obtain(MM_FIND | MM_KEEP_REF, string("/m/a.mat"), &material_u::unit_descriptor, 0));
    b.attach(manager->obtain(MM_FIND | MM_KEEP_REF, string("/m/b.mat"), &material_u::unit_descriptor, 0));
    ASSERT_TRUE(a && b);
    r_proto_t proto{};
    // The proto lives on the stack and not in the host's pool, so its count is set by hand.
    proto.ref_count = 1;
    proto.set_material(a.get());
    EXPECT_EQ(a->ref_count, 2u);
    proto.set_material(a.get());  // the same item keeps its count
    EXPECT_EQ(a->ref_count, 2u);
    // This overload takes the unit and finds its item. Switching materials moves one count: a goes
    // from 2 to 1 and b from 1 to 2.
    proto.set_material(static_cast<material_u*>(b->unit));
    EXPECT_EQ(a->ref_count, 1u);
    EXPECT_EQ(b->ref_count, 2u);
    {
        // The tie holds a count of its own for the length of this block, so b goes from 2 to 3 and
        // back to 2.
        resource_tie_t<material_u> tie = proto.get_material();
        EXPECT_EQ(tie.get(), b->unit);
        EXPECT_EQ(b->ref_count, 3u);
    }
    EXPECT_EQ(b->ref_count, 2u);
    // Gives the material's count back and clears the pointer, leaving only the count held by the
    // local pointer b.
    proto.free();
    EXPECT_EQ(proto.material, nullptr);
    EXPECT_EQ(b->ref_count, 1u);
    EXPECT_FALSE(r_proto_t{}.get_material());
}

}  // namespace
