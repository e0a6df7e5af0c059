// model objects: protos, materials, parameter packets, drawing, visibility, saved part lists and clones
#include "game/models/model_object.h"

#include "game/scene/pp_array.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"

namespace morva {

// Turns a bound model into something the renderer can draw. Each geometry piece gets one render
// proto carrying its packets, a material and a parameter packet array, and drawing queues the
// protos of the visible parts. Setup makes the protos, so it has to run before looks and parameter
// packets, which only walk the protos that exist. Piece numbers index the protos, part numbers
// index the visibility flags, and m_hookups and m_hookup_parts run in parallel, slot by slot. Part
// visibility passes through a file as two lists of names.
MV_UNIT_DEFINE(model_object_u,
               MV_ATTR(visible_parts, UA_TOKEN_ARRAY, nullptr),
               MV_ATTR(invisible_parts, UA_TOKEN_ARRAY, nullptr))

// pp_array_provider_t

bool pp_array_provider_t::set(const unit_descriptor_t* effect_class, array_t<parameter_packet_u*>* array)
{
    for (entry_t& entry : m_entries)
        if (entry.effect_class == effect_class) {
            // A class keeps a single entry, so setting it again swaps the pointer and find never
            // meets a second match.
            entry.array = array;
            return true;
        }
    return m_entries.append(entry_t{effect_class, array});
}

array_t<parameter_packet_u*>* pp_array_provider_t::find(const unit_descriptor_t* effect_class) const
{
    for (const entry_t& entry : m_entries)
        if (entry.effect_class == effect_class)
            return entry.array;
    return nullptr;
}

// model_object_u

unit_base_t* model_object_u::clone() const
{
    model_object_u* copy = static_cast<model_object_u*>(create_instance(get_system()));
    if (!copy)
        return nullptr;
    // The template's _clone_to ends in a rebuild of the copy, whose virtual setup and set_look
    // give the copy its own protos and materials. fix_clone has to come after that, because it
    // writes into those protos.
    if (!model_template_u::_clone_to(copy) || !_clone_attributes_to(unit_descriptor, copy) || !fix_clone(copy)) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

bool model_object_u::fix_clone(model_object_u* copy) const
{
    const bool has_packet = m_model_packet.get() != nullptr;
    const bool has_array = m_params != nullptr;
    // Packet and array are cloned as a pair, since the cloned packet must go into the copied
    // array. An object with neither passes this test, and its protos simply hand on whatever array
    // they use.
    if (has_packet != has_array) {
        error("Do not know how to clone partially set up model_object_u. (It has %s but no %s.)",
              has_packet ? "a model packet" : "a parameter packet array",
              has_packet ? "parameter packet array" : "model packet");
        return false;
    }
    if (has_packet) {
        pp_model_u* packet = static_cast<pp_model_u*>(m_model_packet.get()->clone());
        pp_array_t* array = new (std::nothrow) pp_array_t(m_params->count());
        // The count is compared as well, because the array object can exist without having got all
        // its entries. Nothing has been handed to the copy yet, so both pieces are given up here.
        if (!packet || !array || array->count() != m_params->count()) {
            delete array;
            unit_base_t::destroy_unowned(packet);
            error("[model] No memory for the parameter packets of a cloned model object");
            return false;
        }
        // Entry 1 must be the clone's own packet: draw writes the object's placement into it, and
        // two objects sharing one would overwrite each other. With three entries, 0 and 2 come
        // from the source array and 1 is the new packet.
        for (unsigned slot = 0; slot < m_params->count(); ++slot)
            array->set(slot, slot == 1 ? packet : m_params->get(slot));
        copy->m_params = array;
        copy->m_model_packet.set(owner_ptr_ret_t<pp_model_u>(packet));
    }
    // A proto that used the source's own array moves to the copy's array. One bound to a
    // provider's array goes on sharing it, so that array must outlive both objects.
    for (unsigned i = 0; i < copy->m_protos.count() && i < m_protos.count(); ++i) {
        r_proto_t* source = m_protos[i];
        const bool own_array = has_array && source->params == m_params;
        copy->m_protos[i]->params = own_array ? copy->m_params : source->params;
    }
    // The part lists are filled only by a save, so the live flags are carried over one by one.
    for (unsigned part = 0; part < m_part_flags.count() && part < copy->m_part_flags.count(); ++part)
        copy->set_part_visible(part, is_part_visible(part));
    return true;
}

void model_object_u::destroy()
{
    // The protos point at m_params, so they are released, and their pointers cleared, before the
    // array is deleted.
    release_protos();
    m_hookups.clear();
    m_hookup_parts.clear();
    delete m_params;
    m_params = nullptr;
    m_model_packet.clear();
    visible_parts.clear();
    invisible_parts.clear();
    _destroy_attributes(unit_descriptor);
    model_inst_u::destroy();
}

bool model_object_u::_call_pre_save()
{
    // The lists stay filled after a save, so a second save has to start them afresh or every name
    // would be written twice.
    visible_parts.clear();
    invisible_parts.clear();
    model_geom_u* geometry = get_geom();
    // Each part's name lands in exactly one list. Without a geometry there are no names to look up
    // and both lists stay empty.
    for (unsigned part = 0; geometry && part < m_part_flags.count(); ++part) {
        const token_t name = geometry->get_part_token(part);
        if (!(is_part_visible(part) ? visible_parts : invisible_parts).append(name)) {
            error("[model] No memory for the part lists of the model '%s'", geometry->path());
            return false;
        }
    }
    return model_inst_u::_call_pre_save();
}

bool model_object_u::_call_post_load()
{
    const bool loaded = model_inst_u::_call_post_load();
    model_geom_u* geometry = get_geom();
    model_desc_u* descriptor = get_desc();
    // Pass 0 shows the parts of the first list and pass 1 hides those of the second, so a name in
    // both ends up hidden. A part in neither list keeps the visibility it already has.
    for (int pass = 0; loaded && geometry && pass < 2; ++pass) {
        const array_dyn_t<token_t>& names = pass == 0 ? visible_parts : invisible_parts;
        for (token_t name : names) {
            const int part = geometry->find_part(name);
            if (part < 0) {
                string_dyn_t<> text;
                token_to_string(&text, name);
                error("[model] Unknown part name: %s in model %s.", text.c_str(), descriptor ? descriptor->path() : "");
                // An unknown name costs only its own entry: the remaining names are still applied
                // and the load still succeeds.
                continue;
            }
            set_part_visible(unsigned(part), pass == 0);
        }
    }
    visible_parts.clear();
    invisible_parts.clear();
    return loaded;
}

void model_object_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t*)
{
    m_node.set_parent(parent ? parent->get_placement_node() : nullptr);
    m_node.set_relative(placement);
}

void model_object_u::set_state(ptr_map_t*)
{
    error("FIXME: model_object_u as hookup is not supported yet.");
}

void model_object_u::update()
{
    for (unsigned i = 0; i < m_hookups.count(); ++i)
        if (model_hookup_u* hookup = m_hookups.get(i))
            hookup->update();
}

void model_object_u::draw()
{
    update_skinning();
    // The protos reach this packet through entry 1 of the object's array, so one write places
    // every piece that uses the array.
    if (pp_model_u* packet = m_model_packet.get())
        packet->set_placement(m_node.get_absolute());
    model_geom_u* geometry = get_geom();
    for (unsigned part = 0; geometry && part < m_part_flags.count(); ++part) {
        if (!(m_part_flags[part] & MODEL_PART_VISIBLE))
            continue;
        uint32_t count = 0, first = 0;
        geometry->get_part_pieces(part, &count, &first);
        // A part covers a run of consecutive pieces: with first 4 and count 3, protos 4, 5 and 6
        // are queued. The second bound stops at the protos that exist, so an object whose setup
        // failed queues nothing.
        for (uint32_t piece = first; piece < first + count && piece < m_protos.count(); ++piece)
            gfx_queue_proto(m_protos[piece]);
    }
    draw_hookups(nullptr);
}

bool model_object_u::is_visible()
{
    model_geom_u* geometry = get_geom();
    sphere_t sphere;
    // The index -1 asks for the sphere of the whole model. Without a geometry or a sphere the
    // object counts as not visible.
    if (!geometry || !geometry->get_bounding_sphere(-1, &sphere))
        return false;
    return gfx_sphere_visible(sphere.center, sphere.radius, &m_node.get_matrix());
}

void model_object_u::draw_hookups(const unit_descriptor_t* hookup_class)
{
    for (unsigned i = 0; i < m_hookups.count(); ++i) {
        model_hookup_u* hookup = m_hookups.get(i);
        if (!hookup)
            continue;
        // A locator that no part lists hides with no part.
        const uint32_t part = m_hookup_parts[i];
        if (part < m_part_flags.count() && !(m_part_flags[part] & MODEL_PART_VISIBLE))
            continue;
        if (hookup_class && !unit_system_t::inherits_from(hookup->get_descriptor(), hookup_class))
            continue;
        hookup->draw();
    }
}

void model_object_u::set_hookups_state(ptr_map_t* state_source)
{
    for (unsigned i = 0; i < m_hookups.count(); ++i)
        if (model_hookup_u* hookup = m_hookups.get(i))
            hookup->set_state(state_source);
}

void model_object_u::create_hookups(ptr_map_t* state_source)
{
    // Both arrays are emptied together to stay parallel, and before the geometry test, so an
    // object without a geometry ends up with no hookups.
    m_hookups.clear();
    m_hookup_parts.clear();
    model_geom_u* geometry = get_geom();
    if (!geometry)
        return;
    const uint32_t locators = geometry->get_locator_count();
    for (uint32_t locator = 0; locator < locators; ++locator) {
        string_dyn_t<> name;
        if (!geometry->get_locator_hookup(locator, &name) || name.is_empty())
            continue;
        unit_t* unit = unit_system_t::find_unit(name);
        if (!unit || !unit->is_alive())
            continue;
        // The cast below is valid only after this test, because a locator can name a unit of any
        // class.
        if (!unit_system_t::inherits_from(unit->get_descriptor(), &model_hookup_u::unit_descriptor)) {
            warning("[model] The locator hookup '%s' of the model '%s' is no model hookup", name.c_str(),
                    geometry->path());
            continue;
        }
        // The named unit serves as a pattern and is not attached itself: three locators naming the
        // same unit give three clones, each with its own placement.
        model_hookup_u* copy = static_cast<model_hookup_u*>(unit->clone());
        if (!copy)
            continue;
        // Values 0 to 2 are the position and 4 to 7 the rotation quaternion; value 3 is not used.
        float values[8];
        geometry->get_locator_placement(locator, values);
        const placement_t placement(vec3(values[0], values[1], values[2]),
                                    quat_t(values[4], values[5], values[6], values[7]));
        copy->attach(this, placement, state_source);
        const unsigned slot = m_hookups.count();
        // Both arrays grow or neither does. If the append fails, the resize is taken back, and the
        // clone, which no slot owns yet, is destroyed. Hookups made before that stay and still get
        // their parts below.
        if (!m_hookups.resize(slot + 1) || !m_hookup_parts.append(locator)) {
            m_hookups.resize(slot);
            unit_base_t::destroy_unowned(copy);
            error("[model] No memory for the hookups of the model '%s'", geometry->path());
            break;
        }
        m_hookups[slot].set(copy);
    }
    // Each hookup belongs to the part whose locators hold its locator.
    for (unsigned i = 0; i < m_hookup_parts.count(); ++i) {
        // Until now the entry holds the locator number appended above; the first part whose range
        // contains it replaces it with the part number.
        const uint32_t locator = m_hookup_parts[i];
        for (unsigned part = 0; part < m_part_count; ++part) {
            uint32_t count = 0, first = 0;
            geometry->get_part_locators(part, &count, &first);
            // Comparing the difference avoids the overflow that first + count could have. With
            // first 4 and count 3, locators 4 to 6 match, while 7 gives 7 - 4 = 3 and does not.
            if (locator >= first && locator - first < count) {
                m_hookup_parts[i] = part;
                break;
            }
        }
    }
}

bool model_object_u::setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid_flag)
{
    // The old protos refer to the packets of the previous setup, so they go before the base makes
    // new ones. If the base fails, the object is left without protos and draws no pieces.
    release_protos();
    return model_inst_u::setup(descriptor, geometry, rigid_flag) && create_protos();
}

void model_object_u::set_look(int look_index, const string& folder)
{
    model_inst_u::set_look(look_index, folder);
    // The protos carry the previous look's materials until this call. A look index out of range
    // leaves the template without materials, and the protos then receive null.
    give_materials();
}

bool model_object_u::create_protos()
{
    release_protos();
    // Taking the whole capacity up front means the appends in the loop need no more memory, so no
    // proto can be allocated and then fail to be stored.
    m_protos.request_capacity(m_piece_count);
    if (m_protos.get_capacity() < m_piece_count) {
        error("[model] No memory for the protos of the model '%s'", get_geom() ? get_geom()->path() : "");
        return false;
    }
    for (unsigned piece = 0; piece < m_piece_count; ++piece) {
        r_proto_t* proto = gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
        // The allocator is bound from the host and may be absent. On failure the protos made so
        // far are released as well, which leaves either one proto per piece or none.
        if (!proto) {
            error("[model] No render proto for the model '%s'", get_geom() ? get_geom()->path() : "");
            release_protos();
            return false;
        }
        proto->set_vpacket(0, m_vpackets[piece]);
        proto->set_ipacket(m_ipackets[piece]);
        // Only the packets and the primitive type are settled here. The material arrives with
        // set_look, and the array with set_parameter_packets or a provider.
        proto->params = nullptr;
        proto->primitive = R_PRIM_TRIANGLES;
        m_protos.append(proto);
    }
    return true;
}

void model_object_u::release_protos()
{
    for (r_proto_t* proto : m_protos) {
        // A queue may still hold the proto for a moment; it must not read a freed array.
        proto->params = nullptr;
        proto->release();
    }
    m_protos.clear();
}

void model_object_u::give_materials()
{
    // The material is found through the piece's slot: a piece with slot 2 takes the third material
    // of the look. Pieces with the same slot share one, and a slot without a material hands over
    // null.
    for (unsigned piece = 0; piece < m_protos.count(); ++piece)
        m_protos[piece]->set_material(get_piece_material(piece).get());
}

void model_object_u::bind_parameter_packets(const pp_array_provider_t* provider)
{
    // The effect that selects the array is read from each proto's material, so the materials must
    // be current first.
    give_materials();
    if (!provider)
        return;
    for (r_proto_t* proto : m_protos) {
        c_item_t* item = proto->material;
        material_t* material = item ? static_cast<material_t*>(item_use_data(item)) : nullptr;
        if (!material)
            continue;
        // Item data smaller than a material_t cannot be read as one and is treated as having no
        // effect. The data use taken above must still be dropped, so the loop body has no early
        // exit from here on.
        effect_u* effect = item->data_size >= sizeof(material_t) ? material->get_effect() : nullptr;
        if (effect) {
            array_t<parameter_packet_u*>* array = nullptr;
            // The search climbs from the effect's own class to its parents, so the nearest entry
            // wins: an effect without an entry of its own takes its parent's array before the
            // default one.
            for (const unit_descriptor_t* d = effect->get_descriptor(); d && !array; d = d->parent)
                array = provider->find(d);
            if (!array)
                array = provider->find(nullptr);
            // Without a match the proto keeps the array it had before.
            if (array)
                proto->params = array;
            else
                warning("[model] Client failed to provide the parameter packet array for use with effect class '%s'.",
                        effect->get_descriptor()->class_name->c_str());
        }
        item_drop_data(item);
    }
}

void model_object_u::set_parameter_packets(pp_array_t* array, owner_ptr_ret_t<pp_model_u> model_packet)
{
    // Passing the array already in use keeps it, which allows changing the model packet alone.
    if (array != m_params)
        delete m_params;
    m_params = array;
    m_model_packet.clear();
    // The plain pointer is fetched first because the move below hands the packet over, and entry 1
    // still has to be filled with it.
    pp_model_u* packet = model_packet.get();
    if (packet) {
        m_model_packet.set(std::move(model_packet));
        if (array && array->count() > 1)
            array->set(1, packet);
    }
    if (!array) {
        // An object without an array draws nothing until it gets one.
        give_materials();
        for (r_proto_t* proto : m_protos)
            proto->params = nullptr;
        return;
    }
    // Every proto leaves the old array, even one whose material has no effect.
    for (r_proto_t* proto : m_protos)
        proto->params = array;
    // A provider with nothing but the default entry resolves every effect class to this one array,
    // so the shared binding code can also refresh the materials.
    pp_array_provider_t provider;
    provider.set(nullptr, array);
    bind_parameter_packets(&provider);
}

}  // namespace morva
