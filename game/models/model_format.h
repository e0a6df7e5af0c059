// model file formats: the numbers, sizes and header words of .zmd, .zmg, .zma and .zmc files
#pragma once
#include <cstdint>

// Shared by the game's readers and the project's model compiler, so that both agree on
// every byte. All files are little-endian; offsets are bytes from the start of the file.
namespace morva::model_format {

// An offset that names nothing (a locator's hookup, a piece's tangents or second colours).
constexpr uint32_t NO_OFFSET = 0xFFFFFFFFu;

// Descriptor (.zmd): a header of 16 words, then the tables.
constexpr uint32_t DESC_VERSION = 4;
constexpr uint32_t DESC_HEADER_SIZE = 64;
enum desc_word_t : uint32_t {
    DESC_W_VERSION = 0,
    DESC_W_SLOTS = 1,          // material slots per look (M)
    DESC_W_LOOKS = 2,          // L
    DESC_W_PIECES = 3,         // written, never read
    DESC_W_VARIANTS = 4,       // V
    DESC_W_PARTS = 5,          // P
    DESC_W_RECORDS = 6,        // R
    DESC_W_ROW_SIZE = 7,       // S
    DESC_W_POOL_SIZE = 8,
    DESC_W_LOOK_NAMES = 9,     // L u64 tokens
    DESC_W_VARIANT_NAMES = 10, // V u64 tokens
    DESC_W_PART_RANGES = 11,   // P pairs of u32 (first record, one past the last)
    DESC_W_ROWS = 12,          // V rows of S bytes
    DESC_W_RECORDS_AT = 13,    // R records of 16 bytes
    DESC_W_MATERIALS = 14,     // L x M u32 string offsets, look-major
    DESC_W_POOL = 15,          // the string pool, to the end of the file
};
constexpr uint32_t ATTR_RECORD_SIZE = 16;
enum attr_type_t : uint32_t { ATTR_INT = 0, ATTR_FLOAT = 1, ATTR_STRING = 5 };

// Geometry (.zmg): a header of 23 words, then bones, parts, locators, pieces, the string
// pool, the skinning block, vertex blocks A and B and the index block.
constexpr uint32_t GEOM_MAGIC = 0x5A6D6710u;  // 0x10, 'g', 'm', 'Z'
constexpr uint32_t GEOM_HEADER_SIZE = 92;
enum geom_word_t : uint32_t {
    GEOM_W_MAGIC = 0,
    GEOM_W_PIECES = 1,
    GEOM_W_PARTS = 2,
    GEOM_W_BONES = 3,
    GEOM_W_LOCATORS = 4,
    GEOM_W_SPHERE = 5,  // words 5 to 8: centre x, y, z, radius
    GEOM_W_BONES_AT = 9,
    GEOM_W_PARTS_AT = 10,
    GEOM_W_LOCATORS_AT = 11,
    GEOM_W_PIECES_AT = 12,
    GEOM_W_POOL_AT = 13,
    GEOM_W_POOL_SIZE = 14,
    GEOM_W_SKIN_AT = 15,
    GEOM_W_SKIN_SIZE = 16,
    GEOM_W_BLOCK_A_AT = 17,
    GEOM_W_BLOCK_A_SIZE = 18,
    GEOM_W_BLOCK_B_AT = 19,
    GEOM_W_BLOCK_B_SIZE = 20,
    GEOM_W_INDICES_AT = 21,
    GEOM_W_INDICES_SIZE = 22,
};
constexpr uint32_t BONE_SIZE = 200;
constexpr uint32_t BONE_BIND = 8;            // 16 floats
constexpr uint32_t BONE_INVERSE_BIND = 72;   // 16 floats
constexpr uint32_t BONE_STRETCH = 136;       // quaternion w, x, y, z
constexpr uint32_t BONE_ROTATION = 152;      // quaternion w, x, y, z
constexpr uint32_t BONE_TRANSLATION = 168;   // 3 floats
constexpr uint32_t BONE_SCALE = 180;         // 3 floats
constexpr uint32_t BONE_SCALE_SIGN = 192;    // float
constexpr uint32_t BONE_PARENT = 196;        // byte
constexpr uint8_t NO_PARENT = 255;
constexpr uint32_t PART_SIZE = 24;           // u64 name, pieces, first piece, locators, first locator
constexpr uint32_t LOCATOR_SIZE = 44;        // u64 name, 4 floats position, quaternion, u32 hookup
constexpr uint32_t LOCATOR_HOOKUP = 40;
constexpr uint32_t PIECE_SIZE = 72;
enum piece_word_t : uint32_t {
    PIECE_W_INDICES = 0,       // index count
    PIECE_W_VERTICES = 1,      // vertex count
    PIECE_W_INFLUENCES = 2,
    PIECE_W_SLOT = 3,
    PIECE_W_SPHERE = 4,        // words 4 to 7
    PIECE_W_POSITIONS = 8,     // vec3 per vertex, block A
    PIECE_W_NORMALS = 9,       // vec3, block A
    PIECE_W_UVS = 10,          // vec2, block B
    PIECE_W_COLOURS = 11,      // 4 bytes, block B
    PIECE_W_COLOURS2 = 12,     // 4 bytes, block B, or NO_OFFSET
    PIECE_W_TANGENTS = 13,     // vec4, block A, or NO_OFFSET
    PIECE_W_INDICES_AT = 14,   // u16 per index, index block
    PIECE_W_SET_NUMBERS = 15,  // u16 per vertex, skinning block
    PIECE_W_SET_BONES = 16,    // a byte per influence, skinning block
    PIECE_W_SET_WEIGHTS = 17,  // a byte per influence (w / 255), skinning block
};

// Animation (.zma): a 44-byte header, then durations, bone table, keys and root motion.
constexpr uint32_t ANIM_VERSION = 3;
constexpr uint32_t ANIM_HEADER_SIZE = 44;
constexpr uint32_t ANIM_NAME = 4;          // u64 token
constexpr uint32_t ANIM_FRAMES = 12;       // u16
constexpr uint32_t ANIM_FLAGS = 14;        // u16
constexpr uint32_t ANIM_CHANNELS = 16;     // u32
constexpr uint32_t ANIM_LENGTH = 20;       // float seconds
constexpr uint32_t ANIM_DURATIONS_AT = 24;
constexpr uint32_t ANIM_BONES_AT = 28;
constexpr uint32_t ANIM_KEYS_AT = 32;
constexpr uint32_t ANIM_ROOT_TRANSLATIONS_AT = 36;
constexpr uint32_t ANIM_ROOT_ROTATIONS_AT = 40;
constexpr uint32_t ANIM_KEY_SIZE = 56;     // 14 floats: stretch, rotation, translation, scale
// The shortest key in seconds: the player steps key by key through the time it is given,
// so a shorter one could keep it stepping for longer than any frame may take.
constexpr float ANIM_MIN_DURATION = 0.001f;
constexpr uint16_t ANIM_ROOT_TRANSLATIONS = 0x2;
constexpr uint16_t ANIM_ROOT_ROTATIONS = 0x4;

// Collision (.zmc): a header of 10 words, then the tables and the shape chains.
constexpr uint32_t COLL_VERSION = 5;
constexpr uint32_t COLL_HEADER_SIZE = 40;
enum coll_word_t : uint32_t {
    COLL_W_VERSION = 0,
    COLL_W_LOOKS = 1,
    COLL_W_VARIANTS = 2,
    COLL_W_SLOTS = 3,
    COLL_W_MESHES = 4,          // not read by the game; the compiler writes the mesh count
    COLL_W_LOOK_NAMES = 5,
    COLL_W_VARIANT_NAMES = 6,
    COLL_W_MATERIALS = 7,
    COLL_W_MESHES_AT = 8,
    COLL_W_SHAPE_LISTS = 9,
};
enum shape_kind_t : uint32_t {
    SHAPE_BOX = 1,
    SHAPE_SPHERE = 2,
    SHAPE_CAPSULE = 3,
    SHAPE_PLANE = 4,
    SHAPE_MESH = 5,
    SHAPE_END = 6,
};
constexpr uint32_t SHAPE_KIND = 0;
constexpr uint32_t SHAPE_NEXT = 4;      // relative to the record
constexpr uint32_t SHAPE_SLOT = 8;
constexpr uint32_t SHAPE_USER = 12;
constexpr uint32_t SHAPE_MESH_INDEX = 16;
constexpr uint32_t SHAPE_POSITION = 24;  // also the plane's four values
constexpr uint32_t SHAPE_ORIENTATION = 36;
constexpr uint32_t SHAPE_RADIUS_SPHERE = 36;
constexpr uint32_t SHAPE_SIZE = 52;      // a box's size; a capsule's radius, then length
// Bytes a record of a kind needs; kinds the game steps over need their kind and next.
constexpr uint32_t shape_record_size(uint32_t kind)
{
    switch (kind) {
    case SHAPE_BOX:
        return 64;
    case SHAPE_SPHERE:
        return 40;
    case SHAPE_CAPSULE:
        return 60;
    case SHAPE_PLANE:
        return 40;
    case SHAPE_MESH:
        return 24;
    case SHAPE_END:
        return 4;
    default:
        return 8;
    }
}
constexpr uint32_t MESH_SIZE = 16;  // index count, vertex count, vertices at, indices at
// The largest magnitude of any value of a shape (coordinate, size, radius, plane distance,
// mesh vertex) in metres: the physics cannot place shapes much farther out.
constexpr float COLL_MAX_VALUE = 1.0e5f;

}  // namespace morva::model_format
