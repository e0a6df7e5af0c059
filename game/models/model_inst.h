// model instances: a template with render packets, part visibility, a bone pose and blended animation channels
#pragma once
#include <cstdint>

#include "game/models/model_anim.h"
#include "game/models/model_template.h"
#include "mvcore/collections/list.h"
#include "mvshared/render/r_packet.h"

namespace morva {

// Bits of an animation channel's flags.
enum : uint32_t {
    ANIM_CH_NEW = 0x1,                // set on every new channel
    ANIM_CH_FADE_IN = 0x2,            // start at blend 0 and raise it to the target weight
    ANIM_CH_REMOVE_ON_STOP = 0x4,     // the channel goes when it stops
    ANIM_CH_PLAY = 0x8,               // play frames; without it the channel stops when its fade-in ends
    ANIM_CH_FADE_OUT_AT_TARGET = 0x20,// at the target frame, fade out instead of stopping
    ANIM_CH_PLAY_AFTER_FADE = 0x40,   // play no frames before the fade-in has ended
    ANIM_CH_HOLD = 0x80,              // time passes without stepping frames
    ANIM_CH_PLAYING = 0x100,          // phase: playing frames
    ANIM_CH_FADING_OUT = 0x200,       // phase: fading out
    ANIM_CH_FADING_IN = 0x400,        // phase: fading in
    ANIM_CH_NOT_ADVANCED = 0x800,     // advance_animations leaves the channel alone
    ANIM_CH_STOPPED = 0x1000,         // paused
    ANIM_CH_DEFAULTS = 0x2B,          // fade in, play, fade out at the target
    ANIM_CH_PHASES = ANIM_CH_PLAYING | ANIM_CH_FADING_OUT | ANIM_CH_FADING_IN,
};

// Bits of an instance's flags and of its part flags.
enum : uint32_t {
    MODEL_INST_RIGID = 0x1,        // no skinning
    MODEL_INST_ROOT_MOTION = 0x2,  // root motion waits to be collected
    MODEL_INST_POSE_DIRTY = 0x4,
    MODEL_PART_VISIBLE = 0x1,
    MODEL_PART_SKIN_DIRTY = 0x40,  // the part's skinned vertices are out of date
};

// The absolute frame of a channel that has no target frame.
constexpr uint32_t ANIM_NO_TARGET = 0xFFFFFFFFu;

// One animation playing on an instance. Slots are reused: a slot is free while in_use
// is 0. A channel holds its animation and one data use of its file while it lives.
struct model_channel_t {
    uint8_t in_use = 0;
    resource_tie_t<model_anim_u> animation;
    uint32_t flags = 0;
    float target_weight = 1.0f;  // the blend a fade-in reaches
    float fade_in_rate = 1.0f;   // blend per second while fading in
    float fade_out_rate = 1.0f;  // blend per second while fading out (either sign)
    float pending = 0.0f;        // seconds handed in and not yet consumed
    float interval = 0.0f;       // seconds spent in the current key interval
    float cycle = 0.0f;          // seconds played, modulo the animation's length
    float amount = 1.0f;         // how far the animation replaces the rest pose
    float blend = 0.0f;          // weight over the channels below
    uint32_t key = 0;            // current key inside the animation
    uint32_t frame = 0;          // absolute frame counter
    uint32_t target_frame = ANIM_NO_TARGET;
    int32_t priority = 0;        // place in the active list
    vec3 root_translation = vec3(0.0f, 0.0f, 0.0f);
    quat_t root_rotation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
    vdatalist_node_t* node = nullptr;  // in the active list
};

// A model that can be drawn: the render packets of every piece, the visibility of every
// part, and for skinned models a bone pose animated by blended channels and applied to
// copies of the vertices on the processor. Rigid instances (the "rigid" attribute, or a
// geometry without bones) share one vertex and one index buffer per geometry. Channels
// stay in their slot until removed; a stopped channel keeps contributing its last pose.
// The pose is evaluated lazily when skinning or a bone matrix needs it.
class model_inst_u : public model_template_u {
    MV_UNIT_CLASS_NAMES(model_inst_u, model_template_u)
public:
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) model_inst_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    unit_base_t* clone() const override;
    const unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }

    // Releases the instance data, then the template's part.
    void destroy() override;
    // The template's setup, then the instance data: part flags, shared buffers or
    // skinned copies, the packets of every piece.
    bool setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid) override;
    // The template's, then each part's "visible" value in the variant sets or clears its
    // visibility (parts without the value keep theirs).
    void set_variant(int variant) override;

    // Starts an animation on a channel: the flags are the defaults with the given bits
    // set and cleared, the priority orders it among the active channels (-1 means 0;
    // equal priorities keep the order of starting), the amount says how far it replaces
    // the rest pose. The channel's index, or -1 for no animation or an animation that
    // drives a bone the geometry lacks (reported).
    int add_animation(model_anim_u* animation, uint32_t set_flags, uint32_t clear_flags, int priority, float amount);
    // Advances every active channel without ANIM_CH_NOT_ADVANCED in list order.
    void advance_animations(float seconds);
    // Advances one channel; it stops (or goes, with ANIM_CH_REMOVE_ON_STOP) when its
    // playing and fading are done.
    void advance_channel(unsigned channel, float seconds);
    uint32_t set_channel_flags(unsigned channel, uint32_t bits);
    uint32_t clear_channel_flags(unsigned channel, uint32_t bits);
    // Stops the channel; one with ANIM_CH_REMOVE_ON_STOP is removed.
    void pause_channel(unsigned channel);
    void resume_channel(unsigned channel);
    bool is_channel_paused(unsigned channel) const;
    // A frame of 0 or more is the target itself; a negative frame counts back from the
    // end of the current cycle (-1 its last frame), or of the next cycle when that frame
    // has passed.
    void set_channel_target(unsigned channel, int frame);
    // The target becomes the last frame of the current cycle.
    void play_channel_to_end(unsigned channel);
    // Jumps to a frame (resolved as a target): key, frame counter and target.
    void set_channel_frame(unsigned channel, int frame);
    // The channel's target frame becomes none, so that it plays on (loops).
    void clear_track_end(unsigned channel);
    // Collects the channel's root motion, releases its animation and frees its slot.
    void remove_channel(unsigned channel);
    unsigned get_channel_count() const { return m_channels.count(); }
    const model_channel_t& get_channel(unsigned channel) const { return m_channels[channel]; }
    model_channel_t& get_channel(unsigned channel) { return m_channels[channel]; }
    // The channel indices of the active list, in list order.
    unsigned get_active_channels(unsigned* out, unsigned room) const;

    // The bone's index, or -1 (a name that is no token gives -1).
    int find_bone(const char* name) const;
    // The bone's current model-space matrix: evaluated from the pose for a skinned
    // instance, the bind matrix for a rigid one. False (identity) for an unknown bone.
    bool get_bone_matrix(mat4* out, int bone);
    // Skinned: evaluates the pose when needed and re-skins the visible parts whose
    // vertices are out of date. Rigid: nothing.
    void update_skinning();
    // The pose and every part's skinned vertices become out of date.
    void mark_pose_dirty();

    bool is_rigid() const { return (m_flags & MODEL_INST_RIGID) != 0; }
    uint32_t get_flags() const { return m_flags; }
    uint32_t get_part_flags(unsigned part) const { return part < m_part_flags.count() ? m_part_flags[part] : 0; }
    bool is_part_visible(unsigned part) const { return (get_part_flags(part) & MODEL_PART_VISIBLE) != 0; }
    // Shows or hides a part.
    void set_part_visible(unsigned part, bool visible);
    r_packet_t* get_vertex_packet(unsigned piece) const { return piece < m_vpackets.count() ? m_vpackets[piece] : nullptr; }
    r_packet_t* get_index_packet(unsigned piece) const { return piece < m_ipackets.count() ? m_ipackets[piece] : nullptr; }
    // The start of the piece's vertex or index block in the shared buffer; null for a
    // skinned instance, whose packets hold addresses.
    const uint8_t* get_vertex_base() const { return m_vertex_base_a; }
    const uint8_t* get_index_base() const { return m_index_base; }
    const mat4* get_skin_matrix(unsigned bone) const { return bone < m_skin.count() ? &m_skin[bone] : nullptr; }

    // Root motion collected from finished channels (read by whoever moves the model).
    vec3 root_translation = vec3(0.0f, 0.0f, 0.0f);
    quat_t root_rotation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);

    // The vertex layouts of the four piece formats (A tangents, B tangents and second
    // colours, C second colours, D neither) and the 16-bit index layout.
    static const r_packet_layout_t* vertex_format(bool tangents, bool colours2);
    static const r_index_layout_t* index_format();

protected:
    // The instance data after the template's setup; false (reported) when a buffer,
    // packet or copy cannot be had, with nothing of it left.
    bool setup_instance(bool rigid_flag);
    void release_instance();
    // Evaluates the pose when it is out of date (skinned instances only).
    void evaluate_pose();
    void skin_part(unsigned part);
    // Adds the channels' root motion to the instance's when some waits.
    void collect_root_motion();
    // The channel at the index in use, or null (an index beyond the slots aborts).
    model_channel_t* channel_in_use(unsigned channel);

    const uint8_t* m_vertex_base_a = nullptr;
    const uint8_t* m_vertex_base_b = nullptr;
    const uint8_t* m_index_base = nullptr;
    array_dyn_t<r_packet_t*> m_vpackets;
    array_dyn_t<r_packet_t*> m_ipackets;
    array_dyn_t<uint32_t> m_part_flags;
    uint32_t m_flags = 0;
    bool m_uses_buffers = false;
    // Skinned instances: the bones read once, one skin matrix per bone, and the copies
    // of every piece's positions, normals and tangents (all pieces in one array each).
    array_dyn_t<model_bone_t> m_bones;
    array_dyn_t<mat4> m_skin;
    array_dyn_t<vec3> m_skin_positions;
    array_dyn_t<vec3> m_skin_normals;
    array_dyn_t<vec4> m_skin_tangents;
    array_dyn_t<uint32_t> m_skin_first;  // per piece: its first vertex in the copies
    array_dyn_t<model_channel_t> m_channels;
    vdatalist_t m_active;  // channel indices (int32), ascending priority
};

}  // namespace morva
