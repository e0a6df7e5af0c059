// effect description files (.rfx): the effect class and, per shader path, the technique and its passes
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/strings/string.h"
#include "mvshared/render/r_context.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// One pass of a technique: the pass unit class and the four resources it binds (an
// empty name stands for none).
struct rfx_pass_t {
    string_dyn_t<> class_name;
    string_dyn_t<> state_setup;
    string_dyn_t<> texture_setup;
    string_dyn_t<> vertex_setup;
    string_dyn_t<> fragment_setup;
};

struct rfx_technique_t {
    gfx_path_t path = 0;
    array_dyn_t<rfx_pass_t> passes;
};

struct rfx_t {
    string_dyn_t<> class_name;  // the effect unit class to create
    uint32_t flags = 0;
    array_dyn_t<rfx_technique_t> techniques;

    void clear();
};

// Parses .rfx text of size bytes into record (emptied first). Errors are reported as
// "[rfx parse] <message> at line <n> - token [<text>]" and give false.
bool rfx_parse(const char* text, size_t size, rfx_t* record);

// The resource unit of .rfx items: the file's bytes as the item's data, parsed into the
// description it holds.
class rfx_u : public resource_unit_u {
    MV_UNIT_CLASS(rfx_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    bool load_memory() override;

    const rfx_t& get_rfx() const { return m_rfx; }

private:
    rfx_t m_rfx;
};

}  // namespace morva
