// test support: model files written with the model writer into a scratch folder served by the host's "mm" process
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/models/model_format.h"
#include "game/models/shape_collector.h"
#include "mvcore/strings/token.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tools/modelc/model_writer.h"

namespace morva {
class model_desc_u;
}

// The host's "mm" process with the model loaders and the material loader registered, the
// engine's unit system as the default one with the model classes, and counters behind the
// lock callbacks. Tear-down checks that every lock was given back.
class model_fixture_t : public mm_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A model of one part "body" with one box piece (slot 0), the given looks and
    // variants, and slots material slots whose paths are "m<look>_<slot>.mat".
    static morva::modelc::model_t simple_model(unsigned slots = 1, std::vector<std::string> looks = {"default"},
                                               std::vector<std::string> variants = {"default"});
    // Writes the model's files as <path>.zmd, .zmg, .zmc (with shapes) and <anim>.zma beside it.
    void write_model(const std::string& path, const morva::modelc::model_t& model);
    // The bytes of one file of a model.
    static std::string geometry_bytes(const morva::modelc::model_t& model);
    static std::string descriptor_bytes(const morva::modelc::model_t& model);
    static std::string collision_bytes(const morva::modelc::model_t& model);
    static std::string animation_bytes(const morva::modelc::model_t& model, unsigned anim = 0);

    static uint32_t get32(const std::string& bytes, size_t at)
    {
        uint32_t v;
        memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // The token of a name; a text that is no token fails the test and gives 0.
    static morva::token_t token(const char* name)
    {
        morva::token_t t = 0;
        EXPECT_TRUE(morva::string_to_token(&t, morva::string(name))) << name;
        return t;
    }
    static void set32(std::string& bytes, size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); }
    static void set16(std::string& bytes, size_t at, uint16_t v) { memcpy(&bytes[at], &v, 2); }
    static void setf(std::string& bytes, size_t at, float v) { memcpy(&bytes[at], &v, 4); }
    // The byte offset of a piece record's word in a geometry file.
    static size_t piece_word(const std::string& geometry, unsigned piece, unsigned word)
    {
        return get32(geometry, 4 * morva::model_format::GEOM_W_PIECES_AT) + piece * morva::model_format::PIECE_SIZE +
               4 * word;
    }

    static int lock_calls;
    static int unlock_calls;
};

// A shape collector that records every call and can refuse one kind.
struct recording_collector_t : morva::shape_collector_t {
    struct call_t {
        std::string kind;
        uint32_t material;
        uint32_t user;
        std::vector<float> values;
    };
    std::vector<call_t> calls;
    std::string refuse;  // the kind that answers false

    bool add(const char* kind, uint32_t material, uint32_t user, std::vector<float> values)
    {
        calls.push_back({kind, material, user, std::move(values)});
        return refuse != kind;
    }
    bool add_box(uint32_t material, uint32_t user, const morva::vec3& p, const morva::quat_t& q,
                 const morva::vec3& size) override
    {
        return add("box", material, user, {p.x, p.y, p.z, q.w, q.x, q.y, q.z, size.x, size.y, size.z});
    }
    bool add_capsule(uint32_t material, uint32_t user, const morva::vec3& p, const morva::quat_t& q, float radius,
                     float length) override
    {
        return add("capsule", material, user, {p.x, p.y, p.z, q.w, q.x, q.y, q.z, radius, length});
    }
    bool add_sphere(uint32_t material, uint32_t user, const morva::vec3& p, float radius) override
    {
        return add("sphere", material, user, {p.x, p.y, p.z, radius});
    }
    bool add_plane(uint32_t material, uint32_t user, const float (&plane)[4]) override
    {
        return add("plane", material, user, {plane[0], plane[1], plane[2], plane[3]});
    }
    bool add_mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                  const morva::vec3* vertices, const uint16_t* indices) override
    {
        std::vector<float> values{float(vertex_count), float(index_count)};
        for (uint32_t i = 0; i < vertex_count; ++i)
            values.insert(values.end(), {vertices[i].x, vertices[i].y, vertices[i].z});
        for (uint32_t i = 0; i < index_count; ++i)
            values.push_back(float(indices[i]));
        return add("mesh", material, user, std::move(values));
    }
};
