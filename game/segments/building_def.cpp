// building definitions prepared for the builder: the model template, the weights of vertices and locators along the row, widths and depth from the model
#include <cmath>

#include "game/management/world_defs.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/buildings_build.h"
#include "host_api/host_api_binder.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Below this a width or depth is taken from the model.
constexpr float MIN_SIZE = 0.01f;
// Weights this close to 0 or 1 are snapped there.
constexpr float SNAP = 0.001f;

// The extent of one part (or of all parts) along z and x.
struct extent_t {
    // The bounds start inverted, so the first point sets both ends. A part without points keeps
    // z_max below z_min, which length() and depth() turn into 0 rather than a huge negative size.
    float z_min = 1e9f, z_max = -1e9f;
    float x_min = 1e9f, x_max = -1e9f;

    void add(const vec3& p)
    {
        z_min = std::fmin(z_min, p.z);
        z_max = std::fmax(z_max, p.z);
        x_min = std::fmin(x_min, p.x);
        x_max = std::fmax(x_max, p.x);
    }
    // Merging an extent that has no points changes nothing, as its 1e9 and -1e9 lose every
    // comparison against real bounds.
    void add(const extent_t& e)
    {
        z_min = std::fmin(z_min, e.z_min);
        z_max = std::fmax(z_max, e.z_max);
        x_min = std::fmin(x_min, e.x_min);
        x_max = std::fmax(x_max, e.x_max);
    }
    float length() const { return z_max > z_min ? z_max - z_min : 0.0f; }
    float depth() const { return x_max > x_min ? x_max - x_min : 0.0f; }
};

// The weight of a z between from and from + 1 / scale, snapped at its ends; a zero scale
// (a part of one z) gives 0.
float snapped_weight(float z, float from, float scale)
{
    // With from = -5 and scale = 0.1, z = 0 gives 0.5 and z = 4.995 gives 0.9995, which snaps to
    // 1.
    const float w = (z - from) * scale;
    if (std::fabs(1.0f - w) < SNAP)
        return 1.0f;
    // This also lifts negative weights to 0. There is no cap at the other end: z = 7 in the same
    // example gives 1.2 and places the vertex past the far section.
    return w < SNAP ? 0.0f : w;
}

float inverse(float extent)
{
    // A zero extent gives scale 0 instead of a division by zero, so all its weights become 0.
    return extent > 0.0f ? 1.0f / extent : 0.0f;
}

// The part that holds the piece (or locator), -1 for none.
int owning_part(const model_geom_u& geometry, uint32_t index, bool locator)
{
    for (uint32_t part = 0; part < geometry.get_part_count(); ++part) {
        uint32_t count = 0, first = 0;
        const bool ok = locator ? geometry.get_part_locators(part, &count, &first)
                                : geometry.get_part_pieces(part, &count, &first);
        // Testing index >= first before subtracting keeps the unsigned difference from wrapping
        // round.
        if (ok && index >= first && index - first < count)
            return int(part);
    }
    return -1;
}

bool part_named(const model_geom_u& geometry, uint32_t part, const char* name)
{
    // Compares by looking the name up: a missing name, returned as a negative index, matches no
    // part.
    return geometry.find_part_by_name(name) == int(part);
}

}  // namespace

model_template_u* building_def_model(const building_def_t& def)
{
    unit_base_t* unit = def.unit.get();
    // The definition may still hold a unit that is no longer alive; that counts as having no
    // template.
    return unit && unit->is_alive() ? static_cast<model_template_u*>(unit) : nullptr;
}

const float* building_def_piece_weights(const building_def_t& def, uint32_t piece)
{
    const model_template_u* model = building_def_model(def);
    if (!def.block || !model || piece >= model->get_piece_count())
        return nullptr;
    // The block opens with one float pointer per piece, each leading to that piece's run of vertex
    // weights further on in the same block.
    return static_cast<float* const*>(def.block.get())[piece];
}

const float* building_def_locator_weights(const building_def_t& def)
{
    const model_template_u* model = building_def_model(def);
    if (!def.block || !model)
        return nullptr;
    // The locator weights start right behind the piece pointers, so the piece count of the model
    // must be the one the block was laid out with.
    return reinterpret_cast<const float*>(static_cast<float* const*>(def.block.get()) + model->get_piece_count());
}

bool building_def_prepare(building_def_t& def)
{
    // Block and template go first, so every early return leaves the weight accessors answering
    // null instead of giving weights of an earlier model.
    def.block.reset();
    def.unit.clear();
    model_desc_u* desc = def.model.get();
    if (!desc)
        return false;
    def.unit.set(desc->create_template(def.has_look ? def.look : 0, 0, false));
    model_template_u* model = building_def_model(def);
    const model_geom_u* geometry = model ? model->get_geom() : nullptr;
    if (!geometry)
        return false;

    const uint32_t pieces = model->get_piece_count();
    const uint32_t locators = geometry->get_locator_count();
    const uint32_t parts = geometry->get_part_count();
    // The extents have to be complete before any weight is computed, since each weight is measured
    // from a part's or the whole model's z_min.
    array_dyn_t<extent_t> part_extent;
    if (!part_extent.resize(parts))
        return false;
    extent_t all;
    uint64_t vertices = 0;
    for (uint32_t part = 0; part < parts; ++part) {
        uint32_t count = 0, first = 0;
        part_extent[part] = extent_t();
        if (!geometry->get_part_pieces(part, &count, &first))
            continue;
        // The part's piece range is also held to the model's piece count, so a range reaching past
        // it is cut short.
        for (uint32_t piece = first; piece < first + count && piece < pieces; ++piece) {
            const vec3* positions = model->get_positions(piece);
            for (uint32_t v = 0; positions && v < model->get_vertex_count(piece); ++v)
                part_extent[part].add(positions[v]);
        }
        all.add(part_extent[part]);
    }
    for (uint32_t piece = 0; piece < pieces; ++piece)
        vertices += model->get_vertex_count(piece);

    // One block: the piece pointers, the locator weights, then every piece's vertex weights.
    const size_t bytes = sizeof(float*) * pieces + sizeof(float) * (size_t(locators) + size_t(vertices));
    // A model with no pieces and no locators still asks for one float, because a null block means
    // that the definition is not prepared.
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes ? bytes : sizeof(float)) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of weights of building model '%s'.", bytes, desc->path());
        return false;
    }
    // The definition owns the block from here on; the pointers set up below all point into it and
    // die with it.
    def.block.reset(block);
    float** piece_weights = static_cast<float**>(block);
    float* locator_weights = reinterpret_cast<float*>(piece_weights + pieces);
    float* cursor = locator_weights + locators;

    const bool row = def.alternate;
    // A width given by the definition sets the scale even where the model is shorter: width 12 on
    // a model 10 long gives its far end 10 / 12 = 0.83. Without one the model's own length is used
    // and the far end gets 1.
    const float overall_scale = def.width > 0.0f ? 1.0f / def.width : inverse(all.length());
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        piece_weights[piece] = cursor;
        const int part = owning_part(*geometry, piece, false);
        const float from = row && part >= 0 ? part_extent[part].z_min : all.z_min;
        // In an alternate building each part runs from 0 to 1 by itself, as one part fills a whole
        // step of the row. A piece in no part gets scale 0 and so weight 0 throughout.
        const float scale = row ? (part >= 0 ? inverse(part_extent[part].length()) : 0.0f) : overall_scale;
        const vec3* positions = model->get_positions(piece);
        const uint32_t count = model->get_vertex_count(piece);
        for (uint32_t v = 0; v < count; ++v)
            cursor[v] = positions ? snapped_weight(positions[v].z, from, scale) : 0.0f;
        cursor += count;
    }
    // An alternate building's locator takes the z range of the part that holds it.
    for (uint32_t locator = 0; locator < locators; ++locator) {
        float values[8] = {};
        geometry->get_locator_placement(locator, values);
        const int part = owning_part(*geometry, locator, true);
        const float from = row && part >= 0 ? part_extent[part].z_min : all.z_min;
        const float scale = row ? (part >= 0 ? inverse(part_extent[part].length()) : 0.0f) : overall_scale;
        // Only values[2], the locator's z, counts here, on the same scale as the vertices, so a
        // locator stays with the geometry around it when the row bends.
        locator_weights[locator] = snapped_weight(values[2], from, scale);
    }

    if (!row) {
        if (def.width < MIN_SIZE)
            def.width = all.length();
        const int coll = geometry->find_part_by_name("coll");
        // The depth comes from the collision part alone; a model without "coll" leaves the
        // definition's depth as it was.
        if (def.depth < MIN_SIZE && coll >= 0)
            def.depth = part_extent[coll].depth();
        return true;
    }
    for (uint32_t part = 0; part < parts; ++part) {
        if (part_named(*geometry, part, "start")) {
            // For an alternate building the width is replaced by the start part's length even when
            // the definition gave one, unlike the depth, which is kept from 0.01 up.
            def.width = part_extent[part].length();
            if (def.depth < MIN_SIZE)
                def.depth = part_extent[part].depth();
        } else if (part_named(*geometry, part, "center")) {
            def.center_length = part_extent[part].length();
        } else if (part_named(*geometry, part, "startcol") && def.depth < MIN_SIZE) {
            // "start" and "startcol" can both supply the depth; whichever comes first in part
            // order with a depth of at least 0.01 wins, since the later one then fails the
            // MIN_SIZE test.
            def.depth = part_extent[part].depth();
        }
    }
    return true;
}

}  // namespace morva
