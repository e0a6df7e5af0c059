// scene set-up: the packet set every drawn piece carries, the shared packets and sets of the game, and loading a view and a camera into them
#pragma once
#include <cstdint>

#include "game/scene/effect_packets.h"
#include "game/scene/pp_array.h"
#include "game/scene/scene_lights.h"
#include "mvcore/math/placement.h"

namespace morva {

class model_object_u;
class r_context_t;
class viewport_t;

// The seven packets every piece drawn with the game's effects carries, by slot (camera,
// model, fog, scene light, truck light, paint, texture coordinates), each slot holding
// the scene's shared default packet until its owner replaces it.
class scene_pp_array_t : public pp_array_t {
public:
    static constexpr unsigned SLOTS = 7;
    scene_pp_array_t();
};

// The creation functions of the scene's packet classes: a new unit of the class made by
// its type name in the unit system, or empty when the class is not registered there or
// the unit cannot be made.
owner_ptr_ret_t<kivqpp_model_u> scene_create_model_packet(unit_system_t* system);
owner_ptr_ret_t<pp_scene_light_u> scene_create_scene_light(unit_system_t* system);
owner_ptr_ret_t<pp_camera_u> scene_create_camera_packet(unit_system_t* system);
owner_ptr_ret_t<pp_fog_u> scene_create_fog_packet(unit_system_t* system);
owner_ptr_ret_t<pp_truck_light_u> scene_create_truck_light(unit_system_t* system);
owner_ptr_ret_t<kivqpp_paint_u> scene_create_paint_packet(unit_system_t* system);
owner_ptr_ret_t<kivqpp_texcoordinate_u> scene_create_texcoord_packet(unit_system_t* system);

// Each makes a packet in the default unit system, puts it into its slot of the set (1
// the model packet; 3 a scene light slaved to the sun; 5 the paint) and hands it out;
// empty when it cannot be made.
owner_ptr_ret_t<kivqpp_model_u> pp_array_attach_model_packet(pp_array_t* set);
owner_ptr_ret_t<pp_scene_light_u> pp_array_attach_scene_light(pp_array_t* set);
owner_ptr_ret_t<kivqpp_paint_u> pp_array_attach_paint_packet(pp_array_t* set);
// Gives the object a new default set whose slot 1 is a new model packet of its own.
// False when the set or the packet cannot be made.
bool model_object_use_scene_packets(model_object_u* object);
// A counted reference to the packet in slot 4 of the array; an array of fewer than five
// slots stops the program with the array's boundary message.
void set_fifth_unit_ref(pp_array_t* array, parameter_packet_u* packet);

// Made once while the game process starts, before any world: registers the scene light
// and truck light classes with the default unit system's bank, creates the shared
// packets and sets, and makes the sun and the two tunnel lights their own masters. A
// creation that fails is reported with the packet's name, everything made is released
// again and the answer is false.
bool scene_setup();
// Releases the sets, the shared packets and the tunnel lights (and the two classes);
// afterwards every shared packet and set is empty. Nothing without a set-up.
void scene_teardown();
bool scene_is_set_up();

// The projection of the scene, sky, preview and sprite cameras from the view's frustum,
// then the view is handed to the context (when given).
void scene_set_projection(const viewport_t* view, r_context_t* context);
// Loads a camera placement into the scene and sky cameras (the sky's without its
// position), mirrors both when asked (mirror_x swaps left and right in the picture, as a
// rear-view mirror does; mirror_y flips the world's heights through y 0, as a floor
// does), refreshes every scene light, projection and truck light, and loads the camera
// (translation-free with origin_only) into the render front end and the context's
// matrix 0.
void scene_apply_camera(const placement_t& camera, r_context_t* context, bool origin_only, bool mirror_x,
                        bool mirror_y);

// The shared packets (null without a set-up).
pp_camera_u* scene_camera_packet();
kivqpp_model_u* scene_model_packet();
pp_fog_u* scene_fog_packet();
pp_scene_light_u* scene_sun_light();
pp_truck_light_u* scene_truck_light();
kivqpp_paint_u* scene_paint_packet();
kivqpp_texcoordinate_u* scene_texcoord_packet();
pp_camera_u* scene_sky_camera_packet();
pp_camera_u* scene_preview_camera_packet();
pp_camera_u* scene_sprite_camera_packet();
pp_fog_u* scene_editor_fog_packet();
pp_scene_light_u* scene_editor_light();
pp_truck_light_u* scene_editor_truck_light();
pp_truck_light_u* scene_unlit_truck_light();
constexpr unsigned SCENE_TUNNEL_LIGHTS = 2;
pp_scene_light_u* scene_tunnel_light(unsigned index);

// The shared sets (null without a set-up): plain; unlit (slot 4 the unlit truck light);
// sprite (slot 0 the sprite camera, slot 4 the unlit truck light); editor (slots 2, 3
// and 4 the editor's fog, light and truck light); preview (two slots: the preview camera
// and the scene model packet); tunnel set i (slot 3 tunnel light i).
pp_array_t* scene_plain_set();
pp_array_t* scene_unlit_set();
pp_array_t* scene_sprite_set();
pp_array_t* scene_editor_set();
pp_array_t* scene_preview_set();
pp_array_t* scene_tunnel_set(unsigned index);

// The three rotations of cube-map faces 0 to 5 (any other value is face 0), for the
// camera of the reflection cube map.
void cube_face_orientation(quat_t* out, int face);

}  // namespace morva
