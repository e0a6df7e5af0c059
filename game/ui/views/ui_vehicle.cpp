// vehicle preview view: the previews it makes and shows, the turntable's motion and the mouse
#include "game/ui/views/ui_vehicle.h"

#include <cmath>

#include "game/economy/economy_services.h"
#include "game/economy/economy_units.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/scene/scene.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr unsigned TRUCK_STORAGE = 0;
// A bit tested against the mouse event's value, so a press or release that lacks it falls through
// to the base view.
constexpr unsigned LEFT_BUTTON = 1;
// The pointer shown again after a drag.
constexpr int MENU_POINTER = 2;
// The slowest a spin dies out, in degrees per second per second.
constexpr float SPIN_BRAKING_MIN = 30.0f;

// Camera offsets: truck and trailer, for a full view and for a button.
const vec3 TRUCK_CAMERA{0.0f, 2.0f, 17.5f};
const vec3 TRUCK_BUTTON_CAMERA{0.0f, 2.0f, 20.0f};
const vec3 TRAILER_CAMERA{0.0f, 3.3f, 27.6f};
const vec3 TRAILER_BUTTON_CAMERA{0.0f, 2.8f, 30.0f};

// Indexed by the FLOOR_ constants that place() uses, so the order here has to match theirs: truck
// and trailer alternate within plate, mask and overlay.
const char* const FLOOR_FILES[FLOOR_MODELS] = {
    "/model/showroom/plate_truck.zmd",         "/model/showroom/plate_trailer.zmd",
    "/model/showroom/plate_truck_mask.zmd",    "/model/showroom/plate_trailer_mask.zmd",
    "/model/showroom/plate_truck_overlay.zmd", "/model/showroom/plate_trailer_overlay.zmd",
};

// Brings an angle into 0 to 360, with 360 itself becoming 0. Adding two full turns first keeps
// fmod's argument positive for inputs down to -720: -30 becomes 690 and then 330.
float wrap_degrees(float a)
{
    return std::fmod(a + 720.0f, 360.0f);
}

float frame_time()
{
    game_proc_t* proc = game_proc_t::get();
    return proc ? float(proc->get_frame_time()) : 0.0f;
}

// Without a host clock this is 0 at both press and release, so the measured hold is 0 and the
// release in action() throws no spin.
double host_time()
{
    return sys_get_time ? sys_get_time() : 0.0;
}

// Null for a missing unit, a dead one or one of another type, so callers need a single test before
// they use the result.
const driveable_vehicle_data_u* as_truck_definition(const unit_base_t* unit)
{
    if (!unit || !unit->is_alive() ||
        !unit_system_t::inherits_from(unit->get_descriptor(), &driveable_vehicle_data_u::unit_descriptor))
        return nullptr;
    return static_cast<const driveable_vehicle_data_u*>(unit);
}

// The definition's model link is held as a plain unit, so its type is checked before the cast;
// null covers no definition, no model, a dead one and a wrong type.
model_desc_u* model_of(const base_vehicle_data_u* definition)
{
    unit_base_t* model = definition ? definition->model : nullptr;
    if (!model || !model->is_alive() || !unit_system_t::inherits_from(model->get_descriptor(), &model_desc_u::unit_descriptor))
        return nullptr;
    return static_cast<model_desc_u*>(model);
}

}  // namespace

MV_UNIT_DEFINE(ui_vehicle_u,
    MV_ATTR(button_mode, UA_BOOL, nullptr),
    MV_ATTR(vehicle_visible, UA_BOOL, nullptr),
    MV_ATTR(plate_visible, UA_BOOL, nullptr),
    MV_ATTR(shadow_only, UA_BOOL, nullptr),
    MV_ATTR(master_id, UA_UINT, nullptr))

ui_vehicle_u::~ui_vehicle_u()
{
    release_all();
}

void ui_vehicle_u::destroy()
{
    release_all();
    view_u::destroy();
}

// The floor models are made just for a full view with no master. In the other views the slots stay
// empty, and place() skips empty slots.
void ui_vehicle_u::setup()
{
    if (!button_mode && master_id == 0) {
        for (unsigned i = 0; i < FLOOR_MODELS; ++i) {
            m_floor[i].clear();
            resource_tie_t<model_desc_u> desc = obtain_model_desc(string(FLOOR_FILES[i]));
            // A floor file that can't be obtained leaves its own slot empty, and the remaining
            // ones are still tried.
            if (!desc)
                continue;
            m_floor[i].set(desc->create_object(0, 0, nullptr, true));
            // A floor object that can't take the scene's packets is dropped at once, so that
            // place() never handles it.
            if (m_floor[i] && !model_object_use_scene_packets(m_floor[i].get()))
                m_floor[i].clear();
        }
    }
    view_u::setup();
}

// The truck goes before m_vehicle because show_definition() sets the truck up from that vehicle.
void ui_vehicle_u::release_previews()
{
    m_trailer.clear();
    m_truck.clear();
    m_vehicle.clear();
}

// Reached from both destroy() and the destructor, so it has to cope with slots that are already
// empty.
void ui_vehicle_u::release_all()
{
    release_previews();
    for (owner_ptr_t<model_object_u>& floor : m_floor)
        floor.clear();
}

void ui_vehicle_u::add_lights(uint32_t bits)
{
    if (physics_vehicle_4wheel_u* truck = m_truck.get())
        truck->add_light_flags(bits);
    if (trailer_u* trailer = m_trailer.get())
        trailer->add_light_flags(bits);
}

void ui_vehicle_u::clear_lights(uint32_t bits)
{
    if (physics_vehicle_4wheel_u* truck = m_truck.get())
        truck->clear_light_flags(bits);
    if (trailer_u* trailer = m_trailer.get())
        trailer->clear_light_flags(bits);
}

// Previews a vehicle owned elsewhere and returns its definition's name, or an empty string when
// there is no live vehicle or its definition is neither trailer nor truck. The old preview goes
// first in every case, so passing null empties the view. m_vehicle stays empty here, as it holds
// just the vehicles show_definition() makes.
string ui_vehicle_u::show_vehicle(vehicle_u* vehicle)
{
    release_previews();
    if (!vehicle || !vehicle->is_alive())
        return string();
    const unit_base_t* definition = vehicle->permanent_vehicle_data.get();
    if (definition && unit_system_t::inherits_from(definition->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor)) {
        camera_offset = button_mode ? TRAILER_BUTTON_CAMERA : TRAILER_CAMERA;
        physics_scene_t* scene = preview_scene();
        unit_base_t* made = scene ? get_system()->create_unit(trailer_u::unit_descriptor) : nullptr;
        // Creation, the hold in m_trailer and setup must all succeed; a failure at any step clears
        // the slot, so a half-built trailer is never placed or updated. The name is returned even
        // then.
        if (made && m_trailer.set(made) && m_trailer->setup(scene, vehicle, nullptr)) {
            if (!button_mode)
                m_trailer->set_light_flags(PREVIEW_LIGHT_FLAGS);
        } else {
            m_trailer.clear();
        }
        place();
        return static_cast<const base_vehicle_data_u*>(definition)->name;
    }
    camera_offset = button_mode ? TRUCK_BUTTON_CAMERA : TRUCK_CAMERA;
    const driveable_vehicle_data_u* truck_definition = as_truck_definition(definition);
    if (!truck_definition)
        return string();
    physics_scene_t* scene = preview_scene();
    unit_base_t* made = scene ? get_system()->create_unit(physics_vehicle_4wheel_u::unit_descriptor) : nullptr;
    if (made && m_truck.set(made) && m_truck->setup(scene, vehicle)) {
        if (!button_mode)
            m_truck->set_light_flags(PREVIEW_LIGHT_FLAGS);
    } else {
        m_truck.clear();
    }
    place();
    return truck_definition->name;
}

// Previews a truck definition by its index in the world's truck storage. A bad index reports an
// error and returns an empty string, but the truck shown before stays, since only the trailer has
// been cleared by then.
string ui_vehicle_u::show_definition(uint32_t index)
{
    m_trailer.clear();
    camera_offset = button_mode ? TRUCK_BUTTON_CAMERA : TRUCK_CAMERA;
    base_ctrl_u* world = base_ctrl_current();
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    const driveable_vehicle_data_u* definition = as_truck_definition(trucks ? trucks->get(index) : nullptr);
    if (!definition) {
        error("[ui] There is no truck definition %u to preview.", index);
        return string();
    }
    // Asking again for the definition already held keeps the present truck with its paint and
    // angle, instead of building a new one. After show_vehicle() this can't match, because
    // m_vehicle was cleared.
    if (m_vehicle && m_vehicle->permanent_vehicle_data.get() == definition)
        return definition->name;
    release_previews();
    // A new truck of the definition as the dealer sells it: the first suitable accessory of
    // each kind from the world's templates, so the preview drives as a whole truck.
    ref_array_t<vehicle_accessory_u> templates;
    // world can't be null here: a definition was found, and that takes a world with a truck
    // storage.
    world->collect_accessory_templates(&templates);
    m_vehicle.set(create_new_vehicle(const_cast<driveable_vehicle_data_u*>(definition), templates).take());
    if (!m_vehicle)
        return definition->name;
    // Look, variant, paint and fuel are put on the vehicle before the truck's setup is handed it.
    if (model_desc_u* model = model_of(definition)) {
        m_vehicle->look = model->get_look_token(0);
        m_vehicle->variant = model->get_variant_token(0);
    }
    m_vehicle->color = PREVIEW_DEFAULT_PAINT;
    m_vehicle->fuel = 1.0f;
    physics_scene_t* scene = preview_scene();
    unit_base_t* made = scene ? get_system()->create_unit(physics_vehicle_4wheel_u::unit_descriptor) : nullptr;
    if (made && m_truck.set(made) && m_truck->setup(scene, m_vehicle.get())) {
        if (!button_mode)
            m_truck->set_light_flags(PREVIEW_LIGHT_FLAGS);
        set_paint(PREVIEW_DEFAULT_PAINT);
    } else {
        m_truck.clear();
    }
    place();
    return definition->name;
}

// The world's own physics scene, null when there is none. The error is reported once and not on
// each further attempt.
physics_scene_t* ui_vehicle_u::preview_scene()
{
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene && !m_scene_reported) {
        m_scene_reported = true;
        error("[ui] No world with a physics scene: the preview shows no truck.");
    }
    return scene;
}

// Takes an index into the looks of the definition's model; an index at or past the look count, or
// a truck without a model, leaves the look as it is.
void ui_vehicle_u::apply_truck_look(uint32_t look)
{
    physics_vehicle_4wheel_u* truck = m_truck.get();
    model_desc_u* model = truck ? model_of(truck->definition.get()) : nullptr;
    if (!model || !truck->model || look >= model->get_look_count())
        return;
    truck->model->set_look(int(look), model->get_folder());
    truck->is_default_look();
}

void ui_vehicle_u::apply_trailer_look(uint32_t look)
{
    trailer_u* trailer = m_trailer.get();
    model_desc_u* model = trailer ? model_of(trailer->definition()) : nullptr;
    if (!model || !trailer->body_model || look >= model->get_look_count())
        return;
    trailer->body_model->set_look(int(look), model->get_folder());
}

// Paints the truck shown and the vehicle made for it together, so the two agree. For a truck from
// show_vehicle() m_vehicle is empty, so the caller's vehicle keeps its recorded colour.
void ui_vehicle_u::set_paint(uint32_t colour)
{
    if (physics_vehicle_4wheel_u* truck = m_truck.get())
        truck->set_color(colour);
    if (vehicle_u* vehicle = m_vehicle.get())
        vehicle->color = colour;
}

// Turns the preview and the floor models by the same angle about the vertical axis at the origin,
// so they move as one turntable. Anything that changes the angle or makes a new preview must call
// this afterwards.
void ui_vehicle_u::place()
{
    quat_t turn;
    turn.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), angle * DEGREES_TO_RADIANS);
    const placement_t at(vec3(0.0f, 0.0f, 0.0f), turn);
    if (physics_vehicle_4wheel_u* truck = m_truck.get())
        truck->set_placement(at);
    if (!button_mode)
        for (unsigned i : {FLOOR_TRUCK_PLATE, FLOOR_TRUCK_MASK, FLOOR_TRUCK_OVERLAY})
            if (model_object_u* floor = m_floor[i].get())
                floor->get_placement_node()->set_relative(at);
    if (trailer_u* trailer = m_trailer.get())
        trailer->set_world_placement(at);
    if (!button_mode)
        for (unsigned i : {FLOOR_TRAILER_PLATE, FLOOR_TRAILER_MASK, FLOOR_TRAILER_OVERLAY})
            if (model_object_u* floor = m_floor[i].get())
                floor->get_placement_node()->set_relative(at);
}

void ui_vehicle_u::handler()
{
    view_u::handler();
    if (button_mode)
        return;
    // Only the trailer is updated from here; no such call is made for the truck.
    if (trailer_u* trailer = m_trailer.get())
        trailer->update(frame_time());
    if (blink) {
        const float delta = sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
        // The timer runs from 0 to 1 and wraps: the hazard lights are on up to 0.5 and off for the
        // rest, so 0.9 plus a delta of 0.2 wraps to 0.1 and lights them again.
        blink_timer = std::fmod(blink_timer + delta, 1.0f);
        if (blink_timer <= 0.5f)
            add_lights(PREVIEW_HAZARD_FLAGS);
        else
            clear_lights(PREVIEW_HAZARD_FLAGS);
    }
    const float dt = frame_time();
    // Automatic rotation takes precedence over a thrown spin, which neither turns the table nor
    // dies down while it is on.
    if (auto_rotate) {
        angle = wrap_degrees(angle - dt * rotation_speed);
        place();
    } else if (spin_velocity != 0.0f) {
        angle = wrap_degrees(angle + dt * spin_velocity);
        place();
        // At 90 degrees per second, braking 90 and a frame of 0.02 s, the angle gains 1.8 and the
        // speed falls to 88.2. A speed no greater than the step becomes exactly 0, so braking
        // can't reverse the spin.
        const float step = dt * spin_braking;
        if (spin_velocity > 0.0f)
            spin_velocity = spin_velocity > step ? spin_velocity - step : 0.0f;
        else
            spin_velocity = -spin_velocity > step ? spin_velocity + step : 0.0f;
        // The braking itself eases off each frame, here from 90 to about 88.7, but not below the
        // minimum, so that a slow spin still comes to a stop.
        const float braking = spin_braking - std::sqrt(dt * spin_braking);
        spin_braking = braking < SPIN_BRAKING_MIN ? SPIN_BRAKING_MIN : braking;
    }
}

bool ui_vehicle_u::action(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param)
{
    // A view with a master leaves the mouse to the base view. The null test on param has to come
    // before the cases below, which read it.
    if (master_id != 0 || view != this || !param)
        return view_u::action(view, code, param);
    switch (code) {
    case ui::act_mouse_down:
        if (!(param->value & LEFT_BUTTON))
            break;
        last_mouse_x = param->x;
        if (!button_mode) {
            dragging = true;
            if (ui::window_u* window = root_window())
                window->capture_events(this, true, false);
            ui::pshow(-1);
        }
        // A press stops a running spin, and the time and angle noted here are what the release
        // measures the throw from.
        spin_velocity = 0.0f;
        press_time = host_time();
        press_angle = angle;
        return true;
    case ui::act_mouse_up:
        if (!(param->value & LEFT_BUTTON))
            break;
        if (!button_mode && dragging) {
            ui::pshow(MENU_POINTER);
            if (ui::window_u* window = root_window())
                window->capture_events(this, false, false);
        }
        dragging = false;
        if (!auto_rotate) {
            const double held = host_time() - press_time;
            // The throw is the mean speed over the whole hold: 45 degrees in 0.5 s gives 90
            // degrees per second, if that hold is within the limit. A longer hold, or one of no
            // measurable length, leaves the table still.
            spin_velocity = held > PREVIEW_THROW_LIMIT || held <= 0.0 ? 0.0f : float((angle - press_angle) / held);
            // Braking starts equal to the speed, so a faster throw is also slowed harder at first.
            spin_braking = std::fabs(spin_velocity);
        }
        return view_u::action(view, code, param);
    case ui::act_mouse_move:
        if (!dragging)
            break;
        // One unit of mouse travel is one degree, and moving right raises the angle. It isn't
        // wrapped here, so a drag past 360 still gives the release the full difference from
        // press_angle.
        angle -= last_mouse_x - param->x;
        last_mouse_x = param->x;
        place();
        return view_u::action(view, code, param);
    case ui::act_wheel_up:
    case ui::act_wheel_down:
        return true;
    default:
        break;
    }
    return view_u::action(view, code, param);
}

void ui_vehicle_u::notify(unsigned what)
{
    view_u::notify(what);
    // Capture can end without a button release; dropping the drag here keeps later mouse moves
    // from turning the table.
    if (what & ui::NOTE_CAPTURE_ENDED)
        dragging = false;
}

// Looks master_id up in the root window. Null when there is no window, no such view, a view of
// another type, or when the id leads back to this view, which would make it its own master.
ui_vehicle_u* ui_vehicle_u::master_view() const
{
    ui::window_u* window = root_window();
    ui::view_u* view = window ? window->get(master_id, false) : nullptr;
    if (!view || view == this || !unit_system_t::inherits_from(view->get_descriptor(), &ui_vehicle_u::unit_descriptor))
        return nullptr;
    return static_cast<ui_vehicle_u*>(view);
}

}  // namespace morva
