// effect passes: their resources, bindings and the state they set for each drawn proto
#include <cstring>

#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/t_state.h"

namespace morva {

// Connects one pass's shaders and states to the data of each drawn proto. setup_from_rfx obtains
// the four resources first; the binding functions then resolve names to shader locations and store
// small records. At draw time the state_set functions select the resources, and the parametrize
// functions walk those records to supply streams, uniforms and textures. Names are therefore
// looked up once, while values are read afresh for each proto.
MV_UNIT_DEFINE(effect_pass_u)

namespace {

// Obtains a named resource, loaded, with a reference for the holder; none for an empty name.
void obtain_into(c_item_ptr_t* field, const mstring_t& name)
{
    // An empty name skips the lookup and attaches null, which leaves the field without a resource.
    c_item_t* item = name.is_empty() ? nullptr : mm_obtain(MM_LOAD | MM_KEEP_REF, name, nullptr, 0);
    // mm_obtain was asked to keep a reference for the caller, and attach hands that reference to
    // the field.
    field->attach(item);
}

// Whether the packet has the fibre.
bool has_fibre(const r_packet_t* packet, unsigned fibre)
{
    // The order matters: packet, layout and index range are tested before the fibre is read. A
    // fibre counts as present when its format pointer is set, so bind_streams can read the format
    // without testing it again.
    return packet && packet->vertex_layout && fibre < R_PACKET_FIBRES && packet->vertex_layout->fibres[fibre].format;
}

}  // namespace

void effect_pass_u::destroy()
{
    m_effect.clear();
    m_render_state.clear();
    m_texture_state.clear();
    m_vertex_shader.clear();
    m_fragment_shader.clear();
    m_attributes.clear();
    m_vertex_uniforms.clear();
    m_fragment_uniforms.clear();
    m_samplers.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void effect_pass_u::render_state_parametrize(r_context_t*, r_proto_t*) {}

void effect_pass_u::pre_parametrize(r_context_t*, r_proto_t*) {}

bool effect_pass_u::init(r_context_t*)
{
    return true;
}

bool effect_pass_u::setup_from_rfx(const rfx_pass_t& pass)
{
    obtain_into(&m_render_state, pass.state_setup);
    obtain_into(&m_texture_state, pass.texture_setup);
    obtain_into(&m_vertex_shader, pass.vertex_setup);
    obtain_into(&m_fragment_shader, pass.fragment_setup);
    return true;
}

bool effect_pass_u::vertex_attribute(r_context_t* context, const string& name, unsigned fibre)
{
    // The lookup answers -1 for a name the shader does not have. A false result can also mean that
    // the append failed.
    const int32_t location = context->get_uniform_address(m_vertex_shader.get(), name.c_str());
    if (location == -1)
        return false;
    return m_attributes.append(attribute_binding_t{location, fibre});
}

bool effect_pass_u::vertex_uniform(r_context_t* context, const string& name, const effect_param_data_t& data)
{
    const int32_t location = context->get_uniform_address(m_vertex_shader.get(), name.c_str());
    if (location == -1)
        return false;
    // The data record is copied by value, but with packet -1 its offset is an address, so the
    // values it points to must outlive the binding.
    return m_vertex_uniforms.append(uniform_binding_t{location, data.kind, data.packet, data.offset});
}

bool effect_pass_u::fragment_uniform(r_context_t* context, const string& name, const effect_param_data_t& data)
{
    const int32_t location = context->get_uniform_address(m_fragment_shader.get(), name.c_str());
    if (location == -1)
        return false;
    return m_fragment_uniforms.append(uniform_binding_t{location, data.kind, data.packet, data.offset});
}

bool effect_pass_u::texture_sampler(r_context_t* context, const string& name)
{
    // Two lookups have to succeed: the name's location in the fragment shader and the binding of
    // the same name in the texture state. The missing-name cases report an error, while an absent
    // or differently typed texture state gives false without a message.
    c_item_t* shader = m_fragment_shader.get();
    if (!shader) {
        error("no shader item provided for sampler binding (%s)", name.c_str());
        return false;
    }
    const int32_t location = context->get_uniform_address(shader, name.c_str());
    if (location == -1) {
        error("sampler binding (%s) not found in fragment program (%s)", name.c_str(), shader->get_name());
        return false;
    }
    c_item_t* state_item = m_texture_state.get();
    t_state_u* state = state_item && state_item->unit &&
                               unit_system_t::inherits_from(state_item->unit->get_descriptor(), &t_state_u::unit_descriptor)
                           ? static_cast<t_state_u*>(state_item->unit)
                           : nullptr;
    if (!state)
        return false;
    const int32_t binding = state->find_binding(name);
    if (binding < 0) {
        error("sampler binding (%s) not found (%s - %s)", name.c_str(), shader->get_name(), state_item->get_name());
        return false;
    }
    // The binding's index is kept rather than a texture, since the texture is resolved for each
    // proto when it is drawn.
    return m_samplers.append(sampler_binding_t{location, binding});
}

void effect_pass_u::render_state_set(r_context_t* context, r_proto_t*)
{
    context->gfx_render_state(m_render_state.get());
}

void effect_pass_u::vertex_state_set(r_context_t* context, r_proto_t*)
{
    context->vertex_shader(m_vertex_shader.get());
}

void effect_pass_u::fragment_state_set(r_context_t* context, r_proto_t*)
{
    context->fragment_shader(m_fragment_shader.get());
}

// Nothing to select here: textures are set one sampler at a time in texture_state_parametrize.
void effect_pass_u::texture_state_set(r_context_t*, r_proto_t*) {}

void effect_pass_u::bind_streams(r_context_t* context, r_proto_t* proto)
{
    r_vertex_streams_t streams;
    // Zeroing first means that a proto without a usable first packet or index packet is submitted
    // with counts of 0 instead of stack leftovers.
    memset(&streams, 0, sizeof streams);
    unsigned filled = 0;
    for (const attribute_binding_t& binding : m_attributes) {
        // Packet 1 is asked before packet 0, so a fibre present in both is taken from packet 1.
        r_packet_t* packet = has_fibre(proto->vpacket[1], binding.fibre)   ? proto->vpacket[1]
                             : has_fibre(proto->vpacket[0], binding.fibre) ? proto->vpacket[0]
                                                                           : nullptr;
        if (!packet) {
            // The flag sits on the proto, so only its first missing fibre is reported; further
            // ones, in this pass or later draws, stay quiet while the flag is set.
            if (!(proto->flags & R_PROTO_REPORTED)) {
                warning("The proto did not provided vertex attribute fibre %u (material '%s')", binding.fibre,
                        proto->material ? proto->material->get_name() : "");
                proto->flags |= R_PROTO_REPORTED;
            }
            continue;
        }
        const r_packet_fibre_t& fibre = packet->vertex_layout->fibres[binding.fibre];
        // filled advances only for attributes that were found, which keeps the streams packed:
        // with three bindings and the second missing, slots 0 and 1 are used and stream_count is
        // 2.
        r_vertex_stream_t& stream = streams.streams[filled++];
        uintptr_t scratch = 0;
        // The accessor returns the address of a word and may use scratch for it, so the word is
        // copied at once, before scratch goes out of scope. No accessor, or a null result, gives
        // 0.
        const uintptr_t* word = fibre.accessor ? fibre.accessor(&scratch, packet) : nullptr;
        stream.data = word ? *word : 0;
        stream.format = *fibre.format;
        stream.buffer = packet->buffer;
        stream.location = static_cast<uint32_t>(binding.location);
    }
    // The vertex count comes from packet 0 alone, even when attributes were taken from packet 1,
    // so both packets have to describe the same vertices.
    r_packet_t* first = proto->vpacket[0];
    if (first && first->vertex_layout && first->vertex_layout->count)
        streams.vertex_count = first->vertex_layout->count(first);
    streams.stream_count = filled;

    r_index_stream_t indices;
    memset(&indices, 0, sizeof indices);
    if (r_packet_t* packet = proto->ipacket) {
        const r_index_layout_t* layout = packet->index_layout;
        if (layout && layout->count)
            indices.count = layout->count(packet);
        // A layout without a format still passes on its count, but data, format and buffer stay
        // zero.
        if (layout && layout->format) {
            uintptr_t scratch = 0;
            const uintptr_t* word = layout->accessor ? layout->accessor(&scratch, packet) : nullptr;
            indices.data = word ? *word : 0;
            indices.format = *layout->format;
            indices.buffer = packet->buffer;
        }
    }
    // Both streams are submitted for each proto, the index stream even when the proto has no index
    // packet.
    context->vertex_stream(&streams);
    context->index_stream(&indices);
}

void effect_pass_u::set_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* shader,
                                 const array_t<uniform_binding_t>& list)
{
    for (const uniform_binding_t& uniform : list) {
        const void* values;
        // Packet -1 marks a fixed address held in offset. Otherwise offset counts bytes from the
        // start of the packet object: packet 2 with offset 16 reads 16 bytes into the proto's
        // third parameter packet.
        if (uniform.packet == -1) {
            values = reinterpret_cast<const void*>(uniform.offset);
        } else {
            // A packet slot that is empty or holds a dead unit has no values: skipped.
            if (!proto->params)
                continue;
            parameter_packet_u* packet = (*proto->params)[static_cast<unsigned>(uniform.packet)];
            if (!packet || !packet->is_alive())
                continue;
            values = reinterpret_cast<const char*>(packet) + uniform.offset;
        }
        // The shader receives a pointer, not a size, so the kind given at binding time has to
        // agree with what lies at that address.
        context->set_uniform(shader, uniform.kind, uniform.location, values);
    }
}

void effect_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    bind_streams(context, proto);
    set_uniforms(context, proto, m_vertex_shader.get(), m_vertex_uniforms);
}

void effect_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    set_uniforms(context, proto, m_fragment_shader.get(), m_fragment_uniforms);
}

void effect_pass_u::texture_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    c_item_ptr_t state_item(m_texture_state.get());
    // The type is tested at each draw because the unit is read from the item again, not remembered
    // from when the samplers were bound.
    if (!state_item || !state_item->unit ||
        !unit_system_t::inherits_from(state_item->unit->get_descriptor(), &t_state_u::unit_descriptor))
        return;
    t_state_u* state = static_cast<t_state_u*>(state_item->unit);
    for (const sampler_binding_t& sampler : m_samplers) {
        // texture_sampler stores only bindings of 0 or more, so the conversion to unsigned keeps
        // the index. The proto takes part in the lookup, which lets one pass draw different protos
        // with different textures.
        c_item_ptr_t texture(state->resolve_binding(proto, static_cast<unsigned>(sampler.binding)));
        // A binding with no texture for this proto is passed over, and the remaining samplers are
        // still set.
        if (!texture)
            continue;
        context->sampler_texture(texture.get(), m_fragment_shader.get(), sampler.location);
    }
}

}  // namespace morva
