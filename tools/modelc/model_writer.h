// model writer: a model in memory and the bytes of its .zmd, .zmg, .zma and .zmc files
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/models/model_format.h"

// The project's model compiler is built on this library, and the tests build their model
// fixtures with it. A model is parts of pieces and locators, looks (a material path per
// slot), variants (parts hidden), bones, animations and collision shapes; the writers lay
// the files out in the exporter's order, computing spheres, tokens, string pools, variant
// rows and the skinning block.
namespace morva::modelc {

using vec3f = std::array<float, 3>;
using quatf = std::array<float, 4>;  // w, x, y, z

struct vertex_t {
    vec3f position = {};
    vec3f normal = {0, 1, 0};
    std::array<float, 2> uv = {};
    uint32_t colour = 0xFFFFFFFFu;   // bytes red, green, blue, alpha (red in the low byte)
    uint32_t colour2 = 0xFFFFFFFFu;
    std::array<float, 4> tangent = {1, 0, 0, 1};
};

struct piece_t {
    uint32_t slot = 0;
    std::vector<vertex_t> vertices;
    std::vector<uint16_t> indices;  // a triangle list
    bool tangents = false;           // write the tangents
    bool colours2 = false;           // write the second colours
    int bone = -1;                   // the bone the piece follows (bone 0 when the model has bones)
};

struct locator_t {
    std::string name;
    std::array<float, 4> position = {0, 0, 0, 1};
    quatf orientation = {1, 0, 0, 0};
    std::string hookup;  // empty: names no hookup
};

// A part attribute besides "visible": an integer or float the same in every variant, or
// a text.
struct attribute_t {
    std::string name;
    uint32_t type = 0;   // 0 integer, 1 float, 5 text
    uint32_t value = 0;  // the integer, or the float's bits
    std::string text;
};

struct part_t {
    std::string name;
    std::vector<piece_t> pieces;
    std::vector<locator_t> locators;
    std::vector<attribute_t> attributes;
};

struct look_t {
    std::string name;
    std::vector<std::string> materials;  // a path per slot, relative to the model's folder or absolute
    std::vector<uint32_t> physics;       // a physics material per collision slot
};

struct variant_t {
    std::string name;
    std::vector<std::string> hidden;  // parts whose "visible" is 0 in this variant
};

// A bone's bind placement in model space; the writer derives the rest values relative
// to its parent.
struct bone_t {
    std::string name;
    int parent = -1;
    vec3f position = {};
    quatf orientation = {1, 0, 0, 0};
};

struct pose_t {
    quatf stretch = {1, 0, 0, 0};
    quatf rotation = {1, 0, 0, 0};
    vec3f translation = {};
    vec3f scale = {1, 1, 1};
};

struct anim_t {
    std::string name;
    std::vector<int> channels;            // the bone of each channel
    std::vector<float> durations;         // a key per entry: seconds to the next key
    std::vector<pose_t> keys;             // frame-major: key of frame i, channel c at i x C + c
    std::vector<vec3f> root_translations; // empty, or one per frame
    std::vector<quatf> root_rotations;    // empty, or one per frame
    float length = -1;                    // below 0: the time from the first key to the last
};

struct mesh_t {
    std::vector<vec3f> vertices;
    std::vector<uint16_t> indices;
};

using model_format::SHAPE_BOX;
using model_format::SHAPE_CAPSULE;
using model_format::SHAPE_MESH;
using model_format::SHAPE_PLANE;
using model_format::SHAPE_SPHERE;

struct shape_t {
    uint32_t kind = SHAPE_BOX;
    uint32_t slot = 0;
    uint32_t user = 0;
    vec3f position = {};
    quatf orientation = {1, 0, 0, 0};
    vec3f size = {};    // box
    float radius = 0;   // sphere, capsule
    float length = 0;   // capsule
    std::array<float, 4> plane = {};
    int mesh = -1;      // index into the model's meshes
    std::vector<std::string> variants;  // empty: every variant
};

struct model_t {
    uint32_t slots = 0;
    std::vector<look_t> looks;
    std::vector<variant_t> variants;
    std::vector<part_t> parts;
    std::vector<bone_t> bones;
    std::vector<anim_t> anims;
    std::vector<shape_t> shapes;
    std::vector<mesh_t> meshes;
};

// Each writer appends the file's bytes to out; false, with a reason, when the model does
// not fit the format (a name that is no token, a piece of more than 65535 vertices ...).
bool write_descriptor(const model_t& model, std::string* out, std::string* reason);
bool write_geometry(const model_t& model, std::string* out, std::string* reason);
bool write_animation(const model_t& model, const anim_t& anim, std::string* out, std::string* reason);
bool write_collision(const model_t& model, std::string* out, std::string* reason);

// Primitive shapes, centred on the origin before the placement (position, then yaw,
// pitch and roll in degrees) moves them; each triangle is wound counter-clockwise seen
// from the side it faces (the model source turns a visual piece's triangles over). Boxes
// face out, or in for an inward box;
// cylinders and cones stand along y; quads lie in the x-z plane facing +y. uv_scale
// repeats the texture along both directions.
struct place_t {
    vec3f at = {};
    vec3f turn = {};  // yaw, pitch, roll in degrees
};
void add_box(piece_t* piece, const vec3f& size, bool inward, const place_t& place,
             const std::array<float, 2>& uv_scale);
void add_cylinder(piece_t* piece, float radius, float length, unsigned sides, const place_t& place,
                  const std::array<float, 2>& uv_scale);
void add_cone(piece_t* piece, float radius, float height, unsigned sides, const place_t& place,
              const std::array<float, 2>& uv_scale);
void add_quad(piece_t* piece, float size_x, float size_z, const place_t& place,
              const std::array<float, 2>& uv_scale);
// The quaternion of yaw, pitch and roll in degrees.
quatf turn_to_quat(const vec3f& turn);
// A bone's rest values relative to its parent (the key of a channel no key moves).
pose_t rest_pose(const model_t& model, const bone_t& bone);

// Prints any of the four formats (chosen by its first word and the extension of name)
// as text; false, with a reason, for bytes that are none of them or do not hold what
// their header says.
bool dump_model_file(const std::string& name, const std::string& bytes, std::string* text, std::string* reason);

}  // namespace morva::modelc
