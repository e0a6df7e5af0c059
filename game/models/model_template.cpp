// model templates: a model bound to its descriptor and geometry with the materials of one look
#include "game/models/model_template.h"

#include "game/models/model_object.h"

#include "mvcore/messages.h"
#include "mvcore/strings/v_path.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// Binds a model descriptor to its geometry and keeps two things derived from them: arrays
// describing each piece, and the materials of one look by slot. Loading and cloning carry only the
// attributes; rebuild then derives the rest by running setup, set_look and set_variant in that
// order. setup and set_look are virtual, so a derived model such as model_object_u builds its own
// state in the same pass. Any change to the order in rebuild therefore affects derived classes
// too.
const unit_attr_t<UA_RESOURCE> desc_domain = {{&model_desc_u::unit_descriptor, 0}};
const unit_attr_t<UA_RESOURCE> geom_domain = {{&model_geom_u::unit_descriptor, 0}};

// The attribute is found by its position, so model_desc and model_geom must remain the first two
// entries of the definition below, in that order.
const unit_attribute_t* desc_attribute()
{
    return &model_template_u::unit_attributes[0];
}

const unit_attribute_t* geom_attribute()
{
    return &model_template_u::unit_attributes[1];
}

// A resource-tie value that is a unit of the class (or none).
template <class T>
T* tied_as(unit_base_t* unit)
{
    // A tie may hold a unit that is no longer alive or is of another class. Both are ruled out
    // before the cast, and callers see null just as for an empty tie.
    if (!unit || !unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor))
        return nullptr;
    return static_cast<T*>(unit);
}

// A template has no placement of its own, so its hookup calls only report this text.
// model_object_u overrides attach, update, draw and get_placement_node with working versions.
const char* const not_a_hookup = "This object can not be really used as a hookup.";

}  // namespace

MV_UNIT_DEFINE(model_template_u,
               MV_ATTR(model_desc, UA_RESOURCE, &desc_domain),
               MV_ATTR(model_geom, UA_RESOURCE, &geom_domain),
               MV_ATTR(look, UA_TOKEN, nullptr),
               MV_ATTR(variant, UA_TOKEN, nullptr),
               MV_ATTR(rigid, UA_BOOL, nullptr))

bool register_model_units()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[model] There is no default unit system to register the model classes with.");
        return false;
    }
    bool registered = system->get_bank().register_class(model_template_u::unit_descriptor);
    // Placed left of the && so that the object class is registered even when the template class
    // was refused; the result is true only if both succeeded.
    return system->get_bank().register_class(model_object_u::unit_descriptor) && registered;
}

unit_base_t* model_template_u::clone() const
{
    model_template_u* copy = static_cast<model_template_u*>(create_instance(get_system()));
    if (copy && !_clone_to(copy)) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

bool model_template_u::_clone_to(model_template_u* target) const
{
    // rebuild works from the target's attributes, so they must have been copied before it runs. A
    // failure at any step makes the caller discard the target.
    return model_hookup_u::_clone_to(target) && _clone_attributes_to(unit_descriptor, target) && target->rebuild();
}

void model_template_u::destroy()
{
    // The piece arrays describe geometry data, so they are emptied before m_hold lets go of it.
    clear_pieces();
    m_materials.clear();
    m_hold.release();
    _destroy_attributes(unit_descriptor);
    model_hookup_u::destroy();
}

bool model_template_u::_call_post_load()
{
    return model_hookup_u::_call_post_load() && rebuild();
}

void model_template_u::attach(model_hookup_u*, const placement_t&, ptr_map_t*)
{
    error("%s", not_a_hookup);
}

void model_template_u::set_state(ptr_map_t*)
{
    error("%s", not_a_hookup);
}

void model_template_u::update()
{
    error("%s", not_a_hookup);
}

void model_template_u::draw()
{
    error("%s", not_a_hookup);
}

placement_node_t* model_template_u::get_placement_node()
{
    error("%s", not_a_hookup);
    return nullptr;
}

model_desc_u* model_template_u::get_desc() const
{
    return tied_as<model_desc_u>(model_desc);
}

model_geom_u* model_template_u::get_geom() const
{
    return tied_as<model_geom_u>(model_geom);
}

void model_template_u::clear_pieces()
{
    m_positions.clear();
    m_normals.clear();
    m_tangents.clear();
    m_uvs.clear();
    m_colours.clear();
    m_colours2.clear();
    m_indices.clear();
    m_vertex_counts.clear();
    m_index_counts.clear();
    m_boxes.clear();
    // With the piece count at 0, the lookups of a piece's material turn every piece number away.
    m_piece_count = m_part_count = 0;
}

bool model_template_u::setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid_flag)
{
    if (!descriptor || !geometry)
        return false;
    if (!set_value(desc_attribute(), static_cast<unit_base_t*>(descriptor)) ||
        !set_value(geom_attribute(), static_cast<unit_base_t*>(geometry)))
        return false;
    clear_pieces();
    const uint32_t pieces = geometry->get_piece_count();
    // Tangents and second colours get an array when any piece has them: a later piece
    // may have them while piece 0 has not.
    bool tangents = false, colours2 = false;
    for (uint32_t i = 0; i < pieces; ++i) {
        tangents = tangents || geometry->has_tangents(i);
        colours2 = colours2 || geometry->has_colours2(i);
    }
    // The two optional arrays are sized only when some piece needs them, so an empty m_tangents
    // means that no piece has tangents. One failed resize clears everything, which keeps the
    // arrays from being left with different lengths.
    if (!m_positions.resize(pieces) || !m_normals.resize(pieces) || !m_uvs.resize(pieces) || !m_colours.resize(pieces) ||
        !m_indices.resize(pieces) || !m_vertex_counts.resize(pieces) || !m_index_counts.resize(pieces) ||
        !m_boxes.resize(pieces) || (tangents && !m_tangents.resize(pieces)) || (colours2 && !m_colours2.resize(pieces))) {
        error("[model] No memory for the %u pieces of the model '%s'", pieces, geometry->path());
        clear_pieces();
        return false;
    }
    for (uint32_t i = 0; i < pieces; ++i) {
        m_positions[i] = geometry->get_positions(i);
        m_normals[i] = geometry->get_normals(i);
        m_uvs[i] = geometry->get_uvs(i);
        m_colours[i] = geometry->get_colours(i);
        m_indices[i] = geometry->get_indices(i);
        m_vertex_counts[i] = geometry->get_vertex_count(i);
        m_index_counts[i] = geometry->get_index_count(i);
        // Once the array exists every piece is asked, even one without tangents, so that index i
        // means the same piece in all arrays.
        if (tangents)
            m_tangents[i] = geometry->get_tangents(i);
        if (colours2)
            m_colours2[i] = geometry->get_colours2(i);
        geometry->get_piece_box(int(i), &m_boxes[i]);
    }
    // The counts are set last: a setup that ran out of memory leaves them at the 0 that
    // clear_pieces gave them.
    m_piece_count = pieces;
    m_part_count = geometry->get_part_count();
    rigid = rigid_flag;
    return true;
}

bool model_template_u::obtain_slot_material(resource_tie_t<material_u>* out, int look_index, unsigned slot,
                                            const string& folder) const
{
    model_desc_u* descriptor = get_desc();
    string_dyn_t<> file_path;
    // An empty path names no material: the slot stays without one.
    if (!descriptor || !descriptor->get_material_path(&file_path, look_index, int(slot)) || file_path.is_empty())
        return false;
    // A path starting with '/' is used as it stands, and any other is taken relative to the
    // folder. The copy is needed because file_path is overwritten with the composed result.
    if (file_path[0] != '/') {
        string_dyn_t<> relative(file_path);
        if (!v_fncompose(&file_path, folder, relative))
            return false;
    }
    *out = morva::get_material(file_path);
    // True says that a path was found and asked for; whether the material could be had shows only
    // in the tie.
    return true;
}

void model_template_u::set_look(int look_index, const string& folder)
{
    // The old look is dropped before the index is tested, so an index out of range leaves the
    // template with no materials and no look rather than with the previous one.
    m_materials.clear();
    look = 0;
    model_desc_u* descriptor = get_desc();
    if (!descriptor || look_index < 0 || uint32_t(look_index) >= descriptor->get_look_count())
        return;
    const uint32_t slots = descriptor->get_material_count();
    for (uint32_t slot = 0; slot < slots; ++slot) {
        resource_tie_t<material_u> material;
        // The result is not tested, because a slot without a material must still take its place as
        // an empty tie. If slot 1 of three has none, slot 2 still has to be found at index 2.
        obtain_slot_material(&material, look_index, slot, folder);
        if (!m_materials.append(material)) {
            error("[model] No memory for the materials of the model '%s'", descriptor->path());
            // The look is still recorded below; get_material answers the slots that were not
            // reached with an empty tie.
            break;
        }
    }
    // Kept as a token rather than an index, so that rebuild can look it up again in the descriptor
    // after a load or a clone.
    look = descriptor->get_look_token(look_index);
}

void model_template_u::set_variant(int variant_index)
{
    model_desc_u* descriptor = get_desc();
    variant = descriptor ? descriptor->get_variant_token(variant_index) : 0;
}

resource_tie_t<material_u> model_template_u::get_material(unsigned slot) const
{
    return slot < m_materials.count() ? m_materials[slot] : resource_tie_t<material_u>();
}

resource_tie_t<material_u> model_template_u::get_piece_material(unsigned piece) const
{
    model_geom_u* geometry = get_geom();
    if (!geometry || piece >= m_piece_count)
        return resource_tie_t<material_u>();
    return get_material(geometry->get_material_slot(piece));
}

bool model_template_u::obtain_piece_material(resource_tie_t<material_u>* out, unsigned piece, int look_index) const
{
    model_geom_u* geometry = get_geom();
    model_desc_u* descriptor = get_desc();
    if (!geometry || !descriptor || piece >= m_piece_count)
        return false;
    // Asks for the material of any look without changing the current one. It uses the descriptor's
    // own folder, which may differ from the folder last passed to set_look.
    return obtain_slot_material(out, look_index, geometry->get_material_slot(piece), descriptor->get_folder());
}

bool model_template_u::rebuild()
{
    if (!model_desc && !model_geom)
        return true;  // never set up: nothing to bind
    model_desc_u* descriptor = get_desc();
    if (!descriptor) {
        string_dyn_t<> name;
        get_name(&name);
        error("[model] The model template '%s' names no model descriptor.", name.c_str());
        return false;
    }
    // A geometry tie that is set but does not lead to a live geometry fails the rebuild; only an
    // empty tie falls back on the descriptor's own geometry.
    if (model_geom) {
        model_geom_u* geometry = get_geom();
        if (!geometry) {
            error("[model] The model template of '%s' names no model geometry.", descriptor->path());
            return false;
        }
        // setup below takes the geometry from the descriptor, so the one named by the template has
        // to be handed over first.
        descriptor->set_geometry(geometry);
    }
    if (!descriptor->ensure_geometry(&m_hold))
        return false;
    if (!setup(descriptor, descriptor->get_geometry(), rigid))
        return false;
    const int look_index = descriptor->find_look(look);
    // A token the descriptor does not know gives a negative index and falls back to look 0; the
    // variant below does the same. This follows setup because a derived set_look passes the
    // materials on to what setup has made.
    set_look(look_index < 0 ? 0 : look_index, descriptor->get_folder());
    const int variant_index = descriptor->find_variant(variant);
    set_variant(variant_index < 0 ? 0 : variant_index);
    return true;
}

}  // namespace morva
