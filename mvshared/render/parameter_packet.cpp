// parameter packets: the base, the holder, and the camera, model and fog packets shared by engine and game
#include "mvshared/render/parameter_packet.h"

#include "mvcore/math/frustum.h"
#include "mvcore/messages.h"

namespace morva {

namespace {
// Registers the packet classes with the attributes they expose and gives the camera and fog
// packets their defaults, while the model packet supplies base behaviour for derived classes to
// override.
const unit_attr_t<UA_OWNED> packet_domain{{&parameter_packet_u::unit_descriptor, 0}};
}

MV_UNIT_DEFINE(parameter_packet_u)
MV_UNIT_DEFINE(parameter_packet_holder_u, MV_ATTR(packets, UA_OWNED_ARRAY, &packet_domain))
MV_UNIT_DEFINE(pp_camera_u,
               MV_ATTR(projection, UA_MATRIX, nullptr),
               MV_ATTR(matrix, UA_MATRIX, nullptr),
               MV_ATTR(matrix_inv, UA_MATRIX, nullptr))
MV_UNIT_DEFINE_ABSTRACT(pp_model_u)
MV_UNIT_DEFINE(pp_fog_u, MV_ATTR(fog_data, UA_VEC4, nullptr))

pp_camera_u::pp_camera_u(unit_system_t* system) : parameter_packet_u(system), matrix(1.0f), matrix_inv(1.0f)
{
    // Both matrices start as the identity, so they are each other's inverse from the start; code
    // that changes one must update the other.
    r_frustum_projection_matrix(&projection, rect_t{0, 4, 0, 3}, 0.1f, 500.0f, 60.0f, 0.0f);
}

unit_base_t* pp_model_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class pp_model_u.");
    return nullptr;
}

void pp_model_u::set_placement(const placement_t&) {}

const mat4* pp_model_u::get_matrix() const
{
    // One shared constant serves all packets, so the returned pointer stays valid after the packet
    // is gone.
    static const mat4 identity(1.0f);
    return &identity;
}

pp_fog_u::pp_fog_u(unit_system_t* system) : parameter_packet_u(system), fog_data(0.8f, 0.2f, 0.2f, 0.0f) {}

}  // namespace morva
