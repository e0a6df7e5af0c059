// model descriptors: the .zmd resource with looks, variants and part attributes, from which templates are made
#include "game/models/model_desc.h"

#include "game/models/model_geom.h"
#include "game/models/model_object.h"
#include "game/models/model_template.h"
#include "mvcore/messages.h"
#include "mvcore/strings/v_path.h"

namespace morva {

using namespace model_format;

// Reads looks, variants and part attributes in place from a loaded descriptor and makes templates,
// instances and objects from them. The creation overloads run into one path: names become tokens,
// tokens become indices, and create_model_unit builds a unit of the requested class from the
// indices. That path starts with ensure_geometry, which ties the matching geometry to the
// descriptor and takes a data use of both files; the uses then move into the new unit. The
// attribute and material lookups work from table offsets in the header, and their text results are
// copied out.
MV_UNIT_DEFINE(model_desc_u)

// model_data_hold_t

bool model_data_hold_t::take(c_item_t* descriptor, c_item_t* geometry)
{
    release();
    // The null tests come before the data use, so a false here leaves nothing to give back.
    if (!descriptor || !geometry || !item_use_data(descriptor))
        return false;
    if (!item_use_data(geometry)) {
        // Undoes the first use, which no member records yet and release() could not find.
        item_drop_data(descriptor);
        return false;
    }
    geometry->fix();
    // The members are set only after both uses and the fix are in place, so release() finds either
    // both items or neither.
    m_descriptor = descriptor;
    m_geometry = geometry;
    return true;
}

void model_data_hold_t::take_from(model_data_hold_t& other)
{
    // Without this test, moving a hold onto itself would give back its uses and leave it empty.
    if (&other == this)
        return;
    release();
    m_descriptor = other.m_descriptor;
    m_geometry = other.m_geometry;
    // The uses move along with the pointers and no count changes. Clearing the other hold keeps
    // its destructor from giving them back a second time.
    other.m_descriptor = other.m_geometry = nullptr;
}

void model_data_hold_t::release()
{
    // Undoes take() in reverse: the data are unfixed while their use is still held.
    if (m_geometry) {
        m_geometry->unfix();
        item_drop_data(m_geometry);
    }
    if (m_descriptor)
        item_drop_data(m_descriptor);
    // Null members make a further release() do nothing, as when the destructor runs after an
    // explicit call.
    m_descriptor = m_geometry = nullptr;
}

// model_desc_u

void model_desc_u::destroy()
{
    m_geometry.clear();
    _destroy_attributes(unit_descriptor);
    model_resource_u::destroy();
}

bool model_desc_u::load_memory()
{
    if (!load_versioned("descriptor", DESC_VERSION, model_desc_check))
        return false;
    // The folder is known from the start: the swatch and look paths of the dealer pages
    // are built from it before anything asks for the geometry.
    string_dyn_t<> base;
    // Only the folder is kept here; ensure_geometry splits the path again when it needs the base
    // name.
    v_fnsplit(string(path()), &m_folder, &base, nullptr);
    return true;
}

uint32_t model_desc_u::get_look_count()
{
    return bytes().u32(4 * DESC_W_LOOKS);
}

uint32_t model_desc_u::get_variant_count()
{
    return bytes().u32(4 * DESC_W_VARIANTS);
}

uint32_t model_desc_u::get_part_count()
{
    return bytes().u32(4 * DESC_W_PARTS);
}

token_t model_desc_u::get_look_token(int look)
{
    model_bytes_t file = bytes();
    if (look < 0 || uint32_t(look) >= file.u32(4 * DESC_W_LOOKS))
        return 0;
    // Tokens take 8 bytes each, so the token of look 3 lies 24 bytes into the name table. An index
    // out of range gives 0 instead.
    return file.u64(file.u32(4 * DESC_W_LOOK_NAMES) + 8 * uint64_t(look));
}

token_t model_desc_u::get_variant_token(int variant)
{
    model_bytes_t file = bytes();
    if (variant < 0 || uint32_t(variant) >= file.u32(4 * DESC_W_VARIANTS))
        return 0;
    return file.u64(file.u32(4 * DESC_W_VARIANT_NAMES) + 8 * uint64_t(variant));
}

int model_desc_u::find_look(token_t look)
{
    return find_token("[model]", DESC_W_LOOKS, DESC_W_LOOK_NAMES, look, "look");
}

int model_desc_u::find_variant(token_t variant)
{
    return find_token("[model]", DESC_W_VARIANTS, DESC_W_VARIANT_NAMES, variant, "variant");
}

int model_desc_u::find_part_attribute(const char* name, int part)
{
    token_t token;
    // A name that cannot be a token gives -1 without a message, just like a name the part does not
    // have.
    if (!string_to_token(&token, string(name)))
        return -1;
    model_bytes_t file = bytes();
    if (part < 0 || uint32_t(part) >= file.u32(4 * DESC_W_PARTS))
        return -1;
    // Each part has a pair of words, the first record and the one past the last: the pair 5 and 8
    // covers records 5, 6 and 7, and equal words mean no attributes.
    const uint64_t range = file.u32(4 * DESC_W_PART_RANGES) + 8 * uint64_t(part);
    const uint32_t first = file.u32(range);
    const uint32_t end = file.u32(range + 4);
    const uint64_t records = file.u32(4 * DESC_W_RECORDS_AT);
    // The result counts from the start of the whole record table, not from the part's first
    // record. When a name occurs twice in a part, the first record wins.
    for (uint32_t i = first; i < end; ++i)
        if (file.u64(records + uint64_t(i) * ATTR_RECORD_SIZE) == token)
            return int(i);
    return -1;
}

bool model_desc_u::get_int_attribute(int32_t* out, const char* name, int variant, int part)
{
    const int record = find_part_attribute(name, part);
    if (record < 0)
        return false;
    model_bytes_t file = bytes();
    if (variant < 0 || uint32_t(variant) >= file.u32(4 * DESC_W_VARIANTS))
        return false;
    const uint64_t at = file.u32(4 * DESC_W_RECORDS_AT) + uint64_t(record) * ATTR_RECORD_SIZE;
    const uint32_t type = file.u32(at + 8);
    // Both types are 4 bytes wide and come out as raw bits: a float 1.0 arrives as the integer
    // 1065353216, not as 1. The caller has to know which type it asked for.
    if (type != ATTR_INT && type != ATTR_FLOAT)
        return false;
    // Each variant has one row, and the record's last word is the byte offset of the value in it.
    // With rows of 40 bytes, variant 2 and offset 12, the value lies 2 * 40 + 12 = 92 bytes past
    // the start of the rows.
    const uint64_t value =
        file.u32(4 * DESC_W_ROWS) + uint64_t(file.u32(4 * DESC_W_ROW_SIZE)) * uint32_t(variant) + file.u32(at + 12);
    *out = int32_t(file.u32(value));
    return true;
}

bool model_desc_u::get_string_attribute(mstring_t* out, const char* name, int, int part)
{
    const int record = find_part_attribute(name, part);
    if (record < 0)
        return false;
    model_bytes_t file = bytes();
    const uint64_t at = file.u32(4 * DESC_W_RECORDS_AT) + uint64_t(record) * ATTR_RECORD_SIZE;
    if (file.u32(at + 8) != ATTR_STRING)
        return false;
    // For a string the same record word is an offset from the start of the file, not into a
    // variant's row, so the text is shared by all variants.
    const char* text = file.text(file.u32(at + 12), file.size());
    return text && out->copy(string(text));
}

uint32_t model_desc_u::get_material_count()
{
    return bytes().u32(4 * DESC_W_SLOTS);
}

bool model_desc_u::get_material_path(mstring_t* out, int look, int slot)
{
    model_bytes_t file = bytes();
    const uint32_t slots = file.u32(4 * DESC_W_SLOTS);
    if (look < 0 || slot < 0 || uint32_t(look) >= file.u32(4 * DESC_W_LOOKS) || uint32_t(slot) >= slots)
        return false;
    // The table holds one row of slots per look: with 4 slots, look 2 and slot 1 give entry 9, at
    // byte 36. The entry is the file offset of the path text.
    const uint64_t entry = file.u32(4 * DESC_W_MATERIALS) + 4 * (uint64_t(look) * slots + uint32_t(slot));
    const char* text = file.text(file.u32(entry), file.size());
    return text && out->copy(string(text));
}

void model_desc_u::set_geometry(model_geom_u* geometry)
{
    // Once set, this geometry is used by ensure_geometry in place of the file beside the
    // descriptor, but its part count is still compared.
    m_geometry = resource_tie_t<model_geom_u>(geometry);
}

bool model_desc_u::ensure_geometry(model_data_hold_t* hold)
{
    if (!m_item)
        return false;
    string_dyn_t<> base;
    v_fnsplit(string(path()), &m_folder, &base, nullptr);
    // A geometry from an earlier call or from set_geometry is kept, and no path is composed for
    // it.
    if (!m_geometry) {
        string_dyn_t<> geometry_path;
        if (!v_fncompose(&geometry_path, m_folder, base, string(".zmg")))
            return false;
        m_geometry = obtain_model_geom(geometry_path);
        if (!m_geometry)
            return false;
    }
    // Both files must name the same parts: the variant rows are read per geometry part.
    const uint32_t parts = get_part_count();
    const uint32_t geometry_parts = m_geometry->get_part_count();
    // The tie stays after a mismatch, so a later call comes straight to this comparison again.
    if (parts != geometry_parts)
        return model_check_t{"descriptor", path()}.fail(
            4 * DESC_W_PARTS, "its %u parts differ from the %u parts of the geometry '%s'", parts, geometry_parts,
            m_geometry->path());
    // The hold is taken last, so a failure above leaves the caller's hold untouched. Without a
    // hold, no data use is taken here.
    return !hold || hold->take(m_item, m_geometry.get_item());
}

bool model_desc_u::lookup_names(const char* look, const char* variant, int* look_index, int* variant_index)
{
    token_t look_token, variant_token;
    // Both tokens are filled only when both conversions succeed, so neither may be used after a
    // false.
    if (!string_to_token(&look_token, string(look)) || !string_to_token(&variant_token, string(variant)))
        return false;
    return lookup_tokens(look_token, variant_token, look_index, variant_index);
}

bool model_desc_u::lookup_tokens(token_t look, token_t variant, int* look_index, int* variant_index)
{
    *variant_index = find_variant(variant);
    // Here the look index has not been written, so callers may use the two indices only after
    // true.
    if (*variant_index < 0)
        return false;
    *look_index = find_look(look);
    return *look_index >= 0;
}

owner_ptr_ret_t<model_template_u> model_desc_u::create_model_unit(const unit_descriptor_t& type, int look, int variant,
                                                                  bool rigid, bool bare,
                                                                  const pp_array_provider_t* packets)
{
    // Until the unit takes it over, this local hold gives both data uses back on every early
    // return.
    model_data_hold_t hold;
    if (!ensure_geometry(&hold))
        return {};
    // A bare unit gets neither look nor variant, so its indices are not tested.
    if (!bare) {
        if (look < 0 || uint32_t(look) >= get_look_count()) {
            error("[model] Look index %d is out of range on model '%s'", look, path());
            return {};
        }
        if (variant < 0 || uint32_t(variant) >= get_variant_count()) {
            error("[model] Variant index %d is out of range on model '%s'", variant, path());
            return {};
        }
    }
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[model] There is no default unit system for the model '%s'", path());
        return {};
    }
    // The cast is not checked: type must describe model_template_u or a class derived from it.
    owner_ptr_ret_t<model_template_u> unit(static_cast<model_template_u*>(system->create_unit(type)));
    if (!unit)
        return {};
    // Done before setup(), so that the geometry data are already held by the unit itself when it
    // starts to use them.
    unit.get()->take_data_hold(hold);
    if (!unit.get()->setup(this, m_geometry.get(), rigid))
        return {};
    if (!bare) {
        unit.get()->set_look(look, m_folder);
        // Only model_object_u takes packets, so the class is tested before the cast; for other
        // classes the argument is ignored. The binding has to stay between the look and the
        // variant.
        if (unit_system_t::inherits_from(&type, &model_object_u::unit_descriptor))
            static_cast<model_object_u*>(unit.get())->bind_parameter_packets(packets);
        unit.get()->set_variant(variant);
    }
    // The look, packet and variant steps return nothing that is tested here, so this is where a
    // unit that did not survive them is turned into an empty result.
    if (!unit.get()->is_alive())
        return {};
    return unit;
}

owner_ptr_ret_t<model_template_u> model_desc_u::create_template(int look, int variant, bool rigid)
{
    return create_model_unit(model_template_u::unit_descriptor, look, variant, rigid, false);
}

owner_ptr_ret_t<model_template_u> model_desc_u::create_template(const char* look, const char* variant, bool rigid)
{
    int look_index, variant_index;
    if (!lookup_names(look, variant, &look_index, &variant_index))
        return {};
    return create_template(look_index, variant_index, rigid);
}

owner_ptr_ret_t<model_template_u> model_desc_u::create_template()
{
    // The two zeros are not read as indices, because the last argument asks for a bare unit.
    return create_model_unit(model_template_u::unit_descriptor, 0, 0, true, true);
}

owner_ptr_ret_t<model_inst_u> model_desc_u::create_inst(int look, int variant, bool rigid)
{
    // The downcast holds because the unit was made from the model_inst_u descriptor passed in the
    // same call; the two must be changed together.
    return owner_ptr_ret_t<model_inst_u>(
        static_cast<model_inst_u*>(create_model_unit(model_inst_u::unit_descriptor, look, variant, rigid, false).take()));
}

owner_ptr_ret_t<model_inst_u> model_desc_u::create_inst(token_t look, token_t variant, bool rigid)
{
    int look_index, variant_index;
    if (!lookup_tokens(look, variant, &look_index, &variant_index))
        return {};
    return create_inst(look_index, variant_index, rigid);
}

owner_ptr_ret_t<model_inst_u> model_desc_u::create_inst(const char* look, const char* variant, bool rigid)
{
    int look_index, variant_index;
    if (!lookup_names(look, variant, &look_index, &variant_index))
        return {};
    return create_inst(look_index, variant_index, rigid);
}

owner_ptr_ret_t<model_object_u> model_desc_u::create_object(int look, int variant, const pp_array_provider_t* packets,
                                                            bool rigid)
{
    // As in create_inst, the descriptor and the cast must name the same class. This is the one
    // creation call that passes packets on.
    return owner_ptr_ret_t<model_object_u>(static_cast<model_object_u*>(
        create_model_unit(model_object_u::unit_descriptor, look, variant, rigid, false, packets).take()));
}

owner_ptr_ret_t<model_object_u> model_desc_u::create_object(token_t look, token_t variant,
                                                            const pp_array_provider_t* packets, bool rigid)
{
    int look_index, variant_index;
    if (!lookup_tokens(look, variant, &look_index, &variant_index))
        return {};
    return create_object(look_index, variant_index, packets, rigid);
}

owner_ptr_ret_t<model_object_u> model_desc_u::create_object(const char* look, const char* variant,
                                                            const pp_array_provider_t* packets, bool rigid)
{
    int look_index, variant_index;
    // On false the two indices may be unset, so nothing is created from them.
    if (!lookup_names(look, variant, &look_index, &variant_index))
        return {};
    return create_object(look_index, variant_index, packets, rigid);
}

}  // namespace morva
