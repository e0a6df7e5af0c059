// vehicle preview view: a truck or trailer on a turntable, turned by the mouse, with blinking hazard lights and a mirrored floor plate
#pragma once
#include <cstdint>

#include "game/models/model_object.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/ui/view.h"

namespace morva {

class physics_scene_t;
class r_context_t;
class viewport_t;
using ui_view_t = ui::view_u;

// The default paint of a truck shown from its definition.
constexpr uint32_t PREVIEW_DEFAULT_PAINT = 0xFF0B0B8Bu;
// Light flags: those a preview shows from the start, and the hazard lights.
constexpr uint32_t PREVIEW_LIGHT_FLAGS = 19;
constexpr uint32_t PREVIEW_HAZARD_FLAGS = 4 | 8;
// A throw held longer than this leaves no spin.
constexpr double PREVIEW_THROW_LIMIT = 0.5;

// The floor models of the turntable, by index.
enum preview_floor_t : unsigned {
    FLOOR_TRUCK_PLATE,
    FLOOR_TRAILER_PLATE,
    FLOOR_TRUCK_MASK,
    FLOOR_TRAILER_MASK,
    FLOOR_TRUCK_OVERLAY,
    FLOOR_TRAILER_OVERLAY,
    FLOOR_MODELS
};

// The showroom lighting the previews draw with: no sun colours and a full environment on
// the scene light, a white light from the front right on the truck light.
void apply_showroom_lighting();

// A window view that shows one truck (or trailer) as a live model on a turntable. The page
// that owns it hands it a vehicle or a truck definition; the view makes its own preview
// objects and never changes what it was given. It turns by itself or follows the mouse
// (a throw keeps spinning and slows down), blinks the hazard lights, and stands on a
// glossy plate that shows its mirror image. A view with a master_id draws the floor of the
// preview view of that id in its window, from that view's camera, and nothing else.
class ui_vehicle_u : public ui_view_t {
    MV_UNIT_CLASS_CORE(ui_vehicle_u, ui_view_t)
public:
    ~ui_vehicle_u() override;
    // Releases the previews and the floor models, then the view's part.
    void destroy() override;

    // Loads the floor models (not in button mode, not for a view with a master).
    void setup() override;
    // The turntable drawn into the view's rectangle (visible views only).
    void draw(r_queue_t* queue) override;
    // Dragging, throwing and the wheel; a view with a master passes everything on.
    bool action(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param) override;
    // Blinking, the automatic turn and the spin (nothing in button mode).
    void handler() override;
    // A lost capture ends the drag.
    void notify(unsigned what) override;

    // Shows a preview of the vehicle (none: empty) and answers its definition's name.
    string show_vehicle(vehicle_u* vehicle);
    // Shows a new truck of the world's truck definition at index; the shown one only
    // answers its name. The empty text without such a definition.
    string show_definition(uint32_t index);
    // A look of the truck's model (its index in the model's looks), with the paint state
    // that follows it; nothing without a live truck.
    void apply_truck_look(uint32_t look);
    void apply_trailer_look(uint32_t look);
    // The paint of the truck preview and of the vehicle made from a definition.
    void set_paint(uint32_t colour);
    // Drops the previews and the floor models.
    void release_all();
    // Places the previews and their floor models at the origin, turned by the angle.
    void place();

    physics_vehicle_4wheel_u* truck_preview() const { return m_truck.get(); }
    trailer_u* trailer_preview() const { return m_trailer.get(); }
    vehicle_u* preview_vehicle() const { return m_vehicle.get(); }
    model_object_u* floor_model(unsigned i) const { return i < FLOOR_MODELS ? m_floor[i].get() : nullptr; }

    // Fields the owning pages write directly.
    bool blink = true;
    bool auto_rotate = false;
    float rotation_speed = 10.0f;

    // Attributes.
    bool button_mode = false;
    bool vehicle_visible = true;
    bool plate_visible = true;
    bool shadow_only = false;
    uint32_t master_id = 0;

    float spin_velocity = 0.0f;
    float spin_braking = 0.0f;
    double press_time = 0.0;
    float press_angle = 0.0f;
    vec3 camera_offset{0.0f, 2.0f, 17.5f};
    quat_t camera_orientation = quat_t::zero;
    float last_mouse_x = 0.0f;
    float angle = 209.0f;
    bool dragging = false;
    float blink_timer = 0.0f;

private:
    void release_previews();
    // The preview's light flags: the start set, or the hazard lights on or off.
    void add_lights(uint32_t bits);
    void clear_lights(uint32_t bits);
    // The physics scene of the world on show; null (reported once) without one.
    physics_scene_t* preview_scene();
    // The master view of the same window, or null.
    ui_vehicle_u* master_view() const;
    // The three drawing passes.
    void draw_floor(r_context_t* rc, const viewport_t& outer, const placement_t& camera);
    void draw_dim_reflection(r_context_t* rc, const viewport_t& outer, const placement_t& camera);
    void draw_vehicle(r_context_t* rc);

    owner_ptr_t<vehicle_u> m_vehicle;
    owner_ptr_t<physics_vehicle_4wheel_u> m_truck;
    owner_ptr_t<trailer_u> m_trailer;
    owner_ptr_t<model_object_u> m_floor[FLOOR_MODELS];
    bool m_scene_reported = false;
};

}  // namespace morva
