// vehicle definitions: the truck, car and trailer definition units, their chassis and gear texts, and their set-up from the model's locators
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class model_template_u;

// Aerodynamic and suspension constants of a truck chassis; the physics vehicle reads them.
class chasis_data_u : public unit_t {
    MV_UNIT_CLASS(chasis_data_u, unit_t)
public:
    float cdrag = 0.0f;         // air drag coefficient
    float ccr = 0.0f;           // rolling resistance coefficient
    float frontal_area = 0.0f;
    float cfm = 0.0f;           // constraint force mixing of the wheel suspension joints
    float erp = 0.0f;           // error reduction parameter of the wheel suspension joints
    float uplift = 0.0f;
};

// The texts shown for the gears of a transmission, from reverse up.
class transmission_visual_data_u : public unit_t {
    MV_UNIT_CLASS(transmission_visual_data_u, unit_t)
public:
    array_dyn_t<string_dyn_t<>> ratios;
};

// What every vehicle definition has: the body, collision and rear wheel models, the rear
// wheel positions, the wheel radius and the trailer hook point. Files name only the three
// derived classes. A definition is set up once after loading; one whose set-up failed
// keeps its place with its model references emptied, and users test `model` for null.
class base_vehicle_data_u : public unit_t {
    MV_UNIT_CLASS_CORE(base_vehicle_data_u, unit_t)
public:
    // Empties the computed lists and releases the references, then the attributes.
    void destroy() override;

    // Checks that the body, rear wheel and collision models are there, then reads the
    // positions the model's locators give. Every problem is reported with the `name`
    // attribute and leaves the definition disarmed (release_models).
    virtual void setup();
    // Appends the rear wheel locators wheel_r_0 .. wheel_r_5 to `rwheel_positions`
    // (at least two, an even number), takes `thook_position` from "hook_t" ((0, 1, 5)
    // without one) and `wheel_radius` from the rear wheel's "bb" locator. Only setup
    // calls it.
    virtual void read_model_locators();

    // Drops `model`, `collision` and `rwheel_model`; `lod` stays. The definition counts as
    // unusable afterwards.
    void release_models();
    // Whether the body, collision and rear wheel models are all there.
    bool is_usable() const { return model && collision && rwheel_model; }

    uint32_t price = 0;
    string_dyn_t<> name;              // display name; every set-up message prints it
    string_dyn_t<> preview;
    unit_base_t* model = nullptr;     // body model descriptor (.zmd), required
    unit_base_t* lod = nullptr;       // lower-detail body model, optional
    unit_base_t* collision = nullptr; // collision model (.zmc), required
    unit_base_t* rwheel_model = nullptr;
    float wheel_mass = 1.0f;
    array_dyn_t<vec3> rwheel_positions;
    float wheel_radius = 0.0f;
    vec3 thook_position{0.0f, 0.0f, 0.0f};
    float game_points = 0.0f;

protected:
    // The default template (no look, rigid) of the body model, or empty when there is no
    // body model or no template can be made.
    owner_ptr_ret_t<model_template_u> make_body_template() const;
};

// A truck the player can drive, and the police car: besides the base, the front wheels,
// the driver's eye, the animated and interior models, chassis and sound links and cameras.
class driveable_vehicle_data_u : public base_vehicle_data_u {
    MV_UNIT_CLASS(driveable_vehicle_data_u, base_vehicle_data_u)
public:
    // The base set-up; then, whatever it found, a missing front wheel model disarms the
    // definition with its own message.
    void setup() override;
    // The base locators; then the "driver" locator into `driver_pos` (kept without one)
    // and the front wheel locators wheel_f_0 .. wheel_f_5 (at least two, an even number).
    void read_model_locators() override;

    unit_base_t* fwheel_model = nullptr;  // required
    unit_base_t* animated_model = nullptr;
    unit_base_t* wiper_model = nullptr;
    unit_base_t* interior_hood_model = nullptr;
    unit_base_t* exterior_wiper_anim = nullptr;
    ref_ptr_t<> chasis_data;  // a chasis_data_u
    ref_ptr_t<> sdata_int;    // sound_group_data_u heard inside the cabin
    ref_ptr_t<> sdata_ext;    // sound_group_data_u heard outside
    array_dyn_t<vec3> fwheel_positions;
    uint32_t vehicle_class = 0;
    vec3 driver_pos{0.0f, 0.0f, 0.0f};
    array_dyn_t<vec3> interior_mirror_left;
    array_dyn_t<vec3> interior_mirror_right;
    // Camera units for the five views and the cabin's interior definition (an
    // interior_data_u).
    ref_ptr_t<> behind_camera;
    ref_ptr_t<> interior_camera;
    ref_ptr_t<> bumper_camera;
    ref_ptr_t<> top_camera;
    ref_ptr_t<> tv_camera;
    ref_ptr_t<> interior_data;
    bool sleeper = false;
};

// An AI car or truck: the base set-up unchanged; its front wheel model is optional.
class traffic_vehicle_data_u : public base_vehicle_data_u {
    MV_UNIT_CLASS(traffic_vehicle_data_u, base_vehicle_data_u)
public:
    unit_base_t* fwheel_model = nullptr;
    uint32_t allowed_count = 0xFFFFFFFFu;
    float speed = 0.0f;
    uint32_t speed_class = 1;
    bool attachable = false;  // a traffic trailer may be attached
};

// A trailer: besides the base, its mass, looks and the cargos it can carry; set-up also
// reads the "hook" locator into `hook`.
class trailer_vehicle_data_u : public base_vehicle_data_u {
    MV_UNIT_CLASS_CORE(trailer_vehicle_data_u, base_vehicle_data_u)
public:
    // Drops the resolved cargos, then the attributes, then the base.
    void destroy() override;
    // The base locators; then the "hook" locator of the body model, which is required.
    void read_model_locators() override;

    // Looks up "cargo.permanent.<name>" for every entry of `suitable_cargos`: slot i of
    // the cargo list holds the unit of entry i, or stays as it was (empty for a new slot)
    // with a message when no live unit has that name.
    void resolve_cargos();
    unsigned get_cargo_count() const { return m_cargos.count(); }
    // The cargo unit of slot i, or null (an empty slot or an index past the list).
    unit_base_t* get_cargo(unsigned i) const { return i < m_cargos.count() ? m_cargos[i].get() : nullptr; }

    float mass = 0.0f;
    token_t empty_variant = 0;
    array_dyn_t<token_t> skins;
    array_dyn_t<token_t> suitable_cargos;
    bool shop = true;  // offered for sale

    // Where the trailer hooks onto the truck, from the model's "hook" locator.
    vec3 hook{0.0f, 0.0f, 0.0f};

private:
    array_dyn_t<ref_ptr_t<>> m_cargos;
};

// The default template (no look, rigid) of the model a resource attribute holds; empty when
// it holds no live model descriptor or no template can be made.
owner_ptr_ret_t<model_template_u> vehicle_model_template(unit_base_t* resource);

// Looks the locator up by name in the template's geometry; when found, writes its position
// and returns true, else leaves out as it was and returns false (also without a template).
bool find_locator_position(vec3* out, const model_template_u* model_template, const char* locator_name);

}  // namespace morva
