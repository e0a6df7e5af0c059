// resource manager items: anonymous and named items and their operations
#pragma once
#include "host_api/c_item.h"
#include "mvcore/strings/string.h"

namespace morva {

class mm_manager_t;

// An item without a name: never found by name, refreshing is refused.
class mm_item_t : public c_item_t {
public:
    explicit mm_item_t(mm_manager_t* owner);
    const char* get_name() const override { return "anonymous"; }
    bool is_named() const override { return false; }
    void lru_insert() override;
    void lru_remove() override;
    void lru_touch() override;
    void unreferenced() override;
    void destroy() override;
    void set_alias(c_item_t* target) override;
    c_item_t* resolve_alias() override;
    int32_t refresh() override { return REFRESH_ANONYMOUS; }
    void nothing() override {}
    void debug_break() override;

    mm_manager_t* owner() const;
};

// An item named by its resource path.
class mm_named_item_t : public mm_item_t {
public:
    mm_named_item_t(mm_manager_t* owner, const string& name) : mm_item_t(owner), m_name(name) {}
    const char* get_name() const override { return m_name.c_str(); }
    bool is_named() const override { return true; }
    int32_t refresh() override;
    bool name_ok() const { return m_name.length() > 0; }

private:
    string_dyn_t<> m_name;
};

}  // namespace morva
