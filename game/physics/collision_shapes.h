// model collision shapes: the shape collector that turns a collision description's shapes into physics shapes of a scene
#pragma once
#include <cstdint>

#include "game/models/shape_collector.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"

namespace morva {

class model_coll_u;
class physics_actor_t;
class physics_scene_t;
class physics_shape_t;

// An array that owns its shapes: dropping an entry deletes the shape.
using physics_shape_array_t = array_t<auto_ptr_t<physics_shape_t>>;

// Builds one physics shape per collected shape in a scene, on the actor or, without one,
// as free static geometry placed by the builder's placement and scale (the identity and
// 1 here, so a free shape lands where the model was authored). Sizes and positions come
// in world units. Each shape gets the material and the user value; group, owner and
// listener are the caller's. An operation is false when the shape could not be made.
class physics_shape_desc_t : public shape_collector_t {
public:
    physics_shape_desc_t(physics_scene_t* scene, physics_actor_t* actor);
    // Deletes the shapes not handed over.
    ~physics_shape_desc_t() override;

    bool add_box(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation,
                 const vec3& size) override;
    bool add_capsule(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation, float radius,
                     float length) override;
    bool add_sphere(uint32_t material, uint32_t user, const vec3& position, float radius) override;
    // A plane is made from its four values as they are; it is never attached or placed.
    bool add_plane(uint32_t material, uint32_t user, const float (&plane)[4]) override;
    // The 16-bit indices are widened; the shape keeps its own copies of both arrays.
    bool add_mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                  const vec3* vertices, const uint16_t* indices) override;

    // Appends every shape built so far, in order, to the end of shapes, which owns them
    // from then on; the builder keeps none.
    void hand_over(physics_shape_array_t& shapes);
    uint32_t get_count() const { return m_shapes.count(); }

    physics_shape_desc_t(const physics_shape_desc_t&) = delete;
    physics_shape_desc_t& operator=(const physics_shape_desc_t&) = delete;

private:
    physics_shape_t* begin_shape();
    bool finish_shape(physics_shape_t* shape, bool made, uint32_t material, uint32_t user);
    // Where a free shape's element centre lands: the builder's placement applied to it.
    placement_t free_placement(const vec3& centre, const quat_t& orientation) const;
    // A shape whose element lies at position turned by orientation: made by
    // attached(shape, &local placement) on the actor, or without one by free(shape, factor),
    // its sizes in world units times factor giving the scene's, and then placed by the
    // builder's placement.
    template <class attached_fn, class free_fn>
    bool add_placed(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation,
                    attached_fn attached, free_fn free);

    physics_scene_t* m_scene;
    physics_actor_t* m_actor;
    placement_t m_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    float m_scale = 1.0f;
    array_dyn_t<physics_shape_t*> m_shapes;
};

// The shapes of one look and variant of a collision description, built in the scene on
// the actor (or free without one) and appended in chain order to the end of shapes; the
// shapes already there stay. What the description's walk answers: true when every shape
// was built. A look or variant index out of range is reported and builds nothing.
bool build_collision_shapes(model_coll_u* description, int32_t look, int32_t variant, physics_scene_t* scene,
                            physics_actor_t* actor, physics_shape_array_t& shapes);
// The same with the look and the variant named by their tokens; a name the description
// does not have is reported and builds nothing (false).
bool build_collision_shapes_by_token(model_coll_u* description, token_t look, token_t variant,
                                     physics_scene_t* scene, physics_actor_t* actor, physics_shape_array_t& shapes);

}  // namespace morva
