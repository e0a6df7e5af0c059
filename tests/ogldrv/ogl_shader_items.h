// OpenGL driver tests: shader and program items over texts held in memory, each bound to a new unit of its class
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_units.h"
#include "mvcore/units/unit_system.h"

// Items whose file is a text in memory: each is the child of a holder item with the text
// as its data, so that loading it reads its data from there instead of the file system.
class ogl_shader_items_t {
public:
    ogl_shader_items_t();
    ~ogl_shader_items_t();
    // A new item named name with text as its file, bound to a new unit of the class; its
    // memory copy is not loaded yet.
    morva::c_item_t* make(const morva::unit_descriptor_t& type, const char* name, const std::string& text);

private:
    struct entry_t;
    morva::unit_bank_t m_bank;
    morva::unit_system_t* m_system = nullptr;
    std::vector<std::unique_ptr<entry_t>> m_entries;
};
