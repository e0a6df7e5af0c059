// model collision: the .zmc resource with per-variant shape chains and per-look physics materials
#include "game/models/model_coll.h"

#include "game/models/shape_collector.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"

namespace morva {

using namespace model_format;

// Answers questions about looks, variants and slot materials from the bytes of a loaded collision
// file, and replays one variant's shape chain into a collector. Loading passes the file through
// model_coll_check, and build_shapes leans on that: it tests the look and variant it is given but
// follows slots, mesh records and steps as they stand. Header words give the counts and the
// offsets of the tables, and the material table joins a shape's slot to the chosen look.
MV_UNIT_DEFINE(model_coll_u)

bool model_coll_u::load_memory()
{
    return load_versioned("collision", COLL_VERSION, model_coll_check);
}

uint32_t model_coll_u::get_look_count() const
{
    // The header is a run of 32-bit words, so a COLL_W_ number times 4 is its byte offset.
    return bytes().u32(4 * COLL_W_LOOKS);
}

uint32_t model_coll_u::get_variant_count() const
{
    return bytes().u32(4 * COLL_W_VARIANTS);
}

uint32_t model_coll_u::get_slot_count() const
{
    return bytes().u32(4 * COLL_W_SLOTS);
}

int model_coll_u::find_look(token_t look)
{
    return find_token("[model_coll]", COLL_W_LOOKS, COLL_W_LOOK_NAMES, look, "look");
}

int model_coll_u::find_variant(token_t variant)
{
    return find_token("[model_coll]", COLL_W_VARIANTS, COLL_W_VARIANT_NAMES, variant, "variant");
}

bool model_coll_u::get_material(int look, int slot, uint32_t* out)
{
    model_bytes_t file = bytes();
    const uint32_t slots = file.u32(4 * COLL_W_SLOTS);
    // Each index needs its own test: with 4 slots, look 0 and slot 5 would otherwise read entry 5,
    // which is slot 1 of look 1. On false, out is left as it was.
    if (look < 0 || slot < 0 || uint32_t(look) >= file.u32(4 * COLL_W_LOOKS) || uint32_t(slot) >= slots)
        return false;
    *out = file.u32(file.u32(4 * COLL_W_MATERIALS) + 4 * (uint64_t(look) * slots + uint32_t(slot)));
    return true;
}

bool model_coll_u::build_shapes(shape_collector_t* collector, int look, int variant)
{
    if (!collector)
        return false;
    // One use of the data for the whole walk, fixed in place: the collector may allocate.
    if (!item_use_data(m_item))
        return false;
    // From here on, each way out has to unfix the item and then drop its data use.
    m_item->fix();
    model_bytes_t file(m_item->data, m_item->data_size);
    if (look < 0 || uint32_t(look) >= file.u32(4 * COLL_W_LOOKS) || variant < 0 ||
        uint32_t(variant) >= file.u32(4 * COLL_W_VARIANTS)) {
        error("[model_coll] Look %d or variant %d is out of range on model '%s'", look, variant, path());
        m_item->unfix();
        item_drop_data(m_item);
        return false;
    }
    const uint32_t slots = file.u32(4 * COLL_W_SLOTS);
    // Start of the look's own row of materials: with 3 slots, look 2 starts 4 * 2 * 3 = 24 bytes
    // into the table.
    const uint64_t materials = file.u32(4 * COLL_W_MATERIALS) + 4 * uint64_t(look) * slots;
    const uint64_t meshes = file.u32(4 * COLL_W_MESHES_AT);
    array_dyn_t<vec3> vertices;
    array_dyn_t<uint16_t> indices;
    bool result = true;
    // The loader checked that the chain lies in the file and only moves forward.
    for (uint64_t at = file.u32(file.u32(4 * COLL_W_SHAPE_LISTS) + 4 * uint64_t(variant));;) {
        const uint32_t kind = file.u32(at + SHAPE_KIND);
        // This test comes before the other fields are read, because the loader asks for no more
        // than the kind word of an end record.
        if (kind == SHAPE_END)
            break;
        const uint32_t material = file.u32(materials + 4 * uint64_t(file.u32(at + SHAPE_SLOT)));
        const uint32_t user = file.u32(at + SHAPE_USER);
        float v[8];
        // Read for each kind alike, though only boxes and capsules use both position and
        // orientation. The eighth float is not used.
        file.floats(at + SHAPE_POSITION, v, 8);
        const vec3 position(v[0], v[1], v[2]);
        const quat_t orientation(v[3], v[4], v[5], v[6]);
        switch (kind) {
        case SHAPE_BOX: {
            float size[3];
            file.floats(at + SHAPE_SIZE, size, 3);
            // The call stands left of && so that it is made even when an earlier shape has failed.
            result = collector->add_box(material, user, position, orientation, vec3(size[0], size[1], size[2])) && result;
            break;
        }
        case SHAPE_SPHERE:
            result = collector->add_sphere(material, user, position, file.f32(at + SHAPE_RADIUS_SPHERE)) && result;
            break;
        case SHAPE_CAPSULE:
            result = collector->add_capsule(material, user, position, orientation, file.f32(at + SHAPE_SIZE),
                                           file.f32(at + SHAPE_SIZE + 4)) &&
                     result;
            break;
        case SHAPE_PLANE: {
            // A plane keeps its four numbers where other kinds have the position and the first
            // orientation value.
            const float plane[4] = {v[0], v[1], v[2], v[3]};
            result = collector->add_plane(material, user, plane) && result;
            break;
        }
        case SHAPE_MESH: {
            const uint64_t mesh = meshes + uint64_t(file.u32(at + SHAPE_MESH_INDEX)) * MESH_SIZE;
            // The file puts the index count before the vertex count, while add_mesh takes the
            // vertex count first.
            const uint32_t index_count = file.u32(mesh), vertex_count = file.u32(mesh + 4);
            const uint64_t vertex_at = file.u32(mesh + 8), index_at = file.u32(mesh + 12);
            // The collector gets copies: the file's arrays need not be aligned.
            if (!vertices.resize(vertex_count) || !indices.resize(index_count)) {
                error("[model_coll] No memory for a mesh of %u vertices on model '%s'", vertex_count, path());
                result = false;
                // Leaves the switch, not the loop: the walk goes on with the next record.
                break;
            }
            for (uint32_t i = 0; i < vertex_count; ++i)
                file.floats(vertex_at + 12 * uint64_t(i), vertices[i].data(), 3);
            for (uint32_t i = 0; i < index_count; ++i)
                indices[i] = file.u16(index_at + 2 * uint64_t(i));
            // Both arrays are filled again for the next mesh and end with this function, so these
            // addresses hold only during the call.
            result = collector->add_mesh(material, user, vertex_count, index_count, vertices.begin(), indices.begin()) &&
                     result;
            break;
        }
        default:
            break;  // kinds the game does not know are stepped over
        }
        // The step counts from the start of the record: 64 in a record at 400 leads to 464. The
        // loader refuses a step of 0, which would repeat this record forever.
        at += file.u32(at + SHAPE_NEXT);
    }
    m_item->unfix();
    item_drop_data(m_item);
    return result;
}

}  // namespace morva
