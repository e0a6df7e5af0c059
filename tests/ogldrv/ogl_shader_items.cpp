// OpenGL driver tests: shader and program items over texts held in memory
#include "tests/ogldrv/ogl_shader_items.h"

#include <cstdlib>
#include <cstring>

using namespace morva;

namespace {

// The manager of the test items: memory from the heap, children kept by their units.
class heap_manager_t : public c_item_manager_t {
public:
    // Drops the item's old data first. A size of 0 still gets one byte, because malloc(0) may
    // return null and the caller could not tell that from a failure, while data_size keeps the 0.
    void* alloc_data(c_item_t* item, size_t size) override
    {
        release_data(item);
        item->data = std::malloc(size ? size : 1);
        item->data_size = size;
        item->flags |= CI_MEM_VALID;
        return item->data;
    }
    // The data of an item with a parent lies inside the parent's block, so it is forgotten but not
    // freed. The flag and pointer are cleared in both cases, which makes a second call harmless.
    void release_data(c_item_t* item) override
    {
        if (item->has(CI_MEM_VALID) && !item->parent)
            std::free(item->data);
        item->data = nullptr;
        item->flags &= ~CI_MEM_VALID;
    }
    void add_child(c_item_t*, c_item_t*) override {}
    void remove_child(c_item_t* child) override
    {
        c_item_t* parent = child->parent;
        // The parent's list head moves on before the child's links are cleared, since next_sibling
        // is needed for it.
        if (parent && parent->first_child == child)
            parent->first_child = child->next_sibling;
        child->parent = nullptr;
        child->next_sibling = child->prev_sibling = nullptr;
    }
};

heap_manager_t heap_manager;

// The LRU and lifetime hooks do nothing, so an item lives exactly as long as the entry that holds
// it.
class text_item_t : public c_item_t {
public:
    explicit text_item_t(const char* name) : m_name(name) { manager = &heap_manager; }
    const char* get_name() const override { return m_name.c_str(); }
    bool is_named() const override { return true; }
    void lru_insert() override {}
    void lru_remove() override {}
    void lru_touch() override {}
    void unreferenced() override {}
    void destroy() override {}
    void set_alias(c_item_t*) override {}
    c_item_t* resolve_alias() override { return this; }
    int32_t refresh() override { return REFRESH_UNSUPPORTED; }
    void nothing() override {}
    void debug_break() override {}

private:
    std::string m_name;
};

}  // namespace

// The text is declared first and so destroyed last, after the two items that point into it.
struct ogl_shader_items_t::entry_t {
    explicit entry_t(const char* name) : holder("holder"), item(name) {}
    std::string text;
    text_item_t holder;
    text_item_t item;
    unit_base_t* unit = nullptr;
};

ogl_shader_items_t::ogl_shader_items_t() : m_system(new unit_system_t(m_bank)) {}

// Items are unbound before their units are destroyed, and the entries go before the unit system
// that made the units.
ogl_shader_items_t::~ogl_shader_items_t()
{
    for (std::unique_ptr<entry_t>& entry : m_entries) {
        if (ogldrv_resource_u* unit = ogl_resource_unit(&entry->item))
            unit->unbind_item(&entry->item);
        entry->item.unit = nullptr;
        unit_base_t::destroy_unowned(entry->unit);
    }
    m_entries.clear();
    unit_system_t::clean_garbage();
    delete m_system;
}

c_item_t* ogl_shader_items_t::make(const unit_descriptor_t& type, const char* name, const std::string& text)
{
    // Entries are held by pointer, so the item returned by make keeps its address when the vector
    // grows.
    m_entries.push_back(std::make_unique<entry_t>(name));
    entry_t& entry = *m_entries.back();
    entry.text = text;
    // Points into the entry's own copy, so the caller's string may end after the call.
    entry.holder.data = entry.text.data();
    entry.holder.data_size = entry.text.size();
    entry.holder.flags = CI_MEM_VALID | CI_NO_MEM_LRU;
    entry.item.parent = &entry.holder;
    entry.item.data = nullptr;  // offset 0 in the holder's data
    entry.item.data_size = entry.text.size();
    entry.unit = m_system->create_unit(type);
    // The cast is not checked: the type has to describe a unit class derived from resource_unit_u.
    entry.item.unit = static_cast<resource_unit_u*>(entry.unit);
    entry.item.unit->bind_item(&entry.item);
    return &entry.item;
}
