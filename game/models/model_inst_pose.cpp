// model instance pose: blending the channels over the rest pose, bone and skin matrices, and skinning in runs of equal weight sets
#include "game/models/model_inst.h"
#include "mvcore/matrix_c/matrix_functions.h"

namespace morva {

namespace {

// The pose of one evaluation as structures of arrays over the bones; kept between
// evaluations only to save the allocation.
struct pose_arrays_t {
    // Turns the axes along which the scale acts: the bone matrix is built as stretch, scale, then
    // stretch undone.
    array_dyn_t<quat_t> stretch;
    array_dyn_t<vec3> scale;
    array_dyn_t<quat_t> rotation;
    array_dyn_t<vec3> translation;

    // The first failure ends the chain and can leave the arrays with different sizes, so the pose
    // must not be used after false.
    bool resize(unsigned bones)
    {
        return stretch.resize(bones) && scale.resize(bones) && rotation.resize(bones) && translation.resize(bones);
    }
};

// One set serves all instances, so two evaluations must not overlap. Nothing is carried over: each
// evaluation writes the rest pose first.
pose_arrays_t& pose_scratch()
{
    static pose_arrays_t arrays;
    return arrays;
}

vec3 lerp(const vec3& a, const vec3& b, float s)
{
    return a * (1.0f - s) + b * s;
}

// The values of one channel entry at the current moment, blended into the pose of its
// bone as the channel's amount and blend say.
void blend_entry(pose_arrays_t& pose, unsigned bone, const model_bone_t& rest, const model_anim_key_t& a,
                 const model_anim_key_t* b, float t, float amount, float blend)
{
    quat_t stretch = a.stretch, rotation = a.rotation;
    vec3 translation = a.translation, scale = a.scale;
    // An animation of a single frame has no second key, and its only key is used as it stands.
    if (b) {
        stretch.slerp_generic(a.stretch, b->stretch, t);
        rotation.slerp_generic(a.rotation, b->rotation, t);
        translation = lerp(a.translation, b->translation, t);
        scale = lerp(a.scale, b->scale, t);
    }
    // The amount scales the departure from the rest pose: 0.5 goes halfway from rest to the
    // animated value. It comes before the blend, which works against the lower channels instead.
    if (amount != 1.0f) {
        stretch.slerp_generic(rest.stretch, stretch, amount);
        rotation.slerp_generic(rest.rotation, rotation, amount);
        translation = lerp(rest.translation, translation, amount);
        scale = lerp(rest.scale, scale, amount);
    }
    // The pose still holds what the lower channels made. If they left a translation of 2 and this
    // channel has 6, a blend of 0.25 gives 3; a blend of 1 replaces them.
    pose.stretch[bone].slerp_generic(pose.stretch[bone], stretch, blend);
    pose.rotation[bone].slerp_generic(pose.rotation[bone], rotation, blend);
    pose.translation[bone] = lerp(pose.translation[bone], translation, blend);
    pose.scale[bone] = lerp(pose.scale[bone], scale, blend);
}

}  // namespace

// A rigid instance or an unchanged pose returns at once, so callers may ask before each use.
void model_inst_u::evaluate_pose()
{
    if (is_rigid() || !(m_flags & MODEL_INST_POSE_DIRTY))
        return;
    const unsigned bones = m_bones.count();
    pose_arrays_t& pose = pose_scratch();
    // The dirty flag stays set here, so the next call tries again.
    if (!pose.resize(bones))
        return;

    // The rest pose, four bones at a time.
    unsigned b = 0;
    for (; b + 4 <= bones; b += 4)
        for (unsigned k = 0; k < 4; ++k) {
            const model_bone_t& bone = m_bones[b + k];
            pose.stretch[b + k] = bone.stretch;
            pose.scale[b + k] = bone.scale;
            pose.rotation[b + k] = bone.rotation;
            pose.translation[b + k] = bone.translation;
        }
    // The bones left over from the groups of four: with 10 bones, numbers 8 and 9.
    for (; b < bones; ++b) {
        const model_bone_t& bone = m_bones[b];
        pose.stretch[b] = bone.stretch;
        pose.scale[b] = bone.scale;
        pose.rotation[b] = bone.rotation;
        pose.translation[b] = bone.translation;
    }

    // Each channel over the ones below it, in ascending priority.
    for (const vdatalist_node_t* node = m_active.get_first(); node; node = node->next) {
        const model_channel_t& channel = m_channels[unsigned(*static_cast<const int32_t*>(node->data()))];
        const model_anim_u* animation = channel.animation.get();
        if (!animation)
            continue;
        const uint32_t frames = animation->get_frame_count();
        const uint32_t entries = animation->get_channel_count();
        const model_anim_key_t* keys = animation->get_keys();
        const uint8_t* table = animation->get_bone_table();
        const float* durations = animation->get_frame_durations();
        // A key outside the animation would read past its keys and durations, so such a channel
        // leaves the pose as it is.
        if (!frames || !keys || !table || !durations || channel.key >= frames)
            continue;
        // Follows the same cycle as the frame stepping: after the last key comes key 1. For a
        // single frame this value is not used.
        const uint32_t next = channel.key + 1 < frames ? channel.key + 1 : 1;
        // The share of the key already passed: 0.025 of a duration of 0.1 gives 0.25.
        const float t = channel.interval / durations[channel.key];
        for (uint32_t c = 0; c < entries; ++c) {
            const unsigned bone = table[c];
            if (bone >= bones)
                continue;
            // Keys are stored frame by frame, with one entry per animated bone: with 30 entries,
            // entry 5 of key 2 is number 65.
            const model_anim_key_t& a = keys[(frames >= 2 ? channel.key : 0) * entries + c];
            const model_anim_key_t* second = frames >= 2 ? &keys[next * entries + c] : nullptr;
            blend_entry(pose, bone, m_bones[bone], a, second, t, channel.amount, channel.blend);
        }
    }

    // Bone matrices in bone order (parents first), then skin matrices.
    for (b = 0; b < bones; ++b) {
        const model_bone_t& bone = m_bones[b];
        mat4 stretch, unstretch, scale, turn, unturn, move, m;
        pose.stretch[b].get_matrix_pair(&stretch, &unstretch);
        matrix_pair_set_scale(&scale, nullptr, pose.scale[b] * bone.scale_sign);
        pose.rotation[b].get_matrix_pair(&turn, &unturn);
        matrix_pair_set_translate(&move, nullptr, pose.translation[b]);
        // The left factor acts first: the scale along its own axes, then the turn, the move and
        // last the parent's matrix. The products write into m while reading it, so the
        // multiplication has to allow that.
        mult_matrix_matrix(&m, stretch, scale);
        mult_matrix_matrix(&m, m, unstretch);
        mult_matrix_matrix(&m, m, turn);
        mult_matrix_matrix(&m, m, move);
        // A bone whose parent index is not below its own is treated as a root.
        if (bone.parent < b)
            mult_matrix_matrix(&m, m, m_skin[bone.parent]);  // the parent's matrix, not yet turned into its skin
        m_skin[b] = m;
    }
    // This needs a loop of its own: a child multiplies by its parent's bone matrix, so no inverse
    // bind may go in before all the children are done.
    for (b = 0; b < bones; ++b) {
        const model_bone_t& bone = m_bones[b];
        mat4 skin;
        mult_matrix_matrix(&skin, bone.inverse_bind, m_skin[b]);
        m_skin[b] = skin;
    }
    m_flags &= ~MODEL_INST_POSE_DIRTY;
}

// Skins the pieces of one part from the geometry's rest vertices into the instance's own arrays.
// It brings the pose up to date itself, so it can be called alone.
void model_inst_u::skin_part(unsigned part)
{
    if (part >= m_part_flags.count() || !(m_part_flags[part] & MODEL_PART_SKIN_DIRTY))
        return;
    m_part_flags[part] &= ~MODEL_PART_SKIN_DIRTY;
    evaluate_pose();
    model_geom_u* geometry = get_geom();
    uint32_t count = 0, first = 0;
    if (!geometry || !geometry->get_part_pieces(part, &count, &first))
        return;
    for (uint32_t piece = first; piece < first + count && piece < m_piece_count; ++piece) {
        const uint32_t influences = geometry->get_influences(piece);
        const uint32_t vertices = get_vertex_count(piece);
        const uint16_t* sets = geometry->get_set_numbers(piece);
        const uint8_t* set_bones = geometry->get_set_bones(piece);
        const uint8_t* set_weights = geometry->get_set_weights(piece);
        const vec3* positions = geometry->get_positions(piece);
        const vec3* normals = geometry->get_normals(piece);
        const vec4* tangents = geometry->get_tangents(piece);
        // A piece without weights, positions or normals is left as it was; tangents are optional.
        if (!influences || !sets || !set_bones || !set_weights || !positions || !normals)
            continue;
        vec3* out_positions = &m_skin_positions[m_skin_first[piece]];
        vec3* out_normals = &m_skin_normals[m_skin_first[piece]];
        // The instance's tangents are written through this pointer, so for a skinned piece they
        // must be its own copy and not the geometry's.
        vec4* out_tangents = has_tangents(piece) ? const_cast<vec4*>(m_tangents[piece]) : nullptr;
        // Runs of vertices with the same weight set share one blended matrix.
        uint32_t v = 0;
        while (v < vertices) {
            const uint16_t set = sets[v];
            uint32_t end = v + 1;
            // Sets 7, 7, 7, 2 make a run of three and a run of one, and so two blended matrices
            // instead of four.
            while (end < vertices && sets[end] == set)
                ++end;
            mat4 blend(0.0f);
            for (uint32_t k = 0; k < influences; ++k) {
                const uint8_t weight = set_weights[size_t(set) * influences + k];
                // The first zero weight ends the set, so a set must list its non-zero weights
                // first.
                if (!weight)
                    break;
                const uint8_t bone = set_bones[size_t(set) * influences + k];
                // Weights are bytes in which 255 stands for 1, so 128 and 127 together make a full
                // weight.
                if (bone < m_skin.count())
                    matrix_scaled_add(&blend, m_skin[bone], float(weight) / 255.0f);
            }
            const unsigned run = end - v;
            fptr_mult_point_matrix_fast(out_positions + v, positions + v, &blend, run, sizeof(vec3), sizeof(vec3));
            fptr_mult_normal_matrix_fast(out_normals + v, normals + v, &blend, run, sizeof(vec3), sizeof(vec3));
            // Only the first three components are turned, stepping by a whole vec4; the fourth is
            // not written here.
            if (tangents && out_tangents)
                fptr_mult_normal_matrix_fast(reinterpret_cast<vec3*>(out_tangents + v),
                                             reinterpret_cast<const vec3*>(tangents + v), &blend, run, sizeof(vec4),
                                             sizeof(vec4));
            v = end;
        }
    }
}

// Only parts that are both visible and dirty are skinned. A hidden part keeps its dirty flag, so
// the work is done when it is next visible.
void model_inst_u::update_skinning()
{
    if (is_rigid())
        return;
    evaluate_pose();
    for (unsigned part = 0; part < m_part_flags.count(); ++part)
        if ((m_part_flags[part] & (MODEL_PART_VISIBLE | MODEL_PART_SKIN_DIRTY)) ==
            (MODEL_PART_VISIBLE | MODEL_PART_SKIN_DIRTY))
            skin_part(part);
}

}  // namespace morva
