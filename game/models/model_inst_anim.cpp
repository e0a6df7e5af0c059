// model instance animation channels: starting, advancing with fades and frame stepping, targets, removal and root motion
#include <cfloat>
#include <cmath>

#include "game/models/model_inst.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The nodes of every instance's active list, in pages of 256.
constexpr unsigned CHANNEL_NODES_PER_PAGE = 256;

// The pool is a function-local static: it is constructed on the first call, and every list that
// add_animation sets up draws its nodes from it.
bmem_manager_t& channel_node_pool()
{
    static bmem_manager_t pool;
    return pool;
}

// A node carries the slot's index and not a pointer to the record, so it still names the right
// channel after m_channels has been resized.
int32_t channel_of(const vdatalist_node_t* node)
{
    return *static_cast<const int32_t*>(node->data());
}

// The key after key: key + 1, or 1 at the end of the cycle (0 for a single frame).
uint32_t next_key(uint32_t key, uint32_t frames)
{
    // With 5 frames, key 3 leads to 4 and key 4 leads to 1: key 0 is passed only at the start,
    // because the last key takes its place in the cycle.
    if (key + 1 < frames)
        return key + 1;
    return frames > 1 ? 1 : 0;
}

}  // namespace

// There is no range check: the channel must be below m_channels.count(). Null means that the slot
// exists but is free.
model_channel_t* model_inst_u::channel_in_use(unsigned channel)
{
    model_channel_t& record = m_channels[channel];
    return record.in_use ? &record : nullptr;
}

// Returns the slot number that the other channel methods take, or -1. Everything that can refuse
// the animation is checked first; after that, each failure gives back what was already taken, so a
// refused animation leaves no data use and no list node behind.
int model_inst_u::add_animation(model_anim_u* animation, uint32_t set_flags, uint32_t clear_flags, int priority,
                                float amount)
{
    if (!animation || !animation->get_item())
        return -1;
    model_geom_u* geometry = get_geom();
    const uint32_t bones = geometry ? geometry->get_bone_count() : 0;
    const uint8_t* table = animation->get_bone_table();
    // Without a geometry bones is 0, so an animation with at least one channel is refused here.
    // Testing the whole table before anything is taken means that this exit has nothing to undo.
    for (uint32_t c = 0, n = animation->get_channel_count(); c < n; ++c)
        if (!table || table[c] >= bones) {
            error("[model] The animation '%s' drives bone %u, which the model '%s' lacks", animation->path(),
                  table ? table[c] : 0u, geometry ? geometry->path() : "");
            return -1;
        }
    // This use of the data is held for as long as the channel exists. It is paired with one
    // item_drop_data, either in a failure path below or in remove_channel.
    if (!item_use_data(animation->get_item())) {
        error("[model] The animation '%s' cannot be read", animation->path());
        return -1;
    }
    // The lowest free slot is taken, so the number of a removed channel can come back for a
    // different animation. A caller must not keep a number after its channel is gone.
    unsigned slot = 0;
    while (slot < m_channels.count() && m_channels[slot].in_use)
        ++slot;
    if (slot == m_channels.count() && !m_channels.resize(slot + 1)) {
        item_drop_data(animation->get_item());
        error("[model] No memory for a further animation channel of the model '%s'", geometry ? geometry->path() : "");
        return -1;
    }
    // The reference is taken only after the resize, since growing the array may move the records.
    model_channel_t& channel = m_channels[slot];
    channel = model_channel_t();
    channel.in_use = 1;
    channel.animation = resource_tie_t<model_anim_u>(animation);
    // Clearing comes last, so a bit in clear_flags wins over both the defaults and set_flags.
    channel.flags = (set_flags | ANIM_CH_DEFAULTS) & ~clear_flags;
    channel.amount = amount;
    // A channel that fades in starts without weight and gains it in advance_channel; any other has
    // its full weight from the first pose.
    channel.blend = (channel.flags & ANIM_CH_FADE_IN) ? 0.0f : 1.0f;
    channel.priority = priority == -1 ? 0 : priority;

    m_active.init_mm(sizeof(int32_t), CHANNEL_NODES_PER_PAGE, &channel_node_pool());
    vdatalist_node_t* before = m_active.get_first();
    // The list is kept in ascending priority, and equal priorities keep the order in which they
    // were added. With 0, 5, 5, 9 in the list, a new 5 stops at the 9 and goes in before it. The
    // pose and the root motion both rely on this order.
    while (before && m_channels[unsigned(channel_of(before))].priority <= channel.priority)
        before = before->next;
    vdatalist_node_t* node = m_active.insert(before);
    if (!node) {
        channel = model_channel_t();
        item_drop_data(animation->get_item());
        error("[model] No memory for a further animation channel of the model '%s'", geometry ? geometry->path() : "");
        return -1;
    }
    *static_cast<int32_t*>(node->data()) = int32_t(slot);
    // The record remembers its node so that remove_channel can unlink it without searching the
    // list.
    channel.node = node;
    mark_pose_dirty();
    return int(slot);
}

void model_inst_u::advance_animations(float seconds)
{
    // A channel may remove itself while advancing: take the next node first.
    vdatalist_node_t* node = m_active.get_first();
    while (node) {
        vdatalist_node_t* next = node->next;
        const unsigned channel = unsigned(channel_of(node));
        // A channel with this flag stays in the list and still shapes the pose; only its time
        // stands still.
        if (!(m_channels[channel].flags & ANIM_CH_NOT_ADVANCED))
            advance_channel(channel, seconds);
        node = next;
    }
}

// The time goes into pending and is spent phase by phase: a fade-in, playing with or without a
// fade beside it, then a fade-out. Each phase leaves what it did not need to the next. A stop is
// only noted in the loop and carried out at the very end, because it may remove the channel.
void model_inst_u::advance_channel(unsigned index, float seconds)
{
    model_channel_t* ch = channel_in_use(index);
    if (!ch || (ch->flags & ANIM_CH_STOPPED))
        return;
    model_anim_u* animation = ch->animation.get();
    if (!animation)
        return;
    const uint32_t frames = animation->get_frame_count();
    const float* durations = animation->get_frame_durations();
    const vec3* root_moves = animation->get_root_translations();
    const bool root_turns = animation->get_root_rotations() != nullptr;
    const float length = animation->get_length();
    if (!frames || !durations)
        return;

    bool changed = false;
    bool stop = false;
    // Time is added, not assigned: what was left over when a channel stopped at its target is
    // still here when it is resumed.
    ch->pending += seconds;
    // A channel with no phase yet gets its first one from its requests, the fade-in before
    // playing. With neither requested, the loop below ends at once.
    if (!(ch->flags & ANIM_CH_PHASES)) {
        if (ch->flags & ANIM_CH_FADE_IN)
            ch->flags |= ANIM_CH_FADING_IN;
        else if (ch->flags & ANIM_CH_PLAY)
            ch->flags |= ANIM_CH_PLAYING;
    }
    // Playing runs beside the fade-in unless it was asked to wait for the end of the fade.
    if ((ch->flags & ANIM_CH_FADING_IN) && (ch->flags & ANIM_CH_PLAY) && !(ch->flags & ANIM_CH_PLAY_AFTER_FADE))
        ch->flags |= ANIM_CH_PLAYING;

    // A fade-in step to the blend next: below the target it is taken and uses up the time
    // (true). Otherwise the fade finishes: the time it needed to reach the target from the
    // current blend is used, the blend never passes the target, and the phase ends (false).
    auto fade_in_to = [&](float next) {
        if (next < ch->target_weight) {
            ch->blend = next;
            ch->pending = 0.0f;
            changed = true;
            return true;
        }
        // With blend 0.75, target 1, rate 0.5 and 2 seconds pending, next is 1.75. The fade needed
        // 0.25 / 0.5 = 0.5 seconds, so 1.5 remain for the following phase.
        if (ch->blend != ch->target_weight) {
            if (ch->fade_in_rate > 0.0f && ch->blend < ch->target_weight)
                ch->pending -= (ch->target_weight - ch->blend) / ch->fade_in_rate;
            // Rounding can take the difference just below zero, and negative time must not reach
            // the frame stepping.
            if (ch->pending < 0.0f)
                ch->pending = 0.0f;
            ch->blend = ch->target_weight;
            changed = true;
        }
        ch->flags &= ~ANIM_CH_FADING_IN;
        return false;
    };
    // A fade-out lowers the blend by the rate's magnitude, whatever its sign.
    const float fade_out = std::fabs(ch->fade_out_rate);

    // Each continue follows a move to a later phase, from fade-in to playing or from playing to
    // fade-out, and a lone fade-out always breaks, so the loop cannot go round for ever.
    for (;;) {
        // A fade-out overrides a fade-in; otherwise both would change the blend in the same pass.
        if (ch->flags & ANIM_CH_FADING_OUT)
            ch->flags &= ~ANIM_CH_FADING_IN;
        const uint32_t phase = ch->flags & ANIM_CH_PHASES;
        if (!phase)
            break;

        if (phase == ANIM_CH_FADING_IN) {
            if (fade_in_to(ch->pending != 0.0f ? ch->blend + ch->fade_in_rate * ch->pending : ch->blend))
                break;
            // A channel that only fades in has nothing to follow the fade, so it stops at its
            // target weight.
            if (!(ch->flags & ANIM_CH_PLAY)) {
                stop = true;
                break;
            }
            ch->flags |= ANIM_CH_PLAYING;
            continue;
        }

        if (phase == ANIM_CH_FADING_OUT) {
            const float next = ch->blend - fade_out * ch->pending;
            if (next > 0.0f) {
                ch->blend = next;
                ch->pending = 0.0f;
                changed = true;
                break;
            }
            // With blend 0.5, a rate of 2 and 1 second pending, the fade needs 0.25 seconds; 0.75
            // stay pending and the channel stops at weight 0.
            if (ch->blend != 0.0f) {
                ch->pending = fade_out > 0.0f ? ch->pending - ch->blend / fade_out : 0.0f;
                if (ch->pending < 0.0f)
                    ch->pending = 0.0f;
                ch->blend = 0.0f;
                changed = true;
            }
            stop = true;
            break;
        }

        // Playing, alone or with a fade.
        const float before = ch->pending;
        bool reached = false;
        // A held channel uses up its time without moving its frame, so the whole step counts as
        // used below and a fade beside it still goes on.
        if (ch->flags & ANIM_CH_HOLD) {
            ch->pending = 0.0f;
        } else if (ch->frame == ch->target_frame) {
            reached = true;
        } else {
            // The interval is the time already spent in the current key. With durations of 0.1,
            // interval 0.04 and 0.2 pending, the first step takes 0.06 and the second 0.1, and
            // 0.04 is left for the partial step. Using >= keeps the interval below the key's
            // duration.
            while (ch->pending + ch->interval >= durations[ch->key]) {
                changed = true;
                const float duration = durations[ch->key];
                // The share of the key still ahead, 0.06 / 0.1 = 0.6 in that example. The other
                // 0.4 of the root move was added by the partial step that set the interval.
                const float rest = (duration - ch->interval) / duration;
                if (root_moves) {
                    m_flags |= MODEL_INST_ROOT_MOTION;
                    ch->root_translation += root_moves[next_key(ch->key, frames)] * (rest * ch->blend);
                } else if (root_turns) {
                    m_flags |= MODEL_INST_ROOT_MOTION;
                }
                const float consumed = duration - ch->interval;
                ch->interval = 0.0f;
                ch->pending -= consumed;
                // The position within the cycle wraps at the animation's length; fmod by a zero
                // length would give NaN, so such an animation leaves it alone.
                if (length > FLT_EPSILON)
                    ch->cycle = std::fmod(consumed + ch->cycle, length);
                ++ch->key;
                ++ch->frame;
                if (ch->key >= frames) {
                    if (frames > 1) {
                        // The frame number takes an extra step whenever the key skips 0, which
                        // keeps frame % frames equal to key. With 5 frames, key 4 at frame 4 is
                        // followed by key 1 at frame 6, never by frame 5.
                        ch->key = 1;
                        ++ch->frame;
                    } else {
                        ch->key = 0;
                    }
                }
                // The remainder equals the key, so the counter is folded back long before it could
                // overflow and the key need not change.
                if (ch->frame >= (1u << 30))
                    ch->frame %= frames;
                // Stepping ends exactly on the target, and the time beyond it stays pending for a
                // fade-out or for a later target.
                if (ch->frame == ch->target_frame) {
                    reached = true;
                    break;
                }
            }
            // What is left is shorter than the rest of the key, so it only moves the interval,
            // with the matching share of the root move.
            if (!reached && ch->pending != 0.0f) {
                changed = true;
                const float duration = durations[ch->key];
                if (root_moves) {
                    m_flags |= MODEL_INST_ROOT_MOTION;
                    ch->root_translation +=
                        root_moves[next_key(ch->key, frames)] * (ch->pending / duration * ch->blend);
                } else if (root_turns) {
                    m_flags |= MODEL_INST_ROOT_MOTION;
                }
                ch->interval += ch->pending;
                if (length > FLT_EPSILON)
                    ch->cycle = std::fmod(ch->pending + ch->cycle, length);
                ch->pending = 0.0f;
            }
        }

        // The fades that run while playing take the time the frames consumed.
        const float used = before - ch->pending;
        // The fade gains only for the time that the frames really took, so time beyond the target
        // is not counted twice.
        if ((ch->flags & ANIM_CH_FADING_IN) && used > 0.0f) {
            ch->blend += ch->fade_in_rate * used;
            changed = true;
            if (ch->blend >= ch->target_weight) {
                ch->blend = ch->target_weight;
                ch->flags &= ~ANIM_CH_FADING_IN;
            }
        }
        // A fade-out that reaches zero stops the channel even if its target frame is still ahead.
        if ((ch->flags & ANIM_CH_FADING_OUT) && used > 0.0f && ch->blend != 0.0f) {
            ch->blend -= fade_out * used;
            changed = true;
            if (ch->blend <= 0.0f) {
                ch->blend = 0.0f;
                stop = true;
                break;
            }
        }

        // When the target was not reached, all the time has been spent.
        if (!reached)
            break;
        // The frames are done but the weight is not: the next pass finishes the fade-out with the
        // remaining time.
        if (ch->flags & ANIM_CH_FADING_OUT) {
            ch->flags &= ~ANIM_CH_PLAYING;
            continue;
        }
        // The fade-out starts here at the target, and the next pass drops a fade-in that is still
        // running.
        if (ch->flags & ANIM_CH_FADE_OUT_AT_TARGET) {
            ch->flags = (ch->flags & ~ANIM_CH_PLAYING) | ANIM_CH_FADING_OUT;
            continue;
        }
        if (!(ch->flags & ANIM_CH_FADING_IN)) {
            stop = true;
            break;
        }
        // At the target while a fade-in runs: the fade completes first.
        if (!fade_in_to(ch->blend + ch->fade_in_rate * ch->pending))
            stop = true;
        // If the fade-in needs more time, the channel keeps its phases; the next call finds the
        // frame already at its target and comes back here until the fade is complete.
        break;
    }

    if (changed)
        mark_pose_dirty();
    // This must stay last: pause_channel may remove the channel and reset the record that ch
    // points to.
    if (stop)
        pause_channel(index);
}

// Passing 0 as bits simply reads the flags. Setting ANIM_CH_STOPPED this way does not remove a
// channel marked ANIM_CH_REMOVE_ON_STOP; pause_channel does.
uint32_t model_inst_u::set_channel_flags(unsigned channel, uint32_t bits)
{
    model_channel_t& record = m_channels[channel];
    record.flags |= bits;
    return record.flags;
}

uint32_t model_inst_u::clear_channel_flags(unsigned channel, uint32_t bits)
{
    model_channel_t& record = m_channels[channel];
    record.flags &= ~bits;
    return record.flags;
}

// With ANIM_CH_REMOVE_ON_STOP the slot is free again on return, so the caller must not go on using
// the channel.
void model_inst_u::pause_channel(unsigned channel)
{
    model_channel_t& record = m_channels[channel];
    record.flags |= ANIM_CH_STOPPED;
    if (record.in_use && (record.flags & ANIM_CH_REMOVE_ON_STOP))
        remove_channel(channel);
}

// Only the stop is lifted. A channel that stopped at its target stops again on its next advance
// unless it is given a new target first.
void model_inst_u::resume_channel(unsigned channel)
{
    m_channels[channel].flags &= ~ANIM_CH_STOPPED;
}

bool model_inst_u::is_channel_paused(unsigned channel) const
{
    return (m_channels[channel].flags & ANIM_CH_STOPPED) != 0;
}

namespace {

// A frame as a target: itself when 0 or more, else counted back from the end of the
// current cycle of F frames, or of the next one when that frame has passed.
uint32_t resolve_frame(const model_channel_t& channel, int frame)
{
    if (frame >= 0)
        return uint32_t(frame);
    const model_anim_u* animation = channel.animation.get();
    const int64_t frames = animation ? animation->get_frame_count() : 1;
    // Signed 64-bit values let the sums below go under zero without wrapping.
    const int64_t now = channel.frame;
    // With 10 frames and the channel at frame 23, -1 gives 20 + 10 - 1 = 29. For -8 the result is
    // 22, which has passed, so it becomes 32.
    int64_t target = (now - now % frames) + frames + frame;
    if (target < now)
        target += frames;
    // A frame counted back further than the start, such as -25 at frame 3 of 10, ends at 0.
    return target < 0 ? 0 : uint32_t(target);
}

}  // namespace

// A negative frame is resolved once, against the channel's frame at the time of the call, and does
// not shift as the channel plays on.
void model_inst_u::set_channel_target(unsigned channel, int frame)
{
    model_channel_t& record = m_channels[channel];
    record.target_frame = resolve_frame(record, frame);
}

void model_inst_u::play_channel_to_end(unsigned channel)
{
    model_channel_t& record = m_channels[channel];
    const model_anim_u* animation = record.animation.get();
    const uint32_t frames = animation ? animation->get_frame_count() : 1;
    // With 5 frames, key 1 at frame 6 has 4 left and gets target 9, where the key is 4. From that
    // last key the target is one whole cycle on, 14. A key outside the animation counts as the
    // last one, so the subtraction cannot wrap.
    const uint32_t left = frames > record.key ? frames - record.key : 1;
    record.target_frame = record.frame + (left == 1 ? frames : left - 1);
}

// Jumps to a frame and makes it the target too, so the channel stays there until another target is
// set.
void model_inst_u::set_channel_frame(unsigned channel, int frame)
{
    model_channel_t& record = m_channels[channel];
    const uint32_t resolved = resolve_frame(record, frame);
    const model_anim_u* animation = record.animation.get();
    // A missing or empty animation counts as one frame, which keeps the division below defined.
    const uint32_t frames = animation && animation->get_frame_count() ? animation->get_frame_count() : 1;
    // The key stays inside the animation's keys, whatever frame was asked for.
    record.key = resolved % frames;
    // The frame keeps the number asked for while the key is its place in the animation: frame 12
    // of 5 gives key 2.
    record.frame = resolved;
    record.target_frame = resolved;
    record.interval = 0.0f;
    record.cycle = 0.0f;
    mark_pose_dirty();
}

// Without a target frame a playing channel goes on round its cycle.
void model_inst_u::clear_track_end(unsigned channel)
{
    m_channels[channel].target_frame = ANIM_NO_TARGET;
}

// Removing a free slot does nothing, so a second call for the same channel does not drop its data
// twice.
void model_inst_u::remove_channel(unsigned channel)
{
    model_channel_t& record = m_channels[channel];
    if (!record.in_use)
        return;
    mark_pose_dirty();
    // The root motion must be gathered while this channel is still in the list, or the movement it
    // has built up would be lost.
    collect_root_motion();
    // The item and the node are both reached through the record, so they are released before it is
    // reset.
    if (c_item_t* item = record.animation.get_item())
        item_drop_data(item);
    if (record.node)
        m_active.remove_pos(record.node);
    record = model_channel_t();
}

// Returns the number of active channels even when it exceeds room, so a call with room 0 gives the
// size needed. The channels come in ascending priority.
unsigned model_inst_u::get_active_channels(unsigned* out, unsigned room) const
{
    unsigned n = 0;
    for (const vdatalist_node_t* node = m_active.get_first(); node; node = node->next) {
        if (n < room)
            out[n] = unsigned(channel_of(node));
        ++n;
    }
    return n;
}

// Folds the movement that each channel has built up into the instance's root, in list order, so a
// higher priority covers the lower ones by its weight. Clearing both the channel's share and the
// flag keeps the same movement from being added twice.
void model_inst_u::collect_root_motion()
{
    if (!(m_flags & MODEL_INST_ROOT_MOTION))
        return;
    vec3 moved(0.0f, 0.0f, 0.0f);
    quat_t turned(1.0f, 0.0f, 0.0f, 0.0f);
    for (const vdatalist_node_t* node = m_active.get_first(); node; node = node->next) {
        model_channel_t& channel = m_channels[unsigned(channel_of(node))];
        const model_anim_u* animation = channel.animation.get();
        if (!animation)
            continue;
        const float k = channel.blend * channel.amount;
        if (animation->get_root_translations()) {
            // If two channels moved 2 and then 4 with weights 1 and 0.5, moved is first 2 and then
            // 2 * 0.5 + 4 * 0.5 = 3.
            moved = moved * (1.0f - k) + channel.root_translation * k;
            channel.root_translation = vec3(0.0f, 0.0f, 0.0f);
        }
        if (animation->get_root_rotations()) {
            turned.slerp_generic(turned, channel.root_rotation, k);
            channel.root_rotation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    root_translation += moved;
    root_rotation *= turned;
    m_flags &= ~MODEL_INST_ROOT_MOTION;
}

}  // namespace morva
