// immediate drawing: textured rectangles of a material, and the parameter packets of 2D drawing
#include <cstring>

#include "host_api/c_item.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/gfx_immediate.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/frustum.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_ptr.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "mvshared/resource/resource_unit.h"

using namespace morva;

namespace {

// Layout with positions, a colour a vertex and texture coordinates.
constexpr unsigned BITMAP_LAYOUT = 3;
constexpr uint32_t BITMAP_VERTICES = 4;

// The parameter packets 2D drawing hands every proto: the camera, then the model. The
// holders count the units; the array lists them for the protos.
ref_ptr_base_t ui_camera;
ref_ptr_base_t ui_model;
array_dyn_t<parameter_packet_u*> ui_packets;

// A packet of the class in the engine unit system, counted by the holder; false when
// there is no unit system or the unit cannot be made.
bool make_packet(ref_ptr_base_t* holder, const unit_descriptor_t& type)
{
    unit_system_t* system = get_engine_usystem();
    unit_base_t* unit = system ? system->create_unit(type) : nullptr;
    if (!unit || !holder->set(unit)) {
        if (unit)
            unit_base_t::destroy_unowned(unit);
        error("[gfx] unable to create the 2D parameter packet %s", type.class_name->c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace morva {

MV_UNIT_DEFINE(ui_pp_model_u)

void gfx_ui_packets_register()
{
    if (unit_system_t* system = unit_system_t::get_default())
        ui_pp_model_u::register_class(system->get_bank());
}

void gfx_ui_packets_release()
{
    ui_packets.clear();
    ui_camera.clear();
    ui_model.clear();
}

}  // namespace morva

array_t<parameter_packet_u*>* ui_get_parameter_packet_array()
{
    bool changed = false;
    if (!ui_camera.get() && make_packet(&ui_camera, pp_camera_u::unit_descriptor)) {
        // Seen from the identity placement: both matrices are the identity.
        pp_camera_u* camera = static_cast<pp_camera_u*>(ui_camera.get());
        camera->matrix = mat4(1.0f);
        camera->matrix_inv = mat4(1.0f);
        changed = true;
    }
    if (!ui_model.get() && make_packet(&ui_model, ui_pp_model_u::unit_descriptor))
        changed = true;
    if (changed) {
        ui_packets.clear();
        for (ref_ptr_base_t* holder : {&ui_camera, &ui_model})
            if (holder->get())
                ui_packets.append(static_cast<parameter_packet_u*>(holder->get()));
    }
    // Every call: the orthographic projection of the current viewport, over the rectangle
    // the viewport projects (its orthographic rectangle when it has one, as the context
    // loads it), so that 2D drawing lands where the viewport's own projection puts it.
    if (pp_camera_u* camera = static_cast<pp_camera_u*>(ui_camera.get())) {
        if (const viewport_t* view = gfx_view_get())
            r_ortho_projection_matrix(&camera->projection, view->orthographic ? view->ortho_rect : view->rect,
                                      view->near_plane, view->far_plane);
    }
    return &ui_packets;
}

r_proto_t* _gfx_sprite() { return nullptr; }

r_proto_t* gfx_sub_bitmap(c_item_t* item, rect_t const* rect, rect_t const* uv, uint32_t colour)
{
    if (!item || !rect || !uv)
        return nullptr;
    // The material's memory copy, made when missing.
    if (!item->has(CI_MEM_VALID)) {
        if (!item->unit || !item->unit->load_memory() || !item->has(CI_MEM_VALID))
            return nullptr;
    } else if (item->has(CI_IN_MEM_LRU)) {
        item->lru_touch();
    }
    if (!item->add_ref())
        return nullptr;
    const bool shared_fix = item->shared_fixed != nullptr;
    if (shared_fix)
        item->fix();

    r_proto_t* proto = nullptr;
    if (item->data) {
        const size_t bytes = GFX_RECORD_HEADER + BITMAP_VERTICES * (12 + 4 + 8);
        uintptr_t* record = static_cast<uintptr_t*>(gfx_cache_alloc_aligned(bytes));
        if (record) {
            memset(record, 0, GFX_RECORD_HEADER);
            float* positions = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(record) + GFX_RECORD_HEADER);
            uint32_t* colours = reinterpret_cast<uint32_t*>(positions + 3 * BITMAP_VERTICES);
            float* texcoords = reinterpret_cast<float*>(colours + BITMAP_VERTICES);
            const float corners[BITMAP_VERTICES][4] = {
                {rect->left, rect->bottom, uv->left, uv->bottom},
                {rect->left, rect->top, uv->left, uv->top},
                {rect->right, rect->top, uv->right, uv->top},
                {rect->right, rect->bottom, uv->right, uv->bottom},
            };
            for (uint32_t i = 0; i < BITMAP_VERTICES; ++i) {
                positions[3 * i] = corners[i][0];
                positions[3 * i + 1] = corners[i][1];
                positions[3 * i + 2] = 0.0f;
                colours[i] = colour;
                texcoords[2 * i] = corners[i][2];
                texcoords[2 * i + 1] = corners[i][3];
            }
            record[GFX_RECORD_POSITIONS] = reinterpret_cast<uintptr_t>(positions);
            record[GFX_RECORD_COLORS] = reinterpret_cast<uintptr_t>(colours);
            record[GFX_RECORD_TEXCOORDS] = reinterpret_cast<uintptr_t>(texcoords);
            record[GFX_RECORD_VERTEX_COUNT] = BITMAP_VERTICES;
            proto = gfx_record_proto(record, gfx_vertex_layout(BITMAP_LAYOUT), false, item, R_PRIM_TRIANGLE_FAN, 0);
        }
    }

    // The reference of this call goes (the proto holds its own); an item nobody holds any
    // more becomes evictable instead of being destroyed.
    if (shared_fix)
        item->unfix();
    if (item->ref_count)
        --item->ref_count;
    if (item->ref_count == 0 && !item->has(CI_IN_MEM_LRU) && !item->has(CI_NO_MEM_LRU) && !item->is_locked())
        item->lru_insert();
    return proto;
}

r_proto_t* gfx_bitmap(c_item_t* item, rect_t const* rect, uint32_t colour)
{
    const rect_t whole = {0.0f, 1.0f, 0.0f, 1.0f};
    return gfx_sub_bitmap(item, rect, &whole, colour);
}
