// texture states (.ts): where each sampler of a fragment shader takes its texture from
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/strings/string.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

class r_proto_t;

// Kinds of binding.
enum : uint32_t {
    TS_MATERIAL_TEXTURE = 0,    // the drawn material's texture at the index
    TS_MATERIAL_NORMALMAP = 1,  // the drawn material's normal map at the index
    TS_TEXTURE = 2,             // the texture state's own textures at the index
};

struct t_state_binding_t {
    string_dyn_t<> name;
    uint32_t kind = 0;
    uint32_t index = 0;
};

// The resource unit of .ts items. Loading parses the file into the unit; loading again
// appends (lookups take the first binding of a name). Unloading keeps the bindings.
class t_state_u : public resource_unit_u {
    MV_UNIT_CLASS_CORE(t_state_u, resource_unit_u)
public:
    // Both release the textures: a resource unit is also deleted without destroy.
    ~t_state_u() override;
    void destroy() override;
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    bool load_memory() override;
    void unload_memory() override;

    // Parses .ts text of size bytes, appending to this unit's bindings and textures.
    bool parse(const char* text, size_t size);
    // The index of the first binding of the sampler name; "normcube" and "exponent_map"
    // are built in when the file does not bind them. -1 for any other unknown name.
    int32_t find_binding(const string& name);
    // The texture item a binding gives for the proto's material (not counted), or null.
    c_item_t* resolve_binding(r_proto_t* proto, unsigned binding);

    // Appends a counted texture item (which the unit then owns) or a binding; false
    // without memory (the item's reference is dropped).
    bool add_texture_item(c_item_t* item, uint32_t* index);
    bool add_binding(const t_state_binding_t& binding) { return m_bindings.append(binding); }

    const array_t<t_state_binding_t>& get_bindings() const { return m_bindings; }
    const array_t<c_item_t*>& get_textures() const { return m_textures; }

private:
    void release_textures();

    array_dyn_t<c_item_t*> m_textures;  // counted
    array_dyn_t<t_state_binding_t> m_bindings;
};

}  // namespace morva
