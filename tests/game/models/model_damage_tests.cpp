// damaged model files: every check of the four loaders refuses its fault with a message naming file and byte
#include <gtest/gtest.h>

#include <functional>

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "tests/game/models/model_test_fixture.h"

using namespace morva;
using namespace morva::model_format;
using namespace morva::modelc;

namespace {

// Feeds damaged copies of valid geometry, descriptor, animation and collision files to their
// loaders and demands a refusal with the right message. Each test builds a model in memory,
// encodes it, and reads table offsets back out of the encoded bytes to know where to hurt them.
// The shared checker first loads the intact bytes, then one copy per damage, each under a path of
// its own so that the message can be tied to its file. The counts and sizes quoted in the messages
// come from the shared model, so changing that model means changing the expected texts too.
struct damage_t {
    const char* what;                       // the end of the message's "is malformed: " text
    // Edits a copy of the valid bytes in place. It may also shorten them, as the cases with a
    // header cut short do.
    std::function<void(std::string&)> hurt;
};

class model_damage_test_t : public model_fixture_t {
protected:
    // Loads every damaged copy of a valid file; each must fail with its message.
    template <class T>
    void expect_refused(const std::string& valid, const char* extension, const char* kind,
                        resource_tie_t<T> (*obtain)(const string&), const std::vector<damage_t>& cases)
    {
        // The loader wants the path with its leading slash, write_file the same path without it,
        // hence substr(1).
        std::string path = std::string("/ok") + extension;
        write_file(path.substr(1), valid);
        // The control for all that follows: if the intact file did not load, the refusals below
        // would prove nothing about the damage.
        EXPECT_TRUE(obtain(string(path.c_str()))) << "the undamaged file loads\n" << messages.all();
        int n = 0;
        for (const damage_t& c : cases) {
            // Starts from the valid bytes again, so damages never add up and offsets read from the
            // valid file still fit.
            std::string bytes = valid;
            c.hurt(bytes);
            path = "/bad" + std::to_string(n++) + extension;
            write_file(path.substr(1), bytes);
            // Made anew for each case, so a message left by an earlier case cannot satisfy this
            // one.
            message_capture_t local;
            EXPECT_FALSE(obtain(string(path.c_str()))) << c.what;
            // The text is searched for inside the captured messages, so a case may give just the
            // beginning of its fault, as "the shape record of variant 0 at" does. The third
            // geometry case, for example, looks for "[model] Model geometry '/bad2.zmg' is
            // malformed: the piece table of 100000 records lies outside the file".
            const std::string expected = "[model] Model " + std::string(kind) + " '" + path + "' is malformed: " + c.what;
            EXPECT_TRUE(local.has(expected)) << expected << "\n" << local.all();
            // Checks that a position is named, not which one; a case with a wrong position would
            // still pass.
            EXPECT_TRUE(local.has(" at byte ")) << local.all();
        }
    }

    static model_t skinned_model()
    {
        model_t model = simple_model(2, {"default", "night"}, {"default"});
        model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
        // Ties piece 0 to the one bone, which gives it the bone numbers that two of the geometry
        // cases damage.
        model.parts[0].pieces[0].bone = 0;
        piece_t second;
        add_quad(&second, 1, 1, {}, {1, 1});
        // Gives piece 1 the tangent array that the alignment case shifts by 2 bytes.
        second.tangents = true;
        model.parts[0].pieces.push_back(second);
        model.parts[0].locators.push_back({"a", {0, 0, 0, 1}, {1, 0, 0, 0}, ""});
        model.parts[0].locators.push_back({"b", {0, 0, 0, 1}, {1, 0, 0, 0}, "flare.x"});
        model.parts[0].attributes.push_back({"note", 5, 0, "a text"});
        model.parts[0].attributes.push_back({"mass", 1, 0x40000000, ""});
        return model;
    }
};

}  // namespace

TEST_F(model_damage_test_t, damaged_geometries_are_refused)
{
    const std::string valid = geometry_bytes(skinned_model());
    // Header fields are counted in 32-bit words, so a field's byte offset is four times its
    // number. The value found there is itself a byte offset into the file.
    const uint32_t bones = get32(valid, 4 * GEOM_W_BONES_AT);
    const uint32_t parts = get32(valid, 4 * GEOM_W_PARTS_AT);
    const uint32_t locators = get32(valid, 4 * GEOM_W_LOCATORS_AT);
    // Two steps: piece_word finds the field of piece 0, and the value in that field is where its
    // indices begin.
    const size_t first_index = get32(valid, piece_word(valid, 0, PIECE_W_INDICES_AT));
    const size_t set_bone = get32(valid, piece_word(valid, 0, PIECE_W_SET_BONES));
    // The wrong values are chosen against this model: part 0 has 2 pieces and claims 3, piece 0
    // has 24 vertices and gets index 99, and an index count of 35 leaves 2 indices over after 11
    // triangles. Bone 0 is given itself as parent, though a parent has to come earlier in the
    // table.
    expect_refused<model_geom_u>(valid, ".zmg", "geometry", obtain_model_geom, {
        {"the string pool lies outside the file", [](std::string& b) { set32(b, 4 * GEOM_W_POOL_SIZE, 1u << 30); }},
        {"vertex block B does not directly follow vertex block A",
         [](std::string& b) { set32(b, 4 * GEOM_W_BLOCK_A_SIZE, get32(b, 4 * GEOM_W_BLOCK_A_SIZE) - 4); }},
        {"the piece table of 100000 records lies outside the file", [](std::string& b) { set32(b, 4 * GEOM_W_PIECES, 100000); }},
        {"bone 0 has the parent 0, which does not precede it", [&](std::string& b) { b[bones + BONE_PARENT] = 0; }},
        {"the pieces of part 0 run past the 2 pieces", [&](std::string& b) { set32(b, parts + 8, 3); }},
        {"the locators of part 0 run past the 2 locators", [&](std::string& b) { set32(b, parts + 16, 5); }},
        {"the hookup name of locator 1 is not a string of the string pool",
         [&](std::string& b) { set32(b, locators + LOCATOR_SIZE + LOCATOR_HOOKUP, 1000); }},
        {"the positions of piece 0 lie outside their block",
         [](std::string& b) { set32(b, piece_word(b, 0, PIECE_W_POSITIONS), uint32_t(b.size())); }},
        {"the tangents of piece 1 are not aligned to 4 bytes",
         [](std::string& b) { set32(b, piece_word(b, 1, PIECE_W_TANGENTS), get32(b, piece_word(b, 1, PIECE_W_TANGENTS)) - 2); }},
        {"index 99 of piece 0 is not below its vertex count 24", [&](std::string& b) { set16(b, first_index, 99); }},
        {"the index count 35 of piece 0 is not a multiple of 3",
         [](std::string& b) { set32(b, piece_word(b, 0, PIECE_W_INDICES), 35); }},
        {"bone number 5 of piece 0 is not below the bone count 1", [&](std::string& b) { b[set_bone] = 5; }},
        {"the bone numbers of piece 0 lie outside their block",
         [](std::string& b) { set32(b, piece_word(b, 0, PIECE_W_SET_BONES), uint32_t(b.size())); }},
    });
    // A piece with weights in a model without bones.
    model_t rigid = skinned_model();
    rigid.bones.clear();
    // The piece must let go of the bone as well, so that the file is valid before the case gives
    // the piece an influence.
    rigid.parts[0].pieces[0].bone = -1;
    expect_refused<model_geom_u>(geometry_bytes(rigid), ".zmg", "geometry", obtain_model_geom, {
        {"piece 0 has weights but the model has no bones",
         [](std::string& b) { set32(b, piece_word(b, 0, PIECE_W_INFLUENCES), 1); }},
    });
}

TEST_F(model_damage_test_t, damaged_descriptors_are_refused)
{
    const std::string valid = descriptor_bytes(skinned_model());
    const uint32_t ranges = get32(valid, 4 * DESC_W_PART_RANGES);
    const uint32_t records = get32(valid, 4 * DESC_W_RECORDS_AT);
    const uint32_t materials = get32(valid, 4 * DESC_W_MATERIALS);
    // The value offset 6 still lies within the 8-byte row, so that case depends on where the value
    // ends, not on where it starts. Material paths are found through four-byte entries, which puts
    // path 3 at byte 12 of their table.
    expect_refused<model_desc_u>(valid, ".zmd", "descriptor", obtain_model_desc, {
        {"the header of 64 bytes is cut short", [](std::string& b) { b.resize(40); }},
        {"the look name table of 268435456 entries lies outside the file",
         [](std::string& b) { set32(b, 4 * DESC_W_LOOKS, 1u << 28); }},
        {"the string pool lies outside the file", [](std::string& b) { set32(b, 4 * DESC_W_POOL_SIZE, 1000); }},
        {"the records 0 to 9 of part 0 are not within the 3 records", [&](std::string& b) { set32(b, ranges + 4, 9); }},
        {"the value of attribute record 0 lies outside the variant row of 8 bytes",
         [&](std::string& b) { set32(b, records + 12, 6); }},
        {"the string of attribute record 1 is not a string inside the file",
         [&](std::string& b) { set32(b, records + ATTR_RECORD_SIZE + 12, uint32_t(b.size())); }},
        {"material path 3 is not a string inside the file",
         [&](std::string& b) { set32(b, materials + 12, uint32_t(b.size()) + 7); }},
    });
}

TEST_F(model_damage_test_t, damaged_animations_are_refused)
{
    model_t model = skinned_model();
    // Two frames of half a second that drive bone 0, with root translations but without root
    // rotations.
    model.anims.push_back({"a", {0}, {0.5f, 0.5f}, {pose_t(), pose_t()}, {{0, 0, 0}, {0, 0, 1}}, {}, -1});
    const std::string valid = animation_bytes(model);
    // The durations 0 and -1 fail the test for being above 0, while 1e-30 passes it and is caught
    // by the lower limit of 0.001 seconds.
    expect_refused<model_anim_u>(valid, ".zma", "animation", obtain_model_anim, {
        {"the header of 44 bytes is cut short", [](std::string& b) { b.resize(20); }},
        {"the animation has no frame", [](std::string& b) { set16(b, ANIM_FRAMES, 0); }},
        {"the duration 0 of frame 1 is not above 0",
         [](std::string& b) { setf(b, get32(b, ANIM_DURATIONS_AT) + 4, 0.0f); }},
        {"the duration -1 of frame 0 is not above 0", [](std::string& b) { setf(b, get32(b, ANIM_DURATIONS_AT), -1.0f); }},
        // Keys the player could not step through in a frame's time.
        {"the duration 1e-30 of frame 1 is shorter than 0.001 seconds",
         [](std::string& b) { setf(b, get32(b, ANIM_DURATIONS_AT) + 4, 1e-30f); }},
        {"the keys lie outside the file", [](std::string& b) { set32(b, ANIM_CHANNELS, 10); }},
        {"the root translations lie outside the file",
         [](std::string& b) { set32(b, ANIM_ROOT_TRANSLATIONS_AT, uint32_t(b.size()) - 4); }},
        {"the root rotations lie outside the file",
         [](std::string& b) {
             // The valid file has no root rotations, so their flag must be raised before a bad
             // offset for them can matter.
             set16(b, ANIM_FLAGS, ANIM_ROOT_TRANSLATIONS | ANIM_ROOT_ROTATIONS);
             // Leaves 8 bytes up to the end of the file, too few for the rotations of two frames.
             set32(b, ANIM_ROOT_ROTATIONS_AT, uint32_t(b.size()) - 8);
         }},
    });
}

TEST_F(model_damage_test_t, damaged_collision_files_are_refused)
{
    model_t model = skinned_model();
    model.looks[0].physics = {1, 2};
    shape_t box;
    box.size = {1, 1, 1};
    shape_t mesh;
    mesh.kind = SHAPE_MESH;
    mesh.mesh = 0;
    model.meshes.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}});
    // The order matters: the cases treat the box as the first record and look for the mesh record
    // 64 bytes after it.
    model.shapes = {box, mesh};
    const std::string valid = collision_bytes(model);
    // Two steps again: the header leads to the table of shape lists, and its first entry leads to
    // the first shape record of variant 0.
    const uint32_t first = get32(valid, get32(valid, 4 * COLL_W_SHAPE_LISTS));
    const uint32_t meshes = get32(valid, 4 * COLL_W_MESHES_AT);
    // The link at byte 4 of a shape record counts from the record itself, so 0 names the same
    // record and the file size leads past the end. The two bit patterns are a NaN and positive
    // infinity; a NaN compares false with both limits, so a plain "greater than" test would let it
    // through.
    expect_refused<model_coll_u>(valid, ".zmc", "collision", obtain_model_coll, {
        {"the header of 40 bytes is cut short", [](std::string& b) { b.resize(36); }},
        {"the variant name table of 1000000 entries lies outside the file",
         [](std::string& b) { set32(b, 4 * COLL_W_VARIANTS, 1000000); }},
        {"a shape record of variant 0 names itself as the next one", [&](std::string& b) { set32(b, first + 4, 0); }},
        {"the shape record of variant 0 at", [&](std::string& b) { set32(b, get32(b, 4 * COLL_W_SHAPE_LISTS), 1u << 20); }},
        {"the shape record of variant 0 at", [&](std::string& b) { set32(b, first + 4, uint32_t(b.size())); }},
        {"the shape record of kind 1 of variant 0 is cut short",
         [](std::string& b) {
             // Moves the start of the list to the last 8 bytes, which have room for a record's
             // kind and link but not for a box.
             set32(b, get32(b, 4 * COLL_W_SHAPE_LISTS), uint32_t(b.size()) - 8);
             // The kind has to be written too, because it decides how long the record must be.
             set32(b, b.size() - 8, SHAPE_BOX);
         }},
        {"the material slot 5 of a shape is not below the 2 slots", [&](std::string& b) { set32(b, first + 8, 5); }},
        {"mesh 1000 lies outside the file", [&](std::string& b) { set32(b, first + 64 + 16, 1000); }},
        {"the index count 2 of mesh 0 is not a multiple of 3", [&](std::string& b) { set32(b, meshes, 2); }},
        {"index 7 of mesh 0 is not below its vertex count 3",
         [&](std::string& b) { set16(b, get32(b, meshes + 12), 7); }},
        {"the vertices of mesh 0 lie outside the file", [&](std::string& b) { set32(b, meshes + 4, 1u << 24); }},
        // Values the physics cannot place.
        {"a shape record holds the value -2.2e+34, which is not a number within 100000",
         [&](std::string& b) { setf(b, first + SHAPE_POSITION, -2.2e34f); }},
        {"a shape record holds the value nan, which is not a number within 100000",
         [&](std::string& b) { set32(b, first + SHAPE_SIZE + 8, 0x7FC00000u); }},
        {"a mesh holds the value inf, which is not a number within 100000",
         [&](std::string& b) { set32(b, get32(b, meshes + 8) + 16, 0x7F800000u); }},
    });
}
