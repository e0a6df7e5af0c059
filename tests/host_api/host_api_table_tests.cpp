// the host interface table: completeness, families, binder groups and C linkage of the exports
#include "host_api/host_api_exports.h"
// The real classes next to the interface's forward declarations of them: both must agree.
#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct row_t {
    const char* group;
    const char* family;
    const char* name;
};

#define ROW(group, family, ret, name, params) row_t{#group, #family, #name},
const std::vector<row_t> rows = {MORVA_HOST_API_TABLE(ROW)};
#undef ROW

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(host_api_table, holds_every_export_once) {
    EXPECT_EQ(rows.size(), 256u);
    EXPECT_EQ(morva::host_api::function_count, 256u);
    std::set<std::string> names;
    for (const row_t& row : rows)
        EXPECT_TRUE(names.insert(row.name).second) << "listed twice: " << row.name;
}

TEST(host_api_table, every_name_carries_its_family_prefix) {
    const std::set<std::string> families = {"cmd", "cvar", "dll", "hw", "inp", "mm", "mem_sys",
                                            "net", "oswindow", "gfx", "snd", "sys", "process",
                                            "message_history"};
    // The three names outside the prefix rule, with the family they belong to.
    const std::map<std::string, std::string> outside = {
        {"get_engine_usystem", "mem_sys"},
        {"get_engine_ubank", "mem_sys"},
        {"ui_get_parameter_packet_array", "gfx"},
    };
    std::set<std::string> outside_seen;
    for (const row_t& row : rows) {
        const std::string name = row.name;
        const std::string family = row.family;
        EXPECT_TRUE(families.count(family)) << name << " has unknown family " << family;
        if (starts_with(name, family + "_") || starts_with(name, "_" + family + "_"))
            continue;
        auto it = outside.find(name);
        if (it == outside.end()) {
            ADD_FAILURE() << name << " does not begin with its family " << family;
            continue;
        }
        EXPECT_EQ(family, it->second) << name;
        outside_seen.insert(name);
    }
    EXPECT_EQ(outside_seen.size(), outside.size());
}

TEST(host_api_table, family_sizes_match_the_interface) {
    const std::map<std::string, unsigned> expected = {
        {"cmd", 9},  {"cvar", 6},     {"dll", 6},      {"hw", 8},  {"process", 12},
        {"sys", 11}, {"message_history", 2}, {"mem_sys", 6}, {"mm", 12}, {"oswindow", 18},
        {"inp", 44}, {"gfx", 69},     {"snd", 26},     {"net", 27},
    };
    std::map<std::string, unsigned> counted;
    for (const row_t& row : rows)
        ++counted[row.family];
    EXPECT_EQ(counted, expected);
}

// A binder walks one group's rows in table order, so every group must be one run
// with the size, first and last name of its group function.
TEST(host_api_table, binder_groups_are_whole_and_in_order) {
    struct group_case_t {
        const char* group;
        unsigned size;
        const char* first;
        const char* last;
    };
    const group_case_t cases[] = {
        {"cmd", 15, "_cmd_register_command", "cvar_get_list"},
        {"dll", 6, "dll_register", "dll_ready_to_unload"},
        {"hw", 8, "hw_device_insert", "hw_revive"},
        {"inp", 44, "inp_init_devices", "_inp_restore_bindings"},
        {"mm", 18, "mm_register_loader", "get_engine_ubank"},
        {"net", 27, "net_sock_alloc", "net_iface_get_address"},
        {"oswindow", 18, "oswindow_init", "oswindow_set_title"},
        {"gfx", 66, "gfx_swapbuffers", "ui_get_parameter_packet_array"},
        {"snd", 26, "_snd_create", "snd_device_current"},
        {"sys", 11, "sys_init", "sys_version"},
        {"process", 12, "process_add", "process_register_message_loop"},
        {"message_history", 2, "message_history_count", "message_history_get"},
        {"unbound", 3, "gfx_line_plain", "gfx_mode_current"},
    };
    size_t at = 0;
    for (const group_case_t& c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_LT(at, rows.size());
        size_t end = at;
        while (end < rows.size() && std::strcmp(rows[end].group, c.group) == 0)
            ++end;
        EXPECT_EQ(end - at, c.size);
        ASSERT_GT(end, at);
        EXPECT_STREQ(rows[at].name, c.first);
        EXPECT_STREQ(rows[end - 1].name, c.last);
        at = end;
    }
    EXPECT_EQ(at, rows.size()) << "rows after the last group";
}

}  // namespace

// Two exports defined here without naming their linkage: they take C linkage from the
// declarations, so a lookup by the bare name must find them, as a module's binder does.
float sys_rand() { return 0.25f; }
int32_t gfx_get_texture_detail() { return 2; }

namespace binder_check {
// The rows also expand into pointer declarations inside a namespace, the binder's form.
#define POINTER(group, family, ret, name, params) ret(*name) params = nullptr;
MORVA_HOST_API_TABLE(POINTER)
#undef POINTER
}  // namespace binder_check

namespace {

TEST(host_api_exports, definitions_are_found_by_their_bare_names) {
    void* program = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(program, nullptr);
    binder_check::sys_rand = reinterpret_cast<float (*)()>(dlsym(program, "sys_rand"));
    binder_check::gfx_get_texture_detail =
        reinterpret_cast<int32_t (*)()>(dlsym(program, "gfx_get_texture_detail"));
    binder_check::cvar_get =
        reinterpret_cast<morva::cvar_t* (*)(const char*)>(dlsym(program, "cvar_get"));
    dlclose(program);

    ASSERT_EQ(binder_check::sys_rand, &sys_rand);
    ASSERT_EQ(binder_check::gfx_get_texture_detail, &gfx_get_texture_detail);
    EXPECT_EQ(binder_check::sys_rand(), 0.25f);
    EXPECT_EQ(binder_check::gfx_get_texture_detail(), 2);
    EXPECT_EQ(binder_check::cvar_get, nullptr) << "not defined in this program";
}

}  // namespace
