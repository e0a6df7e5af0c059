// cabin glass rendering: the glass system's drop material, the packets over its geometry lists, its camera and model packets, and its release
#include <new>

#include "game/actors/game_actor_glass.h"
#include "game/render/render_packets.h"
#include "game/scene/scene.h"
#include "game/vehicle/cabin_glass.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Builds the render resources for drops on the cabin glass and takes them down again. The small
// packet callbacks get the glass system back from the packet's producer word and read its geometry
// lists at the time of the call, so a list that has grown or moved is still found. setup_rendering
// makes the material, the proto and the packet array and joins them; release_rendering undoes this
// in reverse dependency order, for both destroy and the destructor.
constexpr const char* GLASS_DROPS_MATERIAL = "/material/environment/glassdrops.mat";

const interior_glass_u* glass_of(r_packet_t* packet)
{
    return reinterpret_cast<const interior_glass_u*>(packet->producer[0]);
}
// The result points at the caller's scratch word, so it is good only as long as that word lives
// and is not written again.
uintptr_t* word(uintptr_t* scratch, const void* data)
{
    *scratch = reinterpret_cast<uintptr_t>(data);
    return scratch;
}
// An empty list gives null rather than an element address; the accessors below test for that
// before they add an offset.
const uint8_t* vertex_bytes(r_packet_t* p)
{
    const interior_glass_u* glass = glass_of(p);
    return glass->vertex_data.count() ? reinterpret_cast<const uint8_t*>(&glass->vertex_data[0]) : nullptr;
}
uintptr_t* positions_of(uintptr_t* s, r_packet_t* p) { return word(s, vertex_bytes(p)); }
// The offsets follow glass_vertex_t: 12 bytes of position come before the normal, 24 before the
// colour and 28 before the texture coordinates. A change to that struct has to be repeated here.
uintptr_t* normals_of(uintptr_t* s, r_packet_t* p) { return word(s, vertex_bytes(p) ? vertex_bytes(p) + 12 : nullptr); }
uintptr_t* colours_of(uintptr_t* s, r_packet_t* p) { return word(s, vertex_bytes(p) ? vertex_bytes(p) + 24 : nullptr); }
uintptr_t* texcoords_of(uintptr_t* s, r_packet_t* p) { return word(s, vertex_bytes(p) ? vertex_bytes(p) + 28 : nullptr); }
uintptr_t* indices_of(uintptr_t* s, r_packet_t* p)
{
    const interior_glass_u* glass = glass_of(p);
    return word(s, glass->index_data.count() ? &glass->index_data[0] : nullptr);
}
uint32_t vertex_count(r_packet_t* p) { return glass_of(p)->vertex_data.count(); }
uint32_t index_count(r_packet_t* p) { return glass_of(p)->index_data.count(); }

const r_packet_layout_t vertex_layout =
    make_plain_packet_layout(positions_of, colours_of, texcoords_of, vertex_count, normals_of);
const r_index_layout_t index_layout = {&packet_ushort1, indices_of, index_count};

}  // namespace

interior_glass_u::interior_glass_u(unit_system_t* system) : unit_t(system) {}

interior_glass_u::~interior_glass_u()
{
    release_rendering();
}

void interior_glass_u::destroy()
{
    release_rendering();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void interior_glass_u::release_rendering()
{
    // The slots are emptied while the packets still exist, so the array never refers to a packet
    // already let go.
    if (scene_pp_array_t* array = static_cast<scene_pp_array_t*>(params)) {
        array->set(PP_SLOT_MODEL, nullptr);
        array->set(PP_SLOT_CAMERA, nullptr);
    }
    model_packet.clear();
    camera_packet.clear();
    if (proto) {
        // The proto loses its pointer to the array first, because the array is deleted separately
        // below.
        proto->params = nullptr;
        proto->release();
        proto = nullptr;
    }
    delete static_cast<scene_pp_array_t*>(params);
    params = nullptr;
    material = resource_tie_t<material_u>();
    drops.clear();
    vertex_data.clear();
    index_data.clear();
}

bool interior_glass_u::setup_rendering()
{
    material = get_material(string(GLASS_DROPS_MATERIAL));
    if (proto) {
        proto->params = nullptr;
        proto->release();
        proto = nullptr;
    }
    // The proto carries this object's address, which must stay valid for as long as the callbacks
    // can run.
    proto = make_packet_proto(&vertex_layout, &index_layout, reinterpret_cast<uintptr_t>(this));
    if (proto) {
        if (material)
            proto->set_material(material.get());
        proto->primitive = R_PRIM_TRIANGLES;
    }

    // A repeated call keeps the existing array but replaces the proto and both packets.
    if (!params)
        params = new (std::nothrow) scene_pp_array_t();
    camera_packet.set(scene_create_camera_packet(get_system()));
    if (params) {
        if (pp_camera_u* camera = camera_packet.get()) {
            cabin_camera_projection(&camera->projection);
            params->set(PP_SLOT_CAMERA, camera);
        }
        model_packet.set(pp_array_attach_model_packet(params));
        if (proto)
            proto->params = params;
    }
    return true;
}

bool interior_glass_u::init()
{
    if (setup_rendering())
        drops.resize(1);
    return false;
}

}  // namespace morva
