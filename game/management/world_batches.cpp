// world render batches: segment sprites turned towards the camera, model instances and camera-facing instances merged per material
#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/render_batch.h"
#include "game/models/model_desc.h"
#include "game/models/model_template.h"
#include "game/scene/scene.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Leaves out the square root, since sorting and the range check both compare squares; a limit
// compared with it must be squared too, as 600 metres becomes 360000.
float distance_sq(const vec3& a, const vec3& b)
{
    const vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// A new batch of the mesh's material drawn with the packet set, or null (reported) when
// none can be had.
render_batch_t* make_batch(const batch_mesh_t& mesh, pp_array_t* params)
{
    // The memory comes raw from the host with no constructor run, so the fields that matter before
    // the setup have to be set by hand.
    render_batch_t* batch = static_cast<render_batch_t*>(mem_sys_alloc ? mem_sys_alloc(sizeof(render_batch_t)) : nullptr);
    if (!batch) {
        error("Out of memory for a render batch.");
        return nullptr;
    }
    batch->second = nullptr;
    render_proto_batch_init(batch, mesh.material);
    // A batch without a proto cannot be queued, so its memory goes straight back and the caller
    // gets null.
    if (!batch->proto) {
        mem_sys_free(batch);
        return nullptr;
    }
    batch->proto->params = params;
    return batch;
}

// Releases what the batch holds before the memory of the batch itself. Null is accepted because
// the sprite batches keep empty slots.
void delete_batch(render_batch_t* batch)
{
    if (!batch)
        return;
    render_batch_release(batch);
    mem_sys_free(batch);
}

// The geometry of a batch goes; the next frame prepares it anew.
void drop_block(render_batch_t* batch)
{
    // The stream pointers are cleared along with the block, so nothing can write through them once
    // it is freed. The capacities stay, as they say how large the next block must be.
    if (batch->block)
        mem_sys_free(batch->block);
    batch->block = nullptr;
    batch->block_size = 0;
    batch->positions = batch->second = nullptr;
    batch->texcoords = nullptr;
    batch->colours = nullptr;
    batch->indices = nullptr;
}

bool has_room(const render_batch_t* batch, const batch_mesh_t& mesh)
{
    // Counts the vertices reserved so far, not those written. The sum is taken in 64 bits so that
    // it cannot wrap. With 65000 reserved, a mesh of 536 still fits (exactly 65536, highest index
    // 65535) and one of 537 does not.
    return uint64_t(batch->vertex_capacity) + mesh.vertex_count <= BATCH_VERTEX_LIMIT;
}

// The item of the material's first texture; the material item itself while it has no
// loaded record or no first texture.
const void* first_texture_of(c_item_t* material)
{
    // The content type is checked before the cast, because the unit of another kind of item is no
    // material.
    if (material && material->unit && material->hw_kind2 == MATERIAL_CONTENT_TYPE)
        if (const material_t* record = static_cast<material_u*>(material->unit)->get_material())
            if (record->textures[0])
                return record->textures[0];
    return material;
}

// How a batch is chosen: by the mesh's material, or by the first texture of its material
// (flares: materials that differ in their effect or colours still share one batch).
enum class batch_key_t { material, first_texture };

// The first batch of the key with room for its vertices, or a new one appended (a null
// slot is taken first when holes are allowed), drawn with the packet set. Null when none
// can be had.
render_batch_t* batch_for(array_dyn_t<render_batch_t*>* batches, const batch_mesh_t& mesh, unsigned* slot,
                          pp_array_t* params, batch_key_t key = batch_key_t::material)
{
    // A hole equal to the count means that no empty slot was found. With slots A, null, B and no
    // match, the hole becomes 1 and the new batch goes there, while A and B keep their numbers.
    unsigned hole = batches->count();
    for (unsigned i = 0; i < batches->count(); ++i) {
        render_batch_t* batch = (*batches)[i];
        if (!batch) {
            if (hole == batches->count())
                hole = i;
            continue;
        }
        const bool same = batch->proto && (key == batch_key_t::material
                                               ? batch->proto->material == mesh.material
                                               : first_texture_of(batch->proto->material) == first_texture_of(mesh.material));
        // A full batch of the right key is passed over, so several batches of one material can
        // stand side by side. Finding room reserves nothing; the caller adds the mesh's counts to
        // the capacities itself.
        if (same && has_room(batch, mesh)) {
            if (slot)
                *slot = i;
            return batch;
        }
    }
    render_batch_t* batch = make_batch(mesh, params);
    if (!batch)
        return nullptr;
    // An append is needed just when no hole was found. If it fails, the new batch is in no list
    // and must be deleted here.
    if (hole == batches->count() && !batches->append(batch)) {
        delete_batch(batch);
        return nullptr;
    }
    (*batches)[hole] = batch;
    if (slot)
        *slot = hole;
    return batch;
}

// Whether the mesh still fits the batch's streams this frame.
bool fits(const render_batch_t* batch, const batch_mesh_t& mesh)
{
    // Compares what has been written this frame with what was reserved. A batch that has no block
    // takes nothing, which keeps the writers off null streams.
    return batch->block && batch->vertex_count + mesh.vertex_count <= batch->vertex_capacity &&
           batch->index_count + mesh.index_count <= batch->index_capacity;
}

// Appends the mesh's texture coordinates, colours and indices (turned round with flip)
// behind the vertices just written; the caller wrote the positions and second vectors.
void append_common(render_batch_t* batch, const batch_mesh_t& mesh, uint32_t colour, bool keep_alpha, uint8_t alpha,
                   bool flip)
{
    // The indices of a mesh count from its own first vertex, so the vertices already in the batch
    // are added to each: behind 100 vertices, index 3 becomes 103. The room check in batch_for
    // keeps the sum within 16 bits.
    const uint32_t base = batch->vertex_count;
    for (uint32_t v = 0; v < mesh.vertex_count; ++v) {
        const vec2 uv = mesh.uvs ? mesh.uvs[v] : vec2(0.0f, 0.0f);
        batch->texcoords[2 * (base + v)] = uv.x;
        batch->texcoords[2 * (base + v) + 1] = uv.y;
        // Colour 0 stands for "no colour of its own" and falls back to the mesh's vertex colours,
        // then to opaque white.
        uint32_t c = colour ? colour : (mesh.colours ? mesh.colours[v] : 0xFFFFFFFFu);
        // The alpha is the top byte: colour 0x80FF0000 with alpha 0x40 becomes 0x40FF0000.
        if (!keep_alpha)
            c = (c & 0x00FFFFFFu) | uint32_t(alpha) << 24;
        batch->colours[base + v] = c;
    }
    uint16_t* out = batch->indices + batch->index_count;
    for (uint32_t i = 0; i < mesh.index_count; ++i)
        out[i] = uint16_t(mesh.indices[i] + base);
    // Swapping the last two corners reverses the winding, so triangle 0, 1, 2 becomes 0, 2, 1. The
    // bound leaves an incomplete triangle at the end alone.
    if (flip)
        for (uint32_t i = 0; i + 2 < mesh.index_count; i += 3)
            std::swap(out[i + 1], out[i + 2]);
    // The counts move on last, because the loops above use them as the place to write. Callers
    // that need the start of their vertices must note it before this call.
    batch->vertex_count += mesh.vertex_count;
    batch->index_count += mesh.index_count;
}

// Skips empty slots and batches into which nothing was written this frame, so neither reaches the
// render queue.
void queue_filled(const array_dyn_t<render_batch_t*>& batches)
{
    for (render_batch_t* batch : batches)
        if (batch && batch->vertex_count && batch->proto)
            gfx_queue_proto(batch->proto);
}

void report_unusable(const char* what)
{
    // One flag serves every kind of mesh, so the warning appears once per run instead of on each
    // frame.
    static bool reported = false;
    if (!reported)
        warning("[game] A %s whose mesh no render batch can take is not drawn.", what);
    reported = true;
}

}  // namespace

bool batch_mesh_t::usable() const
{
    if (!positions || !indices || vertex_count == 0 || vertex_count > BATCH_VERTEX_LIMIT)
        return false;
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= vertex_count)
            return false;
    return true;
}

// Copies pointers, not data: the arrays stay with the template, so the mesh may be used just as
// long as the template lives. This is why the records keep the model beside the mesh.
bool batch_mesh_of(const model_template_u* model, batch_mesh_t* out)
{
    *out = batch_mesh_t();
    if (!model || model->get_piece_count() == 0)
        return false;
    out->positions = model->get_positions(0);
    out->uvs = model->get_uvs(0);
    out->colours = model->get_colours(0);
    out->indices = model->get_indices(0);
    out->vertex_count = model->get_vertex_count(0);
    out->index_count = model->get_index_count(0);
    out->material = model->get_piece_material(0).get_item();
    if (out->usable())
        return true;
    *out = batch_mesh_t();
    return false;
}

// Loads a definition on first use and remembers the outcome. The answer points into sprite_defs,
// which a later call may grow, so use it before asking for another definition.
const batch_mesh_t* base_ctrl_u::sprite_definition(uint32_t index)
{
    if (index >= sprite_defs.count() && !sprite_defs.resize(index + 1))
        return nullptr;
    batch_sprite_def_t& def = sprite_defs[index];
    // A loaded definition is final if it never got a template (raw is null) or if its template
    // still lives. A raw pointer whose unit is gone falls through and loads again, as the mesh
    // would point into freed arrays.
    if (def.loaded && (!def.model.raw() || def.model.get()))
        return def.mesh.usable() ? &def.mesh : nullptr;
    // Not loaded yet, or its template is gone: the definition's model makes it.
    def.loaded = true;
    def.mesh = batch_mesh_t();
    const resource_server_u* server = resource_server.get();
    const vegetation_model_t* record = server ? server->get_vegetation_model(index) : nullptr;
    if (model_desc_u* desc = record ? record->model.get() : nullptr)
        def.model = desc->create_template(0, 0, true);
    if (batch_mesh_of(def.model.get(), &def.mesh))
        return &def.mesh;
    static bool reported = false;
    if (!reported)
        warning("[game] Sprite definition %u has no mesh to draw; its sprites are left out.", index);
    reported = true;
    return nullptr;
}

// Enters each record into the batch of its definition's material and reserves room there until the
// record is removed. The list keeps pointers to the records, so the array has to stay in place
// until remove_segment_batches is called for it.
void base_ctrl_u::add_segment_batches(segment_vegetation_t* records, unsigned count)
{
    for (unsigned r = 0; r < count; ++r) {
        segment_vegetation_t& record = records[r];
        record.batch_link = 0;
        const batch_mesh_t* mesh = sprite_definition(record.model);
        if (!mesh)
            continue;
        unsigned slot = 0;
        render_batch_t* batch = batch_for(&sprite_batches, *mesh, &slot, scene_plain_set());
        // Nothing is reserved until the record is in the list, so a failed append leaves the
        // capacities right and the record unlinked.
        if (!batch || !segment_sprites.append(&record))
            continue;
        batch->vertex_capacity += mesh->vertex_count;
        batch->index_capacity += mesh->index_count;
        ++batch->user_count;
        // The old block was sized for the smaller capacity, so it has to go whenever the capacity
        // changes.
        drop_block(batch);
        // The slot is stored plus one, so that 0 can mean "in no batch": slot 0 gives link 1.
        record.batch_link = slot + 1;
        sprites_sorted = false;
    }
}

// Finds the records by address, so it must get the same array that was added, while that array
// still exists. It undoes the reservations of add_segment_batches and then deletes the batches
// nobody uses.
void base_ctrl_u::remove_segment_batches(segment_vegetation_t* records, unsigned count)
{
    // With a count of 0 the last address below would be computed from a wrapped number.
    if (!count)
        return;
    const segment_vegetation_t* first = records;
    const segment_vegetation_t* last = records + (count - 1);
    for (unsigned i = 0; i < segment_sprites.count();) {
        segment_vegetation_t* record = segment_sprites[i];
        if (record < first || record > last) {
            ++i;
            continue;
        }
        // The index is not advanced after a removal, because another record now stands at this
        // place and has to be looked at too.
        segment_sprites.remove(i);
        sprites_sorted = false;
        const unsigned slot = record->batch_link - 1;
        render_batch_t* batch = record->batch_link && slot < sprite_batches.count() ? sprite_batches[slot] : nullptr;
        record->batch_link = 0;
        const batch_mesh_t* mesh = record->model < sprite_defs.count() ? &sprite_defs[record->model].mesh : nullptr;
        if (!batch)
            continue;
        if (mesh) {
            // The subtraction is held at 0: the capacities are unsigned and would otherwise wrap
            // to a huge reservation.
            batch->vertex_capacity -= std::min(batch->vertex_capacity, mesh->vertex_count);
            batch->index_capacity -= std::min(batch->index_capacity, mesh->index_count);
        }
        if (batch->user_count)
            --batch->user_count;
        drop_block(batch);
    }
    for (unsigned i = 0; i < sprite_batches.count(); ++i)
        if (sprite_batches[i] && sprite_batches[i]->user_count == 0) {
            delete_batch(sprite_batches[i]);
            // The slot is emptied, not taken out, because the links of the remaining records are
            // slot numbers. batch_for fills it again later.
            sprite_batches[i] = nullptr;
        }
}

// Puts the sprites in order from far to near, so that nearer ones are written later into their
// batch. After a change to the list it sorts in full; otherwise it repairs last frame's order,
// which needs few swaps while the camera moves little.
void base_ctrl_u::order_sprites(const vec3& camera)
{
    const unsigned n = segment_sprites.count();
    if (!sprites_sorted) {
        sprite_reference = camera;
        std::sort(segment_sprites.begin(), segment_sprites.end(),
                  [&camera](const segment_vegetation_t* a, const segment_vegetation_t* b) {
                      return distance_sq(a->position, camera) > distance_sq(b->position, camera);
                  });
        sprites_sorted = true;
        return;
    }
    // Also keeps n - 1 below from wrapping for an empty list.
    if (n < 2)
        return;
    // Cocktail passes: forward, then backward, narrowing the window at the end just
    // passed, until a pass swaps nothing.
    unsigned low = 0, high = n - 1;
    bool forward = true;
    while (low < high) {
        bool swapped = false;
        // A forward pass carries the nearest sprite to the end, a backward pass the farthest to
        // the start. Squared distances 4, 9, 1 become 9, 4, 1 in the forward pass; the backward
        // pass over the first two swaps nothing and ends the work.
        if (forward) {
            for (unsigned i = low; i < high; ++i)
                if (distance_sq(segment_sprites[i]->position, camera) <
                    distance_sq(segment_sprites[i + 1]->position, camera)) {
                    std::swap(segment_sprites[i], segment_sprites[i + 1]);
                    swapped = true;
                }
            --high;
        } else {
            for (unsigned i = high; i > low; --i)
                if (distance_sq(segment_sprites[i - 1]->position, camera) <
                    distance_sq(segment_sprites[i]->position, camera)) {
                    std::swap(segment_sprites[i - 1], segment_sprites[i]);
                    swapped = true;
                }
            ++low;
        }
        if (!swapped)
            break;
        forward = !forward;
    }
}

// Orders the sprites, prepares the batches, then writes the visible sprites turned about the
// vertical axis towards the camera. The reservations last from frame to frame, so they are not
// reset here as they are for instances.
void base_ctrl_u::render_segment_batches()
{
    if (segment_sprites.is_empty())
        return;
    vec3 camera;
    gfx_get_camera(&camera);
    order_sprites(camera);
    for (render_batch_t* batch : sprite_batches)
        if (batch)
            render_batch_prepare(batch);
    for (const segment_vegetation_t* record : segment_sprites) {
        const unsigned slot = record->batch_link - 1;
        render_batch_t* batch = record->batch_link && slot < sprite_batches.count() ? sprite_batches[slot] : nullptr;
        const batch_mesh_t* mesh = record->model < sprite_defs.count() ? &sprite_defs[record->model].mesh : nullptr;
        // The mesh is checked again because its definition may have been reloaded since the record
        // was added, and the reservation was made for the mesh of that time.
        if (!batch || !mesh || !mesh->usable() || !fits(batch, *mesh))
            continue;
        if (!gfx_sphere_visible(record->position, BATCH_VISIBLE_RADIUS, nullptr))
            continue;
        const float dx = record->position.x - camera.x;
        const float dz = record->position.z - camera.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // Almost above or below the camera the horizontal direction means little, and at length 0
        // the division would fail.
        if (length < 1.0f)
            continue;
        // The mesh's x axis is laid at right angles to the horizontal line of sight; its z is
        // ignored. With dx 3 and dz 4 the length is 5, s is 0.8 and c is 0.6, so a vertex at x 1
        // moves by 0.8 in x and -0.6 in z.
        const float s = dz / length, c = dx / length;
        const uint32_t base = batch->vertex_count;
        for (uint32_t v = 0; v < mesh->vertex_count; ++v) {
            const vec3& p = mesh->positions[v];
            batch->positions[base + v] =
                vec3(s * p.x + record->position.x, p.y + record->position.y, -c * p.x + record->position.z);
            batch->second[base + v] = record->normal;
        }
        append_common(batch, *mesh, record->colour, true, 0, false);
        // append_common takes colour 0 as "use the mesh's colours", but a sprite's colour counts
        // as it is, even 0, so it is written over the result.
        for (uint32_t v = 0; v < mesh->vertex_count; ++v)
            batch->colours[base + v] = record->colour;
    }
    queue_filled(sprite_batches);
}

// Records an instance for the next flush_instance_batches and reserves its room; no vertex is
// written yet. Batches are shared by first texture, and a new batch takes the material of the mesh
// that opened it.
bool base_ctrl_u::add_instance(model_template_u* model, const batch_mesh_t& mesh, const vec3& position, float scale,
                               uint8_t alpha, uint32_t colour)
{
    if (!mesh.usable()) {
        report_unusable("model instance");
        return false;
    }
    render_batch_t* batch = batch_for(&instance_batches, mesh, nullptr, scene_sprite_set(), batch_key_t::first_texture);
    // If the record cannot be had, nothing has been reserved; a batch made just now stays empty
    // and serves later instances.
    if (!batch || !instance_records.resize(instance_records.count() + 1))
        return false;
    batch_instance_t& record = instance_records.last();
    record.model.set(model);
    record.mesh = mesh;
    record.position = position;
    record.scale = scale;
    record.alpha = alpha;
    record.colour = colour;
    record.batch = batch;
    batch->vertex_capacity += mesh.vertex_count;
    batch->index_capacity += mesh.index_count;
    return true;
}

// Reads the mesh from the template on each call. A caller that already holds the mesh can use the
// other overload and spare this.
void base_ctrl_u::render_tree_leaves(model_template_u* model, const placement_t& placement, uint32_t colour)
{
    batch_mesh_t mesh;
    if (!batch_mesh_of(model, &mesh)) {
        report_unusable("tree's leaves");
        return;
    }
    render_tree_leaves(model, mesh, placement, colour);
}

void base_ctrl_u::render_tree_leaves(model_template_u* model, const batch_mesh_t& mesh, const placement_t& placement,
                                     uint32_t colour)
{
    vec3 camera;
    gfx_get_camera(&camera);
    // The cheap distance and view tests come before the mesh check, which walks through all
    // indices.
    if (distance_sq(camera, placement.position) >= facing_distance_limit)
        return;
    if (!gfx_sphere_visible(placement.position, BATCH_VISIBLE_RADIUS, nullptr))
        return;
    if (!mesh.usable()) {
        report_unusable("tree's leaves");
        return;
    }
    render_batch_t* batch = batch_for(&facing_batches, mesh, nullptr, scene_plain_set());
    if (!batch || !facing_records.resize(facing_records.count() + 1))
        return;
    batch_facing_t& record = facing_records.last();
    record.model.set(model);
    record.mesh = mesh;
    record.position = placement.position;
    // The direction comes from the placement, not from the camera. It goes into the second vector
    // of each vertex, so it stays the same however the leaves are turned.
    record.facing = placement.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    record.colour = colour;
    record.batch = batch;
    batch->vertex_capacity += mesh.vertex_count;
    batch->index_capacity += mesh.index_count;
}

// Writes the recorded instances, queues their batches and empties the records. Preparing must
// follow the last add_instance, since the capacities are complete only then.
void base_ctrl_u::flush_instance_batches(bool flip)
{
    for (render_batch_t* batch : instance_batches)
        render_batch_prepare(batch);
    for (batch_instance_t& record : instance_records) {
        render_batch_t* batch = record.batch;
        // A raw pointer without a living unit means that the mesh's arrays are gone. An instance
        // added without a model has no raw pointer and is still drawn.
        if (!record.model.get() && record.model.raw())
            continue;  // its template went during the frame
        if (!batch || !fits(batch, record.mesh))
            continue;
        const uint32_t base = batch->vertex_count;
        for (uint32_t v = 0; v < record.mesh.vertex_count; ++v) {
            batch->positions[base + v] = record.mesh.positions[v] * record.scale + record.position;
            batch->second[base + v] = vec3(0.0f, 0.0f, 0.0f);
        }
        append_common(batch, record.mesh, record.colour, false, record.alpha, flip);
    }
    queue_filled(instance_batches);
    // The batches stay for the next frame, but its reservations start from 0; otherwise they would
    // pile up until has_room refused the batch.
    for (render_batch_t* batch : instance_batches)
        batch->vertex_capacity = batch->index_capacity = 0;
    instance_records.clear();
}

// Forgets the recorded instances without drawing them. The capacities must go with the records, or
// the room of dropped instances would stay reserved.
void base_ctrl_u::drop_instance_batches()
{
    for (render_batch_t* batch : instance_batches)
        batch->vertex_capacity = batch->index_capacity = 0;
    instance_records.clear();
}

// Works like flush_instance_batches, but turns each mesh by a rotation taken from the vector
// towards the camera. The camera is read here again, so the leaves face where it is at drawing
// time.
void base_ctrl_u::flush_facing_batches()
{
    vec3 camera;
    gfx_get_camera(&camera);
    for (render_batch_t* batch : facing_batches)
        render_batch_prepare(batch);
    for (batch_facing_t& record : facing_records) {
        render_batch_t* batch = record.batch;
        // The mesh's arrays went with the template, so the record must be skipped before they are
        // read.
        if (!record.model.get() && record.model.raw())
            continue;
        if (!batch || !fits(batch, record.mesh))
            continue;
        quat_t q;
        q.set_cartes(camera - record.position);
        const uint32_t base = batch->vertex_count;
        for (uint32_t v = 0; v < record.mesh.vertex_count; ++v) {
            // The mesh is turned about its own origin and then moved into place; the other order
            // would swing it around the world's origin.
            batch->positions[base + v] = q.rotate(record.mesh.positions[v]) + record.position;
            batch->second[base + v] = record.facing;
        }
        append_common(batch, record.mesh, record.colour, true, 0, false);
    }
    queue_filled(facing_batches);
    for (render_batch_t* batch : facing_batches)
        batch->vertex_capacity = batch->index_capacity = 0;
    facing_records.clear();
}

// Returns to the state before any batch was made. The segment records are written to, so they must
// still exist; a segment has to be added again to have its sprites drawn.
void base_ctrl_u::release_render_batches()
{
    for (segment_vegetation_t* record : segment_sprites)
        record->batch_link = 0;
    segment_sprites.clear();
    sprites_sorted = false;
    // The records point to batches, so they are cleared before the batches are deleted.
    instance_records.clear();
    facing_records.clear();
    for (array_dyn_t<render_batch_t*>* batches : {&sprite_batches, &instance_batches, &facing_batches}) {
        for (render_batch_t* batch : *batches)
            delete_batch(batch);
        batches->clear();
    }
    sprite_defs.clear();
}

}  // namespace morva
