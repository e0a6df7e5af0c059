// model descriptors: the .zmd resource with looks, variants and part attributes, from which templates are made
#pragma once
#include <cstdint>

#include "game/models/model_format.h"
#include "game/models/model_resource.h"
#include "mvcore/strings/string.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_template_u;
class model_inst_u;
class model_object_u;
class pp_array_provider_t;

// One data use of a descriptor's file and one of its geometry's file, held by a template
// for its whole life and given back when it ends. The geometry's data are also fixed in
// place while held, because a template keeps addresses into them.
class model_data_hold_t {
public:
    model_data_hold_t() {}
    ~model_data_hold_t() { release(); }
    model_data_hold_t(const model_data_hold_t&) = delete;
    model_data_hold_t& operator=(const model_data_hold_t&) = delete;

    // Gives back what it holds, then takes a use of both items (reading their files again
    // when needed). False, holding nothing, when either cannot be made resident.
    bool take(c_item_t* descriptor, c_item_t* geometry);
    // Moves what other holds here (giving back what this held first).
    void take_from(model_data_hold_t& other);
    void release();
    bool is_held() const { return m_geometry != nullptr; }

private:
    c_item_t* m_descriptor = nullptr;
    c_item_t* m_geometry = nullptr;
};

// The descriptor of a model: its looks (a material path per slot), its variants (a row of
// per-part values such as "visible") and its part attributes, read in place from the
// loaded .zmd file. The geometry beside it (same folder and base name, ".zmg") is obtained
// when the first template is made and kept until the descriptor goes.
class model_desc_u : public model_resource_u {
    MV_UNIT_CLASS_CORE(model_desc_u, model_resource_u)
public:
    // Drops the geometry, then the attributes, then the resource base.
    void destroy() override;
    // Reads the file, checks its version (4) and every table, record and string in it.
    bool load_memory() override;

    // The text of the part's string attribute of that name (the variant is not used);
    // false when the part has no record of the name with the string type.
    virtual bool get_string_attribute(mstring_t* out, const char* name, int variant, int part);
    // Material slots per look.
    virtual uint32_t get_material_count();
    // The path of a slot in a look, as the file holds it; false for an index out of range.
    virtual bool get_material_path(mstring_t* out, int look, int slot);
    // A template of a look and a variant, set up and given its look and variant; empty
    // when the geometry cannot be had, an index is out of range (reported) or the unit
    // cannot be made.
    virtual owner_ptr_ret_t<model_template_u> create_template(int look, int variant, bool rigid);
    // The same by names: names that are no tokens give empty without a message; names the
    // descriptor does not list are reported by the lookup (variant first) and give empty.
    virtual owner_ptr_ret_t<model_template_u> create_template(const char* look, const char* variant, bool rigid);
    // A rigid template with no look and no variant (its material array stays empty).
    virtual owner_ptr_ret_t<model_template_u> create_template();
    // Instances of a look and a variant, by tokens (variant looked up first, then the
    // look; either unknown is reported and gives empty), by names (as for templates) and
    // by index.
    virtual owner_ptr_ret_t<model_inst_u> create_inst(token_t look, token_t variant, bool rigid);
    virtual owner_ptr_ret_t<model_inst_u> create_inst(const char* look, const char* variant, bool rigid);
    virtual owner_ptr_ret_t<model_inst_u> create_inst(int look, int variant, bool rigid);
    // Objects the same way; the provider (or none) gives each proto the packet array of
    // its effect's class, between the look and the variant.
    virtual owner_ptr_ret_t<model_object_u> create_object(token_t look, token_t variant,
                                                          const pp_array_provider_t* packets, bool rigid);
    virtual owner_ptr_ret_t<model_object_u> create_object(const char* look, const char* variant,
                                                          const pp_array_provider_t* packets, bool rigid);
    virtual owner_ptr_ret_t<model_object_u> create_object(int look, int variant, const pp_array_provider_t* packets,
                                                          bool rigid);

    // The index of the look or variant with that token, or -1 after reporting the name.
    int find_look(token_t look);
    int find_variant(token_t variant);
    // The record of the part's attribute of that name, or -1.
    int find_part_attribute(const char* name, int part);
    // The 4 bytes that a part's integer or float attribute has in a variant; false for
    // another type, an unknown name or an index out of range.
    bool get_int_attribute(int32_t* out, const char* name, int variant, int part);
    // Obtains the geometry when the descriptor has none yet and checks that both files
    // name the same parts. With a hold, also takes a data use of both files into it
    // (a template keeps them). False when the geometry cannot be had.
    bool ensure_geometry(model_data_hold_t* hold = nullptr);

    uint32_t get_look_count();
    uint32_t get_variant_count();
    uint32_t get_part_count();
    token_t get_look_token(int look);
    token_t get_variant_token(int variant);
    model_geom_u* get_geometry() const { return m_geometry.get(); }
    // A template loaded from a unit file hands its own geometry to its descriptor.
    void set_geometry(model_geom_u* geometry);
    // The folder of the descriptor's path, known once the descriptor is loaded.
    const string& get_folder() const { return m_folder; }

protected:
    // Steps shared by every creation: geometry and data uses, a unit of the class in the
    // default unit system, its set-up, and (unless bare) its look and then its variant.
    owner_ptr_ret_t<model_template_u> create_model_unit(const unit_descriptor_t& type, int look, int variant, bool rigid,
                                                        bool bare, const pp_array_provider_t* packets = nullptr);
    // The variant and look indices of two names (variant looked up first); false when
    // either is no token or not listed.
    bool lookup_names(const char* look, const char* variant, int* look_index, int* variant_index);
    // The same for two tokens.
    bool lookup_tokens(token_t look, token_t variant, int* look_index, int* variant_index);

private:
    resource_tie_t<model_geom_u> m_geometry;
    string_dyn_t<> m_folder;
};

// Checks a loaded descriptor past its version word: every table, range, record and string
// lies inside the file. False after reporting the first fault.
bool model_desc_check(const model_bytes_t& file, const char* path);

}  // namespace morva
