// parameter packets: small units carrying the values that shaders read, addressed by packet index and field offset
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/vec.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The base of every parameter packet. A render proto points to an array of packets; an
// effect pass names a value by the packet's index in that array and the value's byte
// offset from the start of the packet unit.
class parameter_packet_u : public unit_base_t {
    MV_UNIT_CLASS(parameter_packet_u, unit_base_t)
};

// A holder of owned packets (attribute "packets").
class parameter_packet_holder_u : public unit_base_t {
    MV_UNIT_CLASS(parameter_packet_holder_u, unit_base_t)
public:
    owner_array_t<parameter_packet_u> packets;
};

// A camera: its projection (by default the 60-degree perspective of a 4 by 3 rectangle
// from 0.1 to 500), its matrix and that matrix's inverse.
class pp_camera_u : public parameter_packet_u {
    MV_UNIT_CLASS(pp_camera_u, parameter_packet_u)
public:
    explicit pp_camera_u(unit_system_t* system);

    mat4 projection;
    mat4 matrix;
    mat4 matrix_inv;
};

// A model's matrices; only classes derived from it are ever made.
class pp_model_u : public parameter_packet_u {
    MV_UNIT_ABSTRACT_CLASS(pp_model_u, parameter_packet_u)
public:
    // Cloning an instance of the abstract class is a programming error.
    unit_base_t* clone() const override;
    // Takes the placement of the drawn object; the base keeps none.
    virtual void set_placement(const placement_t& placement);
    // The model matrix that effects read; the base answers the identity, so a packet
    // that keeps no placement draws its geometry where it lies.
    virtual const mat4* get_matrix() const;
};

// Fog values, (0.8, 0.2, 0.2, 0.0) by default.
class pp_fog_u : public parameter_packet_u {
    MV_UNIT_CLASS(pp_fog_u, parameter_packet_u)
public:
    explicit pp_fog_u(unit_system_t* system);

    vec4 fog_data;
};

}  // namespace morva
