// scene set-up: the shared packets and sets made once at game start and released at its end
#include "game/scene/scene.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Everything the set-up makes; the packets are owned here, the sets hold counts on them.
struct scene_state_t {
    // Raised before the packets are made, so it also covers a partly built state that teardown has
    // to release.
    bool set_up = false;
    owner_ptr_t<pp_camera_u> camera;
    owner_ptr_t<kivqpp_model_u> model;
    owner_ptr_t<pp_fog_u> fog;
    owner_ptr_t<pp_scene_light_u> sun;
    owner_ptr_t<pp_truck_light_u> truck_light;
    owner_ptr_t<kivqpp_paint_u> paint;
    owner_ptr_t<kivqpp_texcoordinate_u> texcoord;
    owner_ptr_t<pp_camera_u> sky_camera;
    owner_ptr_t<pp_camera_u> sprite_camera;
    owner_ptr_t<pp_camera_u> preview_camera;
    owner_ptr_t<pp_fog_u> editor_fog;
    owner_ptr_t<pp_scene_light_u> editor_light;
    owner_ptr_t<pp_truck_light_u> editor_truck_light;
    // Entry i is the scene light of tunnel_sets[i].
    owner_ptr_t<pp_scene_light_u> tunnel_lights[SCENE_TUNNEL_LIGHTS];
    owner_ptr_t<pp_truck_light_u> unlit_truck_light;
    // The sets are plain pointers, deleted and nulled by scene_teardown.
    pp_array_t* plain = nullptr;
    pp_array_t* unlit = nullptr;
    pp_array_t* tunnel_sets[SCENE_TUNNEL_LIGHTS] = {};
    pp_array_t* sprite = nullptr;
    pp_array_t* editor = nullptr;
    pp_array_t* preview = nullptr;
};

scene_state_t& scene()
{
    // Exists from the first access on, so the accessors below can be called before the set-up and
    // then return null.
    static scene_state_t state;
    return state;
}

// Stores a new packet made by create into the slot; false (reported with the packet's
// name) when it cannot be made.
template <class T>
bool make(owner_ptr_t<T>& slot, owner_ptr_ret_t<T> (*create)(unit_system_t*), const char* name)
{
    // The slot takes over ownership from the returned pointer. A failed creation leaves it empty,
    // which is the test below.
    slot.set(create(unit_system_t::get_default()));
    if (slot)
        return true;
    error("[scene] Unable to create the %s.", name);
    return false;
}

// A set of the defaults, or a plain array of the given slots; false (reported).
bool make_set(pp_array_t*& slot, unsigned slots, const char* name)
{
    // The slot count picks the class: SLOTS gives a set already filled with the scene's shared
    // packets, while another count, such as 2 for the preview, gives an array the caller must
    // fill.
    slot = slots == scene_pp_array_t::SLOTS ? new (std::nothrow) scene_pp_array_t() : new (std::nothrow) pp_array_t(slots);
    if (slot && slot->count() == slots)
        return true;
    // Resetting the slot to null after the delete keeps scene_teardown from deleting the same set
    // again.
    delete slot;
    slot = nullptr;
    error("[scene] Unable to create the %s.", name);
    return false;
}

bool create_packets(scene_state_t& s)
{
    // The chain stops at the first failure. Packets made up to then stay in the state, and
    // scene_setup releases them through scene_teardown.
    return make(s.camera, scene_create_camera_packet, "scene camera packet") &&
           make(s.model, scene_create_model_packet, "scene model packet") &&
           make(s.fog, scene_create_fog_packet, "scene fog packet") &&
           make(s.sun, scene_create_scene_light, "sun light") &&
           make(s.truck_light, scene_create_truck_light, "truck light packet") &&
           make(s.paint, scene_create_paint_packet, "scene paint packet") &&
           make(s.texcoord, scene_create_texcoord_packet, "scene texture-coordinate packet") &&
           make(s.sky_camera, scene_create_camera_packet, "sky camera packet") &&
           make(s.sprite_camera, scene_create_camera_packet, "sprite camera packet") &&
           make(s.preview_camera, scene_create_camera_packet, "preview camera packet") &&
           make(s.editor_fog, scene_create_fog_packet, "editor fog packet") &&
           make(s.editor_light, scene_create_scene_light, "editor light") &&
           make(s.editor_truck_light, scene_create_truck_light, "editor truck light");
}

bool create_tunnel_lights(scene_state_t& s)
{
    for (owner_ptr_t<pp_scene_light_u>& light : s.tunnel_lights) {
        if (!make(light, scene_create_scene_light, "tunnel light"))
            return false;
        light->ambient = vec4(0.9f, 0.62f, 0.11f, 1.0f);
        light->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->environment = vec4(1.0f, 1.0f, 1.0f, 1.0f);
        // The light has no master yet, so it accepts the direction. The view direction is computed
        // from the scene camera packet, which create_packets has already made.
        light->set_direction(vec3(0.0f, -1.0f, 0.0f));
    }
    if (!make(s.unlit_truck_light, scene_create_truck_light, "unlit truck light packet"))
        return false;
    // With all three colours zero this packet keeps the truck light slot filled while adding no
    // head-light colour, which the unlit and sprite sets use.
    s.unlit_truck_light->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    s.unlit_truck_light->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    s.unlit_truck_light->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    return true;
}

// Must run after the packets exist: each default set copies the shared packet pointers when it is
// constructed, and only the slots that differ are replaced here.
bool create_sets(scene_state_t& s)
{
    if (!make_set(s.plain, scene_pp_array_t::SLOTS, "plain set") ||
        !make_set(s.unlit, scene_pp_array_t::SLOTS, "unlit set"))
        return false;
    s.unlit->set(PP_SLOT_TRUCK_LIGHT, s.unlit_truck_light.get());
    // These sets still hold the sun in their scene light slot; scene_setup replaces it with the
    // tunnel lights.
    for (pp_array_t*& set : s.tunnel_sets)
        if (!make_set(set, scene_pp_array_t::SLOTS, "tunnel set"))
            return false;
    if (!make_set(s.sprite, scene_pp_array_t::SLOTS, "sprite set"))
        return false;
    s.sprite->set(PP_SLOT_CAMERA, s.sprite_camera.get());
    s.sprite->set(PP_SLOT_TRUCK_LIGHT, s.unlit_truck_light.get());
    if (!make_set(s.editor, scene_pp_array_t::SLOTS, "editor set"))
        return false;
    s.editor->set(PP_SLOT_FOG, s.editor_fog.get());
    s.editor->set(PP_SLOT_SCENE_LIGHT, s.editor_light.get());
    s.editor->set(PP_SLOT_TRUCK_LIGHT, s.editor_truck_light.get());
    // This small set has its own layout, slot 0 for the camera and slot 1 for the model, so the
    // PP_SLOT constants are not used. It shares the scene's model packet.
    if (!make_set(s.preview, 2, "preview set"))
        return false;
    s.preview->set(0, s.preview_camera.get());
    s.preview->set(1, s.model.get());
    return true;
}

}  // namespace

bool scene_setup()
{
    scene_state_t& s = scene();
    // A repeated call succeeds without making anything again.
    if (s.set_up)
        return true;
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[scene] There is no default unit system for the scene.");
        return false;
    }
    // Packets are created by class name, so both light classes must be registered before
    // create_packets runs.
    system->get_bank().register_class(pp_scene_light_u::unit_descriptor);
    system->get_bank().register_class(pp_truck_light_u::unit_descriptor);
    // Set before the work is done because scene_teardown returns at once without it, and a failure
    // halfway would then leave packets, sets and registered classes behind.
    s.set_up = true;
    if (!create_packets(s) || !create_tunnel_lights(s) || !create_sets(s)) {
        scene_teardown();
        return false;
    }
    // Being its own master is what makes set_direction on the sun refresh its slaves; with an
    // empty master they would wait for the next camera refresh. The light now holds a count on
    // itself, which its destroy gives up.
    s.sun->set_master(s.sun.get());
    for (unsigned i = 0; i < SCENE_TUNNEL_LIGHTS; ++i) {
        s.tunnel_lights[i]->set_master(s.tunnel_lights[i].get());
        // Replaces the sun that the set took as its default, so set 0 is lit by tunnel light 0 and
        // set 1 by tunnel light 1.
        s.tunnel_sets[i]->set(PP_SLOT_SCENE_LIGHT, s.tunnel_lights[i].get());
    }
    return true;
}

// Also serves as the clean-up of a failed set-up, so any set or packet here may still be null. A
// second call does nothing.
void scene_teardown()
{
    scene_state_t& s = scene();
    if (!s.set_up)
        return;
    // Sets go before packets because they hold counts on them. The addresses are listed so that
    // each pointer can be nulled, and the tunnel sets are named one by one: a change of
    // SCENE_TUNNEL_LIGHTS must be matched here.
    for (pp_array_t** set : {&s.plain, &s.unlit, &s.tunnel_sets[0], &s.tunnel_sets[1], &s.sprite, &s.editor,
                             &s.preview}) {
        delete *set;
        *set = nullptr;
    }
    for (owner_ptr_t<pp_scene_light_u>& light : s.tunnel_lights)
        light.clear();
    s.unlit_truck_light.clear();
    s.editor_truck_light.clear();
    s.editor_light.clear();
    s.editor_fog.clear();
    s.preview_camera.clear();
    s.sprite_camera.clear();
    s.sky_camera.clear();
    s.texcoord.clear();
    s.paint.clear();
    s.truck_light.clear();
    s.sun.clear();
    s.fog.clear();
    s.model.clear();
    // The scene camera goes last of the packets. From here on the view matrix used by lights and
    // projections falls back to the identity.
    s.camera.clear();
    // The classes leave with the library that defines them.
    if (unit_system_t* system = unit_system_t::get_default()) {
        // The classes may leave only after their packets have been released above.
        system->get_bank().unregister_class(pp_truck_light_u::unit_descriptor);
        system->get_bank().unregister_class(pp_scene_light_u::unit_descriptor);
    }
    // Lowered at the end, so a later scene_setup can build everything anew.
    s.set_up = false;
}

// Already true while scene_setup is still creating packets and sets.
bool scene_is_set_up()
{
    return scene().set_up;
}

// The accessors lend pointers that the state owns: callers must not delete them or keep them past
// scene_teardown, and must expect null outside the set-up.
pp_camera_u* scene_camera_packet() { return scene().camera.get(); }
kivqpp_model_u* scene_model_packet() { return scene().model.get(); }
pp_fog_u* scene_fog_packet() { return scene().fog.get(); }
pp_scene_light_u* scene_sun_light() { return scene().sun.get(); }
pp_truck_light_u* scene_truck_light() { return scene().truck_light.get(); }
kivqpp_paint_u* scene_paint_packet() { return scene().paint.get(); }
kivqpp_texcoordinate_u* scene_texcoord_packet() { return scene().texcoord.get(); }
pp_camera_u* scene_sky_camera_packet() { return scene().sky_camera.get(); }
pp_camera_u* scene_preview_camera_packet() { return scene().preview_camera.get(); }
pp_camera_u* scene_sprite_camera_packet() { return scene().sprite_camera.get(); }
pp_fog_u* scene_editor_fog_packet() { return scene().editor_fog.get(); }
pp_scene_light_u* scene_editor_light() { return scene().editor_light.get(); }
pp_truck_light_u* scene_editor_truck_light() { return scene().editor_truck_light.get(); }
pp_truck_light_u* scene_unlit_truck_light() { return scene().unlit_truck_light.get(); }

pp_scene_light_u* scene_tunnel_light(unsigned index)
{
    // An index past the last tunnel light gives null instead of reading beyond the array.
    return index < SCENE_TUNNEL_LIGHTS ? scene().tunnel_lights[index].get() : nullptr;
}

// The sets are shared, so a slot changed through one of these pointers changes for every user of
// that set.
pp_array_t* scene_plain_set() { return scene().plain; }
pp_array_t* scene_unlit_set() { return scene().unlit; }
pp_array_t* scene_sprite_set() { return scene().sprite; }
pp_array_t* scene_editor_set() { return scene().editor; }
pp_array_t* scene_preview_set() { return scene().preview; }

pp_array_t* scene_tunnel_set(unsigned index)
{
    return index < SCENE_TUNNEL_LIGHTS ? scene().tunnel_sets[index] : nullptr;
}

}  // namespace morva
